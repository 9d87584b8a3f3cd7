@echo off
rem Checks every board of the rack once, by its own program, with daq_check:
rem a summary and a verdict on the screen, and the run kept in a dated folder
rem of reports\ (transcript, summary, JUnit report) with its rows added to
rem reports\history.csv. Options given to this file go to daq_check, which
rem takes its options before the program name "all", for example:
rem run_all_selftests --station station.toml --deadline 300
setlocal
cd /d "%~dp0"
daq_check.exe --log reports %* all
endlocal & exit /b %ERRORLEVEL%
