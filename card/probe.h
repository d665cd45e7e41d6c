// Finding the card at its base port and telling which board it is.
#pragma once

#include <stdint.h>

#include "card/boards.h"
#include "card/card_config.h"

// Checks the AdLib read-back at the base port, reads the revision register,
// switches the CODEC of a board with a board control register on, tests for
// a CODEC at port16 and classifies what it saw by BOARDS. Runs with
// interrupts disabled and gives the caller's interrupt state back on every
// way out.
BoardKind ProbeCard(const CardConfig& config);
