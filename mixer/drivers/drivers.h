// The board-specific mixer drivers: each a table of the six operations that
// SelectMixerDriver copies into selectedMixer, for the boards whose row of
// BOARDS (card/boards.h) names it. Each acts on the selected board's
// controls: a channel the board lacks is never written.
#pragma once

#include "mixer/drivers/driver_support.h"
#include "mixer/mixer_driver.h"

// DRIVER_ENABLE_ONLY: no levels; Line, Mic and Output switched in the mix
// control register.
extern const MixerDriver ENABLE_ONLY_DRIVER;
// DRIVER_NULL: no mixer at all; stores nothing, writes nothing.
extern const MixerDriver NULL_DRIVER;
// DRIVER_ATTENUATOR: attenuator mixer behind base + 0x506 (select) and
// base + 0x106 (data).
extern const MixerDriver ATTENUATOR_DRIVER;
// DRIVER_CODEC: CODEC levels and mutes, plus the mix control register.
extern const MixerDriver CODEC_DRIVER;
// DRIVER_CODEC_ONLY: the CODEC alone.
extern const MixerDriver CODEC_ONLY_DRIVER;
// DRIVER_STEP_MIXER: step mixer behind base + 0x106 (index) and base + 0x506
// (data).
extern const MixerDriver STEP_MIXER_DRIVER;

// The init tool's extra step when it selects the step mixer: its register 4
// cleared.
void StepMixerInit();

// Whether every board that names the driver offers levels only on channels
// the driver has registers for; each driver file holds its boards to it at
// compile time.
template <typename HasRegisters>
constexpr bool DriverCoversItsBoards(MixerDriverKind driver, HasRegisters hasRegisters)
{
    for (const Board& board : BOARDS) {
        if (board.driver != driver)
            continue;
        for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
            if (board.controls[channel].levelKind != CONTROL_NONE && !hasRegisters(channel))
                return false;
    }
    return true;
}
