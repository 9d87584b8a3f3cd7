// One start-up for both panels, on either back end: the program's dialog
// template, its icon letters, its timer and how it makes its handlers on a
// dialog. The dialog runs until it is closed; the program then ends.
#pragma once

#include <functional>
#include <memory>

#include "dialog_port.h"
#include "dialog_template.h"
#include "unit_panel.h"

namespace panels {

struct PanelProgram {
  const DialogTemplate& tmpl;
  const char* icon_letters;  // "AI", "AO"
  int timer_ms;              // 0: no timer
  std::function<std::unique_ptr<PanelHandlers>(DialogPort& port, HelpOpener opener)> make_handlers;
};

// The two programs (qai/qai_program.cpp, qao/qao_program.cpp).
extern const PanelProgram kQaiProgram;
extern const PanelProgram kQaoProgram;

// The process's exit status.
int run_panel(int argc, char** argv, const PanelProgram& program);

}  // namespace panels
