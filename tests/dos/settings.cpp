// SETTINGS: RUZUZARU.INI loaded and updated as the mixer tool does it, on
// the board without a revision register, chosen without a probe: DOSBox
// has no card, and this lets its own DOS meet the settings file, on a full
// disk among others. Any argument sets the line input to 5 dB before the
// update, as "l5" does.
//   SETTINGS [l5]
#include "card/card_config.h"
#include "card/probe.h"
#include "mixer/mixer_driver.h"
#include "platform/platform.h"
#include "settings/settings.h"

int ProgramMain(int argc, char**)
{
    SelectMixerDriver(CardConfig{0, 0x220, 1, 1, 11, 5}, BOARD_REV_NONE);
    HoldBreak();
    SettingsLoad loaded = LoadMixerSettings();
    if (ReleaseBreak())
        return 255;
    if (SettingsEndRun(loaded))
        return 1;
    ChannelSettings asLoaded[CHANNEL_COUNT];
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        asLoaded[channel] = channelSettings[channel];
    if (argc > 1)
        channelSettings[CHANNEL_LINE].levelLeft = channelSettings[CHANNEL_LINE].levelRight = 5;
    HoldBreak();
    SaveMixerSettings(loaded, asLoaded);
    return ReleaseBreak() ? 255 : 0;
}
