/*
 * Opens a help file with an external viewer process. If that process fails to start or exits with
 * an error, the file is shown instead in a read-only window that is a child of the panel.
 * show_help_text finds an existing window by its object name, so each file gets only one window.
 */
#include "help_viewer_qt.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QProcess>
#include <QVBoxLayout>

namespace panels {

// The opener runs on its own; the panel waits for nothing and only hears
// how it ended. Its messages are not passed on: a failure shows the window.
void open_help(QWidget* panel, const std::string& path, const QString& opener) {
  const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  // The process is parented to the panel, so it is freed with the panel if it never ends.
  auto* process = new QProcess(panel);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, panel, [panel, process, file](int code, QProcess::ExitStatus how) {
    if (how != QProcess::NormalExit || code != 0) show_help_text(panel, file);
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, panel, [panel, process, file](QProcess::ProcessError error) {
    // A process that never starts emits no finished signal, so this is the only place that case is
    // handled.
    if (error != QProcess::FailedToStart) return;  // the others end in finished
    show_help_text(panel, file);
    process->deleteLater();
  });
  process->start(opener, {file});
}

QWidget* show_help_text(QWidget* panel, const QString& path) {
  const QString name = QStringLiteral("help:") + path;
  // The object name, "help:" followed by the path, marks one window per file.
  auto* window = panel->findChild<QDialog*>(name, Qt::FindDirectChildrenOnly);
  if (!window) {
    window = new QDialog(panel, Qt::Window);
    window->setObjectName(name);
    // Closing deletes the window, so the next call builds a new one and reads the file again.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QFileInfo(path).fileName());
    auto* text = new QPlainTextEdit(window);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      text->setPlainText(QString::fromUtf8(file.readAll()));
    } else {
      // An unreadable file shows its path and the reason in place of its text.
      text->setPlainText(path + QStringLiteral(": ") + file.errorString());
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    window->resize(640, 480);
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace panels
