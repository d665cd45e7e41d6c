#include "runtime/format.h"

#include "platform/platform.h"
#include "runtime/text.h"
#include "runtime/text_mode.h"

namespace {

void FlushTextMode(TextModeOutput* output)
{
    if (output->used)
        output->write(output, output->buffer, output->used);
    output->used = 0;
}

void WriteStdout(TextModeOutput*, const char* bytes, uint16_t count) { StdoutWrite(bytes, count); }

}  // namespace

// One character to a text-mode output; the DOS build's FormatTo calls it too.
extern "C" void PutTextMode(TextModeOutput* output, char c)
{
    if (output->used + 2 > static_cast<uint16_t>(sizeof output->buffer))
        FlushTextMode(output);
    if (c == '\n')
        output->buffer[output->used++] = '\r';
    output->buffer[output->used++] = c;
}

#ifdef QUILLON_DOS
// The DOS build runs the FormatTo below as 16-bit instructions (format_dos.S).
extern "C" void FormatTo(TextModeOutput* output, const char* format, va_list args);
#else
namespace {

void Repeat(TextModeOutput* output, char c, int count)
{
    while (count-- > 0)
        PutTextMode(output, c);
}

// One field: its text, padded to width on the left or, with "-", the right.
void Field(TextModeOutput* output, const char* text, int length, int width, bool left, char pad)
{
    // A zero pad goes after the sign.
    if (pad == '0' && !left && length > 0 && *text == '-') {
        PutTextMode(output, *text++);
        length--;
        width--;
    }
    if (!left)
        Repeat(output, pad, width - length);
    for (int i = 0; i < length; i++)
        PutTextMode(output, text[i]);
    if (left)
        Repeat(output, ' ', width - length);
}

// The digits of value, written backwards so that they end at end; returns
// where they start.
char* Digits(char* end, uint32_t value, uint8_t base, const char* digits)
{
    do {
        *--end = digits[value % base];
        value /= base;
    } while (value);
    return end;
}

constexpr const char* LOWER_DIGITS = "0123456789abcdef";
constexpr const char* UPPER_DIGITS = "0123456789ABCDEF";

// A field width or precision: the digits at *p, none giving 0.
int Number(const char** p)
{
    int number = 0;
    while (IsDigit(**p))
        number = number * 10 + (*(*p)++ - '0');
    return number;
}

void FormatTo(TextModeOutput* output, const char* format, va_list args)
{
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            PutTextMode(output, *p);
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
        int width = Number(&p);
        int precision = -1;
        if (*p == '.') {
            p++;
            precision = Number(&p);
        }
        char field[12];
        char* end = field + sizeof field;
        char* text = end;
        uint8_t base = 0;  // of a number; 0 for the other conversions
        const char* digits = LOWER_DIGITS;
        uint32_t number = 0;
        bool negative = false;
        switch (*p) {
        case 'd':
        case 'i': {
            int value = va_arg(args, int);
            negative = value < 0;
            number = negative ? 0u - static_cast<uint32_t>(value) : value;
            base = 10;
            break;
        }
        case 'u':
            number = va_arg(args, unsigned);
            base = 10;
            break;
        case 'X':
            digits = UPPER_DIGITS;
            [[fallthrough]];
        case 'x':
            number = va_arg(args, unsigned);
            base = 16;
            break;
        case 'c':
            *--text = static_cast<char>(va_arg(args, int));
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            int n = static_cast<int>(TextLength(s));
            if (precision >= 0 && precision < n)
                n = precision;
            Field(output, s, n, width, left, ' ');
            continue;
        }
        case '%':
            *--text = '%';
            break;
        default:  // not a conversion: shown as written
            PutTextMode(output, '%');
            if (!*p)
                return;
            PutTextMode(output, *p);
            continue;
        }
        if (base) {
            text = Digits(end, number, base, digits);
            if (negative)
                *--text = '-';
        }
        Field(output, text, static_cast<int>(end - text), width, left, left ? ' ' : pad);
    }
}

}  // namespace
#endif

void FormatTextMode(TextModeOutput* output, const char* format, va_list args)
{
    output->used = 0;
    FormatTo(output, format, args);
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
