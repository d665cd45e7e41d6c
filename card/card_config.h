// Where the card is: its ports, DMA and IRQ numbers, as the environment
// variables ULTRASND and ULTRA16 give them.
//
// The two tools read the variables differently. The mixer tool takes only what
// the probe needs, with no defaults (LoadCardConfig). The init tool keeps the
// fuller records with factory defaults (ReadUltrasnd, ReadUltra16) and builds
// the CardConfig from them (BuildCardConfig).
#pragma once

#include <stdint.h>

struct CardConfig {
    uint16_t port16;    // CODEC index port from ULTRA16; 0 when not set
    uint16_t basePort;  // base port from ULTRASND
    uint8_t dma1;
    uint8_t dma2;
    uint8_t irq1;
    uint8_t irq2;
};

// ULTRASND=port,dma1,dma2,irq1,irq2 (port in hexadecimal).
struct UltrasndSettings {
    int16_t port;
    int16_t dma1;
    int16_t dma2;
    int16_t irq1;
    int16_t irq2;
};

constexpr UltrasndSettings ULTRASND_DEFAULTS = {0x220, 1, 1, 11, 5};

constexpr int16_t CARD_TYPE_DAUGHTER = 0;
constexpr int16_t CARD_TYPE_BOARD_CODEC = 1;  // CODEC on the board, sharing its channels

// ULTRA16=port,dma,irq,cardType,unused (port and the unused value in hexadecimal).
struct Ultra16Settings {
    int16_t port;
    int16_t dma;
    int16_t secondDma;
    int16_t irq;
    int16_t cardType;  // other values than the two above are kept, with no effect
};

constexpr Ultra16Settings ULTRA16_DEFAULTS = {0x530, 3, 3, 5, CARD_TYPE_DAUGHTER};

// The mixer tool's reading: config is zeroed, then the five ULTRASND values
// ("%x,%i,%i,%i,%i", each number kept as its low 8 bits) and the first ULTRA16
// value ("%x") are filled in as far as they can be read. Each value is read
// from its first 29 characters; a longer value is cut there.
void LoadCardConfig(CardConfig& config);

// The init tool's readings. Each starts from the defaults above and returns
// whether its variable is set; a value is read in full up to 127 characters
// (longer than a DOS command line can set).
//   ULTRASND: "%x,%d,%d,%d,%d"
//   ULTRA16:  "%x,%d,%d,%d,%x"; for a daughter card secondDma = dma, for the
//             CODEC on the board (card type 1) dma, secondDma and irq come
//             from ULTRASND's dma2, dma1 and irq1.
bool ReadUltrasnd(UltrasndSettings& settings);
bool ReadUltra16(const UltrasndSettings& ultrasnd, Ultra16Settings& settings);

// useUltra16: ULTRA16 was set and its settings passed the init tool's checks;
// otherwise port16 is 0.
void BuildCardConfig(const UltrasndSettings& ultrasnd, const Ultra16Settings& ultra16, bool useUltra16,
                     CardConfig& config);
