// Bounded C strings, without the C library.
#pragma once

#include <stddef.h>
#include <stdint.h>

uint16_t TextLength(const char* text);
// Copies text into a buffer of size bytes (size > 0), cut to fit; returns
// false when it had to be cut.
bool TextCopy(char* buffer, uint16_t size, const char* text);
// Appends text to the string in buffer, cut to fit; false when it was cut.
bool TextAppend(char* buffer, uint16_t size, const char* text);
bool TextEqual(const char* a, const char* b);
// Where needle first occurs in text, or nullptr.
const char* TextFind(const char* text, const char* needle);
const char* TextFindChar(const char* text, char c);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
