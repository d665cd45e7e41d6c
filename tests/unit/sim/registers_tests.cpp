// The programs' register map and the virtual card's own constants, kept apart
// on purpose, meet here: the ports and bits both name must be the same, or
// the card would model another card than the one the programs drive.
#include <gtest/gtest.h>

#include "card/card_registers.h"
#include "sim/registers.h"

namespace {

// One pair to compare: the same port, bit mask or register index as each header defines it. Both
// sides are held as uint32_t, so 8-bit masks and 16-bit ports such as 0x388 fit in one table.
struct Same {
    // Printed only on a mismatch, to tell which row failed.
    const char* name;
    uint32_t programs;
    uint32_t card;
};

// A row shows that the two headers agree, not that the value is right: the same mistake in both
// would pass. A constant is checked only if it has a row here, so one that is added to both
// headers needs a new row as well.
TEST(Registers, TheProgramsMapAndTheCardModelAgree)
{
    // Rows need not be one name to one name. The voices row joins two card bits, because the
    // programs test both voice causes with one mask while the card raises wavetable and volume
    // ramp interrupts separately. Changing either card bit alone therefore breaks that row.
    const Same CASES[] = {
        {"mix control", CardPorts::MIX_CONTROL, vcard::MIX_CONTROL_OFFSET},
        {"IRQ status", CardPorts::IRQ_STATUS, vcard::IRQ_STATUS_OFFSET},
        {"AdLib read-back", CardPorts::ADLIB_READBACK, vcard::ADLIB_READBACK_OFFSET},
        {"IRQ/DMA control", CardPorts::IRQ_DMA_CONTROL, vcard::IRQ_DMA_CONTROL_OFFSET},
        {"register control", CardPorts::REGISTER_CONTROL, vcard::REGISTER_CONTROL_OFFSET},
        {"MIDI control", CardPorts::MIDI_CONTROL, vcard::MIDI_CONTROL_OFFSET},
        {"MIDI data", CardPorts::MIDI_DATA, vcard::MIDI_DATA_OFFSET},
        {"voice select", CardPorts::VOICE_SELECT, vcard::GF1_VOICE_SELECT_OFFSET},
        {"register select", CardPorts::REGISTER_SELECT, vcard::GF1_REG_SELECT_OFFSET},
        {"data low", CardPorts::DATA_LOW, vcard::GF1_REG_LOW_OFFSET},
        {"data high", CardPorts::DATA_HIGH, vcard::GF1_REG_HIGH_OFFSET},
        {"board", CardPorts::BOARD, vcard::REVISION_OFFSET},
        {"sound memory", CardPorts::SOUND_MEMORY, vcard::SOUND_MEMORY_OFFSET},
        {"mixer", CardPorts::MIXER, vcard::MIXER_PORT_OFFSET},
        {"AdLib index", FixedPorts::ADLIB_INDEX, vcard::ADLIB_INDEX_PORT},
        {"CODEC data", CodecPorts::DATA, vcard::CODEC_DATA_OFFSET},
        {"CODEC status", CodecPorts::STATUS, vcard::CODEC_STATUS_OFFSET},
        {"latches on", MixControl::LATCHES_ON, vcard::MIX_CONTROL_LATCHES_ON},
        {"IRQ latch selected", MixControl::IRQ_LATCH, vcard::MIX_CONTROL_IRQ_LATCH},
        {"register control: latches", RegisterControl::LATCHES, vcard::REGISTER_CONTROL_LATCHES},
        {"register control: jumper", RegisterControl::JUMPER, vcard::REGISTER_CONTROL_JUMPER},
        {"register control: present", RegisterControl::PRESENT, vcard::REGISTER_CONTROL_PRESENT},
        {"latch: shared", Latch::SHARED, vcard::LATCH_SHARED},
        {"IRQ status: MIDI", IrqStatus::MIDI, vcard::IRQ_MIDI_SOURCES},
        {"IRQ status: timer 1", IrqStatus::TIMER1, vcard::IRQ_TIMER1},
        {"IRQ status: timer 2", IrqStatus::TIMER2, vcard::IRQ_TIMER2},
        {"IRQ status: voices", IrqStatus::VOICES, vcard::IRQ_WAVETABLE | vcard::IRQ_VOLUME_RAMP},
        {"IRQ status: DMA", IrqStatus::DMA, vcard::IRQ_DMA_DONE},
        {"board control: CODEC on", BoardControl::CODEC_ON, vcard::BOARD_CONTROL_CODEC_ON},
        {"board control: first CODEC port", BoardControl::ADDRESS_BASE, vcard::BOARD_CODEC_FIRST_PORT},
        {"CODEC busy", CodecIndex::BUSY, vcard::CODEC_BUSY},
        {"CODEC identification", CodecRegister::MODE_ID, vcard::CODEC_ID_REGISTER},
        {"GF1 active voices", Gf1Register::ACTIVE_VOICES, vcard::GF1_REG_ACTIVE_VOICES},
        {"GF1 DMA control", Gf1Register::DMA_CONTROL, vcard::GF1_REG_DMA_CONTROL},
        {"GF1 memory low", Gf1Register::MEMORY_LOW, vcard::GF1_REG_MEMORY_LOW},
        {"GF1 memory high", Gf1Register::MEMORY_HIGH, vcard::GF1_REG_MEMORY_HIGH},
        {"GF1 timer control", Gf1Register::TIMER_CONTROL, vcard::GF1_REG_TIMER_CONTROL},
        {"GF1 sampling control", Gf1Register::SAMPLING_CONTROL, vcard::GF1_REG_SAMPLING_CONTROL},
        {"GF1 reset", Gf1Register::RESET, vcard::GF1_REG_RESET},
        {"GF1 read", Gf1Register::READ, vcard::GF1_REG_READ},
        {"GF1 IRQ source", Gf1Register::IRQ_SOURCE, vcard::GF1_REG_IRQ_SOURCE},
        {"GF1 running", Gf1ResetRegister::RUN, vcard::GF1_RESET_RUN},
        {"GF1 DMA pending", Gf1DmaControl::PENDING, vcard::GF1_DMA_PENDING},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run lists all the pairs that
    // disagree. The name has to be streamed, since each failure would otherwise point at this same
    // line.
    for (const Same& c : CASES)
        EXPECT_EQ(c.programs, c.card) << c.name;
}

}  // namespace
