/*
 * Turns the text of ULTRASND and ULTRA16 into port, DMA and IRQ numbers, by two separate routes.
 * LoadCardConfig fills a CardConfig straight from the text, over zeros. On the other route
 * ReadUltrasnd runs first, since ReadUltra16 may copy channels and an IRQ from its result, and
 * BuildCardConfig then narrows both records into a CardConfig.
 */
#include "card/card_config.h"

#include "platform/platform.h"
#include "runtime/scan.h"

namespace {

constexpr const char* ULTRASND = "ULTRASND";
constexpr const char* ULTRA16 = "ULTRA16";

// The mixer tool reads each variable from a copy of 29 characters.
constexpr uint16_t MIXER_COPY_SIZE = 30;
// The init tool reads the whole value; a DOS command line cannot set more.
constexpr uint16_t INIT_COPY_SIZE = 128;

}  // namespace

void LoadCardConfig(CardConfig& config)
{
    config = CardConfig{};
    char text[MIXER_COPY_SIZE];
    if (EnvGet(ULTRASND, text, sizeof text) >= 0) {
        unsigned port = 0;
        int dma1 = 0, dma2 = 0, irq1 = 0, irq2 = 0;
        ScanString(text, "%x,%i,%i,%i,%i", &port, &dma1, &dma2, &irq1, &irq2);
        config.basePort = static_cast<uint16_t>(port);
        config.dma1 = static_cast<uint8_t>(dma1);
        config.dma2 = static_cast<uint8_t>(dma2);
        config.irq1 = static_cast<uint8_t>(irq1);
        config.irq2 = static_cast<uint8_t>(irq2);
    }
    // Read whether or not ULTRASND was set. Without it port16 stays 0, and ProbeCard then skips
    // its CODEC test.
    if (EnvGet(ULTRA16, text, sizeof text) >= 0) {
        unsigned port16 = 0;
        ScanString(text, "%x", &port16);
        config.port16 = static_cast<uint16_t>(port16);
    }
}

bool ReadUltrasnd(UltrasndSettings& settings)
{
    settings = ULTRASND_DEFAULTS;
    char text[INIT_COPY_SIZE];
    // On false the settings still hold the complete defaults.
    if (EnvGet(ULTRASND, text, sizeof text) < 0)
        return false;
    // Unread fields keep their defaults: scan over copies that start from them.
    unsigned port = static_cast<uint16_t>(settings.port);
    int dma1 = settings.dma1, dma2 = settings.dma2, irq1 = settings.irq1, irq2 = settings.irq2;
    ScanString(text, "%x,%d,%d,%d,%d", &port, &dma1, &dma2, &irq1, &irq2);
    // A port from 0x8000 up turns negative here; BuildCardConfig's cast to uint16_t restores it,
    // so 0x8220 is held as -32224 and comes back as 0x8220.
    settings.port = static_cast<int16_t>(port);
    settings.dma1 = static_cast<int16_t>(dma1);
    settings.dma2 = static_cast<int16_t>(dma2);
    settings.irq1 = static_cast<int16_t>(irq1);
    settings.irq2 = static_cast<int16_t>(irq2);
    // True says only that the variable exists, not that all five fields were read.
    return true;
}

bool ReadUltra16(const UltrasndSettings& ultrasnd, Ultra16Settings& settings)
{
    settings = ULTRA16_DEFAULTS;
    char text[INIT_COPY_SIZE];
    if (EnvGet(ULTRA16, text, sizeof text) < 0)
        return false;
    unsigned port = static_cast<uint16_t>(settings.port);
    int dma = settings.dma, irq = settings.irq, cardType = settings.cardType;
    unsigned unused = 0;
    ScanString(text, "%x,%d,%d,%d,%x", &port, &dma, &irq, &cardType, &unused);
    settings.port = static_cast<int16_t>(port);
    settings.dma = static_cast<int16_t>(dma);
    settings.irq = static_cast<int16_t>(irq);
    settings.cardType = static_cast<int16_t>(cardType);
    // Any other card type keeps the default secondDma of 3, whatever dma was read.
    if (settings.cardType == CARD_TYPE_DAUGHTER) {
        settings.secondDma = settings.dma;
    } else if (settings.cardType == CARD_TYPE_BOARD_CODEC) {
        // The board's own CODEC runs on the VoduzEdadu's channels.
        settings.secondDma = ultrasnd.dma1;
        // These replace what ULTRA16 gave: with ULTRASND at its defaults, dma becomes 1 and irq
        // 11.
        settings.dma = ultrasnd.dma2;
        settings.irq = ultrasnd.irq1;
    }
    return true;
}

// Assigns every field, so config needs no clearing first. DMA and IRQ numbers keep only their low
// 8 bits: -1 becomes 255.
void BuildCardConfig(const UltrasndSettings& ultrasnd, const Ultra16Settings& ultra16, bool useUltra16,
                     CardConfig& config)
{
    config.basePort = static_cast<uint16_t>(ultrasnd.port);
    config.dma1 = static_cast<uint8_t>(ultrasnd.dma1);
    config.dma2 = static_cast<uint8_t>(ultrasnd.dma2);
    config.irq1 = static_cast<uint8_t>(ultrasnd.irq1);
    config.irq2 = static_cast<uint8_t>(ultrasnd.irq2);
    config.port16 = useUltra16 ? static_cast<uint16_t>(ultra16.port) : 0;
}
