/* The calling convention of the unit libraries' calls (QAI8_2k.dll,
 * QAO4_2k.dll). A 32-bit Windows library offers __stdcall under undecorated
 * export names, the convention every language of the platform can call (the
 * called function removes the arguments); qai8_2k.def and qao4_2k.def list
 * the calls with the bytes of their arguments (@n) for the import libraries.
 * Another convention is set here alone (and the @n suffixes in the .def
 * files follow it). Linux and 64-bit Windows have one convention: empty. */
#ifndef UNIT_CALL_H
#define UNIT_CALL_H

#if defined(_WIN32) && !defined(_WIN64)
#define UNIT_CALL __stdcall
#else
#define UNIT_CALL
#endif

#endif
