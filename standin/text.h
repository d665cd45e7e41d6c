// Text helpers of the host-only programs (the host backend, the DOS file
// layer, the virtual card, the test PC): one of each.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// value in lower-case hexadecimal, at least width digits.
std::string Hex(uint32_t value, int width = 1);
// Without the blanks (spaces and tabs) at either end.
std::string Trim(const std::string& text);
// ASCII letters folded; other bytes as they are.
std::string Upper(std::string text);
std::string Lower(std::string text);
// All of count bytes to fd, however many writes that takes; a write that an
// interrupting signal cut short goes on. False when the descriptor fails.
bool WriteAll(int fd, const void* data, size_t count);
