// The init tool's sound check (RUVOROZE -t).
#pragma once

#include "card/card_config.h"
#include "card/probe.h"

// For a card the probe found: refused (exit code 1, with a line saying why)
// on a board without a mixer this tool knows and while the synthesizer is
// not running; else the tone, after lines on what the mixer's levels let be
// heard. Exit code 0, or 255 when Ctrl-Break stopped it.
int SoundCheck(const CardConfig& config, BoardKind kind);
