#include "card/probe.h"

#include "card/card_registers.h"
#include "card/codec_access.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t READBACK_TESTS[] = {0xAA, 0x55};

constexpr uint16_t CODEC_BUSY_READS = 30000;
constexpr uint8_t CODEC_TEST_INDEX = 1;
constexpr uint8_t CODEC_SETTLE_ROUNDS = 16;

// What the revision byte says, with and without a CODEC at port16; the first
// row that holds the revision counts.
struct RevisionClass {
    uint8_t first;
    uint8_t last;
    BoardKind withCodec;
    BoardKind withoutCodec;
};

constexpr RevisionClass REVISION_CLASSES[] = {
    {10, 11, BOARD_CODEC, BOARD_NOT_FOUND},  // DirezAro: its CODEC must answer
    {9, 9, BOARD_MAX_REV_9, BOARD_NOT_FOUND},
    {0xFF, 0xFF, BOARD_CODEC, BOARD_REV_NONE},
    {5, 5, BOARD_CODEC, BOARD_REV_5},
    {6, 6, BOARD_CODEC, BOARD_REV_6},
    {7, 7, BOARD_CODEC, BOARD_REV_7},
    // The whole range is the ZER here. The init tool's own start-up test
    // takes revision 0x30 alone (tools/init/main.cpp), on purpose: that test
    // decides the emulation set-up and the joystick options, this one only
    // that the board has no mixer.
    {0x30, 0x3F, BOARD_CODEC, BOARD_ZER},
    {0x60, 0x6F, BOARD_CODEC, BOARD_REV_6X},
};

// Every board kind is the result of some row (BOARD_CODEC at least of those
// with a CODEC), and no row gives a kind beyond the count.
constexpr bool ClassifiesEveryKind()
{
    for (BoardKind kind = 1; kind <= BOARD_KIND_COUNT; kind++) {
        bool found = false;
        for (const RevisionClass& row : REVISION_CLASSES)
            found = found || row.withCodec == kind || row.withoutCodec == kind;
        if (!found)
            return false;
    }
    for (const RevisionClass& row : REVISION_CLASSES) {
        if (row.withCodec > BOARD_KIND_COUNT || row.withoutCodec > BOARD_KIND_COUNT)
            return false;
    }
    return true;
}
static_assert(ClassifiesEveryKind(), "REVISION_CLASSES gives every board kind 1 to BOARD_KIND_COUNT, and no other");

bool IsDirezAro(uint8_t revision) { return revision >= 9 && revision <= 11; }

bool CardAnswers(uint16_t basePort)
{
    for (uint8_t test : READBACK_TESTS) {
        PortOut(FixedPorts::ADLIB_INDEX, test);
        if (PortIn(basePort + CardPorts::ADLIB_READBACK) != test)
            return false;
    }
    return true;
}

// Switches the DirezAro's CODEC on at port16 and gives it a bounded time to
// come out of its busy state; a CODEC that stays busy does not fail the probe.
void EnableDirezAroCodec(const CardConfig& config)
{
    if (!BoardControl::InCodecWindow(config.port16))
        return;
    PortOut(config.basePort + CardPorts::BOARD, BoardControlValue(config.port16, config.dma1, config.dma2));
    for (uint16_t reads = 0; reads < CODEC_BUSY_READS; reads++) {
        if (!CodecBusy(config.port16))
            return;
    }
}

// A CODEC keeps the index written to it; both reads must give it back.
bool CodecAnswers(const InterruptGuard& interruptsOff, uint16_t port16)
{
    for (uint8_t attempt = 0; attempt < 2; attempt++) {
        CodecSelect(interruptsOff, port16, CODEC_TEST_INDEX);
        BusyWait(CODEC_SETTLE_ROUNDS);
        if (CodecIndexRead(port16) != CODEC_TEST_INDEX)
            return false;
    }
    return true;
}

BoardKind Classify(uint8_t revision, bool codecFound)
{
    for (const RevisionClass& row : REVISION_CLASSES) {
        if (revision >= row.first && revision <= row.last)
            return codecFound ? row.withCodec : row.withoutCodec;
    }
    return codecFound ? BOARD_CODEC : BOARD_UNKNOWN;
}

}  // namespace

BoardKind ProbeCard(const CardConfig& config)
{
    uint8_t revision;
    bool codecFound = false;
    {
        InterruptGuard interruptsOff;
        if (!CardAnswers(config.basePort))
            return BOARD_NOT_FOUND;
        revision = PortIn(config.basePort + CardPorts::BOARD);
        if (IsDirezAro(revision))
            EnableDirezAroCodec(config);
        if (config.port16 != 0)
            codecFound = CodecAnswers(interruptsOff, config.port16);
    }
    return Classify(revision, codecFound);
}
