// The init tool's GF1 layer: the synthesizer side of the card reached through
// its register select and data ports, its reset, open and close sequences,
// its DMA and IRQ latches and interrupt handlers, and the free-block pool in
// sound memory.
#pragma once

#include <stdint.h>

#include "card/card_config.h"
#include "card/card_registers.h"
#include "card/mix_control_shadow.h"
#include "platform/platform.h"

// Results of the layer.
typedef uint16_t Gf1Result;
constexpr Gf1Result GF1_OK = 1;
constexpr Gf1Result GF1_BAD_VOICE_COUNT = 2;  // GF1Reset takes 14 to 32 voices
constexpr Gf1Result GF1_NO_MEMORY = 3;        // PoolAlloc: no free block large enough
constexpr Gf1Result GF1_NO_CARD = 5;

// The port table that GF1Present derives from the base port.
enum Gf1Port : uint8_t {
    PORT_MIX_CONTROL,
    PORT_IRQ_STATUS,
    PORT_TIMER_CONTROL,
    PORT_TIMER_DATA,
    PORT_IRQ_DMA_CONTROL,
    PORT_MIDI_CONTROL,  // write: control; read: MIDI status
    PORT_MIDI_DATA,
    PORT_VOICE_SELECT,
    PORT_REGISTER_SELECT,
    PORT_DATA_LOW,
    PORT_DATA_HIGH,
    PORT_SOUND_MEMORY,
    GF1_PORT_COUNT
};

// Replaceable routines the interrupt service passes each source to.
struct InterruptHooks {
    void (*midiTransmit)(uint8_t midiStatus);
    void (*midiReceive)(uint8_t midiStatus, uint8_t data);
    void (*timer1)();
    void (*timer2)();
    void (*waveEnd)(uint8_t voice);
    void (*rampEnd)(uint8_t voice);
    void (*playbackDmaDone)();
    void (*recordDmaDone)();
    void (*serviceDone)();
};

// The empty routines every hook holds in this tool.
void NoHook();
void NoVoiceHook(uint8_t);
void NoMidiReceiveHook(uint8_t, uint8_t);

struct GF1State {
    uint16_t basePort;
    // The ULTRASND numbers, as GF1Open takes them: a number beyond the tables
    // (IRQ 0 to 15, DMA 0 to 7), and an IRQ the card cannot be set to, is
    // held as 0, no line or channel.
    int16_t dma1, dma2, irq1, irq2;
    uint16_t ports[GF1_PORT_COUNT];
    uint8_t revision;
    uint8_t voiceCount;
    uint8_t timerControl;  // last value meant for register 0x45
    FarPointer savedVectors[2];
    uint16_t linesMaskedBefore;  // bit n clear: the open found IRQ n open (all set at start)
    InterruptHooks hooks;
    uint32_t poolStart;  // first address given to the pool
    uint32_t poolHead;   // first free block, 0 when there is none
    uint16_t memoryKb;   // what the open's sizing found
};

// The mix control register is written through its one shadow
// (card/mix_control_shadow.h), shared with the mixer drivers; each open starts
// it with everything switched off.
constexpr uint8_t GF1_MIX_START = MIX_CONTROL_ALL_OFF;
constexpr uint32_t GF1_POOL_START = 0x20;

constexpr GF1State GF1_STATE_START = {
    0,
    0,
    0,
    0,
    0,
    {},
    0,
    32,
    0,
    {},
    0xFFFF,
    {NoVoiceHook, NoMidiReceiveHook, NoHook, NoHook, NoVoiceHook, NoVoiceHook, NoHook, NoHook, NoHook},
    GF1_POOL_START,
    0,
    0};

extern GF1State gf1State;

// ---------------------------------------------------------------- access (gf1_access.cpp)

// Register access through the port table: select, then data. Reads run with
// interrupts disabled; callers disable them around write sequences.
void GF1WriteByte(uint8_t reg, uint8_t value);
void GF1WriteWord(uint8_t reg, uint16_t value);
uint8_t GF1Read(uint8_t reg);
uint16_t GF1ReadWord(uint8_t reg);
void GF1SelectVoice(uint8_t voice);

// Ten reads of the voice select port: the settling time the GF1 needs.
void GF1Delay();
// Sound memory, one byte at a 24-bit address, straight at base (interrupts
// disabled for the address set-up and the transfer).
uint8_t GF1Peek(uint16_t base, uint32_t address);
void GF1Poke(uint16_t base, uint32_t address, uint8_t value);
// Stores base and derives the port table, touching nothing on the card.
void GF1SetBase(uint16_t base);
// Stores base, derives the port table, pulses the reset and tests bytes 0 and
// 1 of sound memory, which keep what they held: GF1_OK or GF1_NO_CARD.
Gf1Result GF1Present(uint16_t base);

// The mix control switches: one bit of mixControlShadow, then the whole
// shadow written to the register.
void DisableLineIn();
void DisableMicIn();
void DisableOutput();
void EnableOutput();

// ---------------------------------------------------------------- reset, open, close (gf1_open.cpp)

Gf1Result GF1Reset(int16_t voices);
// Reset, latches, interrupt handlers, output on and the pool, for the
// ULTRASND settings: GF1_OK, GF1_NO_CARD, or GF1Reset's refusal.
Gf1Result GF1Open(const UltrasndSettings& settings, int16_t voices);
// Output and inputs off, reset to 14 voices, interrupts given back. Only
// after GF1Open returned GF1_OK.
Gf1Result GF1Close();
// The emulation registers before the open and after the close.
void EmulationReset(uint16_t base);
void EmulationSetup(uint16_t base);

// ---------------------------------------------------------------- interrupts (gf1_interrupts.cpp)

// The IRQ number if the card can be set to it (2, 3, 5, 7, 11, 12 or 15: a
// line with a latch code), else 0: no line.
int16_t CardIrq(int16_t irq);
// Numbers as GF1State holds them (0 to 15, 0 to 7; 0 none). The close gives
// each line the mask bit it had before the open; line 2, the second
// controller's, is opened for a line above 7 and stays open.
void SetInterfaceLatches(int16_t dma1, int16_t dma2, int16_t irq1, int16_t irq2);
void HookInterrupts(int16_t irq1, int16_t irq2);
void UnmaskInterrupts(int16_t irq1, int16_t irq2);
void MaskInterrupts(int16_t irq1, int16_t irq2);
void RestoreInterrupts(int16_t irq1, int16_t irq2);
// Until the IRQ status port reads 0, each source to its hook; at most
// GF1_SERVICE_ROUNDS status reads, so that a source no step clears cannot
// hold the PC: then it returns without the service done hook.
void ServiceCardInterrupts();
constexpr uint8_t GF1_SERVICE_ROUNDS = 64;
// The voice service reads at most this many voice interrupts a call: two for
// each voice.
constexpr uint8_t GF1_VOICE_EVENTS = 64;

// ---------------------------------------------------------------- sound memory (gf1_memory.cpp)

// Size in KB, 0 to 1024, probing one byte a KB.
uint16_t SizeSoundMemory();
// Sizes the memory and lays it out as one free block a 256 KB bank, the first
// 32 bytes of each bank left out; returns the size in KB.
uint16_t InitMemoryPool();
Gf1Result PoolAlloc(uint32_t size, uint32_t* address);
Gf1Result PoolFree(uint32_t address, uint32_t size);
void PoolMerge();
