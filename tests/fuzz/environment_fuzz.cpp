// Both tools' readings of ULTRASND and ULTRA16 on any value: nothing read
// past what the copy holds, and the mixer tool's reading sees only the first
// 29 characters.
#include <stdint.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "card/card_config.h"

namespace {

bool Same(const CardConfig& a, const CardConfig& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string value(reinterpret_cast<const char*>(data), size);
    value = value.substr(0, value.find('\0'));
    size_t half = value.find('|');
    std::string ultrasnd = value.substr(0, half);
    std::string ultra16 = half == std::string::npos ? "" : value.substr(half + 1);
    setenv("ULTRASND", ultrasnd.c_str(), 1);
    setenv("ULTRA16", ultra16.c_str(), 1);

    CardConfig whole{};
    LoadCardConfig(whole);
    setenv("ULTRASND", ultrasnd.substr(0, 29).c_str(), 1);
    setenv("ULTRA16", ultra16.substr(0, 29).c_str(), 1);
    CardConfig cut{};
    LoadCardConfig(cut);
    if (!Same(whole, cut))
        __builtin_trap();

    setenv("ULTRASND", ultrasnd.c_str(), 1);
    setenv("ULTRA16", ultra16.c_str(), 1);
    UltrasndSettings settings;
    Ultra16Settings settings16;
    ReadUltrasnd(settings);
    bool has16 = ReadUltra16(settings, settings16);
    CardConfig built{};
    BuildCardConfig(settings, settings16, has16, built);
    return 0;
}
