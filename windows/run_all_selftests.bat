@echo off
rem Runs every self-test of the rack and dx510diag, one report file each, in
rem a dated folder: reports\YYYY-MM-DD_HHMM\<program>.txt. Run it in this
rem folder (double-click, or from a command prompt). A program finds no board
rem of its model in seconds and says so in its report; that is not a fault.
setlocal
cd /d "%~dp0"

rem The date and time from the system, the same on every language of Windows.
set stamp=
for /f "tokens=2 delims==" %%i in ('wmic os get localdatetime /value 2^>nul ^| find "="') do set stamp=%%i
if "%stamp%"=="" (
  set folder=reports\undated
) else (
  set folder=reports\%stamp:~0,4%-%stamp:~4,2%-%stamp:~6,2%_%stamp:~8,4%
)
if not exist "%folder%" mkdir "%folder%"

for %%p in (hm236diag vx420diag vx414diag vx424diag hm230diag vx412diag vx418diag vx424bdiag vx416diag hm232diag hm234diag vx410diag vx422diag dx510diag) do (
  echo %%p ...
  %%p.exe < nul > "%folder%\%%p.txt" 2>&1
)

rem Lines that report a fault, in every report of this run.
findstr /c:"異常" "%folder%\*.txt" > "%folder%\abnormal.txt"
echo.
echo Reports: %folder%
echo Lines with 異常 (abnormal): %folder%\abnormal.txt
endlocal
