#include "sim/virtual_card.h"

#include <cstdio>

enum class VirtualCard::Register {
    NONE,
    ADLIB_INDEX,
    ADLIB_READBACK,
    MIX_CONTROL,
    REVISION,
    MIXER_PORT,
    CODEC_INDEX,
    CODEC_DATA,
    CODEC_STATUS,
};

bool CardState::operator==(const CardState& other) const
{
    return mixControl == other.mixControl && adlibIndex == other.adlibIndex &&
           boardControl == other.boardControl && codecIndex == other.codecIndex &&
           codecStatus == other.codecStatus && codecRegisters == other.codecRegisters &&
           codecBusyReadsLeft == other.codecBusyReadsLeft && codecOnesWritten == other.codecOnesWritten &&
           attenuatorSelect == other.attenuatorSelect && attenuator == other.attenuator &&
           stepIndex == other.stepIndex && step == other.step;
}

VirtualCard::VirtualCard() : VirtualCard(CardDescription::Default()) {}

VirtualCard::VirtualCard(const std::string& text)
{
    std::string error;
    if (!CardDescription::Parse(text, &description, &error))
        throw CardError(error);
    PowerUp();
}

VirtualCard::VirtualCard(const CardDescription& card) : description(card)
{
    PowerUp();
}

bool VirtualCard::ParseDescription(const std::string& text, CardDescription* out, std::string* error)
{
    return CardDescription::Parse(text, out, error);
}

void VirtualCard::PowerUp()
{
    state = CardState();
    state.codecRegisters[CODEC_ID_REGISTER] = description.codecId;
    state.codecBusyReadsLeft = description.busyReads;
    if (description.codec == CodecKind::BOARD && description.codecPort != 0) {
        int slot = (description.codecPort - BOARD_CODEC_FIRST_PORT) / BOARD_CODEC_PORT_STEP;
        state.boardControl = static_cast<uint8_t>(BOARD_CONTROL_CODEC_ON | slot);
    }
}

// ---------------------------------------------------------------- the bus

uint8_t VirtualCard::In(uint16_t port, bool interruptsEnabled)
{
    uint8_t value = Read(port);
    Record(PortAccess::IN, port, value, interruptsEnabled);
    return value;
}

void VirtualCard::Out(uint16_t port, uint8_t value, bool interruptsEnabled)
{
    Record(PortAccess::OUT, port, value, interruptsEnabled);
    Write(port, value);
}

void VirtualCard::OutWord(uint16_t port, uint16_t value, bool interruptsEnabled)
{
    Record(PortAccess::OUTW, port, value, interruptsEnabled);
    Write(port, static_cast<uint8_t>(value & 0xFF));
    Write(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void VirtualCard::Record(PortAccess::Kind kind, uint16_t port, uint16_t value, bool interruptsEnabled)
{
    PortAccess access{kind, port, value, interruptsEnabled};
    trace.push_back(access);
    if (traceListener)
        traceListener(access);
}

void VirtualCard::SetTraceListener(std::function<void(const PortAccess&)> listener)
{
    traceListener = std::move(listener);
}

std::string VirtualCard::FormatTraceLine(const PortAccess& access)
{
    static const char* const KIND_NAMES[] = {"in", "out", "outw"};
    char line[40];
    std::snprintf(line, sizeof line, "%s %x %x%s", KIND_NAMES[access.kind], access.port, access.value,
                  access.interruptsEnabled ? "" : " cli");
    return line;
}

// ---------------------------------------------------------------- decoding

std::optional<uint16_t> VirtualCard::CodecPort() const
{
    switch (description.codec) {
    case CodecKind::NONE:
        return std::nullopt;
    case CodecKind::DAUGHTER:
        return description.codecPort;
    case CodecKind::BOARD:
        break;
    }
    if (!(state.boardControl & BOARD_CONTROL_CODEC_ON))
        return std::nullopt;
    return static_cast<uint16_t>(BOARD_CODEC_FIRST_PORT +
                                 BOARD_CODEC_PORT_STEP * (state.boardControl & BOARD_CONTROL_PORT_BITS));
}

VirtualCard::Register VirtualCard::Decode(uint16_t port) const
{
    struct CardPort {
        uint16_t offset;
        Register reg;
    };
    static const CardPort CARD_PORTS[] = {
        {MIX_CONTROL_OFFSET, Register::MIX_CONTROL},
        {ADLIB_READBACK_OFFSET, Register::ADLIB_READBACK},
        {REVISION_OFFSET, Register::REVISION},
        {MIXER_PORT_OFFSET, Register::MIXER_PORT},
    };
    static const Register CODEC_PORTS[] = {Register::CODEC_INDEX, Register::CODEC_DATA, Register::CODEC_STATUS};

    // The CODEC decodes its three ports ahead of the board.
    if (std::optional<uint16_t> codec = CodecPort())
        if (port >= *codec && port - *codec < 3)
            return CODEC_PORTS[port - *codec];
    if (!description.hasCard)
        return Register::NONE;
    if (port == ADLIB_INDEX_PORT)
        return Register::ADLIB_INDEX;
    for (const CardPort& cardPort : CARD_PORTS)
        if (port == description.basePort + cardPort.offset)
            return cardPort.reg;
    return Register::NONE;
}

// ---------------------------------------------------------------- reads

uint8_t VirtualCard::Read(uint16_t port)
{
    switch (Decode(port)) {
    case Register::ADLIB_READBACK:
        if (description.readback == ReadbackKind::LATCH)
            return state.adlibIndex;
        if (description.readback == ReadbackKind::FIXED)
            return description.readbackValue;
        return NO_ANSWER;
    case Register::REVISION:
        return description.revision;
    case Register::MIXER_PORT:
        return ReadMixerPort();
    case Register::CODEC_INDEX:
        return ReadCodecIndex();
    case Register::CODEC_DATA:
        return CodecBusy() ? CODEC_BUSY : state.codecRegisters[state.codecIndex & CODEC_REGISTER_MASK];
    case Register::CODEC_STATUS:
        return CodecBusy() ? CODEC_BUSY : state.codecStatus;
    case Register::NONE:
    case Register::ADLIB_INDEX:  // AdLib status: not modelled, the bus floats
    case Register::MIX_CONTROL:  // write-only
        break;
    }
    return NO_ANSWER;
}

bool VirtualCard::CodecBusy() const
{
    return description.busyForever || state.codecBusyReadsLeft != 0;
}

uint8_t VirtualCard::ReadCodecIndex()
{
    if (CodecBusy()) {
        if (state.codecBusyReadsLeft != 0)
            --state.codecBusyReadsLeft;
        return CODEC_BUSY;
    }
    // The faulty CODEC gives back a written 1 the first time only.
    if (description.answerOnce && state.codecIndex == 1 && state.codecOnesWritten > 1)
        return 0;
    return state.codecIndex;
}

uint8_t VirtualCard::ReadMixerPort() const
{
    // The step mixer's registers read back; the attenuator select port does not.
    if (description.Mixer() == BoardMixer::STEP && state.stepIndex < STEP_REGISTER_COUNT)
        return state.step[state.stepIndex];
    return NO_ANSWER;
}

// ---------------------------------------------------------------- writes

void VirtualCard::Write(uint16_t port, uint8_t value)
{
    switch (Decode(port)) {
    case Register::ADLIB_INDEX:
        state.adlibIndex = value;
        break;
    case Register::MIX_CONTROL:
        state.mixControl = value;
        break;
    case Register::REVISION:
        WriteRevisionPort(value);
        break;
    case Register::MIXER_PORT:
        WriteMixerPort(value);
        break;
    case Register::CODEC_INDEX:
        WriteCodecIndex(value);
        break;
    case Register::CODEC_DATA:
        WriteCodecData(value);
        break;
    case Register::CODEC_STATUS:
        if (!CodecBusy())
            state.codecStatus &= static_cast<uint8_t>(~CODEC_STATUS_INTERRUPT);
        break;
    case Register::NONE:
    case Register::ADLIB_READBACK:  // an emulation register: not modelled
        break;
    }
}

void VirtualCard::WriteRevisionPort(uint8_t value)
{
    switch (description.Mixer()) {
    case BoardMixer::BOARD_CONTROL:
        WriteBoardControl(value);
        break;
    case BoardMixer::ATTENUATOR:
        if (state.attenuatorSelect < ATTENUATOR_REGISTER_COUNT)
            state.attenuator[state.attenuatorSelect] = value;
        break;
    case BoardMixer::STEP:
        state.stepIndex = value;
        break;
    case BoardMixer::NONE:
        break;
    }
}

void VirtualCard::WriteMixerPort(uint8_t value)
{
    switch (description.Mixer()) {
    case BoardMixer::ATTENUATOR:
        state.attenuatorSelect = value;
        break;
    case BoardMixer::STEP:
        if (state.stepIndex < STEP_REGISTER_COUNT)
            state.step[state.stepIndex] = value;
        break;
    case BoardMixer::BOARD_CONTROL:
    case BoardMixer::NONE:
        break;
    }
}

void VirtualCard::WriteBoardControl(uint8_t value)
{
    state.boardControl = value;
    // The board restarts its CODEC at every write; a slow CODEC is busy again.
    if (description.codec == CodecKind::BOARD)
        state.codecBusyReadsLeft = description.busyReads;
}

void VirtualCard::WriteCodecIndex(uint8_t value)
{
    if (CodecBusy())
        return;  // a CODEC that is not ready ignores writes
    state.codecIndex = value & CODEC_INDEX_WRITABLE;
    if (description.answerOnce && state.codecIndex == 1 && state.codecOnesWritten < 2)
        ++state.codecOnesWritten;
}

void VirtualCard::WriteCodecData(uint8_t value)
{
    if (CodecBusy())
        return;
    uint8_t reg = state.codecIndex & CODEC_REGISTER_MASK;
    if (reg == CODEC_ID_REGISTER)
        value = static_cast<uint8_t>((value & 0xF0) | description.codecId);
    state.codecRegisters[reg] = value;
}
