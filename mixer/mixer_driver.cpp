/*
 * Binds the detected board to its mixer operations and drives them for whole-mixer changes.
 * Selection looks the kind up in one table, then fills selectedMixer, the mix control shadow and
 * the channel settings in memory. The drivers read their ports and controls from selectedMixer, so
 * selection must succeed before a channel is applied or reset. Applying goes through the same set
 * operations as a single change, which puts the stored settings onto the card.
 */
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

// Indexed by BoardKind: a row for each kind 1 to BOARD_KIND_COUNT.
constexpr BoardMixer BOARD_MIXERS[] = {
    {nullptr, nullptr, 0, nullptr},                           // BOARD_NOT_FOUND
    {&ENABLE_ONLY_DRIVER, ENABLE_ONLY_CONTROLS, 0, nullptr},  // BOARD_REV_NONE
    {&ATTENUATOR_DRIVER, ATTENUATOR_CONTROLS, 1, nullptr},    // BOARD_REV_5
    {&ATTENUATOR_DRIVER, ATTENUATOR_CONTROLS, 0, nullptr},    // BOARD_REV_6
    {&CODEC_DRIVER, CODEC_CONTROLS, 0, nullptr},              // BOARD_CODEC
    {&NULL_DRIVER, nullptr, 0, nullptr},                      // BOARD_ZER
    {&ATTENUATOR_DRIVER, ATTENUATOR_CONTROLS, 0, nullptr},    // BOARD_REV_7
    {&STEP_MIXER_DRIVER, STEP_CONTROLS, 0, StepMixerInit},    // BOARD_REV_6X
    {&CODEC_ONLY_DRIVER, CODEC_ONLY_CONTROLS, 0, nullptr},    // BOARD_MAX_REV_9
};

constexpr BoardKind BOARD_MIXER_COUNT = sizeof BOARD_MIXERS / sizeof BOARD_MIXERS[0];
// The extra row is index 0, the kind for no board found, which lets a kind index the table
// directly.
static_assert(BOARD_MIXER_COUNT == BOARD_KIND_COUNT + 1, "BOARD_MIXERS has a row for every board kind");

constexpr ChannelSettings SELECTION_SETTINGS = {0, 0, 1, 1};  // 0 dB, muted until the settings file says otherwise

const BoardMixer* FindBoardMixer(BoardKind kind)
{
    // The range test has to come first, because it guards the table access after it.
    if (kind >= BOARD_MIXER_COUNT || !BOARD_MIXERS[kind].driver)
        return nullptr;
    return &BOARD_MIXERS[kind];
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
    // Runs after selection because the setup writes through selectedMixer's base port. The kind is
    // a valid index here, as selection has already accepted it.
    if (BOARD_MIXERS[kind].initSetup)
        BOARD_MIXERS[kind].initSetup();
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
