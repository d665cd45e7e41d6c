// The virtual card: its description, registers, faults, trace and state file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "sim/card_report.h"
#include "sim/card_session.h"
#include "sim/virtual_card.h"

using ::testing::HasSubstr;

namespace {

// The ports below are worked from this base, so REVISION is 0x220 + 0x106 = 0x326 and MIXER_PORT
// is 0x220 + 0x506 = 0x726. They fit a card described without base=; a test that moves the card
// has to spell out its own ports.
constexpr uint16_t BASE = 0x220;
constexpr uint16_t MIX_CONTROL = BASE + 0x000;
constexpr uint16_t READBACK = BASE + 0x00A;
constexpr uint16_t REVISION = BASE + 0x106;
constexpr uint16_t MIXER_PORT = BASE + 0x506;
// Not worked from BASE: a card moved to 0x240 still takes its AdLib index here.
constexpr uint16_t ADLIB = 0x388;

// A card and the few calls a program makes on it, interrupts enabled.
struct Card {
    // A description that does not parse makes the VirtualCard constructor throw CardError, so a
    // misspelt text fails its test instead of running on a default card.
    explicit Card(const std::string& description) : card(description) {}
    // The true is the interrupt flag that goes into the trace. Tests that want a "cli" line call
    // the VirtualCard directly with false.
    uint8_t In(uint16_t port) { return card.In(port, true); }
    void Out(uint16_t port, uint8_t value) { card.Out(port, value, true); }
    // An index/data pair, as the drivers write one.
    void Pair(uint16_t index, uint8_t reg, uint16_t data, uint8_t value)
    {
        // The index has to go first, as the data write lands in whichever register was selected
        // last. The selection stays, so a later read of the data port returns the same register.
        Out(index, reg);
        Out(data, value);
    }
    VirtualCard card;
};

// The process id in the name keeps test programs that run at the same time apart. Within one
// process the same name gives the same path, so tests need different names and must remove what
// they create.
std::string TempPath(const std::string& name)
{
    const char* dir = getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp; the null check comes first because a
    // null pointer must not be dereferenced. With TMPDIR unset, process 1234 and the name
    // state.txt give /tmp/sim_tests_1234_state.txt.
    return std::string(dir && *dir ? dir : "/tmp") + "/sim_tests_" + std::to_string(getpid()) + "_" + name;
}

// Returns the whole file with its line ends. A file that cannot be opened gives an empty string
// and no error, so it shows up as a failed comparison in the caller.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// ================================================================ descriptions

struct GoodDescription {
    const char* text;
    // False for "none" and "rev=none". The other fields then still hold the defaults, revision
    // 0x0A and base 0x220.
    bool hasCard;
    uint8_t revision;
    uint16_t base;
    CodecKind codec;
    // Zero when the text names no port. With CodecKind::BOARD that means the CODEC waits for the
    // board control register to place it; a CODEC that is not there at all is CodecKind::NONE.
    uint16_t codecPort;
    uint16_t ramKb;
};

TEST(CardDescription, ParsesGoodDescriptions)
{
    // Revisions and ports are read as hex with or without 0x, memory as decimal KB, and case and
    // surrounding spaces do not count. The CODEC's default depends on the revision: 09, 0a and 0b
    // get one on the board, 06 and 6f get none. Naming port 530 on revision ff, or with no card at
    // all, makes it a daughter card.
    const GoodDescription CASES[] = {
        {"", true, 0x0A, 0x220, CodecKind::BOARD, 0, 1024},
        {"none", false, 0x0A, 0x220, CodecKind::NONE, 0, 1024},
        {"rev=0a", true, 0x0A, 0x220, CodecKind::BOARD, 0, 1024},
        {"rev=9,base=240,ram=512", true, 0x09, 0x240, CodecKind::BOARD, 0, 512},
        {"rev=0b,codec=32c", true, 0x0B, 0x220, CodecKind::BOARD, 0x32C, 1024},
        {"rev=0a,codec=3fc", true, 0x0A, 0x220, CodecKind::BOARD, 0x3FC, 1024},
        {"rev=0a,codec=none", true, 0x0A, 0x220, CodecKind::NONE, 0, 1024},
        {"rev=06", true, 0x06, 0x220, CodecKind::NONE, 0, 1024},
        {"rev=ff,codec=530", true, 0xFF, 0x220, CodecKind::DAUGHTER, 0x530, 1024},
        {"rev=6f,ram=0", true, 0x6F, 0x220, CodecKind::NONE, 0, 0},
        {"rev=none", false, 0x0A, 0x220, CodecKind::NONE, 0, 1024},
        {"rev=none,codec=530", false, 0x0A, 0x220, CodecKind::DAUGHTER, 0x530, 1024},
        {" REV=0x0A , Base=0X260 ", true, 0x0A, 0x260, CodecKind::BOARD, 0, 1024},
    };
    for (const GoodDescription& c : CASES) {
        SCOPED_TRACE(c.text);
        CardDescription card;
        std::string error;
        ASSERT_TRUE(CardDescription::Parse(c.text, &card, &error)) << error;
        EXPECT_EQ(card.hasCard, c.hasCard);
        EXPECT_EQ(card.revision, c.revision);
        EXPECT_EQ(card.basePort, c.base);
        EXPECT_EQ(card.codec, c.codec);
        EXPECT_EQ(card.codecPort, c.codecPort);
        EXPECT_EQ(card.ramKb, c.ramKb);

        CardDescription again;
        // Format writes out base and ram even when the input left them to their defaults, so its
        // text can differ from the input. What must survive is the description, which is why the
        // second parse is compared and not the string.
        ASSERT_TRUE(CardDescription::Parse(card.Format(), &again, &error)) << card.Format() << ": " << error;
        EXPECT_EQ(again, card) << card.Format();
    }
}

TEST(CardDescription, ParsesFaults)
{
    CardDescription card;
    std::string error;
    ASSERT_TRUE(CardDescription::Parse("rev=0a,busy=forever,answer=once,id=0,readback=none", &card, &error)) << error;
    EXPECT_TRUE(card.busyForever);
    EXPECT_TRUE(card.answerOnce);
    // Zero is a real identification here and not "unset": without id= the CODEC's register 12
    // powers up at 0x0A.
    EXPECT_EQ(card.codecId, 0);
    EXPECT_EQ(card.readback, ReadbackKind::NONE);
    EXPECT_EQ(card.Format(), "rev=0a,base=220,ram=1024,busy=forever,answer=once,id=0,readback=none");

    // The object from the first parse is used again on purpose. Parse must start from the
    // defaults: id=0 is not repeated here, and the formatted text below no longer shows it.
    ASSERT_TRUE(CardDescription::Parse("rev=06,codec=530,busy=250,readback=aa,answer=always", &card, &error)) << error;
    EXPECT_EQ(card.busyReads, 250u);
    EXPECT_FALSE(card.busyForever);
    EXPECT_FALSE(card.answerOnce);
    EXPECT_EQ(card.readback, ReadbackKind::FIXED);
    EXPECT_EQ(card.readbackValue, 0xAA);
    // The text has no answer= because always is the default; base and ram are written even at
    // their default values.
    EXPECT_EQ(card.Format(), "rev=06,base=220,ram=1024,codec=530,busy=250,readback=aa");
}

TEST(CardDescription, ParsesTheRegisterControlAndRaisedSources)
{
    CardDescription card;
    std::string error;
    ASSERT_TRUE(CardDescription::Parse("rev=06,regctl=no,raise=0xEE", &card, &error)) << error;
    EXPECT_FALSE(card.registerControlReads);
    EXPECT_EQ(card.raise, 0xEE);
    EXPECT_EQ(card.Format(), "rev=06,base=220,ram=1024,regctl=no,raise=ee");
    // Only regctl is named this time, so raise must drop from 0xEE back to its default, which the
    // formatted text shows by leaving it out.
    ASSERT_TRUE(CardDescription::Parse("rev=06,regctl=yes", &card, &error)) << error;
    EXPECT_TRUE(card.registerControlReads);
    EXPECT_EQ(card.Format(), "rev=06,base=220,ram=1024");
}

TEST(CardDescription, FormatsTheDefaultAndTheEmptyBus)
{
    EXPECT_EQ(CardDescription::Default().Format(), "rev=0a,base=220,ram=1024");
    EXPECT_EQ(CardDescription::NoCard().Format(), "none");
}

// An input and a piece of the error it must give. The message is matched as a substring, so the
// words around it may change. The state file tests use this type too, with a whole state file as
// the text.
struct BadDescription {
    const char* text;
    const char* message;
};

TEST(CardDescription, RejectsBadDescriptionsWithAReason)
{
    // Several rows sit at a limit. With base=fb00 the mixer port would be 0xFB00 + 0x506 =
    // 0x10006, and with codec=fffe the status port would be 0xFFFE + 2 = 0x10000, both beyond 16
    // bits. On revision 0a, codec=330 lies between 30c and 3fc, but board control can only make
    // 0x30C plus a multiple of 0x10.
    const BadDescription CASES[] = {
        {"base=220", "rev= is missing"},
        {"rev=100", "bad value '100' for rev"},
        {"rev=xy", "hex byte"},
        {"rev=", "bad value '' for rev"},
        {"rev", "'rev' is not key=value"},
        {"rev=0a,rev=0b", "key 'rev' given twice"},
        {"rev=0a,colour=red", "unknown key 'colour'"},
        {"rev=0a,,ram=512", "empty item"},
        {"rev=0a,", "empty item"},
        {"rev=0a,base=fb00", "bad value 'fb00' for base"},
        {"rev=0a,ram=2048", "bad value '2048' for ram"},
        {"rev=0a,ram=-1", "bad value '-1' for ram"},
        {"rev=0a,ram=1k", "decimal"},
        {"rev=0a,codec=530", "30c"},
        {"rev=0a,codec=330", "30c"},
        {"rev=06,codec=fffe", "bad value 'fffe' for codec"},
        {"rev=06,busy=3", "busy= needs a CODEC"},
        {"rev=0a,codec=none,answer=once", "answer= needs a CODEC"},
        {"rev=0a,busy=soon", "forever"},
        {"rev=0a,answer=twice", "once or always"},
        {"rev=0a,id=10", "bad value '10' for id"},
        {"rev=none,readback=none", "readback= needs a card"},
        {"rev=0a,readback=maybe", "latch, none or a hex byte"},
        {"rev=0a,regctl=maybe", "yes or no"},
        {"rev=none,regctl=no", "regctl= needs a card"},
        {"rev=0a,raise=100", "hex byte"},
        {"none,raise=01", "not key=value"},
    };
    for (const BadDescription& c : CASES) {
        SCOPED_TRACE(c.text);
        CardDescription card;
        std::string error;
        EXPECT_FALSE(CardDescription::Parse(c.text, &card, &error));
        EXPECT_THAT(error, HasSubstr(c.message));
        // The constructor takes the same text but has no error argument, so it must turn the
        // failed parse into an exception.
        EXPECT_THROW(VirtualCard{std::string(c.text)}, CardError);
    }
}

// ================================================================ the bus

TEST(VirtualCard, PortsNobodyAnswersReadFF)
{
    struct Case {
        const char* card;
        uint16_t port;
    };
    // A write-only port reads 0xFF just as an empty one does, so a program cannot tell the two
    // apart by reading. The first two rows are the ends of the port range.
    const Case CASES[] = {
        {"", 0x0000},       {"", 0xFFFF},      {"", MIX_CONTROL},  // mix control is write-only
        {"", 0x221},        {"", ADLIB},       {"", MIXER_PORT},  // no mixer behind it on revision 0x0A
        {"", 0x32C},        {"", 0x530},       // the CODEC is off until the board control register says
        {"rev=06", MIXER_PORT},                // the attenuator select port is write-only
        {"rev=0a,base=240", READBACK},         // the card is elsewhere
        {"none", READBACK}, {"none", REVISION},
        {"rev=none,codec=530", REVISION},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.card) + " port " + std::to_string(c.port));
        Card card(c.card);
        // Gives the AdLib read-back something to return. If 0x22A answered for the card at 0x240,
        // the read would give 0xAA and not 0xFF.
        card.Out(ADLIB, 0xAA);
        EXPECT_EQ(card.In(c.port), 0xFF);
    }
}

TEST(VirtualCard, WritesNobodyAnswersChangeNothing)
{
    Card card("none");
    // A copy taken before the writes, so the comparison below covers the whole state and not just
    // the registers this test happens to name.
    const CardState before = card.card.State();
    // The cast is needed because a braced list in a range-for must have elements of one type, and
    // a bare 0x32C would be an int among uint16_t values.
    for (uint16_t port : {ADLIB, MIX_CONTROL, REVISION, MIXER_PORT, uint16_t(0x32C)})
        card.Out(port, 0x42);
    EXPECT_EQ(card.card.State(), before);
    EXPECT_FALSE(card.card.CodecPort());
}

TEST(VirtualCard, AdlibReadBackFollowsTheIndexPort)
{
    Card card("rev=0a,base=240");
    card.Out(ADLIB, 0xAA);
    // The read-back moves with the card, 0x240 + 0x00A = 0x24A, while the index port it follows
    // stays at 0x388. The values 0xAA and 0x55 have opposite bits, so a fixed answer cannot pass
    // both checks.
    EXPECT_EQ(card.In(0x24A), 0xAA);
    card.Out(ADLIB, 0x55);
    EXPECT_EQ(card.In(0x24A), 0x55);
    EXPECT_EQ(card.card.AdlibIndex(), 0x55);
}

TEST(VirtualCard, RevisionRegisterReadsTheRevisionOnEveryBoard)
{
    for (uint8_t revision : {0x05, 0x09, 0x0A, 0x30, 0x60, 0xFF}) {
        char text[16];
        snprintf(text, sizeof text, "rev=%02x", revision);
        Card card(text);
        card.Out(REVISION, 0x42);  // board control, mixer data or index, or nothing
        // Reading and writing this port reach different things: the 0x42 just written must not
        // come back, whatever register took it.
        EXPECT_EQ(card.In(REVISION), revision) << text;
    }
}

TEST(VirtualCard, MixControlIsWrittenWhole)
{
    Card card("rev=ff");
    card.Out(MIX_CONTROL, 0x19);
    card.Out(MIX_CONTROL, 0x4B);
    // The second value replaces the first. Had the bits been merged, the result would be 0x19 |
    // 0x4B = 0x5B.
    EXPECT_EQ(card.card.MixControl(), 0x4B);
}

// ================================================================ board control and the CODEC

TEST(BoardControl, PutsTheCodecWhereItsValueSays)
{
    struct Case {
        uint8_t value;
        std::optional<uint16_t> port;
    };
    // Bit 6 turns the CODEC on and the low four bits place it at 0x30C + 0x10 times their value:
    // 0x42 gives 0x30C + 0x20 = 0x32C, and 0x4F gives 0x3FC. Bits 4, 5 and 7 make no difference,
    // as 0x52, 0x62 and 0xFF show. With bit 6 clear there is no port, whatever the low bits say.
    const Case CASES[] = {
        {0x42, 0x32C}, {0x62, 0x32C}, {0x52, 0x32C}, {0x40, 0x30C},
        {0x4F, 0x3FC}, {0xFF, 0x3FC}, {0x02, std::nullopt}, {0x00, std::nullopt},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.value);
        Card card("rev=0a");
        card.Out(REVISION, c.value);
        EXPECT_EQ(card.card.BoardControl(), c.value);
        EXPECT_EQ(card.card.CodecPort(), c.port);
        // An empty optional must not be dereferenced, so the cases with the CODEC off end here.
        // For the others, an index that reads back shows that the CODEC really answers at that
        // port.
        if (c.port) {
            card.Out(*c.port, 0x01);
            EXPECT_EQ(card.In(*c.port), 0x01);
        }
    }
}

TEST(BoardControl, MovingTheCodecKeepsItsRegisters)
{
    Card card("rev=09");
    card.Out(REVISION, 0x42);
    card.Pair(0x32C, 0x12, 0x32D, 0x08);
    // The low bits go from 2 to 4, so the one CODEC leaves 0x32C for 0x30C + 0x40 = 0x34C and
    // takes its registers along. The old port must fall silent and register 0x12 must still hold
    // 0x08.
    card.Out(REVISION, 0x44);
    EXPECT_EQ(card.In(0x32C), 0xFF);
    card.Out(0x34C, 0x12);
    EXPECT_EQ(card.In(0x34D), 0x08);
    card.Out(REVISION, 0x04);  // off
    EXPECT_EQ(card.In(0x34C), 0xFF);
    // Switched off, the CODEC can no longer be reached through a port, so its register is looked
    // up in the model directly. Turning it off must not clear it.
    EXPECT_EQ(card.card.CodecRegister(0x12), 0x08);
}

TEST(BoardControl, OnlyRevisionsNineToElevenHaveIt)
{
    // 08 and 0c are the neighbours just outside the range. On 06 and 60 the same port belongs to a
    // mixer, so the 0x42 goes there and must not be taken as board control.
    for (const char* text : {"rev=08", "rev=0c", "rev=06", "rev=ff", "rev=60"}) {
        Card card(text);
        card.Out(REVISION, 0x42);
        EXPECT_EQ(card.card.BoardControl(), 0) << text;
        EXPECT_FALSE(card.card.CodecPort()) << text;
    }
}

TEST(BoardControl, ARemovedCodecNeverAnswers)
{
    Card card("rev=0a,codec=none");
    card.Out(REVISION, 0x42);
    // The register still takes the value that would put a CODEC at 0x32C; codec=none removes only
    // the chip behind it.
    EXPECT_EQ(card.card.BoardControl(), 0x42);
    EXPECT_FALSE(card.card.CodecPort());
    card.Out(0x32C, 0x01);
    EXPECT_EQ(card.In(0x32C), 0xFF);
}

TEST(BoardControl, CodecPortInTheDescriptionIsWhereItStarts)
{
    Card card("rev=0b,codec=33c");
    // The port is turned back into a register value: (0x33C - 0x30C) / 0x10 = 3, with bit 6 set to
    // turn the CODEC on, makes 0x43.
    EXPECT_EQ(card.card.BoardControl(), 0x43);
    EXPECT_EQ(card.card.CodecPort(), 0x33C);
}

TEST(Codec, DaughterCardAnswersAtItsFixedPort)
{
    Card card("rev=06,codec=530");
    EXPECT_EQ(card.card.CodecPort(), 0x530);
    card.Out(REVISION, 0x42);  // attenuator data here, not a board control register
    EXPECT_EQ(card.card.CodecPort(), 0x530);
    card.Out(0x530, 0x01);
    EXPECT_EQ(card.In(0x530), 0x01);
}

TEST(Codec, IndexDataAndStatusPorts)
{
    Card card("rev=0a,codec=32c");
    // Bit 7 of the index reads as the busy bit, not as written.
    card.Out(0x32C, 0xC9);
    // 0xC9 is index 9 with bits 7 and 6 set. Bit 7 comes back clear because the CODEC is not busy.
    // Bit 6 is kept, and without it the next data write could not change register 9.
    EXPECT_EQ(card.In(0x32C), 0x49);
    card.Out(0x32D, 0x0C);
    EXPECT_EQ(card.card.CodecRegister(9), 0x0C);

    // The index's low five bits select the register.
    card.Pair(0x32C, 0x04, 0x32D, 0x0F);
    card.Pair(0x32C, 0x05, 0x32D, 0x95);
    // 0x5A & 0x1F = 0x1A, so the data goes to register 0x1A although bit 6 is set in the index.
    card.Pair(0x32C, 0x5A, 0x32D, 0x87);
    EXPECT_EQ(card.card.CodecRegister(0x04), 0x0F);
    EXPECT_EQ(card.card.CodecRegister(0x05), 0x95);
    EXPECT_EQ(card.card.CodecRegister(0x1A), 0x87);
    card.Out(0x32C, 0x05);
    EXPECT_EQ(card.In(0x32D), 0x95);
    EXPECT_EQ(card.card.CodecIndex(), 0x05);
}

TEST(Codec, IdentificationBitsAreReadOnly)
{
    for (const char* text : {"rev=0a,codec=32c", "rev=0a,codec=32c,id=0", "rev=0a,codec=32c,id=f"}) {
        Card card(text);
        uint8_t id = card.card.Description().codecId;
        card.Pair(0x32C, 0x0C, 0x32D, 0x40);
        // The low four bits of register 12 come from the identification and the rest from the
        // write: with the default 0x0A, writing 0x40 reads 0x4A. The second write tries to set
        // just those low bits, and with id=0 it must still read 0.
        EXPECT_EQ(card.In(0x32D), 0x40 | id) << text;
        card.Pair(0x32C, 0x0C, 0x32D, 0x0F);
        EXPECT_EQ(card.In(0x32D), id) << text;
    }
}

TEST(Codec, StatusWriteClearsTheInterruptBit)
{
    Card card("rev=0a");
    // Presets both status bits through the state text. Loading replaces the whole card, so the
    // description is given again, now with the CODEC already on at 0x32C.
    card.card.LoadStateText("vcard-state 1\ncard rev=0a,codec=32c\ncodec-status 03\n");
    EXPECT_EQ(card.In(0x32E), 0x03);
    card.Out(0x32E, 0x00);
    // Only bit 0 goes: 0x03 becomes 0x02, although the byte written was 0x00.
    EXPECT_EQ(card.In(0x32E), 0x02);
}

// ================================================================ mixers

TEST(AttenuatorMixer, SelectThenDataOnRevisionsFiveToSeven)
{
    for (const char* text : {"rev=05", "rev=06", "rev=07"}) {
        SCOPED_TRACE(text);
        Card card(text);
        // The select goes to base+0x506 and the data to base+0x106. The step mixer uses the same
        // two ports the other way round, so the order of the arguments matters in both tests.
        card.Pair(MIXER_PORT, 0x0A, REVISION, 107);
        card.Pair(MIXER_PORT, 0x0B, REVISION, 87);
        card.Pair(MIXER_PORT, 0x28, REVISION, 2);
        EXPECT_EQ(card.card.AttenuatorRegister(0x0A), 107);
        EXPECT_EQ(card.card.AttenuatorRegister(0x0B), 87);
        EXPECT_EQ(card.card.AttenuatorRegister(0x28), 2);
        EXPECT_EQ(card.card.AttenuatorSelect(), 0x28);
        // A second data write lands in the same register.
        card.Out(REVISION, 1);
        EXPECT_EQ(card.card.AttenuatorRegister(0x28), 1);
    }
}

TEST(AttenuatorMixer, SelectBeyondTheRegistersWritesNothing)
{
    Card card("rev=06");
    const CardState before = card.card.State();
    card.Pair(MIXER_PORT, 0x30, REVISION, 0x55);
    CardState after = card.card.State();
    // The select latch may take 0x30, so it is put back before comparing. Whatever else differs
    // would mean that the data write landed somewhere.
    after.attenuatorSelect = before.attenuatorSelect;
    EXPECT_EQ(after, before);
}

TEST(StepMixer, IndexThenDataOnRevisionsSixtyToSixtyF)
{
    for (const char* text : {"rev=60", "rev=6f"}) {
        SCOPED_TRACE(text);
        Card card(text);
        card.Pair(REVISION, 0x2E, MIXER_PORT, 0x84);
        card.Pair(REVISION, 0x0A, MIXER_PORT, 0x06);
        card.Pair(REVISION, 0x04, MIXER_PORT, 0x00);
        EXPECT_EQ(card.card.StepRegister(0x2E), 0x84);
        EXPECT_EQ(card.card.StepRegister(0x0A), 0x06);
        EXPECT_EQ(card.card.StepIndex(), 0x04);
        // The data port reads back the selected register.
        card.Out(REVISION, 0x2E);
        EXPECT_EQ(card.In(MIXER_PORT), 0x84);
        // An index beyond the registers reads as 0xFF, just like a port nobody answers.
        card.Out(REVISION, 0x30);
        EXPECT_EQ(card.In(MIXER_PORT), 0xFF);
    }
}

TEST(StepMixer, OtherRevisionsHaveNoMixerBehindThePorts)
{
    // 5f and 70 are the neighbours just outside 60 to 6f, so these rows would catch a range that
    // is one too wide.
    for (const char* text : {"rev=5f", "rev=70", "rev=30", "rev=0a"}) {
        Card card(text);
        const CardState before = card.card.State();
        card.Pair(REVISION, 0x2E, MIXER_PORT, 0x84);
        CardState after = card.card.State();
        after.boardControl = before.boardControl;  // revision 0x0A took 0x2E as board control
        EXPECT_EQ(after, before) << text;
    }
}

// ================================================================ faults

TEST(Faults, BusyCodecReadsBit7ForItsCountAfterEachBoardControlWrite)
{
    // With busy=3 the index port reads 0x80 three times and then shows the index. Only reads of
    // the index port use up the count. The second round shows that a board control write starts it
    // again, even after it has run out.
    Card card("rev=0a,busy=3");
    for (int round = 0; round < 2; ++round) {
        card.Out(REVISION, 0x42);
        for (int read = 0; read < 3; ++read) {
            EXPECT_EQ(card.In(0x32D), 0x80) << "data reads busy too and do not count";
            EXPECT_EQ(card.In(0x32C), 0x80) << "read " << read;
        }
        // The fourth index read ends the wait. It gives 0x00 because no index has been written
        // yet.
        EXPECT_EQ(card.In(0x32C), 0x00);
    }
}

TEST(Faults, BusyCodecIgnoresWrites)
{
    Card card("rev=06,codec=530,busy=1");
    // The daughter CODEC is busy from power-up, with no board control write needed, so both of
    // these writes come too early and are dropped.
    card.Out(0x530, 0x05);
    card.Out(0x531, 0x55);
    EXPECT_EQ(card.In(0x530), 0x80);
    EXPECT_EQ(card.In(0x530), 0x00);
    // Register 0 is the one to look at: if only the index write had been dropped, the index would
    // still be 0 and the 0x55 would have landed there.
    EXPECT_EQ(card.card.CodecRegister(0), 0x00);
}

TEST(Faults, CodecThatStaysBusy)
{
    Card card("rev=0a,busy=forever");
    card.Out(REVISION, 0x42);
    // The assertion ends the test at the first wrong read instead of reporting the same failure
    // thousands of times.
    for (int read = 0; read < 30000; ++read)
        ASSERT_EQ(card.In(0x32C), 0x80) << read;
    card.Out(0x32C, 0x01);
    EXPECT_EQ(card.In(0x32C), 0x80);
    // The status port reads busy as well, so a program cannot get round the wait by looking there.
    EXPECT_EQ(card.In(0x32E), 0x80);
}

TEST(Faults, CodecThatAnswersOneOnlyOnce)
{
    Card card("rev=0a,codec=32c,answer=once");
    // Writing index 1 is what uses up the answer; reading it back any number of times does not.
    // The second write of 1 then reads 0x00, while index 0x0C still reads back normally.
    card.Out(0x32C, 0x01);
    EXPECT_EQ(card.In(0x32C), 0x01);
    EXPECT_EQ(card.In(0x32C), 0x01) << "reading again is still the first answer";
    card.Out(0x32C, 0x01);
    EXPECT_EQ(card.In(0x32C), 0x00);
    card.Out(0x32C, 0x0C);
    EXPECT_EQ(card.In(0x32C), 0x0C) << "other indexes read back";

    // The CODEC stays broken in the next run.
    VirtualCard next;
    next.LoadStateText(card.card.StateText());
    next.Out(0x32C, 0x01, true);
    EXPECT_EQ(next.In(0x32C, true), 0x00);
}

TEST(Faults, AdlibReadBack)
{
    Card none("rev=0a,readback=none");
    none.Out(ADLIB, 0xAA);
    EXPECT_EQ(none.In(READBACK), 0xFF);

    // The first value happens to match the stuck port, so a program that tries only 0xAA would be
    // satisfied. It takes the second value, 0x55, to show that the port does not follow the index.
    Card stuck("rev=0a,readback=aa");
    stuck.Out(ADLIB, 0xAA);
    EXPECT_EQ(stuck.In(READBACK), 0xAA);
    stuck.Out(ADLIB, 0x55);
    EXPECT_EQ(stuck.In(READBACK), 0xAA);
}

// ================================================================ trace

TEST(Trace, RecordsEveryAccessWithTheInterruptFlag)
{
    VirtualCard card;
    std::vector<PortAccess> heard;
    // The listener holds a reference to the list, so the list has to live for as long as port
    // accesses are made on this card.
    card.SetTraceListener([&](const PortAccess& access) { heard.push_back(access); });
    card.Out(ADLIB, 0xAA, false);
    card.In(READBACK, false);
    card.In(0x1234, true);
    card.Out(REVISION, 0x42, true);
    card.OutWord(0x32C, 0x0F04, false);  // index 4, then 0x0F to the data port

    // A read is recorded with the value it returned: 0xAA from the index just written, and 0xFF
    // from a port nobody answers. The last field is true when interrupts were enabled.
    const std::vector<PortAccess> EXPECTED = {
        {PortAccess::OUT, ADLIB, 0xAA, false},      {PortAccess::IN, READBACK, 0xAA, false},
        {PortAccess::IN, 0x1234, 0xFF, true},       {PortAccess::OUT, REVISION, 0x42, true},
        {PortAccess::OUTW, 0x32C, 0x0F04, false},
    };
    // The word write is a single entry with its 16-bit value, although it acts as two byte writes
    // to 0x32C and 0x32D. The CODEC checks below show that both bytes arrived.
    EXPECT_EQ(card.Trace(), EXPECTED);
    EXPECT_EQ(heard, EXPECTED);
    EXPECT_EQ(card.CodecIndex(), 0x04);
    EXPECT_EQ(card.CodecRegister(0x04), 0x0F);

    card.ClearTrace();
    EXPECT_TRUE(card.Trace().empty());
}

TEST(Trace, LineFormat)
{
    struct Case {
        PortAccess access;
        const char* line;
    };
    // Ports and values are hex without a prefix or leading zeros, so 0x0400 prints as 400 and 0x00
    // as 0. "cli" is added only when interrupts were disabled.
    const Case CASES[] = {
        {{PortAccess::OUT, 0x32C, 0x12, false}, "out 32c 12 cli"},
        {{PortAccess::IN, 0x22A, 0xAA, true}, "in 22a aa"},
        {{PortAccess::OUTW, 0x324, 0x0400, false}, "outw 324 400 cli"},
        {{PortAccess::OUT, 0x20, 0x00, true}, "out 20 0"},
        {{PortAccess::IN, 0xFFFF, 0xFF, true}, "in ffff ff"},
    };
    for (const Case& c : CASES)
        EXPECT_EQ(VirtualCard::FormatTraceLine(c.access), c.line);
}

// ================================================================ state file

// Cards with something written to every register they have.
std::vector<VirtualCard> BusyCards()
{
    std::vector<VirtualCard> cards;
    // Each text needs a different set of state entries: CODEC on the board, attenuators with a
    // daughter card, step mixer at another base, CODEC without a card, empty bus, and a board
    // whose CODEC was removed. They all get the same writes, and those that nothing answers are
    // simply lost.
    for (const char* text : {"rev=0a,busy=7", "rev=06,codec=530,answer=once,id=3", "rev=62,base=240,ram=256",
                             "rev=none,codec=604", "none", "rev=0b,codec=none,readback=none"}) {
        VirtualCard card{std::string(text)};
        uint16_t base = card.Description().basePort;
        card.Out(ADLIB, 0x55, true);
        card.Out(base, 0x0B, true);
        card.Out(base + 0x506, 0x22, true);
        // On revisions 0a and 0b this is board control and puts the CODEC at 0x32C, so it has to
        // come before the CODEC writes below. On revision 06 it is the data for the attenuator
        // selected in the line above.
        card.Out(base + 0x106, 0x62, true);
        card.Out(base + 0x506, 0x84, true);
        // Uses one of the first card's seven busy reads, so its state is saved with a count that
        // is partly run down. That CODEC is still busy below and ignores the writes to it.
        card.In(0x32C, true);
        for (uint16_t port : {uint16_t(0x32C), uint16_t(0x530), uint16_t(0x604)}) {
            // Index 1 goes first for the card with answer=once: it spends the one answer, which
            // the saved state then has to remember.
            card.Out(port, 0x01, true);
            card.Out(port, 0x13, true);
            card.Out(port + 1, 0x9F, true);
        }
        // The GF1, its latches, memory and interrupts, and the PC around it.
        card.Out(base + 0x0F, 0x00, true);
        // The mix control still holds 0x0B, with bit 6 clear, so this byte goes to the DMA latch.
        // The 0x4B in the next line sets bit 6, which sends 0x15 to the IRQ latch.
        card.Out(base + 0x0B, 0x29, true);
        card.Out(base, 0x4B, true);
        card.Out(base + 0x0B, 0x15, true);
        card.Out(base + 0x102, 7, true);
        // An 8-bit register takes only the high byte of a word, so 0xCD00 puts 0xCD in register
        // 0x0E and 0x0700 puts 0x07 in 0x4C. The last two set the memory address to 0x12345, where
        // the 0xA5 below is stored; that is inside even the 256 KB card.
        for (auto [reg, word] : std::vector<std::pair<uint8_t, uint16_t>>{{0x01, 0x1234}, {0x0E, 0xCD00}, {0x4C, 0x0700},
                                                                          {0x43, 0x2345}, {0x44, 0x0100}}) {
            card.Out(base + 0x103, reg, true);
            card.OutWord(base + 0x104, word, true);
        }
        card.Out(base + 0x107, 0xA5, true);
        card.RaiseVoiceInterrupt(3, true, false);
        card.ReceiveMidi(0x42);
        card.Out(0x21, 0x31, true);
        card.Out(0xA0, 0x0B, true);
        card.Out(0x61, 0x0C, true);
        card.SetVector(0x73, 0x12340100);
        cards.push_back(std::move(card));
    }
    return cards;
}

TEST(StateFile, RoundTripsEveryKindOfCard)
{
    for (const VirtualCard& card : BusyCards()) {
        SCOPED_TRACE(card.Description().Format());
        // Starts as another kind of board than those in the list, so anything the load forgot to
        // replace would show as a difference.
        VirtualCard loaded("rev=60");
        loaded.LoadStateText(card.StateText());
        EXPECT_EQ(loaded.Description(), card.Description());
        EXPECT_EQ(loaded.State(), card.State());
        // Saving the loaded card must give the same text again, so a card can pass through many
        // runs without its file drifting.
        EXPECT_EQ(loaded.StateText(), card.StateText());
    }
}

TEST(StateFile, IsReadableText)
{
    VirtualCard card("rev=0a");
    card.Out(MIX_CONTROL, 0x0B, true);
    card.Out(REVISION, 0x62, true);
    std::string text = card.StateText();
    EXPECT_THAT(text, HasSubstr("\ncard rev=0a,base=220,ram=1024\n"));
    EXPECT_THAT(text, HasSubstr("\nmix-control 0b\n"));
    EXPECT_THAT(text, HasSubstr("\nboard-control 62\n"));
    // Registers are written sixteen to a row, in hex, after the number of the first. Register 12
    // is not zero because it holds the CODEC's identification, 0x0A by default.
    EXPECT_THAT(text, HasSubstr("\ncodec-registers 00: 00 00 00 00 00 00 00 00 00 00 00 00 0a 00 00 00\n"));
    // Revision 0a has no attenuator mixer, and a part the card does not have gets no entry.
    // Loading such an entry for this card is refused.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("attenuator")));
}

TEST(StateFile, SavesAndLoadsThroughAFile)
{
    std::string path = TempPath("state.txt");
    VirtualCard card("rev=06");
    card.Out(MIXER_PORT, 0x2A, true);
    card.Out(REVISION, 107, true);
    card.SaveState(path);

    VirtualCard loaded;
    loaded.LoadState(path);
    EXPECT_EQ(loaded.Description().revision, 0x06);
    EXPECT_EQ(loaded.AttenuatorRegister(0x2A), 107);
    EXPECT_EQ(loaded.AttenuatorSelect(), 0x2A);
    remove(path.c_str());

    // The file has just been removed, so loading must throw and not quietly keep or reset the
    // card.
    EXPECT_THROW(loaded.LoadState(path), CardError);
}

TEST(StateFile, MissingEntriesKeepPowerUpValues)
{
    VirtualCard card;
    // Comments and blank lines may stand before the header, but the header must come before the
    // other entries and the card right after it, since the card decides which entries are allowed.
    card.LoadStateText("# a card\n\nvcard-state 1\ncard rev=0a,codec=32c\nmix-control 0b\n");
    VirtualCard fresh("rev=0a,codec=32c");
    EXPECT_EQ(card.MixControl(), 0x0B);
    // The value at power-up is not zero here: codec=32c makes board control start at 0x42, and the
    // file says nothing to change that.
    EXPECT_EQ(card.BoardControl(), fresh.BoardControl());
    EXPECT_EQ(card.CodecRegister(12), 0x0A);
}

TEST(StateFile, RejectsBadFilesAndKeepsTheCard)
{
    // The limits are tested at the first value beyond them. Row 1f of the CODEC registers has room
    // for one byte, so a second would be register 32. The 448 voice registers end at 1bf, and
    // ram=1 is 0x400 bytes, which makes offset 00400 the first one outside.
    const BadDescription CASES[] = {
        {"", "ends before the card"},
        {"card rev=0a\n", "line 1: expected 'vcard-state 1'"},
        {"vcard-state 2\ncard rev=0a\n", "expected 'vcard-state 1'"},
        {"vcard-state 1\nmix-control 0b\n", "line 2: expected 'card'"},
        {"vcard-state 1\ncard rev=0a,colour=red\n", "bad card description: unknown key"},
        {"vcard-state 1\ncard rev=0a\nvolume 3\n", "line 3: unknown entry 'volume'"},
        {"vcard-state 1\ncard rev=0a\nattenuator-select 01\n", "this card has no attenuator-select"},
        {"vcard-state 1\ncard none\nmix-control 01\n", "this card has no mix-control"},
        {"vcard-state 1\ncard rev=0a\nmix-control 100\n", "mix-control takes one hex value"},
        {"vcard-state 1\ncard rev=0a\nmix-control\n", "mix-control takes one hex value"},
        {"vcard-state 1\ncard rev=0a\ncodec-registers 10 00\n", "offset"},
        {"vcard-state 1\ncard rev=0a\ncodec-registers 1f: 00 00\n", "only 32 registers"},
        {"vcard-state 1\ncard rev=0a\ncodec-registers 00: 0g\n", "'0g' is not a hex byte"},
        {"vcard-state 1\ncard rev=0a,busy=3\ncodec-busy-reads-left x\n", "decimal count"},
        {"vcard-state 1\ncard rev=0a\ngf1-voices 1bf: 0 0\n", "only 448 registers"},
        {"vcard-state 1\ncard rev=0a\ngf1-globals 00: 10000\n", "not a hex word"},
        {"vcard-state 1\ncard rev=0a,ram=1\nsound-memory 00400: 01\n", "offset below 400"},
        {"vcard-state 1\ncard rev=0a,ram=0\nsound-memory 00000: 01\n", "no sound memory"},
        {"vcard-state 1\ncard none\ngf1-voice-select 01\n", "this card has no gf1-voice-select"},
        {"vcard-state 1\ncard none\nirq-vectors 00: 123456789\n", "not a hex long word"},
    };
    for (const BadDescription& c : CASES) {
        SCOPED_TRACE(c.text);
        VirtualCard card("rev=06");
        card.Out(MIX_CONTROL, 0x42, true);
        try {
            card.LoadStateText(c.text);
            // Reached only if the bad text was accepted, as a rejected one leaves through the
            // exception.
            ADD_FAILURE() << "loaded";
        } catch (const CardError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(card.Description().revision, 0x06);
        EXPECT_EQ(card.MixControl(), 0x42);
    }
}

// ================================================================ one run's card

class CardSessionTest : public ::testing::Test {
protected:
    // The paths are the same for each test of this fixture in one process, so a file left behind
    // would hand its card to the next test. Removing a file that was never written fails quietly,
    // which is fine here.
    void TearDown() override
    {
        remove(statePath.c_str());
        remove(tracePath.c_str());
    }
    // An empty optional stands for a run in which VCARD is not set. The state and trace paths are
    // filled in either way.
    CardEnvironment Environment(std::optional<std::string> vcard)
    {
        CardEnvironment environment;
        environment.vcard = vcard;
        environment.statePath = statePath;
        environment.tracePath = tracePath;
        return environment;
    }
    std::string statePath = TempPath("session.state");
    std::string tracePath = TempPath("session.trace");
};

TEST_F(CardSessionTest, SeparateRunsMeetTheSameCard)
{
    {
        // Each block stands for one program run. The first session must finish and be gone before
        // the second opens, because the state file is all that joins them.
        CardSession first(Environment("rev=09"));
        first.Card().Out(REVISION, 0x42, false);
        first.Card().Out(0x32C, 0x01, false);
        first.Finish();
    }
    {
        // The saved card is the one in the machine, whatever VCARD says now.
        CardSession second(Environment(std::nullopt));
        // The default card would be revision 0x0A, so 0x09 can only have come from the state file.
        EXPECT_EQ(second.Card().Description().revision, 0x09);
        EXPECT_EQ(second.Card().In(0x32C, true), 0x01);
        second.Finish();
    }
    // Both runs are in one file, so the second session adds to the trace instead of starting it
    // anew. 326 is the revision port, 0x220 + 0x106.
    EXPECT_EQ(ReadFile(tracePath), "out 326 42 cli\nout 32c 1 cli\nin 32c 1\n");
    EXPECT_THAT(ReadFile(statePath), HasSubstr("board-control 42\n"));
}

TEST_F(CardSessionTest, NoStateFileMeansAFreshCard)
{
    CardEnvironment environment;
    CardSession session(environment);
    EXPECT_EQ(session.Card().Description(), CardDescription::Default());
    session.Finish();
}

TEST_F(CardSessionTest, ReportsWhichVariableIsWrong)
{
    struct Case {
        // A std::function and not a plain function pointer, because the case that writes the state
        // file captures the fixture to get at its path.
        std::function<void(CardEnvironment&)> spoil;
        const char* message;
    };
    const Case CASES[] = {
        {[](CardEnvironment& e) { e.vcard = "rev=0a,ram=9999"; }, "VCARD=rev=0a,ram=9999: bad value"},
        {[&](CardEnvironment&) { std::ofstream(statePath) << "garbage\n"; }, "VCARD_STATE: "},
        {[](CardEnvironment& e) { e.tracePath = "/nonexistent-dir/trace"; }, "VCARD_TRACE=/nonexistent-dir/trace"},
    };
    for (const Case& c : CASES) {
        CardEnvironment environment = Environment("rev=0a");
        c.spoil(environment);
        try {
            // The errors are expected from the constructor, before a program could make its first
            // port access.
            CardSession session(environment);
            ADD_FAILURE() << c.message;
        } catch (const CardError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
        // Takes away the garbage state file, so that the next case fails for its own reason and
        // not for this one.
        remove(statePath.c_str());
    }
}

// ================================================================ vcard show

TEST(ShowCard, PrintsRegistersInWords)
{
    VirtualCard card;
    card.Out(ADLIB, 0x55, true);
    card.Out(MIX_CONTROL, 0x0B, true);
    card.Out(REVISION, 0x62, true);
    // The CODEC writes work only after the 0x62 above has put the CODEC at 0x32C. Register 0x03
    // comes last, which is why the report shows index 03.
    for (auto [reg, value] : std::vector<std::pair<uint8_t, uint8_t>>{
             {0x12, 0x08}, {0x13, 0x88}, {0x1A, 0x87}, {0x06, 0x0F}, {0x03, 0x1F}}) {
        card.Out(0x32C, reg, true);
        card.Out(0x32D, value, true);
    }
    std::string text = ShowCard(card);
    EXPECT_THAT(text, HasSubstr("card: rev=0a,base=220,ram=1024\n"));
    EXPECT_THAT(text, HasSubstr("revision: 0a (board control register, CODEC on the board)\n"));
    EXPECT_THAT(text, HasSubstr("mix control (220): 0b\n"
                                "  bit 0 (01) set    line input disabled\n"
                                "  bit 1 (02) set    line output disabled\n"
                                "  bit 2 (04) clear  microphone input disabled\n"
                                "  bit 3 (08) set\n"));
    EXPECT_THAT(text, HasSubstr("board control (326): 62\n  bit 6 (40) set    CODEC on at 32c (port bits 2)\n"
                                "  bit 7 (80) clear\n  bit 5 (20) set\n"));
    EXPECT_THAT(text, HasSubstr("CODEC at 32c: index 03 (register 03), status 00\n"));
    // This gain falls by 1.5 dB a step from +12 dB: 12 - 8 x 1.5 = 0. The right channel's 0x88 is
    // the same level with bit 7 set, which mutes it.
    EXPECT_THAT(text, HasSubstr("  Line left    (12) 08     0.0 dB\n"));
    EXPECT_THAT(text, HasSubstr("  Line right   (13) 88     0.0 dB  muted\n"));
    // The microphone has its own scale of 3 dB a step down from 0: the 7 in 0x87 gives -21 dB, and
    // bit 7 mutes it.
    EXPECT_THAT(text, HasSubstr("  Mic          (1a) 87   -21.0 dB  muted\n"));
    // The lowest setting on the +12 dB scale: 12 - 31 x 1.5 = -34.5.
    EXPECT_THAT(text, HasSubstr("  GF1 right    (03) 1f   -34.5 dB\n"));
    // The CODEC's own output starts at 0 dB and not at +12: 15 x -1.5 = -22.5.
    EXPECT_THAT(text, HasSubstr("  Codec left   (06) 0f   -22.5 dB\n"));
    EXPECT_THAT(text, HasSubstr("  GF1 left     (02) 00   +12.0 dB\n"));
}

TEST(ShowCard, PrintsTheMixerOfEachBoard)
{
    VirtualCard attenuator("rev=06");
    for (auto [reg, value] : std::vector<std::pair<uint8_t, uint8_t>>{{0x08, 1}, {0x09, 0}, {0x0A, 107}, {0x0B, 15}}) {
        attenuator.Out(MIXER_PORT, reg, true);
        attenuator.Out(REVISION, value, true);
    }
    // Four registers make one line: 08 and 09 switch left and right, 0A and 0B set their levels. A
    // level is half a dB for each step below 127, so 107 gives -10 dB and 15 gives -56 dB. The
    // right level is shown although that side is off.
    EXPECT_THAT(ShowCard(attenuator), HasSubstr("  Line    (08)  left on (1)  6b  -10.0 dB   right off     0f  -56.0 dB\n"));

    VirtualCard step("rev=60");
    step.Out(REVISION, 0x2E, true);
    step.Out(MIXER_PORT, 0x84, true);
    step.Out(REVISION, 0x0A, true);
    step.Out(MIXER_PORT, 0x06, true);
    std::string text = ShowCard(step);
    // One byte holds both sides: 0x84 >> 5 = 4 for the left and (0x84 >> 1) & 7 = 2 for the right.
    // The microphone has a single step, 0x06 >> 1 = 3.
    EXPECT_THAT(text, HasSubstr("  Line    (2e) 84  left step 4 (-13 to -9 dB)     right step 2 (-24 to -19 dB)\n"));
    EXPECT_THAT(text, HasSubstr("  Mic     (0a) 06  step 3 (-8 dB and above)\n"));
    EXPECT_THAT(text, HasSubstr("  CD      (28) 00  left step 0 (muted)"));
    EXPECT_THAT(text, HasSubstr("CODEC: none\n"));

    // The interrupt controllers belong to the PC and not to the card, so even an empty bus reports
    // them.
    EXPECT_THAT(ShowCard(VirtualCard("none")), ::testing::StartsWith("card: none\nno card at the base port\nCODEC: none\n"
                                                                      "interrupt controllers:\n"));
}

// ================================================================ the GF1

constexpr uint16_t STATUS = BASE + 0x006;
// One write-only port in front of several registers. REGISTER_CONTROL chooses between the latches
// and the jumper register, and for the latches bit 6 of the mix control chooses DMA or IRQ.
constexpr uint16_t LATCH = BASE + 0x00B;
constexpr uint16_t REGISTER_CONTROL = BASE + 0x00F;
constexpr uint16_t MIDI_CONTROL = BASE + 0x100;
constexpr uint16_t MIDI_DATA = BASE + 0x101;
constexpr uint16_t VOICE_SELECT = BASE + 0x102;
// Chooses the GF1 register that the two data ports reach. For a register that each voice has,
// VOICE_SELECT must be set as well.
constexpr uint16_t SELECT = BASE + 0x103;
constexpr uint16_t DATA_LOW = BASE + 0x104;
constexpr uint16_t DATA_HIGH = BASE + 0x105;
constexpr uint16_t MEMORY = BASE + 0x107;

// The GF1 calls a program makes, interrupts enabled.
struct Gf1Card : Card {
    using Card::Card;
    // For 8-bit registers, which take their value from the high data port alone.
    void Byte(uint8_t reg, uint8_t value) { Pair(SELECT, reg, DATA_HIGH, value); }
    void Word(uint8_t reg, uint16_t value)
    {
        Out(SELECT, reg);
        // The low byte goes to DATA_LOW and the high byte to DATA_HIGH. On an 8-bit register only
        // the high byte counts, so a value for one has to be shifted up.
        card.OutWord(DATA_LOW, value, true);
    }
    uint8_t Read(uint8_t reg)
    {
        // Returns only the high byte, so a 16-bit register holding 0x1234 gives 0x12. Reading is
        // not always harmless: 0x41, 0x49 and 0x8F also clear the interrupt they report.
        Out(SELECT, reg);
        return In(DATA_HIGH);
    }
    void Address(uint32_t address)
    {
        // The low 16 bits go to register 0x43 and the bits above them to 0x44: 0x40020 becomes
        // 0x0020 and 0x04. MEMORY then reads or writes the byte at that address.
        Word(0x43, static_cast<uint16_t>(address));
        Byte(0x44, static_cast<uint8_t>(address >> 16));
    }
};

TEST(Gf1, ByteRegistersTakeTheDataHighPortWordRegistersBoth)
{
    Gf1Card card("rev=0a");
    card.Out(VOICE_SELECT, 5);
    card.Byte(0x00, 0x21);        // voice control: 8 bits
    card.Word(0x01, 0x1234);      // frequency: 16 bits
    card.Out(SELECT, 0x09);       // volume, a byte at a time
    card.Out(DATA_LOW, 0xCD);
    card.Out(DATA_HIGH, 0xAB);
    card.Word(0x0C, 0x0F07);      // pan: 8 bits, only the high byte counts
    card.Out(VOICE_SELECT, 6);
    card.Byte(0x00, 0x03);
    card.Byte(0x0E, 0xCD);
    card.Byte(0x45, 0x22);
    card.Word(0x42, 0xBEEF);
    card.Byte(0x30, 0x99);        // no register there

    EXPECT_EQ(card.card.VoiceRegister(5, 0x00), 0x21);
    EXPECT_EQ(card.card.VoiceRegister(5, 0x01), 0x1234);
    EXPECT_EQ(card.card.VoiceRegister(5, 0x09), 0xABCD);
    EXPECT_EQ(card.card.VoiceRegister(5, 0x0C), 0x0F);
    EXPECT_EQ(card.card.VoiceRegister(6, 0x00), 0x03);
    // The low five bits of 0xCD are 13, and the count is one more. The register is shared by all
    // voices, so it does not matter that voice 6 was selected when it was written.
    EXPECT_EQ(card.card.ActiveVoices(), 14);
    EXPECT_EQ(card.card.Gf1Register(0x45), 0x22);
    EXPECT_EQ(card.card.Gf1Register(0x42), 0xBEEF);

    // Read back at 0x80 and up for the selected voice, globals at their own index.
    card.Out(VOICE_SELECT, 5);
    EXPECT_EQ(card.Read(0x80), 0x21);
    // Only the high byte of 0x1234 comes back through the high data port.
    EXPECT_EQ(card.Read(0x81), 0x12);
    EXPECT_EQ(card.Read(0x8E), 0xCD);
    EXPECT_EQ(card.Read(0x45), 0x22);
    EXPECT_EQ(card.In(VOICE_SELECT), 5);
    EXPECT_EQ(card.In(SELECT), 0x45);
}

TEST(Gf1, SoundMemoryKeepsWhatIsWrittenBelowItsSize)
{
    struct Case {
        const char* card;
        uint32_t address;
        uint8_t read;
    } const CASES[] = {
        {"rev=0a", 0x00000, 0x5A},  {"rev=0a", 0xFFFFF, 0x5A},     {"rev=0a", 0x1000FF, 0x5A},  // 20 bits decoded
        {"rev=0a,ram=256", 0x3FFFF, 0x5A}, {"rev=0a,ram=256", 0x40000, 0xFF},
        {"rev=0a,ram=300", 0x4AFFF, 0x5A}, {"rev=0a,ram=300", 0x4B000, 0xFF},
        {"rev=0a,ram=0", 0x00000, 0xFF},   {"none", 0x00000, 0xFF},
    };
    // Addresses wrap at 20 bits, so 0x1000FF reaches 0x000FF. Memory ends where ram= says, even in
    // an odd size: 300 KB is 0x4B000 bytes, so 0x4AFFF keeps its byte and 0x4B000 reads 0xFF.
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.card) + " " + std::to_string(c.address));
        Gf1Card card(c.card);
        card.Address(c.address);
        card.Out(MEMORY, 0x5A);
        card.Address(0x12);  // elsewhere and back
        card.Address(c.address);
        EXPECT_EQ(card.In(MEMORY), c.read);
        // The model is asked for the address after the wrap, hence the mask to 20 bits.
        EXPECT_EQ(card.card.SoundMemory(c.address & 0xFFFFF), c.read);
    }
}

TEST(Gf1, EachInterruptSourceIsClearedByWhatServesIt)
{
    struct Case {
        const char* what;
        // Raises the interrupt inside the model, as the hardware would, while serve uses only
        // ports, as a program would.
        void (*raise)(VirtualCard&);
        uint8_t status;
        void (*serve)(Gf1Card&);
        uint8_t after;
    };
    // Both DMA directions set status bit 7; bit 6 of register 0x41 tells playback and of 0x49
    // recording, and reading the right one clears it. A timer is cleared by writing 0x45 without
    // its bit: from 0x0C, writing 0x08 leaves timer 2 alone. A GF1 reset clears all but the two
    // MIDI bits, so 0xFF becomes 0x03.
    const Case CASES[] = {
        {"playback DMA", [](VirtualCard& c) { c.RaiseDmaDone(false); }, 0x80,
         [](Gf1Card& c) { EXPECT_EQ(c.Read(0x49) & 0x40, 0); EXPECT_EQ(c.Read(0x41) & 0x40, 0x40); }, 0x00},
        {"record DMA", [](VirtualCard& c) { c.RaiseDmaDone(true); }, 0x80,
         [](Gf1Card& c) { EXPECT_EQ(c.Read(0x49) & 0x40, 0x40); }, 0x00},
        {"MIDI receive", [](VirtualCard& c) { c.ReceiveMidi(0x90); }, 0x02,
         [](Gf1Card& c) { EXPECT_EQ(c.In(MIDI_CONTROL), 0x02); EXPECT_EQ(c.In(MIDI_DATA), 0x90); }, 0x00},
        {"MIDI transmit", [](VirtualCard& c) { c.RaiseInterrupts(0x01); }, 0x01,
         [](Gf1Card& c) { EXPECT_EQ(c.In(MIDI_CONTROL), 0x01); c.Out(MIDI_DATA, 0xF8); }, 0x00},
        {"MIDI status alone clears nothing", [](VirtualCard& c) { c.RaiseInterrupts(0x03); }, 0x03,
         [](Gf1Card& c) { c.In(MIDI_CONTROL); }, 0x03},
        {"MIDI reset", [](VirtualCard& c) { c.RaiseInterrupts(0x07); }, 0x07,
         [](Gf1Card& c) { c.Out(MIDI_CONTROL, 0x03); }, 0x04},
        {"timer 1", [](VirtualCard& c) { c.RaiseInterrupts(0x0C); }, 0x0C,
         [](Gf1Card& c) { c.Byte(0x45, 0x08); }, 0x08},
        {"timer 2", [](VirtualCard& c) { c.RaiseInterrupts(0x0C); }, 0x0C,
         [](Gf1Card& c) { c.Byte(0x45, 0x04); }, 0x04},
        {"bit 4 and the rest: only a GF1 reset", [](VirtualCard& c) { c.RaiseInterrupts(0xFF); }, 0xFF,
         [](Gf1Card& c) { c.Byte(0x4C, 0x00); }, 0x03},
        {"bit 4 stays", [](VirtualCard& c) { c.RaiseInterrupts(0x10); }, 0x10,
         [](Gf1Card& c) { c.Read(0x41); c.Read(0x49); c.Read(0x8F); c.Byte(0x45, 0); c.In(MIDI_DATA); }, 0x10},
        {"voices, lowest first", [](VirtualCard& c) { c.RaiseVoiceInterrupt(9, true, true); c.RaiseVoiceInterrupt(2, false, true); },
         0x60,
         [](Gf1Card& c) {
             // Bits 7 and 6 are clear for a cause that is pending. Voice 2 has only its ramp, so
             // bit 7 stays set: 0x80 + 2. Each read takes one voice off the list, so a handler has
             // to repeat it until nothing is left.
             EXPECT_EQ(c.Read(0x8F), 0x82);  // voice 2, ramp: bit 6 clear
             EXPECT_EQ(c.Read(0x8F), 0x09);  // voice 9, both
             EXPECT_EQ(c.Read(0x8F), 0xFF);  // none left
         },
         0x00},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        Gf1Card card("rev=0a");
        c.raise(card.card);
        // Looking at the status clears nothing; the case for bit 4 reads 0x10 both here and after
        // the serving calls.
        EXPECT_EQ(card.In(STATUS), c.status);
        c.serve(card);
        EXPECT_EQ(card.In(STATUS), c.after);
    }
}

TEST(Gf1, AVoicesPendingCauseShowsInItsControlRegistersUntilTheSourceIsRead)
{
    Gf1Card card("rev=0a");
    card.Out(VOICE_SELECT, 4);
    card.Byte(0x00, 0x20);
    card.card.RaiseVoiceInterrupt(4, true, true);
    // Bit 7 is the pending cause, added to the 0x20 the program wrote. Register 0x8D shows the
    // volume ramp in the same way, and one read of 0x8F clears both.
    EXPECT_EQ(card.Read(0x80), 0xA0);
    EXPECT_EQ(card.Read(0x8D), 0x80);
    card.Read(0x8F);
    EXPECT_EQ(card.Read(0x80), 0x20);
    EXPECT_EQ(card.Read(0x8D), 0x00);
}

// ================================================================ base+0x0B and base+0x0F

TEST(Latches, MixControlBit6ChoosesTheLatchAndTheRegisterControlTheRegister)
{
    Gf1Card card("rev=0a");
    card.Out(MIX_CONTROL, 0x0B);
    card.Out(LATCH, 0x29);
    card.Out(MIX_CONTROL, 0x4B);
    card.Out(LATCH, 0x15);
    // With 6 selected the same port leads to the jumper register, whatever bit 6 of the mix
    // control says.
    card.Out(REGISTER_CONTROL, 6);
    card.Out(LATCH, 0x06);
    card.Out(REGISTER_CONTROL, 5);
    card.Out(LATCH, 0x00);  // reaches nothing kept
    EXPECT_EQ(card.card.DmaLatch(), 0x29);
    EXPECT_EQ(card.card.IrqLatch(), 0x15);
    EXPECT_EQ(card.card.Jumper(), 0x06);
    EXPECT_EQ(card.In(LATCH), 0xFF);  // write-only
}

TEST(Latches, RegisterControlReadsBackWithBit1OnlyWhereTheBoardHasIt)
{
    Gf1Card reads("rev=06");
    reads.Out(REGISTER_CONTROL, 0x20);
    // Bit 1 reads as set whatever was written: 0x20 | 0x02 = 0x22. That tells a board with this
    // register from one where the port reads 0xFF.
    EXPECT_EQ(reads.In(REGISTER_CONTROL), 0x22);
    Gf1Card silent("rev=06,regctl=no");
    silent.Out(REGISTER_CONTROL, 0x20);
    EXPECT_EQ(silent.In(REGISTER_CONTROL), 0xFF);
    silent.Out(REGISTER_CONTROL, 6);
    silent.Out(LATCH, 0x02);
    EXPECT_EQ(silent.card.Jumper(), 0x02);  // the writes still select
}

// ================================================================ the card's IRQ lines

// The card with its GF1 running, interrupts out, the IRQ latch as given.
Gf1Card Routed(uint8_t irqLatch, uint8_t mixControl = 0x0B)
{
    Gf1Card card("rev=0a");
    // Bit 6 must be set while the IRQ latch is written. The caller's mix control follows, and its
    // default 0x0B has bit 3 set, without which no interrupt leaves the card.
    card.Out(MIX_CONTROL, 0x4B);
    card.Out(LATCH, irqLatch);
    card.Out(MIX_CONTROL, mixControl);
    // Bit 0 takes the GF1 out of reset, and bit 2 lets its own interrupts out.
    card.Byte(0x4C, 0x07);
    return card;
}

TEST(IrqLines, SourcesDriveTheLinesTheIrqLatchNames)
{
    // The latch's low three bits are the GF1's IRQ code, the next three the MIDI port's, and bit 6
    // puts MIDI on the GF1's line. 0x15 is code 5 for the GF1, IRQ 11, and code 2 for MIDI, IRQ 5.
    // 0x3B gives IRQ 3 and IRQ 15. Code 0 is no line, so 0x06 with a MIDI source drives nothing.
    struct Case {
        uint8_t latch;
        uint8_t sources;
        uint16_t lines;
    } const CASES[] = {
        {0x15, 0x04, 1 << 11}, {0x15, 0x02, 1 << 5},  {0x15, 0x06, 1 << 11 | 1 << 5},
        {0x45, 0x02, 1 << 11},  // shared: MIDI on the GF1's line
        {0x01, 0x80, 1 << 9},   // IRQ 2: pin B4, the AT's line 9
        {0x3B, 0x41, 1 << 3 | 1 << 15}, {0x34, 0x20, 1 << 7}, {0x06, 0x01, 0}, {0x00, 0xFF, 0},
    };
    for (const Case& c : CASES) {
        Gf1Card card = Routed(c.latch);
        card.card.RaiseInterrupts(c.sources);
        // The cast to int makes the stream print numbers, since a uint8_t would come out as a
        // character.
        EXPECT_EQ(card.card.Controllers().Lines(), c.lines) << std::hex << int(c.latch) << " " << int(c.sources);
    }
}

TEST(IrqLines, NothingLeavesWithoutMixControlBit3AndTheGf1sOwnNeedRegister4cBit2)
{
    // 0x03 leaves mix control bit 3 clear, which holds back both the timer and the MIDI interrupt.
    Gf1Card closed = Routed(0x15, 0x03);
    closed.card.RaiseInterrupts(0x06);
    EXPECT_EQ(closed.card.Controllers().Lines(), 0);

    Gf1Card quiet = Routed(0x15);
    // Clears bit 2 but keeps the GF1 running. That holds back only the timer, so MIDI still drives
    // IRQ 5.
    quiet.Byte(0x4C, 0x03);
    quiet.card.RaiseInterrupts(0x06);
    EXPECT_EQ(quiet.card.Controllers().Lines(), 1 << 5);  // MIDI only
}

TEST(IrqLines, RaiseFiresOnceWhenRegister4cFirstLetsTheInterruptsOut)
{
    Gf1Card card("rev=0a,raise=8c");
    // The GF1 runs but its interrupts are held back, so the described sources wait.
    card.Byte(0x4C, 0x01);
    EXPECT_EQ(card.In(STATUS), 0);
    card.Byte(0x4C, 0x07);
    EXPECT_EQ(card.In(STATUS), 0x8C);
    // The reset clears the raised sources, and letting the interrupts out again must not bring
    // them back. The flag checked below is part of the state, so a later run will not raise them
    // either.
    card.Byte(0x4C, 0x00);
    card.Byte(0x4C, 0x07);
    EXPECT_EQ(card.In(STATUS), 0);
    EXPECT_TRUE(card.card.State().raiseDone);
}

// ================================================================ the PC

TEST(Controllers, PresentTheHighestPriorityRequestThatIsOpen)
{
    InterruptControllers pics;
    EXPECT_EQ(pics.Read(0x21), PIC_MASTER_POWER_UP_MASK);
    EXPECT_EQ(pics.Read(0xA1), PIC_SLAVE_POWER_UP_MASK);
    pics.Write(0x21, 0x00);
    pics.Write(0xA1, 0x00);
    pics.SetLines(1 << 5 | 1 << 3 | 1 << 11);
    EXPECT_EQ(pics.Read(0x20), 0x28);  // IRR
    EXPECT_EQ(pics.Pending(), 0x70 + 3);  // the slave sits on line 2, ahead of 3 and 5
    EXPECT_EQ(pics.Acknowledge(), 0x73);
    EXPECT_EQ(pics.Acknowledge(), -1);  // line 2 in service blocks 3 and 5
    pics.Write(0xA0, 0x63);
    pics.Write(0x20, 0x20);
    EXPECT_EQ(pics.Acknowledge(), 0x0B);
    pics.Write(0x20, 0x0B);  // OCW3: read the in-service register
    EXPECT_EQ(pics.Read(0x20), 0x08);
    pics.Write(0x20, 0x63);  // specific EOI, line 3
    EXPECT_EQ(pics.Acknowledge(), 0x0D);
    EXPECT_EQ(pics.Acknowledge(), -1);
}

TEST(Controllers, AMaskedLineWaitsAndAHeldLineAsksOnce)
{
    InterruptControllers pics;
    pics.SetLines(1 << 5);  // masked at power-up
    EXPECT_EQ(pics.Pending(), -1);
    pics.Write(0x21, 0x98);
    EXPECT_EQ(pics.Acknowledge(), 0x0D);
    pics.Write(0x20, 0x65);
    pics.SetLines(1 << 5);  // still high: no new edge
    EXPECT_EQ(pics.Pending(), -1);
    // The line has to fall before it can ask again, as a request is made by the rising edge.
    pics.SetLines(0);
    pics.SetLines(1 << 5);
    EXPECT_EQ(pics.Pending(), 0x0D);
    pics.Write(0x21, 0x9C);  // the cascade masked: the slave is not heard
    pics.Write(0xA1, 0x00);
    pics.SetLines(1 << 5 | 1 << 11);
    EXPECT_EQ(pics.Acknowledge(), 0x0D);
}

TEST(Controllers, InitialisationCommandsSetTheVectorBase)
{
    InterruptControllers pics;
    // The order is fixed: after ICW1 the next three writes to 0x21 are taken as set-up words, and
    // only the fourth is a mask again. Leaving one out would turn the mask into set-up.
    pics.Write(0x20, 0x11);  // ICW1, ICW4 to come
    pics.Write(0x21, 0x50);  // ICW2
    pics.Write(0x21, 0x04);  // ICW3
    pics.Write(0x21, 0x01);  // ICW4
    pics.Write(0x21, 0xFD);  // OCW1: line 1 open
    EXPECT_EQ(pics.Chip(0).vectorBase, 0x50);
    EXPECT_EQ(pics.Read(0x21), 0xFD);
    pics.SetLines(1 << 1);
    // The new base plus the line, 0x50 + 1.
    EXPECT_EQ(pics.Acknowledge(), 0x51);
}

TEST(Pc, SystemControlPortKeepsItsLowFourBitsAndTheVectorsStartAtTheBios)
{
    Card card("none");
    EXPECT_EQ(card.In(0x61), 0x30);
    card.Out(0x61, 0x38);
    EXPECT_EQ(card.In(0x61), 0x38);
    // Only the low four bits are stored, and bits 4 and 5 read as set: 0x38 keeps its 8 and reads
    // 0x38, while 0xC0 keeps nothing and reads 0x30.
    card.Out(0x61, 0xC0);
    EXPECT_EQ(card.In(0x61), 0x30);
    // A vector is a segment in the high word and an offset in the low one. Until it is set it
    // points into segment F000 at 16 times its number, so 0x73 gives F000:0730.
    EXPECT_EQ(card.card.Vector(0x73), 0xF0000730u);
    card.card.SetVector(0x73, 0x10000100);
    EXPECT_EQ(card.card.Vector(0x73), 0x10000100u);
    card.Out(0x21, 0xFF);  // the controllers are there without a card
    EXPECT_EQ(card.In(0x21), 0xFF);
    EXPECT_EQ(card.card.Controllers().Chip(0).mask, 0xFF);
}

TEST(Codec, RegisterNineChangesOnlyInModeChangeState)
{
    Card card("rev=ff,codec=530");
    // Bit 6 of the index is the mode change state. Without it the data write is dropped; 0x49 is
    // the same register with the bit set.
    card.Pair(0x530, 0x09, 0x531, 0x0C);
    EXPECT_EQ(card.card.CodecRegister(9), 0x00);
    card.Pair(0x530, 0x49, 0x531, 0x0C);
    EXPECT_EQ(card.card.CodecRegister(9), 0x0C);
}

// ================================================================ state and show

TEST(StateFile, KeepsTheGf1TheMemoryAndThePc)
{
    Gf1Card card("rev=0a,ram=512,raise=04");
    card.Out(VOICE_SELECT, 3);
    card.Word(0x01, 0x0400);
    // Lets the interrupts out, which fires raise=04. The saved text must therefore hold
    // raise-done, or a loaded card would raise it a second time.
    card.Byte(0x4C, 0x07);
    card.Address(0x40020);
    card.Out(MEMORY, 0x20);
    card.Out(0xA1, 0x94);
    card.card.SetVector(0x0D, 0x12340010);
    std::string text = card.card.StateText();
    // Voice registers lie fourteen to a voice, so voice 3 starts at 3 x 14 = 42 = 0x2a. The
    // frequency is register 1, the second word of the row.
    EXPECT_THAT(text, HasSubstr("\ngf1-voices 2a: 0000 0400 "));
    EXPECT_THAT(text, HasSubstr("\nsound-memory 40020: 20 00"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("\nsound-memory 00000:")));  // rows of zeros are left out
    EXPECT_THAT(text, HasSubstr("\npic-slave-mask 94\n"));
    // The row starts with the vector of IRQ 0, which is 8, so the sixth entry is IRQ 5 at 0x0D,
    // the one set above.
    EXPECT_THAT(text, HasSubstr("\nirq-vectors 00: f0000080 f0000090 f00000a0 f00000b0 f00000c0 12340010 "));
    EXPECT_THAT(text, HasSubstr("\nraise-done 1\n"));
    VirtualCard loaded("rev=06");
    loaded.LoadStateText(text);
    EXPECT_EQ(loaded.State(), card.card.State());
}

TEST(ShowCard, PrintsTheGf1TheLatchesThePoolAndTheControllers)
{
    Gf1Card card("rev=0a,ram=512");
    // Two free blocks, as the init tool lays out 512 KB.
    auto put = [&](uint32_t at, uint32_t value) {
        // Stores a 32-bit value one byte at a time, lowest byte first. The address is set again
        // for each byte, so nothing here depends on it moving on by itself.
        for (int i = 0; i < 4; i++) {
            card.Address(at + i);
            card.Out(MEMORY, static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    // A free block begins with the next block, the previous one and the size, four bytes each.
    // Both blocks end on a 256 KB boundary: 0x20 + 0x3FFE0 = 0x40000 and 0x40020 + 0x3FFE0 =
    // 0x80000, the end of the 512 KB.
    put(0x20, 0x40020), put(0x24, 0), put(0x28, 0x3FFE0);
    put(0x40020, 0), put(0x40024, 0x20), put(0x40028, 0x3FFE0);
    card.Out(MIX_CONTROL, 0x0B);
    card.Out(LATCH, 0x29);
    card.Out(MIX_CONTROL, 0x4B);
    card.Out(LATCH, 0x15);
    card.Out(REGISTER_CONTROL, 6);
    card.Out(LATCH, 0x06);
    card.Out(REGISTER_CONTROL, 0);
    card.Byte(0x4C, 0x07);
    card.Byte(0x0E, 0xCD);
    card.Byte(0x46, 0xFF);
    card.Out(0xA1, 0x94);
    card.card.SetVector(0x73, 0x10000100);
    std::string text = ShowCard(card.card);
    EXPECT_THAT(text, HasSubstr("  free blocks, from 20:\n"
                                "    00020  size 3ffe0  next 40020  previous 00000\n"
                                "    40020  size 3ffe0  next 00000  previous 00020\n"));
    EXPECT_THAT(text, HasSubstr("IRQ latch: 15  GF1 on IRQ 11, MIDI on IRQ 5\n"));
    // Split like the IRQ latch, three bits each: the low bits of 0x29 are 1, playback on DMA 1,
    // and the next three are 5, which stands for DMA 7.
    EXPECT_THAT(text, HasSubstr("DMA latch: 29  playback DMA 1, record DMA 7\n"));
    EXPECT_THAT(text, HasSubstr("jumper register: 06  joystick port enabled, MIDI port enabled\n"));
    EXPECT_THAT(text, HasSubstr("  reset (4c) 07: running, DAC on, interrupts on\n"));
    EXPECT_THAT(text, HasSubstr("  active voices (0e) cd: 14 voices\n"));
    EXPECT_THAT(text, HasSubstr("timer 1 (46) ff"));
    // 0x94 has bits 2, 4 and 7 set, and the slave's inputs count from 8, hence 10, 12 and 15.
    EXPECT_THAT(text, HasSubstr("  slave (a0, a1): mask 94 (masked: 10 12 15)"));
    EXPECT_THAT(text, HasSubstr("11 1000:0100*"));
    // A card whose memory was never written has no list to follow, and the report must say so
    // instead of printing a block of zeros.
    EXPECT_THAT(ShowCard(VirtualCard("rev=0a")), HasSubstr("  no free-block header at 20\n"));
}

}  // namespace
