// The packer (buildtools/lz.h) and the packed executables: round trips
// through the reference decoder, in place as the DOS decoder works, and the
// decoder stub's memory check on the test PC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dosvm/pc.h"
#include "buildtools/lz.h"
#include "dosfs/dos_files.h"
#include "sim/virtual_card.h"
#include "temp_drive.h"

namespace {

using Bytes = lz::Bytes;

constexpr size_t LARGEST = 0xFFFF;  // an image fills at most one segment

// Bytes from a fixed seed, below 0x80: no byte at or above it ever occurs.
Bytes Noise(size_t count, uint32_t seed)
{
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16) & 0x7F;
    }
    return bytes;
}

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

// mov ax,4C2Ah; int 21h, and three bytes never run: eight bytes found
// nowhere else, so eight literals, whose control bits fill the one control
// byte just as the stream ends.
const Bytes EXITS_42 = {0xB8, 0x2A, 0x4C, 0xCD, 0x21, 0x90, 0xF4, 0xCC};

// An image whose last bytes repeat its first ones at the longest distance
// an image can have; with `far` false they are bytes found nowhere else.
Bytes FarRepeat(bool far)
{
    const Bytes ends = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7};
    Bytes image = ends;
    Bytes middle = Noise(LARGEST - 2 * ends.size(), 7);
    image.insert(image.end(), middle.begin(), middle.end());
    for (uint8_t b : ends)
        image.push_back(far ? b : static_cast<uint8_t>(b + 8));
    return image;
}

// Decodes packed as the stub does: the stream moved up to end at InPlaceEnd,
// the image written from 0 in the same buffer.
bool UnpackInPlace(const Bytes& packed, size_t imageBytes, size_t end, Bytes* image)
{
    if (end < packed.size())
        return false;
    Bytes memory(end, 0xCC);
    std::copy(packed.begin(), packed.end(), memory.begin() + static_cast<long>(end - packed.size()));
    if (!lz::Unpack(&memory, end - packed.size(), imageBytes))
        return false;
    image->assign(memory.begin(), memory.begin() + static_cast<long>(imageBytes));
    return true;
}

struct RoundTrip {
    const char* name;
    Bytes image;
};

TEST(Pack, RoundTripsEveryKindOfInputInPlaceAtTheEndItNames)
{
    Bytes period(3000);
    for (size_t i = 0; i < period.size(); i++)
        period[i] = static_cast<uint8_t>("\x66\x67\x8b\x45\x08"[i % 5]);
    Bytes mixed = Noise(600, 3);
    for (int copy = 0; copy < 4; copy++) {
        Bytes again(mixed.begin() + 100 * copy, mixed.begin() + 100 * copy + 300);
        mixed.insert(mixed.end(), again.begin(), again.end());
    }
    const RoundTrip CASES[] = {
        {"empty", {}},
        {"one byte", {0x5A}},
        {"two equal bytes: too short for a match at the start", {7, 7}},
        {"shortest match: distance 1, length 2", {7, 7, 7}},
        {"text", Text("the cat sat on the mat; the cat sat on the hat")},
        {"incompressible", Noise(4096, 1)},
        {"a long run: the longest match there can be", Bytes(LARGEST, 0)},
        {"a period of five", period},
        {"distances across the 256-byte steps", mixed},
        {"a match at the longest distance", FarRepeat(true)},
        {"the last control byte used up by the stream's last token", EXITS_42},
    };
    for (const RoundTrip& c : CASES) {
        SCOPED_TRACE(c.name);
        Bytes packed = lz::Pack(c.image);
        size_t end = lz::InPlaceEnd(packed, c.image.size());
        EXPECT_GE(end, std::max(packed.size(), c.image.size()));
        Bytes image;
        ASSERT_TRUE(UnpackInPlace(packed, c.image.size(), end, &image));
        EXPECT_EQ(image, c.image);
        // The end named is the lowest that works.
        if (end > std::max(packed.size(), c.image.size())) {
            EXPECT_FALSE(UnpackInPlace(packed, c.image.size(), end - 1, &image));
        }
        // Never more than a control bit per byte over the input.
        EXPECT_LE(packed.size(), c.image.size() + c.image.size() / 8 + 1);
    }
}

TEST(Pack, TakesTheMatchesThatPay)
{
    EXPECT_LE(lz::Pack(Bytes(LARGEST, 0)).size(), 8u);  // one literal and one match
    Bytes text = Text("abcdefgh-abcdefgh-abcdefgh-abcdefgh");
    EXPECT_LE(lz::Pack(text).size(), 9u + 4u);
    // The 8 bytes at the longest distance cost less as a match than fresh bytes do.
    EXPECT_LT(lz::Pack(FarRepeat(true)).size() + 4, lz::Pack(FarRepeat(false)).size());
}

TEST(Pack, TheDecoderRefusesAStreamThatDoesNotDecode)
{
    Bytes image = Noise(500, 9);
    image.insert(image.end(), image.begin(), image.begin() + 200);
    Bytes packed = lz::Pack(image);
    Bytes memory(image.size(), 0);
    memory.insert(memory.end(), packed.begin(), packed.end() - 1);
    EXPECT_FALSE(lz::Unpack(&memory, image.size(), image.size())) << "the stream cut short";

    // A control byte 1000 0000: a match at the image's start (distance 1, length 2).
    Bytes before = {0, 0, 0x80, 0x00};
    EXPECT_FALSE(lz::Unpack(&before, 2, 2)) << "a match before the image";

    // A run then noise: the run's match writes far ahead of the stream read
    // so far, so the stream ending with the image would be overwritten.
    Bytes ahead(100, 0);
    Bytes noise = Noise(50, 4);
    ahead.insert(ahead.end(), noise.begin(), noise.end());
    Bytes aheadPacked = lz::Pack(ahead);
    ASSERT_GT(lz::InPlaceEnd(aheadPacked, ahead.size()), ahead.size());
    Bytes decoded;
    EXPECT_FALSE(UnpackInPlace(aheadPacked, ahead.size(), ahead.size(), &decoded)) << "packed bytes overwritten";
}

// ---------------------------------------------------------------- the shipped executables

struct Exe {
    Bytes file;
    size_t Word(size_t at) const { return file.at(at) | file.at(at + 1) << 8; }
    size_t HeaderBytes() const { return Word(8) * 16; }
    size_t FileBytes() const { return (Word(4) - 1) * 512 + (Word(2) ? Word(2) : 512); }
    // The load module, the memory asked for beyond it, and where CS and SS lie in it.
    Bytes Module() const { return Bytes(file.begin() + static_cast<long>(HeaderBytes()), file.end()); }
    size_t Memory() const { return FileBytes() - HeaderBytes() + Word(10) * 16; }
    size_t Block() const { return (Memory() + 15) / 16 * 16; }  // as DOS gives it, in whole paragraphs
    size_t Cs() const { return Word(22) * 16; }
    size_t Ss() const { return Word(14) * 16; }
};

Exe Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {Bytes(std::istreambuf_iterator<char>(in), {})};
}

const char* const PROGRAMS[] = {"RUVOROZE.EXE", "RUZUZARU.EXE", "QUILLSET.EXE"};

TEST(PackedExecutables, UnpackToThePlainProgramAndStartItAsDosWould)
{
    for (const char* name : PROGRAMS) {
        SCOPED_TRACE(name);
        Exe packed = Read(std::string(QUILLON_DOS_DIR) + "/" + name);
        Exe plain = Read(std::string(QUILLON_DOS_DIR) + "/plain/" + name);
        ASSERT_EQ(packed.file.size(), packed.FileBytes());
        EXPECT_LT(packed.file.size(), plain.file.size());
        EXPECT_LE(packed.Block(), plain.Block());
        // The payloads, byte for byte, ahead of the program's segment S.
        size_t s = plain.Cs();
        ASSERT_EQ(packed.Ss(), s);
        Bytes module = packed.Module(), plainModule = plain.Module();
        EXPECT_TRUE(std::equal(module.begin(), module.begin() + static_cast<long>(s), plainModule.begin()));
        // The stack DOS would have given the plain program, and the block it
        // would have had.
        EXPECT_EQ(packed.Word(16), plain.Word(16));
        auto word = [&](int i) { return packed.Word(packed.HeaderBytes() + packed.Cs() + 2 * i); };
        EXPECT_EQ(packed.Cs() + word(lz::NEED_PARAS) * 16, plain.Block());
        EXPECT_EQ(packed.Cs() + word(lz::CLIMB_PARAS) * 16, s + word(lz::BASE_PARAS) * 16);

        Bytes memory(module.begin() + static_cast<long>(s), module.end());
        memory.resize(plain.Block() - s, 0xCC);
        size_t from = word(lz::PACKED_END) - word(lz::PACKED_BYTES);
        std::copy_backward(memory.begin(), memory.begin() + static_cast<long>(word(lz::PACKED_BYTES)),
                           memory.begin() + static_cast<long>(word(lz::PACKED_END)));
        ASSERT_TRUE(lz::Unpack(&memory, from, word(lz::IMAGE_BYTES)));
        EXPECT_EQ(Bytes(memory.begin(), memory.begin() + static_cast<long>(word(lz::IMAGE_BYTES))),
                  Bytes(plainModule.begin() + static_cast<long>(s), plainModule.end()));
    }
}

size_t Paragraphs(size_t bytes) { return (bytes + 15) / 16; }

void Put16(Bytes* bytes, size_t at, size_t value)
{
    (*bytes)[at] = static_cast<uint8_t>(value);
    (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// An executable of image packed as mkexe packs a program, with the decoder
// stub the shipped programs carry: the stream from the program's segment,
// the stub from the paragraph after it with its words filled in, its stack
// above its moved copy.
Exe PackedExe(const Bytes& image)
{
    Exe shipped = Read(std::string(QUILLON_DOS_DIR) + "/RUZUZARU.EXE");
    Bytes module = shipped.Module();
    Bytes stub(module.begin() + static_cast<long>(shipped.Cs()), module.end());
    Bytes packed = lz::Pack(image);
    size_t packedEnd = lz::InPlaceEnd(packed, image.size());
    size_t stubAt = Paragraphs(packed.size()) * 16;
    size_t climb = Paragraphs(std::max(packedEnd, stubAt + stub.size())) * 16;
    size_t memoryEnd = climb + stub.size() + 256;
    size_t words[lz::STUB_WORDS];
    words[lz::NEED_PARAS] = Paragraphs(memoryEnd) - stubAt / 16;
    words[lz::CLIMB_PARAS] = (climb - stubAt) / 16;
    words[lz::BASE_PARAS] = climb / 16;
    words[lz::PACKED_BYTES] = packed.size();
    words[lz::PACKED_END] = packedEnd;
    words[lz::IMAGE_BYTES] = image.size();
    for (int i = 0; i < lz::STUB_WORDS; i++)
        Put16(&stub, 2 * i, words[i]);
    module = packed;
    module.resize(stubAt, 0);
    module.insert(module.end(), stub.begin(), stub.end());

    Bytes file(32, 0);  // the header, two paragraphs
    file[0] = 'M';
    file[1] = 'Z';
    size_t fileBytes = file.size() + module.size();
    Put16(&file, 2, fileBytes % 512);
    Put16(&file, 4, (fileBytes + 511) / 512);
    Put16(&file, 8, 2);
    Put16(&file, 10, Paragraphs(memoryEnd) - Paragraphs(module.size()));  // minimum allocation
    Put16(&file, 12, Paragraphs(memoryEnd) - Paragraphs(module.size()));  // maximum
    Put16(&file, 16, memoryEnd & ~size_t{1});                             // SS:SP = S:memoryEnd
    Put16(&file, 20, shipped.Word(20));                                   // IP: the stub's entry
    Put16(&file, 22, stubAt / 16);                                        // CS
    Put16(&file, 24, 0x1C);
    file.insert(file.end(), module.begin(), module.end());
    return {file};
}

class PackedOnTestPc : public ::testing::Test {
protected:
    dosvm::RunResult Run(const Exe& exe, const char* name, uint32_t blockParagraphs)
    {
        dosfs::Disk disk;
        VirtualCard card;
        dosvm::Pc pc(disk, card);
        screen.clear();
        out.clear();
        pc.SetScreen([this](const char* bytes, size_t count) { screen.append(bytes, count); });
        pc.SetStdout([this](const char* bytes, size_t count) { out.append(bytes, count); });
        dosvm::ProgramStart start{std::string("C:\\") + name, {}, {"PATH=C:\\"}, blockParagraphs};
        EXPECT_EQ(pc.Load(exe.file, start), "");
        return pc.Run(10000000);
    }

    TempDrive drive{"packer-tests"};
    std::string screen;
    std::string out;
};

TEST_F(PackedOnTestPc, ShortOfMemoryEachProgramSaysSoAndEndsWithExitCode8)
{
    for (const char* name : PROGRAMS) {
        SCOPED_TRACE(name);
        Exe exe = Read(std::string(QUILLON_DOS_DIR) + "/" + name);
        size_t moduleParas = (exe.FileBytes() - exe.HeaderBytes() + 15) / 16;
        uint32_t asked = static_cast<uint32_t>(0x10 + moduleParas + exe.Word(10));
        for (uint32_t block : {static_cast<uint32_t>(0x10 + moduleParas), asked - 1}) {
            dosvm::RunResult result = Run(exe, name, block);
            ASSERT_TRUE(result.exited) << result.failure;
            EXPECT_EQ(result.exitCode, 8);
            EXPECT_EQ(out, "Not enough memory to run this program.\r\n");
            EXPECT_EQ(screen, "");
        }
        // Exactly the block the header asks for: the program runs as it would with all of memory.
        dosvm::RunResult asDosGives = Run(exe, name, 0);
        std::string wholeOut = out, wholeScreen = screen;
        dosvm::RunResult result = Run(exe, name, asked);
        ASSERT_TRUE(result.exited) << result.failure;
        EXPECT_EQ(result.exitCode, asDosGives.exitCode);
        EXPECT_EQ(out, wholeOut);
        EXPECT_EQ(screen, wholeScreen);
        EXPECT_NE(out + screen, "");
    }
}

// The stub decodes until the image is whole and not one step further: the
// test PC fails a run whose decoding writes at or past the image's end, as
// the stub's loop would when its end test let the image's last byte by.
TEST_F(PackedOnTestPc, DecodingWritesNothingAtOrPastTheImagesEnd)
{
    ASSERT_EQ(lz::Pack(EXITS_42), Bytes({0x00, 0xB8, 0x2A, 0x4C, 0xCD, 0x21, 0x90, 0xF4, 0xCC}));
    Exe exe = PackedExe(EXITS_42);
    dosvm::RunResult result = Run(exe, "FULL.EXE", 0);
    ASSERT_TRUE(result.exited) << result.failure;
    EXPECT_EQ(result.exitCode, 0x2A);

    // cmp di,bp; jae done: made ja, the loop takes one step more.
    const Bytes endTest = {0x39, 0xEF, 0x73};
    auto at = std::search(exe.file.begin(), exe.file.end(), endTest.begin(), endTest.end());
    ASSERT_NE(at, exe.file.end());
    ASSERT_EQ(std::search(at + 1, exe.file.end(), endTest.begin(), endTest.end()), exe.file.end());
    at[2] = 0x77;
    result = Run(exe, "ONEMORE.EXE", 0);
    EXPECT_FALSE(result.exited);
    EXPECT_NE(result.failure.find("wrote 1 byte(s) at"), std::string::npos) << result.failure;
    EXPECT_NE(result.failure.find("at or past the image's end"), std::string::npos) << result.failure;
}

}  // namespace
