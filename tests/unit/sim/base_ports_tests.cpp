// The base ports: AdLib read-back, mix control, the latches behind register
// control, and the PC lines the latches route the card's interrupts to.
#include <gtest/gtest.h>

#include "tests/unit/sim/sim_card.h"

namespace {

using namespace sim_test;

TEST(VirtualCard, AdlibReadBackFollowsTheIndexPort)
{
    // The write goes to ADLIB whatever the base is, while the read-back sits at base+0x0A, so
    // base=240 puts it at 0x24A.
    Card card("rev=0a,base=240");
    card.Out(ADLIB, 0xAA);
    EXPECT_EQ(card.In(0x24A), 0xAA);
    card.Out(ADLIB, 0x55);
    EXPECT_EQ(card.In(0x24A), 0x55);
    EXPECT_EQ(card.card.AdlibIndex(), 0x55);
}

TEST(VirtualCard, MixControlIsWrittenWhole)
{
    Card card("rev=ff");
    // The two values differ in bits 4 and 6, so a write that merged with the old value by OR would
    // leave 0x5B instead of 0x4B.
    card.Out(MIX_CONTROL, 0x19);
    card.Out(MIX_CONTROL, 0x4B);
    EXPECT_EQ(card.card.MixControl(), 0x4B);
}

TEST(Faults, AdlibReadBack)
{
    Card none("rev=0a,readback=none");
    none.Out(ADLIB, 0xAA);
    EXPECT_EQ(none.In(READBACK), 0xFF);

    // The first read would pass on a working card too; only the 0x55 written next shows that the
    // read-back is stuck.
    Card stuck("rev=0a,readback=aa");
    stuck.Out(ADLIB, 0xAA);
    EXPECT_EQ(stuck.In(READBACK), 0xAA);
    stuck.Out(ADLIB, 0x55);
    EXPECT_EQ(stuck.In(READBACK), 0xAA);
}

// ================================================================ base+0x0B and base+0x0F

TEST(Latches, MixControlBit6ChoosesTheLatchAndTheRegisterControlTheRegister)
{
    Gf1Card card("rev=0a");
    // 0x0B has bit 6 clear, so the next latch write goes to the DMA latch; 0x4B is the same value
    // with bit 6 set and sends it to the IRQ latch. The checks wait until all four writes are
    // done, so one that landed in the wrong place would show.
    card.Out(MIX_CONTROL, 0x0B);
    card.Out(LATCH, 0x29);
    card.Out(MIX_CONTROL, 0x4B);
    card.Out(LATCH, 0x15);
    // Mix control still has bit 6 set here, yet 0x06 must reach the jumper register and leave the
    // IRQ latch at 0x15.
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
    // Bit 6 of mix control must be set while the latch is written, or the value would land in the
    // DMA latch. Only then does the caller's mix control go in; its default 0x0B has bit 3 set,
    // which lets interrupts out.
    Gf1Card card("rev=0a");
    card.Out(MIX_CONTROL, 0x4B);
    card.Out(LATCH, irqLatch);
    card.Out(MIX_CONTROL, mixControl);
    card.Byte(0x4C, 0x07);
    return card;
}

TEST(IrqLines, SourcesDriveTheLinesTheIrqLatchNames)
{
    // Bits 0-2 of the latch choose the GF1's line and bits 3-5 the MIDI line, with 0 for none; bit
    // 6 puts MIDI on the GF1's line. 0x15 holds 5 and 2, so source 0x04 drives IRQ 11 and source
    // 0x02 drives IRQ 5. Bit n of lines stands for IRQ n.
    struct Case {
        uint8_t latch;
        uint8_t sources;
        uint16_t lines;
    } const CASES[] = {
        {0x15, 0x04, 1 << 11},
        {0x15, 0x02, 1 << 5},
        {0x15, 0x06, 1 << 11 | 1 << 5},
        {0x45, 0x02, 1 << 11},  // shared: MIDI on the GF1's line
        {0x01, 0x80, 1 << 9},   // IRQ 2: pin B4, the AT's line 9
        {0x3B, 0x41, 1 << 3 | 1 << 15},
        {0x34, 0x20, 1 << 7},
        {0x06, 0x01, 0},
        {0x00, 0xFF, 0},
    };
    for (const Case& c : CASES) {
        Gf1Card card = Routed(c.latch);
        card.card.RaiseInterrupts(c.sources);
        EXPECT_EQ(card.card.Controllers().Lines(), c.lines) << std::hex << int(c.latch) << " " << int(c.sources);
    }
}

TEST(IrqLines, NothingLeavesWithoutMixControlBit3AndTheGf1sOwnNeedRegister4cBit2)
{
    Gf1Card closed = Routed(0x15, 0x03);
    closed.card.RaiseInterrupts(0x06);
    EXPECT_EQ(closed.card.Controllers().Lines(), 0);

    Gf1Card quiet = Routed(0x15);
    // 0x03 clears bit 2 of the 0x07 that Routed wrote, which holds back source 0x04 but not source
    // 0x02.
    quiet.Byte(0x4C, 0x03);
    quiet.card.RaiseInterrupts(0x06);
    EXPECT_EQ(quiet.card.Controllers().Lines(), 1 << 5);  // MIDI only
}

TEST(IrqLines, RaiseFiresOnceWhenRegister4cFirstLetsTheInterruptsOut)
{
    Gf1Card card("rev=0a,raise=8c");
    // Bit 2 is still clear in 0x01, so the sources given by raise= must wait.
    card.Byte(0x4C, 0x01);
    EXPECT_EQ(card.In(STATUS), 0);
    card.Byte(0x4C, 0x07);
    EXPECT_EQ(card.In(STATUS), 0x8C);
    // Closing and reopening register 0x4C must not raise them again; raiseDone remembers that it
    // has happened.
    card.Byte(0x4C, 0x00);
    card.Byte(0x4C, 0x07);
    EXPECT_EQ(card.In(STATUS), 0);
    EXPECT_TRUE(card.card.State().gf1.raiseDone);
}

}  // namespace
