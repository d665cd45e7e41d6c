// printf into a std::string, for the host-only tools (the card's report, the
// test PC's messages).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
