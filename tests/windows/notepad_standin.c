/* A stand-in for notepad.exe in the panels' tests: appends its command line
 * and its current directory, one line each, to the file that DAQ_HELP_LOG
 * names (UTF-8), and ends. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static void put(FILE* out, const wchar_t* text) {
  char utf8[4096];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, (int)sizeof utf8, NULL, NULL);
  if (n > 0) fprintf(out, "%s\n", utf8);
}

int main(void) {
  const char* log = getenv("DAQ_HELP_LOG");
  if (!log) return 1;
  FILE* out = fopen(log, "a");
  if (!out) return 1;
  wchar_t dir[MAX_PATH];
  put(out, GetCommandLineW());
  if (GetCurrentDirectoryW(MAX_PATH, dir) > 0) put(out, dir);
  fclose(out);
  return 0;
}
