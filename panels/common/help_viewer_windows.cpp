/*
 * Hands a help file to Notepad through the shell.
 */
#include "help_viewer_windows.h"

#include <windows.h>

#include <shellapi.h>  // needs windows.h first

#include <algorithm>

#include "dialog_look_windows.h"

namespace panels {

void open_help_in_notepad(const std::string& path) {
  std::wstring file = wide(path);
  // Forward slashes become backslashes for the Windows path.
  std::replace(file.begin(), file.end(), L'/', L'\\');
  ShellExecuteW(nullptr, L"open", L"notepad.exe", file.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace panels
