// The booted test PC's BIOS on boot sectors assembled here: each runs a few
// BIOS calls and reports the registers they leave on the debug console, then
// leaves through the exit port. The disk service against its images and
// their faults, the drive parameters, the keyboard and the text screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dosvm/boot.h"
#include "sim/virtual_card.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t FLOPPY_BYTES = 1474560;
constexpr uint64_t LIMIT = 2000000;

// The registers a call starts with.
struct Call {
    uint16_t ax, bx, cx, dx, es;
};

void Word(Bytes* code, uint8_t opcode, uint16_t value)
{
    code->insert(code->end(), {opcode, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

// INT vector with those registers; then AL, AH, the low byte of FLAGS, BL,
// CH, CL, DH and DL to the console.
void Append(Bytes* code, uint8_t vector, const Call& call)
{
    Word(code, 0xB8, call.es);
    code->insert(code->end(), {0x8E, 0xC0});  // mov es, ax
    Word(code, 0xB8, call.ax);
    Word(code, 0xBB, call.bx);
    Word(code, 0xB9, call.cx);
    Word(code, 0xBA, call.dx);
    code->insert(code->end(),
                 {0xCD, vector, 0xE6, 0xE9, 0x88, 0xE0, 0xE6, 0xE9, 0x9C, 0x58, 0xE6, 0xE9,  // al, ah, flags
                  0x88, 0xD8,   0xE6, 0xE9, 0x88, 0xE8, 0xE6, 0xE9, 0x88, 0xC8, 0xE6, 0xE9,  // bl, ch, cl
                  0x88, 0xF0,   0xE6, 0xE9, 0x88, 0xD0, 0xE6, 0xE9});                        // dh, dl
}

// What Append reports of a call.
struct Report {
    uint8_t al, ah;
    bool carry;
    uint8_t bl, ch, cl, dh, dl;
};

class BootedPc : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/bios-tests-XXXXXX";
        folder_ = mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A 1.44 MB diskette: sector n holds n + 1 in every byte, the boot sector the code.
    std::string Floppy(const std::string& name, const Bytes& code)
    {
        Bytes image(FLOPPY_BYTES);
        for (uint32_t at = 0; at < FLOPPY_BYTES; at++)
            image[at] = static_cast<uint8_t>(at / 512 + 1);
        std::copy(code.begin(), code.end(), image.begin());
        image[510] = 0x55;
        image[511] = 0xAA;
        std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        return path;
    }

    // Boots code from A: (and B: as given), and the reports of its calls.
    std::vector<Report> Boot(Bytes code, size_t calls, dosvm::DiskDrive b = {}, const std::string& answer = "")
    {
        code.insert(code.end(), {0xB0, 0x00, 0xE6, 0xF4, 0xF4});  // out to the exit port
        dosvm::BootPc pc(card_);
        dosvm::DiskDrive a;
        a.path = Floppy("a.img", code);
        EXPECT_EQ(pc.Firmware().Attach(0, std::move(a)), "");
        EXPECT_EQ(pc.Firmware().Attach(1, std::move(b)), "");
        pc.Firmware().SetAnswer(answer);
        dosvm::BootResult result = pc.Run(LIMIT);
        EXPECT_TRUE(result.ended) << result.failure;
        screen_ = pc.Firmware().ScreenText();
        std::vector<Report> reports;
        for (size_t i = 0; i + 8 <= result.console.size() && reports.size() < calls; i += 8) {
            auto b8 = [&](size_t k) { return static_cast<uint8_t>(result.console[i + k]); };
            reports.push_back({b8(0), b8(1), (b8(2) & 1) != 0, b8(3), b8(4), b8(5), b8(6), b8(7)});
        }
        EXPECT_EQ(reports.size(), calls);
        return reports;
    }

    std::string folder_;
    std::string screen_;
    VirtualCard card_;
};

// One read or write on drive B:, whose diskette has those faults.
struct DiskCase {
    const char* what;
    Call call;
    bool readOnly;
    bool noDiskette;
    uint32_t badRead, badWrite;  // sectors, or 0
    uint8_t status;              // AH after the call
    uint8_t transferred;         // AL
};

TEST_F(BootedPc, DiskReadsAndWritesMeetTheImagesFaults)
{
    constexpr uint32_t NONE = 0;
    const DiskCase CASES[] = {
        {"two sectors from cylinder 1, head 1, sector 3",
         {0x0202, 0x0000, 0x0103, 0x0101, 0x0800},
         false,
         false,
         NONE,
         NONE,
         0x00,
         2},
        {"sector 19 of an 18-sector track",
         {0x0201, 0x0000, 0x0013, 0x0001, 0x0800},
         false,
         false,
         NONE,
         NONE,
         0x04,
         0},
        {"cylinder 80 of 80", {0x0201, 0x0000, 0x5001, 0x0001, 0x0800}, false, false, NONE, NONE, 0x04, 0},
        {"across a 64 KB boundary", {0x0202, 0xFF00, 0x0001, 0x0001, 0x1000}, false, false, NONE, NONE, 0x09, 0},
        {"a write-protected diskette", {0x0301, 0x0000, 0x0001, 0x0001, 0x0800}, true, false, NONE, NONE, 0x03, 0},
        {"read from a write-protected diskette",
         {0x0201, 0x0000, 0x0001, 0x0001, 0x0800},
         true,
         false,
         NONE,
         NONE,
         0x00,
         1},
        {"no diskette", {0x0201, 0x0000, 0x0001, 0x0001, 0x0800}, false, true, NONE, NONE, 0x80, 0},
        {"the third sector unreadable", {0x0203, 0x0000, 0x0001, 0x0001, 0x0800}, false, false, 2, NONE, 0x10, 2},
        {"the second sector unwritable", {0x0302, 0x0000, 0x0001, 0x0001, 0x0800}, false, false, NONE, 1, 0x04, 1},
        {"no such drive", {0x0201, 0x0000, 0x0001, 0x0002, 0x0800}, false, false, NONE, NONE, 0x01, 0},
    };
    for (const DiskCase& c : CASES) {
        SCOPED_TRACE(c.what);
        dosvm::DiskDrive b;
        if (!c.noDiskette)
            b.path = Floppy("b.img", {});
        b.readOnly = c.readOnly;
        if (c.badRead)
            b.badReads.insert(c.badRead);
        if (c.badWrite)
            b.badWrites.insert(c.badWrite);
        std::string path = b.path;
        Bytes code;
        // What the write puts down: 0x5A everywhere at 0800:0000.
        code.insert(code.end(), {0xB8, 0x00, 0x08, 0x8E, 0xC0, 0x31, 0xFF, 0xB9, 0x00, 0x04, 0xB0, 0x5A, 0xF3, 0xAA});
        Append(&code, 0x13, c.call);
        std::vector<Report> reports = Boot(code, 1, std::move(b));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].ah, c.status);
        EXPECT_EQ(reports[0].carry, c.status != 0);
        EXPECT_EQ(reports[0].al, c.transferred);
        if (c.call.ax >> 8 == 0x03 && !path.empty()) {  // the image holds the sectors written and no other
            std::ifstream image(path, std::ios::binary);
            Bytes bytes((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>());
            for (uint32_t sector = 0; sector < 3; sector++)
                EXPECT_EQ(bytes[sector * 512 + 7], sector < c.transferred ? 0x5A : sector + 1) << "sector " << sector;
        }
    }
}

// The sectors read land where ES:BX says, in the order of the disk.
TEST_F(BootedPc, ReadSectorsLandInMemory)
{
    Bytes code;
    Append(&code, 0x13, {0x0203, 0x0010, 0x0011, 0x0100, 0x0800});  // cylinder 0, head 1, sectors 17 to 19: 34 to 36
    // The first byte of each sector read, to the console.
    for (uint16_t offset : {0x0010, 0x0210, 0x0410}) {
        Word(&code, 0xBE, offset);
        code.insert(code.end(), {0x26, 0x8A, 0x04, 0xE6, 0xE9});  // mov al, es:[si]; out
    }
    dosvm::BootPc pc(card_);
    dosvm::DiskDrive a;
    code.insert(code.end(), {0xB0, 0x00, 0xE6, 0xF4});
    a.path = Floppy("a.img", code);
    ASSERT_EQ(pc.Firmware().Attach(0, std::move(a)), "");
    dosvm::BootResult result = pc.Run(LIMIT);
    ASSERT_TRUE(result.ended) << result.failure;
    ASSERT_EQ(result.console.size(), 11u);
    EXPECT_EQ(result.console.substr(8), std::string("\x23\x24\x25"));  // sectors 34 to 36 hold 35 to 37
}

TEST_F(BootedPc, DriveParametersTellTheGeometry)
{
    Bytes code;
    Append(&code, 0x13, {0x0800, 0, 0, 0x0000, 0});  // A:
    Append(&code, 0x13, {0x0800, 0, 0, 0x0080, 0});  // no hard disk
    std::vector<Report> r = Boot(code, 2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].carry);
    EXPECT_EQ(r[0].bl, 4);   // 1.44 MB
    EXPECT_EQ(r[0].ch, 79);  // last cylinder
    EXPECT_EQ(r[0].cl, 18);  // sectors a track
    EXPECT_EQ(r[0].dh, 1);   // last head
    EXPECT_EQ(r[0].dl, 2);   // diskette drives: A: and B:, which holds none
    EXPECT_TRUE(r[1].carry);
}

// A read of the keyboard with nothing typed waits for the user, who types
// the answer's next key; with none left the run ends.
TEST_F(BootedPc, KeyboardWaitsForTheAnswer)
{
    Bytes code;
    Append(&code, 0x16, {0x0000, 0, 0, 0, 0});
    Append(&code, 0x16, {0x0000, 0, 0, 0, 0});
    Append(&code, 0x16, {0x0100, 0, 0, 0, 0});
    std::vector<Report> r = Boot(code, 3, {}, "nY");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].al, 'n');
    EXPECT_EQ(r[0].ah, 0x31);  // its scan code
    EXPECT_EQ(r[1].al, 'Y');
    EXPECT_EQ(r[1].ah, 0x15);
    EXPECT_EQ(r[2].carry, false);

    dosvm::BootPc pc(card_);
    Bytes wait;
    Append(&wait, 0x16, {0x0000, 0, 0, 0, 0});
    dosvm::DiskDrive a;
    a.path = Floppy("a.img", wait);
    ASSERT_EQ(pc.Firmware().Attach(0, std::move(a)), "");
    dosvm::BootResult result = pc.Run(LIMIT);
    EXPECT_FALSE(result.ended);
    EXPECT_NE(result.failure.find("waits for a key"), std::string::npos) << result.failure;
}

// Teletype text: CR, LF and backspace move the cursor, the last line
// scrolls the screen up.
TEST_F(BootedPc, TeletypeWritesTheTextScreen)
{
    Bytes code;
    auto put = [&](const std::string& text) {
        for (char c : text) {
            Word(&code, 0xB8, static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)));
            code.insert(code.end(), {0xCD, 0x10});
        }
    };
    put("ab\bc\r\n");
    Word(&code, 0xB8, 0x0200);  // the cursor to row 24, column 1
    Word(&code, 0xBA, 0x1801);
    code.insert(code.end(), {0x31, 0xDB, 0xCD, 0x10});
    put("x\r\nend");
    Boot(code, 0);
    // "ac" scrolled off the top, the x one row up.
    std::string rows;
    for (int row = 0; row < 23; row++)
        rows += "\r\n";
    EXPECT_EQ(screen_, rows + " x\r\nend\r\n");
}

}  // namespace
