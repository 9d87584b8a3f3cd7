// The help texts in Notepad, started through the shell.
#pragma once

#include <string>

namespace panels {

// Asks the shell to "open" notepad.exe with the file (relative to the current
// directory, "./" written ".\"), no working directory, a normal window. The
// outcome is not looked at.
void open_help_in_notepad(const std::string& path);

}  // namespace panels
