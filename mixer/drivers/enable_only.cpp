// No level controls: the mix control register switches the line input, the
// microphone and the line output, as the board's controls give them mute
// rules (ENABLE_ONLY_CONTROLS: each from its channel's left flag).
#include "mixer/drivers/driver_support.h"
#include "mixer/drivers/drivers.h"

namespace {

// Nothing to program, and no level is kept either.
ControlKind SetLevel(MixerChannel, int16_t, int16_t) { return CONTROL_NONE; }

ControlKind SetMute(MixerChannel channel, int16_t left, int16_t right)
{
    StoreMutesAndSwitch(channel, left, right);
    return ControlsOf(channel).muteKind;
}

}  // namespace

const MixerDriver ENABLE_ONLY_DRIVER = {SetLevel, SetMute, ReportLevel, ReportMute, ReportLevelRange, ReportMuteKind};
