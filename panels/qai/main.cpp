// qai_panel: service panel of the QAI8 analog-input unit.
#include "panel_start.h"
#include "qai_panel.h"

int main(int argc, char** argv) {
  const panels::PanelProgram program{
      panels::kQaiTemplate, "AI", 200, [](panels::DialogPort& port, panels::HelpOpener opener) {
        return std::make_unique<panels::QaiPanel>(port, panels::kQai8Library, std::move(opener));
      }};
  return panels::run_panel(argc, argv, program);
}
