// The help texts in the desktop's viewer, or in a window of the panel's own.
#pragma once

#include <QString>
#include <QWidget>

#include <string>

namespace panels {

// Opens a help file, given relative to the current directory, with the
// desktop's viewer for text files (`opener`, xdg-open). Where that fails (no
// viewer, no desktop tools) the text shows in the panel's own help window.
void open_help(QWidget* panel, const std::string& path, const QString& opener = QStringLiteral("xdg-open"));

// The panel's read-only window with a text file, one per file: shown, or
// raised when it is already open.
QWidget* show_help_text(QWidget* panel, const QString& path);

}  // namespace panels
