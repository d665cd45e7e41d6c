// The 16-bit settings of ULTRA16: the port check, the daughter card's IRQ and
// DMA check, and the search for the CODEC at that port.
#pragma once

#include <stdint.h>

#include "card/card_config.h"
#include "card/card_registers.h"

// The three checks (port, then a daughter card's IRQ and DMA), each
// reported by its own messages; when all pass, ProbeCodec. True when the
// CODEC was found and its register 9 written.
bool CheckUltra16(const UltrasndSettings& ultrasnd, const Ultra16Settings& ultra16);

// Enables the CODEC on the board (card type 1) through the board control
// register at base,
// then up to 1000 attempts to read the CODEC's identification (register 12);
// on an answer of 1 to 14, register 9 is written in mode-change state.
bool ProbeCodec(uint16_t base, const Ultra16Settings& ultra16);

// The identification the CODEC answered ProbeCodec with; 0 until one answers.
extern uint8_t codecIdentification;

// n rounds of 1000 empty loop steps.
void SpinDelay(uint16_t rounds);

// The tool's image of the CODEC registers it writes.
struct CodecShadow {
    uint8_t interfaceConfig;  // CodecRegister::INTERFACE
    uint8_t modeAndId;        // CodecRegister::MODE_ID
};

constexpr CodecShadow CODEC_SHADOW_START = {CodecInterface::START, CodecModeId::START};
extern CodecShadow codecShadow;
