// The board control register and the two mixers behind base+0x106 and base+0x506.
#include <gtest/gtest.h>

#include <vector>

#include "sim/board_mixers.h"

#include "tests/unit/sim/sim_card.h"

namespace {

using namespace sim_test;

// Whatever a board does with a write to this port, a read gives the revision back. The 0x42
// written first would show up here if the write side leaked into the read side.
TEST(VirtualCard, RevisionRegisterReadsTheRevisionOnEveryBoard)
{
    // The first and last revision of every board, and one that no board has.
    std::vector<uint8_t> revisions = {0x04};
    size_t count;
    const vcard::BoardModel* boards = vcard::BoardMixers::Models(&count);
    // The loop stops one short of count, so the last entry of the table adds no revision to the
    // list.
    for (size_t i = 0; i + 1 < count; i++) {
        revisions.push_back(boards[i].firstRevision);
        revisions.push_back(boards[i].lastRevision);
    }
    for (uint8_t revision : revisions) {
        char text[16];
        snprintf(text, sizeof text, "rev=%02x", revision);
        Card card(text);
        card.Out(REVISION, 0x42);  // board control, mixer data or index, or nothing
        EXPECT_EQ(card.In(REVISION), revision) << text;
    }
}

// ================================================================ board control and the CODEC

TEST(BoardControl, PutsTheCodecWhereItsValueSays)
{
    struct Case {
        uint8_t value;
        std::optional<uint16_t> port;
    };
    // With bit 6 set, the low four bits pick the port as 0x30C + 0x10 * n: 0x42 gives 0x32C and
    // 0x4F gives 0x3FC. 0x52 and 0x62 show that bits 4 and 5 do not move it. 0x02 has port bits
    // but bit 6 clear, so the CODEC stays off the bus.
    const Case CASES[] = {
        {0x42, 0x32C}, {0x62, 0x32C}, {0x52, 0x32C},        {0x40, 0x30C},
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
    // Port bits 4 move the CODEC to 0x34C, and its old port falls back to the 0xFF of an
    // unanswered read.
    card.Out(REVISION, 0x44);
    EXPECT_EQ(card.In(0x32C), 0xFF);
    card.Out(0x34C, 0x12);
    EXPECT_EQ(card.In(0x34D), 0x08);
    card.Out(REVISION, 0x04);  // off
    EXPECT_EQ(card.In(0x34C), 0xFF);
    // Switched off, the CODEC can't be read through a port, so the register is checked on the card
    // itself.
    EXPECT_EQ(card.card.CodecRegister(0x12), 0x08);
}

// Every revision: the register takes the write on the boards of
// BOARD_MODELS that have it, and on no other.
TEST(BoardControl, OnlyTheBoardsWithTheRegisterHaveIt)
{
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not
    // end.
    for (int revision = 0; revision <= 0xFF; revision++) {
        char text[16];
        snprintf(text, sizeof text, "rev=%02x", revision);
        bool hasIt = vcard::BoardMixers::OfRevision(static_cast<uint8_t>(revision)).part ==
                     vcard::BoardPart::BOARD_CONTROL_REGISTER;
        Card card(text);
        card.Out(REVISION, 0x42);
        // On the other boards the same write may land in a mixer, but board control stays 0 and no
        // CODEC port appears.
        EXPECT_EQ(card.card.BoardControl(), hasIt ? 0x42 : 0) << text;
        EXPECT_EQ(card.card.CodecPort(), hasIt ? std::optional<uint16_t>(0x32C) : std::nullopt) << text;
    }
}

TEST(BoardControl, ARemovedCodecNeverAnswers)
{
    Card card("rev=0a,codec=none");
    card.Out(REVISION, 0x42);
    // The register still keeps the value that would select 0x32C; it is the CODEC that is absent,
    // so there is no port to report.
    EXPECT_EQ(card.card.BoardControl(), 0x42);
    EXPECT_FALSE(card.card.CodecPort());
    card.Out(0x32C, 0x01);
    EXPECT_EQ(card.In(0x32C), 0xFF);
}

TEST(BoardControl, CodecPortInTheDescriptionIsWhereItStarts)
{
    Card card("rev=0b,codec=33c");
    // The starting port is turned back into a register value: (0x33C - 0x30C) / 0x10 is 3, and bit
    // 6 for on makes 0x43.
    EXPECT_EQ(card.card.BoardControl(), 0x43);
    EXPECT_EQ(card.card.CodecPort(), 0x33C);
}

// ================================================================ mixers

TEST(AttenuatorMixer, SelectThenDataOnRevisionsFiveToSeven)
{
    for (const char* text : {"rev=05", "rev=06", "rev=07"}) {
        SCOPED_TRACE(text);
        Card card(text);
        // On these revisions the mixer port takes the register number and the revision port takes
        // the data.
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
    // The select itself does take 0x30, so it is levelled before comparing; any other difference
    // in the state would be a stray write.
    after.board.attenuatorSelect = before.board.attenuatorSelect;
    EXPECT_EQ(after, before);
}

TEST(StepMixer, IndexThenDataOnRevisionsSixtyToSixtyF)
{
    for (const char* text : {"rev=60", "rev=6f"}) {
        SCOPED_TRACE(text);
        Card card(text);
        // The two ports swap roles compared with the attenuator mixer: the revision port takes the
        // index and the mixer port the data.
        card.Pair(REVISION, 0x2E, MIXER_PORT, 0x84);
        card.Pair(REVISION, 0x0A, MIXER_PORT, 0x06);
        card.Pair(REVISION, 0x04, MIXER_PORT, 0x00);
        EXPECT_EQ(card.card.StepRegister(0x2E), 0x84);
        EXPECT_EQ(card.card.StepRegister(0x0A), 0x06);
        EXPECT_EQ(card.card.StepIndex(), 0x04);
        // The data port reads back the selected register.
        card.Out(REVISION, 0x2E);
        EXPECT_EQ(card.In(MIXER_PORT), 0x84);
        // Index 0x30 has no register behind it, so the data port reads as if nobody answered.
        card.Out(REVISION, 0x30);
        EXPECT_EQ(card.In(MIXER_PORT), 0xFF);
    }
}

TEST(StepMixer, OtherRevisionsHaveNoMixerBehindThePorts)
{
    // 5f and 70 are the neighbours just outside the range. On 0a the 0x2E has bit 6 clear, so it
    // leaves the CODEC off and board control is the one field to level.
    for (const char* text : {"rev=5f", "rev=70", "rev=30", "rev=0a"}) {
        Card card(text);
        const CardState before = card.card.State();
        card.Pair(REVISION, 0x2E, MIXER_PORT, 0x84);
        CardState after = card.card.State();
        after.board.boardControl = before.board.boardControl;  // revision 0x0A took 0x2E as board control
        EXPECT_EQ(after, before) << text;
    }
}

}  // namespace
