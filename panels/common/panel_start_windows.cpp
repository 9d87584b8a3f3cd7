// The panels' start-up on Windows: the common controls, then the dialog,
// which runs until it is closed.
#include <windows.h>

#include <commctrl.h>  // needs windows.h first

#include "help_viewer_windows.h"
#include "panel_start.h"
#include "panel_window_windows.h"

namespace panels {

int run_panel(int argc, char** argv, const PanelProgram& program) {
  (void)argc;
  (void)argv;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  PanelDialog dialog(program.tmpl, program.icon_letters);
  const std::unique_ptr<PanelHandlers> handlers = start_panel(dialog, program);
  if (!handlers) return 1;
  dialog.run();
  return 0;
}

std::unique_ptr<PanelHandlers> start_panel(PanelDialog& dialog, const PanelProgram& program) {
  std::unique_ptr<PanelHandlers> handlers = program.make_handlers(dialog, open_help_in_notepad);
  if (!dialog.open(handlers.get(), program.timer_ms)) return nullptr;
  return handlers;
}

}  // namespace panels
