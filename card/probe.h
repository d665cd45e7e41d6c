// Finding the card at its base port and telling which board it is.
#pragma once

#include <stdint.h>

#include "card/card_config.h"

typedef uint16_t BoardKind;

constexpr BoardKind BOARD_NOT_FOUND = 0;
constexpr BoardKind BOARD_REV_NONE = 1;  // revision register reads 0xFF
constexpr BoardKind BOARD_REV_5 = 2;
constexpr BoardKind BOARD_REV_6 = 3;
constexpr BoardKind BOARD_CODEC = 4;  // a CODEC answers at port16
constexpr BoardKind BOARD_ZER = 5;    // the DuredOdide ZER: no mixer
constexpr BoardKind BOARD_REV_7 = 6;
constexpr BoardKind BOARD_REV_6X = 7;     // revisions 0x60 to 0x6F: step mixer
constexpr BoardKind BOARD_MAX_REV_9 = 8;  // DirezAro of revision 9 with its CODEC
constexpr BoardKind BOARD_UNKNOWN = 0xFFFF;

// The board kinds are 1 to BOARD_KIND_COUNT. Every table indexed by kind, or
// with a row for each, is held to this count at compile time: a kind cannot
// be added to the probe without its mixer, nor the other way round.
constexpr BoardKind BOARD_KIND_COUNT = BOARD_MAX_REV_9;

// Checks the AdLib read-back at the base port, reads the revision register,
// enables a DirezAro's CODEC through its board control register, tests for a
// CODEC at port16 and classifies what it saw. Runs with interrupts disabled
// and gives the caller's interrupt state back on every way out.
BoardKind ProbeCard(const CardConfig& config);
