// Console keys: one key at a time without echo, and a test for a waiting key.
//
// On a terminal a key is read without echo or line editing, and the terminal
// mode is restored afterwards, also when the program ends at a signal
// (Ctrl-C, a hang-up, output into a pipe that has closed). Keys that produce
// no character (function and cursor keys, Shift+Tab, Alt and a character
// key), which a terminal sends as escape sequences, come out as two codes on
// two calls: first 0 or 0xE0, then the key's scan code. A sequence of no key
// known here is dropped whole, and the key poll never counts it as a key.
// When standard input is not a terminal the keys are the bytes read from it,
// so that scripts can type through a pipe. Stopped (Ctrl-Z) and continued,
// a program that reads keys puts the terminal back into the mode it found
// while it is stopped, and into its key mode again when it goes on in the
// foreground.
#pragma once

namespace console {

// Waits for the next key and returns its code (0 to 255). At the end of the
// input, prints a message on stderr and ends the program with status 2.
int getch();

// Non-zero when a key that getch() would return is waiting; consumes nothing.
int kbhit();

}  // namespace console
