// The verdict read from console output: transcripts as the self-tests and
// dx510diag print them, healthy and with faults.
#include "verdict.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using verdict::Result;

// vx424diag, one board: every check as the self-test prints it.
const std::string kHealthy424 =
    "VX-424 動作確認プログラムV1.3\n"
    "VX-424を1枚検出しました。\n"
    "1枚目のボードのチェックをします。\n"
    "ボードID(11H)は正常で、ボード番号設定は(0)です。\n"
    "リセット時のステータス(02H)は正常です。\n"
    "マニュアル・サンプリング後のステータス(83H)は正常です。\n"
    "データ読み取り後のステータス(82H)は正常です。\n"
    "１０ＭＨｚクロックのテスト中．．．終了しました。\n"
    "クロック数(11)、データ数(11)は正常です。\n"
    "ステータス(82H)は正常です。\n"
    "８．１９２ＭＨｚクロックのテスト中．．．終了しました。\n"
    "クロック数(11)、データ数(11)は正常です。\n"
    "サンプリング中．．．終了しました。\n"
    "サンプリング後のステータス(a5H)は正常です。\n"
    "フラグ・クリア後のステータス(01H)は正常です。\n"
    "ＦＩＦＯカウント中．．．終了しました。\n"
    "FULL =（1024) HALF = (511)です。\n"
    "フラグは(00H)です。\n";

// Each check line of the transcript yields one row, in the order printed. A clock check carries K
// (clock count) and D (data count) both as value and as expected. The FIFO count and the final
// flags are Info, reported but not judged.
TEST(Verdict, EveryCheckOfAHealthyBoard) {
  const verdict::Report r = verdict::read_output(kHealthy424);
  ASSERT_EQ(r.boards.size(), 1u);
  EXPECT_TRUE(r.problems.empty());
  struct Row {
    const char *name, *value, *expected;
    Result result;
  };
  const Row rows[] = {
      {"board ID", "11", "", Result::Normal},
      {"status at reset", "02", "", Result::Normal},
      {"status after manual sampling", "83", "", Result::Normal},
      {"status after data read", "82", "", Result::Normal},
      {"clock 10 MHz", "K=11 D=11", "K=11 D=11", Result::Normal},
      {"status between clock runs", "82", "", Result::Normal},
      {"clock 8.192 MHz", "K=11 D=11", "K=11 D=11", Result::Normal},
      {"status after full sampling", "a5", "", Result::Normal},
      {"status after flag clear", "01", "", Result::Normal},
      {"FIFO count", "FULL=1024 HALF=511", "", Result::Info},
      {"flags at the end", "00", "", Result::Info},
  };
  const auto& checks = r.boards[0].checks;
  // The ASSERT stops the test before the loop could index rows past its end when the counts
  // differ.
  ASSERT_EQ(checks.size(), std::size(rows));
  for (size_t i = 0; i < checks.size(); ++i) {
    EXPECT_EQ(checks[i].name, rows[i].name) << i;
    EXPECT_EQ(checks[i].value, rows[i].value) << rows[i].name;
    EXPECT_EQ(checks[i].expected, rows[i].expected) << rows[i].name;
    EXPECT_EQ(checks[i].result, rows[i].result) << rows[i].name;
  }
  // With status 255 a report without faults gives 0; with any other status, here 2, the result is
  // 2 whatever the checks say.
  EXPECT_EQ(verdict::exit_code(r, 255), 0);
  EXPECT_EQ(verdict::exit_code(r, 2), 2) << "a run that did not end through close-and-exit";
}

TEST(Verdict, AbnormalChecksAndTheirExpectedValues) {
  std::string out = kHealthy424;
  // std::string::replace throws std::out_of_range if `from` is absent, since find then returns
  // npos.
  auto replace = [&](const std::string& from, const std::string& to) { out.replace(out.find(from), from.size(), to); };
  // The abnormal status gets its expected value on a tab-indented next line, printed with four
  // digits ("0001") though the status itself has two.
  replace("フラグ・クリア後のステータス(01H)は正常です。\n",
          "フラグ・クリア後のステータス(06H)は異常です。\n\t期待値は(0001H)です。\n");
  // The 8.192 MHz verdict breaks after "は", so the reader has to join the tab-indented "異常です。" to
  // the counts on the line before.
  replace("８．１９２ＭＨｚクロックのテスト中．．．終了しました。\nクロック数(11)、データ数(11)は正常です。\n",
          "８．１９２ＭＨｚクロックのテスト中．．．終了しました。\nクロック数(11)、データ数(10)は\n\t異常です。\n");
  const verdict::Report r = verdict::read_output(out);
  ASSERT_EQ(r.boards.size(), 1u);
  const auto& c = r.boards[0].checks;
  // Indices 6 and 8 follow the row order of the healthy board: the second clock run and the
  // flag-clear status.
  EXPECT_EQ(c[6].name, "clock 8.192 MHz");
  EXPECT_EQ(c[6].value, "K=11 D=10");
  EXPECT_EQ(c[6].result, Result::Abnormal);
  EXPECT_EQ(c[8].name, "status after flag clear");
  EXPECT_EQ(c[8].value, "06");
  EXPECT_EQ(c[8].expected, "0001");
  EXPECT_EQ(c[8].result, Result::Abnormal);
  // One abnormal check turns status 255 into 1.
  EXPECT_EQ(verdict::exit_code(r, 255), 1);
}

TEST(Verdict, BoardsTwinModelsAndChecksOnTheBoardIdLine) {
  // hm230diag names the model of each board; vx414diag has no switch, so its
  // first status check follows the board ID on the same line; vx410diag's
  // counter test ends a board
  const std::string out =
      "1枚目のボードのチェックをします。\n"
      "1枚目のボードはHM-230-16MWです。\n"
      "ボードID(15H)は正常で、ボード番号設定は(0)です。\n"
      "リセット時のステータス(0002H)は正常です。\n"
      "現在のメモリ内データは 17 ワードです。\n"
      "2枚目のボードのチェックをします。\n"
      "ボードID(0bH)は正常で、リセット時のステータス(0006H)は異常です。\n"
      "\t期待値は(0002H)です。\n"
      "3枚目のボードのチェックをします。\n"
      "ボードID(=16H)は正常で、ボード番号設定は(0)です。\n"
      "カウンタのテスト中．．．終了しました。\n"
      "データ数(99)は異常です。\n";
  // Boards are numbered from their "N枚目" line, and the line naming the model sets that board's
  // model.
  const verdict::Report r = verdict::read_output(out);
  ASSERT_EQ(r.boards.size(), 3u);
  EXPECT_EQ(r.boards[0].number, 1);
  EXPECT_EQ(r.boards[0].model, "HM-230-16MW");
  // checks[1] is the reset status read from the second half of the board ID line; checks[0] is the
  // board ID.
  EXPECT_EQ(r.boards[1].checks[1].name, "status at reset");
  EXPECT_EQ(r.boards[1].checks[1].value, "0006");
  EXPECT_EQ(r.boards[1].checks[1].expected, "0002");
  // A counter test that prints only a data count becomes "counted run" with the value "D=99".
  EXPECT_EQ(r.boards[2].checks[1].name, "counted run");
  EXPECT_EQ(r.boards[2].checks[1].value, "D=99");
  EXPECT_EQ(r.boards[2].checks[1].result, Result::Abnormal);
}

// Both boards print the same status sequence; the second one stops after it.
TEST(Verdict, Dx510StatusTestsAndCounter) {
  const std::string board =
      "リセット時のステータス(06H)は正常です。\n"
      "サンプリングスタート時のステータス(46H)は異常です。\n"
      "サンプリング終了時のステータス(c7H)は正常です。\n"
      "終了フラグクリア時のステータス(07H)は正常です。\n"
      "ＦＩＦＯクリア時のステータス(06H)は正常です。\n";
  // The DX-510 announces boards as "N番目に検出された…", and the first board goes on through the FIFO
  // half-full and counter checks.
  const std::string out =
      "DX-510を2枚検出しました。\n\n"
      "1番目に検出されたボードのチェックをします。\n"
      "ボードID(2bH)は正常で、ボード番号設定は(0)です。\n" +
      board +
      "FIFO HALF = (511)です。\n"
      "ｶｳﾝﾀ値(511)を確認します。\n"
      "ｶｳﾝﾀ値は (-1) 異常です。(511) \n\n"
      "2番目に検出されたボードのチェックをします。\n"
      "ボードID(2bH)は正常で、ボード番号設定は(0)です。\n" +
      board + "\n";
  const verdict::Report r = verdict::read_output(out);
  ASSERT_EQ(r.boards.size(), 2u);
  const auto& first = r.boards[0].checks;
  EXPECT_EQ(first[2].name, "status at sampling start");
  // The expected value "47" comes from the reader, since the transcript prints no expected line
  // for this status.
  EXPECT_EQ(first[2].expected, "47") << "the DX-510's own table";
  EXPECT_EQ(first[2].result, Result::Abnormal);
  EXPECT_EQ(first.back().name, "counter");
  EXPECT_EQ(first.back().value, "n=511");
  // On the counter line the middle number (-1) becomes expected and the trailing one (511) becomes
  // value.
  EXPECT_EQ(first.back().expected, "n=-1");
  EXPECT_EQ(first.back().result, Result::Abnormal);
  // The second board prints no FIFO HALF line, so the check it would have reached next is recorded
  // as abnormal.
  EXPECT_EQ(r.boards[1].checks.back().name, "FIFO half full") << "never reached: not a pass";
  EXPECT_EQ(r.boards[1].checks.back().result, Result::Abnormal);
  EXPECT_EQ(verdict::exit_code(r, 255), 1);
}

// Every case gives 2, whether its status is 255 or 130: no board found, a driver call that failed,
// a board ID mismatch, output cut off mid-line, and empty output.
TEST(Verdict, RunsThatCouldNotCheckTheirBoards) {
  struct Case {
    const char *what, *out;
    int status;
  };
  const Case cases[] = {
      {"no board", "VX-424が検出できません。\n", 255},
      {"Open_Driver fails", "Open_Driverでエラー(-3)が発生しました。\n", 255},
      {"Stop_Driver fails",
       "1枚目のボードのチェックをします。\nボードID(11H)は正常で、ボード番号設定は(0)です。\n"
       "Stop_Driverでエラー(4)が発生しました。\n",
       255},
      {"board ID mismatch", "1枚目のボードのチェックをします。\nボードID(=12H)は異常です。\n", 255},
      {"interrupted", "1枚目のボードのチェックをします。\nボードID(11H)は正常で、", 130},
      {"nothing", "", 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verdict::exit_code(verdict::read_output(c.out), c.status), 2) << c.what;
  }
}

// A board that waits for ever prints a dot every 5000 ms: lines of any
// length are read, in one pass and without recursion.
TEST(Verdict, LinesOfAnyLength) {
  std::string dots;
  // "．" is three bytes in UTF-8, so this builds a single line of three million bytes with no
  // newline.
  for (int i = 0; i < 1'000'000; ++i) dots += "．";
  // The transcript stops at the sampling step, so only the seven checks printed before it can be
  // found.
  const std::string out = kHealthy424.substr(0, kHealthy424.find("サンプリング中")) + "サンプリング中" + dots;
  const verdict::Report r = verdict::read_output(out);
  ASSERT_EQ(r.boards.size(), 1u);
  EXPECT_EQ(r.boards[0].checks.size(), 7u) << "every check before the wait";
  // last_step keeps the step with three dots, however many more follow.
  EXPECT_EQ(verdict::last_step(out), "サンプリング中．．．");

  // a status check after a long line still counts
  const std::string after = "1枚目のボードのチェックをします。\n" + dots +
                            "\nリセット時のステータス(06H)は異常です。\n\t期待値は(0002H)です。\n";
  const verdict::Report a = verdict::read_output(after);
  ASSERT_EQ(a.boards.size(), 1u);
  // The three-megabyte line that comes first neither ends the board nor hides the status check
  // after it.
  ASSERT_EQ(a.boards[0].checks.size(), 1u);
  EXPECT_EQ(a.boards[0].checks[0].expected, "0002");
}

// More dots after the three are dropped. Progress lines that start with a dot do not replace the
// step, but a notice line does. Empty output gives an empty step.
TEST(Verdict, TheStepAProgramStoppedIn) {
  struct Case {
    const char *out, *step;
  };
  const Case cases[] = {
      {"サンプリング中．．．．．．", "サンプリング中．．．"},
      {"サンプリング中．．．\n．現在のメモリ内データは 2353880 ワードです。\n．現在のメモリ内データは 4707288 ワードです。\n",
       "サンプリング中．．．"},
      {"ＦＩＦＯカウント中．．．\nメガＦＩＦＯチェック中なので、もうしばらく時間が必要です。\n．．．．",
       "メガＦＩＦＯチェック中なので、もうしばらく時間が必要です。"},
      {"ボードID(=16H)は正常で、ボード番号設定は(0)です。\nカウンタのテスト中．．．", "カウンタのテスト中．．．"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(verdict::last_step(c.out), c.step) << c.out;
}

// The memory count of an HM board: one sample after the manual sampling,
// the whole memory of the model after the full sampling; the counts while
// the board fills are progress only.
TEST(Verdict, MemoryCountsAgainstTheModel) {
  // The first board gives five checks: board ID, two statuses and two memory counts. The count
  // line read during sampling is progress only.
  const std::string out =
      "1枚目のボードのチェックをします。\n"
      "1枚目のボードはHM-230-16MWです。\n"
      "ボードID(15H)は正常で、ボード番号設定は(0)です。\n"
      "マニュアル・サンプリング後のステータス(1283H)は正常です。\n"
      "現在のメモリ内データは 2 ワードです。\n"
      "サンプリング中．．．\n"
      "．現在のメモリ内データは 2353880 ワードです。\n"
      "終了しました。\n"
      "サンプリング後のステータス(12a5H)は正常です。\n"
      "現在のメモリ内データは 8388608 ワードです。\n"
      "2枚目のボードのチェックをします。\n"
      "2枚目のボードはHM-236です。\n"
      "ボードID(13H)は正常で、ボード番号設定は(1)です。\n"
      "サンプリング後のステータス(a5H)は正常です。\n"
      "現在のメモリ内データは 8388608 ワードです。\n";
  const verdict::Report r = verdict::read_output(out);
  ASSERT_EQ(r.boards.size(), 2u);
  const auto& c = r.boards[0].checks;
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[2].name, "memory count after manual sampling");
  EXPECT_EQ(c[2].value, "2");
  // After a manual sampling exactly one word is expected; 2 is abnormal.
  EXPECT_EQ(c[2].expected, "1");
  EXPECT_EQ(c[2].result, Result::Abnormal);
  EXPECT_EQ(c[4].name, "memory count after full sampling");
  // For the HM-230-16MW a full memory is 16777216 words, so 8388608 is abnormal.
  EXPECT_EQ(c[4].expected, "16777216");
  EXPECT_EQ(c[4].result, Result::Abnormal);
  // The switch setting is kept as the text printed in its parentheses.
  EXPECT_EQ(r.boards[1].switch_set, "1");
  // For the HM-236, 8388608 words after full sampling is judged normal.
  EXPECT_EQ(r.boards[1].checks.back().result, Result::Normal);
  EXPECT_EQ(verdict::exit_code(r, 255), 1);
}

}  // namespace
