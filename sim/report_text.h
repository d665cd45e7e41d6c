// Pieces of the `vcard show` report that several devices use.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace vcard {

// Tenths of a dB as "+12.0 dB", "-22.5 dB", "0.0 dB".
std::string Decibels(int tenths);
// "  NAME 00: 12 34 ..." sixteen bytes a line.
std::string RegisterRows(const char* name, const uint8_t* data, size_t size);
// The names of the bits set (names[bit] nullptr: left out), or "none".
std::string Bits(uint8_t value, const char* const names[8]);

}  // namespace vcard
