// UNZIP ARCHIVE.ZIP: unpacks the members of a ZIP archive, stored or
// deflated, into the current directory, checking each one's size and CRC-32,
// so that a test can unpack the distribution under DOS itself. Exit code 0
// when every member came out whole, 1 otherwise.
#include "platform/platform.h"
#include "runtime/format.h"

namespace {

constexpr uint32_t LOCAL_HEADER = 0x04034B50;
constexpr uint16_t HEADER_BYTES = 30;
constexpr uint16_t STORED = 0;
constexpr uint16_t DEFLATED = 8;
constexpr uint16_t DATA_DESCRIPTOR = 0x08;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

uint32_t Crc32(uint32_t crc, const uint8_t* data, uint16_t count)
{
    crc = ~crc;
    while (count--) {
        crc ^= *data++;
        for (int bit = 0; bit < 8; bit++)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

bool ReadAll(uint16_t handle, void* to, uint16_t count)
{
    uint16_t done;
    return FileRead(handle, to, count, &done) == DOS_OK && done == count;
}

// ---------------------------------------------------------------- input

// The member's compressed bytes, read in pieces and never past its end, so
// that the next local header follows.
uint8_t input[4096];
struct Input {
    uint16_t handle;
    uint32_t left;  // bytes of the member not yet read from the archive
    uint16_t at, end;
    uint32_t bits;  // bits read and not yet taken, the next one lowest
    uint8_t bitCount;
    bool broken;  // read past the member's end, or the archive did not read
} in;

uint8_t NextByte()
{
    if (in.at == in.end) {
        uint16_t piece = in.left < sizeof input ? static_cast<uint16_t>(in.left) : sizeof input;
        if (!piece || !ReadAll(in.handle, input, piece)) {
            in.broken = true;
            return 0;
        }
        in.left -= piece;
        in.at = 0;
        in.end = piece;
    }
    return input[in.at++];
}

uint16_t Bits(uint8_t count)
{
    while (in.bitCount < count) {
        in.bits |= static_cast<uint32_t>(NextByte()) << in.bitCount;
        in.bitCount += 8;
    }
    uint16_t value = static_cast<uint16_t>(in.bits & ((1u << count) - 1));
    in.bits >>= count;
    in.bitCount -= count;
    return value;
}

// ---------------------------------------------------------------- output

// The last 32 KB written, which a match may reach back into; each time it is
// full it goes to the file.
constexpr uint16_t WINDOW = 0x8000;
uint8_t window[WINDOW];
struct Output {
    uint16_t handle;
    uint16_t at;
    uint32_t total;  // bytes of the member made so far
    uint32_t crc;
    bool failed;  // a write failed or came up short
} out;

void Flush()
{
    uint16_t written;
    if (out.at && (FileWrite(out.handle, window, out.at, &written) != DOS_OK || written != out.at))
        out.failed = true;
    out.crc = Crc32(out.crc, window, out.at);
    out.at = 0;
}

void Put(uint8_t byte)
{
    window[out.at++] = byte;
    out.total++;
    if (out.at == WINDOW)
        Flush();
}

// ---------------------------------------------------------------- deflate

// A canonical Huffman code: how many codes each length has, and the symbols
// in code order.
constexpr uint8_t MAX_BITS = 15;
struct Huffman {
    uint16_t count[MAX_BITS + 1];
    uint16_t symbol[288];
};
Huffman lengthCode, distanceCode;
uint8_t lengths[288 + 32];

// False for lengths that give more codes than the bits can tell apart.
bool Build(Huffman& code, const uint8_t* length, uint16_t symbols)
{
    uint16_t offset[MAX_BITS + 1];
    for (uint8_t bits = 0; bits <= MAX_BITS; bits++)
        code.count[bits] = 0;
    for (uint16_t s = 0; s < symbols; s++)
        code.count[length[s]]++;
    int32_t left = 1;
    for (uint8_t bits = 1; bits <= MAX_BITS; bits++) {
        left = (left << 1) - code.count[bits];
        if (left < 0)
            return false;
    }
    offset[1] = 0;
    for (uint8_t bits = 1; bits < MAX_BITS; bits++)
        offset[bits + 1] = offset[bits] + code.count[bits];
    for (uint16_t s = 0; s < symbols; s++)
        if (length[s])
            code.symbol[offset[length[s]]++] = s;
    return true;
}

// The next symbol, or -1 for a code the table does not hold.
int16_t Decode(const Huffman& code)
{
    int32_t value = 0, first = 0, index = 0;
    for (uint8_t bits = 1; bits <= MAX_BITS; bits++) {
        value |= Bits(1);
        int32_t count = code.count[bits];
        if (value - count < first)
            return static_cast<int16_t>(code.symbol[index + (value - first)]);
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    return -1;
}

constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DISTANCE_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint16_t END_OF_BLOCK = 256;

// One block's literals and matches, up to its end.
bool Symbols()
{
    for (;;) {
        int16_t symbol = Decode(lengthCode);
        if (symbol < 0 || in.broken)
            return false;
        if (symbol < END_OF_BLOCK) {
            Put(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == END_OF_BLOCK)
            return true;
        symbol -= END_OF_BLOCK + 1;
        if (symbol >= 29)
            return false;
        uint16_t length = LENGTH_BASE[symbol] + Bits(LENGTH_EXTRA[symbol]);
        int16_t where = Decode(distanceCode);
        if (where < 0 || where >= 30)
            return false;
        uint16_t distance = DISTANCE_BASE[where] + Bits(DISTANCE_EXTRA[where]);
        if (distance > out.total)
            return false;  // before the member's first byte
        while (length--)
            Put(window[(out.at - distance) & (WINDOW - 1)]);
    }
}

bool StoredBlock()
{
    in.bits = 0;  // the rest of the byte is padding
    in.bitCount = 0;
    uint16_t length = Bits(16);
    if (static_cast<uint16_t>(~Bits(16)) != length)
        return false;
    while (length-- && !in.broken)
        Put(NextByte());
    return !in.broken;
}

bool FixedBlock()
{
    uint16_t s = 0;
    for (; s < 144; s++)
        lengths[s] = 8;
    for (; s < 256; s++)
        lengths[s] = 9;
    for (; s < 280; s++)
        lengths[s] = 7;
    for (; s < 288; s++)
        lengths[s] = 8;
    Build(lengthCode, lengths, 288);
    for (s = 0; s < 30; s++)
        lengths[s] = 5;
    Build(distanceCode, lengths, 30);
    return Symbols();
}

// The order in which the code lengths' own code lengths come.
constexpr uint8_t LENGTH_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

bool DynamicBlock()
{
    uint16_t literalCount = Bits(5) + 257;
    uint16_t distanceCount = Bits(5) + 1;
    uint16_t lengthCount = Bits(4) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    for (uint8_t i = 0; i < 19; i++)
        lengths[LENGTH_ORDER[i]] = i < lengthCount ? static_cast<uint8_t>(Bits(3)) : 0;
    if (!Build(lengthCode, lengths, 19))
        return false;
    for (uint16_t s = 0; s < literalCount + distanceCount;) {
        int16_t symbol = Decode(lengthCode);
        if (symbol < 0 || in.broken)
            return false;
        if (symbol < 16) {
            lengths[s++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t repeated = 0;
        uint16_t times;
        if (symbol == 16) {
            if (!s)
                return false;
            repeated = lengths[s - 1];
            times = 3 + Bits(2);
        } else if (symbol == 17) {
            times = 3 + Bits(3);
        } else {
            times = 11 + Bits(7);
        }
        if (s + times > literalCount + distanceCount)
            return false;
        while (times--)
            lengths[s++] = repeated;
    }
    if (!lengths[END_OF_BLOCK])
        return false;
    return Build(lengthCode, lengths, literalCount) && Build(distanceCode, lengths + literalCount, distanceCount) &&
           Symbols();
}

bool Inflate()
{
    bool last;
    do {
        last = Bits(1);
        uint16_t type = Bits(2);
        bool done = type == 0 ? StoredBlock() : type == 1 ? FixedBlock() : type == 2 ? DynamicBlock() : false;
        if (!done || in.broken)
            return false;
    } while (!last);
    return in.left == 0 && in.at == in.end;  // the stream ends where the member does
}

// ---------------------------------------------------------------- members

// One member: its name, then its bytes made into a file of that name.
bool Unpack(uint16_t archive, const uint8_t* header)
{
    uint16_t method = Get16(header + 8);
    uint32_t crc = Get32(header + 14);
    uint32_t packed = Get32(header + 18);
    uint32_t size = Get32(header + 22);
    uint16_t nameLength = Get16(header + 26);
    uint16_t extraLength = Get16(header + 28);
    char name[80];
    if (nameLength >= sizeof name || extraLength > sizeof input || !ReadAll(archive, name, nameLength) ||
        !ReadAll(archive, input, extraLength))
        return false;
    name[nameLength] = 0;
    if ((method != STORED && method != DEFLATED) || (Get16(header + 6) & DATA_DESCRIPTOR) ||
        (method == STORED && packed != size)) {
        Print("%s: neither stored nor deflated with its sizes\n", name);
        return false;
    }
    if (FileCreate(name, 0, &out.handle) != DOS_OK) {
        Print("%s: cannot create\n", name);
        return false;
    }
    in = {archive, packed, 0, 0, 0, 0, false};
    out.at = 0;
    out.total = 0;
    out.crc = 0;
    out.failed = false;
    bool whole;
    if (method == DEFLATED) {
        whole = Inflate();
    } else {
        while (out.total < size && !in.broken)
            Put(NextByte());
        whole = !in.broken;
    }
    Flush();
    whole = FileClose(out.handle) == DOS_OK && whole && !out.failed && out.total == size && out.crc == crc;
    Print("%s %s\n", whole ? "unpacked" : "BROKEN  ", name);
    return whole;
}

}  // namespace

int ProgramMain(int argc, char** argv)
{
    uint16_t archive;
    if (argc != 2 || FileOpen(argv[1], OPEN_READ, &archive) != DOS_OK) {
        Print("usage: UNZIP ARCHIVE.ZIP\n");
        return 1;
    }
    bool ok = true;
    uint8_t header[HEADER_BYTES];
    while (ok && ReadAll(archive, header, HEADER_BYTES) && Get32(header) == LOCAL_HEADER)
        ok = Unpack(archive, header);
    FileClose(archive);
    return ok ? 0 : 1;
}
