// qai_panel as the program starts it: its template, icon, 200 ms timer and
// handlers bound to QAI8_2k.
#include "panel_start.h"
#include "qai_panel.h"

namespace panels {

const PanelProgram kQaiProgram{kQaiTemplate, "AI", 200, [](DialogPort& port, HelpOpener opener) {
                                 return std::make_unique<QaiPanel>(port, kQai8Library, std::move(opener));
                               }};

}  // namespace panels
