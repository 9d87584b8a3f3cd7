// qao_panel as the program starts it: its template, icon, no timer and
// handlers bound to QAO4_2k.
#include "panel_start.h"
#include "qao_panel.h"

namespace panels {

const PanelProgram kQaoProgram{kQaoTemplate, "AO", 0, [](DialogPort& port, HelpOpener opener) {
                                 return std::make_unique<QaoPanel>(port, kQao4Library, std::move(opener));
                               }};

}  // namespace panels
