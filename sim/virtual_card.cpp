#include "sim/virtual_card.h"

#include <cmath>

using namespace vcard;

VirtualCard::VirtualCard() : VirtualCard(CardDescription::Default()) {}

// The text is parsed inside the initialiser because the devices are built from the finished
// description; a bad text throws before any of them exists.
VirtualCard::VirtualCard(const std::string& text)
    : VirtualCard([&text] {
          CardDescription description;
          std::string error;
          if (!CardDescription::Parse(text, &description, &error))
              throw CardError(error);
          return description;
      }())
{
}

VirtualCard::VirtualCard(const CardDescription& card)
    : description(card), base(card), board(card), codec(card), gf1(card)
{
    Wire();
    Settle();
}

VirtualCard::VirtualCard(const VirtualCard& other)
    : description(other.description),
      base(other.base),
      board(other.board),
      codec(other.codec),
      gf1(other.gf1),
      pc(other.pc),
      bus(other.bus)
{
    // The copied bus brings the other card's mappings along; these are replaced with this card's
    // own devices.
    Wire();
}

VirtualCard& VirtualCard::operator=(const VirtualCard& other)
{
    if (this != &other) {
        Adopt(other);
        bus = other.bus;
        Wire();
    }
    return *this;
}

// Leaves the bus out, so that loading a state keeps this card's trace. The caller must run Wire
// afterwards.
void VirtualCard::Adopt(const VirtualCard& other)
{
    description = other.description;
    base = other.base;
    board = other.board;
    codec = other.codec;
    gf1 = other.gf1;
    pc = other.pc;
}

bool VirtualCard::ParseDescription(const std::string& text, CardDescription* out, std::string* error)
{
    return CardDescription::Parse(text, out, error);
}

// The devices in the order they decode: the PC's own ports first (they are
// there with or without a card), the CODEC ahead of the board.
void VirtualCard::Wire()
{
    bus.Clear();
    for (Device* device : std::initializer_list<Device*>{&pc, &codec, &base, &board, &gf1})
        device->MapPorts(bus);
}

void VirtualCard::Settle()
{
    // The restart comes before the port comparison, so that the comparison sees the CODEC as the
    // restart leaves it.
    if (board.TakeCodecRestart())
        codec.Restart();
    if (CodecPort() != codec.Port()) {
        // The CODEC takes its new port first, since the bus is then told to move it to
        // codec.Port(). No value means that it answers nowhere.
        codec.Place(CodecPort());
        bus.Move(&codec, codec.Port());
    }
    // The lines are worked out anew each time from the latches and what the GF1 asks for; without
    // a card none is driven.
    uint16_t lines = description.hasCard ? base.DrivenLines(gf1.Gf1Asks(), gf1.MidiAsks()) : 0;
    pc.state.controllers.SetLines(lines);
}

// ---------------------------------------------------------------- the bus

uint8_t VirtualCard::In(uint16_t port, bool interruptsEnabled)
{
    uint8_t value = bus.In(port, interruptsEnabled);
    Settle();
    return value;
}

void VirtualCard::Out(uint16_t port, uint8_t value, bool interruptsEnabled)
{
    bus.Out(port, value, interruptsEnabled);
    Settle();
}

void VirtualCard::OutWord(uint16_t port, uint16_t value, bool interruptsEnabled)
{
    bus.OutWord(port, value, interruptsEnabled);
    Settle();
}

// Only a CODEC on the board follows the board's registers; a daughter card's port is fixed by the
// description.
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
    return board.BoardCodecPort();
}

// ---------------------------------------------------------------- the GF1

uint32_t VirtualCard::SoundMemoryLong(uint32_t address) const
{
    // Starts at the highest address, so the lowest byte ends up lowest: bytes 78 56 34 12 give
    // 0x12345678.
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | SoundMemory(address + static_cast<uint32_t>(i));
    return value;
}

void VirtualCard::RaiseInterrupts(uint8_t statusBits)
{
    if (!description.hasCard)
        return;
    gf1.RaiseInterrupts(statusBits);
    Settle();
}

void VirtualCard::RaiseVoiceInterrupt(uint8_t voice, bool wavetable, bool volumeRamp)
{
    if (!description.hasCard)
        return;
    gf1.RaiseVoiceInterrupt(voice, wavetable, volumeRamp);
    Settle();
}

void VirtualCard::RaiseDmaDone(bool record)
{
    if (!description.hasCard)
        return;
    gf1.RaiseDmaDone(record);
    Settle();
}

void VirtualCard::ReceiveMidi(uint8_t byte)
{
    if (!description.hasCard)
        return;
    gf1.ReceiveMidi(byte);
    Settle();
}

// ---------------------------------------------------------------- time and sound

namespace {

constexpr uint64_t TIMER_HZ_NUMERATOR = 1193182;  // the timer's input clock, divided by 65,536 a tick
constexpr uint64_t TIMER_TICK_DIVISOR = 65536ull * 1000000ull;
constexpr uint8_t LINE_OUT_OFF = 0x02;
constexpr uint8_t SPECIFIC_EOI_LINE_0 = 0x60;

int16_t Sample(double value)
{
    double scaled = value * 32767.0;
    scaled = scaled > 32767.0 ? 32767.0 : scaled < -32768.0 ? -32768.0 : scaled;
    return static_cast<int16_t>(std::lround(scaled));
}

}  // namespace

// The mix control register's line output switch is the board's Overall
// output: on a board without that channel the CODEC drives the line output
// alone and the switch does not reach it.
double VirtualCard::SynthPathGain(bool right) const
{
    bool switchedOff = (base.state.mixControl & LINE_OUT_OFF) && board.HasChannel(Channel::OUTPUT);
    if (!description.hasCard || switchedOff)
        return 0;
    if (CodecPort())
        return codec.SynthGain(right);
    return board.SynthGain(right).value_or(1.0);
}

void VirtualCard::Elapse(uint64_t microseconds)
{
    uint64_t ticksBefore = clock.microseconds * TIMER_HZ_NUMERATOR / TIMER_TICK_DIVISOR;
    clock.microseconds += microseconds;
    uint64_t ticks = clock.microseconds * TIMER_HZ_NUMERATOR / TIMER_TICK_DIVISOR;

    clock.audioDue += static_cast<double>(microseconds) * AUDIO_RATE / 1e6;
    while (clock.audioDue >= 1) {
        clock.audioDue -= 1;
        clock.cardDue += gf1.OutputRate() / AUDIO_RATE;
        while (clock.cardDue >= 1) {
            clock.cardDue -= 1;
            clock.last = gf1.RenderFrame();
        }
        if (audioListener)
            audioListener(Sample(clock.last.left * SynthPathGain(false)),
                          Sample(clock.last.right * SynthPathGain(true)));
    }
    Settle();  // a voice's wavetable interrupt
    // A tick while the master masks line 0 is dropped rather than left
    // pending (a real controller keeps one edge until the mask is lifted):
    // the state file holds the program's requests only.
    bool timerMasked = pc.state.controllers.Chip(0).mask & 1;
    for (; ticksBefore < ticks && !timerMasked; ++ticksBefore) {
        uint16_t lines = pc.state.controllers.Lines();
        pc.state.controllers.SetLines(static_cast<uint16_t>(lines | 1));
        pc.state.controllers.SetLines(static_cast<uint16_t>(lines & ~1));
    }
}

void VirtualCard::EndTimerInterrupt() { pc.state.controllers.Write(vcard::PIC_MASTER_COMMAND, SPECIFIC_EOI_LINE_0); }

// ---------------------------------------------------------------- state file

std::string VirtualCard::StateText() const
{
    // The walk takes the rows both ways, so it walks a copy.
    VirtualCard card(*this);
    return StateFileText(description, card.Devices());
}

void VirtualCard::LoadStateText(const std::string& text)
{
    // The devices can be built only once the description is known, so the reader hands it to the
    // callback and gets back the devices to fill. They belong to this second card, so a text that
    // throws leaves the present one untouched.
    std::optional<VirtualCard> loaded;
    ReadStateFile(text, [&loaded](const CardDescription& card) {
        loaded.emplace(card);
        return loaded->Devices();
    });
    Adopt(*loaded);
    // Placed before Wire, so that the CODEC is mapped where the loaded board registers put it.
    codec.Place(CodecPort());
    Wire();
    // The lines as the loaded card drives them: no edge, nothing new requested.
    pc.state.controllers.RestoreLines(description.hasCard ? base.DrivenLines(gf1.Gf1Asks(), gf1.MidiAsks()) : 0);
}

void VirtualCard::SaveState(const std::string& path) const { WriteStateFile(path, StateText()); }

void VirtualCard::LoadState(const std::string& path)
{
    // Read outside the try, so that only errors in the text itself get the path put in front
    // below.
    std::string text = ReadStateFileText(path);
    try {
        LoadStateText(text);
    } catch (const CardError& error) {
        throw CardError(path + ": " + error.what());
    }
}
