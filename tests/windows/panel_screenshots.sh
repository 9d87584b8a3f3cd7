#!/bin/sh
# Screenshots of both Win32 panels under Wine on a virtual X display
# (panel_screenshots.sh WINE TEST_PROGRAM UNIT_FILES_DIR OUT_DIR): each panel
# after a few operations, in a Wine desktop window of its own, with a
# Japanese font of Debian's (fonts-ipafont-gothic) standing in for the
# dialog font "ＭＳ Ｐゴシック" and linked to the title font. Needs xvfb-run,
# xauth and ImageMagick's import; the prefix is the build tree's own
# (build/<preset>/wineprefix-screens).
set -eu
wine=$1 program=$2 units=$3 out=$4
export WINEPREFIX="${WINEPREFIX:-$(dirname "$out")/wineprefix-screens}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export QAI8_UNITS="Z:$units/qai_session.toml" QAO4_UNITS="Z:$units/qao_session.toml"
export LANG=C.UTF-8
mkdir -p "$out" "$WINEPREFIX"
cd "$(dirname "$program")"
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  set -eu
  "$0" wineboot --init
  "$0" reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "ＭＳ Ｐゴシック" /d IPAPGothic /f
  "$0" reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink" /v Tahoma /t REG_MULTI_SZ /d "ipagp.ttf,IPAPGothic" /f
  for panel in qai qao; do
    "$0" explorer /desktop=$panel,830x630 "$1" --show $panel &
    shown=$!
    sleep 25  # Wine starts the desktop and the panel
    import -window root -crop 830x630+0+0 +repage "$2/${panel}_panel-windows.png"
    kill $shown 2>/dev/null || true
    wait $shown 2>/dev/null || true
    wineserver -k 2>/dev/null || true
  done
' "$wine" "$program" "$out" >/dev/null 2>&1
for panel in qai qao; do
  test -s "$out/${panel}_panel-windows.png" || { echo "no screenshot of ${panel}_panel" >&2; exit 1; }
done
echo "screenshots in $out"
