// The Win32 dialogs under Wine against the simulated units (QAI8_2k.dll,
// QAO4_2k.dll with the unit files files/qai_session.toml and
// files/qao_session.toml): the service sessions of session_cases.h, shared
// with the Qt dialog's test, driven through window messages (BM_CLICK,
// WM_CHAR, key-down messages through the dialog's own message filter,
// WM_SYSCOMMAND, WM_TIMER), with the indicators' brushes asked for as the
// system asks; and what only this back end has: the template in dialog
// units and its styles, Notepad started through the shell, the log past an
// edit box's default size limit.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_look_windows.h"
#include "help_viewer_windows.h"
#include "mini_test.h"
#include "panel_window_windows.h"
#include "qai_panel.h"
#include "qao_panel.h"
#include "session_cases.h"

using namespace panels;
namespace t = panels::testing;

namespace {

// Every message waiting, through the dialog's filter as in its own loop.
void pump(PanelDialog& dialog) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (dialog.pre_translate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::string box(HWND control) {
  const int n = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), n + 1)));
  return narrow(text);
}

void click(PanelDialog& dialog, int id) {
  SendMessageW(dialog.control(id), BM_CLICK, 0, 0);
  pump(dialog);
}

// Typing: the old text selected and deleted, then one character at a time.
void type(PanelDialog& dialog, int id, const std::string& text) {
  HWND edit = dialog.control(id);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_CLEAR, 0, 0);
  for (wchar_t c : wide(text)) SendMessageW(edit, WM_CHAR, c, 1);
  pump(dialog);
}

// A key pressed with the focus on a control: its key-down and key-up
// messages go through the dialog's message loop.
void press(PanelDialog& dialog, int id, const std::string& key) {
  HWND target = dialog.control(id);
  SetFocus(target);
  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE shift = keys[VK_SHIFT];
  if (key.starts_with("Shift+")) keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  const WPARAM vk = key.ends_with("F1") ? VK_F1 : key == "Enter" ? VK_RETURN : VK_ESCAPE;
  PostMessageW(target, WM_KEYDOWN, vk, 1);
  PostMessageW(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  pump(dialog);
  keys[VK_SHIFT] = shift;
  SetKeyboardState(keys);
}

// The indicator's colour: the brush the dialog answers the static's colour
// request with.
std::string lamp(PanelDialog& dialog, int id) {
  HWND control = dialog.control(id);
  HDC dc = GetDC(control);
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(dialog.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  ReleaseDC(control, dc);
  LOGBRUSH look{};
  if (!brush || GetObjectW(brush, sizeof look, &look) == 0) return "none";
  if (look.lbColor == RGB(255, 0, 0)) return "red";
  if (look.lbColor == RGB(0, 255, 0)) return "green";
  return "dialog";
}

struct Panel {
  std::unique_ptr<PanelDialog> dialog;
  std::unique_ptr<PanelHandlers> handlers;
  UnitPanel* frame = nullptr;
  std::vector<std::string> opened;
};

std::unique_ptr<Panel> open_panel(bool qai, HelpOpener opener = {}) {
  auto p = std::make_unique<Panel>();
  if (!opener) opener = [raw = p.get()](const std::string& path) { raw->opened.push_back(path); };
  p->dialog = std::make_unique<PanelDialog>(qai ? kQaiTemplate : kQaoTemplate, qai ? "AI" : "AO");
  if (qai) {
    auto h = std::make_unique<QaiPanel>(*p->dialog, kQai8Library, opener);
    p->frame = &h->frame();
    p->handlers = std::move(h);
  } else {
    auto h = std::make_unique<QaoPanel>(*p->dialog, kQao4Library, opener);
    p->frame = &h->frame();
    p->handlers = std::move(h);
  }
  p->dialog->open(p->handlers.get(), qai ? 200 : 0);
  KillTimer(p->dialog->hwnd(), 1);  // ticks are driven by the test
  pump(*p->dialog);
  return p;
}

void run_session(const t::Session& session) {
  auto p = open_panel(session.qai);
  PanelDialog& dialog = *p->dialog;
  ASSERT_NE(dialog.hwnd(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), ctl::kOpen);

  for (const t::Step& step : session.steps) {
    SCOPED_TRACE(std::string(session.name) + " step " + std::to_string(static_cast<int>(step.what)) + " " +
                 std::to_string(step.id) + " \"" + step.text + "\"");
    switch (step.what) {
      case t::Do::Type: type(dialog, step.id, step.text); break;
      case t::Do::Click: click(dialog, step.id); break;
      case t::Do::Key:
        press(dialog, step.id, step.text);
        EXPECT_TRUE(IsWindow(dialog.hwnd()));
        break;
      case t::Do::About:
        SendMessageW(dialog.hwnd(), WM_SYSCOMMAND, kAboutItem, 0);
        pump(dialog);
        EXPECT_TRUE(IsWindow(dialog.hwnd()));
        break;
      case t::Do::Ticks:
        for (int i = 0; i < step.id; ++i) SendMessageW(dialog.hwnd(), WM_TIMER, 1, 0);
        break;
      case t::Do::Box: EXPECT_EQ(box(dialog.control(step.id)), step.text); break;
      case t::Do::Lamp: EXPECT_EQ(lamp(dialog, step.id), step.text); break;
      case t::Do::Checked:
        EXPECT_EQ(IsDlgButtonChecked(dialog.hwnd(), step.id) == BST_CHECKED, std::string(step.text) == "1");
        break;
      case t::Do::Help:
        ASSERT_FALSE(p->opened.empty());
        EXPECT_EQ(p->opened.back(), step.text);
        break;
      case t::Do::Blocks: EXPECT_EQ(p->frame->log().blocks(), static_cast<std::size_t>(step.id)); break;
    }
  }

  HWND log = dialog.control(ctl::kLog);
  EXPECT_EQ(p->frame->log().text(), session.log);
  EXPECT_EQ(box(log), session.log);  // the edit box keeps the CR LF line ends
  DWORD start = 0, end = 0;
  SendMessageW(log, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, static_cast<DWORD>(GetWindowTextLengthW(log)));  // the caret after the newest block
  EXPECT_EQ(end, start);
  EXPECT_GT(SendMessageW(log, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // scrolled to it

  // Close in the system menu ends the dialog.
  HWND hwnd = dialog.hwnd();
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  pump(dialog);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(dialog.hwnd(), nullptr);
}

TEST(Sessions, QaiPanelDrivenThroughWindowMessages) { run_session(t::kSessions[0]); }
TEST(Sessions, QaoPanelDrivenThroughWindowMessages) { run_session(t::kSessions[1]); }

// The dialog as its template says: caption, size and places in dialog units,
// window and control styles, the tab order of the table, the system menu.
TEST(Template, DialogUnitsStylesTabOrderAndSystemMenu) {
  for (bool qai : {true, false}) {
    const DialogTemplate& tmpl = qai ? kQaiTemplate : kQaoTemplate;
    SCOPED_TRACE(tmpl.caption);
    auto p = open_panel(qai);
    HWND hwnd = p->dialog->hwnd();
    EXPECT_EQ(box(hwnd), tmpl.caption);
    const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    for (DWORD bit : {DWORD{WS_POPUP}, DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{DS_MODALFRAME}}) {
      EXPECT_EQ(style & bit, bit);
    }
    EXPECT_EQ(style & DWORD{WS_MINIMIZEBOX | WS_MAXIMIZEBOX}, 0u);
    EXPECT_NE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

    RECT size{0, 0, tmpl.width, tmpl.height};
    MapDialogRect(hwnd, &size);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    std::vector<HWND> tab_stops;
    for (std::size_t i = 0; i < tmpl.count; ++i) {
      const Control& c = tmpl.controls[i];
      if (c.id == kNoId) continue;
      HWND control = p->dialog->control(c.id);
      ASSERT_NE(control, nullptr);
      RECT expected{c.x, c.y, c.w, c.h};  // each field mapped alone: right and bottom are sizes
      MapDialogRect(hwnd, &expected);
      RECT at;
      GetWindowRect(control, &at);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&at), 2);
      EXPECT_EQ(at.left, expected.left);
      EXPECT_EQ(at.top, expected.top);
      EXPECT_EQ(at.right - at.left, expected.right);
      EXPECT_EQ(at.bottom - at.top, expected.bottom);
      const auto cs = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
      const bool tab_stop = (cs & WS_TABSTOP) != 0;
      EXPECT_EQ(tab_stop, c.kind != Kind::Radio && c.kind != Kind::Static && c.kind != Kind::Indicator &&
                              c.kind != Kind::GroupBox);
      if (tab_stop) tab_stops.push_back(control);
      if (c.kind == Kind::Edit) {
        EXPECT_EQ((cs & ES_READONLY) != 0, (c.style & kReadOnly) != 0);
      }
      if (c.kind == Kind::LogEdit) {
        for (DWORD bit : {DWORD{ES_MULTILINE}, DWORD{WS_VSCROLL}, DWORD{WS_HSCROLL}, DWORD{ES_AUTOVSCROLL},
                          DWORD{ES_AUTOHSCROLL}}) {
          EXPECT_EQ(cs & bit, bit);
        }
      }
      // A border, drawn sunken where the dialog manager turns it into a client edge.
      if (c.kind == Kind::Indicator || c.kind == Kind::Edit || c.kind == Kind::LogEdit) {
        const auto ex = static_cast<DWORD>(GetWindowLongW(control, GWL_EXSTYLE));
        EXPECT_TRUE((cs & WS_BORDER) != 0 || (ex & WS_EX_CLIENTEDGE) != 0);
      }
    }
    // Tab from the first tab stop visits the others in the table's order.
    HWND at = tab_stops.front();
    for (std::size_t i = 1; i <= tab_stops.size(); ++i) {
      at = GetNextDlgTabItem(hwnd, at, FALSE);
      EXPECT_EQ(at, tab_stops[i % tab_stops.size()]);
    }

    wchar_t item[128] = {};
    GetMenuStringW(GetSystemMenu(hwnd, FALSE), kAboutItem, item, 128, MF_BYCOMMAND);
    EXPECT_EQ(narrow(item), tmpl.about_item);
  }
}

// F1 and Shift+F1 ask the shell to open Notepad (a stand-in here, beside
// this program) with the help file, relative to the current directory.
TEST(Help, NotepadStartedThroughTheShell) {
  char log_path[MAX_PATH];
  GetTempPathA(MAX_PATH, log_path);
  std::string log = std::string(log_path) + "daq_help_log.txt";
  std::remove(log.c_str());
  SetEnvironmentVariableA("DAQ_HELP_LOG", log.c_str());
  auto p = open_panel(true, open_help_in_notepad);
  press(*p->dialog, ctl::kRotSw, "F1");
  press(*p->dialog, ctl::kOpen, "Shift+F1");

  std::vector<std::string> lines;
  for (int i = 0; i < 6000 && lines.size() < 4; ++i) {  // only a hang takes long
    Sleep(10);
    std::ifstream in(log);
    lines.clear();
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 4u);
  wchar_t here[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, here);
  // Two starts in either order: each line pair is a command line and a folder.
  std::vector<std::string> files;
  for (std::size_t i = 0; i < 4; i += 2) {
    const std::size_t at = lines[i].rfind(' ');
    ASSERT_NE(at, std::string::npos);
    files.push_back(lines[i].substr(at + 1));
    EXPECT_EQ(lines[i + 1], narrow(here));
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files[0], ".\\QAI8_ErrorCode.txt");
  EXPECT_EQ(files[1], ".\\QAI8_Func.txt");
  EXPECT_EQ(p->frame->log().blocks(), 0u);  // the help logs nothing
  SetEnvironmentVariableA("DAQ_HELP_LOG", nullptr);
}

// The log box takes the whole log, far past an edit box's default 30 000
// characters, and text typed into it is replaced at the next append.
TEST(Log, KeepsEverythingAndDropsTypedText) {
  auto p = open_panel(true);
  PanelDialog& dialog = *p->dialog;
  for (int i = 0; i < 500; ++i) click(dialog, 1004);  // library closed: one failure block each
  HWND log = dialog.control(ctl::kLog);
  EXPECT_GT(p->frame->log().text().size(), 60000u);
  EXPECT_EQ(box(log), p->frame->log().text());
  // Dropping whole lines from the front, as the log does past its cap.
  const std::string all = box(log);
  dialog.remove_leading_lines(ctl::kLog, 4);  // the first block and its empty line
  EXPECT_EQ(box(log), all.substr(all.find("\r\n\r\n") + 4));
  type(dialog, ctl::kLog, "memo");
  EXPECT_EQ(box(log), "memo");
  click(dialog, 1004);
  EXPECT_EQ(box(log), p->frame->log().text());
}

// The dialog's own 200 ms timer, with the check box ticked, in the dialog's
// own message loop: a read comes, and closing the dialog ends the loop.
QaiPanel* watched_panel = nullptr;
HWND watched_window = nullptr;

// Closes the watched dialog once the first continuous read is logged.
void CALLBACK close_after_first_read(HWND, UINT, UINT_PTR, DWORD) {
  if (watched_panel->frame().log().blocks() > 0 && IsWindow(watched_window))
    PostMessageW(watched_window, WM_CLOSE, 0, 0);
}

TEST(Timer, DrivesContinuousReadingInTheDialogsLoop) {
  PanelDialog dialog(kQaiTemplate, "AI");
  QaiPanel panel(dialog, kQai8Library, [](const std::string&) {});
  dialog.open(&panel, 200);
  click(dialog, 1006);
  watched_panel = &panel;
  watched_window = dialog.hwnd();
  const UINT_PTR watch = SetTimer(nullptr, 0, 50, close_after_first_read);
  dialog.run();
  KillTimer(nullptr, watch);
  EXPECT_EQ(dialog.hwnd(), nullptr);
  EXPECT_TRUE(panel.frame().log().text().starts_with("Ａ／Ｄ読み取り 複数ＣＨ・・・\r\n"));
}

// For the screenshots: a panel after a few operations, shown until closed.
int show(bool qai) {
  auto p = open_panel(qai);
  PanelDialog& dialog = *p->dialog;
  type(dialog, ctl::kRotSw, qai ? "3" : "2");
  if (!qai) type(dialog, 1027, "-1");
  for (int id : {1002, 1004, 1096, 1010, 1015}) click(dialog, id);
  for (int id : qai ? std::vector<int>{1095} : std::vector<int>{1030, 1095}) click(dialog, id);
  dialog.run();
  return 0;
}

}  // namespace

// panels_windows_tests [--show qai|qao]
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--show") return show(std::string(argv[2]) == "qai");
  return mini::run_all();
}
