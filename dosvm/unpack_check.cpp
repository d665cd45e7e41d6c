#include "dosvm/unpack_check.h"

#include "dosvm/cpu.h"
#include "standin/text.h"

namespace dosvm {

namespace {

// The stub's words at its CS:0000, as the packer fills them in, and its
// entry right after them.
constexpr uint16_t CLIMB_ABOVE_CS = 2;     // paragraphs: where the stub moves itself
constexpr uint16_t CLIMB_ABOVE_IMAGE = 4;  // the same place, above SS
constexpr uint16_t PACKED_BYTES = 6;
constexpr uint16_t PACKED_END = 8;  // where the moved stream ends, above SS:0000
constexpr uint16_t IMAGE_BYTES = 10;
constexpr uint16_t STUB_ENTRY = 12;
// The stub's calls and pushes while it decodes lie just below SS:SP.
constexpr uint32_t STUB_STACK = 256;

}  // namespace

bool FindPackedStart(const Cpu& cpu, PackedStart* start)
{
    uint16_t cs = cpu.Get(Reg::CS), ss = cpu.Get(Reg::SS);
    auto word = [&](uint16_t offset) { return cpu.Peek16(Linear(cs, offset)); };
    if (cpu.Get(Reg::IP) != STUB_ENTRY || cs <= ss ||
        static_cast<uint16_t>(cs + word(CLIMB_ABOVE_CS)) != static_cast<uint16_t>(ss + word(CLIMB_ABOVE_IMAGE)))
        return false;
    uint16_t imageBytes = word(IMAGE_BYTES);
    if (imageBytes == 0 || imageBytes > word(PACKED_END) || word(PACKED_BYTES) > word(PACKED_END))
        return false;
    start->imageStart = Linear(ss, 0);
    start->imageEnd = start->imageStart + imageBytes;
    start->stackTop = Linear(ss, cpu.Get(Reg::SP));
    return true;
}

std::string UnpackCheck::OnWrite(uint32_t at, uint32_t size)
{
    decoding_ = decoding_ || at == start_.imageStart;
    bool inImage = at >= start_.imageStart && at + size <= start_.imageEnd;
    bool onStack = at + STUB_STACK >= start_.stackTop && at + size <= start_.stackTop;
    if (!decoding_ || inImage || onStack)
        return "";
    return Format(
        "the decoder stub wrote %u byte(s) at %05X while decoding, at or past the image's end (%05X): "
        "only its moves before the decoding may write there",
        size, at, start_.imageEnd);
}

}  // namespace dosvm
