// Bounded C strings, without the C library.
#pragma once

#include <stddef.h>
#include <stdint.h>

uint16_t TextLength(const char* text);
// Appends text to the string in buffer, cut to fit; false when it was cut.
bool TextAppend(char* buffer, uint16_t size, const char* text);
// Where needle first occurs in text, or nullptr.
const char* TextFind(const char* text, const char* needle);
const char* TextFindChar(const char* text, char c);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Case folding for ASCII letters only; every other byte stays as it is.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
