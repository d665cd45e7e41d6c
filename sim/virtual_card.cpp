#include "sim/virtual_card.h"

#include <cstdio>

enum class VirtualCard::Register {
    NONE,
    ADLIB_INDEX,
    ADLIB_READBACK,
    MIX_CONTROL,
    IRQ_STATUS,
    IRQ_DMA_CONTROL,
    REGISTER_CONTROL,
    REVISION,
    MIXER_PORT,
    MIDI_CONTROL,
    MIDI_DATA,
    GF1_VOICE_SELECT,
    GF1_REGISTER_SELECT,
    GF1_DATA_LOW,
    GF1_DATA_HIGH,
    SOUND_MEMORY,
    CODEC_INDEX,
    CODEC_DATA,
    CODEC_STATUS,
    CONTROLLERS,
    SYSTEM_CONTROL,
};

namespace {

// The voice registers that hold a byte; the others hold 16 bits.
constexpr uint16_t VOICE_BYTE_REGISTERS = 1 << 0x00 | 1 << 0x06 | 1 << 0x07 | 1 << 0x08 | 1 << 0x0C | 1 << 0x0D;
// The globals 0x40 to 0x4F that hold 16 bits: the DMA and sound-memory addresses.
constexpr uint16_t GLOBAL_WORD_REGISTERS = 1 << 0x02 | 1 << 0x03;

bool IsGlobal(uint8_t index) { return index >= GF1_FIRST_GLOBAL && index < GF1_FIRST_GLOBAL + GF1_GLOBALS; }

constexpr uint8_t VOICE_CONTROL = 0x00;
constexpr uint8_t VOLUME_CONTROL = 0x0D;
constexpr uint8_t CODEC_INTERFACE_REGISTER = 9;
constexpr uint8_t CODEC_MODE_CHANGE = 0x40;  // index bit 6: registers 8 and 9 may change
constexpr uint8_t MIDI_RESET = 0x03;
constexpr uint8_t SYSTEM_CONTROL_WRITABLE = 0x0F;  // bits 4 to 7 report, they do not store

}  // namespace

bool CardState::operator==(const CardState& other) const
{
    return mixControl == other.mixControl && adlibIndex == other.adlibIndex &&
           boardControl == other.boardControl && codecIndex == other.codecIndex &&
           codecStatus == other.codecStatus && codecRegisters == other.codecRegisters &&
           codecBusyReadsLeft == other.codecBusyReadsLeft && codecOnesWritten == other.codecOnesWritten &&
           attenuatorSelect == other.attenuatorSelect && attenuator == other.attenuator &&
           stepIndex == other.stepIndex && step == other.step && registerControl == other.registerControl &&
           dmaLatch == other.dmaLatch && irqLatch == other.irqLatch && jumper == other.jumper &&
           gf1RegisterSelect == other.gf1RegisterSelect && gf1VoiceSelect == other.gf1VoiceSelect &&
           gf1ActiveVoices == other.gf1ActiveVoices && gf1Globals == other.gf1Globals &&
           gf1Voices == other.gf1Voices && irqSources == other.irqSources && dmaDone == other.dmaDone &&
           waveIrqs == other.waveIrqs && rampIrqs == other.rampIrqs && midiControl == other.midiControl &&
           midiReceived == other.midiReceived && raiseDone == other.raiseDone &&
           soundMemory == other.soundMemory && controllers == other.controllers &&
           systemControl == other.systemControl && vectors == other.vectors;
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
    if (description.hasCard)
        state.soundMemory.assign(static_cast<size_t>(description.ramKb) * 1024, 0);
    for (int number = 0; number < 256; ++number)
        state.vectors[number] = PowerUpVector(static_cast<uint8_t>(number));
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
    UpdateLines();
    return value;
}

void VirtualCard::Out(uint16_t port, uint8_t value, bool interruptsEnabled)
{
    Record(PortAccess::OUT, port, value, interruptsEnabled);
    Write(port, value);
    UpdateLines();
}

void VirtualCard::OutWord(uint16_t port, uint16_t value, bool interruptsEnabled)
{
    Record(PortAccess::OUTW, port, value, interruptsEnabled);
    Write(port, static_cast<uint8_t>(value & 0xFF));
    Write(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    UpdateLines();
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
        {IRQ_STATUS_OFFSET, Register::IRQ_STATUS},
        {ADLIB_READBACK_OFFSET, Register::ADLIB_READBACK},
        {IRQ_DMA_CONTROL_OFFSET, Register::IRQ_DMA_CONTROL},
        {REGISTER_CONTROL_OFFSET, Register::REGISTER_CONTROL},
        {MIDI_CONTROL_OFFSET, Register::MIDI_CONTROL},
        {MIDI_DATA_OFFSET, Register::MIDI_DATA},
        {GF1_VOICE_SELECT_OFFSET, Register::GF1_VOICE_SELECT},
        {GF1_REG_SELECT_OFFSET, Register::GF1_REGISTER_SELECT},
        {GF1_REG_LOW_OFFSET, Register::GF1_DATA_LOW},
        {GF1_REG_HIGH_OFFSET, Register::GF1_DATA_HIGH},
        {REVISION_OFFSET, Register::REVISION},
        {SOUND_MEMORY_OFFSET, Register::SOUND_MEMORY},
        {MIXER_PORT_OFFSET, Register::MIXER_PORT},
    };
    static const Register CODEC_PORTS[] = {Register::CODEC_INDEX, Register::CODEC_DATA, Register::CODEC_STATUS};

    // The PC's own ports are there with or without a card.
    if (InterruptControllers::Decodes(port))
        return Register::CONTROLLERS;
    if (port == SYSTEM_CONTROL_PORT)
        return Register::SYSTEM_CONTROL;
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
    case Register::IRQ_STATUS:
        return IrqStatus();
    case Register::REGISTER_CONTROL:
        if (!description.registerControlReads)
            return NO_ANSWER;
        return static_cast<uint8_t>(state.registerControl | REGISTER_CONTROL_PRESENT);
    case Register::MIDI_CONTROL:  // the MIDI status: the two MIDI sources
        return static_cast<uint8_t>(state.irqSources & IRQ_MIDI_SOURCES);
    case Register::MIDI_DATA:
        state.irqSources = static_cast<uint8_t>(state.irqSources & ~IRQ_MIDI_RECEIVE);
        return state.midiReceived;
    case Register::GF1_VOICE_SELECT:
        return state.gf1VoiceSelect;
    case Register::GF1_REGISTER_SELECT:
        return state.gf1RegisterSelect;
    case Register::GF1_DATA_LOW:
        return ReadGf1(false);
    case Register::GF1_DATA_HIGH:
        return ReadGf1(true);
    case Register::SOUND_MEMORY:
        return SoundMemory(SoundMemoryAddress());
    case Register::CONTROLLERS:
        return state.controllers.Read(port);
    case Register::SYSTEM_CONTROL:
        return state.systemControl;
    case Register::NONE:
    case Register::ADLIB_INDEX:      // AdLib status: not modelled, the bus floats
    case Register::MIX_CONTROL:      // write-only
    case Register::IRQ_DMA_CONTROL:  // write-only
        break;
    }
    return NO_ANSWER;
}

// ---------------------------------------------------------------- the GF1

bool VirtualCard::IsByteRegister(uint8_t index)
{
    if (index < GF1_VOICE_REGISTERS)
        return VOICE_BYTE_REGISTERS & (1 << index);
    if (IsGlobal(index))
        return !(GLOBAL_WORD_REGISTERS & (1 << (index - GF1_FIRST_GLOBAL)));
    return true;
}

uint16_t VirtualCard::Gf1Register(uint8_t index) const
{
    if (index == GF1_REG_ACTIVE_VOICES)
        return state.gf1ActiveVoices;
    if (IsGlobal(index))
        return state.gf1Globals[index - GF1_FIRST_GLOBAL];
    if (index < GF1_VOICE_REGISTERS)
        return state.gf1Voices[state.gf1VoiceSelect % GF1_VOICES][index];
    return NO_ANSWER;
}

// Where the register written at this index lives: a global, or a register of
// the selected voice (callers pass only indices that have one).
uint16_t& VirtualCard::Gf1Slot(uint8_t index)
{
    if (IsGlobal(index))
        return state.gf1Globals[index - GF1_FIRST_GLOBAL];
    return state.gf1Voices[state.gf1VoiceSelect % GF1_VOICES][index];
}

uint8_t VirtualCard::IrqStatus() const
{
    uint8_t status = state.irqSources;
    if (state.waveIrqs)
        status |= IRQ_WAVETABLE;
    if (state.rampIrqs)
        status |= IRQ_VOLUME_RAMP;
    if (state.dmaDone)
        status |= IRQ_DMA_DONE;
    return status;
}

// The next voice interrupt, lowest voice first: bit 7 clear for a wavetable
// cause, bit 6 clear for a volume-ramp cause. Reading it clears them.
uint8_t VirtualCard::PopVoiceInterrupt()
{
    uint32_t pending = state.waveIrqs | state.rampIrqs;
    if (!pending)
        return GF1_NO_VOICE_IRQ;
    uint8_t voice = 0;
    while (!(pending & (1u << voice)))
        ++voice;
    uint32_t bit = 1u << voice;
    uint8_t value = static_cast<uint8_t>(voice | 0xC0);
    if (state.waveIrqs & bit)
        value &= static_cast<uint8_t>(~0x80);
    if (state.rampIrqs & bit)
        value &= static_cast<uint8_t>(~0x40);
    state.waveIrqs &= ~bit;
    state.rampIrqs &= ~bit;
    return value;
}

uint8_t VirtualCard::ReadGf1(bool high)
{
    uint8_t index = state.gf1RegisterSelect;
    uint8_t reg = index & static_cast<uint8_t>(~GF1_REG_READ);
    if (index >= GF1_REG_READ && reg < GF1_VOICE_REGISTERS) {
        uint8_t voice = state.gf1VoiceSelect % GF1_VOICES;
        uint16_t value = state.gf1Voices[voice][reg];
        uint32_t bit = 1u << voice;
        if ((reg == VOICE_CONTROL && (state.waveIrqs & bit)) || (reg == VOLUME_CONTROL && (state.rampIrqs & bit)))
            value |= GF1_VOICE_IRQ_PENDING;
        if (IsByteRegister(reg))
            return high ? static_cast<uint8_t>(value) : NO_ANSWER;
        return static_cast<uint8_t>(high ? value >> 8 : value);
    }
    if (!high)
        return IsByteRegister(index) ? NO_ANSWER : static_cast<uint8_t>(Gf1Register(index));
    if (index == GF1_REG_IRQ_SOURCE)
        return PopVoiceInterrupt();
    if (index == (GF1_REG_ACTIVE_VOICES | GF1_REG_READ))
        return state.gf1ActiveVoices;
    if (index == GF1_REG_DMA_CONTROL || index == GF1_REG_SAMPLING_CONTROL) {
        // Reading the register ends its terminal-count interrupt.
        uint8_t channel = index == GF1_REG_DMA_CONTROL ? 1 : 2;
        uint8_t value = static_cast<uint8_t>(Gf1Register(index) & ~GF1_DMA_PENDING);
        if (state.dmaDone & channel)
            value |= GF1_DMA_PENDING;
        state.dmaDone = static_cast<uint8_t>(state.dmaDone & ~channel);
        return value;
    }
    if (IsGlobal(index)) {
        uint16_t value = Gf1Register(index);
        return static_cast<uint8_t>(IsByteRegister(index) ? value : value >> 8);
    }
    return NO_ANSWER;
}

void VirtualCard::WriteGf1(bool high, uint8_t value)
{
    uint8_t index = state.gf1RegisterSelect;
    if (index == GF1_REG_ACTIVE_VOICES) {
        if (high)
            state.gf1ActiveVoices = value;
        return;
    }
    if (index >= GF1_VOICE_REGISTERS && !IsGlobal(index))
        return;  // a read index, or no register at all
    uint16_t& slot = Gf1Slot(index);
    if (IsByteRegister(index)) {
        if (!high)
            return;
        slot = value;
        Gf1ByteWritten(index, value);
    } else if (high) {
        slot = static_cast<uint16_t>((slot & 0x00FF) | value << 8);
    } else {
        slot = static_cast<uint16_t>((slot & 0xFF00) | value);
    }
}

// What writing an 8-bit register does beyond holding the value.
void VirtualCard::Gf1ByteWritten(uint8_t index, uint8_t value)
{
    if (index == GF1_REG_TIMER_CONTROL) {
        // A timer's interrupt ends when its enable bit is written clear.
        if (!(value & IRQ_TIMER1))
            state.irqSources = static_cast<uint8_t>(state.irqSources & ~IRQ_TIMER1);
        if (!(value & IRQ_TIMER2))
            state.irqSources = static_cast<uint8_t>(state.irqSources & ~IRQ_TIMER2);
    }
    if (index != GF1_REG_RESET)
        return;
    if (!(value & GF1_RESET_RUN)) {
        // Held in reset, the GF1 forgets every interrupt of its own.
        state.irqSources = static_cast<uint8_t>(state.irqSources & IRQ_MIDI_SOURCES);
        state.dmaDone = 0;
        state.waveIrqs = 0;
        state.rampIrqs = 0;
    }
    if ((value & GF1_RESET_IRQS_ON) && description.raise && !state.raiseDone) {
        state.raiseDone = true;
        RaiseInterrupts(description.raise);
    }
}

uint32_t VirtualCard::SoundMemoryAddress() const
{
    uint32_t high = state.gf1Globals[GF1_REG_MEMORY_HIGH - GF1_FIRST_GLOBAL];
    uint32_t low = state.gf1Globals[GF1_REG_MEMORY_LOW - GF1_FIRST_GLOBAL];
    return (high << 16 | low) & SOUND_MEMORY_ADDRESS_MASK;
}

uint8_t VirtualCard::SoundMemory(uint32_t address) const
{
    return address < state.soundMemory.size() ? state.soundMemory[address] : NO_ANSWER;
}

uint32_t VirtualCard::SoundMemoryLong(uint32_t address) const
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | SoundMemory(address + static_cast<uint32_t>(i));
    return value;
}

void VirtualCard::RaiseInterrupts(uint8_t statusBits)
{
    if (!description.hasCard)
        return;
    state.irqSources = static_cast<uint8_t>(state.irqSources | (statusBits & IRQ_LATCHED_SOURCES));
    if (statusBits & (IRQ_WAVETABLE | IRQ_VOLUME_RAMP))
        RaiseVoiceInterrupt(0, statusBits & IRQ_WAVETABLE, statusBits & IRQ_VOLUME_RAMP);
    if (statusBits & IRQ_DMA_DONE)
        RaiseDmaDone(false);
    UpdateLines();
}

void VirtualCard::RaiseVoiceInterrupt(uint8_t voice, bool wavetable, bool volumeRamp)
{
    if (!description.hasCard)
        return;
    uint32_t bit = 1u << (voice % GF1_VOICES);
    if (wavetable)
        state.waveIrqs |= bit;
    if (volumeRamp)
        state.rampIrqs |= bit;
    UpdateLines();
}

void VirtualCard::RaiseDmaDone(bool record)
{
    if (!description.hasCard)
        return;
    state.dmaDone = static_cast<uint8_t>(state.dmaDone | (record ? 2 : 1));
    UpdateLines();
}

void VirtualCard::ReceiveMidi(uint8_t byte)
{
    if (!description.hasCard)
        return;
    state.midiReceived = byte;
    state.irqSources = static_cast<uint8_t>(state.irqSources | IRQ_MIDI_RECEIVE);
    UpdateLines();
}

// The PC lines the card pulls up now: the GF1's sources on the line of the
// IRQ latch's first code, the MIDI sources on the second's (or the first's,
// when the latch has them share it). Nothing leaves the card until mix
// control bit 3 lets the latches out.
uint16_t VirtualCard::DrivenLines() const
{
    if (!description.hasCard || !(state.mixControl & MIX_CONTROL_LATCHES_ON))
        return 0;
    uint8_t status = IrqStatus();
    bool gf1 = (state.gf1Globals[GF1_REG_RESET - GF1_FIRST_GLOBAL] & GF1_RESET_IRQS_ON) && (status & ~IRQ_MIDI_SOURCES);
    bool midi = status & IRQ_MIDI_SOURCES;
    uint8_t first = state.irqLatch & LATCH_CODE_MASK;
    uint8_t second = (state.irqLatch >> 3) & LATCH_CODE_MASK;
    if (state.irqLatch & LATCH_SHARED) {
        gf1 = gf1 || midi;
        midi = false;
    }
    uint16_t lines = 0;
    if (gf1 && first)
        lines |= static_cast<uint16_t>(1 << IRQ_LINE_OF_CODE[first]);
    if (midi && second)
        lines |= static_cast<uint16_t>(1 << IRQ_LINE_OF_CODE[second]);
    return lines;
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
    case Register::IRQ_DMA_CONTROL:
        WriteIrqDmaControl(value);
        break;
    case Register::REGISTER_CONTROL:
        state.registerControl = value;
        break;
    case Register::MIDI_CONTROL:
        state.midiControl = value;
        if ((value & MIDI_RESET) == MIDI_RESET)
            state.irqSources = static_cast<uint8_t>(state.irqSources & ~IRQ_MIDI_SOURCES);
        break;
    case Register::MIDI_DATA:  // a byte to send: the transmitter is busy again
        state.irqSources = static_cast<uint8_t>(state.irqSources & ~IRQ_MIDI_TRANSMIT);
        break;
    case Register::GF1_VOICE_SELECT:
        state.gf1VoiceSelect = value;
        break;
    case Register::GF1_REGISTER_SELECT:
        state.gf1RegisterSelect = value;
        break;
    case Register::GF1_DATA_LOW:
        WriteGf1(false, value);
        break;
    case Register::GF1_DATA_HIGH:
        WriteGf1(true, value);
        break;
    case Register::SOUND_MEMORY: {
        uint32_t address = SoundMemoryAddress();
        if (address < state.soundMemory.size())
            state.soundMemory[address] = value;
        break;
    }
    case Register::CONTROLLERS:
        state.controllers.Write(port, value);
        break;
    case Register::SYSTEM_CONTROL:
        state.systemControl =
            static_cast<uint8_t>((state.systemControl & ~SYSTEM_CONTROL_WRITABLE) | (value & SYSTEM_CONTROL_WRITABLE));
        break;
    case Register::NONE:
    case Register::ADLIB_READBACK:  // an emulation register: not modelled
    case Register::IRQ_STATUS:      // read-only
        break;
    }
}

// Register control 0: the DMA or the IRQ latch, as mix control bit 6 says;
// 6: the jumper register; anything else reaches nothing kept here.
void VirtualCard::WriteIrqDmaControl(uint8_t value)
{
    if (state.registerControl == REGISTER_CONTROL_JUMPER)
        state.jumper = value;
    else if (state.registerControl != REGISTER_CONTROL_LATCHES)
        return;
    else if (state.mixControl & MIX_CONTROL_IRQ_LATCH)
        state.irqLatch = value;
    else
        state.dmaLatch = value;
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
    // The interface configuration changes only in mode-change state.
    if (reg == CODEC_INTERFACE_REGISTER && !(state.codecIndex & CODEC_MODE_CHANGE))
        return;
    state.codecRegisters[reg] = value;
}
