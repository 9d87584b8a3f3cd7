// qao_panel: service panel of the QAO4 analog-output unit.
#include "panel_start.h"
#include "qao_panel.h"

int main(int argc, char** argv) {
  const panels::PanelProgram program{
      panels::kQaoTemplate, "AO", 0, [](panels::DialogPort& port, panels::HelpOpener opener) {
        return std::make_unique<panels::QaoPanel>(port, panels::kQao4Library, std::move(opener));
      }};
  return panels::run_panel(argc, argv, program);
}
