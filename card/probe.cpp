#include "card/probe.h"

#include "card/card_registers.h"
#include "card/codec_access.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t READBACK_TESTS[] = {0xAA, 0x55};

constexpr uint16_t CODEC_BUSY_READS = 30000;
constexpr uint8_t CODEC_TEST_INDEX = 1;
constexpr uint8_t CODEC_SETTLE_ROUNDS = 16;

// A row of BOARDS as the probe needs it, made when this file is compiled.
struct RevisionClass {
    uint8_t first;
    uint8_t last;
    uint8_t kind;
    uint8_t boardControl;
};

struct RevisionClasses {
    RevisionClass rows[BOARD_KIND_COUNT];
};

constexpr RevisionClasses ClassesOfBoards()
{
    RevisionClasses classes{};
    for (BoardKind kind = 1; kind <= BOARD_KIND_COUNT; kind++) {
        const Board& board = BoardOf(kind);
        classes.rows[kind - 1] = {board.firstRevision, board.lastRevision, static_cast<uint8_t>(kind),
                                  board.boardControl};
    }
    return classes;
}

static_assert(BOARD_KIND_COUNT <= 0xFF, "a kind fits the byte it is kept in");
constexpr RevisionClasses REVISION_CLASSES = ClassesOfBoards();

// The row that holds the revision; nullptr when none does.
const RevisionClass* ClassOf(uint8_t revision)
{
    for (const RevisionClass& row : REVISION_CLASSES.rows) {
        if (revision >= row.first && revision <= row.last)
            return &row;
    }
    return nullptr;
}

bool CardAnswers(uint16_t basePort)
{
    for (uint8_t test : READBACK_TESTS) {
        PortOut(FixedPorts::ADLIB_INDEX, test);
        if (PortIn(basePort + CardPorts::ADLIB_READBACK) != test)
            return false;
    }
    return true;
}

// Switches the board's CODEC on at port16 through its board control register
// and gives it a bounded time to come out of its busy state; a CODEC that
// stays busy does not fail the probe.
void EnableBoardCodec(const CardConfig& config)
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

// A board with a board control register is found only with its CODEC; on
// any other board (or a revision no row holds) a CODEC that answers decides.
BoardKind Classify(const RevisionClass* board, bool codecFound)
{
    if (board && board->boardControl)
        return codecFound ? board->kind : BOARD_NOT_FOUND;
    if (codecFound)
        return BOARD_OF_A_CODEC;
    return board ? board->kind : BOARD_UNKNOWN;
}

}  // namespace

BoardKind ProbeCard(const CardConfig& config)
{
    const RevisionClass* board;
    bool codecFound = false;
    {
        InterruptGuard interruptsOff;
        if (!CardAnswers(config.basePort))
            return BOARD_NOT_FOUND;
        board = ClassOf(PortIn(config.basePort + CardPorts::BOARD));
        if (board && board->boardControl)
            EnableBoardCodec(config);
        if (config.port16 != 0)
            codecFound = CodecAnswers(interruptsOff, config.port16);
    }
    return Classify(board, codecFound);
}
