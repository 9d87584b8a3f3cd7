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
#include "panel_start.h"
#include "panel_window_windows.h"
#include "qai_panel.h"
#include "qao_panel.h"
#include "session_cases.h"
#include "template_cases.h"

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

// Tab (Shift+Tab) pressed on a control: the key goes through the dialog's
// loop; the control that has the focus after it.
HWND tab_from(PanelDialog& dialog, HWND from, bool back) {
  SetFocus(from);
  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE shift = keys[VK_SHIFT];
  keys[VK_SHIFT] = back ? 0x80 : 0;
  SetKeyboardState(keys);
  PostMessageW(from, WM_KEYDOWN, VK_TAB, 1);
  PostMessageW(from, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001u));
  pump(dialog);
  keys[VK_SHIFT] = shift;
  SetKeyboardState(keys);
  return GetFocus();
}

std::string class_of(HWND control) {
  wchar_t name[32] = {};
  GetClassNameW(control, name, 32);
  return narrow(name);
}

// The style bits a row's kind stands for, as a resource script gives them,
// and those it must not have.
struct Look {
  const char* window_class;
  DWORD type;  // the low four bits of a button's style; ~0u: any
  DWORD set, clear;
};
Look look_of(t::Is is) {
  constexpr DWORD kAny = ~0u;
  switch (is) {
    case t::Is::Group: return {"Button", BS_GROUPBOX, 0, WS_TABSTOP};
    case t::Is::Button: return {"Button", BS_PUSHBUTTON, WS_TABSTOP, 0};
    case t::Is::Edit: return {"Edit", kAny, WS_TABSTOP | ES_AUTOHSCROLL, ES_READONLY | ES_MULTILINE};
    case t::Is::ReadOnly: return {"Edit", kAny, WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, ES_MULTILINE};
    case t::Is::Log:
      return {"Edit", kAny, WS_TABSTOP | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
              ES_READONLY};
    case t::Is::Text: return {"Static", kAny, 0, WS_TABSTOP};
    case t::Is::Lamp: return {"Static", kAny, 0, WS_TABSTOP};
    case t::Is::RadioFirst: return {"Button", BS_AUTORADIOBUTTON, WS_GROUP, WS_TABSTOP};
    case t::Is::Radio: return {"Button", BS_AUTORADIOBUTTON, 0, WS_TABSTOP | WS_GROUP};
    case t::Is::Check: return {"Button", BS_AUTOCHECKBOX, WS_TABSTOP, 0};
  }
  return {};
}

// The dialog against its template written out by hand: caption, window
// styles and size; every control in the template's order (the order the
// dialog made them in) with its id, class, caption, place and size in
// dialog units and its style; Tab and Shift+Tab through the tab stops in
// that order, also from a clicked radio button; the system menu's item.
TEST(Template, EveryControlAsTheTemplateGivesIt) {
  for (bool qai : {true, false}) {
    const t::Dialog& expected = qai ? t::kQaiDialog : t::kQaoDialog;
    SCOPED_TRACE(expected.caption);
    auto p = open_panel(qai);
    PanelDialog& dialog = *p->dialog;
    HWND hwnd = dialog.hwnd();
    EXPECT_EQ(box(hwnd), expected.caption);
    const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    for (DWORD bit : {DWORD{WS_POPUP}, DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{DS_MODALFRAME}}) {
      EXPECT_EQ(style & bit, bit);
    }
    EXPECT_EQ(style & DWORD{WS_MINIMIZEBOX | WS_MAXIMIZEBOX}, 0u);
    EXPECT_NE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    RECT size{0, 0, expected.w, expected.h};
    MapDialogRect(hwnd, &size);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    std::vector<HWND> tab_stops;
    HWND control = GetWindow(hwnd, GW_CHILD);
    for (const t::Row& row : expected.rows) {
      const std::string where = std::to_string(row.id) + " '" + row.caption + "'";
      SCOPED_TRACE(where);
      ASSERT_NE(control, nullptr);
      if (row.id != t::kNone) EXPECT_EQ(GetDlgCtrlID(control), row.id);
      const Look look = look_of(row.is);
      EXPECT_EQ(class_of(control), look.window_class);
      const bool edit = row.is == t::Is::Edit || row.is == t::Is::ReadOnly || row.is == t::Is::Log;
      if (!edit) EXPECT_EQ(box(control), row.caption);  // the boxes hold the start's texts
      RECT place{row.x, row.y, row.w, row.h};           // each field mapped alone: right and bottom are sizes
      MapDialogRect(hwnd, &place);
      RECT at;
      GetWindowRect(control, &at);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&at), 2);
      EXPECT_EQ(at.left, place.left);
      EXPECT_EQ(at.top, place.top);
      EXPECT_EQ(at.right - at.left, place.right);
      EXPECT_EQ(at.bottom - at.top, place.bottom);
      const auto cs = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
      if (look.type != ~0u) EXPECT_EQ(cs & 0xFu, look.type);
      EXPECT_EQ(cs & look.set, look.set);
      EXPECT_EQ(cs & look.clear, 0u);
      // A border, drawn sunken where the dialog manager turns it into a client edge.
      if (row.is == t::Is::Lamp || edit) {
        const auto ex = static_cast<DWORD>(GetWindowLongW(control, GWL_EXSTYLE));
        EXPECT_TRUE((cs & WS_BORDER) != 0 || (ex & WS_EX_CLIENTEDGE) != 0);
      }
      if (t::tab_stop(row.is)) tab_stops.push_back(control);
      control = GetWindow(control, GW_HWNDNEXT);
    }
    EXPECT_EQ(control, nullptr);  // no control beyond the template

    // Tab round from the first tab stop, Shift+Tab back.
    const std::size_t n = tab_stops.size();
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(tab_from(dialog, tab_stops[i], false), tab_stops[(i + 1) % n]);
      EXPECT_EQ(tab_from(dialog, tab_stops[(i + 1) % n], true), tab_stops[i]);
    }
    // From a radio button after a click: the tab stops after and before its group.
    for (int radio : {1020, 1021}) {
      click(dialog, radio);
      EXPECT_EQ(tab_from(dialog, dialog.control(radio), false), dialog.control(qai ? 1022 : 1026));
      click(dialog, radio);
      EXPECT_EQ(tab_from(dialog, dialog.control(radio), true), dialog.control(1015));
    }

    wchar_t item[128] = {};
    GetMenuStringW(GetSystemMenu(hwnd, FALSE), kAboutItem, item, 128, MF_BYCOMMAND);
    EXPECT_EQ(narrow(item), qai ? "qai_panel のﾊﾞｰｼﾞｮﾝ情報(&A)..." : "qao_panel のﾊﾞｰｼﾞｮﾝ情報(&A)...");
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

// qai_panel as the program starts it (its own template, handlers and
// timer), in the dialog's own loop: with the check box ticked the first
// read comes on the sixth tick of the 200 ms timer, never before five
// periods have passed; closing the dialog ends the loop. qao_panel has no
// timer.
QaiPanel* watched_panel = nullptr;
HWND watched_window = nullptr;
DWORD ticked_at = 0, first_read_at = 0;

// Closes the watched dialog once the first continuous read is logged.
void CALLBACK close_after_first_read(HWND, UINT, UINT_PTR, DWORD) {
  if (first_read_at == 0 && watched_panel->frame().log().blocks() > 0) first_read_at = GetTickCount();
  if (first_read_at != 0 && IsWindow(watched_window)) PostMessageW(watched_window, WM_CLOSE, 0, 0);
}

TEST(Timer, TheProgramsTimerReadsOnTheSixthTick) {
  {
    PanelDialog dialog(kQaoProgram.tmpl, kQaoProgram.icon_letters);
    const auto handlers = start_panel(dialog, kQaoProgram);
    EXPECT_TRUE(handlers != nullptr);
    EXPECT_FALSE(KillTimer(dialog.hwnd(), 1));  // none was started
  }
  PanelDialog dialog(kQaiProgram.tmpl, kQaiProgram.icon_letters);
  const auto handlers = start_panel(dialog, kQaiProgram);
  ASSERT_NE(handlers.get(), nullptr);
  watched_panel = dynamic_cast<QaiPanel*>(handlers.get());
  ASSERT_NE(watched_panel, nullptr);
  watched_window = dialog.hwnd();
  click(dialog, 1006);
  ticked_at = GetTickCount();
  const UINT_PTR watch = SetTimer(nullptr, 0, 10, close_after_first_read);
  dialog.run();
  KillTimer(nullptr, watch);
  EXPECT_EQ(dialog.hwnd(), nullptr);
  EXPECT_TRUE(watched_panel->frame().log().text().starts_with("Ａ／Ｄ読み取り 複数ＣＨ・・・\r\n"));
  EXPECT_EQ(watched_panel->frame().log().blocks(), std::size_t{1});
  // five periods of 200 ms at least, less the tick counter's granularity
  EXPECT_GT(first_read_at - ticked_at, DWORD{980});
}

// The maker's libraries write their version texts in the system's code
// page: 932 on the test PC (Wine runs this test under a Japanese locale).
// "ライブラリ版 1.00" and "ファーム版 1.02" as code page 932 bytes.
int32_t UNIT_CALL cp932_libver(char* Dll_Ver, int32_t len) {
  const char text[] = "\x83\x89\x83\x43\x83\x75\x83\x89\x83\x8a\x94\xc5 1.00";
  std::copy(text, text + std::min<int32_t>(len, sizeof text), Dll_Ver);
  return 0;
}
int32_t UNIT_CALL cp932_firmver(int32_t, char* F_Ver, int32_t len) {
  const char text[] = "\x83\x74\x83\x40\x81\x5b\x83\x80\x94\xc5 1.02";
  std::copy(text, text + std::min<int32_t>(len, sizeof text), F_Ver);
  return 0;
}

TEST(Versions, TheLibrarysTextsReadInTheSystemCodePage) {
  EXPECT_EQ(GetACP(), UINT{932});
  Qai8Library library = kQai8Library;
  library.unit.Get_Libver = cp932_libver;
  library.unit.Get_Firmver = cp932_firmver;
  PanelDialog dialog(kQaiTemplate, "AI");
  QaiPanel panel(dialog, library, [](const std::string&) {});
  dialog.open(&panel, 0);
  click(dialog, 1004);
  click(dialog, 1096);
  EXPECT_EQ(box(dialog.control(1005)), "ライブラリ版 1.00");
  EXPECT_EQ(box(dialog.control(1097)), "ファーム版 1.02");
  const std::string log = panel.frame().log().text();
  EXPECT_TRUE(log.find("　読み出し成功：ライブラリ版 1.00\r\n") != std::string::npos);
  EXPECT_TRUE(log.find("　読み出し成功：ファーム版 1.02\r\n") != std::string::npos);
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
