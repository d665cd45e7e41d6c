// A register-level model of the card family on a PC's port bus.
//
// The card answers at its base port (mix control, AdLib read-back, revision and
// board control register, attenuator and step mixer ports), at the AdLib index
// port 0x388, and its CODEC at the CODEC port (index, data, status). Every port
// that nothing answers reads 0xFF and swallows writes. Every access is recorded
// in the trace, with the state of the interrupt flag at that moment.
//
// The card is a plain object: no globals. sim/attach.h puts one on the host's
// port bus; a test PC can put one on its port hooks the same way.
#pragma once

#include <stdint.h>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/card_description.h"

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

    CardDescription description;
    CardState state;
    std::vector<PortAccess> trace;
    std::function<void(const PortAccess&)> traceListener;
};
