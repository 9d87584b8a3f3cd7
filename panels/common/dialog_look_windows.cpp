/*
 * Builds the Win32 side of the panel's look: conversion between UTF-8 and UTF-16, the window class
 * and style of each template control, an in-memory extended dialog template and a drawn icon.
 * dialog_template calls control_class for every control and wide for every string. It appends
 * WORDs through Words and packs them into DWORDs at the end.
 */
#include "dialog_look_windows.h"

#include <cstring>

namespace panels {

std::wstring wide(std::string_view utf8) {
  // Empty input returns at once, because a zero length passed to the conversion call makes it fail
  // rather than give an empty result.
  if (utf8.empty()) return {};
  // The first call has no buffer and only measures how many UTF-16 units the text needs; the
  // second call fills a string of exactly that size.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
  return text;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), n, nullptr, nullptr);
  return text;
}

// The styles a resource script gives these controls: texts and frames start
// a group (so the arrow keys stay inside a radio group), push buttons, edit
// boxes and the check box are tab stops, radio buttons are not.
ControlClass control_class(const Control& c) {
  // These are predefined class atoms, written after a 0xFFFF marker in each item.
  constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  // Of the table's style bits, only kReadOnly reaches the edit box, as ES_READONLY.
  const DWORD read_only = (c.style & kReadOnly) != 0 ? ES_READONLY : 0;
  switch (c.kind) {
    case Kind::GroupBox: return {kButton, kChild | WS_GROUP | BS_GROUPBOX};
    case Kind::PushButton: return {kButton, kChild | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON};
    case Kind::Edit: return {kEdit, kChild | WS_GROUP | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL | read_only};
    case Kind::LogEdit:
      return {kEdit, kChild | WS_GROUP | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_LEFT | ES_MULTILINE |
                         ES_AUTOVSCROLL | ES_AUTOHSCROLL};
    case Kind::Static: return {kStatic, kChild | WS_GROUP | SS_LEFT};
    case Kind::Indicator: return {kStatic, kChild | WS_GROUP | WS_BORDER | SS_LEFT};
    case Kind::Radio:
      // A radio button starts a new group only when the table marks it kGroupStart; the next
      // control that has WS_GROUP ends the group.
      return {kButton, kChild | BS_AUTORADIOBUTTON | ((c.style & kGroupStart) != 0 ? DWORD{WS_GROUP} : DWORD{0})};
    case Kind::CheckBox: return {kButton, kChild | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX};
  }
  // Reached only for a kind outside the switch, which becomes a plain visible static.
  return {kStatic, kChild};
}

namespace {

// A template is a run of WORDs: numbers, and strings NUL-terminated.
struct Words {
  std::vector<WORD> w;
  // Values are cut to 16 bits.
  void word(unsigned v) { w.push_back(static_cast<WORD>(v)); }
  void dword(DWORD v) {
    // The low word comes first, matching the little-endian DWORD fields of the template.
    word(v & 0xFFFFu);
    word(v >> 16);
  }
  void text(std::string_view utf8) {
    for (wchar_t c : wide(utf8)) word(static_cast<WORD>(c));
    word(0);
  }
  void align() {
    // Pads to an even word count, so the next item starts on a DWORD boundary counted from the
    // template's start.
    if (w.size() % 2 != 0) word(0);
  }
};

}  // namespace

std::vector<DWORD> dialog_template(const DialogTemplate& tmpl) {
  Words t;
  t.word(1);       // dlgVer
  t.word(0xFFFF);  // signature: extended template
  t.dword(0);      // helpID
  t.dword(kDialogExStyle);
  t.dword(kDialogStyle);
  // This count must match the number of items appended in the loop below.
  t.word(static_cast<unsigned>(tmpl.count));
  t.word(0);  // x, y: the system's place
  t.word(0);
  t.word(static_cast<unsigned>(tmpl.width));
  t.word(static_cast<unsigned>(tmpl.height));
  t.word(0);  // no menu
  t.word(0);  // the dialog class
  t.text(tmpl.caption);
  t.word(static_cast<unsigned>(tmpl.point_size));
  t.word(FW_NORMAL);
  // Italic is the low byte of this word and the character set is the high byte.
  t.word(SHIFTJIS_CHARSET << 8);  // italic 0, then the character set
  t.text(tmpl.font_face);

  for (std::size_t i = 0; i < tmpl.count; ++i) {
    const Control& c = tmpl.controls[i];
    const ControlClass cls = control_class(c);
    // Each DLGITEMTEMPLATEEX has to start DWORD-aligned.
    t.align();
    t.dword(0);  // helpID
    t.dword(0);  // exStyle
    t.dword(cls.style);
    t.word(static_cast<unsigned>(c.x));
    t.word(static_cast<unsigned>(c.y));
    t.word(static_cast<unsigned>(c.w));
    t.word(static_cast<unsigned>(c.h));
    // kNoId is written as 0xFFFFFFFF, the id -1.
    t.dword(c.id == kNoId ? 0xFFFFFFFFu : static_cast<DWORD>(c.id));
    // 0xFFFF followed by an atom names a predefined class instead of a class-name string.
    t.word(0xFFFF);
    t.word(cls.atom);
    t.text(c.text);
    t.word(0);  // no creation data
  }
  t.align();
  // After the final align the word count is even, so halving it loses nothing. Example: 37 words
  // are padded to 38 and give 19 DWORDs.
  std::vector<DWORD> out(t.w.size() / 2);
  std::memcpy(out.data(), t.w.data(), t.w.size() * sizeof(WORD));
  return out;
}

HICON panel_icon(const char* letters) {
  constexpr int kSize = 32;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP colour = CreateCompatibleBitmap(screen, kSize, kSize);
  // The mask is monochrome: its white bits let the background show through, and its black bits
  // show the colour bitmap.
  HBITMAP mask = CreateBitmap(kSize, kSize, 1, 1, nullptr);
  ReleaseDC(nullptr, screen);

  // Colour: a blue plate with white letters; mask: the plate's corners clear.
  HGDIOBJ old = SelectObject(dc, colour);
  RECT all{0, 0, kSize, kSize};
  // The colour bitmap is black under the transparent corners, so those corners leave the
  // background unchanged when the icon is drawn.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HBRUSH plate = CreateSolidBrush(RGB(0, 90, 160));
  HGDIOBJ old_brush = SelectObject(dc, plate);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  // With the NULL pen, only the blue fill is drawn, with its corners rounded at 10 px.
  RoundRect(dc, 1, 1, kSize, kSize, 10, 10);
  HFONT font = CreateFontW(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, L"Arial");
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  std::wstring text = wide(letters);
  DrawTextW(dc, text.c_str(), -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old_font);

  SelectObject(dc, mask);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The same shape is drawn again on the mask in black, so only the plate is opaque.
  RoundRect(dc, 1, 1, kSize, kSize, 10, 10);
  // The original objects go back into the DC before the font, the brush and the bitmaps are
  // deleted.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  SelectObject(dc, old);

  // TRUE makes this an icon, whose hotspot fields are ignored.
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(font);
  DeleteObject(plate);
  // CreateIconIndirect keeps its own copies of the bitmaps, so these can be deleted.
  DeleteObject(colour);
  DeleteObject(mask);
  DeleteDC(dc);
  return icon;
}

}  // namespace panels
