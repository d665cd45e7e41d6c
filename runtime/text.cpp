/*
 * Scans zero-terminated strings byte by byte, with 16-bit lengths and indexes.
 */
#include "runtime/text.h"

uint16_t TextLength(const char* text)
{
    uint16_t n = 0;
    while (text[n])
        n++;
    return n;
}

bool TextAppend(char* buffer, uint16_t size, const char* text)
{
    uint16_t at = TextLength(buffer);
    // Leaves room for the zero: with size 4, a buffer holding "ab" takes one more byte.
    while (*text && at + 1 < size)
        buffer[at++] = *text++;
    buffer[at] = 0;
    return *text == 0;
}

const char* TextFind(const char* text, const char* needle)
{
    for (; *text; text++) {
        uint16_t i = 0;
        while (needle[i] && text[i] == needle[i])
            i++;
        if (!needle[i])
            return text;
    }
    // An empty needle gets here only when text is empty too, which counts as a match.
    return *needle ? nullptr : text;
}

const char* TextFindChar(const char* text, char c)
{
    for (; *text; text++)
        if (*text == c)
            return text;
    return nullptr;
}
