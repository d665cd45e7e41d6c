// The packed form of our DOS program images (host side: the packer, and the
// reference decoder, which takes the steps platform/dos/unpack.S takes).
//
// One stream of bytes with the control bits woven in: a bit is taken from the
// top of a control byte, and a new control byte is read from the stream when
// the last one is used up, at the point where its first bit is needed. The
// image's length is known to the decoder, so the stream has no end marker.
//
//   0                        a literal: the next byte of the stream
//   1 G(h+1) byte G(n-1)     a match: n >= 2 bytes copied from d bytes back,
//                            d - 1 = h * 256 + byte
//
// G(v), v >= 1, is v's binary digits after its leading 1, each sent as a 1
// and then the digit, ending with a 0: 1 is "0", 2 is "100", 3 is "110".
// Distances reach the whole image (up to 64 KB), lengths as far as it goes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace lz {

typedef std::vector<uint8_t> Bytes;

// The image packed, the cheapest in bits of every way to cut it into literals
// and matches.
Bytes Pack(const Bytes& image);

// Decodes imageBytes bytes from the packed stream at memory[from...] to
// memory[0...] in the same buffer, as the DOS decoder does. False when the
// stream ends early, a match reaches before the image's start, or an output
// byte lands on packed bytes not yet read.
bool Unpack(Bytes* memory, size_t from, size_t imageBytes);

// Where the packed stream must end, counted from the image's start, so that
// decoding it in place never overwrites packed bytes not yet read: at least
// the image's length and the stream's own.
size_t InPlaceEnd(const Bytes& packed, size_t imageBytes);

// The words at the front of the decoder stub (unpack.S keeps them in this
// order), which mkexe fills in for each program.
enum StubWord {
    NEED_PARAS,    // the block must reach this many paragraphs above the stub's segment
    CLIMB_PARAS,   // where the stub moves itself, in paragraphs above its segment
    BASE_PARAS,    // ... and above the program's
    PACKED_BYTES,  // the stream's length
    PACKED_END,    // where it ends once moved up: InPlaceEnd
    IMAGE_BYTES,   // the image's length
    STUB_WORDS
};

}  // namespace lz
