// The table of six board-specific mixer operations, filled once per run from
// the board's row of BOARDS (card/boards.h), which also gives ControlKind.
#pragma once

#include <stdint.h>

#include "card/card_config.h"
#include "card/probe.h"
#include "mixer/channels.h"

// As a left or right argument of SetLevel or SetMute: leave that side alone.
constexpr int16_t VALUE_UNCHANGED = 1000;

struct MixerDriver {
    ControlKind (*SetLevel)(MixerChannel channel, int16_t left, int16_t right);
    ControlKind (*SetMute)(MixerChannel channel, int16_t left, int16_t right);
    ControlKind (*GetLevel)(MixerChannel channel, int16_t* left, int16_t* right);
    ControlKind (*GetMute)(MixerChannel channel, int16_t* left, int16_t* right);
    ControlKind (*GetLevelRange)(MixerChannel channel, int16_t* minimum, int16_t* maximum);
    ControlKind (*GetMuteKind)(MixerChannel channel);
};

// The mix control register's shadow, which the drivers share with the init
// tool's GF1 layer, is card/mix_control_shadow.h.
struct HardwarePorts {
    uint16_t basePort;
    uint16_t port16;
    uint8_t swapControls;  // the board's row of BOARDS: two channels' control values exchanged
};

// The board's mixer for the whole run: its six operations, what it offers per
// channel (its row of BOARDS), and the ports and shadows its drivers share. Selection assigns it
// whole, once.
struct SelectedMixer {
    MixerDriver driver;
    const ChannelControls* controls;  // indexed by channel
    HardwarePorts ports;
};

extern SelectedMixer selectedMixer;

// Assigns selectedMixer for the board, gives mixControlShadow the mixer's
// start value and puts every channel at 0 dB, muted on both sides; nothing is
// written to the card. Returns 0, or 1 when the kind is not one of 1 to
// BOARD_KIND_COUNT: then neither selectedMixer nor the channels change.
uint8_t SelectMixerDriver(const CardConfig& config, BoardKind kind);
// The init tool's selection: SelectMixerDriver, then the board's own start-up
// writes (the step mixer's register 4 cleared).
uint8_t SelectMixerDriverForInit(const CardConfig& config, BoardKind kind);
// Programs every channel from channelSettings: for each, its levels, then its
// mutes.
void ApplyAllChannels();
// channelSettings back to the factory defaults, then ApplyAllChannels.
void ResetChannelDefaults();
