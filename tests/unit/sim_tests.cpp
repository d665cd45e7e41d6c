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

constexpr uint16_t BASE = 0x220;
constexpr uint16_t MIX_CONTROL = BASE + 0x000;
constexpr uint16_t READBACK = BASE + 0x00A;
constexpr uint16_t REVISION = BASE + 0x106;
constexpr uint16_t MIXER_PORT = BASE + 0x506;
constexpr uint16_t ADLIB = 0x388;

// A card and the few calls a program makes on it, interrupts enabled.
struct Card {
    explicit Card(const std::string& description) : card(description) {}
    uint8_t In(uint16_t port) { return card.In(port, true); }
    void Out(uint16_t port, uint8_t value) { card.Out(port, value, true); }
    // An index/data pair, as the drivers write one.
    void Pair(uint16_t index, uint8_t reg, uint16_t data, uint8_t value)
    {
        Out(index, reg);
        Out(data, value);
    }
    VirtualCard card;
};

std::string TempPath(const std::string& name)
{
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/sim_tests_" + std::to_string(getpid()) + "_" + name;
}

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
    bool hasCard;
    uint8_t revision;
    uint16_t base;
    CodecKind codec;
    uint16_t codecPort;
    uint16_t ramKb;
};

TEST(CardDescription, ParsesGoodDescriptions)
{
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
    EXPECT_EQ(card.codecId, 0);
    EXPECT_EQ(card.readback, ReadbackKind::NONE);
    EXPECT_EQ(card.Format(), "rev=0a,base=220,ram=1024,busy=forever,answer=once,id=0,readback=none");

    ASSERT_TRUE(CardDescription::Parse("rev=06,codec=530,busy=250,readback=aa,answer=always", &card, &error)) << error;
    EXPECT_EQ(card.busyReads, 250u);
    EXPECT_FALSE(card.busyForever);
    EXPECT_FALSE(card.answerOnce);
    EXPECT_EQ(card.readback, ReadbackKind::FIXED);
    EXPECT_EQ(card.readbackValue, 0xAA);
    EXPECT_EQ(card.Format(), "rev=06,base=220,ram=1024,codec=530,busy=250,readback=aa");
}

TEST(CardDescription, FormatsTheDefaultAndTheEmptyBus)
{
    EXPECT_EQ(CardDescription::Default().Format(), "rev=0a,base=220,ram=1024");
    EXPECT_EQ(CardDescription::NoCard().Format(), "none");
}

struct BadDescription {
    const char* text;
    const char* message;
};

TEST(CardDescription, RejectsBadDescriptionsWithAReason)
{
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
    };
    for (const BadDescription& c : CASES) {
        SCOPED_TRACE(c.text);
        CardDescription card;
        std::string error;
        EXPECT_FALSE(CardDescription::Parse(c.text, &card, &error));
        EXPECT_THAT(error, HasSubstr(c.message));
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
        card.Out(ADLIB, 0xAA);
        EXPECT_EQ(card.In(c.port), 0xFF);
    }
}

TEST(VirtualCard, WritesNobodyAnswersChangeNothing)
{
    Card card("none");
    const CardState before = card.card.State();
    for (uint16_t port : {ADLIB, MIX_CONTROL, REVISION, MIXER_PORT, uint16_t(0x32C)})
        card.Out(port, 0x42);
    EXPECT_EQ(card.card.State(), before);
    EXPECT_FALSE(card.card.CodecPort());
}

TEST(VirtualCard, AdlibReadBackFollowsTheIndexPort)
{
    Card card("rev=0a,base=240");
    card.Out(ADLIB, 0xAA);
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
        EXPECT_EQ(card.In(REVISION), revision) << text;
    }
}

TEST(VirtualCard, MixControlIsWrittenWhole)
{
    Card card("rev=ff");
    card.Out(MIX_CONTROL, 0x19);
    card.Out(MIX_CONTROL, 0x4B);
    EXPECT_EQ(card.card.MixControl(), 0x4B);
}

// ================================================================ board control and the CODEC

TEST(BoardControl, PutsTheCodecWhereItsValueSays)
{
    struct Case {
        uint8_t value;
        std::optional<uint16_t> port;
    };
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
    card.Out(REVISION, 0x44);
    EXPECT_EQ(card.In(0x32C), 0xFF);
    card.Out(0x34C, 0x12);
    EXPECT_EQ(card.In(0x34D), 0x08);
    card.Out(REVISION, 0x04);  // off
    EXPECT_EQ(card.In(0x34C), 0xFF);
    EXPECT_EQ(card.card.CodecRegister(0x12), 0x08);
}

TEST(BoardControl, OnlyRevisionsNineToElevenHaveIt)
{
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
    EXPECT_EQ(card.card.BoardControl(), 0x42);
    EXPECT_FALSE(card.card.CodecPort());
    card.Out(0x32C, 0x01);
    EXPECT_EQ(card.In(0x32C), 0xFF);
}

TEST(BoardControl, CodecPortInTheDescriptionIsWhereItStarts)
{
    Card card("rev=0b,codec=33c");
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
    EXPECT_EQ(card.In(0x32C), 0x49);
    card.Out(0x32D, 0x0C);
    EXPECT_EQ(card.card.CodecRegister(9), 0x0C);

    // The index's low five bits select the register.
    card.Pair(0x32C, 0x04, 0x32D, 0x0F);
    card.Pair(0x32C, 0x05, 0x32D, 0x95);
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
        EXPECT_EQ(card.In(0x32D), 0x40 | id) << text;
        card.Pair(0x32C, 0x0C, 0x32D, 0x0F);
        EXPECT_EQ(card.In(0x32D), id) << text;
    }
}

TEST(Codec, StatusWriteClearsTheInterruptBit)
{
    Card card("rev=0a");
    card.card.LoadStateText("vcard-state 1\ncard rev=0a,codec=32c\ncodec-status 03\n");
    EXPECT_EQ(card.In(0x32E), 0x03);
    card.Out(0x32E, 0x00);
    EXPECT_EQ(card.In(0x32E), 0x02);
}

// ================================================================ mixers

TEST(AttenuatorMixer, SelectThenDataOnRevisionsFiveToSeven)
{
    for (const char* text : {"rev=05", "rev=06", "rev=07"}) {
        SCOPED_TRACE(text);
        Card card(text);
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
        card.Out(REVISION, 0x30);
        EXPECT_EQ(card.In(MIXER_PORT), 0xFF);
    }
}

TEST(StepMixer, OtherRevisionsHaveNoMixerBehindThePorts)
{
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
    Card card("rev=0a,busy=3");
    for (int round = 0; round < 2; ++round) {
        card.Out(REVISION, 0x42);
        for (int read = 0; read < 3; ++read) {
            EXPECT_EQ(card.In(0x32D), 0x80) << "data reads busy too and do not count";
            EXPECT_EQ(card.In(0x32C), 0x80) << "read " << read;
        }
        EXPECT_EQ(card.In(0x32C), 0x00);
    }
}

TEST(Faults, BusyCodecIgnoresWrites)
{
    Card card("rev=06,codec=530,busy=1");
    card.Out(0x530, 0x05);
    card.Out(0x531, 0x55);
    EXPECT_EQ(card.In(0x530), 0x80);
    EXPECT_EQ(card.In(0x530), 0x00);
    EXPECT_EQ(card.card.CodecRegister(0), 0x00);
}

TEST(Faults, CodecThatStaysBusy)
{
    Card card("rev=0a,busy=forever");
    card.Out(REVISION, 0x42);
    for (int read = 0; read < 30000; ++read)
        ASSERT_EQ(card.In(0x32C), 0x80) << read;
    card.Out(0x32C, 0x01);
    EXPECT_EQ(card.In(0x32C), 0x80);
    EXPECT_EQ(card.In(0x32E), 0x80);
}

TEST(Faults, CodecThatAnswersOneOnlyOnce)
{
    Card card("rev=0a,codec=32c,answer=once");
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
    card.SetTraceListener([&](const PortAccess& access) { heard.push_back(access); });
    card.Out(ADLIB, 0xAA, false);
    card.In(READBACK, false);
    card.In(0x1234, true);
    card.Out(REVISION, 0x42, true);
    card.OutWord(0x32C, 0x0F04, false);  // index 4, then 0x0F to the data port

    const std::vector<PortAccess> EXPECTED = {
        {PortAccess::OUT, ADLIB, 0xAA, false},      {PortAccess::IN, READBACK, 0xAA, false},
        {PortAccess::IN, 0x1234, 0xFF, true},       {PortAccess::OUT, REVISION, 0x42, true},
        {PortAccess::OUTW, 0x32C, 0x0F04, false},
    };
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
    for (const char* text : {"rev=0a,busy=7", "rev=06,codec=530,answer=once,id=3", "rev=62,base=240,ram=256",
                             "rev=none,codec=604", "none", "rev=0b,codec=none,readback=none"}) {
        VirtualCard card{std::string(text)};
        uint16_t base = card.Description().basePort;
        card.Out(ADLIB, 0x55, true);
        card.Out(base, 0x0B, true);
        card.Out(base + 0x506, 0x22, true);
        card.Out(base + 0x106, 0x62, true);
        card.Out(base + 0x506, 0x84, true);
        card.In(0x32C, true);
        for (uint16_t port : {uint16_t(0x32C), uint16_t(0x530), uint16_t(0x604)}) {
            card.Out(port, 0x01, true);
            card.Out(port, 0x13, true);
            card.Out(port + 1, 0x9F, true);
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

TEST(StateFile, RoundTripsEveryKindOfCard)
{
    for (const VirtualCard& card : BusyCards()) {
        SCOPED_TRACE(card.Description().Format());
        VirtualCard loaded("rev=60");
        loaded.LoadStateText(card.StateText());
        EXPECT_EQ(loaded.Description(), card.Description());
        EXPECT_EQ(loaded.State(), card.State());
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
    EXPECT_THAT(text, HasSubstr("\ncodec-registers 00: 00 00 00 00 00 00 00 00 00 00 00 00 0a 00 00 00\n"));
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

    EXPECT_THROW(loaded.LoadState(path), CardError);
}

TEST(StateFile, MissingEntriesKeepPowerUpValues)
{
    VirtualCard card;
    card.LoadStateText("# a card\n\nvcard-state 1\ncard rev=0a,codec=32c\nmix-control 0b\n");
    VirtualCard fresh("rev=0a,codec=32c");
    EXPECT_EQ(card.MixControl(), 0x0B);
    EXPECT_EQ(card.BoardControl(), fresh.BoardControl());
    EXPECT_EQ(card.CodecRegister(12), 0x0A);
}

TEST(StateFile, RejectsBadFilesAndKeepsTheCard)
{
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
    };
    for (const BadDescription& c : CASES) {
        SCOPED_TRACE(c.text);
        VirtualCard card("rev=06");
        card.Out(MIX_CONTROL, 0x42, true);
        try {
            card.LoadStateText(c.text);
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
    void TearDown() override
    {
        remove(statePath.c_str());
        remove(tracePath.c_str());
    }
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
        CardSession first(Environment("rev=09"));
        first.Card().Out(REVISION, 0x42, false);
        first.Card().Out(0x32C, 0x01, false);
        first.Finish();
    }
    {
        // The saved card is the one in the machine, whatever VCARD says now.
        CardSession second(Environment(std::nullopt));
        EXPECT_EQ(second.Card().Description().revision, 0x09);
        EXPECT_EQ(second.Card().In(0x32C, true), 0x01);
        second.Finish();
    }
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
            CardSession session(environment);
            ADD_FAILURE() << c.message;
        } catch (const CardError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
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
    EXPECT_THAT(text, HasSubstr("  Line left    (12) 08     0.0 dB\n"));
    EXPECT_THAT(text, HasSubstr("  Line right   (13) 88     0.0 dB  muted\n"));
    EXPECT_THAT(text, HasSubstr("  Mic          (1a) 87   -21.0 dB  muted\n"));
    EXPECT_THAT(text, HasSubstr("  GF1 right    (03) 1f   -34.5 dB\n"));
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
    EXPECT_THAT(ShowCard(attenuator), HasSubstr("  Line    (08)  left on (1)  6b  -10.0 dB   right off     0f  -56.0 dB\n"));

    VirtualCard step("rev=60");
    step.Out(REVISION, 0x2E, true);
    step.Out(MIXER_PORT, 0x84, true);
    step.Out(REVISION, 0x0A, true);
    step.Out(MIXER_PORT, 0x06, true);
    std::string text = ShowCard(step);
    EXPECT_THAT(text, HasSubstr("  Line    (2e) 84  left step 4 (-13 to -9 dB)     right step 2 (-24 to -19 dB)\n"));
    EXPECT_THAT(text, HasSubstr("  Mic     (0a) 06  step 3 (-8 dB and above)\n"));
    EXPECT_THAT(text, HasSubstr("  CD      (28) 00  left step 0 (muted)"));
    EXPECT_THAT(text, HasSubstr("CODEC: none\n"));

    EXPECT_EQ(ShowCard(VirtualCard("none")), "card: none\nno card at the base port\nCODEC: none\n");
}

}  // namespace
