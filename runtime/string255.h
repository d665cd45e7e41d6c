// Strings of at most 255 bytes with their length kept beside them; any byte
// value may occur. Joining keeps the first 255 bytes of the result.
#pragma once

#include <stdint.h>

struct String255 {
    uint8_t length;
    char text[255];
};

String255 MakeString(const char* text);
// a followed by b, cut to 255 bytes.
String255 Join(const String255& a, const String255& b);
String255 Join(const String255& a, const char* b);
// The string as a zero-terminated name, cut to size - 1 bytes.
void ToName(const String255& s, char* buffer, uint16_t size);
// Where needle first occurs in s, or -1.
int Find(const String255& s, const char* needle);
