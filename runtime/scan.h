// Formatted input from a string: the part of sscanf that the card and settings
// code reads numbers with.
#pragma once

#include <stdarg.h>

// Directives:
//   %d   decimal integer into an int
//   %i   integer in C notation into an int: 0x or 0X hexadecimal, a leading 0
//        octal, otherwise decimal
//   %x   hexadecimal integer into an unsigned int, digits of either case, with
//        an optional 0x or 0X prefix
//   white space  skips any amount of white space in the text, none included
//   any other character must match the text exactly
// Every numeric conversion skips leading white space, accepts one optional
// + or - sign and reads every digit that follows, never wrapping: a
// magnitude beyond 32 bits counts as 0xFFFFFFFF, and %d and %i keep the
// value within an int, so that a number too large or too small for it reads
// as INT_MAX or INT_MIN (as with strtol). A negative %x is 2^32 minus its
// magnitude: -1 reads as 0xFFFFFFFF, one beyond 32 bits as 1. A sign or 0x
// prefix with no digit after it does not match. Scanning stops at the first directive that does not match
// (or at an unknown one); what was not assigned keeps its previous value.
//
// Returns the number of fields assigned. Unlike sscanf it never returns EOF:
// an empty text gives 0. (C linkage: the DOS build's is scan_dos.S.)
extern "C" int ScanString(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
