// How the Windows dialog looks: the in-memory dialog template built from the
// template table, the control styles, the texts in UTF-16, the indicator
// colours and the application icon.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "dialog_template.h"

namespace panels {

// UTF-8 of the sources and the handlers ↔ UTF-16 of the wide-character API.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kDialogExStyle = WS_EX_APPWINDOW;

// The window class and style of one control of the table.
struct ControlClass {
  WORD atom;  // predefined class: 0x0080 button, 0x0081 edit, 0x0082 static
  DWORD style;
};
ControlClass control_class(const Control& c);

// The whole template in memory (DLGTEMPLATEEX and one DLGITEMTEMPLATEEX per
// control, in the table's order, which is the tab order), DWORD-aligned.
std::vector<DWORD> dialog_template(const DialogTemplate& tmpl);

// Indicator colours: OFF green, ON red.
constexpr COLORREF kOffColour = RGB(0, 255, 0);
constexpr COLORREF kOnColour = RGB(255, 0, 0);

// The application icon: the unit's letters on a plate. The caller owns it.
HICON panel_icon(const char* letters);

}  // namespace panels
