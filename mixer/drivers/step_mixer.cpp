// The step mixer: one register per channel, the left and right volume as
// 3-bit steps side by side (the microphone: one 2-bit step). A side is muted
// by clearing its step. A register is reached by writing its index to the
// index port, then its value to the data port (StepMixer in
// card/card_registers.h).
#include "card/card_registers.h"
#include "mixer/drivers/driver_support.h"
#include "mixer/drivers/drivers.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t INIT_VALUE = 0;
constexpr uint8_t NO_REGISTER = 0;

// A level's step is 1 plus the number of leading thresholds it reaches.
constexpr int8_t LEVEL_STEP_TABLE[] = {-24, -18, -13, -8, -4, -1};
// Microphone: 3 above -9 dB, 2 above -15 dB, else 1.
constexpr int8_t MIC_STEP_TABLE[] = {-14, -8};

constexpr uint8_t STEP_REGISTERS[CHANNEL_COUNT] = {
    0x2E,         // CHANNEL_LINE
    0x0A,         // CHANNEL_MIC
    0x28,         // CHANNEL_CD
    0x26,         // CHANNEL_GF1
    NO_REGISTER,  // CHANNEL_CODEC
    0x22,         // CHANNEL_OUTPUT
};

constexpr bool HasRegisters(MixerChannel channel) { return STEP_REGISTERS[channel] != NO_REGISTER; }
static_assert(DriverCoversItsBoards(DRIVER_STEP_MIXER, HasRegisters),
              "a step mixer board offers levels only where the mixer has registers");

}  // namespace

namespace {

uint8_t Step(const int8_t* thresholds, uint8_t count, int8_t level)
{
    uint8_t step = 1;
    while (step <= count && thresholds[step - 1] <= level)
        ++step;
    return step;
}

uint8_t LevelStep(int8_t level) { return Step(LEVEL_STEP_TABLE, sizeof LEVEL_STEP_TABLE, level); }
uint8_t MicStep(int8_t level) { return Step(MIC_STEP_TABLE, sizeof MIC_STEP_TABLE, level); }

uint8_t StereoValue(const ChannelSettings& stored)
{
    uint8_t value = static_cast<uint8_t>(LevelStep(stored.levelLeft) << StepMixer::LEFT_SHIFT |
                                         LevelStep(stored.levelRight) << StepMixer::RIGHT_SHIFT);
    if (stored.muteLeft == 1)
        value &= StepMixer::KEEP_RIGHT_ONLY;
    if (stored.muteRight == 1)
        value &= StepMixer::KEEP_LEFT_ONLY;
    return value;
}

uint8_t SingleValue(const ChannelSettings& stored)
{
    return stored.muteLeft == 1 ? 0 : static_cast<uint8_t>(MicStep(stored.levelLeft) << StepMixer::RIGHT_SHIFT);
}

void WriteRegister(uint8_t index, uint8_t value)
{
    InterruptGuard interruptsOff;
    PortOut(selectedMixer.ports.basePort + CardPorts::BOARD, index);
    PortOut(selectedMixer.ports.basePort + CardPorts::MIXER, value);
}

// Rewrites the channel's register from its stored levels and flags.
ControlKind ProgramStep(MixerChannel channel)
{
    ControlKind kind = ControlsOf(channel).levelKind;
    if (kind == CONTROL_NONE)
        return CONTROL_NONE;
    const ChannelSettings& stored = channelSettings[channel];
    WriteRegister(STEP_REGISTERS[channel], kind == CONTROL_SINGLE ? SingleValue(stored) : StereoValue(stored));
    return kind;
}

ControlKind SetLevel(MixerChannel channel, int16_t left, int16_t right)
{
    StoreLevels(channel, left, right);
    return ProgramStep(channel);
}

ControlKind SetMute(MixerChannel channel, int16_t left, int16_t right)
{
    StoreMutesAndSwitch(channel, left, right);
    return ProgramStep(channel);
}

}  // namespace

const MixerDriver STEP_MIXER_DRIVER = {SetLevel, SetMute, ReportLevel, ReportMute, ReportLevelRange, ReportMuteKind};

void StepMixerInit() { WriteRegister(StepMixer::INIT_REGISTER, INIT_VALUE); }
