#include "sim/gf1.h"

#include <cmath>

#include "sim/bus.h"
#include "sim/report_text.h"
#include "standin/text.h"

namespace vcard {

namespace {

// The voice registers that hold a byte; the others hold 16 bits.
constexpr uint16_t VOICE_BYTE_REGISTERS = 1 << 0x00 | 1 << 0x06 | 1 << 0x07 | 1 << 0x08 | 1 << 0x0C | 1 << 0x0D;
// The globals 0x40 to 0x4F that hold 16 bits: the DMA and sound-memory addresses.
constexpr uint16_t GLOBAL_WORD_REGISTERS = 1 << 0x02 | 1 << 0x03;

bool IsGlobal(uint8_t index) { return index >= GF1_FIRST_GLOBAL && index < GF1_FIRST_GLOBAL + GF1_GLOBALS; }

constexpr uint8_t VOICE_CONTROL = 0x00;
constexpr uint8_t FREQUENCY = 0x01;
constexpr uint8_t START_HIGH = 0x02;
constexpr uint8_t END_HIGH = 0x04;
constexpr uint8_t VOLUME = 0x09;
constexpr uint8_t CURRENT_HIGH = 0x0A;
constexpr uint8_t PAN = 0x0C;
constexpr uint8_t VOLUME_CONTROL = 0x0D;

// Voice control bits.
constexpr uint16_t VOICE_STOPPED = 0x01;
constexpr uint16_t VOICE_STOP = 0x02;
constexpr uint16_t VOICE_16BIT = 0x04;
constexpr uint16_t VOICE_LOOP = 0x08;
constexpr uint16_t VOICE_BIDIRECTIONAL = 0x10;
constexpr uint16_t VOICE_WAVE_IRQ = 0x20;
constexpr uint16_t VOICE_DOWN = 0x40;

constexpr uint8_t GF1_RESET_DAC = 0x02;
// Register 0x0E holds the count less one in its low five bits; fewer than 14 count as 14.
int ActiveVoiceCount(uint8_t activeVoices)
{
    int voices = (activeVoices & 0x1F) + 1;
    return voices < 14 ? 14 : voices;
}
// The output clock: one frame takes 1.619695497 microseconds a voice.
constexpr double MICROSECONDS_PER_VOICE = 1.619695497;
// Addresses are counted in 1/512 samples: a 20-bit sample address over a
// 9-bit fraction.
constexpr int FRACTION_BITS = 9;
constexpr uint32_t FRACTION = 1u << FRACTION_BITS;

// An address register pair (high, low) as a position in 1/512 samples:
// high bits 12-0 are address bits 19-7, low bits 15-9 address bits 6-0,
// low bits 8-0 the fraction.
uint32_t Position(uint16_t high, uint16_t low) { return uint32_t{high & 0x1FFFu} << 16 | low; }
uint16_t PositionHigh(uint32_t position) { return static_cast<uint16_t>(position >> 16 & 0x1FFF); }
uint16_t PositionLow(uint32_t position) { return static_cast<uint16_t>(position); }

// Volume bits 15-4 on a log scale: 256 steps an octave, 0 silent.
double VolumeGain(uint16_t volume)
{
    int level = volume >> 4;
    return level == 0 ? 0.0 : std::exp2((level - 0xFFF) / 256.0);
}
constexpr uint8_t MIDI_RESET = 0x03;

const char* const IRQ_SOURCE_NAMES[8] = {"MIDI transmit", "MIDI receive", "timer 1",     "timer 2",
                                         "bit 4",         "wavetable",    "volume ramp", "DMA done"};
const char* const RESET_BITS[8] = {"running", "DAC on", "interrupts on", nullptr, nullptr, nullptr, nullptr, nullptr};

std::string VoiceList(uint32_t voices)
{
    // Lists the numbers of the set bits in decimal, lowest first: 5 gives "0 2", and 0 gives
    // "none".
    std::string text;
    for (int voice = 0; voice < 32; ++voice)
        if (voices & (1u << voice))
            text += Format("%s%d", text.empty() ? "" : " ", voice);
    return text.empty() ? "none" : text;
}

// The smallest power of two that holds size: how much of the address the
// memory's banks decode.
uint32_t DecodedSize(uint32_t size)
{
    // 768 KB (C0000) gives 100000, while an exact power of two gives itself. The size must not
    // exceed 80000000, beyond which the shift would reach 0 and the loop would not end.
    uint32_t decoded = 1;
    while (decoded < size)
        decoded <<= 1;
    return decoded;
}

}  // namespace

Gf1::Gf1(const CardDescription& card) : description(card)
{
    // Without a card the memory stays empty, and Cell then finds no byte at any address. The cast
    // widens the size before it is multiplied.
    if (description.hasCard)
        state.soundMemory.assign(static_cast<size_t>(description.ramKb) * 1024, 0);
}

// ---------------------------------------------------------------- ports

// The IRQ status port, the MIDI and register ports, the sound-memory port.
void Gf1::MapPorts(Bus& bus)
{
    if (!description.hasCard)
        return;
    bus.Map(static_cast<uint16_t>(description.basePort + IRQ_STATUS_OFFSET), 1, this);
    // One range from the MIDI control port up to the high data port, both included, hence the + 1.
    // A port added to the mapping needs its own case in Read and Write, as their default is the
    // sound-memory port.
    bus.Map(static_cast<uint16_t>(description.basePort + MIDI_CONTROL_OFFSET),
            GF1_REG_HIGH_OFFSET - MIDI_CONTROL_OFFSET + 1, this);
    bus.Map(static_cast<uint16_t>(description.basePort + SOUND_MEMORY_OFFSET), 1, this);
}

uint8_t Gf1::Read(uint16_t port)
{
    switch (port - description.basePort) {
    case IRQ_STATUS_OFFSET:
        return IrqStatus();
    case MIDI_CONTROL_OFFSET:  // the MIDI status: the two MIDI sources
        return static_cast<uint8_t>(state.irqSources & IRQ_MIDI_SOURCES);
    case MIDI_DATA_OFFSET:
        // Reading the byte ends the receive interrupt, but the byte stays, so a second read
        // returns it again.
        state.irqSources = static_cast<uint8_t>(state.irqSources & ~IRQ_MIDI_RECEIVE);
        return state.midiReceived;
    case GF1_VOICE_SELECT_OFFSET:
        return state.voiceSelect;
    case GF1_REG_SELECT_OFFSET:
        return state.registerSelect;
    case GF1_REG_LOW_OFFSET:
        return ReadData(false);
    case GF1_REG_HIGH_OFFSET:
        return ReadData(true);
    default:
        return Memory(MemoryAddress());
    }
}

void Gf1::Write(uint16_t port, uint8_t value)
{
    switch (port - description.basePort) {
    case IRQ_STATUS_OFFSET:  // read-only
        break;
    case MIDI_CONTROL_OFFSET:
        state.midiControl = value;
        // Both bits of MIDI_RESET must be set; a control byte with just one of them leaves the
        // MIDI interrupts pending.
        if ((value & MIDI_RESET) == MIDI_RESET)
            state.irqSources = static_cast<uint8_t>(state.irqSources & ~IRQ_MIDI_SOURCES);
        break;
    case MIDI_DATA_OFFSET:  // a byte to send: the transmitter is busy again
        state.irqSources = static_cast<uint8_t>(state.irqSources & ~IRQ_MIDI_TRANSMIT);
        break;
    case GF1_VOICE_SELECT_OFFSET:
        // Kept as written, so that the port reads back the same value; the voice number is reduced
        // modulo GF1_VOICES where it is used.
        state.voiceSelect = value;
        break;
    case GF1_REG_SELECT_OFFSET:
        state.registerSelect = value;
        break;
    case GF1_REG_LOW_OFFSET:
        WriteData(false, value);
        break;
    case GF1_REG_HIGH_OFFSET:
        WriteData(true, value);
        break;
    default:
        // A write to an address that no cell answers is lost. The address does not move on after
        // an access, so a program has to set it again for the next byte.
        if (std::optional<uint32_t> cell = Cell(MemoryAddress()))
            state.soundMemory[*cell] = value;
        break;
    }
}

// ---------------------------------------------------------------- registers

bool Gf1::IsByteRegister(uint8_t index)
{
    // Bit n of the mask stands for register n: 06 is a byte register, 01 is not.
    if (index < GF1_VOICE_REGISTERS)
        return VOICE_BYTE_REGISTERS & (1 << index);
    if (IsGlobal(index))
        return !(GLOBAL_WORD_REGISTERS & (1 << (index - GF1_FIRST_GLOBAL)));
    // Indices with no register of their own count as bytes, so a read of their low half gives
    // NO_ANSWER.
    return true;
}

uint16_t Gf1::Register(uint8_t index) const
{
    // A plain look-up of the stored value: it neither merges pending interrupt bits nor clears
    // any, unlike ReadData, and so suits the reports.
    if (index == GF1_REG_ACTIVE_VOICES)
        return state.activeVoices;
    if (IsGlobal(index))
        return state.globals[index - GF1_FIRST_GLOBAL];
    if (index < GF1_VOICE_REGISTERS)
        return state.voices[state.voiceSelect % GF1_VOICES][index];
    return NO_ANSWER;
}

// Where the register written at this index lives: a global, or a register of
// the selected voice (callers pass only indices that have one).
uint16_t& Gf1::Slot(uint8_t index)
{
    if (IsGlobal(index))
        return state.globals[index - GF1_FIRST_GLOBAL];
    return state.voices[state.voiceSelect % GF1_VOICES][index];
}

uint8_t Gf1::ReadData(bool high)
{
    uint8_t index = state.registerSelect;
    uint8_t reg = index & static_cast<uint8_t>(~GF1_REG_READ);
    // Voice registers are read at their own number with GF1_REG_READ added, which is taken off
    // again to find the slot.
    if (index >= GF1_REG_READ && reg < GF1_VOICE_REGISTERS) {
        uint8_t voice = state.voiceSelect % GF1_VOICES;
        uint16_t value = state.voices[voice][reg];
        uint32_t bit = 1u << voice;
        // The pending bit goes into the copy being returned, not into the stored register. Reading
        // it here does not end the interrupt; PopVoiceInterrupt or a reset does.
        if ((reg == VOICE_CONTROL && (state.waveIrqs & bit)) || (reg == VOLUME_CONTROL && (state.rampIrqs & bit)))
            value |= GF1_VOICE_IRQ_PENDING;
        // A byte register answers on the high data port; its low half has nothing to give.
        if (IsByteRegister(reg))
            return high ? static_cast<uint8_t>(value) : NO_ANSWER;
        return static_cast<uint8_t>(high ? value >> 8 : value);
    }
    if (!high)
        return IsByteRegister(index) ? NO_ANSWER : static_cast<uint8_t>(Register(index));
    // Low reads have already returned, so a program that reads both halves takes just one
    // interrupt off.
    if (index == GF1_REG_IRQ_SOURCE)
        return PopVoiceInterrupt();
    if (index == (GF1_REG_ACTIVE_VOICES | GF1_REG_READ))
        return state.activeVoices;
    if (index == GF1_REG_DMA_CONTROL || index == GF1_REG_SAMPLING_CONTROL) {
        // Reading the register ends its terminal-count interrupt.
        uint8_t channel = index == GF1_REG_DMA_CONTROL ? 1 : 2;
        // The pending bit comes from dmaDone and not from what was written. With dmaDone at 3,
        // reading DMA control shows the bit and leaves 2, so the sampling interrupt is still
        // pending.
        uint8_t value = static_cast<uint8_t>(Register(index) & ~GF1_DMA_PENDING);
        if (state.dmaDone & channel)
            value |= GF1_DMA_PENDING;
        state.dmaDone = static_cast<uint8_t>(state.dmaDone & ~channel);
        return value;
    }
    if (IsGlobal(index)) {
        uint16_t value = Register(index);
        return static_cast<uint8_t>(IsByteRegister(index) ? value : value >> 8);
    }
    return NO_ANSWER;
}

void Gf1::WriteData(bool high, uint8_t value)
{
    uint8_t index = state.registerSelect;
    // Held in a field of its own, outside the voices and globals, and written through the high
    // port; a low write has no effect.
    if (index == GF1_REG_ACTIVE_VOICES) {
        if (high)
            state.activeVoices = value;
        return;
    }
    if (index >= GF1_VOICE_REGISTERS && !IsGlobal(index))
        return;  // a read index, or no register at all
    // Each half of a 16-bit register is written alone and keeps the other: high 12 and then low 34
    // give 1234, and so does the reverse order.
    uint16_t& slot = Slot(index);
    if (IsByteRegister(index)) {
        if (!high)
            return;
        slot = value;
        ByteWritten(index, value);
    } else if (high) {
        slot = static_cast<uint16_t>((slot & 0x00FF) | value << 8);
    } else {
        slot = static_cast<uint16_t>((slot & 0xFF00) | value);
    }
}

// What writing an 8-bit register does beyond holding the value.
void Gf1::ByteWritten(uint8_t index, uint8_t value)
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
    // The MIDI sources survive because the mask keeps them. Voice registers, other globals and
    // sound memory are not touched by a reset.
    if (!(value & GF1_RESET_RUN)) {
        // Held in reset, the GF1 forgets every interrupt of its own.
        state.irqSources = static_cast<uint8_t>(state.irqSources & IRQ_MIDI_SOURCES);
        state.dmaDone = 0;
        state.waveIrqs = 0;
        state.rampIrqs = 0;
    }
    // Comes after the reset branch, so a value that holds the GF1 in reset but turns interrupts on
    // still leaves the raised ones pending. raiseDone is a row of the state file, so a card raises
    // them once even across several runs.
    if ((value & GF1_RESET_IRQS_ON) && description.raise && !state.raiseDone) {
        state.raiseDone = true;
        RaiseInterrupts(description.raise);
    }
}

// ---------------------------------------------------------------- interrupt sources

uint8_t Gf1::IrqStatus() const
{
    // The voice and DMA bits are worked out from their own fields on each call, so they vanish as
    // soon as the last cause is cleared.
    uint8_t status = state.irqSources;
    if (state.waveIrqs)
        status |= IRQ_WAVETABLE;
    if (state.rampIrqs)
        status |= IRQ_VOLUME_RAMP;
    if (state.dmaDone)
        status |= IRQ_DMA_DONE;
    return status;
}

// True when a source other than MIDI is pending and the reset register has interrupts turned on.
// IrqStatus shows the sources whether they are turned on or not.
bool Gf1::Gf1Asks() const
{
    return (state.globals[GF1_REG_RESET - GF1_FIRST_GLOBAL] & GF1_RESET_IRQS_ON) && (IrqStatus() & ~IRQ_MIDI_SOURCES);
}

// The next voice interrupt, lowest voice first: bit 7 clear for a wavetable
// cause, bit 6 clear for a volume-ramp cause. Reading it clears them.
uint8_t Gf1::PopVoiceInterrupt()
{
    uint32_t pending = state.waveIrqs | state.rampIrqs;
    // The search below needs at least one set bit to stop at.
    if (!pending)
        return GF1_NO_VOICE_IRQ;
    uint8_t voice = 0;
    while (!(pending & (1u << voice)))
        ++voice;
    uint32_t bit = 1u << voice;
    // Starts with both cause bits set, meaning no cause. For voice 3 the value is C3; a wavetable
    // cause alone makes it 43, a ramp alone 83, and both together 03.
    uint8_t value = static_cast<uint8_t>(voice | 0xC0);
    if (state.waveIrqs & bit)
        value &= static_cast<uint8_t>(~0x80);
    if (state.rampIrqs & bit)
        value &= static_cast<uint8_t>(~0x40);
    state.waveIrqs &= ~bit;
    state.rampIrqs &= ~bit;
    return value;
}

// Sources latched in irqSources are set there; voice and DMA causes go to the fields their read
// registers clear. Voice causes are given to voice 0, and the DMA cause to the DMA control side,
// not to sampling.
void Gf1::RaiseInterrupts(uint8_t statusBits)
{
    state.irqSources = static_cast<uint8_t>(state.irqSources | (statusBits & IRQ_LATCHED_SOURCES));
    if (statusBits & (IRQ_WAVETABLE | IRQ_VOLUME_RAMP))
        RaiseVoiceInterrupt(0, statusBits & IRQ_WAVETABLE, statusBits & IRQ_VOLUME_RAMP);
    if (statusBits & IRQ_DMA_DONE)
        RaiseDmaDone(false);
}

void Gf1::RaiseVoiceInterrupt(uint8_t voice, bool wavetable, bool volumeRamp)
{
    // The modulo wraps a voice number that is too high and keeps the shift within range.
    uint32_t bit = 1u << (voice % GF1_VOICES);
    if (wavetable)
        state.waveIrqs |= bit;
    if (volumeRamp)
        state.rampIrqs |= bit;
}

// 1 stands for DMA control and 2 for sampling control, the same bits that ReadData tests and
// clears.
void Gf1::RaiseDmaDone(bool record) { state.dmaDone = static_cast<uint8_t>(state.dmaDone | (record ? 2 : 1)); }

// Holds a single byte: one that arrives before the last was read replaces it.
void Gf1::ReceiveMidi(uint8_t byte)
{
    state.midiReceived = byte;
    state.irqSources = static_cast<uint8_t>(state.irqSources | IRQ_MIDI_RECEIVE);
}

// ---------------------------------------------------------------- sound memory

uint32_t Gf1::MemoryAddress() const
{
    // High 0001 and low 0020 join to 10020 before the mask is applied.
    uint32_t high = state.globals[GF1_REG_MEMORY_HIGH - GF1_FIRST_GLOBAL];
    uint32_t low = state.globals[GF1_REG_MEMORY_LOW - GF1_FIRST_GLOBAL];
    return (high << 16 | low) & SOUND_MEMORY_ADDRESS_MASK;
}

// Memory that repeats decodes only the address bits its banks need, so an
// address reaches the cell at the address modulo that decoded size; where the
// decoded size is more than the memory (three banks of four), nothing answers.
std::optional<uint32_t> Gf1::Cell(uint32_t address) const
{
    // With 256 KB that repeats, address 40010 is masked with 3FFFF and reaches cell 10. With 768
    // KB the decoded size is 100000, so D0000 keeps its value, lies past the end and has no cell.
    uint32_t size = static_cast<uint32_t>(state.soundMemory.size());
    if (description.ramRepeats && size != 0)
        address &= DecodedSize(size) - 1;
    if (address >= size)
        return std::nullopt;
    return address;
}

uint8_t Gf1::Memory(uint32_t address) const
{
    std::optional<uint32_t> cell = Cell(address);
    return cell ? state.soundMemory[*cell] : NO_ANSWER;
}

// ---------------------------------------------------------------- the voices

double Gf1::OutputRate() const { return 1e6 / (MICROSECONDS_PER_VOICE * ActiveVoiceCount(state.activeVoices)); }

// The voice's 8-bit sample at its position, interpolated towards the next
// one, as -1.0 to 1.0. 16-bit voices are not modelled: they sound nothing.
double Gf1::VoiceSample(const std::array<uint16_t, GF1_VOICE_REGISTERS>& voice) const
{
    if (voice[VOICE_CONTROL] & VOICE_16BIT)
        return 0;
    uint32_t position = Position(voice[CURRENT_HIGH], voice[CURRENT_HIGH + 1]);
    uint32_t address = position >> FRACTION_BITS;
    double here = static_cast<int8_t>(Memory(address));
    double next = static_cast<int8_t>(Memory((address + 1) & SOUND_MEMORY_ADDRESS_MASK));
    double fraction = static_cast<double>(position & (FRACTION - 1)) / FRACTION;
    return (here + (next - here) * fraction) / 128.0;
}

// A running voice moves by its frequency control ((value >> 1) / 512 samples
// a frame): a looping one turns at its end (or start, going down), forward
// to its start again or, bidirectional, back the other way; another stops
// there. Either raises its wavetable interrupt when it asks for one.
void Gf1::MoveVoice(uint8_t index)
{
    std::array<uint16_t, GF1_VOICE_REGISTERS>& voice = state.voices[index];
    uint16_t& control = voice[VOICE_CONTROL];
    int64_t start = Position(voice[START_HIGH], voice[START_HIGH + 1]);
    int64_t end = Position(voice[END_HIGH], voice[END_HIGH + 1]);
    int64_t position = Position(voice[CURRENT_HIGH], voice[CURRENT_HIGH + 1]);
    int64_t step = voice[FREQUENCY] >> 1;
    bool down = control & VOICE_DOWN;
    position += down ? -step : step;
    bool past = down ? position < start : position >= end;
    if (past) {
        if (control & VOICE_WAVE_IRQ)
            state.waveIrqs |= 1u << index;
        int64_t over = down ? start - position : position - end;
        if (!(control & VOICE_LOOP)) {
            position = down ? start : end;
            control |= VOICE_STOPPED;
        } else if (control & VOICE_BIDIRECTIONAL) {
            control ^= VOICE_DOWN;
            position = down ? start + over : end - over;
        } else {
            int64_t length = end - start;
            over = length > 0 ? over % length : 0;
            position = down ? end - over : start + over;
        }
    }
    position &= 0x1FFFFFFF;
    voice[CURRENT_HIGH] = PositionHigh(static_cast<uint32_t>(position));
    voice[CURRENT_HIGH + 1] = PositionLow(static_cast<uint32_t>(position));
}

Gf1::Frame Gf1::RenderFrame()
{
    Frame frame;
    uint16_t reset = state.globals[GF1_REG_RESET - GF1_FIRST_GLOBAL];
    if (!description.hasCard || !(reset & GF1_RESET_RUN))
        return frame;
    int voices = ActiveVoiceCount(state.activeVoices);
    for (uint8_t index = 0; index < voices; index++) {
        const std::array<uint16_t, GF1_VOICE_REGISTERS>& voice = state.voices[index];
        double gain = VolumeGain(voice[VOLUME]);
        if (gain > 0) {
            double sample = VoiceSample(voice) * gain;
            int pan = voice[PAN] & 0x0F;
            frame.left += sample * (15 - pan) / 15.0;
            frame.right += sample * pan / 15.0;
        }
        if (!(voice[VOICE_CONTROL] & (VOICE_STOPPED | VOICE_STOP)))
            MoveVoice(index);
    }
    if (!(reset & GF1_RESET_DAC))
        return Frame{};
    return frame;
}

// ---------------------------------------------------------------- state and report

void Gf1::Rows(StateRows& rows)
{
    bool present = description.hasCard;
    rows.Hex("gf1-register-select", present, state.registerSelect);
    rows.Hex("gf1-voice-select", present, state.voiceSelect);
    rows.Hex("gf1-active-voices", present, state.activeVoices);
    rows.Hex("gf1-irq-sources", present, state.irqSources, IRQ_LATCHED_SOURCES);
    rows.Hex("gf1-dma-done", present, state.dmaDone, 3);
    // The limit is given because the default of FF would refuse an interrupt of voice 8 or above
    // on loading.
    rows.Hex("gf1-wave-irqs", present, state.waveIrqs, 0xFFFFFFFF);
    rows.Hex("gf1-ramp-irqs", present, state.rampIrqs, 0xFFFFFFFF);
    rows.Hex("midi-control", present, state.midiControl);
    rows.Hex("midi-received", present, state.midiReceived);
    rows.Count("raise-done", present, state.raiseDone, 1);
    // Registers 0x40 to 0x4F; then one voice a row, registers 0x00 to 0x0D.
    rows.Registers("gf1-globals", present, 4, 8, state.globals);
    // The row's name must be checked here, since File does not compare it: a loading walk would
    // otherwise take any line for this row. The voices are laid end to end, so register 3 of voice
    // 2 is entry 2 * 14 + 3 = 31, and the division and remainder by 14 lead back to it.
    if (rows.Wants("gf1-voices")) {
        std::vector<uint32_t> voices;
        for (const auto& voice : state.voices)
            voices.insert(voices.end(), voice.begin(), voice.end());
        rows.File("gf1-voices", present, 4, GF1_VOICE_REGISTERS, voices);
        for (size_t i = 0; i < voices.size(); ++i)
            state.voices[i / GF1_VOICE_REGISTERS][i % GF1_VOICE_REGISTERS] = static_cast<uint16_t>(voices[i]);
    }
    // Memory does not compare the name either, so this check is needed for the same reason.
    if (rows.Wants("sound-memory"))
        rows.Memory("sound-memory", state.soundMemory);
}

// The free-block headers, followed from the first at 0x20 for as long as the
// links rise and stay inside the memory.
std::string Gf1::ReportPool() const
{
    // A header is three longs, twelve bytes in all: the next block, the previous block and the
    // size. Long reads the lowest byte first, so the bytes 20 00 04 00 give 40020.
    constexpr uint32_t FIRST_BLOCK = 0x20;
    constexpr int MOST_BLOCKS = 64;
    auto Long = [this](uint32_t address) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | Memory(address + static_cast<uint32_t>(i));
        return value;
    };
    uint32_t size = static_cast<uint32_t>(state.soundMemory.size());
    // The length is tested before the size field is read, and a first block of size 0 is taken to
    // mean that no pool was set up.
    if (size < FIRST_BLOCK + 12 || Long(FIRST_BLOCK + 8) == 0)
        return "  no free-block header at 20\n";
    std::string text = "  free blocks, from 20:\n";
    uint32_t block = FIRST_BLOCK;
    for (int count = 0; count < MOST_BLOCKS; ++count) {
        uint32_t next = Long(block);
        text +=
            Format("    %05x  size %05x  next %05x  previous %05x\n", block, Long(block + 8), next, Long(block + 4));
        if (next == 0)
            return text;
        // Since a link has to rise, headers that point back to each other end the walk here and do
        // not circle until the block limit.
        if (next <= block || next + 12 > size)
            return text + Format("    (the link to %x leaves the memory or goes back)\n", next);
        block = next;
    }
    return text + "    (and more)\n";
}

std::string Gf1::Report() const
{
    const CardDescription& d = description;
    const State& s = state;
    uint8_t reset = static_cast<uint8_t>(Register(GF1_REG_RESET));
    std::string text =
        Format("GF1 (voice select %x, register select %x, data %x and %x):\n", d.basePort + GF1_VOICE_SELECT_OFFSET,
               d.basePort + GF1_REG_SELECT_OFFSET, d.basePort + GF1_REG_LOW_OFFSET, d.basePort + GF1_REG_HIGH_OFFSET);
    text += Format("  reset (4c) %02x: %s\n", reset,
                   reset & GF1_RESET_RUN ? Bits(reset, RESET_BITS).c_str() : "held in reset");
    // The low five bits hold the number of voices less one: CD gives 0D + 1 = 14.
    text += Format("  active voices (0e) %02x: %d voices\n", s.activeVoices, (s.activeVoices & 0x1F) + 1);
    text += Format("  selected: voice %02x, register %02x\n", s.voiceSelect, s.registerSelect);
    text += Format("  timer control (45) %02x, timer 1 (46) %02x, timer 2 (47) %02x\n", Register(0x45), Register(0x46),
                   Register(0x47));
    // These are the stored values, so a finished DMA transfer shows in the IRQ status line and not
    // in the control bytes.
    text += Format("  DMA control (41) %02x, sampling control (49) %02x, sound-memory address (43, 44) %05x\n",
                   Register(0x41), Register(0x49),
                   (Register(GF1_REG_MEMORY_HIGH) << 16 | Register(GF1_REG_MEMORY_LOW)) & SOUND_MEMORY_ADDRESS_MASK);
    text += Format("  IRQ status (%x) %02x: %s\n", d.basePort + IRQ_STATUS_OFFSET, IrqStatus(),
                   Bits(IrqStatus(), IRQ_SOURCE_NAMES).c_str());
    text += Format("  voice interrupts pending: wavetable %s; volume ramp %s\n", VoiceList(s.waveIrqs).c_str(),
                   VoiceList(s.rampIrqs).c_str());
    text += "  voices (registers 00 to 0d):\n";
    for (size_t voice = 0; voice < GF1_VOICES; ++voice) {
        text += Format("    %2zu:", voice);
        for (uint8_t reg = 0; reg < GF1_VOICE_REGISTERS; ++reg) {
            uint16_t value = s.voices[voice][reg];
            text += IsByteRegister(reg) ? Format(" %02x", value) : Format(" %04x", value);
        }
        text += "\n";
    }
    return text;
}

// Names the configured interrupts; "(done)" is added once they have been raised, which may have
// been in an earlier run whose state was loaded.
std::string Gf1::RaiseText() const
{
    return Format("  raises %s once its interrupts are on%s\n", Bits(description.raise, IRQ_SOURCE_NAMES).c_str(),
                  state.raiseDone ? " (done)" : "");
}

}  // namespace vcard
