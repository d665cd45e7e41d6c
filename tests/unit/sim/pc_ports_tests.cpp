// The PC around the card: interrupt controllers, port 0x61, the vectors.
#include <gtest/gtest.h>

#include "tests/unit/sim/sim_card.h"

namespace {

using namespace sim_test;

// ================================================================ the PC

TEST(Controllers, PresentTheHighestPriorityRequestThatIsOpen)
{
    vcard::InterruptControllers pics;
    EXPECT_EQ(pics.Read(0x21), vcard::PIC_MASTER_POWER_UP_MASK);
    EXPECT_EQ(pics.Read(0xA1), vcard::PIC_SLAVE_POWER_UP_MASK);
    pics.Write(0x21, 0x00);
    pics.Write(0xA1, 0x00);
    pics.SetLines(1 << 5 | 1 << 3 | 1 << 11);
    EXPECT_EQ(pics.Read(0x20), 0x28);     // IRR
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
    vcard::InterruptControllers pics;
    pics.SetLines(1 << 5);  // masked at power-up
    EXPECT_EQ(pics.Pending(), -1);
    pics.Write(0x21, 0x98);
    EXPECT_EQ(pics.Acknowledge(), 0x0D);
    pics.Write(0x20, 0x65);
    pics.SetLines(1 << 5);  // still high: no new edge
    EXPECT_EQ(pics.Pending(), -1);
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
    vcard::InterruptControllers pics;
    pics.Write(0x20, 0x11);  // ICW1, ICW4 to come
    pics.Write(0x21, 0x50);  // ICW2
    pics.Write(0x21, 0x04);  // ICW3
    pics.Write(0x21, 0x01);  // ICW4
    pics.Write(0x21, 0xFD);  // OCW1: line 1 open
    EXPECT_EQ(pics.Chip(0).vectorBase, 0x50);
    EXPECT_EQ(pics.Read(0x21), 0xFD);
    pics.SetLines(1 << 1);
    EXPECT_EQ(pics.Acknowledge(), 0x51);
}

TEST(Pc, SystemControlPortKeepsItsLowFourBitsAndTheVectorsStartAtTheBios)
{
    Card card("none");
    EXPECT_EQ(card.In(0x61), 0x30);
    card.Out(0x61, 0x38);
    EXPECT_EQ(card.In(0x61), 0x38);
    card.Out(0x61, 0xC0);
    EXPECT_EQ(card.In(0x61), 0x30);
    EXPECT_EQ(card.card.Vector(0x73), 0xF0000730u);
    card.card.SetVector(0x73, 0x10000100);
    EXPECT_EQ(card.card.Vector(0x73), 0x10000100u);
    card.Out(0x21, 0xFF);  // the controllers are there without a card
    EXPECT_EQ(card.In(0x21), 0xFF);
    EXPECT_EQ(card.card.Controllers().Chip(0).mask, 0xFF);
}

}  // namespace
