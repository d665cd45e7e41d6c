// The mixer engine against the virtual card: driver selection, the controls
// each board offers, and for every driver the exact register writes, its level
// conversions and the interrupt flag around every index/data pair.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "card/card_config.h"
#include "card/mix_control_shadow.h"
#include "card/probe.h"
#include "hostmain/attach.h"
#include "mixer/channels.h"
#include "mixer/drivers/drivers.h"
#include "mixer/drivers/mix_control.h"
#include "mixer/mixer_driver.h"
#include "platform/host/port_bus.h"
#include "platform/platform.h"
#include "port_trace.h"
#include "sim/virtual_card.h"

namespace {

using trace::Describe;
using trace::Join;
using trace::Out;

// With this base the two offset ports are 0x326 and 0x726, and the mix control register is at the
// base itself.
constexpr uint16_t BASE = 0x220;
constexpr uint16_t MIX_PORT = BASE;
constexpr uint16_t PORT_106 = BASE + 0x106;
constexpr uint16_t PORT_506 = BASE + 0x506;
// Has to agree with codec=32c in CardOf: the card answers there, and ConfigFor hands the same port
// to the drivers.
constexpr uint16_t CODEC_INDEX = 0x32C;
constexpr uint16_t CODEC_DATA = 0x32D;

// The attenuator is selected at 0x506 and written at 0x106; the step mixer the
// other way round.
constexpr uint16_t ATTENUATOR_SELECT = PORT_506;
// The two chips share both ports in opposite roles, so the port written first in a pair tells
// which of them a driver addressed.
constexpr uint16_t ATTENUATOR_DATA = PORT_106;
constexpr uint16_t STEP_INDEX = PORT_106;
constexpr uint16_t STEP_DATA = PORT_506;

// The loops below visit just these channels, so a channel added to the enumeration has to be added
// here to be covered.
constexpr MixerChannel ALL_CHANNELS[] = {CHANNEL_LINE, CHANNEL_MIC,   CHANNEL_CD,
                                         CHANNEL_GF1,  CHANNEL_CODEC, CHANNEL_OUTPUT};

// A virtual card of each board kind, at its row's first revision; a board
// with a board control register has its CODEC on at 0x32C.
std::string CardOf(BoardKind kind)
{
    // The text is built from the BOARDS row, so a card follows its row when the revision or the
    // board control flag there changes.
    const Board& board = BoardOf(kind);
    char description[32];
    snprintf(description, sizeof description, "rev=%02x%s", board.firstRevision,
             board.boardControl ? ",codec=32c" : "");
    return description;
}

// The kinds of BOARDS whose driver is one of these.
std::vector<BoardKind> KindsDrivenBy(std::initializer_list<MixerDriverKind> drivers)
{
    // The result keeps the order of BOARDS, and a new row with one of these drivers joins the
    // tests that use this without further change.
    std::vector<BoardKind> kinds;
    for (const Board& board : BOARDS)
        for (MixerDriverKind driver : drivers)
            if (board.driver == driver)
                kinds.push_back(board.kind);
    return kinds;
}

// Those that keep what the set operations are given: every board with a
// mixer but the enable-only boards, which keep no levels.
std::vector<BoardKind> KindsThatStoreLevels()
{
    return KindsDrivenBy({DRIVER_ATTENUATOR, DRIVER_CODEC, DRIVER_CODEC_ONLY, DRIVER_STEP_MIXER});
}

// Those whose levels are the CODEC's.
std::vector<BoardKind> CodecKinds() { return KindsDrivenBy({DRIVER_CODEC, DRIVER_CODEC_ONLY}); }

// One attenuator register: select, then data, with interrupts off.
std::vector<PortAccess> Attenuator(uint8_t number, uint8_t value)
{
    // Out without a third argument expects the write with interrupts off; the expected mix control
    // writes pass true instead, since they keep the caller's state.
    return {Out(ATTENUATOR_SELECT, number), Out(ATTENUATOR_DATA, value)};
}

// Ties a virtual card to the global mixer state: selectedMixer, channelSettings and
// mixControlShadow. A test selects a board, may preset levels with Store, calls the driver through
// selectedMixer and compares the recorded port writes. As the globals outlive a test, each one has
// to begin with Select or Attach.
class MixerTest : public testing::Test {
protected:
    void TearDown() override
    {
        // AttachCard was given a pointer to the card member, so it is taken back before the
        // fixture destroys the card. The interrupt flag is shared as well, and a test that failed
        // halfway may have left it off.
        AttachCard(nullptr);
        EnableInterrupts();
    }

    // A fresh run of a tool: the card, every channel at a value no selection
    // makes, then driver selection with an empty trace.
    void Select(BoardKind kind, uint8_t irq1 = 11, uint8_t irq2 = 5)
    {
        Attach(kind);
        SelectMixerDriver(ConfigFor(irq1, irq2), kind);
        // Whatever selection did on the ports is dropped, so an expected list holds only what the
        // test itself causes. Tests about selection call Attach instead and keep the trace.
        card->ClearTrace();
    }

    void Attach(BoardKind kind)
    {
        // emplace destroys the previous card, to which the port functions may still point, so the
        // new one is attached at once. It comes with an empty trace.
        card.emplace(CardOf(kind));
        AttachCard(&*card);
        // 0x55 is 85, neither the level 0 nor the flag 1 that selection sets, so a field selection
        // forgets is noticed.
        for (ChannelSettings& settings : channelSettings)
            settings = ChannelSettings{0x55, 0x55, 0x55, 0x55};
    }

    // The members are given by position. The default interrupts differ, which makes the mix
    // control shadow start at 0x19 in the tests that do not choose their own.
    static CardConfig ConfigFor(uint8_t irq1 = 11, uint8_t irq2 = 5) { return {CODEC_INDEX, BASE, 1, 1, irq1, irq2}; }

    std::vector<PortAccess> Writes() const { return trace::Writes(card->Trace()); }

    // The lists are compared whole, so an extra, missing or misplaced write fails. An empty list
    // demands that nothing was written.
    void ExpectWrites(const std::vector<PortAccess>& expected) const
    {
        EXPECT_EQ(Writes(), expected) << "written:\n" << Describe(Writes()) << "expected:\n" << Describe(expected);
    }

    // The last value each port received; nullopt when none.
    std::optional<uint8_t> LastWrite(uint16_t port) const
    {
        // Keeps "never written" apart from "written with 0", which a plain number could not do.
        std::vector<uint16_t> values = trace::Written(card->Trace(), port);
        if (values.empty())
            return std::nullopt;
        return static_cast<uint8_t>(values.back());
    }

    // Changes the settings behind the driver's back: no port is written and no value is limited. A
    // following SetLevel or SetMute with VALUE_UNCHANGED then programs exactly what was stored.
    static void Store(MixerChannel channel, int8_t levelLeft, int8_t levelRight, uint8_t muteLeft, uint8_t muteRight)
    {
        channelSettings[channel] = {levelLeft, levelRight, muteLeft, muteRight};
    }

    // Empty until Attach builds the card for the wanted board, so Writes and LastWrite may be
    // called only after that.
    std::optional<VirtualCard> card;
};

// ---------------------------------------------------------------- dispatch

bool SameDriver(const MixerDriver& a, const MixerDriver& b)
{
    // Two drivers count as the same when all six operations are the same functions; the addresses
    // of the tables play no part.
    return a.SetLevel == b.SetLevel && a.SetMute == b.SetMute && a.GetLevel == b.GetLevel && a.GetMute == b.GetMute &&
           a.GetLevelRange == b.GetLevelRange && a.GetMuteKind == b.GetMuteKind;
}

// The operations of each MixerDriverKind.
constexpr const MixerDriver* DRIVER_OPERATIONS[] = {
    &ENABLE_ONLY_DRIVER, &ATTENUATOR_DRIVER, &CODEC_DRIVER, &CODEC_ONLY_DRIVER, &STEP_MIXER_DRIVER, &NULL_DRIVER,
};
// The assertion guards only the number of entries. The table is indexed with MixerDriverKind, so
// the order must follow that enumeration too.
static_assert(sizeof DRIVER_OPERATIONS / sizeof DRIVER_OPERATIONS[0] == DRIVER_KIND_COUNT, "every driver");

TEST_F(MixerTest, SelectionFillsTheTableForTheBoardAndWritesNothing)
{
    // One selection after another, as BOARDS lists them: nothing of the
    // board before survives (revision 5's swapped controls above all).
    for (const Board& board : BOARDS) {
        SCOPED_TRACE(board.name);
        // Attach and not Select: the return value is to be checked, and Select would clear the
        // trace that the last line of the loop wants to find empty.
        Attach(board.kind);
        EXPECT_EQ(SelectMixerDriver(ConfigFor(), board.kind), 0);
        EXPECT_TRUE(SameDriver(selectedMixer.driver, *DRIVER_OPERATIONS[board.driver]));
        EXPECT_EQ(selectedMixer.controls, board.controls);
        EXPECT_EQ(selectedMixer.ports.basePort, BASE);
        EXPECT_EQ(selectedMixer.ports.port16, CODEC_INDEX);
        EXPECT_EQ(selectedMixer.ports.swapControls, board.swapControls);
        // Before the settings file is read: 0 dB and muted everywhere.
        for (const ChannelSettings& settings : channelSettings) {
            EXPECT_EQ(settings.levelLeft, 0);
            EXPECT_EQ(settings.levelRight, 0);
            EXPECT_EQ(settings.muteLeft, 1);
            EXPECT_EQ(settings.muteRight, 1);
        }
        EXPECT_TRUE(card->Trace().empty()) << Describe(card->Trace());
    }
}

// The drivers of the kinds the tools have always known, as the hardware
// wants them.
TEST(BoardRows, GiveTheKnownKindsTheirDrivers)
{
    // The expectations are spelled out here instead of being read from BOARDS. Tests that loop
    // over BOARDS follow its rows, so a wrong driver or control table in a row would pass them;
    // this one catches it.
    struct Case {
        BoardKind kind;
        const MixerDriver* driver;
        const ChannelControls* controls;
        bool swapControls;
    } cases[] = {
        {BOARD_REV_NONE, &ENABLE_ONLY_DRIVER, ENABLE_ONLY_CONTROLS, false},
        {BOARD_REV_5, &ATTENUATOR_DRIVER, ATTENUATOR_CONTROLS, true},
        {BOARD_REV_6, &ATTENUATOR_DRIVER, ATTENUATOR_CONTROLS, false},
        {BOARD_CODEC, &CODEC_DRIVER, CODEC_CONTROLS, false},
        {BOARD_ZER, &NULL_DRIVER, nullptr, false},
        {BOARD_REV_7, &ATTENUATOR_DRIVER, ATTENUATOR_CONTROLS, false},
        {BOARD_REV_6X, &STEP_MIXER_DRIVER, STEP_CONTROLS, false},
        {BOARD_MAX_REV_9, &CODEC_ONLY_DRIVER, CODEC_ONLY_CONTROLS, false},
    };
    for (const Case& c : cases) {
        const Board& board = BoardOf(c.kind);
        // Checks that the row found is the one asked for, otherwise the comparisons below would
        // speak about another board.
        EXPECT_EQ(board.kind, c.kind);
        EXPECT_EQ(DRIVER_OPERATIONS[board.driver], c.driver) << board.name;
        EXPECT_EQ(board.controls, c.controls) << board.name;
        EXPECT_EQ(board.swapControls, c.swapControls) << board.name;
    }
}

TEST_F(MixerTest, MixControlShadowStartsAt9WithBit4WhenTheIrqsDiffer)
{
    // 11 and 5 differ, so 0x10 is added to 0x09. Selection only prepares the shadow, it reaches
    // the port with the first mute change. Later expectations start from this 0x19, for example
    // 0x1B once the overall output is muted.
    Select(BOARD_REV_NONE, 11, 5);
    EXPECT_EQ(mixControlShadow, 0x19);
    Select(BOARD_REV_NONE, 7, 7);
    EXPECT_EQ(mixControlShadow, 0x09);
}

TEST_F(MixerTest, SelectionOfAnUnknownKindChangesNothing)
{
    for (BoardKind kind : {BOARD_NOT_FOUND, BoardKind{BOARD_KIND_COUNT + 1}, BOARD_UNKNOWN}) {
        // What an earlier selection left: revision 5's swapped controls, its
        // shadow, and levels set since.
        Select(BOARD_REV_5, 7, 7);
        // None of these levels, nor the left flag, is what a selection sets, so even a partial
        // reset by the refused call would show.
        channelSettings[CHANNEL_GF1] = {-3, -4, 0, 1};
        SelectedMixer before = selectedMixer;
        // Interrupts 11 and 5 would turn the shadow into 0x19. It must stay at the 0x09 that the
        // earlier 7 and 7 produced, which shows that the kind is checked before anything is
        // changed.
        EXPECT_EQ(SelectMixerDriver(ConfigFor(11, 5), kind), 1) << kind;
        EXPECT_TRUE(SameDriver(selectedMixer.driver, before.driver));
        EXPECT_EQ(selectedMixer.controls, before.controls);
        EXPECT_EQ(mixControlShadow, 0x09);
        EXPECT_EQ(selectedMixer.ports.swapControls, 1);
        EXPECT_EQ(channelSettings[CHANNEL_GF1].levelLeft, -3);
        EXPECT_EQ(channelSettings[CHANNEL_GF1].muteRight, 1);
        EXPECT_TRUE(card->Trace().empty());
    }
}

TEST_F(MixerTest, OnlyTheInitToolsSelectionClearsTheStepMixersRegister4)
{
    // Uses Attach because Select would run the other selection first and clear the trace.
    Attach(BOARD_REV_6X);
    EXPECT_EQ(SelectMixerDriverForInit(ConfigFor(), BOARD_REV_6X), 0);
    // Register 4 is selected first and then gets 0, as one pair with interrupts off; the flag must
    // be on again afterwards.
    ExpectWrites({Out(STEP_INDEX, 4), Out(STEP_DATA, 0)});
    EXPECT_TRUE(InterruptsEnabled());

    // A second Attach brings a new card, so the pair written above is not in its trace.
    Attach(BOARD_REV_6X);
    SelectMixerDriver(ConfigFor(), BOARD_REV_6X);
    ExpectWrites({});

    for (const Board& board : BOARDS) {
        if (board.driver == DRIVER_STEP_MIXER)
            continue;
        Attach(board.kind);
        EXPECT_EQ(SelectMixerDriverForInit(ConfigFor(), board.kind), 0);
        EXPECT_TRUE(Writes().empty()) << board.name;
    }
    Attach(BOARD_REV_6X);
    // The card is a step mixer board, but the kind passed is unknown: the result is 1 and register
    // 4 is not touched, so the refusal comes before the write.
    EXPECT_EQ(SelectMixerDriverForInit(ConfigFor(), BOARD_UNKNOWN), 1);
    ExpectWrites({});
}

// What the kinds the tools have always known offer per channel: the table
// the get operations report.
struct Controls {
    // The limits are whole decibels and count only when level is not CONTROL_NONE; without a level
    // control the driver must not report them.
    ControlKind level;
    int16_t minimum, maximum;
    ControlKind mute;
};

constexpr Controls NONE = {CONTROL_NONE, 0, 0, CONTROL_NONE};
constexpr Controls MUTE_ONLY = {CONTROL_NONE, 0, 0, CONTROL_SINGLE};
// The lower limit is where the register conversion stops: 127 - 2 * 56 = 15.
constexpr Controls ATTENUATOR = {CONTROL_STEREO, -56, 0, CONTROL_STEREO};
// Code 0 is +12 dB and each of the 31 steps takes 1.5 dB, which ends at -34.5 dB; the range
// reports it as -35.
constexpr Controls CODEC_GAIN = {CONTROL_STEREO, -35, 12, CONTROL_STEREO};
// 15 steps of 3 dB below 0 dB give -45. The microphone has a single register, hence one level and
// one mute.
constexpr Controls CODEC_MIC = {CONTROL_SINGLE, -45, 0, CONTROL_SINGLE};
// 63 steps of 1.5 dB reach -94.5 dB, reported as -95.
constexpr Controls CODEC_DIGITAL = {CONTROL_STEREO, -95, 0, CONTROL_STEREO};
constexpr Controls STEP = {CONTROL_STEREO, -28, 0, CONTROL_STEREO};
// Narrower than the other step mixer channels, because the microphone has three gains only, from 2
// at the low end to 6 at the high end.
constexpr Controls STEP_MIC = {CONTROL_SINGLE, -19, -6, CONTROL_SINGLE};

// The array is indexed with MixerChannel, so each row below must list the channels in that order.
struct BoardControls {
    BoardKind kind;
    Controls channels[CHANNEL_COUNT];  // Line, Mic, CD, GF1, Codec, Output
};

const BoardControls BOARD_CONTROLS[] = {
    {BOARD_REV_NONE, {MUTE_ONLY, MUTE_ONLY, NONE, NONE, NONE, MUTE_ONLY}},
    {BOARD_REV_5, {ATTENUATOR, ATTENUATOR, ATTENUATOR, ATTENUATOR, NONE, ATTENUATOR}},
    {BOARD_REV_6, {ATTENUATOR, ATTENUATOR, ATTENUATOR, ATTENUATOR, NONE, ATTENUATOR}},
    {BOARD_REV_7, {ATTENUATOR, ATTENUATOR, ATTENUATOR, ATTENUATOR, NONE, ATTENUATOR}},
    {BOARD_CODEC, {CODEC_GAIN, CODEC_MIC, CODEC_GAIN, CODEC_GAIN, CODEC_DIGITAL, MUTE_ONLY}},
    {BOARD_MAX_REV_9, {CODEC_GAIN, CODEC_MIC, CODEC_GAIN, CODEC_GAIN, CODEC_DIGITAL, NONE}},
    {BOARD_REV_6X, {STEP, STEP_MIC, STEP, STEP, NONE, STEP}},
    {BOARD_ZER, {NONE, NONE, NONE, NONE, NONE, NONE}},
};

TEST_F(MixerTest, EachBoardReportsItsControlsAndRanges)
{
    for (const BoardControls& board : BOARD_CONTROLS) {
        Select(board.kind);
        for (MixerChannel channel : ALL_CHANNELS) {
            SCOPED_TRACE(std::string(BoardOf(board.kind).name) + " channel " + std::to_string(channel));
            const Controls& expected = board.channels[channel];
            // 999 is no limit of any control here, so a destination that was left alone can be
            // told from one that was filled.
            int16_t minimum = 999, maximum = 999;
            // Both destinations may be null when just the kind of control is wanted.
            EXPECT_EQ(selectedMixer.driver.GetLevelRange(channel, nullptr, nullptr), expected.level);
            EXPECT_EQ(selectedMixer.driver.GetLevelRange(channel, &minimum, &maximum), expected.level);
            // No level control: the destinations are left alone.
            EXPECT_EQ(minimum, expected.level == CONTROL_NONE ? 999 : expected.minimum);
            EXPECT_EQ(maximum, expected.level == CONTROL_NONE ? 999 : expected.maximum);
            EXPECT_EQ(selectedMixer.driver.GetMuteKind(channel), expected.mute);
            EXPECT_EQ(selectedMixer.driver.GetLevel(channel, nullptr, nullptr), expected.level);
            EXPECT_EQ(selectedMixer.driver.GetMute(channel, nullptr, nullptr), expected.mute);
        }
        // Reports come from the tables and the stored settings; asking for them must not touch a
        // port.
        EXPECT_TRUE(card->Trace().empty());
    }
}

// A driver programs what the selected board's controls offer, not what its
// registers could reach: a channel the board lacks gets no write at all, and
// a channel with a mute but no level (Overall output on the MAX board) only
// its bit of the mix control register. Each channel is taken away from each
// board in turn, so that a driver deciding from its own registers fails here.
TEST_F(MixerTest, NoDriverWritesAChannelTheBoardLacks)
{
    for (const Board& board : BOARDS) {
        // A board without a control table has no channel that could be taken away.
        if (!board.controls)
            continue;
        for (MixerChannel lacking : ALL_CHANNELS) {
            SCOPED_TRACE(std::string(board.name) + " without channel " + std::to_string(lacking));
            // Works on a copy, since the board's own table is shared by the other tests.
            ChannelControls controls[CHANNEL_COUNT];
            for (MixerChannel channel : ALL_CHANNELS)
                controls[channel] = board.controls[channel];
            controls[lacking] = NO_CONTROL;
            Select(board.kind);
            // Has to follow Select, which points controls at the board's own table again. From
            // here on the driver sees the reduced copy.
            selectedMixer.controls = controls;
            for (MixerChannel channel : ALL_CHANNELS) {
                // Cleared for each channel, so that a write can be blamed on the channel being
                // set.
                card->ClearTrace();
                ControlKind level = selectedMixer.driver.SetLevel(channel, -10, -20);
                ControlKind mute = selectedMixer.driver.SetMute(channel, 1, 0);
                if (channel == lacking) {
                    EXPECT_EQ(level, CONTROL_NONE);
                    EXPECT_EQ(mute, CONTROL_NONE);
                }
                for (const PortAccess& access : Writes()) {
                    // A level control permits writes to any port. With only a mute rule the mix
                    // control port is the one place allowed, and with neither nothing is.
                    bool allowed = controls[channel].levelKind != CONTROL_NONE ||
                                   (access.port == MIX_PORT && controls[channel].muteRule != MUTE_RULE_NONE);
                    EXPECT_TRUE(allowed) << "channel " << int(channel) << ": " << VirtualCard::FormatTraceLine(access);
                }
            }
        }
    }
}

TEST_F(MixerTest, GetOperationsReportTheStoredValuesWhateverTheBoardSupports)
{
    for (const Board& board : BOARDS) {
        // The null driver is left out because it reports nothing, not even stored values.
        if (board.driver == DRIVER_NULL)
            continue;
        BoardKind kind = board.kind;
        SCOPED_TRACE(board.name);
        Select(kind);
        // The digital output is offered by the CODEC boards but not by the attenuator or step
        // mixer ones, so this shows that stored values are reported either way. The flag 2 must
        // come back as 2 and not be reduced to 1.
        Store(CHANNEL_CODEC, -10, 7, 0, 2);
        int16_t left = 0, right = 0;
        selectedMixer.driver.GetLevel(CHANNEL_CODEC, &left, &right);
        EXPECT_EQ(left, -10);
        EXPECT_EQ(right, 7);
        selectedMixer.driver.GetMute(CHANNEL_CODEC, &left, &right);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, 2);
        selectedMixer.driver.GetLevel(CHANNEL_CODEC, nullptr, &right);  // either destination may be absent
        EXPECT_EQ(right, 7);
    }
}

TEST_F(MixerTest, SetOperationsStoreEachGivenSideWithinMinus128To127)
{
    // Values beyond a signed byte stop at its ends and do not wrap: 300 is stored as 127, where
    // cutting it to 8 bits would give 44, and -200 becomes -128 instead of 56.
    struct Case {
        int16_t given;
        int8_t stored;
    } cases[] = {{100, 100},   {300, 127},   {-200, -128}, {-1, -1},    {127, 127},    {128, 127},
                 {-128, -128}, {-129, -128}, {999, 127},   {1001, 127}, {-32768, -128}};
    for (BoardKind kind : KindsThatStoreLevels()) {
        Select(kind);
        for (MixerChannel channel : ALL_CHANNELS) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(BoardOf(kind).name) + " channel " + std::to_string(channel) + " level " +
                             std::to_string(c.given));
                // Different values on the two sides make it visible when a call for one side
                // changes the other as well.
                Store(channel, 1, 2, 0, 0);
                selectedMixer.driver.SetLevel(channel, c.given, VALUE_UNCHANGED);
                EXPECT_EQ(channelSettings[channel].levelLeft, c.stored);
                EXPECT_EQ(channelSettings[channel].levelRight, 2);
                // The left side still holds the result of the call before, so this also shows that
                // VALUE_UNCHANGED keeps it.
                selectedMixer.driver.SetLevel(channel, VALUE_UNCHANGED, c.given);
                EXPECT_EQ(channelSettings[channel].levelLeft, c.stored);
                EXPECT_EQ(channelSettings[channel].levelRight, c.stored);
            }
            Store(channel, 1, 2, 1, 1);
            selectedMixer.driver.SetMute(channel, 0, VALUE_UNCHANGED);
            EXPECT_EQ(channelSettings[channel].muteLeft, 0);
            EXPECT_EQ(channelSettings[channel].muteRight, 1);
            selectedMixer.driver.SetMute(channel, VALUE_UNCHANGED, 0);
            EXPECT_EQ(channelSettings[channel].muteRight, 0);
            // Changing the flags must leave the level that Store set.
            EXPECT_EQ(channelSettings[channel].levelLeft, 1);
        }
    }
}

TEST_F(MixerTest, TheEnableOnlyDriverKeepsNoLevelsAndTheNullDriverKeepsNothing)
{
    // Selection left level 0 and both flags at 1. The level stays 0 after SetLevel, so it was not
    // stored, while the CD flag turns to 0 although this board has no CD control.
    Select(BOARD_REV_NONE);
    EXPECT_EQ(selectedMixer.driver.SetLevel(CHANNEL_LINE, -10, -20), CONTROL_NONE);
    EXPECT_EQ(channelSettings[CHANNEL_LINE].levelLeft, 0);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_CD, 0, 0), CONTROL_NONE);
    EXPECT_EQ(channelSettings[CHANNEL_CD].muteLeft, 0);  // stored, though nothing is written
    ExpectWrites({});

    // With the null driver neither the level nor the flag moves away from what selection set, and
    // the get operations leave their destinations at 99.
    Select(BOARD_ZER);
    for (MixerChannel channel : ALL_CHANNELS) {
        EXPECT_EQ(selectedMixer.driver.SetLevel(channel, -10, -20), CONTROL_NONE);
        EXPECT_EQ(selectedMixer.driver.SetMute(channel, 0, 0), CONTROL_NONE);
        EXPECT_EQ(channelSettings[channel].levelLeft, 0);
        EXPECT_EQ(channelSettings[channel].muteLeft, 1);
        int16_t left = 99, right = 99;
        EXPECT_EQ(selectedMixer.driver.GetLevel(channel, &left, &right), CONTROL_NONE);
        EXPECT_EQ(selectedMixer.driver.GetMute(channel, &left, &right), CONTROL_NONE);
        EXPECT_EQ(selectedMixer.driver.GetLevelRange(channel, &left, &right), CONTROL_NONE);
        EXPECT_EQ(left, 99);
        EXPECT_EQ(right, 99);
    }
    ExpectWrites({});
}

TEST_F(MixerTest, ApplyAllChannelsProgramsEachChannelsLevelsThenItsMutes)
{
    // The presets mix both sides on, both off and one of each, with levels beyond the range: -60
    // lies below the lowest step and 5 above 0 dB.
    Select(BOARD_REV_6);
    Store(CHANNEL_LINE, -10, -20, 0, 1);
    Store(CHANNEL_MIC, 0, 0, 1, 1);
    Store(CHANNEL_CD, -56, -60, 0, 0);
    Store(CHANNEL_GF1, 0, 5, 1, 0);
    Store(CHANNEL_CODEC, -3, -3, 0, 0);
    Store(CHANNEL_OUTPUT, -1, -2, 0, 0);
    ApplyAllChannels();
    // Line shows the pattern: -10 and -20 become 127 - 20 = 107 and 127 - 40 = 87, the mix control
    // follows, then the side controls, 1 for the enabled left and 0 for the muted right. A
    // channel's levels are in place before its mutes are applied.
    ExpectWrites(Join({
        Attenuator(0x0A, 107),
        Attenuator(0x0B, 87),
        {Out(MIX_PORT, 0x18, true)},  // line input on: one side is enabled
        Attenuator(0x08, 1),
        Attenuator(0x09, 0),
        Attenuator(0x02, 127),
        Attenuator(0x03, 127),
        {Out(MIX_PORT, 0x18, true)},  // microphone stays off
        Attenuator(0x00, 0),
        Attenuator(0x01, 0),
        Attenuator(0x12, 15),
        Attenuator(0x13, 15),
        Attenuator(0x10, 1),
        Attenuator(0x11, 2),
        Attenuator(0x1A, 127),
        Attenuator(0x1B, 127),
        Attenuator(0x18, 0),
        Attenuator(0x19, 2),
        // no registers for the digital output
        Attenuator(0x2A, 125),
        Attenuator(0x2B, 123),
        {Out(MIX_PORT, 0x18, true)},  // line output on
        Attenuator(0x28, 1),
        Attenuator(0x29, 2),
    }));
    EXPECT_EQ(channelSettings[CHANNEL_GF1].levelRight, 5);  // programmed clamped, kept as given
}

// What each board's registers hold after the factory defaults are applied.
struct Register {
    // Names the register file to look in. MIX is one register without an index, so its index is
    // ignored by Read.
    enum Bank { MIX, ATTENUATOR, CODEC, STEP } bank;
    uint8_t index;
    uint8_t value;
};

uint8_t Read(const VirtualCard& card, const Register& r)
{
    // Reads what the virtual card holds and not the trace, so a test can check the final state
    // without knowing the order of the writes.
    switch (r.bank) {
    case Register::MIX:
        return card.MixControl();
    case Register::ATTENUATOR:
        return card.AttenuatorRegister(r.index);
    case Register::CODEC:
        return card.CodecRegister(r.index);
    case Register::STEP:
        return card.StepRegister(r.index);
    }
    // Reached by no value of the enumeration; it gives the function a result on every path.
    return 0;
}

TEST_F(MixerTest, ResetChannelDefaultsProgramsTheFactorySettings)
{
    // The start value 0x19 already says line off (bit 0 set), microphone off (bit 2 clear) and
    // output on (bit 1 clear), which is what the factory settings ask for.
    const Register MIX_0x19 = {Register::MIX, 0, 0x19};
    // CODEC gains hold 8 for 0 dB, so a muted side reads 0x88 and an enabled one 0x08. In the step
    // mixer 0 dB is step 7 on both sides, 7 << 5 | 7 << 1 = 0xEE, and a muted channel reads 0.
    struct Case {
        BoardKind kind;
        std::vector<Register> registers;
    } cases[] = {
        {BOARD_REV_NONE, {MIX_0x19}},
        {BOARD_REV_5,
         {MIX_0x19,
          {Register::ATTENUATOR, 0x08, 0},
          {Register::ATTENUATOR, 0x09, 0},
          {Register::ATTENUATOR, 0x0A, 127},
          {Register::ATTENUATOR, 0x0B, 127},
          {Register::ATTENUATOR, 0x00, 0},
          {Register::ATTENUATOR, 0x01, 0},
          {Register::ATTENUATOR, 0x10, 0},
          {Register::ATTENUATOR, 0x11, 0},
          {Register::ATTENUATOR, 0x18, 2},
          {Register::ATTENUATOR, 0x19, 1},
          {Register::ATTENUATOR, 0x28, 2},
          {Register::ATTENUATOR, 0x29, 1},
          {Register::ATTENUATOR, 0x2A, 127},
          {Register::ATTENUATOR, 0x2B, 127}}},
        {BOARD_REV_6,
         {MIX_0x19,
          {Register::ATTENUATOR, 0x08, 0},
          {Register::ATTENUATOR, 0x09, 0},
          {Register::ATTENUATOR, 0x18, 1},
          {Register::ATTENUATOR, 0x19, 2},
          {Register::ATTENUATOR, 0x28, 1},
          {Register::ATTENUATOR, 0x29, 2}}},
        {BOARD_CODEC,
         {MIX_0x19,
          {Register::CODEC, 0x12, 0x88},
          {Register::CODEC, 0x13, 0x88},
          {Register::CODEC, 0x1A, 0x80},
          {Register::CODEC, 0x04, 0x88},
          {Register::CODEC, 0x05, 0x88},
          {Register::CODEC, 0x02, 0x08},
          {Register::CODEC, 0x03, 0x08},
          {Register::CODEC, 0x06, 0x00},
          {Register::CODEC, 0x07, 0x00}}},
        {BOARD_MAX_REV_9,
         {{Register::MIX, 0, 0},  // never written
          {Register::CODEC, 0x12, 0x88},
          {Register::CODEC, 0x1A, 0x80},
          {Register::CODEC, 0x02, 0x08},
          {Register::CODEC, 0x07, 0x00}}},
        {BOARD_REV_6X,
         {MIX_0x19,
          {Register::STEP, 0x2E, 0x00},
          {Register::STEP, 0x0A, 0x00},
          {Register::STEP, 0x28, 0x00},
          {Register::STEP, 0x26, 0xEE},
          {Register::STEP, 0x22, 0xEE}}},
    };
    for (const Board& board : BOARDS) {
        if (board.driver == DRIVER_NULL)
            continue;
        SCOPED_TRACE(board.name);
        Select(board.kind);
        ResetChannelDefaults();
        for (MixerChannel channel : ALL_CHANNELS) {
            const ChannelSettings& expected = CHANNEL_FACTORY_DEFAULTS[channel];
            EXPECT_EQ(channelSettings[channel].levelLeft, 0);
            EXPECT_EQ(channelSettings[channel].levelRight, 0);
            EXPECT_EQ(channelSettings[channel].muteLeft, expected.muteLeft);
            EXPECT_EQ(channelSettings[channel].muteRight, expected.muteRight);
            // Line, microphone and CD start muted, the later channels enabled. The comparison
            // relies on CHANNEL_CD being the third value of the enumeration.
            EXPECT_EQ(expected.muteLeft, channel <= CHANNEL_CD ? 1 : 0);
        }
        // A board without an entry in cases is still checked for its stored settings, just not for
        // its registers.
        for (const Case& c : cases)
            if (c.kind == board.kind)
                for (const Register& r : c.registers)
                    EXPECT_EQ(Read(*card, r), r.value) << "register " << int(r.bank) << ":" << std::hex << int(r.index);
    }
}

// Every index/data pair of every driver runs with interrupts off, the mix
// control register is written with them as they were, and the caller's state
// comes back afterwards, whichever it was.
TEST_F(MixerTest, EveryPairRunsWithInterruptsOffAndTheCallersStateComesBack)
{
    for (const Board& board : BOARDS) {
        for (bool enabledBefore : {true, false}) {
            SCOPED_TRACE(std::string(board.name) + (enabledBefore ? " sti" : " cli"));
            Select(board.kind);
            // Comes after Select, so the selection always runs with interrupts on. A driver that
            // simply enabled them after a pair would fail in this round.
            if (!enabledBefore)
                DisableInterrupts();
            for (MixerChannel channel : ALL_CHANNELS) {
                // 0 and 1 with the opposite flag on the right run each channel once with only the
                // left side muted and once with only the right.
                for (int16_t flag : {0, 1}) {
                    selectedMixer.driver.SetLevel(channel, -12, -3);
                    EXPECT_EQ(InterruptsEnabled(), enabledBefore);
                    selectedMixer.driver.SetMute(channel, flag, 1 - flag);
                    EXPECT_EQ(InterruptsEnabled(), enabledBefore);
                }
            }
            ApplyAllChannels();
            ResetChannelDefaults();
            EXPECT_EQ(InterruptsEnabled(), enabledBefore);
            // Restored before the trace is examined, so the next round starts enabled even though
            // this one may have run with interrupts off.
            EnableInterrupts();
            for (const PortAccess& access : card->Trace()) {
                bool mixControl = access.port == MIX_PORT;
                // Index and data ports must show interrupts off in both rounds. The mix control is
                // a single write that needs no protection and shows the caller's state.
                EXPECT_EQ(access.interruptsEnabled, mixControl && enabledBefore)
                    << VirtualCard::FormatTraceLine(access);
            }
        }
    }
}

// ---------------------------------------------------------------- mix control

TEST(MuteRules, DecideFromTheFlagsWhetherTheChannelsBitChanges)
{
    // ApplyMuteRule returns the new register value. With the left-flag rule 1 mutes, 0 enables and
    // another value changes nothing; with the both-flags rule a single 0 enables, two 1s mute and
    // the rest changes nothing. A muted line or output sets its bit, 0x01 or 0x02, while an
    // enabled microphone sets 0x04.
    struct Case {
        MuteRule rule;
        uint8_t muteLeft, muteRight;
        MixerChannel channel;
        uint8_t before, after;
    } cases[] = {
        // Left-flag rule: the right flag is never looked at.
        {MUTE_RULE_LEFT_FLAG, 1, 0, CHANNEL_LINE, 0x18, 0x19},
        {MUTE_RULE_LEFT_FLAG, 0, 1, CHANNEL_LINE, 0x19, 0x18},
        {MUTE_RULE_LEFT_FLAG, 2, 0, CHANNEL_LINE, 0x19, 0x19},
        {MUTE_RULE_LEFT_FLAG, 2, 0, CHANNEL_LINE, 0x18, 0x18},
        {MUTE_RULE_LEFT_FLAG, 1, 0, CHANNEL_MIC, 0x1D, 0x19},  // muting the microphone clears its bit
        {MUTE_RULE_LEFT_FLAG, 0, 1, CHANNEL_MIC, 0x19, 0x1D},
        {MUTE_RULE_LEFT_FLAG, 1, 0, CHANNEL_OUTPUT, 0x19, 0x1B},
        {MUTE_RULE_LEFT_FLAG, 0, 1, CHANNEL_OUTPUT, 0x1B, 0x19},
        // Both-flags rule.
        {MUTE_RULE_BOTH_FLAGS, 1, 1, CHANNEL_LINE, 0x18, 0x19},
        {MUTE_RULE_BOTH_FLAGS, 1, 0, CHANNEL_LINE, 0x19, 0x18},
        {MUTE_RULE_BOTH_FLAGS, 0, 1, CHANNEL_LINE, 0x19, 0x18},
        {MUTE_RULE_BOTH_FLAGS, 2, 0, CHANNEL_LINE, 0x19, 0x18},
        {MUTE_RULE_BOTH_FLAGS, 1, 2, CHANNEL_LINE, 0x19, 0x19},
        {MUTE_RULE_BOTH_FLAGS, 1, 2, CHANNEL_LINE, 0x18, 0x18},
        {MUTE_RULE_BOTH_FLAGS, 2, 2, CHANNEL_OUTPUT, 0x1B, 0x1B},
        {MUTE_RULE_BOTH_FLAGS, 1, 1, CHANNEL_MIC, 0x1D, 0x19},
        {MUTE_RULE_BOTH_FLAGS, 0, 1, CHANNEL_MIC, 0x19, 0x1D},
        {MUTE_RULE_BOTH_FLAGS, 1, 1, CHANNEL_OUTPUT, 0x19, 0x1B},
        // Channels without a bit, and no rule.
        {MUTE_RULE_BOTH_FLAGS, 1, 1, CHANNEL_CD, 0x19, 0x19},
        {MUTE_RULE_LEFT_FLAG, 0, 0, CHANNEL_GF1, 0x19, 0x19},
        {MUTE_RULE_NONE, 1, 1, CHANNEL_LINE, 0x18, 0x18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyMuteRule(c.before, c.channel, c.rule, c.muteLeft, c.muteRight), c.after)
            << "rule " << int(c.rule) << " flags " << int(c.muteLeft) << "," << int(c.muteRight) << " channel "
            << int(c.channel);
    }
}

TEST_F(MixerTest, EachDriverAppliesItsOwnRulePerChannel)
{
    // Left muted, right enabled tells the rules apart: the left-flag rule mutes,
    // the both-flags rule enables. Nothing: the register is not written.
    struct Case {
        // The start is 0x19 each time. Enabling gives 0x18 for the line and 0x1D for the
        // microphone, muting the output gives 0x1B. BOARD_CODEC therefore uses the both-flags rule
        // for the line and the left flag for the other two, and BOARD_REV_6X uses the left flag
        // for the microphone alone.
        BoardKind kind;
        std::optional<uint8_t> line, mic, output;
    } cases[] = {
        {BOARD_REV_NONE, 0x19, 0x19, 0x1B}, {BOARD_REV_6, 0x18, 0x1D, 0x19},
        {BOARD_CODEC, 0x18, 0x19, 0x1B},    {BOARD_MAX_REV_9, std::nullopt, std::nullopt, std::nullopt},
        {BOARD_REV_6X, 0x18, 0x19, 0x19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BoardOf(c.kind).name);
        const std::pair<MixerChannel, std::optional<uint8_t>> channels[] = {
            {CHANNEL_LINE, c.line}, {CHANNEL_MIC, c.mic}, {CHANNEL_OUTPUT, c.output}};
        for (const auto& [channel, expected] : channels) {
            // Selecting again for each channel puts the shadow back to 0x19; otherwise the bit
            // changed for one channel would show up in the value of the next.
            Select(c.kind);
            selectedMixer.driver.SetMute(channel, 1, 0);
            EXPECT_EQ(LastWrite(MIX_PORT), expected) << "channel " << int(channel);
        }
        // These three have no bit in the mix control register, so their mutes must not write it on
        // any of the boards.
        for (MixerChannel channel : {CHANNEL_CD, CHANNEL_GF1, CHANNEL_CODEC}) {
            Select(c.kind);
            selectedMixer.driver.SetMute(channel, 1, 0);
            EXPECT_EQ(LastWrite(MIX_PORT), std::nullopt) << "channel " << int(channel);
        }
    }
}

TEST_F(MixerTest, EnableOnlyDriverWritesTheWholeShadowAtEveryMuteChange)
{
    // The shadow gathers the changes: the muted line leaves 0x19, the enabled microphone adds 4
    // for 0x1D, and the muted output adds 2 for 0x1F. Each call writes the whole register, even
    // the first one, which changes no bit.
    Select(BOARD_REV_NONE, 11, 5);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_LINE, 1, 1), CONTROL_SINGLE);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_MIC, 0, 0), CONTROL_SINGLE);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_OUTPUT, 1, 1), CONTROL_SINGLE);
    ExpectWrites({Out(MIX_PORT, 0x19, true), Out(MIX_PORT, 0x1D, true), Out(MIX_PORT, 0x1F, true)});

    // One side given: the right flag is stored, the stored left flag decides.
    card->ClearTrace();
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_LINE, VALUE_UNCHANGED, 0), CONTROL_SINGLE);
    EXPECT_EQ(channelSettings[CHANNEL_LINE].muteLeft, 1);
    EXPECT_EQ(channelSettings[CHANNEL_LINE].muteRight, 0);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_LINE, 0, VALUE_UNCHANGED), CONTROL_SINGLE);
    // The first call cleared only the right flag, so the line stays muted and 0x1F is written
    // again. The second clears the left flag and bit 0 goes, leaving 0x1E.
    ExpectWrites({Out(MIX_PORT, 0x1F, true), Out(MIX_PORT, 0x1E, true)});
    EXPECT_EQ(mixControlShadow, 0x1E);
}

// ---------------------------------------------------------------- attenuator

TEST_F(MixerTest, AttenuatorConvertsLevelsToHalfDecibelStepsClamped)
{
    // The register value is 127 + 2 * level with the level held between -56 and 0: -10 gives 107,
    // -55 gives 17, and -60 stops at 15 like -56.
    struct Case {
        int16_t level;
        uint8_t attenuation;
    } cases[] = {{-10, 107}, {0, 127}, {-56, 15}, {-60, 15}, {-128, 15}, {5, 127}, {127, 127}, {-1, 125}, {-55, 17}};
    Select(BOARD_REV_6);
    for (const Case& c : cases) {
        selectedMixer.driver.SetLevel(CHANNEL_CD, c.level, c.level);
        // The CD's group starts at 0x10 and its levels are the third and fourth registers, 0x12
        // for the left side and 0x13 for the right.
        EXPECT_EQ(card->AttenuatorRegister(0x12), c.attenuation) << c.level;
        EXPECT_EQ(card->AttenuatorRegister(0x13), c.attenuation) << c.level;
        EXPECT_EQ(channelSettings[CHANNEL_CD].levelLeft, c.level);  // kept unclamped
    }
}

TEST_F(MixerTest, AttenuatorWritesEachRegisterAsSelectThenData)
{
    Select(BOARD_REV_6);
    EXPECT_EQ(selectedMixer.driver.SetLevel(CHANNEL_LINE, -10, -20), CONTROL_STEREO);
    ExpectWrites(Join({Attenuator(0x0A, 107), Attenuator(0x0B, 87)}));

    // Each channel's group of four registers.
    struct Case {
        // In a group the registers are left control, right control, left level, right level.
        // SetLevel writes the last two and SetMute the first two, which is why group + 2 and group
        // + 3 come first in the expected order.
        MixerChannel channel;
        uint8_t group;
    } cases[] = {
        {CHANNEL_MIC, 0x00}, {CHANNEL_LINE, 0x08}, {CHANNEL_CD, 0x10}, {CHANNEL_GF1, 0x18}, {CHANNEL_OUTPUT, 0x28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.channel));
        Store(c.channel, -1, -2, 0, 0);
        card->ClearTrace();
        // With both sides unchanged the stored values are written again. ApplyAllChannels would
        // not reach the card otherwise.
        selectedMixer.driver.SetLevel(c.channel, VALUE_UNCHANGED, VALUE_UNCHANGED);
        selectedMixer.driver.SetMute(c.channel, VALUE_UNCHANGED, VALUE_UNCHANGED);
        std::vector<uint16_t> selected;
        for (const PortAccess& access : Writes())
            if (access.port == ATTENUATOR_SELECT)
                selected.push_back(access.value);
        EXPECT_EQ(selected, (std::vector<uint16_t>{uint16_t(c.group + 2), uint16_t(c.group + 3), c.group,
                                                   uint16_t(c.group + 1)}));
    }

    // The digital output has no registers: stored, not written.
    card->ClearTrace();
    // CONTROL_NONE reports that the board offers nothing here, but the level is still stored and
    // GetLevel returns it below.
    EXPECT_EQ(selectedMixer.driver.SetLevel(CHANNEL_CODEC, -10, VALUE_UNCHANGED), CONTROL_NONE);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_CODEC, 0, 0), CONTROL_NONE);
    ExpectWrites({});
    int16_t left = 0;
    selectedMixer.driver.GetLevel(CHANNEL_CODEC, &left, nullptr);
    EXPECT_EQ(left, -10);
}

TEST_F(MixerTest, AttenuatorControlValuesPerSideAndTheRevision5Exchange)
{
    // First register of each group, indexed with MixerChannel. No case below names the digital
    // output, which has no group.
    const uint8_t GROUPS[CHANNEL_COUNT] = {0x08, 0x00, 0x10, 0x18, 0, 0x28};
    struct Case {
        BoardKind kind;
        MixerChannel channel;
        // An enabled left side normally gets 1 and an enabled right side 2. Revision 5 has them
        // exchanged for GF1 and the overall output only; its line, microphone and CD keep the
        // usual values.
        uint8_t left, right;  // control values of enabled sides
    } cases[] = {
        {BOARD_REV_6, CHANNEL_LINE, 1, 2}, {BOARD_REV_6, CHANNEL_GF1, 1, 2},  {BOARD_REV_6, CHANNEL_OUTPUT, 1, 2},
        {BOARD_REV_7, CHANNEL_GF1, 1, 2},  {BOARD_REV_5, CHANNEL_LINE, 1, 2}, {BOARD_REV_5, CHANNEL_MIC, 1, 2},
        {BOARD_REV_5, CHANNEL_CD, 1, 2},   {BOARD_REV_5, CHANNEL_GF1, 2, 1},  {BOARD_REV_5, CHANNEL_OUTPUT, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(BoardOf(c.kind).name) + " channel " + std::to_string(c.channel));
        Select(c.kind);
        uint8_t group = GROUPS[c.channel];
        EXPECT_EQ(selectedMixer.driver.SetMute(c.channel, 0, 0), CONTROL_STEREO);
        EXPECT_EQ(card->AttenuatorRegister(group), c.left);
        EXPECT_EQ(card->AttenuatorRegister(group + 1), c.right);
        // Only the left flag is given, so the right control must be written with its earlier value
        // again and not be cleared.
        selectedMixer.driver.SetMute(c.channel, 1, VALUE_UNCHANGED);
        EXPECT_EQ(card->AttenuatorRegister(group), 0);
        EXPECT_EQ(card->AttenuatorRegister(group + 1), c.right);
        // A flag other than 0 switches the side off as well.
        selectedMixer.driver.SetMute(c.channel, 0, 2);
        EXPECT_EQ(card->AttenuatorRegister(group), c.left);
        EXPECT_EQ(card->AttenuatorRegister(group + 1), 0);
    }
}

TEST_F(MixerTest, AttenuatorMuteWritesTheMixControlFirstThenBothControls)
{
    Select(BOARD_REV_6);
    // Set by hand to 0x1D, the microphone switched on, so that muting has a bit to clear and 0x19
    // can be told from an unchanged shadow.
    mixControlShadow = 0x1D;
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_MIC, 1, 1), CONTROL_STEREO);
    ExpectWrites(Join({{Out(MIX_PORT, 0x19, true)}, Attenuator(0x00, 0), Attenuator(0x01, 0)}));

    // The CD has no mix control bit.
    card->ClearTrace();
    // The left control gets 0 and the right keeps 2; no mix control write comes before them.
    selectedMixer.driver.SetMute(CHANNEL_CD, 1, 0);
    ExpectWrites(Join({Attenuator(0x10, 0), Attenuator(0x11, 2)}));

    // Both-flags rule with 1 and 2: the bit stays, the register is still written.
    card->ClearTrace();
    selectedMixer.driver.SetMute(CHANNEL_LINE, 1, 2);
    // The flag 2 makes the both-flags rule leave the bit alone, so the value is the 0x19 from
    // before. It is still the first write of the call.
    EXPECT_EQ(Writes().front(), Out(MIX_PORT, 0x19, true));
}

// ---------------------------------------------------------------- CODEC

TEST_F(MixerTest, CodecConvertsLevelsToRoundedCodes)
{
    // Codes are rounded to the nearest step. For a gain of -10 dB, (12 + 10) / 1.5 = 14.67 gives
    // 15; a microphone at -20 dB gives 6.67 and so 7; the digital output at -20 dB gives 13.33 and
    // so 13. Levels beyond either end take the last code there.
    struct Case {
        MixerChannel channel;
        // The right side's register follows directly, except for the microphone, which has just
        // this one.
        uint8_t leftIndex;
        int16_t level;
        uint8_t code;
    } cases[] = {
        // Gain: 0 = +12 dB, 1.5 dB steps.
        {CHANNEL_LINE, 0x12, 12, 0},
        {CHANNEL_LINE, 0x12, 11, 1},
        {CHANNEL_LINE, 0x12, 10, 1},
        {CHANNEL_LINE, 0x12, 9, 2},
        {CHANNEL_LINE, 0x12, 0, 8},
        {CHANNEL_LINE, 0x12, -10, 15},
        {CHANNEL_LINE, 0x12, -20, 21},
        {CHANNEL_LINE, 0x12, -34, 31},
        {CHANNEL_LINE, 0x12, -35, 31},
        {CHANNEL_LINE, 0x12, -128, 31},
        {CHANNEL_LINE, 0x12, 20, 0},
        {CHANNEL_LINE, 0x12, 127, 0},
        {CHANNEL_CD, 0x04, -10, 15},
        {CHANNEL_GF1, 0x02, -20, 21},
        // Microphone: 0 = 0 dB, 3 dB steps.
        {CHANNEL_MIC, 0x1A, 0, 0},
        {CHANNEL_MIC, 0x1A, -1, 0},
        {CHANNEL_MIC, 0x1A, -2, 1},
        {CHANNEL_MIC, 0x1A, -3, 1},
        {CHANNEL_MIC, 0x1A, -4, 1},
        {CHANNEL_MIC, 0x1A, -5, 2},
        {CHANNEL_MIC, 0x1A, -20, 7},
        {CHANNEL_MIC, 0x1A, -45, 15},
        {CHANNEL_MIC, 0x1A, -50, 15},
        {CHANNEL_MIC, 0x1A, 6, 0},
        // Digital output: 0 = 0 dB, 1.5 dB steps.
        {CHANNEL_CODEC, 0x06, 0, 0},
        {CHANNEL_CODEC, 0x06, -1, 1},
        {CHANNEL_CODEC, 0x06, -10, 7},
        {CHANNEL_CODEC, 0x06, -20, 13},
        {CHANNEL_CODEC, 0x06, -47, 31},
        {CHANNEL_CODEC, 0x06, -94, 63},
        {CHANNEL_CODEC, 0x06, -95, 63},
        {CHANNEL_CODEC, 0x06, -128, 63},
        {CHANNEL_CODEC, 0x06, 3, 0},
    };
    for (BoardKind kind : CodecKinds()) {
        Select(kind);
        for (const Case& c : cases) {
            if (BoardOf(kind).controls[c.channel].levelKind == CONTROL_NONE)
                continue;  // NoDriverWritesAChannelTheBoardLacks
            SCOPED_TRACE(std::string(BoardOf(kind).name) + " channel " + std::to_string(c.channel) + " level " +
                         std::to_string(c.level));
            // Clear flags keep bit 7 at 0, so the register can be compared with the bare code.
            Store(c.channel, 0, 0, 0, 0);
            selectedMixer.driver.SetLevel(c.channel, c.level, c.level);
            EXPECT_EQ(card->CodecRegister(c.leftIndex), c.code);
            if (c.channel != CHANNEL_MIC) {
                EXPECT_EQ(card->CodecRegister(c.leftIndex + 1), c.code);
            }
        }
    }
}

TEST_F(MixerTest, CodecWritesIndexThenDataWithTheMuteInBit7)
{
    // The right side was stored as muted, so its code 21 (0x15) is written with 0x80 added, giving
    // 0x95. SetLevel has to include the mute, because both share one register and a bare code
    // would switch the side on again.
    Select(BOARD_CODEC);
    Store(CHANNEL_CD, 0, 0, 0, 1);
    EXPECT_EQ(selectedMixer.driver.SetLevel(CHANNEL_CD, -10, -20), CONTROL_STEREO);
    ExpectWrites({Out(CODEC_INDEX, 0x04), Out(CODEC_DATA, 15), Out(CODEC_INDEX, 0x05), Out(CODEC_DATA, 0x95)});

    // Each channel's registers; the microphone has one, the overall output none.
    struct Case {
        MixerChannel channel;
        std::vector<uint16_t> indices;
        ControlKind kind;
    } cases[] = {{CHANNEL_LINE, {0x12, 0x13}, CONTROL_STEREO},  {CHANNEL_MIC, {0x1A}, CONTROL_SINGLE},
                 {CHANNEL_CD, {0x04, 0x05}, CONTROL_STEREO},    {CHANNEL_GF1, {0x02, 0x03}, CONTROL_STEREO},
                 {CHANNEL_CODEC, {0x06, 0x07}, CONTROL_STEREO}, {CHANNEL_OUTPUT, {}, CONTROL_NONE}};
    for (BoardKind kind : CodecKinds()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(BoardOf(kind).name) + " channel " + std::to_string(c.channel));
            // The board's table decides what is expected, not the list above, so a board whose
            // table lacks one of these channels must produce no writes and CONTROL_NONE.
            bool lacking = BoardOf(kind).controls[c.channel].levelKind == CONTROL_NONE;
            Select(kind);
            EXPECT_EQ(selectedMixer.driver.SetLevel(c.channel, -6, -9), lacking ? CONTROL_NONE : c.kind);
            std::vector<uint16_t> indices;
            for (const PortAccess& access : Writes())
                if (access.port == CODEC_INDEX)
                    indices.push_back(access.value);
            EXPECT_EQ(indices, lacking ? std::vector<uint16_t>{} : c.indices);
            // Each index is followed by exactly one data write and nothing else is written, so
            // SetLevel does not touch the mix control register.
            EXPECT_EQ(Writes().size(), 2 * indices.size());
        }
    }

    // Only a flag of 1 sets the mute bit.
    Select(BOARD_CODEC);
    // 0 dB is code 8. The left flag 2 leaves bit 7 clear and gives 0x08, the right flag 1 gives
    // 0x88. The attenuator differs: there a flag of 2 switches the side off.
    Store(CHANNEL_GF1, 0, 0, 2, 1);
    selectedMixer.driver.SetLevel(CHANNEL_GF1, VALUE_UNCHANGED, VALUE_UNCHANGED);
    EXPECT_EQ(card->CodecRegister(0x02), 0x08);
    EXPECT_EQ(card->CodecRegister(0x03), 0x88);
}

TEST_F(MixerTest, CodecMutesRewriteTheLevelRegistersAfterTheMixControl)
{
    // The microphone: its bit cleared first, then 0x80 plus its code; the right
    // side is not used.
    Select(BOARD_CODEC);
    // -20 dB is code 7, which together with the mute bit makes 0x87. The level stays in the
    // register while the channel is muted.
    Store(CHANNEL_MIC, -20, 0, 0, 0);
    mixControlShadow = 0x1D;
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_MIC, 1, 0), CONTROL_SINGLE);
    ExpectWrites({Out(MIX_PORT, 0x19, true), Out(CODEC_INDEX, 0x1A), Out(CODEC_DATA, 0x87)});

    // Line, both sides muted.
    card->ClearTrace();
    Store(CHANNEL_LINE, 0, -10, 0, 0);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_LINE, 1, 1), CONTROL_STEREO);
    // The line's bit was set already, so 0x19 is written unchanged. The codes are 8 for 0 dB and
    // 15 for -10 dB, both with 0x80 added.
    ExpectWrites({Out(MIX_PORT, 0x19, true), Out(CODEC_INDEX, 0x12), Out(CODEC_DATA, 0x88), Out(CODEC_INDEX, 0x13),
                  Out(CODEC_DATA, 0x8F)});

    // The overall output is the line output switch alone.
    card->ClearTrace();
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_OUTPUT, 1, VALUE_UNCHANGED), CONTROL_SINGLE);
    ExpectWrites({Out(MIX_PORT, 0x1B, true)});

    // GF1: CODEC only.
    card->ClearTrace();
    // GF1 has no bit in the mix control register, so only its two CODEC registers are written: the
    // left one enabled, the right one muted, both at 0 dB.
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_GF1, 0, 1), CONTROL_STEREO);
    ExpectWrites({Out(CODEC_INDEX, 0x02), Out(CODEC_DATA, 0x08), Out(CODEC_INDEX, 0x03), Out(CODEC_DATA, 0x88)});
}

TEST_F(MixerTest, CodecOnlyDriverLeavesTheMixControlAloneAndHasNoOutput)
{
    // The flags are stored although this board has no output control; the right one turns from the
    // 1 of the selection to 0.
    Select(BOARD_MAX_REV_9);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_OUTPUT, 1, 0), CONTROL_NONE);
    EXPECT_EQ(channelSettings[CHANNEL_OUTPUT].muteLeft, 1);
    EXPECT_EQ(channelSettings[CHANNEL_OUTPUT].muteRight, 0);
    ExpectWrites({});

    Store(CHANNEL_LINE, 0, 0, 0, 0);
    // Just the left side is muted, but both registers are written, the right one with its stored
    // flag of 0. There is no mix control write before them, unlike with the other CODEC driver.
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_LINE, 1, VALUE_UNCHANGED), CONTROL_STEREO);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_MIC, 0, 0), CONTROL_SINGLE);
    ExpectWrites({Out(CODEC_INDEX, 0x12), Out(CODEC_DATA, 0x88), Out(CODEC_INDEX, 0x13), Out(CODEC_DATA, 0x08),
                  Out(CODEC_INDEX, 0x1A), Out(CODEC_DATA, 0x00)});
}

// ---------------------------------------------------------------- step mixer

TEST_F(MixerTest, StepMixerTurnsLevelsIntoStepsThroughItsThresholds)
{
    // Each step begins at a threshold: 2 at -24 dB, 3 at -18, 4 at -13, 5 at -8, 6 at -4 and 7 at
    // -1. Anything lower gives 1 and never 0, because 0 is the muted state.
    struct Case {
        int16_t level;
        uint8_t step;
    } cases[] = {{-28, 1}, {-25, 1}, {-128, 1}, {-24, 2}, {-19, 2}, {-18, 3}, {-14, 3}, {-13, 4}, {-9, 4},
                 {-8, 5},  {-5, 5},  {-4, 6},   {-2, 6},  {-1, 7},  {0, 7},   {10, 7},  {127, 7}};
    Select(BOARD_REV_6X);
    for (const Case& c : cases) {
        Store(CHANNEL_GF1, 0, 0, 0, 0);
        selectedMixer.driver.SetLevel(CHANNEL_GF1, c.level, c.level);
        // One register holds both sides, the left step from bit 5 and the right step from bit 1.
        // Step 4 on both sides reads 0x80 | 0x08 = 0x88.
        EXPECT_EQ(card->StepRegister(0x26), c.step << 5 | c.step << 1) << c.level;
    }

    // The microphone register knows three gains: 6 from -8 dB upwards, 4 from -14 dB and 2 below
    // that.
    struct MicCase {
        int16_t level;
        uint8_t value;
    } micCases[] = {{-6, 6}, {-8, 6}, {0, 6}, {-9, 4}, {-14, 4}, {-15, 2}, {-19, 2}, {-128, 2}};
    for (const MicCase& c : micCases) {
        // The right level and flag do nothing.
        Store(CHANNEL_MIC, 0, -30, 0, 1);
        // Right level -30 and right flag 1 were stored just before. If either were used, the
        // register would hold a lower gain or 0.
        selectedMixer.driver.SetLevel(CHANNEL_MIC, c.level, VALUE_UNCHANGED);
        EXPECT_EQ(card->StepRegister(0x0A), c.value) << c.level;
    }
    selectedMixer.driver.SetMute(CHANNEL_MIC, 1, 0);
    EXPECT_EQ(card->StepRegister(0x0A), 0);
}

TEST_F(MixerTest, StepMixerMutesASideByClearingItsStep)
{
    // -10 dB is step 4, which is 0x80 on the left; -20 dB is step 2, which is 0x04 on the right. A
    // flag of 1 removes its side's part, while 2 counts as enabled here.
    struct Case {
        uint8_t muteLeft, muteRight;
        uint8_t value;
    } cases[] = {{0, 0, 0x84}, {1, 0, 0x04}, {0, 1, 0x80}, {1, 1, 0x00}, {2, 2, 0x84}};
    for (const Case& c : cases) {
        Select(BOARD_REV_6X);
        Store(CHANNEL_LINE, -10, -20, c.muteLeft, c.muteRight);
        EXPECT_EQ(selectedMixer.driver.SetLevel(CHANNEL_LINE, VALUE_UNCHANGED, VALUE_UNCHANGED), CONTROL_STEREO);
        // Both sides go out in a single pair, so even a change to one side needs the stored level
        // and flag of the other.
        ExpectWrites({Out(STEP_INDEX, 0x2E), Out(STEP_DATA, c.value)});
    }

    // Each channel's register; the CD has no mix control bit, the digital
    // output no register at all.
    struct RegisterCase {
        MixerChannel channel;
        uint8_t index;
    } registers[] = {
        {CHANNEL_LINE, 0x2E}, {CHANNEL_MIC, 0x0A}, {CHANNEL_CD, 0x28}, {CHANNEL_GF1, 0x26}, {CHANNEL_OUTPUT, 0x22}};
    for (const RegisterCase& r : registers) {
        Select(BOARD_REV_6X);
        selectedMixer.driver.SetLevel(r.channel, VALUE_UNCHANGED, VALUE_UNCHANGED);
        // An assertion that ends the test, because the next line reads the first element and must
        // not do so on an empty list.
        ASSERT_EQ(Writes().size(), 2u);
        EXPECT_EQ(Writes()[0], Out(STEP_INDEX, r.index));
    }
    Select(BOARD_REV_6X);
    Store(CHANNEL_CD, -10, -20, 0, 0);
    // The left side keeps step 4 as 0x80 and the muted right side adds nothing. With no mix
    // control bit for the CD, this pair is all that is written.
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_CD, 0, 1), CONTROL_STEREO);
    ExpectWrites({Out(STEP_INDEX, 0x28), Out(STEP_DATA, 0x80)});

    card->ClearTrace();
    EXPECT_EQ(selectedMixer.driver.SetLevel(CHANNEL_CODEC, -10, -20), CONTROL_NONE);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_CODEC, 0, 0), CONTROL_NONE);
    ExpectWrites({});
    // The level is kept although this board has no register for it, as with the attenuator.
    EXPECT_EQ(channelSettings[CHANNEL_CODEC].levelRight, -20);
}

TEST_F(MixerTest, StepMixerMuteWritesTheMixControlThenTheRegister)
{
    // Muting the output sets bit 1, which makes 0x1B out of 0x19, and then clears both steps of
    // register 0x22. The mix control is written with interrupts on, the pair with them off.
    Select(BOARD_REV_6X);
    Store(CHANNEL_OUTPUT, -10, -20, 0, 0);
    EXPECT_EQ(selectedMixer.driver.SetMute(CHANNEL_OUTPUT, 1, 1), CONTROL_STEREO);
    ExpectWrites({Out(MIX_PORT, 0x1B, true), Out(STEP_INDEX, 0x22), Out(STEP_DATA, 0x00)});
}

// ---------------------------------------------------------------- settings file helper

TEST(MuteFlagFromFile, KeepsZeroAndMakesEverythingElseMuted)
{
    EXPECT_EQ(MuteFlagFromFile(0), 0);
    // 256 and 65536 have zero in their low 8 and low 16 bits. Were the value shortened before the
    // comparison with 0, they would count as not muted, so the whole 32 bits must be tested.
    for (int32_t value : {1, 2, 255, 256, -1, 1000, 65536, INT32_MIN, INT32_MAX})
        EXPECT_EQ(MuteFlagFromFile(value), 1) << value;
}

}  // namespace
