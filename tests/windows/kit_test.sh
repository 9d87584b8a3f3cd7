#!/bin/bash
# The kit as the technician uses it (kit_test.sh ZIP WINE WINESERVER WORK
# TOP): the zip unpacked into C:\daqtest of a fresh Wine prefix, under a
# Japanese locale (code page 932, as on the test PC), and README.txt walked
# section by section with the bench DLLs standing in for the maker's. Every
# command is taken from README.txt's command lines ("C:\daqtest>..."), run
# by the prompt (cmd) in a batch file of its own, with keys on standard
# input where a program asks for some. A README command that no step runs
# fails the test, and so does a step whose command the README lacks.
# A recording made here is replayed on Linux with ./daq replay (TOP).
set -u
zip=$(realpath -m "$1") wine=$2 wineserver=$3 work=$(realpath -m "$4") top=$5

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

case $(basename "$zip") in
  *win32*) echo "kit test: the 32-bit kit for the test PC, $(basename "$zip"), under 32-bit Wine ($wine)" ;;
  *) echo "kit test: the 64-bit test build $(basename "$zip") under 64-bit Wine ($wine), the path for" \
    "machines that run no 32-bit code; there the 32-bit kit is checked by its interface tests only" ;;
esac
[ -s "$zip" ] || { echo "FAIL: no kit at $zip"; exit 1; }

# A fresh prefix, no display (Wine's null graphics driver), nothing of a
# run before.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
"$wineserver" -k 2>/dev/null
rm -rf "$work"
mkdir -p "$WINEPREFIX"
wine() { LC_ALL=ja_JP.UTF-8 setarch -R "$wine" "$@"; }
if ! wine wineboot --init >/dev/null 2>&1; then
  echo "FAIL: Wine could not make a prefix in $WINEPREFIX"
  exit 1
fi
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
drive=$WINEPREFIX/drive_c

# Section 1: the whole folder copied to C:\daqtest.
mkdir -p "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip") || { echo "FAIL: the kit does not unzip"; exit 1; }
mv "$work/unzipped"/* "$drive/daqtest"
kit=$drive/daqtest
mkdir -p "$drive/steps"

# README.txt's command lines, in order: what follows the prompt.
mapfile -t readme_commands < <(sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' "$kit/README.txt" |
  sed -n -e 's/^ *C:\\daqtest\(\\[^>]*\)\{0,1\}>//p')
[ ${#readme_commands[@]} -gt 0 ] || { echo "FAIL: README.txt shows no command line"; exit 1; }
declare -A ran=()
in_readme() {
  local c
  for c in "${readme_commands[@]}"; do [ "$c" = "$1" ] && return 0; done
  return 1
}

# write_step NAME COMMAND...: the README's commands as one batch file that
# runs them in one prompt, in C:\daqtest, and ends with the last one's status.
write_step() {
  local name=$1 c
  shift
  for c in "$@"; do
    if ! in_readme "$c"; then fail "$name: README.txt has no command line '$c'"; fi
    ran[$c]=1
  done
  {
    printf '@echo off\r\ncd /d C:\\daqtest\r\n'
    printf '%s\r\n' "$@"
    printf 'exit %%ERRORLEVEL%%\r\n'
  } | iconv -f UTF-8 -t CP932 >"$drive/steps/$name.bat"
}
run_step() {  # name keys
  printf '%s' "$2" >"$work/$1.keys"
  (cd "$drive" && wine cmd /c "C:\\steps\\$1.bat" <"$work/$1.keys" >"$work/$1.raw" 2>"$work/$1.err")
}
# step NAME KEYS COMMAND...: runs them; the output (code page 932, CR LF)
# read back as UTF-8 with LF into $out (and NAME.txt), the status into $status.
out= status=
step() {
  local name=$1 keys=$2
  shift 2
  write_step "$name" "$@"
  run_step "$name" "$keys"
  status=$?
  out=$(iconv -f CP932 -t UTF-8 "$work/$name.raw" | tr -d '\r')
  printf '%s\n' "$out" >"$work/$name.txt"
}
# expect NAME TEXT...: each text a line of $out, in this order.
expect() {
  local name=$1 rest=$out line
  shift
  for line in "$@"; do
    case $rest in
      *"$line"*) rest=${rest#*"$line"} ;;
      *) fail "$name: missing, or out of order: '$line' (output in $work/$name.txt)"; return 1 ;;
    esac
  done
  pass "$name"
}
expect_status() {  # name status
  if [ "$status" -ne "$2" ]; then fail "$1: status $status, expected $2 (output in $work/$1.txt)"; return 1; fi
}
lines_matching() { printf '%s\n' "$out" | grep -c -E "$1"; }

bench='set PATH=%CD%\bench;%PATH%'
two_vx424='set REGIO_BENCH=%CD%\examples\two_vx424.toml'

# --- 1. Installed without the maker's libraries: nothing runs by accident.
step no-driver '' 'vx424diag'
[ "$status" -ne 0 ] && [ -z "$out" ] && pass "no-driver: vx424diag does not start without Regio32.dll" ||
  fail "no-driver: vx424diag ran without Regio32.dll (status $status)"
step no-driver-check '' 'run_all_selftests'
expect_status no-driver-check 2 &&
  grep -q -F "Regio32.dll not found: install the maker's driver, or for practice put bench\\ on PATH (README.txt, section 6)" \
    "$work/no-driver-check.err" "$work/no-driver-check.txt" &&
  pass "no-driver-check: daq_check names the remedy" ||
  fail "no-driver-check: daq_check does not name the remedy ($work/no-driver-check.err)"

# --- 3.1 A self-test, on its own two default boards.
selftest_board=(
  "ボードID(11H)は正常で、ボード番号設定は(0)です。"
  "リセット時のステータス(02H)は正常です。"
  "マニュアル・サンプリング後のステータス(83H)は正常です。"
  "データ読み取り後のステータス(82H)は正常です。"
)
step selftest '' "$bench" 'vx424diag'
expect_status selftest 255 &&
  expect selftest "VX-424 動作確認プログラムV1.3" "VX-424を2枚検出しました。" \
    "1枚目のボードのチェックをします。" "${selftest_board[@]}" "2枚目のボードのチェックをします。"
[ "$(lines_matching '異常です')" -eq 0 ] || fail "selftest: an abnormal check on the default boards"
step selftest-to-file '' "$bench" 'vx424diag > vx424diag.txt'
out=$(iconv -f CP932 -t UTF-8 "$kit/vx424diag.txt" 2>/dev/null | tr -d '\r')
expect selftest-to-file "VX-424 動作確認プログラムV1.3" "2枚目のボードのチェックをします。" "フラグは("

# --- 3.2 Sampling checks with their keys: the dump, the adjustment mode.
# vx424chk 1: C (adjust), 0 (channels 0 to 15), x (stops it: the group
# prompt again), 1 (channels 16 to 31), E (stops it and ends).
group_prompt=$'\tチャンネル０から１５をサンプリングする時は"0"キーを\n\tチャンネル１６から３１をサンプリング表示する時は"1"キーを\n\tまたサンプリングを終了する時は"E/e"キーを押して下さい。'
step vx424chk 'C0x1E' "$bench" 'vx424chk 1'
expect_status vx424chk 0 &&
  expect vx424chk "VX-424 動作確認プログラムV1.2" "VX-424を2枚検出しました。" \
    $'\n調整を行う場合は"C/c"キーを、終了する場合は"E/e"キーを押して下さい。' \
    "$group_prompt" $'\n00-' "15-" "$group_prompt" $'\n16-' "31-"
[ "$(lines_matching '^([0-9a-f]{4} ){32}$')" -eq 200 ] || fail "vx424chk: not 200 scans of 32 codes"
# vx420chk: C (adjust), x (not S: ignored), S (all 16 channels), x (stops
# the display and ends the program).
step vx420chk 'CxSx' "$bench" 'vx420chk'
expect_status vx420chk 0 &&
  expect vx420chk "VX-420 動作確認プログラムV1.2" \
    $'\n調整を行う場合は"C/c"キーを、終了する場合は"E/e"キーを押して下さい。' \
    $'サンプリングを開始するにはSキーを押して下さい。\nまたサンプリングを終了する時は何かキーを押して下さい。' \
    $'\n00-' "15-"
[ "$(lines_matching '^([0-9a-f]{4} ){16}$')" -eq 200 ] || fail "vx420chk: not 200 scans of 16 codes"
# vx428chk: 2 XB-300 boards; C; board 5 (beyond 2: refused), board 1,
# group 3 (channels 176 to 191), x (the board prompt again), board 0, E.
step vx428chk '2C513x0E' "$bench" 'vx428chk'
expect_status vx428chk 0 &&
  expect vx428chk "VX-428 動作確認プログラムV1.2" "使用しているXB-300の枚数を入力して下さい。" \
    "1枚目のデータです。" "2枚目のデータです。" \
    "表示させたいＸＢ－３００ボード番号を０から７の間の値で指定して下さい。" \
    "入力範囲が指定された枚数を超えています。" $'\t１１２から１２７をサンプリング表示する時は"7"キーを' \
    $'\n176-' "191-"
[ "$(lines_matching '^1枚目のデータです。')" -eq 20 ] || fail "vx428chk: not 20 scans"

# --- 4. Every board of the rack: the batch file, its dated reports.
step rack '' "$bench" 'run_all_selftests'
expect_status rack 0 && expect rack "==== all: PASS; programs: "
step rack-reports '' 'dir reports'
reports=("$kit"/reports/20??-??-??_??????)
newest=${reports[-1]}
if [ -d "$newest" ] && [ -s "$kit/reports/history.csv" ]; then
  for f in transcript.txt summary.txt junit.xml; do
    [ -s "$newest/$f" ] || fail "rack: no $f in $newest"
  done
  expect rack-reports "$(basename "$newest")" "history.csv"
else
  fail "rack-reports: no dated folder or history.csv in reports"
fi
history_rows=$(wc -l <"$kit/reports/history.csv" 2>/dev/null || echo 0)

# A station file from the example, in UTF-8 and as Notepad's "ANSI" (code
# page 932), on the two-board rack; with the batch file's own options.
readme_station=$(sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' "$kit/README.txt" |
  awk '/^examples\\station.toml:$/ { on = 1; next }
       on && /^     / { seen = 1; print substr($0, 6); next }
       on && /^$/ { if (seen) print; next }
       on { exit }')
example_station=$(grep -v '^#' "$kit/examples/station.toml")
[ "$readme_station" = "$example_station" ] && pass "README.txt shows examples\\station.toml as it is" ||
  fail "README.txt shows another station file than examples\\station.toml"
label="S/N 0412-17 左ラック" other_label="S/N 0412-18 右ラック"
for encoding in UTF-8 CP932; do
  name=station-$encoding
  if [ $encoding = UTF-8 ]; then
    step "$name" '' "$bench" "$two_vx424" 'copy examples\station.toml station.toml' \
      'run_all_selftests --station station.toml --deadline 300'
  else  # saved by Notepad as "ANSI"
    iconv -f UTF-8 -t CP932 "$kit/examples/station.toml" >"$kit/station.toml"
    step "$name" '' "$bench" "$two_vx424" 'run_all_selftests --station station.toml --deadline 300'
  fi
  expect_status "$name" 0 && expect "$name" "==== vx424diag: slot 0" "$label" "$other_label" \
    "==== all: PASS"
  grep -q -F "$label" "$kit/reports/history.csv" || fail "$name: history.csv lacks the label"
done
[ "$(wc -l <"$kit/reports/history.csv")" -gt "$history_rows" ] && pass "history.csv grows, run by run" ||
  fail "history.csv did not grow"
reports=("$kit"/reports/20??-??-??_??????)
[ ${#reports[@]} -ge 3 ] && pass "a dated folder per run (${#reports[@]})" || fail "not a dated folder per run"
# The records as Notepad reads them: CR LF, and a byte-order mark on the
# text files.
notepad_reads() {  # file: a UTF-8 byte-order mark, and every line ends in CR LF
  [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" = efbbbf ] && [ "$(grep -c $'\r$' "$1")" -eq "$(wc -l <"$1")" ]
}
for f in "${reports[-1]}/summary.txt" "${reports[-1]}/transcript.txt" "$kit/reports/history.csv"; do
  notepad_reads "$f" && pass "records: $(basename "$f") with a byte-order mark and CR LF" ||
    fail "records: $f without the byte-order mark or CR LF"
done
step one-selftest '' "$bench" 'daq_check vx424diag'
expect_status one-selftest 0 && expect one-selftest "---- vx424diag: PASS"

# --- 5. Both panels start with their unit DLLs and stay open (no display:
# Wine's null driver); without the DLLs they do not start.
for panel in qai_panel qao_panel; do
  step "$panel-no-dll" '' "$panel"
  [ "$status" -ne 0 ] && pass "$panel does not start without its unit DLL" || fail "$panel started without its unit DLL"
  write_step "$panel" "$bench" 'set QAI8_UNITS=%CD%\examples\qai8_units.toml' \
    'set QAO4_UNITS=%CD%\examples\qao4_units.toml' "$panel"
  run_step "$panel" '' &
  shown=$!
  sleep 8
  # still running, as a process of its own (Wine shows its command line)
  if kill -0 $shown 2>/dev/null && ps -eo args | grep -q -x -E "(.*\\\\)?$panel(\\.exe)?( .*)?"; then pass "$panel: open"; else
    fail "$panel: not running ($work/$panel.err)"
  fi
  "$wineserver" -k 2>/dev/null
  wait $shown 2>/dev/null
done

# --- 6. Practice benches: faults, a hung board at the deadline, the trace.
step faults '' "$bench" 'set REGIO_BENCH=%CD%\examples\rack_with_faults.toml' 'run_all_selftests'
expect_status faults 1 && expect faults "異常です。" "ABNORMAL" "==== all: FAIL"
started=$SECONDS
step hung '' "$bench" 'set REGIO_BENCH=%CD%\examples\hung_board.toml' 'run_all_selftests --deadline 10'
expect_status hung 1 &&
  expect hung "---- vx424diag: FAIL" "finished before the deadline" "stopped in: サンプリング中．．．" "==== all: FAIL"
[ $((SECONDS - started)) -lt 60 ] || fail "hung: the deadline of 10 s took $((SECONDS - started)) s"
step trace '' "$bench" 'set REGIO_TRACE=%CD%\trace.txt' 'vx424diag' 'set REGIO_TRACE=' 'set REGIO_BENCH=' 'vx424diag'
expect_status trace 255
if grep -q 'Open_Driver' "$kit/trace.txt" 2>/dev/null; then pass "trace: trace.txt holds the driver calls"; else
  fail "trace: no driver calls in trace.txt"; fi

# --- 8. Recording with the bench as the maker's library; replayed on Linux.
step record '' 'mkdir practice' 'copy vx424diag.exe practice' 'copy bench\Regio32.dll practice\Regio32_real.dll' \
  'copy record\Regio32.dll practice' 'cd practice' 'vx424diag' 'dir *.regrec' 'cd ..'
recording=("$kit"/practice/vx424diag-*.regrec)
if [ -s "${recording[0]}" ]; then
  windows_run=$(cat "$work/selftest.txt")
  out=$(cat "$work/record.txt")
  expect record "$windows_run"
  linux_run=$("$top/daq" replay "${recording[0]}" 2>"$work/replay.err")
  replay_status=$?
  if [ $replay_status -eq 255 ] && [ "$linux_run" = "$windows_run" ]; then
    pass "record: the recording replays on Linux with the same output"
  else
    fail "record: the replay on Linux ended with $replay_status or printed otherwise ($work/replay.err)"
  fi
else
  fail "record: no recording in C:\\daqtest\\practice"
fi

# A recorded station run: the recording library installed in C:\daqtest in
# front of the bench, the batch file records by itself; the run's folder is
# replayed on Linux to the same verdict. The library is taken out again (a
# step of its own: a batch file that runs another without `call` ends there).
step record-station '' 'copy bench\Regio32.dll Regio32_real.dll' 'copy record\Regio32.dll Regio32.dll' \
  'set REGIO_BENCH=%CD%\examples\rack_with_faults.toml' 'run_all_selftests'
expect_status record-station 1 && expect record-station "異常です。" "recording: reports\\" "replay: ./daq replay " \
  "==== all: FAIL"
step record-station-undo '' 'set REGIO_BENCH=' 'del Regio32.dll Regio32_real.dll'
reports=("$kit"/reports/20??-??-??_??????)
newest=${reports[-1]}
recordings=("$newest"/*.regrec)
if [ -s "${recordings[0]}" ] && [ ! -e "$kit/Regio32.dll" ] && [ ! -e "$kit/Regio32_real.dll" ]; then
  pass "record-station: ${#recordings[@]} recordings in $(basename "$newest"), the recording library taken out"
  replayed=$("$top/daq" replay "$newest" 2>"$work/replay-station.err")
  replay_status=$?
  if [ $replay_status -eq 1 ] && [[ $replayed == *"==== all: FAIL"* ]]; then
    pass "record-station: the run's folder replays on Linux to the same verdict"
  else
    fail "record-station: the replay on Linux ended with $replay_status ($work/replay-station.err)"
  fi
else
  fail "record-station: no recording in $newest, or the recording library left in C:\\daqtest"
fi

# --- Every README command ran.
for c in "${readme_commands[@]}"; do
  [ -n "${ran[$c]:-}" ] || fail "README.txt's command '$c' is run by no step of this test"
done
"$wineserver" -k 2>/dev/null
if [ $failures -ne 0 ]; then
  echo "kit test: $failures failure(s); the steps' output is in $work"
  exit 1
fi
echo "kit test: every step of README.txt passed (${#readme_commands[@]} commands)"
