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

// The length of a directory's name without one "\" or "/" at its end: the
// part that a file's "\NAME" is joined to, so that a directory given as
// C:\ or C:\ULTRASND\ makes no doubled separator (DOS reads two right
// after the drive as a network name).
inline uint16_t DirectoryLength(const char* directory, uint16_t length)
{
    return length && (directory[length - 1] == '\\' || directory[length - 1] == '/') ? length - 1 : length;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Case folding for ASCII letters only; every other byte stays as it is.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
