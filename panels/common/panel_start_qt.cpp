// The panels' start-up on Qt: a display first, then the dialog, modal.
#include <QApplication>

#include "display_check.h"
#include "panel_start.h"
#include "panel_window.h"

namespace panels {

int run_panel(int argc, char** argv, const PanelProgram& program) {
  // Without a usable display the panel returns 1 before QApplication is constructed.
  if (!display_usable(argc, argv)) return 1;
  QApplication app(argc, argv);
  PanelWindow window(program.tmpl);
  // The handlers live in this scope until exec returns, when the dialog has been closed.
  const std::unique_ptr<PanelHandlers> handlers = start_panel(window, program);
  window.exec();
  return 0;
}

std::unique_ptr<PanelHandlers> start_panel(PanelWindow& window, const PanelProgram& program) {
  window.setWindowIcon(panel_icon(QString::fromUtf8(program.icon_letters)));
  std::unique_ptr<PanelHandlers> handlers =
      program.make_handlers(window, [&window](const std::string& path) { open_help(&window, path); });
  // attach runs the handlers' start and starts the timer, so it has to come after the handlers are
  // made.
  window.attach(handlers.get(), program.timer_ms);
  return handlers;
}

}  // namespace panels
