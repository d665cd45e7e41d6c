/*
 * String helpers and a write loop for the host programs. Format cuts its result at 255 characters,
 * a limit that Hex shares; Upper and Lower both work through Folded, each giving it the range of
 * letters to change.
 */
#include "standin/text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

// ASCII cases differ in bit 0x20 alone, so one flip serves both ways: 'a' 0x61 becomes 'A' 0x41.
char Folded(char c, char from, char to) { return c >= from && c <= to ? static_cast<char>(c ^ 0x20) : c; }

}  // namespace

std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Hex(uint32_t value, int width) { return Format("%0*x", width, value); }

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    // A non-blank exists by now, so the second search succeeds: " ab " has first 1, last 2 and
    // length 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = Folded(c, 'a', 'z');
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = Folded(c, 'A', 'Z');
    return text;
}

bool WriteAll(int fd, const void* data, size_t count)
{
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t put = write(fd, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or a descriptor that takes nothing would keep the loop
        // running forever.
        if (put <= 0)
            return false;
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}
