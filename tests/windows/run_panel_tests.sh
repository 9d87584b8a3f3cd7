#!/bin/sh
# Runs the panels' Windows test program under Wine (run_panel_tests.sh WINE
# PROGRAM), in the folder of the program and its stand-in notepad.exe. The
# stand-in replaces the prefix's Notepad and runs as the program it is
# (notepad.exe=n), where the shell looks for "notepad.exe".
set -e
cp notepad.exe "$WINEPREFIX/drive_c/windows/system32/notepad.exe"
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}notepad.exe=n"
export WINEDLLOVERRIDES
exec setarch -R "$1" "$2"
