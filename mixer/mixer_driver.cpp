#include "mixer/mixer_driver.h"

#include "card/card_registers.h"
#include "card/mix_control_shadow.h"
#include "mixer/drivers/drivers.h"
#include "mixer/drivers/mix_control.h"

SelectedMixer selectedMixer;

namespace {

// What selection needs to know about one board. A null driver marks a kind that cannot be
// selected; null controls are allowed only with a driver whose operations never look at them.
struct BoardMixer {
    const MixerDriver* driver;
    const ChannelControls* controls;
    uint8_t swapControls;
    void (*initSetup)();  // the init tool's extra writes at selection, if any
};

// The drivers by MixerDriverKind, with the init tool's extra writes.
struct DriverRow {
    const MixerDriver* driver;
    void (*initSetup)();
};

constexpr DriverRow DRIVERS[] = {
    {&ENABLE_ONLY_DRIVER, nullptr},       // DRIVER_ENABLE_ONLY
    {&ATTENUATOR_DRIVER, nullptr},        // DRIVER_ATTENUATOR
    {&CODEC_DRIVER, nullptr},             // DRIVER_CODEC
    {&CODEC_ONLY_DRIVER, nullptr},        // DRIVER_CODEC_ONLY
    {&STEP_MIXER_DRIVER, StepMixerInit},  // DRIVER_STEP_MIXER
    {&NULL_DRIVER, nullptr},              // DRIVER_NULL
};
static_assert(sizeof DRIVERS / sizeof DRIVERS[0] == DRIVER_KIND_COUNT, "DRIVERS has a row for every MixerDriverKind");

// Indexed by BoardKind, made from BOARDS when this file is compiled; row 0,
// BOARD_NOT_FOUND, has no driver.
struct BoardMixers {
    BoardMixer rows[BOARD_KIND_COUNT + 1];
};

constexpr BoardMixers MixersOfBoards()
{
    BoardMixers mixers{};
    for (BoardKind kind = 1; kind <= BOARD_KIND_COUNT; kind++) {
        const Board& board = BoardOf(kind);
        const DriverRow& driver = DRIVERS[board.driver];
        mixers.rows[kind] = {driver.driver, board.controls, board.swapControls, driver.initSetup};
    }
    return mixers;
}

constexpr BoardMixers BOARD_MIXERS = MixersOfBoards();

constexpr ChannelSettings SELECTION_SETTINGS = {0, 0, 1, 1};  // 0 dB, muted until the settings file says otherwise

const BoardMixer* FindBoardMixer(BoardKind kind)
{
    if (kind > BOARD_KIND_COUNT || !BOARD_MIXERS.rows[kind].driver)
        return nullptr;
    return &BOARD_MIXERS.rows[kind];
}

}  // namespace

uint8_t SelectMixerDriver(const CardConfig& config, BoardKind kind)
{
    const BoardMixer* board = FindBoardMixer(kind);
    if (!board)
        return 1;
    uint8_t shadow = MixControl::LATCHES_ON | MixControl::LINE_IN_OFF;
    // Set here once; later mute changes touch only their channel's mask and so carry this bit
    // along in the shadow.
    if (config.irq1 != config.irq2)
        shadow |= MixControl::SEPARATE_IRQS;
    // Member by member: a value built whole would be copied through the
    // stack, 30 bytes more in each DOS program.
    selectedMixer.driver = *board->driver;
    selectedMixer.controls = board->controls;
    selectedMixer.ports = {config.basePort, config.port16, board->swapControls};
    mixControlShadow = shadow;
    for (ChannelSettings& settings : channelSettings)
        settings = SELECTION_SETTINGS;
    return 0;
}

uint8_t SelectMixerDriverForInit(const CardConfig& config, BoardKind kind)
{
    if (SelectMixerDriver(config, kind) != 0)
        return 1;
    if (BOARD_MIXERS.rows[kind].initSetup)
        BOARD_MIXERS.rows[kind].initSetup();
    return 0;
}

void ApplyAllChannels()
{
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++) {
        const ChannelSettings& stored = channelSettings[channel];
        // Stored values fit in a byte and so can never equal VALUE_UNCHANGED (1000): both sides
        // are always passed as real values.
        selectedMixer.driver.SetLevel(channel, stored.levelLeft, stored.levelRight);
        selectedMixer.driver.SetMute(channel, stored.muteLeft, stored.muteRight);
    }
}

void ResetChannelDefaults()
{
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        channelSettings[channel] = CHANNEL_FACTORY_DEFAULTS[channel];
    ApplyAllChannels();
}
