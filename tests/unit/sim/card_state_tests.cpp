// The state file: every kind of card saved and loaded again, and bad files refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/unit/sim/sim_card.h"

using ::testing::HasSubstr;

namespace {

using namespace sim_test;

// ================================================================ state file

// Cards with something written to every register they have.
std::vector<VirtualCard> BusyCards()
{
    std::vector<VirtualCard> cards;
    // The mix covers a CODEC on the board, on a daughter card and missing, both kinds of mixer, a
    // CODEC with no card beside it, and an empty bus.
    for (const char* text : {"rev=0a,busy=7", "rev=06,codec=530,answer=once,id=3", "rev=62,base=240,ram=256",
                             "rev=none,codec=604", "none", "rev=0b,codec=none,readback=none"}) {
        VirtualCard card{std::string(text)};
        // Taken from the description because one card is at 240. A missing card still has the
        // default 220, so the same writes can be made and simply find nothing there.
        uint16_t base = card.Description().basePort;
        card.Out(ADLIB, 0x55, true);
        card.Out(base, 0x0B, true);
        // These three writes serve both mixers. On revision 06 the first selects attenuator
        // register 22 and the second is its data. On revision 62 the second selects register 62
        // and the third is its data. On a board with a control register, 62 turns the CODEC on at
        // 32c.
        card.Out(base + 0x506, 0x22, true);
        card.Out(base + 0x106, 0x62, true);
        card.Out(base + 0x506, 0x84, true);
        // Uses up one busy read of the busy=7 card, so its saved count is neither zero nor the
        // full seven.
        card.In(0x32C, true);
        for (uint16_t port : {uint16_t(0x32C), uint16_t(0x530), uint16_t(0x604)}) {
            card.Out(port, 0x01, true);
            card.Out(port, 0x13, true);
            card.Out(port + 1, 0x9F, true);
        }
        // The GF1, its latches, memory and interrupts, and the PC around it.
        card.Out(base + 0x0F, 0x00, true);
        // Mix control is still 0b here, with bit 6 clear, so 29 goes to the DMA latch. After 4b
        // the same port is the IRQ latch.
        card.Out(base + 0x0B, 0x29, true);
        card.Out(base, 0x4B, true);
        card.Out(base + 0x0B, 0x15, true);
        card.Out(base + 0x102, 7, true);
        // Written as words, but the 8-bit registers keep just the high byte: CD00 stores CD and
        // 0700 stores 07. Registers 43 and 44 together set the sound memory address 12345, where
        // the A5 below is stored; that lies inside even the 256 KB card.
        for (auto [reg, word] : std::vector<std::pair<uint8_t, uint16_t>>{
                 {0x01, 0x1234}, {0x0E, 0xCD00}, {0x4C, 0x0700}, {0x43, 0x2345}, {0x44, 0x0100}}) {
            card.Out(base + 0x103, reg, true);
            card.OutWord(base + 0x104, word, true);
        }
        card.Out(base + 0x107, 0xA5, true);
        // Leaves a voice interrupt and a MIDI byte pending, so unserved sources have to survive
        // saving as well.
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
        // Revision 60 is none of the cards in the list, so whatever matches afterwards must have
        // come from the text.
        VirtualCard loaded("rev=60");
        loaded.LoadStateText(card.StateText());
        EXPECT_EQ(loaded.Description(), card.Description());
        EXPECT_EQ(loaded.State(), card.State());
        // Saving what was loaded must give the same text again.
        EXPECT_EQ(loaded.StateText(), card.StateText());
    }
}

TEST(StateFile, IsReadableText)
{
    VirtualCard card("rev=0a");
    card.Out(MIX_CONTROL, 0x0B, true);
    card.Out(REVISION, 0x62, true);
    std::string text = card.StateText();
    // The newlines on both sides tie the match to a whole line, so a longer value or entry name
    // cannot pass.
    EXPECT_THAT(text, HasSubstr("\ncard rev=0a,base=220,ram=1024\n"));
    EXPECT_THAT(text, HasSubstr("\nmix-control 0b\n"));
    EXPECT_THAT(text, HasSubstr("\nboard-control 62\n"));
    // Register 0c is the one non-zero value in this row: its low bits are the CODEC's
    // identification, 0a by default.
    EXPECT_THAT(text, HasSubstr("\ncodec-registers 00: 00 00 00 00 00 00 00 00 00 00 00 00 0a 00 00 00\n"));
    // Revision 0a has no attenuator mixer, and entries for parts a card lacks are not written.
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

    // The file is gone by now. Loading a missing file is an error here, whereas a CardSession
    // without one starts a fresh card.
    EXPECT_THROW(loaded.LoadState(path), CardError);
}

TEST(StateFile, MissingEntriesKeepPowerUpValues)
{
    VirtualCard card;
    // Comments and blank lines are skipped, even ahead of the version line, which must otherwise
    // come first, with the card line next.
    card.LoadStateText("# a card\n\nvcard-state 1\ncard rev=0a,codec=32c\nmix-control 0b\n");
    VirtualCard fresh("rev=0a,codec=32c");
    EXPECT_EQ(card.MixControl(), 0x0B);
    EXPECT_EQ(card.BoardControl(), fresh.BoardControl());
    EXPECT_EQ(card.CodecRegister(12), 0x0A);
}

struct BadFile {
    const char* text;
    const char* message;
};

TEST(StateFile, RejectsBadFilesAndKeepsTheCard)
{
    // The limits are tried one step beyond the end. Voice registers run to 1bf, which is 448 - 1,
    // so a row starting there has room for one word and not two; the same goes for CODEC register
    // 1f. With ram=1 the memory is 400 hex bytes long, so offset 00400 is the first one outside.
    const BadFile CASES[] = {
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
    for (const BadFile& c : CASES) {
        SCOPED_TRACE(c.text);
        // Differs from every card in the table in revision or in mix control, so a partial load
        // would show in the checks after the catch.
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

// ================================================================ state and show

TEST(StateFile, KeepsTheGf1TheMemoryAndThePc)
{
    Gf1Card card("rev=0a,ram=512,raise=04");
    card.Out(VOICE_SELECT, 3);
    card.Word(0x01, 0x0400);
    card.Byte(0x4C, 0x07);
    card.Address(0x40020);
    card.Out(MEMORY, 0x20);
    card.Out(0xA1, 0x94);
    card.card.SetVector(0x0D, 0x12340010);
    std::string text = card.card.StateText();
    // Rows start at voice * 14 registers: 3 * 14 = 42, or 2a. The second word is then register 01
    // of voice 3, the frequency written above.
    EXPECT_THAT(text, HasSubstr("\ngf1-voices 2a: 0000 0400 "));
    EXPECT_THAT(text, HasSubstr("\nsound-memory 40020: 20 00"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("\nsound-memory 00000:")));  // rows of zeros are left out
    EXPECT_THAT(text, HasSubstr("\npic-slave-mask 94\n"));
    // The row starts at vector 08, so 0D is its sixth entry. The others keep their power-up
    // values.
    EXPECT_THAT(text, HasSubstr("\nirq-vectors 00: f0000080 f0000090 f00000a0 f00000b0 f00000c0 12340010 "));
    EXPECT_THAT(text, HasSubstr("\nraise-done 1\n"));
    VirtualCard loaded("rev=06");
    loaded.LoadStateText(text);
    // Loaded over a revision 06 card, so memory size, latches and vectors all have to be replaced.
    EXPECT_EQ(loaded.State(), card.card.State());
}

}  // namespace
