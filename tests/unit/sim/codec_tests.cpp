// The CODEC: its ports, its registers and the faults of a slow or forgetful one.
#include <gtest/gtest.h>

#include "tests/unit/sim/sim_card.h"

namespace {

using namespace sim_test;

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
    // C9 without bit 7 is 49. Bit 6 does read back as written.
    EXPECT_EQ(card.In(0x32C), 0x49);
    // Register 9 accepts this because the index above has bit 6 set; with a plain 09 the write
    // would be dropped.
    card.Out(0x32D, 0x0C);
    EXPECT_EQ(card.card.CodecRegister(9), 0x0C);

    // The index's low five bits select the register.
    card.Pair(0x32C, 0x04, 0x32D, 0x0F);
    card.Pair(0x32C, 0x05, 0x32D, 0x95);
    // 5A & 1F = 1A, so the higher bits do not lead to another register.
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
        // The low four bits of register 0c are the id and ignore writes: with id 0a, writing 40
        // reads back 4A, and writing 0F reads back 0A.
        card.Pair(0x32C, 0x0C, 0x32D, 0x40);
        EXPECT_EQ(card.In(0x32D), 0x40 | id) << text;
        card.Pair(0x32C, 0x0C, 0x32D, 0x0F);
        EXPECT_EQ(card.In(0x32D), id) << text;
    }
}

TEST(Codec, StatusWriteClearsTheInterruptBit)
{
    Card card("rev=0a");
    // The status is set up through the state text, which can put the interrupt bit there without
    // any interrupt having to happen.
    card.card.LoadStateText("vcard-state 1\ncard rev=0a,codec=32c\ncodec-status 03\n");
    EXPECT_EQ(card.In(0x32E), 0x03);
    // The value written does not matter: even 00 clears bit 0, and bit 1 stays, so 03 becomes 02.
    card.Out(0x32E, 0x00);
    EXPECT_EQ(card.In(0x32E), 0x02);
}

// ================================================================ faults

TEST(Faults, BusyCodecReadsBit7ForItsCountAfterEachBoardControlWrite)
{
    Card card("rev=0a,busy=3");
    // The second round shows that a board control write starts the count again after it has run
    // out.
    for (int round = 0; round < 2; ++round) {
        card.Out(REVISION, 0x42);
        for (int read = 0; read < 3; ++read) {
            // If data reads counted, the three index reads would not all come back busy.
            EXPECT_EQ(card.In(0x32D), 0x80) << "data reads busy too and do not count";
            EXPECT_EQ(card.In(0x32C), 0x80) << "read " << read;
        }
        EXPECT_EQ(card.In(0x32C), 0x00);
    }
}

TEST(Faults, BusyCodecIgnoresWrites)
{
    // A daughter card has no board control write to start its count, so it is busy from power-up.
    Card card("rev=06,codec=530,busy=1");
    card.Out(0x530, 0x05);
    card.Out(0x531, 0x55);
    EXPECT_EQ(card.In(0x530), 0x80);
    // The single busy read is used up. Index 00 instead of 05 shows that the index write was lost
    // and not merely delayed, and the data write with it.
    EXPECT_EQ(card.In(0x530), 0x00);
    EXPECT_EQ(card.card.CodecRegister(0), 0x00);
}

TEST(Faults, CodecThatStaysBusy)
{
    Card card("rev=0a,busy=forever");
    card.Out(REVISION, 0x42);
    for (int read = 0; read < 30000; ++read)
        ASSERT_EQ(card.In(0x32C), 0x80) << read;
    // Writing the index does not end the state, and the status port reads busy as well.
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
    // It is the second write of index 1 that gets no answer; reads between the two writes do not
    // use it up.
    card.Out(0x32C, 0x01);
    EXPECT_EQ(card.In(0x32C), 0x00);
    card.Out(0x32C, 0x0C);
    EXPECT_EQ(card.In(0x32C), 0x0C) << "other indexes read back";

    // The CODEC stays broken in the next run.
    VirtualCard next;
    // The text carries both the answer=once description and the fact that the answer has been
    // given.
    next.LoadStateText(card.card.StateText());
    next.Out(0x32C, 0x01, true);
    EXPECT_EQ(next.In(0x32C, true), 0x00);
}

TEST(Codec, RegisterNineChangesOnlyInModeChangeState)
{
    Card card("rev=ff,codec=530");
    // Bit 6 of the index, the mode change bit, is clear here and set in 49; both select register
    // 9.
    card.Pair(0x530, 0x09, 0x531, 0x0C);
    EXPECT_EQ(card.card.CodecRegister(9), 0x00);
    card.Pair(0x530, 0x49, 0x531, 0x0C);
    EXPECT_EQ(card.card.CodecRegister(9), 0x0C);
}

}  // namespace
