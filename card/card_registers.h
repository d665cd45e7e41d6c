// The card's registers as the tools drive them: every port once, by its
// offset from the base port (ULTRASND) or from the CODEC port (ULTRA16), and
// a namespace per register for its bits and values. Write-only registers are
// kept in shadow bytes by their users and always written whole.
#pragma once

#include <stdint.h>

// ---------------------------------------------------------------- ports

// Offsets from the base port. Where one port reaches several registers, the
// register namespaces below say when each is reached.
namespace CardPorts {
constexpr uint16_t MIX_CONTROL = 0x000;    // write: MixControl
constexpr uint16_t IRQ_STATUS = 0x006;     // read: IrqStatus
constexpr uint16_t TIMER_CONTROL = 0x008;  // write: the number of an AdlibTimer register
constexpr uint16_t TIMER_DATA = 0x009;     // write: its value; read: not looked at
constexpr uint16_t ADLIB_READBACK =
    0x00A;  // read: the index last written to FixedPorts::ADLIB_INDEX; write: an emulation register
constexpr uint16_t IRQ_DMA_CONTROL = 0x00B;    // write: Latch or Jumper, as RegisterControl and MixControl select
constexpr uint16_t EMULATION_DATA = 0x00C;     // emulation register: written its start value; a read is not looked at
constexpr uint16_t EMULATION_CONTROL = 0x00E;  // emulation register: written its start value
constexpr uint16_t REGISTER_CONTROL = 0x00F;   // write and read: RegisterControl
constexpr uint16_t MIDI_CONTROL = 0x100;       // write: MidiControl; read: MidiStatus
constexpr uint16_t MIDI_DATA = 0x101;          // read: the MIDI byte received
constexpr uint16_t VOICE_SELECT =
    0x102;  // write: the voice the Gf1Register voice registers act on; read: a settling delay
constexpr uint16_t REGISTER_SELECT = 0x103;  // write: the Gf1Register number that DATA_LOW and DATA_HIGH reach
constexpr uint16_t DATA_LOW = 0x104;   // word write: a 16-bit GF1 register (low byte here, high byte at DATA_HIGH)
constexpr uint16_t DATA_HIGH = 0x105;  // write and read: an 8-bit GF1 register
// Read: the board's revision byte, on every board. Write, as the board's row
// of BOARDS (card/boards.h) says: its board control register (BoardControl),
// the attenuator's data, or the step mixer's register number.
constexpr uint16_t BOARD = 0x106;
constexpr uint16_t SOUND_MEMORY = 0x107;  // write and read: the byte at the GF1's sound-memory address
// Write: the attenuator's register number, or the step mixer's data, on the
// boards whose row of BOARDS names that driver.
constexpr uint16_t MIXER = 0x506;
}  // namespace CardPorts

// Ports at fixed addresses.
namespace FixedPorts {
// The AdLib-compatible index port. Write: an AdLib register number, which the
// card echoes at CardPorts::ADLIB_READBACK.
constexpr uint16_t ADLIB_INDEX = 0x388;
}  // namespace FixedPorts

// Offsets from the CODEC port, which is itself the index port (CodecIndex).
namespace CodecPorts {
constexpr uint16_t DATA = 1;    // write and read: the CodecRegister the index selects
constexpr uint16_t STATUS = 2;  // read: the CODEC's status; a write clears it
}  // namespace CodecPorts

// ---------------------------------------------------------------- registers at the base port

// Mix control (CardPorts::MIX_CONTROL, write-only): the line input, the line
// output and the microphone switches, and where IRQ_DMA_CONTROL lands.
namespace MixControl {
constexpr uint8_t LINE_IN_OFF = 0x01;
constexpr uint8_t LINE_OUT_OFF = 0x02;  // the overall output
constexpr uint8_t MIC_IN_ON = 0x04;
constexpr uint8_t LATCHES_ON = 0x08;     // the latches drive their IRQ and DMA lines; always set
constexpr uint8_t SEPARATE_IRQS = 0x10;  // the two ULTRASND IRQs differ
constexpr uint8_t IRQ_LATCH = 0x40;      // IRQ_DMA_CONTROL reaches the IRQ latch, not the DMA latch
}  // namespace MixControl

// IRQ status (CardPorts::IRQ_STATUS, read-only): the sources pending; 0 when
// none is left.
namespace IrqStatus {
constexpr uint8_t MIDI = 0x03;  // transmit and receive; MidiStatus tells which
constexpr uint8_t TIMER1 = 0x04;
constexpr uint8_t TIMER2 = 0x08;
constexpr uint8_t VOICES = 0x60;  // wavetable and volume ramp; Gf1IrqSource tells which voice
constexpr uint8_t DMA = 0x80;     // terminal count; Gf1DmaControl tells which transfer
}  // namespace IrqStatus

// AdLib timer registers (number at CardPorts::TIMER_CONTROL, value at
// TIMER_DATA).
namespace AdlibTimer {
constexpr uint8_t FLAGS = 4;           // the timers' control and flags
constexpr uint8_t CLEAR_FLAGS = 0x80;  // written to FLAGS: the timer flags cleared
}  // namespace AdlibTimer

// Register control (CardPorts::REGISTER_CONTROL). Write: what IRQ_DMA_CONTROL
// reaches. Read: the value written, with PRESENT set on boards that have it;
// a bus without a card reads 0xFF.
namespace RegisterControl {
constexpr uint8_t LATCHES = 0;
constexpr uint8_t CLEAR = 5;  // written first in the latch sequence
constexpr uint8_t JUMPER = 6;
constexpr uint8_t TEST = 0x20;
constexpr uint8_t PRESENT = 0x02;
}  // namespace RegisterControl

// The DMA and IRQ latches (CardPorts::IRQ_DMA_CONTROL with RegisterControl
// LATCHES; MixControl::IRQ_LATCH picks the one): the first channel's or line's
// code in bits 0 to 2, the second's in bits 3 to 5.
namespace Latch {
constexpr uint8_t SECOND_SHIFT = 3;
constexpr uint8_t SHARED = 0x40;           // both numbers the same: one line, one channel
constexpr uint8_t DMA_FIRST_WRITE = 0x80;  // set in the first of the DMA latch's two writes
}  // namespace Latch

// The jumper register (CardPorts::IRQ_DMA_CONTROL with RegisterControl JUMPER,
// write-only).
namespace Jumper {
constexpr uint8_t FIXED = 0x02;     // always written set
constexpr uint8_t JOYSTICK = 0x04;  // the joystick port enabled
}  // namespace Jumper

// MIDI control (CardPorts::MIDI_CONTROL, write).
namespace MidiControl {
constexpr uint8_t RESET = 3;
constexpr uint8_t RUN = 0;
}  // namespace MidiControl

// MIDI status (CardPorts::MIDI_CONTROL, read).
namespace MidiStatus {
constexpr uint8_t TRANSMIT = 0x01;  // ready for the next byte
constexpr uint8_t RECEIVE = 0x02;   // a byte waits at CardPorts::MIDI_DATA
}  // namespace MidiStatus

// Board control (CardPorts::BOARD on the boards whose row of BOARDS has
// boardControl, write-only): the
// CODEC on the board switched on at a port from 0x30C in steps of 0x10, and
// the width of its two DMA channels.
namespace BoardControl {
constexpr uint8_t CODEC_ON = 0x40;
constexpr uint8_t DMA1_HIGH = 0x20;  // the first DMA channel is a 16-bit one
constexpr uint8_t DMA2_HIGH = 0x10;
constexpr uint16_t ADDRESS_BASE = 0x30C;  // the CODEC's address bits (0 to 3) count 0x10 steps from here
constexpr uint16_t CODEC_FIRST_PORT = 0x300;
constexpr uint16_t CODEC_LAST_PORT = 0x3F0;
constexpr int16_t LAST_8BIT_DMA = 3;

constexpr bool InCodecWindow(uint16_t port) { return port >= CODEC_FIRST_PORT && port <= CODEC_LAST_PORT; }
}  // namespace BoardControl

// The board control value for a CODEC port and two DMA channels: the CODEC
// switched on and its address bits only for a port in the window.
constexpr uint8_t BoardControlValue(uint16_t codecPort, int16_t dma1, int16_t dma2)
{
    uint8_t value = 0;
    if (BoardControl::InCodecWindow(codecPort)) {
        // Below 0x30C the subtraction wraps and sets every address bit.
        uint16_t addressBits = static_cast<uint16_t>(codecPort - BoardControl::ADDRESS_BASE) >> 4;
        value = static_cast<uint8_t>(BoardControl::CODEC_ON | addressBits);
    }
    if (dma1 > BoardControl::LAST_8BIT_DMA)
        value |= BoardControl::DMA1_HIGH;
    if (dma2 > BoardControl::LAST_8BIT_DMA)
        value |= BoardControl::DMA2_HIGH;
    return value;
}

// ---------------------------------------------------------------- the CODEC

// The CODEC's index port (the CODEC port itself). Write: a register number, with
// MODE_CHANGE while the interface register is changed. Read: the number
// written, BUSY set while the CODEC cannot be reached.
namespace CodecIndex {
constexpr uint8_t MODE_CHANGE = 0x40;
constexpr uint8_t BUSY = 0x80;
}  // namespace CodecIndex

// CODEC register numbers (at CodecPorts::DATA, once selected). Each level
// register's right side follows its left one.
namespace CodecRegister {
constexpr uint8_t GF1_LEFT = 0x02;
constexpr uint8_t CD_LEFT = 0x04;
constexpr uint8_t DIGITAL_LEFT = 0x06;
constexpr uint8_t INTERFACE = 9;  // CodecInterface
constexpr uint8_t MODE_ID = 12;   // CodecModeId
constexpr uint8_t LINE_LEFT = 0x12;
constexpr uint8_t MIC = 0x1A;  // one register
}  // namespace CodecRegister

// The level registers: a code in the low bits, counted down from the top of
// the range, and the side's mute.
namespace CodecLevel {
constexpr uint8_t MUTE = 0x80;
}  // namespace CodecLevel

// Interface configuration (CodecRegister::INTERFACE), written in mode-change
// state.
namespace CodecInterface {
constexpr uint8_t START = 0x08;
constexpr uint8_t SINGLE_DMA = 0x04;  // one channel plays and records
}  // namespace CodecInterface

// Mode and identification (CodecRegister::MODE_ID). Write: the mode bits.
// Read: the identification in the low bits; 0 or ID_MASK when nothing answers.
namespace CodecModeId {
constexpr uint8_t START = 0x40;
constexpr uint8_t ID_MASK = 0x0F;
}  // namespace CodecModeId

// ---------------------------------------------------------------- the board mixers

// The attenuator (DRIVER_ATTENUATOR): register number at CardPorts::MIXER,
// value at CardPorts::BOARD. Each channel has four registers from its group
// number on: left and right control, then left and right attenuation.
namespace Attenuator {
constexpr uint8_t CONTROLS = 0;
constexpr uint8_t ATTENUATION = 2;
constexpr uint8_t CONTROL_OFF = 0;
constexpr uint8_t LEFT_ON = 1;  // control values of an enabled side
constexpr uint8_t RIGHT_ON = 2;
constexpr uint8_t AT_0_DB = 127;  // attenuation, two units per dB below it
}  // namespace Attenuator

// The step mixer (DRIVER_STEP_MIXER): register number at CardPorts::BOARD,
// value at CardPorts::MIXER. A channel register holds the left step in bits
// 5 to 7 and the right step in bits 1 to 3; the microphone's one step sits in
// bits 1 and 2.
namespace StepMixer {
constexpr uint8_t LEFT_SHIFT = 5;
constexpr uint8_t RIGHT_SHIFT = 1;
constexpr uint8_t KEEP_RIGHT_ONLY = 0x1F;
constexpr uint8_t KEEP_LEFT_ONLY = 0xF1;
constexpr uint8_t INIT_REGISTER = 4;  // cleared by the init tool
}  // namespace StepMixer

// ---------------------------------------------------------------- the GF1

// GF1 register numbers (at CardPorts::REGISTER_SELECT; 8-bit values at
// DATA_HIGH, 16-bit ones at DATA_LOW). Voice registers 0x00 to 0x0D act on the
// voice at CardPorts::VOICE_SELECT and are read at READ | their number; the
// others are read at their own number.
namespace Gf1Register {
constexpr uint8_t VOICE_CONTROL = 0x00;  // Gf1VoiceControl
constexpr uint8_t FREQUENCY = 0x01;      // 16 bits
constexpr uint8_t START_HIGH = 0x02;     // 16 bits, and the next three: start and end address
constexpr uint8_t START_LOW = 0x03;
constexpr uint8_t END_HIGH = 0x04;
constexpr uint8_t END_LOW = 0x05;
constexpr uint8_t RAMP_RATE = 0x06;
constexpr uint8_t RAMP_START = 0x07;
constexpr uint8_t RAMP_END = 0x08;
constexpr uint8_t VOLUME = 0x09;        // 16 bits
constexpr uint8_t CURRENT_HIGH = 0x0A;  // 16 bits, and the next: current address
constexpr uint8_t CURRENT_LOW = 0x0B;
constexpr uint8_t PAN = 0x0C;
constexpr uint8_t VOLUME_CONTROL = 0x0D;  // Gf1VolumeControl
constexpr uint8_t ACTIVE_VOICES = 0x0E;   // Gf1ActiveVoices
constexpr uint8_t DMA_CONTROL = 0x41;     // Gf1DmaControl
constexpr uint8_t MEMORY_LOW = 0x43;      // 16 bits: sound-memory address bits 0 to 15
constexpr uint8_t MEMORY_HIGH = 0x44;     // address bits 16 to 23
constexpr uint8_t TIMER_CONTROL = 0x45;   // Gf1TimerControl
constexpr uint8_t TIMER1_COUNT = 0x46;
constexpr uint8_t TIMER2_COUNT = 0x47;
constexpr uint8_t SAMPLING_CONTROL = 0x49;  // Gf1DmaControl
constexpr uint8_t RESET = 0x4C;             // Gf1ResetRegister
constexpr uint8_t READ = 0x80;              // ORed into a voice register's number: read it
constexpr uint8_t IRQ_SOURCE = 0x8F;        // read-only: Gf1IrqSource
}  // namespace Gf1Register

// The reset register.
namespace Gf1ResetRegister {
constexpr uint8_t HOLD = 0;  // the GF1 held in reset
constexpr uint8_t RUN = 0x01;
constexpr uint8_t DAC_ON = 0x02;
constexpr uint8_t RUNNING = 0x07;  // running, DAC on, the GF1's interrupts out
}  // namespace Gf1ResetRegister

// Active voices: the number of voices less one, with FIXED set.
namespace Gf1ActiveVoices {
constexpr uint8_t FIXED = 0xC0;
}  // namespace Gf1ActiveVoices

// The DMA control and sampling control registers, read: a transfer's terminal
// count seen.
namespace Gf1DmaControl {
constexpr uint8_t PENDING = 0x40;
}  // namespace Gf1DmaControl

// Timer control: a timer's interrupt is enabled by its bit and ends when the
// bit is written clear.
namespace Gf1TimerControl {
constexpr uint8_t TIMER1 = 0x04;
constexpr uint8_t TIMER2 = 0x08;
}  // namespace Gf1TimerControl

// The voice interrupt source (read-only): the voice in bits 0 to 4, NOT_WAVE
// clear for a wavetable cause, NOT_RAMP clear for a volume-ramp cause, both
// set when none is left.
namespace Gf1IrqSource {
constexpr uint8_t VOICE = 0x1F;
constexpr uint8_t NOT_RAMP = 0x40;
constexpr uint8_t NOT_WAVE = 0x80;
}  // namespace Gf1IrqSource

// Voice control (written at VOICE_CONTROL, read at READ | VOICE_CONTROL).
namespace Gf1VoiceControl {
constexpr uint8_t STOP = 0x03;  // stopped, and held there
constexpr uint8_t LOOPING = 0x08;
constexpr uint8_t IRQ_ON = 0x20;
}  // namespace Gf1VoiceControl

// Volume control (written at VOLUME_CONTROL, read at READ | VOLUME_CONTROL).
namespace Gf1VolumeControl {
constexpr uint8_t STOP = 0x03;
constexpr uint8_t ROLLOVER = 0x04;
constexpr uint8_t LOOPING = 0x08;
}  // namespace Gf1VolumeControl
