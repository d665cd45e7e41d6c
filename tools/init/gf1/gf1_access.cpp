// The bottom of the GF1 layer: the port table, register and sound-memory
// access, the presence test and the mix control switches.
#include "tools/init/gf1/gf1.h"

// Reaches the card through a table of port numbers kept in gf1State and derived from one base
// port. Register access goes through that table, so GF1SetBase or GF1Present has to run first;
// sound-memory access takes its base as an argument and works without it. Both share the card's
// single register select port, so a select and its data must not be interrupted by other register
// access.
GF1State gf1State = GF1_STATE_START;

namespace {

// Offsets of the port table's ports, in Gf1Port order.
constexpr uint16_t PORT_OFFSETS[GF1_PORT_COUNT] = {
    CardPorts::MIX_CONTROL,     CardPorts::IRQ_STATUS,   CardPorts::TIMER_CONTROL, CardPorts::TIMER_DATA,
    CardPorts::IRQ_DMA_CONTROL, CardPorts::MIDI_CONTROL, CardPorts::MIDI_DATA,     CardPorts::VOICE_SELECT,
    CardPorts::REGISTER_SELECT, CardPorts::DATA_LOW,     CardPorts::DATA_HIGH,     CardPorts::SOUND_MEMORY,
};

constexpr uint8_t DELAY_READS = 10;
constexpr uint8_t TEST_BYTES[] = {0xAA, 0x55};  // at sound-memory addresses 0 and 1

uint16_t Port(Gf1Port port) { return gf1State.ports[port]; }

// The sound-memory address in registers 0x43 and 0x44, straight at base.
void SetMemoryAddress(uint16_t base, uint32_t address)
{
    // The 24-bit address is split: 0x12345 goes out as the word 0x2345, then the byte 0x01.
    PortOut(base + CardPorts::REGISTER_SELECT, Gf1Register::MEMORY_LOW);
    PortOutWord(base + CardPorts::DATA_LOW, static_cast<uint16_t>(address));
    PortOut(base + CardPorts::REGISTER_SELECT, Gf1Register::MEMORY_HIGH);
    PortOut(base + CardPorts::DATA_HIGH, static_cast<uint8_t>(address >> 16));
}

void SwitchMixControl(uint8_t set, uint8_t clear)
{
    // Clearing comes after setting, so a bit passed in both masks ends up clear; the other bits
    // keep their shadow values.
    WriteMixControl(gf1State.basePort, static_cast<uint8_t>((mixControlShadow | set) & ~clear));
}

void ResetPulse()
{
    GF1WriteByte(Gf1Register::RESET, Gf1ResetRegister::HOLD);
    GF1Delay();
    GF1Delay();
    GF1WriteByte(Gf1Register::RESET, Gf1ResetRegister::RUN);
    GF1Delay();
    GF1Delay();
}

}  // namespace

void GF1WriteByte(uint8_t reg, uint8_t value)
{
    PortOut(Port(PORT_REGISTER_SELECT), reg);
    PortOut(Port(PORT_DATA_HIGH), value);
}

void GF1WriteWord(uint8_t reg, uint16_t value)
{
    PortOut(Port(PORT_REGISTER_SELECT), reg);
    PortOutWord(Port(PORT_DATA_LOW), value);
}

uint8_t GF1Read(uint8_t reg)
{
    InterruptGuard interruptsOff;
    PortOut(Port(PORT_REGISTER_SELECT), reg);
    return PortIn(Port(PORT_DATA_HIGH));
}

uint16_t GF1ReadWord(uint8_t reg)
{
    // The guard lasts until the return value has been computed, so it covers both data reads.
    InterruptGuard interruptsOff;
    PortOut(Port(PORT_REGISTER_SELECT), reg);
    // The low byte is read in its own statement because C++ does not fix the order of two reads
    // within one expression. Low 0x34 and high 0x12 give 0x1234.
    uint8_t low = PortIn(Port(PORT_DATA_LOW));
    return static_cast<uint16_t>(PortIn(Port(PORT_DATA_HIGH)) << 8 | low);
}

void GF1SelectVoice(uint8_t voice) { PortOut(Port(PORT_VOICE_SELECT), voice); }

void GF1Delay()
{
    for (uint8_t i = 0; i < DELAY_READS; i++)
        PortIn(Port(PORT_VOICE_SELECT));
}

uint8_t GF1Peek(uint16_t base, uint32_t address)
{
    InterruptGuard interruptsOff;
    SetMemoryAddress(base, address);
    return PortIn(base + CardPorts::SOUND_MEMORY);
}

void GF1Poke(uint16_t base, uint32_t address, uint8_t value)
{
    InterruptGuard interruptsOff;
    SetMemoryAddress(base, address);
    PortOut(base + CardPorts::SOUND_MEMORY, value);
}

void GF1SetBase(uint16_t base)
{
    gf1State.basePort = base;
    for (uint8_t i = 0; i < GF1_PORT_COUNT; i++)
        gf1State.ports[i] = base + PORT_OFFSETS[i];
}

Gf1Result GF1Present(uint16_t base)
{
    GF1SetBase(base);
    // Uses the port table, so it must follow GF1SetBase.
    ResetPulse();
    // The memory test: bytes 0 and 1 must keep two test values, and get their
    // own back afterwards.
    uint8_t kept[2], seen[2];
    for (uint8_t i = 0; i < 2; i++)
        kept[i] = GF1Peek(base, i);
    for (uint8_t i = 0; i < 2; i++)
        GF1Poke(base, i, TEST_BYTES[i]);
    // Read back only after both writes: if the two addresses reached the same cell, byte 0 would
    // return 0x55 and the test would fail.
    for (uint8_t i = 0; i < 2; i++)
        seen[i] = GF1Peek(base, i);
    for (uint8_t i = 0; i < 2; i++)
        GF1Poke(base, i, kept[i]);
    return seen[0] == TEST_BYTES[0] && seen[1] == TEST_BYTES[1] ? GF1_OK : GF1_NO_CARD;
}

// This bit switches the input off when set, while the microphone's switches it on, hence the
// opposite arguments.
void DisableLineIn() { SwitchMixControl(MixControl::LINE_IN_OFF, 0); }
void DisableMicIn() { SwitchMixControl(0, MixControl::MIC_IN_ON); }
void DisableOutput() { SwitchMixControl(MixControl::LINE_OUT_OFF, 0); }
void EnableOutput() { SwitchMixControl(0, MixControl::LINE_OUT_OFF); }
