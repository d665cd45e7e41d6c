#include "runtime/format.h"

#include "platform/platform.h"
#include "runtime/text.h"

namespace {

void Repeat(FormatSink* sink, char c, int count)
{
    while (count-- > 0)
        sink->put(sink, c);
}

// One field: its text, padded to width on the left or, with "-", the right.
void Field(FormatSink* sink, const char* text, int length, int width, bool left, char pad)
{
    // A zero pad goes after the sign.
    if (pad == '0' && !left && length > 0 && *text == '-') {
        sink->put(sink, *text++);
        length--;
        width--;
    }
    if (!left)
        Repeat(sink, pad, width - length);
    for (int i = 0; i < length; i++)
        sink->put(sink, text[i]);
    if (left)
        Repeat(sink, ' ', width - length);
}

int Digits(char* out, uint32_t value, uint32_t base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[12];
    int n = 0;
    do {
        reversed[n++] = digits[value % base];
        value /= base;
    } while (value);
    for (int i = 0; i < n; i++)
        out[i] = reversed[n - 1 - i];
    return n;
}

void FlushTextMode(TextModeOutput* output)
{
    if (output->used)
        output->write(output, output->buffer, output->used);
    output->used = 0;
}

void PutTextMode(FormatSink* sink, char c)
{
    TextModeOutput* output = reinterpret_cast<TextModeOutput*>(sink);
    if (output->used + 2 > static_cast<uint16_t>(sizeof output->buffer))
        FlushTextMode(output);
    if (c == '\n')
        output->buffer[output->used++] = '\r';
    output->buffer[output->used++] = c;
}

void WriteStdout(TextModeOutput*, const char* bytes, uint16_t count) { StdoutWrite(bytes, count); }

struct BufferSink {
    FormatSink sink;
    char* buffer;
    uint16_t size;
    uint16_t used;
};

void PutBuffer(FormatSink* sink, char c)
{
    BufferSink* s = reinterpret_cast<BufferSink*>(sink);
    if (s->used + 1 < s->size)
        s->buffer[s->used++] = c;
}

}  // namespace

void FormatTo(FormatSink* sink, const char* format, va_list args)
{
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            sink->put(sink, *p);
            continue;
        }
        bool left = false;
        char pad = ' ';
        for (p++; *p == '-' || *p == '0'; p++) {
            if (*p == '-')
                left = true;
            else
                pad = '0';
        }
        int width = 0;
        while (IsDigit(*p))
            width = width * 10 + (*p++ - '0');
        int precision = -1;
        if (*p == '.') {
            precision = 0;
            while (IsDigit(*++p))
                precision = precision * 10 + (*p - '0');
        }
        char text[12];
        int length = 0;
        switch (*p) {
        case 'd':
        case 'i': {
            int value = va_arg(args, int);
            uint32_t magnitude = static_cast<uint32_t>(value);
            if (value < 0) {
                text[length++] = '-';
                magnitude = 0u - magnitude;
            }
            length += Digits(text + length, magnitude, 10, false);
            break;
        }
        case 'u':
            length = Digits(text, va_arg(args, unsigned), 10, false);
            break;
        case 'x':
        case 'X':
            length = Digits(text, va_arg(args, unsigned), 16, *p == 'X');
            break;
        case 'c':
            text[length++] = static_cast<char>(va_arg(args, int));
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            int n = TextLength(s);
            if (precision >= 0 && precision < n)
                n = precision;
            Field(sink, s, n, width, left, ' ');
            continue;
        }
        case '%':
            text[length++] = '%';
            break;
        default:  // not a conversion: shown as written
            sink->put(sink, '%');
            if (!*p)
                return;
            sink->put(sink, *p);
            continue;
        }
        Field(sink, text, length, width, left, left ? ' ' : pad);
    }
}

void FormatTextMode(TextModeOutput* output, const char* format, va_list args)
{
    output->sink.put = PutTextMode;
    output->used = 0;
    FormatTo(&output->sink, format, args);
    FlushTextMode(output);
}

void Print(const char* format, ...)
{
    TextModeOutput output;
    output.write = WriteStdout;
    va_list args;
    va_start(args, format);
    FormatTextMode(&output, format, args);
    va_end(args);
}

uint16_t FormatText(char* buffer, uint16_t size, const char* format, ...)
{
    BufferSink s = {{PutBuffer}, buffer, size, 0};
    va_list args;
    va_start(args, format);
    FormatTo(&s.sink, format, args);
    va_end(args);
    buffer[s.used] = 0;
    return s.used;
}
