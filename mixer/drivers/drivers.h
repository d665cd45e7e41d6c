// The board-specific mixer drivers: each a table of the six operations that
// SelectMixerDriver copies into selectedMixer.
#pragma once

#include "mixer/drivers/driver_support.h"
#include "mixer/mixer_driver.h"

// BOARD_REV_NONE: no levels; Line, Mic and Output switched in the mix control
// register.
extern const MixerDriver ENABLE_ONLY_DRIVER;
// BOARD_ZER: no mixer at all; stores nothing, writes nothing.
extern const MixerDriver NULL_DRIVER;
// BOARD_REV_5, BOARD_REV_6, BOARD_REV_7: attenuator mixer behind base + 0x506
// (select) and base + 0x106 (data).
extern const MixerDriver ATTENUATOR_DRIVER;
// BOARD_CODEC: CODEC levels and mutes, plus the mix control register.
extern const MixerDriver CODEC_DRIVER;
// BOARD_MAX_REV_9: CODEC alone; no Overall output control.
extern const MixerDriver CODEC_ONLY_DRIVER;
// BOARD_REV_6X: step mixer behind base + 0x106 (index) and base + 0x506 (data).
extern const MixerDriver STEP_MIXER_DRIVER;

// Each board's controls, for the get operations (driver_support.h).
extern const ChannelControls ENABLE_ONLY_CONTROLS[CHANNEL_COUNT];
extern const ChannelControls ATTENUATOR_CONTROLS[CHANNEL_COUNT];
extern const ChannelControls CODEC_CONTROLS[CHANNEL_COUNT];
extern const ChannelControls CODEC_ONLY_CONTROLS[CHANNEL_COUNT];
extern const ChannelControls STEP_CONTROLS[CHANNEL_COUNT];

// The init tool's extra step when it selects the step mixer: its register 4
// cleared.
void StepMixerInit();
