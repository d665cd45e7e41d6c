// The formatter's text-mode output, for runtime's own streams (standard
// output and text files); programs print through Print and TextPrint.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// Text-mode output, as DOS text streams write it: each "\n" becomes CR LF.
// The bytes are gathered and handed to write whenever the buffer fills and
// once more at the end of the call.
struct TextModeOutput {
    void (*write)(TextModeOutput* output, const char* bytes, uint16_t count);
    uint16_t used;
    char buffer[128];
};
void FormatTextMode(TextModeOutput* output, const char* format, va_list args);
