// `vcard show`: the card in words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/card_report.h"
#include "tests/unit/sim/sim_card.h"

using ::testing::HasSubstr;

namespace {

using namespace sim_test;

// ================================================================ vcard show

TEST(ShowCard, PrintsRegistersInWords)
{
    // A card built without a description is the one the first expected line spells out: revision
    // 0a, base 220, 1024 KB.
    VirtualCard card;
    card.Out(ADLIB, 0x55, true);
    card.Out(MIX_CONTROL, 0x0B, true);
    card.Out(REVISION, 0x62, true);
    // Each pair is an index and its data. Register 03 comes last on purpose, since the index stays
    // there and the report prints it as the current one.
    for (auto [reg, value] : std::vector<std::pair<uint8_t, uint8_t>>{
             {0x12, 0x08}, {0x13, 0x88}, {0x1A, 0x87}, {0x06, 0x0F}, {0x03, 0x1F}}) {
        card.Out(0x32C, reg, true);
        card.Out(0x32D, value, true);
    }
    std::string text = ShowCard(card);
    EXPECT_THAT(text, HasSubstr("card: rev=0a,base=220,ram=1024\n"));
    EXPECT_THAT(text, HasSubstr("revision: 0a (MAX board: board control register, CODEC on the board)\nchannels: Line "
                                "Mic CD GF1 Codec Output\n"));
    // 0x0B is bits 0, 1 and 3, so bit 2 is the one shown clear.
    EXPECT_THAT(text, HasSubstr("mix control (220): 0b\n"
                                "  bit 0 (01) set    line input disabled\n"
                                "  bit 1 (02) set    line output disabled\n"
                                "  bit 2 (04) clear  microphone input disabled\n"
                                "  bit 3 (08) set\n"));
    EXPECT_THAT(text, HasSubstr("board control (326): 62\n  bit 6 (40) set    CODEC on at 32c (port bits 2)\n"
                                "  bit 7 (80) clear\n  bit 5 (20) set\n"));
    EXPECT_THAT(text, HasSubstr("CODEC at 32c: index 03 (register 03), status 00\n"));
    // This input loses 1.5 dB a step from +12.0 dB at 0, so 8 steps give 0.0 dB. Bit 7 is the mute
    // and leaves the level alone, as 88 on the right channel shows.
    EXPECT_THAT(text, HasSubstr("  Line left    (12) 08     0.0 dB\n"));
    EXPECT_THAT(text, HasSubstr("  Line right   (13) 88     0.0 dB  muted\n"));
    // The scales differ by register: the mic loses 3 dB a step from 0 dB, so 7 steps give -21.0
    // dB, while Codec left loses 1.5 dB a step from 0 dB, so 0f gives -22.5 dB.
    EXPECT_THAT(text, HasSubstr("  Mic          (1a) 87   -21.0 dB  muted\n"));
    EXPECT_THAT(text, HasSubstr("  GF1 right    (03) 1f   -34.5 dB\n"));
    EXPECT_THAT(text, HasSubstr("  Codec left   (06) 0f   -22.5 dB\n"));
    // Register 02 was not written above; its 00 is full gain and not silence.
    EXPECT_THAT(text, HasSubstr("  GF1 left     (02) 00   +12.0 dB\n"));
}

TEST(ShowCard, PrintsTheMixerOfEachBoard)
{
    VirtualCard attenuator("rev=06");
    // Registers 08 and 09 switch left and right, 0A and 0B hold their levels. A unit is half a dB:
    // 107 (6b) reads -10.0 dB, and 15 (0f), 92 units lower, reads -56.0 dB.
    for (auto [reg, value] : std::vector<std::pair<uint8_t, uint8_t>>{{0x08, 1}, {0x09, 0}, {0x0A, 107}, {0x0B, 15}}) {
        attenuator.Out(MIXER_PORT, reg, true);
        attenuator.Out(REVISION, value, true);
    }
    EXPECT_THAT(ShowCard(attenuator),
                HasSubstr("  Line    (08)  left on (1)  6b  -10.0 dB   right off     0f  -56.0 dB\n"));

    VirtualCard step("rev=60");
    step.Out(REVISION, 0x2E, true);
    step.Out(MIXER_PORT, 0x84, true);
    step.Out(REVISION, 0x0A, true);
    step.Out(MIXER_PORT, 0x06, true);
    std::string text = ShowCard(step);
    // The left step is the top three bits of the byte and the right step is bits 3 to 1, so 84
    // splits into 4 and 2. The mic's 06 gives step 3 the same way.
    EXPECT_THAT(text, HasSubstr("  Line    (2e) 84  left step 4 (-13 to -9 dB)     right step 2 (-24 to -19 dB)\n"));
    EXPECT_THAT(text, HasSubstr("  Mic     (0a) 06  step 3 (-8 dB and above)\n"));
    EXPECT_THAT(text, HasSubstr("  CD      (28) 00  left step 0 (muted)"));
    EXPECT_THAT(text, HasSubstr("CODEC: none\n"));

    // StartsWith pins the order too: without a card the report goes straight from the CODEC line
    // to the interrupt controllers.
    EXPECT_THAT(ShowCard(VirtualCard("none")),
                ::testing::StartsWith("card: none\nno card at the base port\nCODEC: none\n"
                                      "interrupt controllers:\n"));
}

TEST(ShowCard, PrintsTheGf1TheLatchesThePoolAndTheControllers)
{
    Gf1Card card("rev=0a,ram=512");
    // Two free blocks, as the init tool lays out 512 KB.
    auto put = [&](uint32_t at, uint32_t value) {
        // The value goes in low byte first, and the address is set again for each byte.
        for (int i = 0; i < 4; i++) {
            card.Address(at + i);
            card.Out(MEMORY, static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    // A header holds next, previous and size at offsets 0, 4 and 8, and 0 ends the chain either
    // way. Block 20 runs to 40000, and block 40020 runs to 80000, the end of 512 KB.
    put(0x20, 0x40020), put(0x24, 0), put(0x28, 0x3FFE0);
    put(0x40020, 0), put(0x40024, 0x20), put(0x40028, 0x3FFE0);
    // Bit 6 of mix control picks the latch that the next write reaches: clear in 0B for the DMA
    // latch, set in 4B for the IRQ latch. Swapping these lines would put the values in the wrong
    // latches.
    card.Out(MIX_CONTROL, 0x0B);
    card.Out(LATCH, 0x29);
    card.Out(MIX_CONTROL, 0x4B);
    card.Out(LATCH, 0x15);
    // Register control 6 sends the next latch write to the jumper register instead.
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
    EXPECT_THAT(text, HasSubstr("DMA latch: 29  playback DMA 1, record DMA 7\n"));
    EXPECT_THAT(text, HasSubstr("jumper register: 06  joystick port enabled, MIDI port enabled\n"));
    EXPECT_THAT(text, HasSubstr("  reset (4c) 07: running, DAC on, interrupts on\n"));
    // The low five bits of cd are 13, and the count is one more.
    EXPECT_THAT(text, HasSubstr("  active voices (0e) cd: 14 voices\n"));
    EXPECT_THAT(text, HasSubstr("timer 1 (46) ff"));
    // Bits 2, 4 and 7 of 94 are set, and the slave's lines start at IRQ 8, which gives 10, 12 and
    // 15.
    EXPECT_THAT(text, HasSubstr("  slave (a0, a1): mask 94 (masked: 10 12 15)"));
    EXPECT_THAT(text, HasSubstr("11 1000:0100*"));
    EXPECT_THAT(ShowCard(VirtualCard("rev=0a")), HasSubstr("  no free-block header at 20\n"));
}

}  // namespace
