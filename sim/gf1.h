// The GF1: its voice and global registers behind the register select and data
// ports, the sound memory at base+0x107, the MIDI ports, and its interrupt
// sources with the IRQ status port that shows them.
#pragma once

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sim/card_description.h"
#include "sim/device.h"
#include "sim/registers.h"

namespace vcard {

class Gf1 : public Device {
public:
    // 8-bit registers hold their byte; 16-bit ones take their low byte at
    // base+0x104 and their high byte at base+0x105.
    struct State {
        uint8_t registerSelect = 0;
        uint8_t voiceSelect = 0;
        uint8_t activeVoices = 0;                     // register 0x0E
        std::array<uint16_t, GF1_GLOBALS> globals{};  // registers 0x40 to 0x4F
        std::array<std::array<uint16_t, GF1_VOICE_REGISTERS>, GF1_VOICES> voices{};
        uint8_t irqSources = 0;  // IRQ_LATCHED_SOURCES raised and not yet cleared
        uint8_t dmaDone = 0;     // bit 0 playback, bit 1 record: terminal count seen
        uint32_t waveIrqs = 0;   // voices with a wavetable interrupt pending
        uint32_t rampIrqs = 0;   // voices with a volume-ramp interrupt pending
        uint8_t midiControl = 0;
        uint8_t midiReceived = 0;  // what the MIDI data port reads
        bool raiseDone = false;    // the description's raise= sources have fired
        std::vector<uint8_t> soundMemory;

        bool operator==(const State&) const = default;
    };

    explicit Gf1(const CardDescription& description);

    static bool IsByteRegister(uint8_t index);
    // A global register (0x0E, 0x40 to 0x4F) or a voice register (0x00 to 0x0D).
    uint16_t Register(uint8_t index) const;
    uint8_t IrqStatus() const;
    // Whether the GF1's own sources, and the MIDI's, want their lines now.
    bool Gf1Asks() const;
    bool MidiAsks() const { return IrqStatus() & IRQ_MIDI_SOURCES; }

    // A byte of sound memory as the card reads it (see CardDescription::ramRepeats).
    uint8_t Memory(uint32_t address) const;

    // One output frame of the synthesizer, before the board's mixer path:
    // each of the active voices' interpolated sample at its volume and pan
    // (1.0 a voice at full volume and full scale), summed; the running voices
    // move on by their frequency. Nothing while the GF1 is held in reset or
    // its DAC is off. A stopped voice keeps sounding the sample it stopped at,
    // at its volume.
    struct Frame {
        double left = 0;
        double right = 0;
    };
    Frame RenderFrame();
    // Frames a second at the active-voice count (14 to 32 voices).
    double OutputRate() const;

    void RaiseInterrupts(uint8_t statusBits);
    void RaiseVoiceInterrupt(uint8_t voice, bool wavetable, bool volumeRamp);
    void RaiseDmaDone(bool record);
    void ReceiveMidi(uint8_t byte);

    void MapPorts(Bus& bus) override;
    uint8_t Read(uint16_t port) override;
    void Write(uint16_t port, uint8_t value) override;
    void Rows(StateRows& rows) override;
    // The free-block pool in sound memory, and the registers.
    std::string ReportPool() const;
    std::string Report() const;
    // The raise= fault, for the list of faults.
    std::string RaiseText() const;

    State state;

private:
    uint16_t& Slot(uint8_t index);
    uint8_t ReadData(bool high);
    void WriteData(bool high, uint8_t value);
    void ByteWritten(uint8_t index, uint8_t value);
    uint8_t PopVoiceInterrupt();
    double VoiceSample(const std::array<uint16_t, GF1_VOICE_REGISTERS>& voice) const;
    void MoveVoice(uint8_t voice);
    uint32_t MemoryAddress() const;
    // The cell an address reaches, or nothing where no memory answers.
    std::optional<uint32_t> Cell(uint32_t address) const;

    CardDescription description;
};

}  // namespace vcard
