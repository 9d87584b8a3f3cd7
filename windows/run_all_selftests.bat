@echo off
rem Checks every board of the rack once, by its own program, with daq_check:
rem a summary and a verdict on the screen, and the run kept in a dated folder
rem of reports\ (transcript, summary, JUnit report) with its rows added to
rem reports\history.csv. Options given to this file go to daq_check, for
rem example: run_all_selftests --station station.toml --deadline 300
setlocal
cd /d "%~dp0"
daq_check.exe all --log reports %*
endlocal & exit /b %ERRORLEVEL%
