// The card's DMA and IRQ latches, its interrupt handlers and their service.
#include "tools/init/gf1/gf1.h"

void NoHook() {}
void NoVoiceHook(uint8_t) {}
void NoMidiReceiveHook(uint8_t, uint8_t) {}

namespace {

// Latch code of each IRQ number 0 to 15 and DMA channel 0 to 7; 0: no
// setting of its own, the latch gets 0.
constexpr uint8_t IRQ_LATCH_CODES[16] = {0, 0, 1, 3, 0, 2, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7};
constexpr uint8_t DMA_LATCH_CODES[8] = {0, 1, 0, 2, 0, 3, 4, 5};
constexpr uint8_t MIX_AFTER_LATCHES = MixControl::LINE_IN_OFF | MixControl::LATCHES_ON;

// The values the latch sequence writes, and the sequence itself: which port
// (an offset from base) gets which value. Mix control bit 6 decides where
// each base+0x0B write lands; both latches are written twice.
enum LatchValue : uint8_t { V_ZERO, V_CLEAR, V_MIX, V_MIX_IRQ, V_MIX_AFTER, V_DMA, V_DMA_FIRST, V_IRQ, V_COUNT };

struct __attribute__((packed)) LatchStep {  // three bytes in a table
    uint16_t offset;
    LatchValue value;
};

constexpr uint16_t MIX = CardPorts::MIX_CONTROL;
constexpr uint16_t LATCH = CardPorts::IRQ_DMA_CONTROL;

constexpr LatchStep LATCH_SEQUENCE[] = {
    {CardPorts::REGISTER_CONTROL, V_CLEAR},
    {MIX, V_MIX},
    {LATCH, V_ZERO},
    {CardPorts::REGISTER_CONTROL, V_ZERO},
    {MIX, V_MIX},
    {LATCH, V_DMA_FIRST},
    {MIX, V_MIX_IRQ},
    {LATCH, V_IRQ},
    {MIX, V_MIX},
    {LATCH, V_DMA},
    {MIX, V_MIX_IRQ},
    {LATCH, V_IRQ},
    {CardPorts::VOICE_SELECT, V_ZERO},
    {MIX, V_MIX_AFTER},
    {CardPorts::VOICE_SELECT, V_ZERO},
};

// The PC/AT's interrupt controllers.
constexpr uint16_t MASTER_COMMAND = 0x20;
constexpr uint16_t MASTER_MASK = 0x21;
constexpr uint16_t SLAVE_COMMAND = 0xA0;
constexpr uint16_t SLAVE_MASK = 0xA1;
constexpr uint8_t SPECIFIC_EOI = 0x60;
constexpr uint8_t NONSPECIFIC_EOI = 0x20;
constexpr uint8_t CASCADE_LINE = 2;
constexpr int16_t LAST_MASTER_IRQ = 7;
constexpr uint8_t MASTER_FIRST_VECTOR = 0x08;
constexpr uint8_t SLAVE_VECTOR_BASE = 0x68;  // IRQ n from 8 on: vector 0x68 + n

uint16_t MaskPort(int16_t irq) { return irq > LAST_MASTER_IRQ ? SLAVE_MASK : MASTER_MASK; }
uint16_t CommandPort(int16_t irq) { return irq > LAST_MASTER_IRQ ? SLAVE_COMMAND : MASTER_COMMAND; }
uint8_t MaskBit(int16_t irq) { return static_cast<uint8_t>(1 << (irq & 7)); }
uint8_t EndOfInterrupt(int16_t irq) { return static_cast<uint8_t>(SPECIFIC_EOI + (irq & 7)); }

uint8_t VectorOf(int16_t irq)
{
    return static_cast<uint8_t>(irq > LAST_MASTER_IRQ ? SLAVE_VECTOR_BASE + irq : MASTER_FIRST_VECTOR + irq);
}

// The IRQ a handler slot serves: slot 0 the first, slot 1 the second when it
// is a line of its own; 0 when the slot has none.
int16_t SlotIrq(uint8_t slot, int16_t irq1, int16_t irq2)
{
    if (slot == 0)
        return irq1;
    return irq2 != irq1 ? irq2 : 0;
}

uint8_t LatchValueOf(const uint8_t* codes, int16_t first, int16_t second)
{
    uint8_t value = codes[first];
    if (first == second && first != 0)
        return value | Latch::SHARED;
    return static_cast<uint8_t>(value | codes[second] << Latch::SECOND_SHIFT);
}

// Clears the line's bit at its mask port; returns whether it was set.
bool UnmaskLine(uint16_t maskPort, uint8_t bit)
{
    uint8_t mask = PortIn(maskPort);
    PortOut(maskPort, mask & static_cast<uint8_t>(~bit));
    return mask & bit;
}

// ---------------------------------------------------------------- the service

void ServiceDma()
{
    if (GF1Read(Gf1Register::DMA_CONTROL) & Gf1DmaControl::PENDING)
        gf1State.hooks.playbackDmaDone();
    if (GF1Read(Gf1Register::SAMPLING_CONTROL) & Gf1DmaControl::PENDING)
        gf1State.hooks.recordDmaDone();
}

void ServiceMidi()
{
    uint8_t midiStatus = PortIn(gf1State.ports[PORT_MIDI_CONTROL]);
    if (midiStatus & MidiStatus::TRANSMIT)
        gf1State.hooks.midiTransmit(midiStatus);
    if (midiStatus & MidiStatus::RECEIVE)
        gf1State.hooks.midiReceive(midiStatus, PortIn(gf1State.ports[PORT_MIDI_DATA]));
}

// A timer's interrupt ends when its enable bit is written clear; then the
// timer runs on as before.
void ServiceTimer(uint8_t bit, void (*hook)())
{
    InterruptGuard interruptsOff;
    GF1WriteByte(Gf1Register::TIMER_CONTROL, gf1State.timerControl & static_cast<uint8_t>(~bit));
    GF1WriteByte(Gf1Register::TIMER_CONTROL, gf1State.timerControl);
    hook();
}

// A voice control register written twice, the GF1's settling time between.
void WriteTwice(uint8_t reg, uint8_t value)
{
    GF1WriteByte(reg, value);
    GF1Delay();
    PortOut(gf1State.ports[PORT_DATA_HIGH], value);
}

// A control register of the selected voice read, and written back twice
// with these bits cleared and set.
void RewriteControl(uint8_t reg, uint8_t clear, uint8_t set)
{
    WriteTwice(reg, (GF1Read(Gf1Register::READ | reg) & static_cast<uint8_t>(~clear)) | set);
}

void StopVoice(uint8_t voice)
{
    InterruptGuard interruptsOff;
    GF1SelectVoice(voice);
    RewriteControl(Gf1Register::VOLUME_CONTROL, Gf1VolumeControl::ROLLOVER, 0);
    RewriteControl(Gf1Register::VOICE_CONTROL, Gf1VoiceControl::IRQ_ON, Gf1VoiceControl::STOP);
}

void StopRamp(uint8_t voice)
{
    InterruptGuard interruptsOff;
    GF1SelectVoice(voice);
    RewriteControl(Gf1Register::VOLUME_CONTROL, 0, Gf1VolumeControl::STOP);
}

void ServiceVoices()
{
    uint32_t waveSeen = 0, rampSeen = 0;
    for (uint8_t event = 0; event < GF1_VOICE_EVENTS; event++) {
        uint8_t source = GF1Read(Gf1Register::IRQ_SOURCE);
        constexpr uint8_t NONE_LEFT = Gf1IrqSource::NOT_WAVE | Gf1IrqSource::NOT_RAMP;
        if ((source & NONE_LEFT) == NONE_LEFT)
            return;
        uint8_t voice = source & Gf1IrqSource::VOICE;
        uint32_t bit = static_cast<uint32_t>(1) << voice;
        if (!(source & Gf1IrqSource::NOT_WAVE) && !(waveSeen & bit)) {
            waveSeen |= bit;
            GF1SelectVoice(voice);
            uint8_t voiceControl = GF1Read(Gf1Register::READ | Gf1Register::VOICE_CONTROL);
            uint8_t volumeControl = GF1Read(Gf1Register::READ | Gf1Register::VOLUME_CONTROL);
            if (!(voiceControl & Gf1VoiceControl::LOOPING) && !(volumeControl & Gf1VolumeControl::ROLLOVER))
                StopVoice(voice);
            gf1State.hooks.waveEnd(voice);
        }
        if ((source & Gf1IrqSource::NOT_RAMP) || (rampSeen & bit))
            continue;
        rampSeen |= bit;
        GF1SelectVoice(voice);
        if (!(GF1Read(Gf1Register::READ | Gf1Register::VOLUME_CONTROL) & Gf1VolumeControl::LOOPING))
            StopRamp(voice);
        gf1State.hooks.rampEnd(voice);
    }
}

// The handler of each slot: the end of interrupt first (the slave's line, and
// the cascade at the master), then the card. Interrupts stay disabled.
void CardInterruptHandler(int16_t irq)
{
    PortOut(CommandPort(irq), EndOfInterrupt(irq));
    if (irq > LAST_MASTER_IRQ)
        PortOut(MASTER_COMMAND, NONSPECIFIC_EOI);
    ServiceCardInterrupts();
}

void FirstIrqHandler() { CardInterruptHandler(gf1State.irq1); }
void SecondIrqHandler() { CardInterruptHandler(gf1State.irq2); }

constexpr IrqService SLOT_HANDLERS[2] = {FirstIrqHandler, SecondIrqHandler};

}  // namespace

int16_t CardIrq(int16_t irq)
{
    return irq >= 0 && irq < static_cast<int16_t>(sizeof IRQ_LATCH_CODES) && IRQ_LATCH_CODES[irq] ? irq : 0;
}

void SetInterfaceLatches(int16_t dma1, int16_t dma2, int16_t irq1, int16_t irq2)
{
    uint8_t irq = LatchValueOf(IRQ_LATCH_CODES, irq1, irq2);
    uint8_t dma = LatchValueOf(DMA_LATCH_CODES, dma1, dma2);
    uint8_t mix = mixControlShadow;
    const uint8_t values[V_COUNT] = {
        0,
        RegisterControl::CLEAR,
        mix,
        static_cast<uint8_t>(mix | MixControl::IRQ_LATCH),
        static_cast<uint8_t>(mix | MIX_AFTER_LATCHES),
        dma,
        static_cast<uint8_t>(dma | Latch::DMA_FIRST_WRITE),
        irq,
    };
    InterruptGuard interruptsOff;
    for (const LatchStep& step : LATCH_SEQUENCE)
        PortOut(gf1State.basePort + step.offset, values[step.value]);
    mixControlShadow = values[V_MIX_AFTER];  // its last write in the sequence
}

void HookInterrupts(int16_t irq1, int16_t irq2)
{
    for (uint8_t slot = 0; slot < 2; slot++) {
        int16_t irq = SlotIrq(slot, irq1, irq2);
        if (!irq)
            continue;
        gf1State.savedVectors[slot] = GetVector(VectorOf(irq));
        SetVector(VectorOf(irq), HandlerVector(slot, SLOT_HANDLERS[slot]));
    }
}

void RestoreInterrupts(int16_t irq1, int16_t irq2)
{
    for (uint8_t slot = 0; slot < 2; slot++) {
        int16_t irq = SlotIrq(slot, irq1, irq2);
        if (irq)
            SetVector(VectorOf(irq), gf1State.savedVectors[slot]);
    }
}

void UnmaskInterrupts(int16_t irq1, int16_t irq2)
{
    for (uint8_t slot = 0; slot < 2; slot++) {
        int16_t irq = SlotIrq(slot, irq1, irq2);
        if (!irq)
            continue;
        if (!UnmaskLine(MaskPort(irq), MaskBit(irq)))
            gf1State.linesMaskedBefore &= static_cast<uint16_t>(~(1u << irq));
        // Whatever was left pending on the line is ended.
        PortOut(CommandPort(irq), EndOfInterrupt(irq));
    }
    if (irq1 > LAST_MASTER_IRQ || irq2 > LAST_MASTER_IRQ) {
        UnmaskLine(MASTER_MASK, MaskBit(CASCADE_LINE));
        PortOut(MASTER_COMMAND, EndOfInterrupt(CASCADE_LINE));
    }
}

void MaskInterrupts(int16_t irq1, int16_t irq2)
{
    // Line 2 carries the second controller: it stays open. The second IRQ is
    // done again even when it is the first. A line another driver had open
    // stays open.
    const int16_t irqs[2] = {irq1, irq2};
    for (int16_t irq : irqs) {
        if (irq == 0 || irq == CASCADE_LINE)
            continue;
        uint16_t port = MaskPort(irq);
        uint8_t before = gf1State.linesMaskedBefore >> irq & 1 ? MaskBit(irq) : 0;
        PortOut(port, (PortIn(port) & static_cast<uint8_t>(~MaskBit(irq))) | before);
    }
}

void ServiceCardInterrupts()
{
    for (uint8_t round = 0; round < GF1_SERVICE_ROUNDS; round++) {
        uint8_t status = PortIn(gf1State.ports[PORT_IRQ_STATUS]);
        if (status == 0) {
            gf1State.hooks.serviceDone();
            return;
        }
        if (status & IrqStatus::DMA)
            ServiceDma();
        if (status & IrqStatus::MIDI)
            ServiceMidi();
        if (status & IrqStatus::TIMER1)
            ServiceTimer(Gf1TimerControl::TIMER1, gf1State.hooks.timer1);
        if (status & IrqStatus::TIMER2)
            ServiceTimer(Gf1TimerControl::TIMER2, gf1State.hooks.timer2);
        if (status & IrqStatus::VOICES)
            ServiceVoices();
    }
}
