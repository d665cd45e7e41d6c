// A register-level model of the card family on a PC's port bus.
//
// The card answers at its base port (mix control, AdLib read-back, IRQ status,
// the DMA and IRQ latches and the jumper register behind base+0x0B, the
// register control port, revision and board control register, attenuator and
// step mixer ports), at the GF1's ports (MIDI, voice and register select, data
// low and high, sound memory), at the AdLib index port 0x388, and its CODEC
// at the CODEC port (index, data, status). Around it sits what the tools
// reach of the PC: the two interrupt controllers, which the card's IRQ lines
// drive through its latches, the system control port 0x61 and the interrupt
// vector table. Every port that nothing answers reads 0xFF and swallows
// writes. Every access is recorded in the trace, with the state of the
// interrupt flag at that moment.
//
// The card is a plain object: no globals. hostmain/attach.h puts one on the
// host's port bus; a test PC can put one on its port hooks the same way, and
// take the card's interrupts with Acknowledge().
#pragma once

#include <stdint.h>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/card_description.h"
#include "sim/interrupt_controllers.h"

// A bad description, state file or trace file.
class CardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PortAccess {
    enum Kind { IN, OUT, OUTW } kind;
    uint16_t port;
    uint16_t value;
    bool interruptsEnabled;

    bool operator==(const PortAccess& other) const
    {
        return kind == other.kind && port == other.port && value == other.value &&
               interruptsEnabled == other.interruptsEnabled;
    }
};

// Card ports, as offsets from the base port, and the fixed ones.
constexpr uint16_t MIX_CONTROL_OFFSET = 0x000;
constexpr uint16_t ADLIB_READBACK_OFFSET = 0x00A;
constexpr uint16_t REVISION_OFFSET = 0x106;  // read: revision; write: board control, or a mixer port
constexpr uint16_t MIXER_PORT_OFFSET = 0x506;
constexpr uint16_t ADLIB_INDEX_PORT = 0x388;
constexpr uint16_t IRQ_STATUS_OFFSET = 0x006;
constexpr uint16_t IRQ_DMA_CONTROL_OFFSET = 0x00B;  // the latches, or the jumper register
constexpr uint16_t REGISTER_CONTROL_OFFSET = 0x00F;
constexpr uint16_t MIDI_CONTROL_OFFSET = 0x100;  // write: control; read: MIDI status
constexpr uint16_t MIDI_DATA_OFFSET = 0x101;
constexpr uint16_t GF1_VOICE_SELECT_OFFSET = 0x102;
constexpr uint16_t GF1_REG_SELECT_OFFSET = 0x103;
constexpr uint16_t GF1_REG_LOW_OFFSET = 0x104;
constexpr uint16_t GF1_REG_HIGH_OFFSET = 0x105;
constexpr uint16_t SOUND_MEMORY_OFFSET = 0x107;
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
constexpr uint8_t GF1_RESET_RUN = 0x01;         // 0 holds the GF1 in reset
constexpr uint8_t GF1_RESET_IRQS_ON = 0x04;     // the GF1's own interrupts reach its line
constexpr uint8_t GF1_DMA_PENDING = 0x40;       // registers 0x41 and 0x49, read
constexpr uint8_t GF1_VOICE_IRQ_PENDING = 0x80; // registers 0x80 and 0x8D, read
constexpr uint8_t GF1_NO_VOICE_IRQ = 0xFF;      // register 0x8F with nothing pending
constexpr uint32_t SOUND_MEMORY_ADDRESS_MASK = 0xFFFFF;  // 1 MB decoded

// CODEC ports, as offsets from the CODEC port.
constexpr uint16_t CODEC_INDEX_OFFSET = 0;
constexpr uint16_t CODEC_DATA_OFFSET = 1;
constexpr uint16_t CODEC_STATUS_OFFSET = 2;

constexpr uint8_t CODEC_BUSY = 0x80;           // index port bit 7: the CODEC is not ready
constexpr uint8_t CODEC_INDEX_WRITABLE = 0x7F;  // bit 7 of the index port is read-only
constexpr uint8_t CODEC_REGISTER_MASK = 0x1F;   // the index's low five bits select a register
constexpr uint8_t CODEC_ID_REGISTER = 12;       // low four bits: identification, read-only
constexpr uint8_t CODEC_STATUS_INTERRUPT = 0x01;

constexpr uint8_t BOARD_CONTROL_CODEC_ON = 0x40;
constexpr uint8_t BOARD_CONTROL_PORT_BITS = 0x0F;

constexpr size_t CODEC_REGISTER_COUNT = 32;
constexpr size_t ATTENUATOR_REGISTER_COUNT = 0x30;
constexpr size_t STEP_REGISTER_COUNT = 0x30;

constexpr uint8_t NO_ANSWER = 0xFF;

// Everything on the card that a program can change. The state file holds this
// (and the description it was built from).
struct CardState {
    uint8_t mixControl = 0;
    uint8_t adlibIndex = 0;
    uint8_t boardControl = 0;

    uint8_t codecIndex = 0;
    uint8_t codecStatus = 0;
    std::array<uint8_t, CODEC_REGISTER_COUNT> codecRegisters{};
    uint32_t codecBusyReadsLeft = 0;  // busy fault: index reads still to see bit 7 set
    uint8_t codecOnesWritten = 0;     // answer-once fault: writes of index 1 so far (up to 2)

    uint8_t attenuatorSelect = 0;
    std::array<uint8_t, ATTENUATOR_REGISTER_COUNT> attenuator{};

    uint8_t stepIndex = 0;
    std::array<uint8_t, STEP_REGISTER_COUNT> step{};

    // Behind base+0x0B and base+0x0F.
    uint8_t registerControl = 0;
    uint8_t dmaLatch = 0;
    uint8_t irqLatch = 0;
    uint8_t jumper = 0;

    // The GF1. 8-bit registers hold their byte; 16-bit ones take their low
    // byte at base+0x104 and their high byte at base+0x105.
    uint8_t gf1RegisterSelect = 0;
    uint8_t gf1VoiceSelect = 0;
    uint8_t gf1ActiveVoices = 0;                      // register 0x0E
    std::array<uint16_t, GF1_GLOBALS> gf1Globals{};   // registers 0x40 to 0x4F
    std::array<std::array<uint16_t, GF1_VOICE_REGISTERS>, GF1_VOICES> gf1Voices{};
    uint8_t irqSources = 0;   // IRQ_LATCHED_SOURCES raised and not yet cleared
    uint8_t dmaDone = 0;      // bit 0 playback, bit 1 record: terminal count seen
    uint32_t waveIrqs = 0;    // voices with a wavetable interrupt pending
    uint32_t rampIrqs = 0;    // voices with a volume-ramp interrupt pending
    uint8_t midiControl = 0;
    uint8_t midiReceived = 0;  // what the MIDI data port reads
    bool raiseDone = false;    // the description's raise= sources have fired
    std::vector<uint8_t> soundMemory;

    // The PC around the card.
    InterruptControllers controllers;
    uint8_t systemControl = 0x30;
    std::array<uint32_t, 256> vectors{};  // segment in the high half, offset in the low

    bool operator==(const CardState& other) const;
    bool operator!=(const CardState& other) const { return !(*this == other); }
};

class VirtualCard {
public:
    // The default card: revision 0x0A at 0x220, its CODEC, 1024 KB.
    VirtualCard();
    // A VCARD description ("" the default card, "none" no card). Throws CardError.
    explicit VirtualCard(const std::string& description);
    explicit VirtualCard(const CardDescription& description);

    // Parses a VCARD description; false with a message in error when it is bad.
    static bool ParseDescription(const std::string& text, CardDescription* out, std::string* error);

    // ------------------------------------------------------------ the bus

    uint8_t In(uint16_t port, bool interruptsEnabled);
    void Out(uint16_t port, uint8_t value, bool interruptsEnabled);
    // One trace entry; on the card the low byte goes to port, the high byte to
    // port + 1, as an 8-bit device sees a word write.
    void OutWord(uint16_t port, uint16_t value, bool interruptsEnabled);

    // ------------------------------------------------------------ the trace

    const std::vector<PortAccess>& Trace() const { return trace; }
    void ClearTrace() { trace.clear(); }
    // Called for every access as it is recorded (the trace file hangs here).
    void SetTraceListener(std::function<void(const PortAccess&)> listener);
    // "in 22a aa", "out 32c 12 cli", "outw 324 400": no newline.
    static std::string FormatTraceLine(const PortAccess& access);

    // ------------------------------------------------------------ registers

    const CardDescription& Description() const { return description; }
    const CardState& State() const { return state; }

    uint8_t MixControl() const { return state.mixControl; }
    uint8_t AdlibIndex() const { return state.adlibIndex; }
    uint8_t BoardControl() const { return state.boardControl; }
    // Where the CODEC answers now; nothing when it is switched off or absent.
    std::optional<uint16_t> CodecPort() const;
    uint8_t CodecIndex() const { return state.codecIndex; }
    uint8_t CodecRegister(uint8_t index) const { return state.codecRegisters.at(index); }
    uint8_t CodecStatus() const { return state.codecStatus; }
    uint8_t AttenuatorSelect() const { return state.attenuatorSelect; }
    uint8_t AttenuatorRegister(uint8_t index) const { return state.attenuator.at(index); }
    uint8_t StepIndex() const { return state.stepIndex; }
    uint8_t StepRegister(uint8_t index) const { return state.step.at(index); }
    uint8_t RegisterControl() const { return state.registerControl; }
    uint8_t DmaLatch() const { return state.dmaLatch; }
    uint8_t IrqLatch() const { return state.irqLatch; }
    uint8_t Jumper() const { return state.jumper; }

    // ------------------------------------------------------------ the GF1

    // A global register (0x0E, 0x40 to 0x4F) or a voice register (0x00 to 0x0D).
    uint16_t Gf1Register(uint8_t index) const;
    uint16_t VoiceRegister(uint8_t voice, uint8_t index) const { return state.gf1Voices.at(voice).at(index); }
    static bool IsByteRegister(uint8_t index);
    // The active voices that register 0x0E sets (its low five bits plus one).
    int ActiveVoices() const { return (state.gf1ActiveVoices & 0x1F) + 1; }
    uint8_t IrqStatus() const;
    uint32_t SoundMemorySize() const { return static_cast<uint32_t>(state.soundMemory.size()); }
    // A byte of sound memory as the card reads it: 0xFF beyond the memory.
    uint8_t SoundMemory(uint32_t address) const;
    // A little-endian 32-bit value in sound memory, as the tools keep them.
    uint32_t SoundMemoryLong(uint32_t address) const;

    // Interrupt sources, as a test or the description's raise= sets them off
    // (a card that is not there raises nothing). RaiseInterrupts takes IRQ
    // status bits: wavetable and volume-ramp raise voice 0, DMA done the
    // playback channel. What clears each: reading register 0x41 (playback)
    // or 0x49 (record) the DMA's; the MIDI data port read, a byte written to
    // it or a MIDI reset the MIDI receiver's and transmitter's; register 0x45
    // with the timer's bit clear a timer's; reading register 0x8F a voice's;
    // a GF1 reset (register 0x4C bit 0 clear) all the GF1's own, bit 4 too.
    void RaiseInterrupts(uint8_t statusBits);
    void RaiseVoiceInterrupt(uint8_t voice, bool wavetable, bool volumeRamp);
    void RaiseDmaDone(bool record);
    void ReceiveMidi(uint8_t byte);

    // ------------------------------------------------------------ the PC

    InterruptControllers& Controllers() { return state.controllers; }
    const InterruptControllers& Controllers() const { return state.controllers; }
    // The processor takes the interrupt the controllers present: its vector, or -1.
    int Acknowledge() { return state.controllers.Acknowledge(); }
    uint8_t SystemControl() const { return state.systemControl; }
    // The interrupt vector table: segment << 16 | offset.
    uint32_t Vector(uint8_t number) const { return state.vectors[number]; }
    void SetVector(uint8_t number, uint32_t vector) { state.vectors[number] = vector; }
    // What the BIOS leaves in a vector: F000:(number * 16).
    static uint32_t PowerUpVector(uint8_t number) { return 0xF0000000u | static_cast<uint32_t>(number) << 4; }

    // ------------------------------------------------------------ state file

    // A readable text: the description, then one register or register row a line.
    std::string StateText() const;
    // Replaces the card (description and registers) with the one in text. The
    // trace is kept. Throws CardError naming the line at fault.
    void LoadStateText(const std::string& text);
    void SaveState(const std::string& path) const;  // throws CardError
    void LoadState(const std::string& path);        // throws CardError

private:
    enum class Register;

    void PowerUp();
    Register Decode(uint16_t port) const;
    uint8_t Read(uint16_t port);
    void Write(uint16_t port, uint8_t value);
    void Record(PortAccess::Kind kind, uint16_t port, uint16_t value, bool interruptsEnabled);

    bool CodecBusy() const;
    uint8_t ReadCodecIndex();
    void WriteCodecIndex(uint8_t value);
    void WriteCodecData(uint8_t value);
    void WriteBoardControl(uint8_t value);
    void WriteRevisionPort(uint8_t value);
    void WriteMixerPort(uint8_t value);
    uint8_t ReadMixerPort() const;

    uint16_t& Gf1Slot(uint8_t index);
    uint8_t ReadGf1(bool high);
    void WriteGf1(bool high, uint8_t value);
    void Gf1ByteWritten(uint8_t index, uint8_t value);
    uint8_t PopVoiceInterrupt();
    uint32_t SoundMemoryAddress() const;
    void WriteIrqDmaControl(uint8_t value);
    uint16_t DrivenLines() const;
    void UpdateLines() { state.controllers.SetLines(DrivenLines()); }

    CardDescription description;
    CardState state;
    std::vector<PortAccess> trace;
    std::function<void(const PortAccess&)> traceListener;
};
