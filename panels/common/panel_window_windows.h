// The unit panel's dialog on Win32 (user32, comctl32): built in memory from
// its template, bound to the handlers through DialogPort. As in the Qt
// dialog, everything the handlers decide stays in them; this layer creates
// the dialog, forwards clicks, edits, keys and timer ticks, and reads and
// writes control texts (UTF-8 in the handlers, UTF-16 in the controls).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_port.h"
#include "dialog_template.h"
#include "panel_start.h"
#include "unit_panel.h"

namespace panels {

// The command a key-down message asks for, before the dialog sees it:
// Enter and Esc are swallowed (kSwallow), F1 opens the function help and
// Shift+F1 the error-code help; 0 for every other key.
constexpr int kSwallow = -1;
int key_command(WPARAM virtual_key, bool shift);

// The id of the item appended to the system menu (it does nothing).
constexpr UINT kAboutItem = 0x0010;

class PanelDialog : public DialogPort {
 public:
  explicit PanelDialog(const DialogTemplate& tmpl, const char* icon_letters = "");
  ~PanelDialog() override;
  PanelDialog(const PanelDialog&) = delete;
  PanelDialog& operator=(const PanelDialog&) = delete;

  // Creates the dialog (no parent, shown) and runs the dialog start: the
  // system-menu item, the icon, the brushes, the handlers' start, the timer
  // (timer_ms > 0), the focus on the first tab stop.
  HWND open(PanelHandlers* handlers, int timer_ms);
  // The dialog's message loop until it is closed. Enter and Esc never reach
  // the dialog; F1 and Shift+F1 become the help commands.
  void run();
  // One message through the loop's filter and the dialog's keyboard
  // handling; false when it is for the caller to dispatch.
  bool pre_translate(MSG& msg);

  HWND hwnd() const { return hwnd_; }
  HWND control(int id) const { return GetDlgItem(hwnd_, id); }
  HBRUSH brush_for_state(int32_t state) const;

  // DialogPort
  std::string text(int id) const override;
  void set_text(int id, std::string_view text) override;
  bool is_checked(int id) const override;
  void repaint_indicators() override;
  void append_text(int id, std::string_view text) override;
  void remove_leading_lines(int id, long lines) override;
  bool edited_by_user(int id) const override;
  void select_end(int id) override;

 private:
  static INT_PTR CALLBACK dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void start();
  void on_command(int id, int code);
  bool paint_minimized();

  const DialogTemplate& tmpl_;
  std::vector<DWORD> template_;
  std::string icon_letters_;
  HWND hwnd_ = nullptr;
  PanelHandlers* handlers_ = nullptr;
  int timer_ms_ = 0;
  HICON icon_ = nullptr;
  HBRUSH greenBrush_ = nullptr;
  HBRUSH redBrush_ = nullptr;
  bool setting_text_ = false;  // our own change to an edit box, reported by set_text itself
  bool writing_log_ = false;   // our own change to the log box, not the user's
  bool log_edited_ = false;
};

// What the program does before the dialog runs: the handlers made on the
// dialog, the dialog opened with their start and the program's own timer.
// Null when the dialog could not be made.
std::unique_ptr<PanelHandlers> start_panel(PanelDialog& dialog, const PanelProgram& program);

}  // namespace panels
