@echo off
rem Checks every board of the rack once, by its own program, with daq_check:
rem a summary and a verdict on the screen, and the run kept in a dated folder
rem of reports\ (transcript, summary, JUnit report) with its rows added to
rem reports\history.csv. Options given to this file go to daq_check, which
rem takes its options before the program name "all", for example:
rem run_all_selftests --station station.toml --deadline 300
rem With the recording library installed in front of the maker's (README.txt,
rem section 8: Regio32_real.dll beside this file), every run is recorded: one
rem recording per program in the run's dated folder.
setlocal
cd /d "%~dp0"
set record=
if exist Regio32_real.dll set record=--record
daq_check.exe --log reports %record% %* all
endlocal & exit /b %ERRORLEVEL%
