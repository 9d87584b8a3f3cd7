// One table of service sessions for both back ends of the panels: the Qt
// dialog (panels_qt_test.cpp, offscreen) and the Win32 dialog
// (panels_windows_test.cpp, under Wine). Each back end's test drives its own
// dialog through the steps, the way a user would (clicks, typing, keys, the
// system menu), against the simulated units with the unit files
// files/qai_session.toml and files/qao_session.toml, and compares the log
// box with the expected blocks written here by hand.
#pragma once

#include <cstddef>
#include <span>

#include "dialog_template.h"
#include "qai_panel.h"
#include "qao_panel.h"

namespace panels::testing {

enum class Do {
  Type,     // type `text` into edit box `id` (its old text selected and replaced)
  Click,    // click button, radio button or check box `id`
  Key,      // press `text` ("Enter", "Esc", "F1", "Shift+F1") with the focus on `id`
  About,    // choose the appended system-menu item
  Ticks,    // `id` timer ticks
  Box,      // edit box `id` shows `text`
  Lamp,     // indicator `id` is "red", "green" or "dialog" (the dialog's own colour)
  Checked,  // button `id` is checked ("1") or not ("0")
  Help,     // the help opener was last asked for `text` ("" for never)
  Blocks,   // the log holds `id` blocks
};

struct Step {
  Do what;
  int id;
  const char* text;
};

struct Session {
  const char* name;
  bool qai;  // qai_panel, else qao_panel
  std::span<const Step> steps;
  const char* log;  // the whole log box at the end, CR LF line ends
};

// clang-format off
inline constexpr Step kQaiSteps[] = {
    {Do::Box, 1005, "…不明…"}, {Do::Box, 1097, "…不明…"}, {Do::Box, 1007, "0"},
    {Do::Box, 1024, "1"}, {Do::Box, 1025, "1"}, {Do::Box, 1027, ""},
    {Do::Lamp, 1014, "dialog"}, {Do::Lamp, 1017, "dialog"},
    {Do::Checked, 1020, "0"}, {Do::Checked, 1021, "0"}, {Do::Checked, 1006, "0"},
    // Enter and Esc anywhere: nothing pressed, nothing logged, the dialog stays
    {Do::Key, 1002, "Enter"}, {Do::Key, 1002, "Esc"}, {Do::Key, 1007, "Enter"}, {Do::Key, 1009, "Esc"},
    {Do::About, 0, ""}, {Do::Blocks, 0, ""},
    {Do::Key, 1002, "F1"}, {Do::Help, 0, "./QAI8_Func.txt"},
    {Do::Key, 1007, "Shift+F1"}, {Do::Help, 0, "./QAI8_ErrorCode.txt"},
    {Do::Blocks, 0, ""},
    {Do::Type, 1007, "3"},
    {Do::Click, 1002, ""},
    {Do::Click, 1004, ""}, {Do::Box, 1005, "2.10"},
    {Do::Click, 1096, ""}, {Do::Box, 1097, "QAI8 FW 1.05"},
    {Do::Click, 1010, ""}, {Do::Lamp, 1014, "red"},
    {Do::Click, 1015, ""}, {Do::Lamp, 1017, "green"},
    {Do::Click, 1012, ""}, {Do::Lamp, 1017, "green"},  // only the readback changes it
    {Do::Click, 1015, ""}, {Do::Lamp, 1017, "red"},
    {Do::Click, 1021, ""}, {Do::Checked, 1021, "1"}, {Do::Checked, 1020, "0"},
    {Do::Click, 1075, ""},  // ～CH3 in offset binary
    {Do::Box, 1027, "32768"}, {Do::Box, 1026, "8000"}, {Do::Box, 1028, "0.000000"},
    {Do::Box, 1062, "0"},     {Do::Box, 1061, "0"},    {Do::Box, 1063, "-10240.000000"},
    {Do::Box, 1067, "49152"}, {Do::Box, 1066, "C000"}, {Do::Box, 1068, "5120.000000"},
    {Do::Box, 1072, "65535"}, {Do::Box, 1071, "FFFF"}, {Do::Box, 1073, "10239.687500"},
    {Do::Box, 1077, ""},      // row 4 not read
    {Do::Type, 1025, "4x"}, {Do::Click, 1023, ""},
    {Do::Click, 1020, ""},
    {Do::Click, 1095, ""},  // ～CH7 in two's complement
    {Do::Box, 1027, "0"},     {Do::Box, 1026, "0"},    {Do::Box, 1028, "0.000000"},
    {Do::Box, 1062, "-32768"},{Do::Box, 1061, "8000"}, {Do::Box, 1063, "-10240.000000"},
    {Do::Box, 1067, "16384"}, {Do::Box, 1066, "4000"}, {Do::Box, 1068, "5120.000000"},
    {Do::Box, 1072, "32767"}, {Do::Box, 1071, "7FFF"}, {Do::Box, 1073, "10239.687500"},
    {Do::Box, 1077, "100"},   {Do::Box, 1076, "64"},   {Do::Box, 1078, "31.250002"},
    {Do::Box, 1092, "0"},     {Do::Box, 1091, "0"},    {Do::Box, 1093, "0.000000"},
    // continuous reading through the check box: a read on the sixth tick
    {Do::Click, 1006, ""}, {Do::Checked, 1006, "1"},
    {Do::Ticks, 5, ""}, {Do::Blocks, 12, ""}, {Do::Ticks, 1, ""}, {Do::Blocks, 13, ""},
    {Do::Click, 1006, ""}, {Do::Ticks, 6, ""}, {Do::Blocks, 13, ""},
    {Do::Click, 1003, ""},
    {Do::Click, 1010, ""}, {Do::Lamp, 1014, "red"},  // library closed: a failure, the colour stays
};
// clang-format on

inline constexpr const char* kQaiLog =
    "ＤＬＬオープン・・・\r\n　関数呼び出し：ret = Qai8_OpenDriver()\r\n　オープン成功\r\n\r\n"
    "ＤＬＬバージョンの読み出し・・・\r\n　関数呼び出し：ret = Qai8_Get_Libver(Dll_Ver, Len(Dll_Ver))\r\n　読み出し成功：2.10\r\n\r\n"
    "ファームバージョン読み出し・・・\r\n　関数呼び出し：ret = Qai8_Get_Firmver(RotSw, F_Ver, Len(F_Ver))\r\n　読み出し成功：QAI8 FW 1.05\r\n\r\n"
    "入力の読み取り・・・\r\n　関数呼び出し：ret = Qai8_Get_Din(RotSw)\r\n　読み取り成功：入力はON\r\n\r\n"
    "出力の読み取り・・・\r\n　関数呼び出し：ret = Qai8_Get_DoutMon(RotSw)\r\n　読み取り成功：出力はOFF\r\n\r\n"
    "出力をONにする・・・\r\n　関数呼び出し：ret = Qai8_Set_Dout(RotSw, 1)\r\n　出力制御成功：ON\r\n\r\n"
    "出力の読み取り・・・\r\n　関数呼び出し：ret = Qai8_Get_DoutMon(RotSw)\r\n　読み取り成功：出力はON\r\n\r\n"
    "コード形式の選択・・・\r\n　関数呼び出し：ret = Qai8_Set_AdCode(RotSw, code)\r\n　選択成功：オフセットバイナリ\r\n\r\n"
    "Ａ／Ｄ読み取り 複数ＣＨ・・・\r\n　関数呼び出し：ret = Qai8_Get_AdValue(RotSw, CH, AdVal[])\r\n　読み取り成功： 32768 0 49152 65535\r\n\r\n"
    "平均数の設定・・・\r\n　関数呼び出し：ret = Qai8_Set_MultiScan(RotSw, AveNum)\r\n　設定成功:4x\r\n\r\n"
    "コード形式の選択・・・\r\n　関数呼び出し：ret = Qai8_Set_AdCode(RotSw, code)\r\n　選択成功：２の補数コード\r\n\r\n"
    "Ａ／Ｄ読み取り 複数ＣＨ・・・\r\n　関数呼び出し：ret = Qai8_Get_AdValue(RotSw, CH, AdVal[])\r\n　読み取り成功： 0 -32768 16384 32767 100 0 0 0\r\n\r\n"
    "Ａ／Ｄ読み取り 複数ＣＨ・・・\r\n　関数呼び出し：ret = Qai8_Get_AdValue(RotSw, CH, AdVal[])\r\n　読み取り成功： 0 -32768 16384 32767 100 0 0 0\r\n\r\n"
    "ＤＬＬクローズ・・・\r\n　関数呼び出し：ret = Qai8_CloseDriver()\r\n　クローズ成功\r\n\r\n"
    "入力の読み取り・・・\r\n　関数呼び出し：ret = Qai8_Get_Din(RotSw)\r\n　読み取り失敗：-24： 本機ハードウェア内部で、デバイスが選択されていない\r\n\r\n";

// clang-format off
inline constexpr Step kQaoSteps[] = {
    {Do::Box, 1005, "…不明…"}, {Do::Box, 1097, "…不明…"}, {Do::Box, 1007, "0"},
    {Do::Box, 1027, "0"}, {Do::Box, 1062, "0"}, {Do::Box, 1067, "0"}, {Do::Box, 1072, "0"},
    {Do::Box, 1026, "0"}, {Do::Box, 1061, "0"}, {Do::Box, 1066, "0"}, {Do::Box, 1071, "0"},
    {Do::Box, 1077, ""}, {Do::Box, 1076, ""},
    {Do::Lamp, 1014, "dialog"}, {Do::Lamp, 1017, "dialog"},
    {Do::Key, 1027, "Enter"}, {Do::Key, 1002, "Esc"}, {Do::About, 0, ""},
    {Do::Key, 1002, "Shift+F1"}, {Do::Help, 0, "./QAI8_QAO4_ErrorCode.txt"},
    {Do::Key, 1002, "F1"}, {Do::Help, 0, "./QAI8_QAO4_Func.txt"},
    {Do::Type, 1007, "2"},
    {Do::Click, 1002, ""},
    {Do::Click, 1004, ""}, {Do::Box, 1005, "3.00"},
    {Do::Click, 1096, ""}, {Do::Box, 1097, "QAO4 FW 2.01"},
    {Do::Click, 1010, ""}, {Do::Lamp, 1014, "green"},
    {Do::Click, 1015, ""}, {Do::Lamp, 1017, "red"},
    {Do::Click, 1013, ""}, {Do::Lamp, 1017, "red"},
    {Do::Click, 1015, ""}, {Do::Lamp, 1017, "green"},
    {Do::Click, 1021, ""}, {Do::Checked, 1021, "1"},
    {Do::Type, 1027, "100"},   {Do::Box, 1026, "64"},
    {Do::Type, 1062, "-100"},  {Do::Box, 1061, "FF9C"},
    {Do::Type, 1067, "70000"}, {Do::Box, 1066, "1170"},
    {Do::Type, 1072, "26xyz"}, {Do::Box, 1071, "1A"},
    {Do::Click, 1065, ""},  // write ～CH1
    {Do::Click, 1090, ""},  // read back ～CH2
    {Do::Box, 1077, "100"}, {Do::Box, 1076, "64"},
    {Do::Box, 1082, "-100"}, {Do::Box, 1081, "FF9C"},
    {Do::Box, 1087, "0"}, {Do::Box, 1086, "0"},
    {Do::Box, 1092, ""}, {Do::Box, 1091, ""},
    {Do::Click, 1075, ""},  // write ～CH3
    {Do::Click, 1095, ""},  // read back ～CH3
    {Do::Box, 1087, "4464"}, {Do::Box, 1086, "1170"},
    {Do::Box, 1092, "26"}, {Do::Box, 1091, "1A"},
    {Do::Type, 1082, "65535"}, {Do::Box, 1081, "FFFF"},  // a readback box follows typing too
    {Do::Click, 1003, ""},
};
// clang-format on

inline constexpr const char* kQaoLog =
    "ＤＬＬオープン・・・\r\n　関数呼び出し：ret = Qao4_OpenDriver()\r\n　オープン成功\r\n\r\n"
    "ＤＬＬバージョンの読み出し・・・\r\n　関数呼び出し：ret = Qao4_Get_Libver(Dll_Ver, Len(Dll_Ver))\r\n　読み出し成功：3.00\r\n\r\n"
    "ファームバージョン読み出し・・・\r\n　関数呼び出し：ret = Qao4_Get_Firmver(RotSw, F_Ver, Len(F_Ver))\r\n　読み出し成功：QAO4 FW 2.01\r\n\r\n"
    "入力の読み取り・・・\r\n　関数呼び出し：ret = Qao4_Get_Din(RotSw)\r\n　読み取り成功：入力はOFF\r\n\r\n"
    "出力の読み取り・・・\r\n　関数呼び出し：ret = Qao4_Get_DoutMon(RotSw)\r\n　読み取り成功：出力はON\r\n\r\n"
    "出力をOFFにする・・・\r\n　関数呼び出し：ret = Qao4_Set_Dout(RotSw, 0)\r\n　出力制御成功：OFF\r\n\r\n"
    "出力の読み取り・・・\r\n　関数呼び出し：ret = Qao4_Get_DoutMon(RotSw)\r\n　読み取り成功：出力はOFF\r\n\r\n"
    "コード形式の選択・・・\r\n　関数呼び出し：ret = Qao4_Set_DaCode(RotSw, code)\r\n　選択成功：オフセットバイナリ\r\n\r\n"
    "Ｄ／Ａ出力 複数ＣＨ・・・\r\n　関数呼び出し：ret = Qao4_Set_DaValue(RotSw, CH, Da_Val[])\r\n　出力成功： 100  -100 \r\n\r\n"
    "Ｄ／Ａ読み取り 複数ＣＨ・・・\r\n　関数呼び出し：ret = Qao4_Get_DaValue(RotSw, CH, DaVal)\r\n　読み取り成功： 100  -100  0 \r\n\r\n"
    "Ｄ／Ａ出力 複数ＣＨ・・・\r\n　関数呼び出し：ret = Qao4_Set_DaValue(RotSw, CH, Da_Val[])\r\n　出力成功： 100  -100  4464  26 \r\n\r\n"
    "Ｄ／Ａ読み取り 複数ＣＨ・・・\r\n　関数呼び出し：ret = Qao4_Get_DaValue(RotSw, CH, DaVal)\r\n　読み取り成功： 100  -100  4464  26 \r\n\r\n"
    "ＤＬＬクローズ・・・\r\n　関数呼び出し：ret = Qao4_CloseDriver()\r\n　クローズ成功\r\n\r\n";

inline constexpr Session kSessions[] = {
    {"qai_panel", true, kQaiSteps, kQaiLog},
    {"qao_panel", false, kQaoSteps, kQaoLog},
};

}  // namespace panels::testing
