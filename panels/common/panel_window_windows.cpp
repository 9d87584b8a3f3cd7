/*
 * Runs the Win32 panel as a modeless dialog built from an in-memory template, with its own message
 * loop, and implements DialogPort on the control windows. open creates the dialog. WM_INITDIALOG
 * then links the window to this object through DWLP_USER and runs start, which sets up the about
 * item, icons, lamp brushes, log limits, the handlers' start and the timer. run pumps messages,
 * giving each one first to pre_translate for Enter, Esc and F1, until WM_NCDESTROY clears hwnd_.
 * writing_log_ and setting_text_ keep the EN_CHANGE notifications caused by the program's own
 * writes away from the user-edit flag and the handlers.
 */
#include "panel_window_windows.h"

#include "dialog_look_windows.h"

namespace panels {
namespace {

// A linear search: the first control with the id wins, and nullptr is returned when none has it.
const Control* find_control(const DialogTemplate& tmpl, int id) {
  for (std::size_t i = 0; i < tmpl.count; ++i) {
    if (tmpl.controls[i].id == id) return &tmpl.controls[i];
  }
  return nullptr;
}

bool is_kind(const DialogTemplate& tmpl, int id, Kind kind) {
  const Control* c = find_control(tmpl, id);
  return c != nullptr && c->kind == kind;
}

std::wstring window_text(HWND window) {
  const int n = GetWindowTextLengthW(window);
  // One extra element holds the terminating NUL that GetWindowTextW writes.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), n + 1);
  // Trimmed to the characters actually copied, or left empty when the call fails.
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

// The caret at the end of an edit box (selection start = end = length).
void caret_to_end(HWND box) {
  const int n = GetWindowTextLengthW(box);
  // Setting start and end both to the length gives an empty selection, so the caret sits after the
  // last character.
  SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(n), n);
}

}  // namespace

int key_command(WPARAM virtual_key, bool shift) {
  switch (virtual_key) {
    case VK_RETURN:
    case VK_ESCAPE: return kSwallow;
    case VK_F1: return shift ? ctl::kErrorHelp : ctl::kFuncHelp;
    // 0 means the key is left to the dialog.
    default: return 0;
  }
}

PanelDialog::PanelDialog(const DialogTemplate& tmpl, const char* icon_letters)
    : tmpl_(tmpl), template_(dialog_template(tmpl)), icon_letters_(icon_letters) {}

PanelDialog::~PanelDialog() {
  // Only a dialog that is still open when the object is destroyed gets destroyed here.
  if (hwnd_) DestroyWindow(hwnd_);
  if (greenBrush_) DeleteObject(greenBrush_);
  if (redBrush_) DeleteObject(redBrush_);
  if (icon_) DestroyIcon(icon_);
}

HWND PanelDialog::open(PanelHandlers* handlers, int timer_ms) {
  handlers_ = handlers;
  timer_ms_ = timer_ms;
  icon_ = panel_icon(icon_letters_.c_str());
  // WM_INITDIALOG arrives inside this call and sets hwnd_, so a failed creation returns null and
  // run_panel then ends with 1.
  CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(template_.data()), nullptr,
                             dialog_proc, reinterpret_cast<LPARAM>(this));
  return hwnd_;
}

void PanelDialog::run() {
  MSG msg;
  // hwnd_ becomes null at WM_NCDESTROY, which ends the loop; a GetMessageW result of 0 or -1 also
  // ends it.
  while (hwnd_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (pre_translate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool PanelDialog::pre_translate(MSG& msg) {
  // Messages for other windows go straight to normal dispatch.
  if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  if (msg.message == WM_KEYDOWN) {
    // This check comes before IsDialogMessageW, which would otherwise turn Enter and Esc into IDOK
    // and IDCANCEL.
    const int command = key_command(msg.wParam, GetKeyState(VK_SHIFT) < 0);
    if (command == kSwallow) return true;
    if (command != 0) {
      if (handlers_) handlers_->command(command);
      return true;
    }
  }
  // IsDialogMessageW moves the focus with Tab and the arrow keys.
  return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

INT_PTR CALLBACK PanelDialog::dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<PanelDialog*>(lparam);
    // The pointer is stored in the window so that later messages can find this object.
    SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
    self->hwnd_ = hwnd;
    self->start();
    // Returning FALSE keeps the system from moving the focus that start has set.
    return FALSE;  // the focus is set: on the first tab stop
  }
  auto* self = reinterpret_cast<PanelDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG find no pointer and get default handling.
  if (!self) return FALSE;
  if (message == WM_NCDESTROY) {
    // This is the window's last message: clearing hwnd_ stops run and skips the destructor's
    // DestroyWindow.
    self->hwnd_ = nullptr;
    return FALSE;
  }
  return self->on_message(message, wparam, lparam);
}

// Dialog start.
void PanelDialog::start() {
  if (HMENU menu = GetSystemMenu(hwnd_, FALSE); menu && tmpl_.about_item && *tmpl_.about_item) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kAboutItem, wide(tmpl_.about_item).c_str());
  }
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  redBrush_ = CreateSolidBrush(kOnColour);
  greenBrush_ = CreateSolidBrush(kOffColour);
  // The log keeps up to its own cap, far past an edit box's default limit.
  for (std::size_t i = 0; i < tmpl_.count; ++i) {
    // A limit of 0 asks for the largest limit an edit box allows.
    if (tmpl_.controls[i].kind == Kind::LogEdit) SendMessageW(control(tmpl_.controls[i].id), EM_SETLIMITTEXT, 0, 0);
  }
  if (handlers_) handlers_->start();
  // Timer id 1 is killed at WM_DESTROY.
  if (timer_ms_ > 0) SetTimer(hwnd_, 1, static_cast<UINT>(timer_ms_), nullptr);
  SetFocus(control(ctl::kOpen));
}

HBRUSH PanelDialog::brush_for_state(int32_t state) const {
  if (state == kOff) return greenBrush_;
  if (state == kOn) return redBrush_;
  // nullptr makes WM_CTLCOLORSTATIC fall back to the default brush.
  return nullptr;
}

INT_PTR PanelDialog::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // Only control notifications carry a window handle; menu and accelerator commands, which
      // have lparam 0, are ignored.
      if (lparam != 0) on_command(LOWORD(wparam), HIWORD(wparam));
      return TRUE;  // IDOK and IDCANCEL end nothing: only closing the window does
    case WM_CLOSE:  // system menu Close, the title bar's button, Alt+F4
      DestroyWindow(hwnd_);
      return TRUE;
    // The system uses the low four bits of the command, so they are masked off. The about item is
    // consumed and does nothing; every other command gets default handling.
    case WM_SYSCOMMAND: return (wparam & 0xFFF0) == kAboutItem ? TRUE : FALSE;
    case WM_TIMER:
      if (handlers_) handlers_->tick();
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      // Other statics keep the default colours, and so do read-only edit boxes, which send this
      // message too.
      if ((id == ctl::kInputLamp || id == ctl::kOutputLamp) && handlers_) {
        if (HBRUSH brush = brush_for_state(handlers_->indicator_state(id))) return reinterpret_cast<INT_PTR>(brush);
      }
      return FALSE;  // the dialog's default brush
    }
    // Returning FALSE when the dialog is not minimized leaves painting to the default handling.
    case WM_PAINT: return paint_minimized() ? TRUE : FALSE;
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(icon_);
    case WM_DESTROY: KillTimer(hwnd_, 1); return FALSE;
    default: return FALSE;
  }
}

void PanelDialog::on_command(int id, int code) {
  if (!handlers_) return;
  // Check box clicks are not forwarded; the box keeps its own state for is_checked.
  if (code == BN_CLICKED && (is_kind(tmpl_, id, Kind::PushButton) || is_kind(tmpl_, id, Kind::Radio))) {
    handlers_->command(id);
  } else if (code == EN_CHANGE) {
    if (is_kind(tmpl_, id, Kind::LogEdit)) {
      if (!writing_log_) log_edited_ = true;
    } else if (!setting_text_) {
      handlers_->edit_changed(id);
    }
  }
}

// Minimized: the icon centred on its erased background.
bool PanelDialog::paint_minimized() {
  if (!IsIconic(hwnd_)) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(hwnd_, &client);
  // Example: a 36-pixel client width and a 32-pixel icon give (36 - 32 + 1) / 2 = 2.
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, icon_);
  EndPaint(hwnd_, &paint);
  return true;
}

std::string PanelDialog::text(int id) const {
  HWND box = control(id);
  return box ? narrow(window_text(box)) : std::string();
}

// An edit box tells the handlers of the change here, once, also when the
// text stays the same, so a decimal box's hexadecimal box always follows.
void PanelDialog::set_text(int id, std::string_view text) {
  HWND box = control(id);
  if (!box) return;
  const std::wstring value = wide(text);
  if (is_kind(tmpl_, id, Kind::LogEdit)) {
    writing_log_ = true;
    SetWindowTextW(box, value.c_str());
    writing_log_ = false;
    log_edited_ = false;
    return;
  }
  setting_text_ = true;
  SetWindowTextW(box, value.c_str());
  setting_text_ = false;
  // Called even when the text did not change.
  if (handlers_) handlers_->edit_changed(id);
}

bool PanelDialog::is_checked(int id) const { return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }

// The whole dialog, background erased, children too: the indicators ask for
// their brushes again.
void PanelDialog::repaint_indicators() {
  if (hwnd_) RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Only the new text goes into the box: a selection at its end replaced.
void PanelDialog::append_text(int id, std::string_view text) {
  HWND box = control(id);
  if (!box) return;
  const std::wstring value = wide(text);
  writing_log_ = true;
  caret_to_end(box);
  SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(value.c_str()));
  writing_log_ = false;
}

void PanelDialog::remove_leading_lines(int id, long lines) {
  HWND box = control(id);
  if (!box) return;
  LRESULT end = SendMessageW(box, EM_LINEINDEX, static_cast<WPARAM>(lines), 0);
  // -1 means the box has fewer lines than that, so the whole text is removed.
  if (end < 0) end = GetWindowTextLengthW(box);
  writing_log_ = true;
  SendMessageW(box, EM_SETSEL, 0, end);
  SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  writing_log_ = false;
}

bool PanelDialog::edited_by_user(int id) const {
  if (is_kind(tmpl_, id, Kind::LogEdit)) return log_edited_;
  HWND box = control(id);
  // Reads the edit box's own modification flag.
  return box && SendMessageW(box, EM_GETMODIFY, 0, 0) != 0;
}

void PanelDialog::select_end(int id) {
  HWND box = control(id);
  if (!box) return;
  caret_to_end(box);
  // Scrolls the box until the caret at its end is visible.
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

}  // namespace panels
