// The bus: ports nobody answers, and the trace of every access.
#include <gtest/gtest.h>

#include "tests/unit/sim/sim_card.h"

namespace {

using namespace sim_test;

// ================================================================ the bus

TEST(VirtualCard, PortsNobodyAnswersReadFF)
{
    struct Case {
        const char* card;
        uint16_t port;
    };
    const Case CASES[] = {
        {"", 0x0000},
        {"", 0xFFFF},
        {"", MIX_CONTROL},  // mix control is write-only
        {"", 0x221},
        {"", ADLIB},
        {"", MIXER_PORT},  // no mixer behind it on revision 0x0A
        {"", 0x32C},
        {"", 0x530},                    // the CODEC is off until the board control register says
        {"rev=06", MIXER_PORT},         // the attenuator select port is write-only
        {"rev=0a,base=240", READBACK},  // the card is elsewhere
        {"none", READBACK},
        {"none", REVISION},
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
        {PortAccess::OUT, ADLIB, 0xAA, false},    {PortAccess::IN, READBACK, 0xAA, false},
        {PortAccess::IN, 0x1234, 0xFF, true},     {PortAccess::OUT, REVISION, 0x42, true},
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

// A device that keeps a byte for each of its ports and says which device it is;
// the test maps it by hand.
struct Latch : vcard::Device {
    explicit Latch(uint8_t id) : id(id) {}
    void MapPorts(vcard::Bus&) override {}
    uint8_t Read(uint16_t port) override { return static_cast<uint8_t>(id | kept[port & 0xF]); }
    void Write(uint16_t port, uint8_t value) override { kept[port & 0xF] = value; }
    void Rows(vcard::StateRows&) override {}
    uint8_t id;
    uint8_t kept[16] = {};
};

TEST(Bus, TheFirstRangeThatHoldsAPortAnswersThere)
{
    Latch front(0x10), behind(0x20);
    vcard::Bus bus;
    bus.Map(0x300, 3, &front);
    bus.Map(0x300, 16, &behind);
    bus.Map(0x320, 1, &front);
    struct Case {
        uint16_t port;
        uint8_t value;
    } const CASES[] = {{0x2FF, 0xFF}, {0x300, 0x10}, {0x302, 0x10}, {0x303, 0x20},
                       {0x30F, 0x20}, {0x310, 0xFF}, {0x320, 0x10}};
    for (const Case& c : CASES)
        EXPECT_EQ(bus.In(c.port, true), c.value) << std::hex << c.port;
    // Moved off the bus, the device leaves its ports to the ranges behind it.
    bus.Move(&front, std::nullopt);
    EXPECT_EQ(bus.In(0x300, true), 0x20);
    EXPECT_EQ(bus.In(0x320, true), 0xFF);
    bus.Move(&front, 0x308);
    EXPECT_EQ(bus.In(0x308, true), 0x10);
    EXPECT_EQ(bus.In(0x300, true), 0x20);
    // A word reaches the port and the next as two bytes, and is one entry.
    bus.ClearTrace();
    bus.OutWord(0x309, 0x0201, false);
    EXPECT_EQ(front.kept[9], 0x01);
    EXPECT_EQ(front.kept[10], 0x02);
    EXPECT_EQ(bus.Trace(), (std::vector<PortAccess>{{PortAccess::OUTW, 0x309, 0x0201, false}}));
}

TEST(Bus, ACopiedCardAnswersOnItsOwnBus)
{
    VirtualCard card("rev=0a,codec=32c");
    card.Out(MIX_CONTROL, 0x0B, true);
    VirtualCard copy(card);
    VirtualCard assigned;
    assigned = card;
    for (VirtualCard* other : {&copy, &assigned}) {
        other->Out(0x32C, 0x02, true);
        other->Out(0x32D, 0x99, true);
        EXPECT_EQ(other->CodecRegister(2), 0x99);
        EXPECT_EQ(other->MixControl(), 0x0B);
        EXPECT_EQ(other->Trace().size(), 3u);  // the trace comes along
    }
    EXPECT_EQ(card.CodecRegister(2), 0x00);
    EXPECT_EQ(card.Trace().size(), 1u);
}

}  // namespace
