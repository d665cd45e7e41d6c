// The virtual card's GF1 device: its registers, sound memory and interrupt sources.
#include <gtest/gtest.h>

#include "standin/text.h"
#include "tests/unit/sim/sim_card.h"

namespace {

using namespace sim_test;

TEST(Gf1, ByteRegistersTakeTheDataHighPortWordRegistersBoth)
{
    Gf1Card card("rev=0a");
    card.Out(VOICE_SELECT, 5);
    // Byte sends its value to the high data port, and Word writes both halves.
    card.Byte(0x00, 0x21);    // voice control: 8 bits
    card.Word(0x01, 0x1234);  // frequency: 16 bits
    // The selected register stays selected, so the two halves can arrive separately: CD low and AB
    // high give ABCD.
    card.Out(SELECT, 0x09);   // volume, a byte at a time
    card.Out(DATA_LOW, 0xCD);
    card.Out(DATA_HIGH, 0xAB);
    card.Word(0x0C, 0x0F07);  // pan: 8 bits, only the high byte counts
    // Voice registers are kept per voice: the 03 written for voice 6 must leave voice 5's 21
    // alone. Global registers do not depend on the selection.
    card.Out(VOICE_SELECT, 6);
    card.Byte(0x00, 0x03);
    card.Byte(0x0E, 0xCD);
    card.Byte(0x45, 0x22);
    card.Word(0x42, 0xBEEF);
    card.Byte(0x30, 0x99);  // no register there

    EXPECT_EQ(card.card.VoiceRegister(5, 0x00), 0x21);
    EXPECT_EQ(card.card.VoiceRegister(5, 0x01), 0x1234);
    EXPECT_EQ(card.card.VoiceRegister(5, 0x09), 0xABCD);
    EXPECT_EQ(card.card.VoiceRegister(5, 0x0C), 0x0F);
    EXPECT_EQ(card.card.VoiceRegister(6, 0x00), 0x03);
    // The low five bits of CD are 0D, one less than the number of voices.
    EXPECT_EQ(card.card.ActiveVoices(), 14);
    EXPECT_EQ(card.card.Gf1Register(0x45), 0x22);
    EXPECT_EQ(card.card.Gf1Register(0x42), 0xBEEF);

    // Read back at 0x80 and up for the selected voice, globals at their own index.
    card.Out(VOICE_SELECT, 5);
    EXPECT_EQ(card.Read(0x80), 0x21);
    // Read returns the high data port, so a word register such as 1234 shows its upper half, 12.
    EXPECT_EQ(card.Read(0x81), 0x12);
    EXPECT_EQ(card.Read(0x8E), 0xCD);
    EXPECT_EQ(card.Read(0x45), 0x22);
    EXPECT_EQ(card.In(VOICE_SELECT), 5);
    // SELECT reads back the last register selected, which was the 45 just read.
    EXPECT_EQ(card.In(SELECT), 0x45);
}

// A byte written at one address and read at another: memory that repeats
// reaches its cells again above its size, modulo the address bits its banks
// decode; where no bank answers (the fourth of three, or above memory that
// reads ff there) nothing is kept.
TEST(Gf1, SoundMemoryKeepsWhatIsWrittenAndRepeatsAboveItsSize)
{
    // Worked numbers: 1000FF loses its bit 20 and reaches 000FF. With 256 KB, C0123 and 40123 both
    // fall on cell 00123. 300 KB ends at 4B000 but repeats every 80000, so 80005 reaches 00005
    // while 4B000 finds no memory. Where written and read differ and the value is 00, the write
    // must not have strayed into a real cell.
    struct Case {
        const char* card;
        uint32_t written;
        uint32_t read;
        uint8_t value;
    } const CASES[] = {
        {"rev=0a", 0x00000, 0x00000, 0x5A},
        {"rev=0a", 0xFFFFF, 0xFFFFF, 0x5A},
        {"rev=0a", 0x1000FF, 0x000FF, 0x5A},  // 20 address bits decoded
        {"rev=0a,ram=256,ramabove=repeat", 0x3FFFF, 0x3FFFF, 0x5A},
        {"rev=0a,ram=256,ramabove=repeat", 0x40000, 0x00000, 0x5A},
        {"rev=0a,ram=256,ramabove=repeat", 0xC0123, 0x40123, 0x5A},
        {"rev=0a,ram=512,ramabove=repeat", 0x80010, 0x00010, 0x5A},
        {"rev=0a,ram=512,ramabove=repeat", 0x7FFFF, 0xFFFFF, 0x5A},
        {"rev=0a,ram=768,ramabove=repeat", 0xBFFFF, 0xBFFFF, 0x5A},
        {"rev=0a,ram=768,ramabove=repeat", 0xC0000, 0xC0000, 0xFF},
        {"rev=0a,ram=768,ramabove=repeat", 0xC0000, 0x00000, 0x00},
        {"rev=0a,ram=768,ramabove=repeat", 0x00000, 0xC0000, 0xFF},
        {"rev=0a,ram=300,ramabove=repeat", 0x4AFFF, 0x4AFFF, 0x5A},
        {"rev=0a,ram=300,ramabove=repeat", 0x4B000, 0x4B000, 0xFF},
        {"rev=0a,ram=300,ramabove=repeat", 0x80005, 0x00005, 0x5A},
        {"rev=0a,ram=256,ramabove=ff", 0x3FFFF, 0x3FFFF, 0x5A},
        {"rev=0a,ram=256,ramabove=ff", 0x40000, 0x40000, 0xFF},
        {"rev=0a,ram=256,ramabove=ff", 0x40000, 0x00000, 0x00},
        {"rev=0a,ram=0", 0x00000, 0x00000, 0xFF},
        {"rev=0a,ram=0,ramabove=repeat", 0x00000, 0x00000, 0xFF},
        {"none", 0x00000, 0x00000, 0xFF},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.card) + Format(" %x then %x", c.written, c.read));
        Gf1Card card(c.card);
        card.Address(c.written);
        card.Out(MEMORY, 0x5A);
        card.Address(0x12);  // elsewhere and back
        card.Address(c.read);
        EXPECT_EQ(card.In(MEMORY), c.value);
        // Reading directly must agree with the port, so neither can follow its own idea of how
        // addresses repeat.
        EXPECT_EQ(card.card.SoundMemory(c.read), c.value);
    }
}

TEST(Gf1, EachInterruptSourceIsClearedByWhatServesIt)
{
    struct Case {
        const char* what;
        // Acts on the VirtualCard itself, as hardware would, while serve goes through the ports
        // the way a driver does.
        void (*raise)(VirtualCard&);
        uint8_t status;
        void (*serve)(Gf1Card&);
        // What STATUS still shows once serve is done. It is not zero where a source has to
        // survive, such as timer 2 after timer 1 was served.
        uint8_t after;
    };
    // Timers are cleared by dropping their bit in register 45: from 0C, writing 08 leaves 08. A
    // MIDI reset clears the two MIDI bits, so 07 becomes 04. A GF1 reset does the opposite and
    // leaves those two, so FF becomes 03.
    const Case CASES[] = {
        {"playback DMA", [](VirtualCard& c) { c.RaiseDmaDone(false); }, 0x80,
         [](Gf1Card& c) {
             // Both DMA directions share status bit 7. Reading the record register first must
             // neither report the playback transfer nor clear it; the read of 41 does both.
             EXPECT_EQ(c.Read(0x49) & 0x40, 0);
             EXPECT_EQ(c.Read(0x41) & 0x40, 0x40);
         },
         0x00},
        {"record DMA", [](VirtualCard& c) { c.RaiseDmaDone(true); }, 0x80,
         [](Gf1Card& c) { EXPECT_EQ(c.Read(0x49) & 0x40, 0x40); }, 0x00},
        {"MIDI receive", [](VirtualCard& c) { c.ReceiveMidi(0x90); }, 0x02,
         [](Gf1Card& c) {
             // Reading the control port reports the byte without clearing it; fetching the byte is
             // what serves the interrupt.
             EXPECT_EQ(c.In(MIDI_CONTROL), 0x02);
             EXPECT_EQ(c.In(MIDI_DATA), 0x90);
         },
         0x00},
        {"MIDI transmit", [](VirtualCard& c) { c.RaiseInterrupts(0x01); }, 0x01,
         [](Gf1Card& c) {
             EXPECT_EQ(c.In(MIDI_CONTROL), 0x01);
             c.Out(MIDI_DATA, 0xF8);
         },
         0x00},
        {"MIDI status alone clears nothing", [](VirtualCard& c) { c.RaiseInterrupts(0x03); }, 0x03,
         [](Gf1Card& c) { c.In(MIDI_CONTROL); }, 0x03},
        {"MIDI reset", [](VirtualCard& c) { c.RaiseInterrupts(0x07); }, 0x07,
         [](Gf1Card& c) { c.Out(MIDI_CONTROL, 0x03); }, 0x04},
        {"timer 1", [](VirtualCard& c) { c.RaiseInterrupts(0x0C); }, 0x0C, [](Gf1Card& c) { c.Byte(0x45, 0x08); },
         0x08},
        {"timer 2", [](VirtualCard& c) { c.RaiseInterrupts(0x0C); }, 0x0C, [](Gf1Card& c) { c.Byte(0x45, 0x04); },
         0x04},
        {"bit 4 and the rest: only a GF1 reset", [](VirtualCard& c) { c.RaiseInterrupts(0xFF); }, 0xFF,
         [](Gf1Card& c) { c.Byte(0x4C, 0x00); }, 0x03},
        {"bit 4 stays", [](VirtualCard& c) { c.RaiseInterrupts(0x10); }, 0x10,
         [](Gf1Card& c) {
             // Tries the accesses that serve the other sources, one after another, to show that
             // none of them touches bit 4.
             c.Read(0x41);
             c.Read(0x49);
             c.Read(0x8F);
             c.Byte(0x45, 0);
             c.In(MIDI_DATA);
         },
         0x10},
        {"voices, lowest first",
         [](VirtualCard& c) {
             // Raised in the order 9, 2 so that reading voice 2 first proves the sorting. The
             // flags are wave and ramp, and status bits 5 and 6 stand for them: 60 is both.
             c.RaiseVoiceInterrupt(9, true, true);
             c.RaiseVoiceInterrupt(2, false, true);
         },
         0x60,
         [](Gf1Card& c) {
             // The cause bits are inverted: a clear bit 7 means wave and a clear bit 6 means ramp,
             // with the voice in the low five bits. Every read takes one voice off the list, and
             // FF says it is empty.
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
    // Bit 7 is added to the stored value on reading: 20 | 80 = A0. The ramp cause appears the same
    // way in 8D.
    EXPECT_EQ(card.Read(0x80), 0xA0);
    EXPECT_EQ(card.Read(0x8D), 0x80);
    card.Read(0x8F);
    // One read of 8F clears both causes, and the control value written earlier is unchanged.
    EXPECT_EQ(card.Read(0x80), 0x20);
    EXPECT_EQ(card.Read(0x8D), 0x00);
}

}  // namespace
