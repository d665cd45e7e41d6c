// The IW.INI scan against a plain model of its line rules: whatever the file
// holds, the port is the last three bytes of the first line (as kept) that
// holds CODECBASE= in any case, or nothing.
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

std::string ExpectedPort(const std::string& file)
{
    std::string text = file.substr(0, file.find('\x1a'));
    size_t at = 0;
    do {
        size_t cr = text.find('\r', at);
        std::string line = Upper(text.substr(at, cr == std::string::npos ? std::string::npos : cr - at));
        line = line.substr(0, 255);
        if (line.find("CODECBASE=") != std::string::npos)
            return line.substr(line.size() - 3);
        if (cr == std::string::npos)
            break;
        at = cr + 1 + (cr + 1 < text.size() && text[cr + 1] == '\n');
    } while (at < text.size());
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteDriveFile("ULTRASND/IW.INI", data, size);
    UltraDir = MakeString("C:\\ULTRASND");
    {
        Quiet quiet;
        FindCodecPort();
    }
    std::string got(CodecPort.text, CodecPort.length);
    if (got != ExpectedPort(std::string(reinterpret_cast<const char*>(data), size)))
        __builtin_trap();
    return 0;
}
