// What the test PC holds a packed program's start to. Our packed programs
// begin in the decoder stub (platform/dos/unpack.S), which moves itself and
// the packed stream up, decodes the program image in place to the stack
// segment's start and jumps there. The moves may write anywhere above the
// image; once the decoding has begun, every write lands in the image or on
// the stub's stack, and none at or above the image's end. Read here from
// the stub's own words, apart from the packer, so that it checks the packer
// and the stub alike.
#pragma once

#include <stdint.h>

#include <string>

namespace dosvm {

class Cpu;

struct PackedStart {
    uint32_t imageStart = 0;  // linear: SS:0000, where the program starts once decoded
    uint32_t imageEnd = 0;
    uint32_t stackTop = 0;  // linear: SS:SP as the header set it
};

// From the registers and memory as the loader left them: whether the
// program starts in the decoder stub, and where its image will lie.
bool FindPackedStart(const Cpu& cpu, PackedStart* start);

// Each write of the stub, in order; "" or why it breaks the rule.
class UnpackCheck {
public:
    explicit UnpackCheck(const PackedStart& start) : start_(start) {}
    std::string OnWrite(uint32_t at, uint32_t size);

private:
    PackedStart start_;
    bool decoding_ = false;  // from the first write to the image's first byte on
};

}  // namespace dosvm
