// The board kinds, one row each in BOARDS: the revision bytes that give the
// kind, whether its CODEC sits behind a board control register, the mixer
// driver that programs it, what it offers per channel, and its one name (the
// manual's, the virtual card's and the comments'). The probe, driver
// selection, the drivers and the screens all read this table; nothing else in
// the tools writes a revision number or a list of kinds. Each user builds what
// it keeps at run time from BOARDS when it is compiled, so that the table
// itself (its names above all) reaches a program only where a program prints
// from it.
#pragma once

#include <stdint.h>

#include "card/channels.h"

typedef uint16_t BoardKind;

constexpr BoardKind BOARD_NOT_FOUND = 0;
constexpr BoardKind BOARD_REV_NONE = 1;
constexpr BoardKind BOARD_REV_5 = 2;
constexpr BoardKind BOARD_REV_6 = 3;
constexpr BoardKind BOARD_CODEC = 4;
constexpr BoardKind BOARD_ZER = 5;
constexpr BoardKind BOARD_REV_7 = 6;
constexpr BoardKind BOARD_REV_6X = 7;
constexpr BoardKind BOARD_MAX_REV_9 = 8;
constexpr BoardKind BOARD_UNKNOWN = 0xFFFF;

// A CODEC answering at port16 makes any board without a board control
// register this kind, whatever its revision.
constexpr BoardKind BOARD_OF_A_CODEC = BOARD_CODEC;

// ---------------------------------------------------------------- what a board offers

// The result of every mixer operation: what the board offers for a channel.
// Distinct bits, so that the kinds of several channels can be or-ed.
typedef uint16_t ControlKind;

constexpr ControlKind CONTROL_NONE = 1;
constexpr ControlKind CONTROL_SINGLE = 2;  // one value; the left side's
constexpr ControlKind CONTROL_STEREO = 4;

// How a channel's two stored mute flags set its bit of the mix control
// register (mixer/drivers/mix_control.h).
enum MuteRule : uint8_t {
    MUTE_RULE_NONE,        // the channel does not touch the register
    MUTE_RULE_LEFT_FLAG,   // left 1 mutes, left 0 enables, other values keep the bit
    MUTE_RULE_BOTH_FLAGS,  // both 1 mute, else either 0 enables, else the bit is kept
};

// What a board offers for one channel, and by which rule its mute flags set
// the channel's bit of the mix control register. The kinds are ControlKind
// values, kept in a byte. A channel whose kind is CONTROL_NONE is one the
// board lacks: no driver writes a register for it.
struct ChannelControls {
    uint8_t levelKind;
    int8_t minimum;  // dB; only for a level control
    int8_t maximum;
    uint8_t muteKind;
    MuteRule muteRule;
};

constexpr ChannelControls NO_CONTROL = {CONTROL_NONE, 0, 0, CONTROL_NONE, MUTE_RULE_NONE};

// The tables of controls, each indexed by channel.

// No levels; Line, Mic and Output switched in the mix control register, each
// from its left flag.
inline constexpr ChannelControls ENABLE_ONLY_CONTROLS[CHANNEL_COUNT] = {
    {CONTROL_NONE, 0, 0, CONTROL_SINGLE, MUTE_RULE_LEFT_FLAG},  // CHANNEL_LINE
    {CONTROL_NONE, 0, 0, CONTROL_SINGLE, MUTE_RULE_LEFT_FLAG},  // CHANNEL_MIC
    NO_CONTROL,                                                 // CHANNEL_CD
    NO_CONTROL,                                                 // CHANNEL_GF1
    NO_CONTROL,                                                 // CHANNEL_CODEC
    {CONTROL_NONE, 0, 0, CONTROL_SINGLE, MUTE_RULE_LEFT_FLAG},  // CHANNEL_OUTPUT
};

inline constexpr ChannelControls ATTENUATOR_CONTROLS[CHANNEL_COUNT] = {
    {CONTROL_STEREO, -56, 0, CONTROL_STEREO, MUTE_RULE_BOTH_FLAGS},  // CHANNEL_LINE
    {CONTROL_STEREO, -56, 0, CONTROL_STEREO, MUTE_RULE_BOTH_FLAGS},  // CHANNEL_MIC
    {CONTROL_STEREO, -56, 0, CONTROL_STEREO, MUTE_RULE_NONE},        // CHANNEL_CD
    {CONTROL_STEREO, -56, 0, CONTROL_STEREO, MUTE_RULE_NONE},        // CHANNEL_GF1
    NO_CONTROL,                                                      // CHANNEL_CODEC
    {CONTROL_STEREO, -56, 0, CONTROL_STEREO, MUTE_RULE_BOTH_FLAGS},  // CHANNEL_OUTPUT
};

// The CODEC's levels, and the mix control register's switches as well.
inline constexpr ChannelControls CODEC_CONTROLS[CHANNEL_COUNT] = {
    {CONTROL_STEREO, -35, 12, CONTROL_STEREO, MUTE_RULE_BOTH_FLAGS},  // CHANNEL_LINE
    {CONTROL_SINGLE, -45, 0, CONTROL_SINGLE, MUTE_RULE_LEFT_FLAG},    // CHANNEL_MIC
    {CONTROL_STEREO, -35, 12, CONTROL_STEREO, MUTE_RULE_NONE},        // CHANNEL_CD
    {CONTROL_STEREO, -35, 12, CONTROL_STEREO, MUTE_RULE_NONE},        // CHANNEL_GF1
    {CONTROL_STEREO, -95, 0, CONTROL_STEREO, MUTE_RULE_NONE},         // CHANNEL_CODEC
    {CONTROL_NONE, 0, 0, CONTROL_SINGLE, MUTE_RULE_LEFT_FLAG},        // CHANNEL_OUTPUT: the line output switch
};

// The CODEC alone: the same levels, no mix control register, no Overall
// output control.
inline constexpr ChannelControls CODEC_ONLY_CONTROLS[CHANNEL_COUNT] = {
    {CONTROL_STEREO, -35, 12, CONTROL_STEREO, MUTE_RULE_NONE},  // CHANNEL_LINE
    {CONTROL_SINGLE, -45, 0, CONTROL_SINGLE, MUTE_RULE_NONE},   // CHANNEL_MIC
    {CONTROL_STEREO, -35, 12, CONTROL_STEREO, MUTE_RULE_NONE},  // CHANNEL_CD
    {CONTROL_STEREO, -35, 12, CONTROL_STEREO, MUTE_RULE_NONE},  // CHANNEL_GF1
    {CONTROL_STEREO, -95, 0, CONTROL_STEREO, MUTE_RULE_NONE},   // CHANNEL_CODEC
    NO_CONTROL,                                                 // CHANNEL_OUTPUT
};

inline constexpr ChannelControls STEP_CONTROLS[CHANNEL_COUNT] = {
    {CONTROL_STEREO, -28, 0, CONTROL_STEREO, MUTE_RULE_BOTH_FLAGS},  // CHANNEL_LINE
    {CONTROL_SINGLE, -19, -6, CONTROL_SINGLE, MUTE_RULE_LEFT_FLAG},  // CHANNEL_MIC
    {CONTROL_STEREO, -28, 0, CONTROL_STEREO, MUTE_RULE_NONE},        // CHANNEL_CD
    {CONTROL_STEREO, -28, 0, CONTROL_STEREO, MUTE_RULE_NONE},        // CHANNEL_GF1
    NO_CONTROL,                                                      // CHANNEL_CODEC
    {CONTROL_STEREO, -28, 0, CONTROL_STEREO, MUTE_RULE_BOTH_FLAGS},  // CHANNEL_OUTPUT
};

// ---------------------------------------------------------------- the boards

// The mixer drivers (mixer/drivers/drivers.h), by the registers they drive.
enum MixerDriverKind : uint8_t {
    DRIVER_ENABLE_ONLY,  // the mix control register alone
    DRIVER_ATTENUATOR,   // select base + 0x506, data base + 0x106
    DRIVER_CODEC,        // the CODEC at port16, and the mix control register
    DRIVER_CODEC_ONLY,   // the CODEC at port16 alone
    DRIVER_STEP_MIXER,   // index base + 0x106, data base + 0x506
    DRIVER_NULL,         // no mixer: stores nothing, writes nothing
    DRIVER_KIND_COUNT,
};

struct Board {
    BoardKind kind;  // its row is BOARDS[kind - 1]
    const char* name;
    uint8_t firstRevision;  // the revision bytes that give the kind
    uint8_t lastRevision;
    // Its CODEC is switched on through the board control register at
    // base + 0x106, and must answer: without it the board is not found.
    // Without the register a CODEC answering at port16 makes the board
    // BOARD_OF_A_CODEC.
    bool boardControl;
    MixerDriverKind driver;
    bool swapControls;                // the attenuator's enabled values exchanged for two channels
    const ChannelControls* controls;  // indexed by channel; nullptr with DRIVER_NULL
};

inline constexpr Board BOARDS[] = {
    {BOARD_REV_NONE, "revision FF board", 0xFF, 0xFF, false, DRIVER_ENABLE_ONLY, false, ENABLE_ONLY_CONTROLS},
    {BOARD_REV_5, "revision 5 board", 0x05, 0x05, false, DRIVER_ATTENUATOR, true, ATTENUATOR_CONTROLS},
    {BOARD_REV_6, "revision 6 board", 0x06, 0x06, false, DRIVER_ATTENUATOR, false, ATTENUATOR_CONTROLS},
    {BOARD_CODEC, "MAX board", 0x0A, 0x0B, true, DRIVER_CODEC, false, CODEC_CONTROLS},
    {BOARD_ZER, "DuredOdide ZER", 0x30, 0x3F, false, DRIVER_NULL, false, nullptr},
    {BOARD_REV_7, "revision 7 board", 0x07, 0x07, false, DRIVER_ATTENUATOR, false, ATTENUATOR_CONTROLS},
    {BOARD_REV_6X, "step mixer board", 0x60, 0x6F, false, DRIVER_STEP_MIXER, false, STEP_CONTROLS},
    {BOARD_MAX_REV_9, "MAX board rev. 9", 0x09, 0x09, true, DRIVER_CODEC_ONLY, false, CODEC_ONLY_CONTROLS},
};

// The board kinds are 1 to BOARD_KIND_COUNT. Every table indexed by kind, or
// with a row for each, is held to this count at compile time.
constexpr BoardKind BOARD_KIND_COUNT = sizeof BOARDS / sizeof BOARDS[0];

// The row of a kind 1 to BOARD_KIND_COUNT.
constexpr const Board& BoardOf(BoardKind kind) { return BOARDS[kind - 1]; }

namespace board_checks {

constexpr bool WholeControls(const ChannelControls* controls)
{
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++) {
        const ChannelControls& row = controls[channel];
        // A row left out would be zero, no ControlKind at all; a channel
        // without a mute does not switch the mix control register.
        if (!row.levelKind || !row.muteKind || (row.muteKind == CONTROL_NONE && row.muteRule != MUTE_RULE_NONE))
            return false;
    }
    return true;
}

constexpr bool RowsHoldTogether()
{
    for (BoardKind kind = 1; kind <= BOARD_KIND_COUNT; kind++) {
        const Board& board = BoardOf(kind);
        if (board.kind != kind || board.firstRevision > board.lastRevision || board.driver >= DRIVER_KIND_COUNT)
            return false;
        if (board.driver != DRIVER_NULL && !WholeControls(board.controls))
            return false;
        for (BoardKind other = 1; other < kind; other++) {
            const Board& earlier = BoardOf(other);
            if (board.firstRevision <= earlier.lastRevision && earlier.firstRevision <= board.lastRevision)
                return false;  // one revision byte, one kind
        }
    }
    return BoardOf(BOARD_OF_A_CODEC).driver != DRIVER_NULL;
}

}  // namespace board_checks

static_assert(board_checks::RowsHoldTogether(),
              "BOARDS: row n is kind n, revision ranges apart, a driver and whole controls for every board with a "
              "mixer");
