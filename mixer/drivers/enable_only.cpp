// Boards whose revision register reads 0xFF: no level controls; the mix
// control register switches the line input, the microphone and the line
// output, each from its channel's left flag.
#include "mixer/drivers/driver_support.h"
#include "mixer/drivers/drivers.h"

constexpr ChannelControls ENABLE_ONLY_CONTROLS[CHANNEL_COUNT] = {
    {CONTROL_NONE, 0, 0, CONTROL_SINGLE, MUTE_RULE_LEFT_FLAG},  // CHANNEL_LINE
    {CONTROL_NONE, 0, 0, CONTROL_SINGLE, MUTE_RULE_LEFT_FLAG},  // CHANNEL_MIC
    {CONTROL_NONE, 0, 0, CONTROL_NONE, MUTE_RULE_NONE},         // CHANNEL_CD
    {CONTROL_NONE, 0, 0, CONTROL_NONE, MUTE_RULE_NONE},         // CHANNEL_GF1
    {CONTROL_NONE, 0, 0, CONTROL_NONE, MUTE_RULE_NONE},         // CHANNEL_CODEC
    {CONTROL_NONE, 0, 0, CONTROL_SINGLE, MUTE_RULE_LEFT_FLAG},  // CHANNEL_OUTPUT
};
static_assert(HasEveryChannel(ENABLE_ONLY_CONTROLS), "a row for every channel");

namespace {

// Nothing to program, and no level is kept either.
ControlKind SetLevel(MixerChannel, int16_t, int16_t) { return CONTROL_NONE; }

ControlKind SetMute(MixerChannel channel, int16_t left, int16_t right)
{
    StoreMutesAndSwitch(channel, left, right);
    return ENABLE_ONLY_CONTROLS[channel].muteKind;
}

}  // namespace

const MixerDriver ENABLE_ONLY_DRIVER = {SetLevel, SetMute, ReportLevel, ReportMute, ReportLevelRange, ReportMuteKind};
