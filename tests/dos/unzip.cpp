// UNZIP ARCHIVE.ZIP: unpacks the stored (uncompressed) members of a ZIP
// archive into the current directory, checking each one's CRC-32, so that a
// test can unpack the distribution under DOS itself. Exit code 0 when every
// member came out whole, 1 otherwise.
#include "platform/platform.h"
#include "runtime/format.h"

namespace {

constexpr uint32_t LOCAL_HEADER = 0x04034B50;
constexpr uint16_t HEADER_BYTES = 30;
constexpr uint16_t STORED = 0;
constexpr uint16_t DATA_DESCRIPTOR = 0x08;

uint8_t buffer[4096];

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

// One member: its name, then its bytes copied into a file of that name.
bool Unpack(uint16_t archive, const uint8_t* header)
{
    uint16_t method = Get16(header + 8);
    uint32_t crc = Get32(header + 14);
    uint32_t size = Get32(header + 18);
    uint16_t nameLength = Get16(header + 26);
    uint16_t extraLength = Get16(header + 28);
    char name[80];
    if (nameLength >= sizeof name || !ReadAll(archive, name, nameLength) || !ReadAll(archive, buffer, extraLength))
        return false;
    name[nameLength] = 0;
    if (method != STORED || (Get16(header + 6) & DATA_DESCRIPTOR) || size != Get32(header + 22)) {
        Print("%s: not a stored member\n", name);
        return false;
    }
    uint16_t out;
    if (FileCreate(name, 0, &out) != DOS_OK) {
        Print("%s: cannot create\n", name);
        return false;
    }
    uint32_t check = 0;
    bool whole = true;
    while (size && whole) {
        uint16_t piece = size < sizeof buffer ? static_cast<uint16_t>(size) : sizeof buffer;
        uint16_t written;
        whole =
            ReadAll(archive, buffer, piece) && FileWrite(out, buffer, piece, &written) == DOS_OK && written == piece;
        check = Crc32(check, buffer, piece);
        size -= piece;
    }
    whole = FileClose(out) == DOS_OK && whole && check == crc;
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
