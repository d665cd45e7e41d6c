// Revisions 5, 6 and 7: an attenuator mixer. Each channel has four registers
// (left and right control, left and right attenuation) at its group number; a
// register is reached by writing its number to the select port, then its value
// to the data port.
#include "mixer/drivers/driver_support.h"
#include "mixer/drivers/drivers.h"
#include "mixer/drivers/mix_control.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t SELECT_OFFSET = 0x506;
constexpr uint16_t DATA_OFFSET = 0x106;

constexpr uint8_t LEFT_CONTROL = 0;
constexpr uint8_t RIGHT_CONTROL = 1;
constexpr uint8_t LEFT_ATTENUATION = 2;
constexpr uint8_t RIGHT_ATTENUATION = 3;

constexpr int8_t LEVEL_MIN = -56;
constexpr int8_t LEVEL_MAX = 0;
constexpr uint8_t ATTENUATION_AT_0_DB = 127;  // two units per dB below it

constexpr uint8_t CONTROL_OFF = 0;

struct AttenuatorChannel {
    uint8_t group;
    uint8_t swappedLeftOn;  // control values of an enabled side on revision 5 boards
    uint8_t swappedRightOn;
};

constexpr AttenuatorChannel ATTENUATOR_CHANNELS[CHANNEL_COUNT] = {
    {0x08, 1, 2},  // CHANNEL_LINE
    {0x00, 1, 2},  // CHANNEL_MIC
    {0x10, 1, 2},  // CHANNEL_CD
    {0x18, 2, 1},  // CHANNEL_GF1
    {0x00, 1, 2},  // CHANNEL_CODEC: no registers
    {0x28, 2, 1},  // CHANNEL_OUTPUT
};

// Control values of an enabled side on every other board.
constexpr uint8_t LEFT_ON = 1;
constexpr uint8_t RIGHT_ON = 2;

constexpr ChannelControls STEREO_CONTROLS = {CONTROL_STEREO, LEVEL_MIN, LEVEL_MAX, CONTROL_STEREO};
constexpr ChannelControls NO_CONTROLS = {CONTROL_NONE, 0, 0, CONTROL_NONE};

constexpr ChannelControls ATTENUATOR_CONTROLS[CHANNEL_COUNT] = {
    STEREO_CONTROLS, STEREO_CONTROLS, STEREO_CONTROLS, STEREO_CONTROLS, NO_CONTROLS, STEREO_CONTROLS,
};

constexpr MuteRule ATTENUATOR_MUTE_RULES[CHANNEL_COUNT] = {
    MUTE_RULE_BOTH_FLAGS, MUTE_RULE_BOTH_FLAGS, MUTE_RULE_NONE,
    MUTE_RULE_NONE,       MUTE_RULE_NONE,       MUTE_RULE_BOTH_FLAGS,
};

bool Supported(MixerChannel channel) { return ATTENUATOR_CONTROLS[channel].levelKind != CONTROL_NONE; }

uint8_t Attenuation(int8_t level)
{
    int8_t clamped = level < LEVEL_MIN ? LEVEL_MIN : level > LEVEL_MAX ? LEVEL_MAX : level;
    return static_cast<uint8_t>(ATTENUATION_AT_0_DB + 2 * clamped);
}

// Callers hold interrupts off: the select and data writes must stay together.
void WriteRegister(uint8_t number, uint8_t value)
{
    PortOut(hardwarePorts.basePort + SELECT_OFFSET, number);
    PortOut(hardwarePorts.basePort + DATA_OFFSET, value);
}

uint8_t ControlValue(uint8_t muteFlag, uint8_t onValue) { return muteFlag == 0 ? onValue : CONTROL_OFF; }

ControlKind SetLevel(MixerChannel channel, int16_t left, int16_t right)
{
    StoreLevels(channel, left, right);
    if (!Supported(channel))
        return CONTROL_NONE;
    const ChannelSettings& stored = channelSettings[channel];
    uint8_t group = ATTENUATOR_CHANNELS[channel].group;
    InterruptGuard interruptsOff;
    WriteRegister(group + LEFT_ATTENUATION, Attenuation(stored.levelLeft));
    WriteRegister(group + RIGHT_ATTENUATION, Attenuation(stored.levelRight));
    return CONTROL_STEREO;
}

ControlKind SetMute(MixerChannel channel, int16_t left, int16_t right)
{
    StoreMutes(channel, left, right);
    if (!Supported(channel))
        return CONTROL_NONE;
    UpdateMixControl(channel, ATTENUATOR_MUTE_RULES[channel]);
    const ChannelSettings& stored = channelSettings[channel];
    const AttenuatorChannel& registers = ATTENUATOR_CHANNELS[channel];
    uint8_t leftOn = hardwarePorts.swapControls ? registers.swappedLeftOn : LEFT_ON;
    uint8_t rightOn = hardwarePorts.swapControls ? registers.swappedRightOn : RIGHT_ON;
    InterruptGuard interruptsOff;
    WriteRegister(registers.group + LEFT_CONTROL, ControlValue(stored.muteLeft, leftOn));
    WriteRegister(registers.group + RIGHT_CONTROL, ControlValue(stored.muteRight, rightOn));
    return CONTROL_STEREO;
}

}  // namespace

const MixerDriver ATTENUATOR_DRIVER = {
    SetLevel,
    SetMute,
    ReportLevel<ATTENUATOR_CONTROLS>,
    ReportMute<ATTENUATOR_CONTROLS>,
    ReportLevelRange<ATTENUATOR_CONTROLS>,
    ReportMuteKind<ATTENUATOR_CONTROLS>,
};
