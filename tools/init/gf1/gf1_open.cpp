// GF1 reset, the open and close sequences, and the emulation registers the
// tool sets around them.
#include "tools/init/gf1/gf1.h"

namespace {

constexpr int16_t FEWEST_VOICES = 14;
constexpr int16_t MOST_VOICES = 32;
constexpr int16_t CLOSE_VOICES = 14;
constexpr uint8_t RESET_DELAYS = 10;

// What every voice is set to, in the order the registers are written: the
// voice and volume controls stop it first, then the rest come to rest values.
struct VoiceRegister {
    uint8_t reg;
    bool word;
    uint16_t value;
};

constexpr VoiceRegister VOICE_REST[] = {
    {Gf1Register::VOICE_CONTROL, false, Gf1VoiceControl::STOP},
    {Gf1Register::VOLUME_CONTROL, false, Gf1VolumeControl::STOP},
    {Gf1Register::FREQUENCY, true, 0x0400},
    {Gf1Register::START_HIGH, true, 0},
    {Gf1Register::START_LOW, true, 0},
    {Gf1Register::END_HIGH, true, 0},
    {Gf1Register::END_LOW, true, 0},
    {Gf1Register::RAMP_RATE, false, 1},
    {Gf1Register::RAMP_START, false, 0x10},
    {Gf1Register::RAMP_END, false, 0xE0},
    {Gf1Register::VOLUME, true, 0},
    {Gf1Register::CURRENT_HIGH, true, 0},
    {Gf1Register::CURRENT_LOW, true, 0},
    {Gf1Register::PAN, false, 7},  // centre
};
constexpr uint8_t VOICE_STOP_REGISTERS = 2;  // written, then a delay, then the rest

// The emulation sequences: port offsets from base, a value to write, or a
// read whose value is not looked at.
constexpr uint16_t READ_STEP = 0x8000;

struct PortStep {
    uint16_t offset;  // READ_STEP set: read the port
    uint8_t value;
};

constexpr PortStep EMULATION_RESET[] = {
    {READ_STEP | CardPorts::EMULATION_DATA, 0},
    {CardPorts::TIMER_CONTROL, AdlibTimer::FLAGS},
    {CardPorts::TIMER_DATA, AdlibTimer::CLEAR_FLAGS},
    {READ_STEP | CardPorts::TIMER_DATA, 0},
    {CardPorts::REGISTER_SELECT, Gf1Register::TIMER_CONTROL},
    {CardPorts::DATA_HIGH, 0},
    {CardPorts::DATA_HIGH, 0x22},
};

constexpr PortStep EMULATION_SETUP[] = {
    {CardPorts::EMULATION_CONTROL, 0x80},
    {CardPorts::EMULATION_DATA, 0x39},
    {CardPorts::ADLIB_READBACK, 0xAA},
    {CardPorts::TIMER_CONTROL, AdlibTimer::FLAGS},
    {CardPorts::TIMER_DATA, AdlibTimer::CLEAR_FLAGS},
    {READ_STEP | CardPorts::TIMER_DATA, 0},
    {CardPorts::REGISTER_SELECT, Gf1Register::TIMER1_COUNT},
    {CardPorts::DATA_HIGH, 0xFF},
    {CardPorts::REGISTER_SELECT, Gf1Register::TIMER2_COUNT},
    {CardPorts::DATA_HIGH, 0xFF},
    {CardPorts::TIMER_CONTROL, AdlibTimer::FLAGS},
    {CardPorts::TIMER_DATA, 0},
    {READ_STEP | CardPorts::TIMER_DATA, 0},
    {CardPorts::REGISTER_SELECT, Gf1Register::TIMER_CONTROL},
    {CardPorts::DATA_HIGH, 0},
    {CardPorts::DATA_HIGH, 0x22},
};

// The PC's system control port: bit 3 set clears and holds the I/O channel
// check, cleared it enables it again.
constexpr uint16_t SYSTEM_CONTROL_PORT = 0x61;
constexpr uint8_t CHANNEL_CHECK_OFF = 0x08;

void RunSteps(uint16_t base, const PortStep* steps, uint8_t count)
{
    for (uint8_t i = 0; i < count; i++) {
        uint16_t port = base + (steps[i].offset & ~READ_STEP);
        if (steps[i].offset & READ_STEP)
            PortIn(port);
        else
            PortOut(port, steps[i].value);
    }
}

void Delays(uint8_t count)
{
    while (count--)
        GF1Delay();
}

// Whatever is pending at the card is read away: the status, both DMA
// controls and the voice interrupt source.
void DrainPending()
{
    PortIn(gf1State.ports[PORT_IRQ_STATUS]);
    GF1Read(Gf1Register::DMA_CONTROL);
    GF1Read(Gf1Register::SAMPLING_CONTROL);
    GF1Read(Gf1Register::IRQ_SOURCE);
}

void RestVoice(uint8_t voice)
{
    GF1SelectVoice(voice);
    for (uint8_t i = 0; i < sizeof VOICE_REST / sizeof VOICE_REST[0]; i++) {
        if (i == VOICE_STOP_REGISTERS)
            GF1Delay();
        const VoiceRegister& r = VOICE_REST[i];
        if (r.word)
            GF1WriteWord(r.reg, r.value);
        else
            GF1WriteByte(r.reg, static_cast<uint8_t>(r.value));
    }
}

// A number the tables cover, or 0: no line or channel.
int16_t InTable(int16_t number, int16_t entries) { return number >= 0 && number < entries ? number : 0; }

}  // namespace

Gf1Result GF1Reset(int16_t voices)
{
    if (voices < FEWEST_VOICES || voices > MOST_VOICES)
        return GF1_BAD_VOICE_COUNT;
    gf1State.voiceCount = static_cast<uint8_t>(voices);
    gf1State.timerControl = 0;
    GF1Poke(gf1State.basePort, 0, 0);
    GF1Poke(gf1State.basePort, 1, 0);

    // The handlers may be installed: none may see a half-reset GF1.
    InterruptGuard interruptsOff;
    GF1WriteByte(Gf1Register::RESET, Gf1ResetRegister::HOLD);
    Delays(RESET_DELAYS);
    GF1WriteByte(Gf1Register::RESET, Gf1ResetRegister::RUN);
    Delays(RESET_DELAYS);
    PortOut(gf1State.ports[PORT_MIDI_CONTROL], MidiControl::RESET);
    Delays(RESET_DELAYS);
    PortOut(gf1State.ports[PORT_MIDI_CONTROL], MidiControl::RUN);
    GF1WriteByte(Gf1Register::DMA_CONTROL, 0);
    GF1WriteByte(Gf1Register::TIMER_CONTROL, 0);
    GF1WriteByte(Gf1Register::SAMPLING_CONTROL, 0);
    GF1WriteByte(Gf1Register::ACTIVE_VOICES, static_cast<uint8_t>((voices - 1) | Gf1ActiveVoices::FIXED));
    DrainPending();
    for (uint8_t voice = 0; voice < voices; voice++)
        RestVoice(voice);
    DrainPending();
    GF1WriteByte(Gf1Register::RESET, Gf1ResetRegister::RUNNING);
    return GF1_OK;
}

Gf1Result GF1Open(const UltrasndSettings& settings, int16_t voices)
{
    gf1State.basePort = static_cast<uint16_t>(settings.port);
    gf1State.dma1 = InTable(settings.dma1, 8);
    gf1State.dma2 = InTable(settings.dma2, 8);
    gf1State.irq1 = CardIrq(settings.irq1);
    gf1State.irq2 = CardIrq(settings.irq2);
    mixControlShadow = GF1_MIX_START;
    gf1State.revision = PortIn(gf1State.basePort + CardPorts::BOARD);
    gf1State.voiceCount = static_cast<uint8_t>(voices);
    if (GF1Present(gf1State.basePort) == GF1_NO_CARD)
        return GF1_NO_CARD;
    DisableLineIn();
    DisableMicIn();
    DisableOutput();
    Gf1Result result = GF1Reset(voices);
    if (result != GF1_OK)
        return result;
    SetInterfaceLatches(gf1State.dma1, gf1State.dma2, gf1State.irq1, gf1State.irq2);
    HookInterrupts(gf1State.irq1, gf1State.irq2);
    UnmaskInterrupts(gf1State.irq1, gf1State.irq2);
    EnableOutput();
    gf1State.memoryKb = InitMemoryPool();
    return GF1_OK;
}

Gf1Result GF1Close()
{
    DisableOutput();
    DisableLineIn();
    DisableMicIn();
    GF1Reset(CLOSE_VOICES);
    MaskInterrupts(gf1State.irq1, gf1State.irq2);
    RestoreInterrupts(gf1State.irq1, gf1State.irq2);
    return GF1_OK;
}

void EmulationReset(uint16_t base)
{
    RunSteps(base, EMULATION_RESET, sizeof EMULATION_RESET / sizeof EMULATION_RESET[0]);
    uint8_t systemControl = PortIn(SYSTEM_CONTROL_PORT);
    PortOut(SYSTEM_CONTROL_PORT, systemControl | CHANNEL_CHECK_OFF);
    PortOut(SYSTEM_CONTROL_PORT, systemControl & static_cast<uint8_t>(~CHANNEL_CHECK_OFF));
}

void EmulationSetup(uint16_t base)
{
    RunSteps(base, EMULATION_SETUP, sizeof EMULATION_SETUP / sizeof EMULATION_SETUP[0]);
}
