// The two dialogs as their templates are given, written out by hand: per
// control, in the template's order (which is the tab order), its id, what
// kind of control it is, its caption and its place and size in dialog
// units. Both back ends' tests hold the dialog they build against these
// rows, so that a control moved, resized, renamed or put in another place
// of the order fails, whatever the code's own template table says.
#pragma once

#include <vector>

namespace panels::testing {

// What a row is: the style that the back ends give it follows from this.
enum class Is {
  Group,       // group box
  Button,      // push button, tab stop
  Edit,        // bordered single-line edit box, auto horizontal scroll, tab stop
  ReadOnly,    // the same, read-only
  Log,         // bordered multi-line edit box, both scroll bars, tab stop
  Text,        // static text
  Lamp,        // bordered static without text (an indicator)
  RadioFirst,  // auto radio button that starts its group; no tab stop
  Radio,       // auto radio button; no tab stop
  Check,       // auto check box, tab stop
};

constexpr int kNone = -1;  // a control without an id of its own

struct Row {
  int id;
  Is is;
  const char* caption;
  int x, y, w, h;
};

struct Dialog {
  const char* caption;
  int w, h;
  std::vector<Row> rows;
};

// clang-format off
inline const Dialog kQaiDialog = {"QAI調整用", 463, 347, {
    {kNone, Is::Group, "DLL使用開始終了（オープン／クローズ）", 5, 20, 185, 70},
    {kNone, Is::Group, "ロータリースイッチ番号", 5, 96, 185, 36},
    {1002, Is::Button, "DLLオープン", 10, 36, 50, 14},
    {1003, Is::Button, "DLLクローズ", 10, 56, 50, 14},
    {1004, Is::Button, "DLLバージョンの読み出し", 65, 36, 95, 14},
    {1005, Is::Edit, "", 105, 56, 80, 12},
    {kNone, Is::Text, "DLL Version:", 65, 58, 40, 10},
    {1007, Is::Edit, "", 12, 109, 80, 12},
    {1009, Is::Log, "", 195, 260, 265, 85},
    {kNone, Is::Group, "I/Oの読み取り・制御(ON/OFF)", 5, 199, 186, 80},
    {1010, Is::Button, "入力読取", 10, 231, 84, 14},
    {1012, Is::Button, "ON", 99, 231, 40, 14},
    {1013, Is::Button, "OFF", 145, 231, 41, 14},
    {1015, Is::Button, "出力読取", 100, 249, 86, 14},
    {1014, Is::Lamp, "", 10, 211, 84, 15},
    {1017, Is::Lamp, "", 99, 211, 86, 15},
    {kNone, Is::Group, "A/D読み取りの準備", 195, 20, 265, 70},
    {kNone, Is::Group, "A/D読み取り実行", 195, 96, 265, 160},
    {kNone, Is::Group, "コード形式 選択", 205, 30, 130, 55},
    {1020, Is::RadioFirst, "2の補数コード", 211, 45, 57, 10},
    {1021, Is::Radio, "オフセットバイナリ", 211, 65, 68, 10},
    {kNone, Is::Text, "入力スキャン速度", 345, 40, 55, 10},
    {kNone, Is::Text, "平均数", 370, 66, 25, 10},
    {1022, Is::Button, "設定", 430, 40, 25, 14},
    {1023, Is::Button, "設定", 430, 66, 25, 14},
    {1024, Is::Edit, "", 400, 40, 25, 12},
    {1025, Is::Edit, "", 400, 66, 25, 12},
    {1026, Is::Edit, "", 200, 130, 40, 12},
    {1027, Is::Edit, "", 245, 130, 65, 12},
    {1028, Is::Edit, "", 315, 130, 65, 12},
    {1030, Is::Button, "～CH0", 385, 130, 70, 14},
    {1061, Is::Edit, "", 200, 146, 40, 12},
    {1062, Is::Edit, "", 245, 146, 65, 12},
    {1063, Is::Edit, "", 315, 146, 65, 12},
    {1065, Is::Button, "～CH1", 385, 144, 70, 14},
    {1066, Is::Edit, "", 200, 160, 40, 12},
    {1067, Is::Edit, "", 245, 160, 65, 12},
    {1068, Is::Edit, "", 315, 160, 65, 12},
    {1070, Is::Button, "～CH2", 385, 160, 70, 14},
    {1071, Is::Edit, "", 200, 176, 40, 12},
    {1072, Is::Edit, "", 245, 176, 65, 12},
    {1073, Is::Edit, "", 315, 176, 65, 12},
    {1075, Is::Button, "～CH3", 385, 174, 70, 14},
    {1076, Is::Edit, "", 200, 190, 40, 12},
    {1077, Is::Edit, "", 245, 190, 65, 12},
    {1078, Is::Edit, "", 315, 190, 65, 12},
    {1080, Is::Button, "～CH4", 385, 190, 70, 14},
    {1081, Is::Edit, "", 200, 206, 40, 12},
    {1082, Is::Edit, "", 245, 206, 65, 12},
    {1083, Is::Edit, "", 315, 206, 65, 12},
    {1085, Is::Button, "～CH5", 385, 204, 70, 14},
    {1086, Is::Edit, "", 200, 220, 40, 12},
    {1087, Is::Edit, "", 245, 220, 65, 12},
    {1088, Is::Edit, "", 315, 220, 65, 12},
    {1090, Is::Button, "～CH6", 385, 220, 70, 14},
    {1091, Is::Edit, "", 200, 236, 40, 12},
    {1092, Is::Edit, "", 245, 236, 65, 12},
    {1093, Is::Edit, "", 315, 236, 65, 12},
    {1095, Is::Button, "～CH7", 385, 234, 70, 14},
    {kNone, Is::Text, "16進数", 200, 120, 25, 10},
    {kNone, Is::Text, "10進数", 245, 120, 25, 10},
    {kNone, Is::Text, "電圧換算値(mV)", 315, 120, 65, 10},
    {kNone, Is::Text, "------------------ A/D 読み取り値 ------------------", 200, 110, 180, 10},
    {kNone, Is::Text, "---------------------------------", 340, 30, 115, 10},
    {kNone, Is::Text, "---------------------------------", 340, 56, 115, 10},
    {kNone, Is::Group, "ファームウェアのバージョンを確認する", 5, 135, 186, 60},
    {1096, Is::Button, "バージョンの読み出し", 110, 169, 75, 14},
    {1097, Is::Edit, "", 10, 171, 96, 12},
    {kNone, Is::Text, "Firm Version", 40, 158, 40, 10},
    {1006, Is::Check, "連続読み取り実行（調整用）", 18, 309, 97, 10},
    {kNone, Is::Group, "調整用", 5, 286, 186, 54},
}};

inline const Dialog kQaoDialog = {"QAO調整用", 467, 367, {
    {kNone, Is::Group, "DLL使用開始終了（オープン／クローズ）", 5, 20, 185, 70},
    {kNone, Is::Group, "ロータリースイッチ番号", 5, 96, 185, 29},
    {1002, Is::Button, "DLLオープン", 10, 36, 50, 14},
    {1003, Is::Button, "DLLクローズ", 10, 56, 50, 14},
    {1004, Is::Button, "DLLバージョンの読み出し", 65, 36, 95, 14},
    {1005, Is::Edit, "", 105, 56, 80, 12},
    {kNone, Is::Text, "DLL Version:", 65, 58, 40, 10},
    {1007, Is::Edit, "", 11, 108, 80, 12},
    {1009, Is::Log, "", 5, 277, 455, 85},
    {kNone, Is::Group, "I/Oの読み取り・制御(ON/OFF)", 5, 193, 186, 80},
    {1010, Is::Button, "入力読取", 10, 225, 84, 14},
    {1012, Is::Button, "ON", 100, 223, 40, 14},
    {1013, Is::Button, "OFF", 145, 223, 41, 14},
    {1015, Is::Button, "出力読取", 100, 243, 86, 14},
    {1014, Is::Lamp, "", 10, 205, 84, 15},
    {1017, Is::Lamp, "", 99, 205, 86, 15},
    {kNone, Is::Group, "D/A出力の準備", 195, 20, 265, 60},
    {kNone, Is::Group, "D/A 出力実行", 195, 86, 265, 170},
    {kNone, Is::Group, "コード形式 選択", 205, 36, 245, 35},
    {1020, Is::RadioFirst, "2の補数コード", 215, 50, 57, 10},
    {1021, Is::Radio, "オフセットバイナリ", 340, 50, 68, 10},
    {1026, Is::ReadOnly, "", 210, 116, 40, 12},
    {1027, Is::Edit, "", 305, 116, 65, 12},
    {1030, Is::Button, "～CH0", 380, 116, 70, 14},
    {1061, Is::ReadOnly, "", 210, 132, 40, 12},
    {1062, Is::Edit, "", 305, 132, 65, 12},
    {1065, Is::Button, "～CH1", 380, 130, 70, 14},
    {1066, Is::ReadOnly, "", 210, 146, 40, 12},
    {1067, Is::Edit, "", 305, 146, 65, 12},
    {1070, Is::Button, "～CH2", 380, 144, 70, 14},
    {1071, Is::ReadOnly, "", 210, 162, 40, 12},
    {1072, Is::Edit, "", 305, 162, 65, 12},
    {1075, Is::Button, "～CH3", 380, 158, 70, 14},
    {1076, Is::Edit, "", 210, 190, 40, 12},
    {1077, Is::Edit, "", 305, 190, 65, 12},
    {1080, Is::Button, "～CH0", 380, 190, 70, 14},
    {1081, Is::Edit, "", 210, 206, 40, 12},
    {1082, Is::Edit, "", 305, 206, 65, 12},
    {1085, Is::Button, "～CH1", 380, 204, 70, 14},
    {1086, Is::Edit, "", 210, 220, 40, 12},
    {1087, Is::Edit, "", 305, 220, 65, 12},
    {1090, Is::Button, "～CH2", 380, 218, 70, 14},
    {1091, Is::Edit, "", 210, 236, 40, 12},
    {1092, Is::Edit, "", 305, 236, 65, 12},
    {1095, Is::Button, "～CH3", 380, 232, 70, 14},
    {kNone, Is::Text, "16進数", 210, 106, 25, 10},
    {kNone, Is::Text, "10進数", 305, 106, 25, 10},
    {kNone, Is::Text, "------------------- D/A 出力値 -------------------", 205, 96, 175, 10},
    {kNone, Is::Group, "ファームウェアのバージョンを確認する", 5, 129, 186, 60},
    {1096, Is::Button, "バージョンの読み出し", 110, 163, 75, 14},
    {1097, Is::Edit, "", 10, 165, 96, 12},
    {kNone, Is::Text, "Firm Version", 40, 153, 40, 10},
    {kNone, Is::Text, "--- D/A 出力操作 ---", 380, 96, 70, 10},
    {kNone, Is::Text, "------------------- D/A 出力値 -------------------", 200, 180, 175, 10},
    {kNone, Is::Text, "--- D/A 読取操作 ---", 380, 180, 70, 10},
}};
// clang-format on

inline bool tab_stop(Is is) {
  return is == Is::Button || is == Is::Edit || is == Is::ReadOnly || is == Is::Log || is == Is::Check;
}

}  // namespace panels::testing
