/*
 * Moves levels and mute flags between callers and channelSettings on behalf of the board drivers.
 * Set operations store first, and the drivers then program registers from the stored values, so a
 * side left unchanged is rewritten with its current setting. The reports answer from memory
 * without reading the card and take the control kind from the selected board's table, so selection
 * has to come first.
 */
#include "mixer/drivers/driver_support.h"

namespace {

void StoreSide(int8_t& field, int16_t value)
{
    // Tested before the conversion, because StoredLevel would turn the marker 1000 into a level of
    // 127.
    if (value != VALUE_UNCHANGED)
        field = StoredLevel(value);
}

void StoreSide(uint8_t& field, int16_t value)
{
    if (value != VALUE_UNCHANGED)
        field = static_cast<uint8_t>(value);
}

// A side's stored values, when the caller asked for them.
void Report(int16_t* destination, int16_t value)
{
    if (destination)
        *destination = value;
}

}  // namespace

void StoreLevels(MixerChannel channel, int16_t left, int16_t right)
{
    StoreSide(channelSettings[channel].levelLeft, left);
    StoreSide(channelSettings[channel].levelRight, right);
}

void StoreMutesAndSwitch(MixerChannel channel, int16_t left, int16_t right)
{
    // Both flags are stored before the update, since a rule may judge the pair even when the call
    // changes one side.
    StoreSide(channelSettings[channel].muteLeft, left);
    StoreSide(channelSettings[channel].muteRight, right);
    UpdateMixControl(channel, selectedMixer.controls[channel].muteRule);
}

ControlKind ReportLevel(MixerChannel channel, int16_t* left, int16_t* right)
{
    Report(left, channelSettings[channel].levelLeft);
    Report(right, channelSettings[channel].levelRight);
    return selectedMixer.controls[channel].levelKind;
}

ControlKind ReportMute(MixerChannel channel, int16_t* left, int16_t* right)
{
    Report(left, channelSettings[channel].muteLeft);
    Report(right, channelSettings[channel].muteRight);
    return selectedMixer.controls[channel].muteKind;
}

ControlKind ReportLevelRange(MixerChannel channel, int16_t* minimum, int16_t* maximum)
{
    const ChannelControls& controls = selectedMixer.controls[channel];
    // Without a level control neither destination is written, so a caller has to check the
    // returned kind before using them.
    if (controls.levelKind == CONTROL_NONE)
        return CONTROL_NONE;
    Report(minimum, controls.minimum);
    Report(maximum, controls.maximum);
    return controls.levelKind;
}

ControlKind ReportMuteKind(MixerChannel channel) { return selectedMixer.controls[channel].muteKind; }
