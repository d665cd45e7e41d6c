// Formatted output, one implementation for both builds so that both write the
// same bytes. Conversions: %d %i %u %x %X %c %s %%, with the flags "-" and "0",
// a field width and, for %s, a precision. Arguments are int-sized.
#pragma once

// To standard output in text mode: each "\n" is written as CR LF.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
