// The IW.INI scan against a plain model of its line rules: whatever the file
// holds, the first line (CR ends it, an LF right after belongs to the end,
// Ctrl-Z ends the file) that holds a bare LF is refused, and the first that
// holds CODECBASE= in any case within its first 255 bytes gives the hex
// number after the key: blanks and tabs, an optional 0X, the digits with
// their leading zeros left out; one to three of them, ending before the
// 255th byte where the line goes on, or the line is refused.
#include <stdint.h>

#include <string>

#include "fuzz_support.h"
#include "installer/install.h"

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

struct Expected {
    std::string port;
    bool taken;
};

Expected PortOf(const std::string& kept, size_t key, bool goesOn)
{
    std::string value = kept.substr(key + 10);
    value.erase(0, value.find_first_not_of(" \t") == std::string::npos ? value.size() : value.find_first_not_of(" \t"));
    if (value.compare(0, 2, "0X") == 0)
        value.erase(0, 2);
    size_t digits = value.find_first_not_of("0123456789ABCDEF");
    bool toTheEnd = digits == std::string::npos;
    std::string number = value.substr(0, digits);
    number.erase(0, number.find_first_not_of('0') == std::string::npos ? number.size() : number.find_first_not_of('0'));
    if (number.empty() || number.size() > 3 || (toTheEnd && goesOn))
        return {"", false};
    return {number, true};
}

Expected ExpectedPort(const std::string& file)
{
    std::string text = file.substr(0, file.find('\x1a'));
    size_t at = 0;
    do {
        size_t cr = text.find('\r', at);
        std::string whole = text.substr(at, cr == std::string::npos ? std::string::npos : cr - at);
        if (whole.find('\n') != std::string::npos)
            return {"", false};
        std::string kept = Upper(whole.substr(0, 255));
        size_t key = kept.find("CODECBASE=");
        if (key != std::string::npos)
            return PortOf(kept, key, whole.size() > 255);
        if (cr == std::string::npos)
            break;
        at = cr + 1 + (cr + 1 < text.size() && text[cr + 1] == '\n');
    } while (at < text.size());
    return {"", true};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteDriveFile("ULTRASND/IW.INI", data, size);
    UltraDir = MakeString("C:\\ULTRASND");
    bool taken;
    {
        Quiet quiet;
        taken = FindCodecPort();
    }
    std::string got(CodecPort.text, CodecPort.length);
    Expected expected = ExpectedPort(std::string(reinterpret_cast<const char*>(data), size));
    if (taken != expected.taken || got != expected.port)
        __builtin_trap();
    return 0;
}
