// A register-level model of the card family on a PC's port bus: the card's
// devices and the PC's on one bus (sim/bus.h, which routes every access to its
// device and keeps the trace), one device a file: base_ports (mix control,
// AdLib, latches), board_mixers (revision, board control, the mixers), codec,
// gf1 (registers, sound memory, interrupt sources) and pc_ports (interrupt
// controllers, port 0x61, vectors). What one device does to another (the
// board moving its CODEC, the sources driving PC lines) the card carries over
// after every access.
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

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/base_ports.h"
#include "sim/board_mixers.h"
#include "sim/bus.h"
#include "sim/card_description.h"
#include "sim/card_state.h"
#include "sim/codec.h"
#include "sim/gf1.h"
#include "sim/pc_ports.h"

// Everything on the card, and in the PC around it, that a program can change:
// each device's own state. The state file holds this (and the description it
// was built from).
struct CardState {
    vcard::BasePorts::State base;
    vcard::BoardMixers::State board;
    vcard::Codec::State codec;
    vcard::Gf1::State gf1;
    vcard::PcPorts::State pc;

    bool operator==(const CardState&) const = default;
};

class VirtualCard {
public:
    // The default card: revision 0x0A at 0x220, its CODEC, 1024 KB.
    VirtualCard();
    // A VCARD description ("" the default card, "none" no card). Throws CardError.
    explicit VirtualCard(const std::string& description);
    explicit VirtualCard(const CardDescription& description);
    // A copy keeps the trace and puts its own devices on its own bus.
    VirtualCard(const VirtualCard& other);
    VirtualCard& operator=(const VirtualCard& other);

    // Parses a VCARD description; false with a message in error when it is bad.
    static bool ParseDescription(const std::string& text, CardDescription* out, std::string* error);

    // ------------------------------------------------------------ the bus

    uint8_t In(uint16_t port, bool interruptsEnabled);
    void Out(uint16_t port, uint8_t value, bool interruptsEnabled);
    // One trace entry; on the card the low byte goes to port, the high byte to
    // port + 1, as an 8-bit device sees a word write.
    void OutWord(uint16_t port, uint16_t value, bool interruptsEnabled);

    // ------------------------------------------------------------ the trace

    const std::vector<PortAccess>& Trace() const { return bus.Trace(); }
    void ClearTrace() { bus.ClearTrace(); }
    // Called for every access as it is recorded (the trace file hangs here).
    void SetTraceListener(std::function<void(const PortAccess&)> listener)
    {
        bus.SetTraceListener(std::move(listener));
    }
    // "in 22a aa", "out 32c 12 cli", "outw 324 400": no newline.
    static std::string FormatTraceLine(const PortAccess& access) { return vcard::Bus::FormatTraceLine(access); }

    // ------------------------------------------------------------ registers

    const CardDescription& Description() const { return description; }
    CardState State() const { return {base.state, board.state, codec.state, gf1.state, pc.state}; }

    uint8_t MixControl() const { return base.state.mixControl; }
    uint8_t AdlibIndex() const { return base.state.adlibIndex; }
    uint8_t BoardControl() const { return board.state.boardControl; }
    // Where the CODEC answers now; nothing when it is switched off or absent.
    std::optional<uint16_t> CodecPort() const;
    uint8_t CodecIndex() const { return codec.state.index; }
    uint8_t CodecRegister(uint8_t index) const { return codec.state.registers.at(index); }
    uint8_t CodecStatus() const { return codec.state.status; }
    uint8_t AttenuatorSelect() const { return board.state.attenuatorSelect; }
    uint8_t AttenuatorRegister(uint8_t index) const { return board.state.attenuator.at(index); }
    uint8_t StepIndex() const { return board.state.stepIndex; }
    uint8_t StepRegister(uint8_t index) const { return board.state.step.at(index); }
    uint8_t RegisterControl() const { return base.state.registerControl; }
    uint8_t DmaLatch() const { return base.state.dmaLatch; }
    uint8_t IrqLatch() const { return base.state.irqLatch; }
    uint8_t Jumper() const { return base.state.jumper; }

    // ------------------------------------------------------------ the GF1

    // A global register (0x0E, 0x40 to 0x4F) or a voice register (0x00 to 0x0D).
    uint16_t Gf1Register(uint8_t index) const { return gf1.Register(index); }
    uint16_t VoiceRegister(uint8_t voice, uint8_t index) const { return gf1.state.voices.at(voice).at(index); }
    static bool IsByteRegister(uint8_t index) { return vcard::Gf1::IsByteRegister(index); }
    // The active voices that register 0x0E sets (its low five bits plus one).
    int ActiveVoices() const { return (gf1.state.activeVoices & 0x1F) + 1; }
    uint8_t IrqStatus() const { return gf1.IrqStatus(); }
    uint32_t SoundMemorySize() const { return static_cast<uint32_t>(gf1.state.soundMemory.size()); }
    // A byte of sound memory as the card reads it at this address.
    uint8_t SoundMemory(uint32_t address) const { return gf1.Memory(address); }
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

    // ------------------------------------------------------------ time and sound

    // The PC's clock goes on by this many microseconds. For that time the
    // card plays its synthesizer through the board's mixer path, at the
    // output rate of its active voices, to the audio listener at AUDIO_RATE
    // frames a second (each frame the card's latest); and the PC's timer
    // raises line 0 at each of its ticks (1,193,182 / 65,536 a second), which
    // the BIOS counts at 0040:006C when the processor takes them.
    void Elapse(uint64_t microseconds);
    uint64_t Microseconds() const { return clock.microseconds; }
    static constexpr int AUDIO_RATE = 44100;
    // Each frame as 16-bit samples, full scale at 1.0 of the mixed output.
    void SetAudioListener(std::function<void(int16_t left, int16_t right)> listener)
    {
        audioListener = std::move(listener);
    }
    // The synth's way to the line output on one side, as a factor: nothing
    // while the mix control register has the line output off (but on a
    // board without an Overall output, whose CODEC drives it alone); else the
    // CODEC's GF1 input where a CODEC answers, otherwise the board's own GF1
    // channel, or 1 on a board without a mixer.
    double SynthPathGain(bool right) const;
    // The BIOS's end of a timer interrupt at the master controller: none of
    // the program's accesses, so it is kept off the trace.
    void EndTimerInterrupt();
    // A timer tick still asked for when the program ends: DOS runs on with
    // interrupts enabled and the BIOS takes it.
    void TakeTimerRequest() { pc.state.controllers.Chip(0).requests &= static_cast<uint8_t>(~1); }

    // ------------------------------------------------------------ the PC

    vcard::InterruptControllers& Controllers() { return pc.state.controllers; }
    const vcard::InterruptControllers& Controllers() const { return pc.state.controllers; }
    // The processor takes the interrupt the controllers present: its vector, or -1.
    int Acknowledge() { return pc.state.controllers.Acknowledge(); }
    uint8_t SystemControl() const { return pc.state.systemControl; }
    // The interrupt vector table: segment << 16 | offset.
    uint32_t Vector(uint8_t number) const { return pc.state.vectors[number]; }
    void SetVector(uint8_t number, uint32_t vector) { pc.state.vectors[number] = vector; }
    // What the BIOS leaves in a vector: F000:(number * 16).
    static uint32_t PowerUpVector(uint8_t number) { return vcard::PcPorts::PowerUpVector(number); }

    // ------------------------------------------------------------ the devices

    const vcard::BasePorts& BasePorts() const { return base; }
    const vcard::BoardMixers& Board() const { return board; }
    const vcard::Codec& Codec() const { return codec; }
    const vcard::Gf1& Gf1() const { return gf1; }
    const vcard::PcPorts& Pc() const { return pc; }

    // ------------------------------------------------------------ state file

    // A readable text: the description, then one register or register row a line.
    std::string StateText() const;
    // Replaces the card (description and registers) with the one in text. The
    // trace is kept. Throws CardError naming the line at fault.
    void LoadStateText(const std::string& text);
    void SaveState(const std::string& path) const;  // throws CardError
    void LoadState(const std::string& path);        // throws CardError

private:
    // Each device, in the order its rows appear in the state file.
    std::vector<vcard::Device*> Devices() { return {&base, &board, &codec, &gf1, &pc}; }
    // Maps the devices' ports on the bus.
    void Wire();
    // What one access leaves for the others: where the CODEC answers, whether
    // the board restarted it, which PC lines the card pulls up.
    void Settle();
    void Adopt(const VirtualCard& other);

    // The clock is the PC's, not the card's: it is not kept in the state file.
    struct Clock {
        uint64_t microseconds = 0;
        double audioDue = 0;  // audio frames owed, and card frames owed for the next one
        double cardDue = 0;
        vcard::Gf1::Frame last;
    };

    CardDescription description;
    Clock clock;
    std::function<void(int16_t, int16_t)> audioListener;
    vcard::BasePorts base;
    vcard::BoardMixers board;
    vcard::Codec codec;
    vcard::Gf1 gf1;
    vcard::PcPorts pc;
    vcard::Bus bus;
};
