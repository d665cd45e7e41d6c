// The card's registers as the virtual card models them. The virtual card keeps
// its own constants, apart from the programs' register map, so that it stays an
// independent model of the hardware; the namespace lets the two meet in a test.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace vcard {

// Card ports, as offsets from the base port, and the fixed ones.
constexpr uint16_t MIX_CONTROL_OFFSET = 0x000;
constexpr uint16_t IRQ_STATUS_OFFSET = 0x006;
constexpr uint16_t ADLIB_READBACK_OFFSET = 0x00A;
constexpr uint16_t IRQ_DMA_CONTROL_OFFSET = 0x00B;  // the latches, or the jumper register
constexpr uint16_t REGISTER_CONTROL_OFFSET = 0x00F;
constexpr uint16_t MIDI_CONTROL_OFFSET = 0x100;  // write: control; read: MIDI status
constexpr uint16_t MIDI_DATA_OFFSET = 0x101;
constexpr uint16_t GF1_VOICE_SELECT_OFFSET = 0x102;
constexpr uint16_t GF1_REG_SELECT_OFFSET = 0x103;
constexpr uint16_t GF1_REG_LOW_OFFSET = 0x104;
constexpr uint16_t GF1_REG_HIGH_OFFSET = 0x105;
constexpr uint16_t REVISION_OFFSET = 0x106;  // read: revision; write: board control, or a mixer port
constexpr uint16_t SOUND_MEMORY_OFFSET = 0x107;
constexpr uint16_t MIXER_PORT_OFFSET = 0x506;
constexpr uint16_t ADLIB_INDEX_PORT = 0x388;
constexpr uint16_t SYSTEM_CONTROL_PORT = 0x61;

// Mix control bits the card itself acts on.
constexpr uint8_t MIX_CONTROL_LATCHES_ON = 0x08;  // the IRQ and DMA lines are driven
constexpr uint8_t MIX_CONTROL_IRQ_LATCH = 0x40;   // base+0x0B reaches the IRQ latch, not the DMA latch

// What base+0x0B reaches, by the value of the register control port.
constexpr uint8_t REGISTER_CONTROL_LATCHES = 0;
constexpr uint8_t REGISTER_CONTROL_JUMPER = 6;
constexpr uint8_t REGISTER_CONTROL_PRESENT = 0x02;  // read back set, on boards that read it back

// Latch bits: channel codes in bits 0 to 2 (GF1 / playback) and 3 to 5 (MIDI /
// record); bit 6: the second shares the first's line.
constexpr uint8_t LATCH_CODE_MASK = 0x07;
constexpr uint8_t LATCH_SHARED = 0x40;
// The PC line or DMA channel of each latch code (0: none). The card's IRQ 2
// is pin B4 of the bus, which the AT wires to its line 9.
constexpr uint8_t IRQ_LINE_OF_CODE[8] = {0, 9, 5, 3, 7, 11, 12, 15};
constexpr uint8_t IRQ_NUMBER_OF_CODE[8] = {0, 2, 5, 3, 7, 11, 12, 15};
constexpr uint8_t DMA_CHANNEL_OF_CODE[8] = {0, 1, 3, 5, 6, 7, 0, 0};

// The IRQ status port: what is pending.
constexpr uint8_t IRQ_MIDI_TRANSMIT = 0x01;
constexpr uint8_t IRQ_MIDI_RECEIVE = 0x02;
constexpr uint8_t IRQ_TIMER1 = 0x04;
constexpr uint8_t IRQ_TIMER2 = 0x08;
constexpr uint8_t IRQ_BIT4 = 0x10;  // no source the tools know; only a GF1 reset clears it
constexpr uint8_t IRQ_WAVETABLE = 0x20;
constexpr uint8_t IRQ_VOLUME_RAMP = 0x40;
constexpr uint8_t IRQ_DMA_DONE = 0x80;
constexpr uint8_t IRQ_MIDI_SOURCES = IRQ_MIDI_TRANSMIT | IRQ_MIDI_RECEIVE;
constexpr uint8_t IRQ_LATCHED_SOURCES = IRQ_MIDI_SOURCES | IRQ_TIMER1 | IRQ_TIMER2 | IRQ_BIT4;

// GF1 registers. Voice registers 0x00 to 0x0D act on the selected voice and
// read back at 0x80 to 0x8D; globals 0x40 to 0x4F read back at their own index.
constexpr size_t GF1_VOICES = 32;
constexpr size_t GF1_VOICE_REGISTERS = 14;
constexpr size_t GF1_GLOBALS = 16;
constexpr uint8_t GF1_FIRST_GLOBAL = 0x40;
constexpr uint8_t GF1_REG_READ = 0x80;
constexpr uint8_t GF1_REG_ACTIVE_VOICES = 0x0E;
constexpr uint8_t GF1_REG_IRQ_SOURCE = 0x8F;  // read: the next voice interrupt
constexpr uint8_t GF1_REG_DMA_CONTROL = 0x41;
constexpr uint8_t GF1_REG_MEMORY_LOW = 0x43;   // 16 bits: address bits 0 to 15
constexpr uint8_t GF1_REG_MEMORY_HIGH = 0x44;  // address bits 16 to 23
constexpr uint8_t GF1_REG_TIMER_CONTROL = 0x45;
constexpr uint8_t GF1_REG_SAMPLING_CONTROL = 0x49;
constexpr uint8_t GF1_REG_RESET = 0x4C;
constexpr uint8_t GF1_RESET_RUN = 0x01;                  // 0 holds the GF1 in reset
constexpr uint8_t GF1_RESET_IRQS_ON = 0x04;              // the GF1's own interrupts reach its line
constexpr uint8_t GF1_DMA_PENDING = 0x40;                // registers 0x41 and 0x49, read
constexpr uint8_t GF1_VOICE_IRQ_PENDING = 0x80;          // registers 0x80 and 0x8D, read
constexpr uint8_t GF1_NO_VOICE_IRQ = 0xFF;               // register 0x8F with nothing pending
constexpr uint32_t SOUND_MEMORY_ADDRESS_MASK = 0xFFFFF;  // 1 MB decoded

// CODEC ports, as offsets from the CODEC port.
constexpr uint16_t CODEC_INDEX_OFFSET = 0;
constexpr uint16_t CODEC_DATA_OFFSET = 1;
constexpr uint16_t CODEC_STATUS_OFFSET = 2;
constexpr uint16_t CODEC_PORT_COUNT = 3;

constexpr uint8_t CODEC_BUSY = 0x80;            // index port bit 7: the CODEC is not ready
constexpr uint8_t CODEC_INDEX_WRITABLE = 0x7F;  // bit 7 of the index port is read-only
constexpr uint8_t CODEC_REGISTER_MASK = 0x1F;   // the index's low five bits select a register
constexpr uint8_t CODEC_ID_REGISTER = 12;       // low four bits: identification, read-only
constexpr uint8_t CODEC_STATUS_INTERRUPT = 0x01;

constexpr uint8_t BOARD_CONTROL_CODEC_ON = 0x40;
constexpr uint8_t BOARD_CONTROL_PORT_BITS = 0x0F;
// The board CODEC's ports: 0x30C + 0x10 * n, for n from the board control value.
constexpr uint16_t BOARD_CODEC_FIRST_PORT = 0x30C;
constexpr uint16_t BOARD_CODEC_PORT_STEP = 0x10;
constexpr uint16_t BOARD_CODEC_PORT_COUNT = 16;

constexpr size_t CODEC_REGISTER_COUNT = 32;
constexpr size_t ATTENUATOR_REGISTER_COUNT = 0x30;
constexpr size_t STEP_REGISTER_COUNT = 0x30;

// The PC/AT's interrupt controllers.
constexpr uint16_t PIC_MASTER_COMMAND = 0x20;
constexpr uint16_t PIC_MASTER_DATA = 0x21;
constexpr uint16_t PIC_SLAVE_COMMAND = 0xA0;
constexpr uint16_t PIC_SLAVE_DATA = 0xA1;
constexpr uint8_t PIC_CASCADE_LINE = 2;  // the master's input from the slave
// What the BIOS leaves masked: lines 3, 4, 5 and 7 at the master, 10, 11, 12
// and 15 at the slave.
constexpr uint8_t PIC_MASTER_POWER_UP_MASK = 0xB8;
constexpr uint8_t PIC_SLAVE_POWER_UP_MASK = 0x9C;

// What a port that nothing drives reads.
constexpr uint8_t NO_ANSWER = 0xFF;

}  // namespace vcard
