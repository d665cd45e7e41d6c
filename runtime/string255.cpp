/*
 * Builds, joins, searches and copies out counted strings; joining a C string first converts it
 * with MakeString, so both joins cut alike.
 */
#include "runtime/string255.h"

String255 MakeString(const char* text)
{
    String255 s;
    s.length = 0;
    while (text[s.length] && s.length < 255) {
        s.text[s.length] = text[s.length];
        s.length++;
    }
    return s;
}

String255 Join(const String255& a, const String255& b)
{
    String255 s = a;
    // With 250 bytes in a and 10 in b, five are added: the length stops at 255 and cannot wrap to
    // 0.
    for (uint8_t i = 0; i < b.length && s.length < 255; i++)
        s.text[s.length++] = b.text[i];
    return s;
}

String255 Join(const String255& a, const char* b) { return Join(a, MakeString(b)); }

void ToName(const String255& s, char* buffer, uint16_t size)
{
    uint16_t n = s.length < size - 1 ? s.length : size - 1;
    for (uint16_t i = 0; i < n; i++)
        buffer[i] = s.text[i];
    buffer[n] = 0;
}

int Find(const String255& s, const char* needle)
{
    // The <= gives an empty s one pass, so an empty needle is found at 0 there too.
    for (int start = 0; start <= s.length; start++) {
        int i = 0;
        while (needle[i] && start + i < s.length && s.text[start + i] == needle[i])
            i++;
        if (!needle[i])
            return start;
    }
    return -1;
}
