// The card configuration from ULTRASND and ULTRA16 (both tools' readings) and
// the card probe against the virtual card.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "card/card_config.h"
#include "card/probe.h"
#include "hostmain/attach.h"
#include "platform/host/port_bus.h"
#include "platform/platform.h"
#include "port_trace.h"
#include "sim/virtual_card.h"

namespace {

// ---------------------------------------------------------------- environment

// Sets ULTRASND and ULTRA16 for one test and puts back what was there.
class EnvironmentTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (Saved& saved : savedVariables) {
            const char* value = getenv(saved.name);
            saved.value = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override
    {
        for (const Saved& saved : savedVariables)
            Set(saved.name, saved.value ? saved.value->c_str() : nullptr);
    }

    static void Set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved savedVariables[2] = {{"ULTRASND", {}}, {"ULTRA16", {}}};
};

struct Ultrasnd5 {
    int port, dma1, dma2, irq1, irq2;
};

// One ULTRASND value as each tool reads it.
struct UltrasndCase {
    const char* value;  // nullptr: not set
    Ultrasnd5 mixerTool;
    bool initToolSawIt;
    Ultrasnd5 initTool;
};

const UltrasndCase ULTRASND_CASES[] = {
    {"220,1,1,11,5", {0x220, 1, 1, 11, 5}, true, {0x220, 1, 1, 11, 5}},
    // The mixer tool reads C notation: 012 is octal; the init tool reads decimal.
    {"240,5,6,012,7", {0x240, 5, 6, 10, 7}, true, {0x240, 5, 6, 12, 7}},
    {"220,0x0B,1,11,5", {0x220, 11, 1, 11, 5}, true, {0x220, 0, 1, 11, 5}},
    // Short values: the mixer tool has zeros, the init tool its defaults.
    {"220", {0x220, 0, 0, 0, 0}, true, {0x220, 1, 1, 11, 5}},
    {"220,7", {0x220, 7, 0, 0, 0}, true, {0x220, 7, 1, 11, 5}},
    {"0x240,1,1,7,7", {0x240, 1, 1, 7, 7}, true, {0x240, 1, 1, 7, 7}},
    {"0X24a,1,1,7,7", {0x24A, 1, 1, 7, 7}, true, {0x24A, 1, 1, 7, 7}},
    {" 260, 3, 4, 5, 6", {0x260, 3, 4, 5, 6}, true, {0x260, 3, 4, 5, 6}},
    // Above 255: the mixer tool keeps the low 8 bits; the init tool keeps 16.
    {"220,300,257,-1,11", {0x220, 44, 1, 255, 11}, true, {0x220, 300, 257, -1, 11}},
    {"12345,1,1,11,5", {0x2345, 1, 1, 11, 5}, true, {0x2345, 1, 1, 11, 5}},
    // A mismatch stops the scan; what follows keeps its start value.
    {"220;1,1,11,5", {0x220, 0, 0, 0, 0}, true, {0x220, 1, 1, 11, 5}},
    {"220,1,,11,5", {0x220, 1, 0, 0, 0}, true, {0x220, 1, 1, 11, 5}},
    {"xyz", {0, 0, 0, 0, 0}, true, {0x220, 1, 1, 11, 5}},
    {"", {0, 0, 0, 0, 0}, true, {0x220, 1, 1, 11, 5}},
    {nullptr, {0, 0, 0, 0, 0}, false, {0x220, 1, 1, 11, 5}},
    // 29 characters reach the mixer tool; it cuts a longer value there.
    {"220,1,1,11,000000000000000005", {0x220, 1, 1, 11, 5}, true, {0x220, 1, 1, 11, 5}},
    {"220,1,1,11,0000000000000000005", {0x220, 1, 1, 11, 0}, true, {0x220, 1, 1, 11, 5}},
    {"220,1,1,11,0000000000000000000000000000000000000000000000000000000000000000007",
     {0x220, 1, 1, 11, 0},
     true,
     {0x220, 1, 1, 11, 7}},
};

void PrintTo(const UltrasndCase& c, std::ostream* os) { *os << "ULTRASND=" << (c.value ? c.value : "(not set)"); }

class UltrasndTest : public EnvironmentTest, public testing::WithParamInterface<UltrasndCase> {};

TEST_P(UltrasndTest, EachToolReadsTheValueItsOwnWay)
{
    const UltrasndCase& c = GetParam();
    Set("ULTRASND", c.value);
    Set("ULTRA16", nullptr);

    CardConfig config;
    config.port16 = 0x1234;  // LoadCardConfig starts from zero
    LoadCardConfig(config);
    EXPECT_EQ(config.basePort, c.mixerTool.port);
    EXPECT_EQ(config.dma1, c.mixerTool.dma1);
    EXPECT_EQ(config.dma2, c.mixerTool.dma2);
    EXPECT_EQ(config.irq1, c.mixerTool.irq1);
    EXPECT_EQ(config.irq2, c.mixerTool.irq2);
    EXPECT_EQ(config.port16, 0);

    UltrasndSettings settings{};
    EXPECT_EQ(ReadUltrasnd(settings), c.initToolSawIt);
    EXPECT_EQ(settings.port, static_cast<int16_t>(c.initTool.port));
    EXPECT_EQ(settings.dma1, c.initTool.dma1);
    EXPECT_EQ(settings.dma2, c.initTool.dma2);
    EXPECT_EQ(settings.irq1, c.initTool.irq1);
    EXPECT_EQ(settings.irq2, c.initTool.irq2);
}

INSTANTIATE_TEST_SUITE_P(Values, UltrasndTest, testing::ValuesIn(ULTRASND_CASES));

struct Ultra16Case {
    const char* value;  // nullptr: not set
    uint16_t mixerPort16;
    bool initToolSawIt;
    Ultra16Settings initTool;
};

// Read with ULTRASND=220,5,6,11,7, so that what the MAX board's CODEC takes from it shows.
const Ultra16Case ULTRA16_CASES[] = {
    // The MAX board's CODEC (card type 1): dma, secondDma and irq come from ULTRASND.
    {"32C,0,0,1,0", 0x32C, true, {0x32C, 6, 5, 11, 1}},
    // Daughter card: secondDma follows dma.
    {"530,1,7,0,0", 0x530, true, {0x530, 1, 1, 7, 0}},
    // Any other type: nothing derived, secondDma keeps its default.
    {"530,1,7,2,0", 0x530, true, {0x530, 1, 3, 7, 2}},
    {"0x604,2,9,0,ff", 0x604, true, {0x604, 2, 2, 9, 0}},
    {"604", 0x604, true, {0x604, 3, 3, 5, 0}},
    {"e80,1", 0xE80, true, {0xE80, 1, 1, 5, 0}},
    {"zz", 0, true, {0x530, 3, 3, 5, 0}},
    {nullptr, 0, false, {0x530, 3, 3, 5, 0}},
    // The mixer tool sees 29 characters: here blanks only.
    {"                             32C", 0, true, {0x32C, 3, 3, 5, 0}},
    {"                            32C", 0x3, true, {0x32C, 3, 3, 5, 0}},
};

void PrintTo(const Ultra16Case& c, std::ostream* os) { *os << "ULTRA16=" << (c.value ? c.value : "(not set)"); }

class Ultra16Test : public EnvironmentTest, public testing::WithParamInterface<Ultra16Case> {};

TEST_P(Ultra16Test, EachToolReadsTheValueItsOwnWay)
{
    const Ultra16Case& c = GetParam();
    Set("ULTRASND", "220,5,6,11,7");
    Set("ULTRA16", c.value);

    CardConfig config;
    LoadCardConfig(config);
    EXPECT_EQ(config.port16, c.mixerPort16);

    UltrasndSettings ultrasnd;
    ASSERT_TRUE(ReadUltrasnd(ultrasnd));
    Ultra16Settings settings{};
    EXPECT_EQ(ReadUltra16(ultrasnd, settings), c.initToolSawIt);
    EXPECT_EQ(settings.port, c.initTool.port);
    EXPECT_EQ(settings.dma, c.initTool.dma);
    EXPECT_EQ(settings.secondDma, c.initTool.secondDma);
    EXPECT_EQ(settings.irq, c.initTool.irq);
    EXPECT_EQ(settings.cardType, c.initTool.cardType);
}

INSTANTIATE_TEST_SUITE_P(Values, Ultra16Test, testing::ValuesIn(ULTRA16_CASES));

TEST(BuildCardConfig, TakesTheLowBytesAndThePort16OnlyWhenUltra16IsUsed)
{
    const UltrasndSettings ultrasnd = {0x240, 0x105, 6, 11, 7};
    const Ultra16Settings ultra16 = {0x32C, 6, 5, 11, 1};
    CardConfig config;

    BuildCardConfig(ultrasnd, ultra16, true, config);
    EXPECT_EQ(config.basePort, 0x240);
    EXPECT_EQ(config.dma1, 5);
    EXPECT_EQ(config.dma2, 6);
    EXPECT_EQ(config.irq1, 11);
    EXPECT_EQ(config.irq2, 7);
    EXPECT_EQ(config.port16, 0x32C);

    BuildCardConfig(ultrasnd, ultra16, false, config);
    EXPECT_EQ(config.port16, 0);
}

// ---------------------------------------------------------------- probe

constexpr uint16_t BASE = 0x220;
constexpr uint16_t BOARD_CONTROL_PORT = BASE + vcard::REVISION_OFFSET;
constexpr size_t BUSY_READ_LIMIT = 30000;

class ProbeTest : public testing::Test {
protected:
    void TearDown() override { AttachCard(nullptr); }

    BoardKind Probe(const std::string& description, uint16_t port16, uint8_t dma1 = 1, uint8_t dma2 = 1,
                    uint16_t basePort = BASE)
    {
        card.emplace(description);
        AttachCard(&*card);
        CardConfig config = {port16, basePort, dma1, dma2, 11, 5};
        return ProbeCard(config);
    }

    std::vector<uint16_t> Writes(uint16_t port) const { return trace::Written(card->Trace(), port); }

    size_t Reads(uint16_t port) const { return trace::Count(card->Trace(), PortAccess::IN, port); }

    // Every access of the probe runs with interrupts off; afterwards they are
    // on again, as they were before.
    void ExpectInterruptsOffThroughout() const
    {
        EXPECT_FALSE(card->Trace().empty());
        EXPECT_TRUE(trace::AllDisabled(card->Trace())) << trace::Describe(card->Trace());
        EXPECT_TRUE(InterruptsEnabled());
    }

    std::optional<VirtualCard> card;
};

struct ProbeCase {
    const char* description;
    uint16_t port16;
    BoardKind expected;
};

// The CODEC of a board with a board control register (BOARDS) answers where
// the register puts it; "codec=NNN" elsewhere is a daughter card at NNN.
constexpr ProbeCase PROBE_CASES[] = {
    {"rev=0a", 0x32C, BOARD_CODEC},
    {"rev=0b", 0x32C, BOARD_CODEC},
    {"rev=0a,codec=none", 0x32C, BOARD_NOT_FOUND},
    {"rev=0a", 0x530, BOARD_NOT_FOUND},  // the board CODEC is not at 0x530
    {"rev=0a", 0, BOARD_NOT_FOUND},      // no CODEC test at all
    {"rev=09", 0x32C, BOARD_MAX_REV_9},
    {"rev=09,codec=none", 0x32C, BOARD_NOT_FOUND},
    {"rev=09", 0, BOARD_NOT_FOUND},
    {"rev=ff", 0, BOARD_REV_NONE},
    {"rev=05", 0, BOARD_REV_5},
    {"rev=06", 0, BOARD_REV_6},
    {"rev=07", 0, BOARD_REV_7},
    {"rev=30", 0, BOARD_ZER},
    {"rev=3f", 0, BOARD_ZER},
    {"rev=60", 0, BOARD_REV_6X},
    {"rev=6f", 0, BOARD_REV_6X},
    // A CODEC answering at port16 wins over the revision.
    {"rev=ff,codec=530", 0x530, BOARD_CODEC},
    {"rev=05,codec=530", 0x530, BOARD_CODEC},
    {"rev=06,codec=604", 0x604, BOARD_CODEC},
    {"rev=07,codec=e80", 0xE80, BOARD_CODEC},
    {"rev=30,codec=530", 0x530, BOARD_CODEC},
    {"rev=60,codec=530", 0x530, BOARD_CODEC},
    {"rev=40,codec=530", 0x530, BOARD_CODEC},
    // ... but only where it answers.
    {"rev=06,codec=530", 0x604, BOARD_REV_6},
    {"rev=ff,codec=530,answer=once", 0x530, BOARD_REV_NONE},
    {"rev=0a,answer=once", 0x32C, BOARD_NOT_FOUND},
    // Revisions that no row of BOARDS holds: ClassifiesEveryRevisionByBoards.
    // No card, or a read-back that does not follow the AdLib index.
    {"none", 0x32C, BOARD_NOT_FOUND},
    {"rev=06,base=240", 0, BOARD_NOT_FOUND},
    {"rev=06,readback=none", 0, BOARD_NOT_FOUND},
    {"rev=06,readback=aa", 0, BOARD_NOT_FOUND},
};

void PrintTo(const ProbeCase& c, std::ostream* os)
{
    *os << "card \"" << c.description << "\", port16 " << std::hex << c.port16;
}

class ProbeClassificationTest : public ProbeTest, public testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeClassificationTest, ReducesWhatItSawToOneBoardKind)
{
    const ProbeCase& c = GetParam();
    EXPECT_EQ(Probe(c.description, c.port16), c.expected);
    ExpectInterruptsOffThroughout();
}

INSTANTIATE_TEST_SUITE_P(Boards, ProbeClassificationTest, testing::ValuesIn(PROBE_CASES));

// The row of BOARDS that holds a revision; nullptr when none does.
const Board* RowOf(int revision)
{
    for (const Board& board : BOARDS)
        if (revision >= board.firstRevision && revision <= board.lastRevision)
            return &board;
    return nullptr;
}

std::string Rev(int revision)
{
    char text[8];
    snprintf(text, sizeof text, "rev=%02x", revision);
    return text;
}

// Every revision byte, with its CODEC and without: a board with a board
// control register is found only with its CODEC; on any other board a CODEC
// answering at port16 makes it the MAX board; a revision no row holds is
// unknown. So a kind added to BOARDS is probed at each of its revisions.
TEST_F(ProbeTest, ClassifiesEveryRevisionByBoards)
{
    int unknown = 0;
    for (int revision = 0; revision <= 0xFF; revision++) {
        SCOPED_TRACE(Rev(revision));
        const Board* row = RowOf(revision);
        if (row && row->boardControl) {
            EXPECT_EQ(Probe(Rev(revision), 0x32C), row->kind);
            EXPECT_EQ(Probe(Rev(revision) + ",codec=none", 0x32C), BOARD_NOT_FOUND);
            EXPECT_EQ(Probe(Rev(revision), 0), BOARD_NOT_FOUND);
        } else {
            EXPECT_EQ(Probe(Rev(revision), 0), row ? row->kind : BOARD_UNKNOWN);
            EXPECT_EQ(Probe(Rev(revision) + ",codec=530", 0x530), BOARD_CODEC);
            // No board control register, though port16 lies in its window.
            EXPECT_EQ(Probe(Rev(revision), 0x32C, 5, 5), row ? row->kind : BOARD_UNKNOWN);
            EXPECT_TRUE(Writes(BOARD_CONTROL_PORT).empty());
        }
        unknown += row == nullptr;
    }
    EXPECT_GT(unknown, 0) << "every revision is some board's";
}

TEST_F(ProbeTest, EnablesTheMaxBoardsCodecThenTestsItTwice)
{
    EXPECT_EQ(Probe("rev=0a", 0x32C, 5, 1), BOARD_CODEC);
    using trace::In;
    using trace::Out;
    const std::vector<PortAccess> expected = {
        Out(0x388, 0xAA),
        In(BASE + 0x0A, 0xAA),  // AdLib read-back
        Out(0x388, 0x55),
        In(BASE + 0x0A, 0x55),
        In(BOARD_CONTROL_PORT, 0x0A),   // revision
        Out(BOARD_CONTROL_PORT, 0x62),  // CODEC on at 0x32C, dma1 above 3
        In(0x32C, 0x00),                // not busy
        Out(0x32C, 1),
        In(0x32C, 1),  // presence test, twice
        Out(0x32C, 1),
        In(0x32C, 1),
    };
    EXPECT_EQ(card->Trace(), expected) << trace::Describe(card->Trace());
    EXPECT_EQ(card->CodecIndex(), 1);
    ExpectInterruptsOffThroughout();
}

TEST_F(ProbeTest, WritesTheBoardControlValueOnlyForACodecPortInItsWindow)
{
    struct Case {
        uint16_t port16;
        uint8_t dma1, dma2;
        int boardControl;  // -1: not written
    } cases[] = {
        {0x32C, 5, 1, 0x62},
        {0x32C, 1, 5, 0x52},
        {0x32C, 4, 7, 0x72},
        {0x32C, 3, 3, 0x42},
        {0x30C, 1, 1, 0x40},
        {0x3F0, 1, 1, 0x4E},
        {0x31D, 1, 1, 0x41},
        // Below 0x30C the address bits wrap: every one is set.
        {0x300, 1, 1, 0xFF},
        {0x30B, 1, 1, 0xFF},
        {0x2FF, 1, 1, -1},
        {0x3F1, 1, 1, -1},
        {0x530, 5, 5, -1},
        {0, 5, 5, -1},
    };
    for (int revision = 0; revision <= 0xFF; revision++) {
        if (!RowOf(revision) || !RowOf(revision)->boardControl)
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(Rev(revision) + " port16 " + std::to_string(c.port16));
            Probe(Rev(revision), c.port16, c.dma1, c.dma2);
            std::vector<uint16_t> writes = Writes(BOARD_CONTROL_PORT);
            if (c.boardControl < 0) {
                EXPECT_TRUE(writes.empty());
            } else {
                ASSERT_EQ(writes.size(), 1u);
                EXPECT_EQ(writes[0], c.boardControl);
            }
        }
    }
    // Other revisions have no board control register
    // (ClassifiesEveryRevisionByBoards).
}

TEST_F(ProbeTest, WaitsForABusyCodecAtMost30000Reads)
{
    // The busy CODEC ignores the test writes, so it is not found.
    EXPECT_EQ(Probe("rev=0a,busy=forever", 0x32C), BOARD_NOT_FOUND);
    // The bound, then the first presence-test read, which sees the busy bit.
    EXPECT_EQ(Reads(0x32C), BUSY_READ_LIMIT + 1);
    ExpectInterruptsOffThroughout();

    EXPECT_EQ(Probe("rev=0a,busy=5", 0x32C), BOARD_CODEC);
    EXPECT_EQ(Reads(0x32C), 6u + 2u);  // five busy reads, the ready one, the test
}

TEST_F(ProbeTest, StopsAtAFailedReadBackWithInterruptsBackOn)
{
    // 0xAA comes back, 0x55 does not: the revision register is not read.
    EXPECT_EQ(Probe("rev=06,readback=aa", 0), BOARD_NOT_FOUND);
    EXPECT_EQ(Reads(BOARD_CONTROL_PORT), 0u);
    EXPECT_EQ(card->Trace().size(), 4u);
    ExpectInterruptsOffThroughout();

    EXPECT_EQ(Probe("rev=06,readback=none", 0), BOARD_NOT_FOUND);
    EXPECT_EQ(card->Trace().size(), 2u);
    ExpectInterruptsOffThroughout();

    // Without ULTRASND the mixer tool probes base port 0: the read-back at 0x0A.
    EXPECT_EQ(Probe("rev=06", 0, 1, 1, 0), BOARD_NOT_FOUND);
    EXPECT_EQ(Reads(0x0A), 1u);
    ExpectInterruptsOffThroughout();
}

TEST_F(ProbeTest, LeavesInterruptsOffWhenTheCallerHadThemOff)
{
    DisableInterrupts();
    EXPECT_EQ(Probe("rev=06", 0), BOARD_REV_6);
    EXPECT_FALSE(InterruptsEnabled());
    EXPECT_EQ(Probe("none", 0), BOARD_NOT_FOUND);
    EXPECT_FALSE(InterruptsEnabled());
    EnableInterrupts();
}

}  // namespace

// ---------------------------------------------------------------- the two tables of boards

namespace boards_cross_check {

// The channels a row of the tools' table offers anything for, as the virtual
// card's Channel bits.
uint8_t ChannelsOf(const Board& board)
{
    const uint8_t bits[CHANNEL_COUNT] = {vcard::Channel::LINE, vcard::Channel::MIC,   vcard::Channel::CD,
                                         vcard::Channel::GF1,  vcard::Channel::CODEC, vcard::Channel::OUTPUT};
    uint8_t channels = 0;
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        if (board.controls &&
            (board.controls[channel].levelKind != CONTROL_NONE || board.controls[channel].muteKind != CONTROL_NONE))
            channels |= bits[channel];
    return channels;
}

// The tools' BOARDS (card/boards.h) and the virtual card's BOARD_MODELS
// (sim/board_mixers.cpp) are two readings of the same hardware, kept apart:
// a board added to one only fails here, by name.
TEST(BoardTables, TheToolsAndTheVirtualCardKnowTheSameBoards)
{
    size_t count;
    const vcard::BoardModel* models = vcard::BoardMixers::Models(&count);
    for (const Board& board : BOARDS) {
        SCOPED_TRACE(board.name);
        const vcard::BoardModel& model = vcard::BoardMixers::OfRevision(board.firstRevision);
        EXPECT_STREQ(model.name, board.name) << "the virtual card has no such board at its first revision";
        EXPECT_EQ(model.firstRevision, board.firstRevision);
        EXPECT_EQ(model.lastRevision, board.lastRevision);
        EXPECT_EQ(model.part == vcard::BoardPart::BOARD_CONTROL_REGISTER, board.boardControl);
        EXPECT_EQ(vcard::BoardMixers::ChannelNames(model.channels),
                  vcard::BoardMixers::ChannelNames(ChannelsOf(board)));
    }
    // The virtual card's last row is every revision no board has.
    for (size_t i = 0; i + 1 < count; i++) {
        bool known = false;
        for (const Board& board : BOARDS)
            known =
                known || (board.firstRevision == models[i].firstRevision && std::string(board.name) == models[i].name);
        EXPECT_TRUE(known) << models[i].name << " is a board of the virtual card's, not of card/boards.h";
    }
    EXPECT_EQ(count, size_t{BOARD_KIND_COUNT} + 1);
}

}  // namespace boards_cross_check
