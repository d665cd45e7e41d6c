#include "runtime/scan.h"

#include <stdint.h>

namespace {

constexpr uint8_t NOT_A_DIGIT = 0xFF;
// A base of 0 asks for C notation: the prefix decides.
constexpr uint8_t BASE_FROM_PREFIX = 0;

struct Conversion {
    char letter;
    uint8_t base;
    bool intoUnsigned;
};

constexpr Conversion CONVERSIONS[] = {
    {'d', 10, false},
    {'i', BASE_FROM_PREFIX, false},
    {'x', 16, true},
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* SkipSpace(const char* text)
{
    while (IsSpace(*text))
        ++text;
    return text;
}

uint8_t DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return NOT_A_DIGIT;
}

bool HasHexPrefix(const char* text) { return text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }

const Conversion* FindConversion(char letter)
{
    for (const Conversion& conversion : CONVERSIONS) {
        if (conversion.letter == letter)
            return &conversion;
    }
    return nullptr;
}

// Where a magnitude stops growing, and the largest one an int holds above
// zero (one more below it).
constexpr uint32_t LARGEST = 0xFFFFFFFFu;
constexpr uint32_t INT_MAX_MAGNITUDE = 0x7FFFFFFFu;

// Reads one integer at *cursor and moves the cursor past it. False when the
// text there is not an integer of that base; the cursor is then left alone.
// However many digits it has, they are all read: a magnitude beyond 32 bits
// stays at LARGEST, and a signed conversion keeps the value within an int.
bool ScanInteger(const char** cursor, uint8_t base, bool intoSigned, uint32_t* value)
{
    const char* text = SkipSpace(*cursor);
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    if ((base == 16 || base == BASE_FROM_PREFIX) && HasHexPrefix(text)) {
        text += 2;
        base = 16;
    } else if (base == BASE_FROM_PREFIX) {
        base = *text == '0' ? 8 : 10;
    }
    const char* digits = text;
    uint32_t number = 0;
    for (uint8_t digit = DigitValue(*text); digit < base; digit = DigitValue(*++text)) {
        if (__builtin_mul_overflow(number, base, &number) || __builtin_add_overflow(number, digit, &number))
            number = LARGEST;
    }
    if (text == digits)
        return false;
    uint32_t limit = intoSigned ? INT_MAX_MAGNITUDE + (negative ? 1 : 0) : LARGEST;
    if (number > limit)
        number = limit;
    *value = negative ? 0u - number : number;
    *cursor = text;
    return true;
}

int ScanStringV(const char* text, const char* format, va_list arguments)
{
    int assigned = 0;
    while (*format) {
        if (IsSpace(*format)) {
            format = SkipSpace(format);
            text = SkipSpace(text);
            continue;
        }
        if (*format != '%') {
            if (*text != *format)
                break;
            ++text;
            ++format;
            continue;
        }
        const Conversion* conversion = FindConversion(format[1]);
        uint32_t value;
        if (!conversion || !ScanInteger(&text, conversion->base, !conversion->intoUnsigned, &value))
            break;
        if (conversion->intoUnsigned)
            *va_arg(arguments, unsigned*) = value;
        else
            *va_arg(arguments, int*) = static_cast<int>(value);
        ++assigned;
        format += 2;
    }
    return assigned;
}

}  // namespace

int ScanString(const char* text, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int assigned = ScanStringV(text, format, arguments);
    va_end(arguments);
    return assigned;
}
