// Formatted output, one implementation for both builds so that both write the
// same bytes. Conversions: %d %i %u %x %X %c %s %%, with the flags "-" and "0",
// a field width and, for %s, a precision. Arguments are int-sized.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// To standard output in text mode: each "\n" is written as CR LF.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Into buffer (size > 0), always terminated, cut to fit; returns the length
// written.
uint16_t FormatText(char* buffer, uint16_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

struct FormatSink {
    void (*put)(FormatSink* sink, char c);
};
void FormatTo(FormatSink* sink, const char* format, va_list args);

// Text-mode output, as DOS text streams write it: each "\n" becomes CR LF.
// The bytes are gathered and handed to write whenever the buffer fills and
// once more at the end of the call.
struct TextModeOutput {
    FormatSink sink;
    void (*write)(TextModeOutput* output, const char* bytes, uint16_t count);
    uint16_t used;
    char buffer[128];
};
void FormatTextMode(TextModeOutput* output, const char* format, va_list args);
