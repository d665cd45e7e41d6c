// The attenuator mixer. Each channel has four registers (left and right
// control, left and right attenuation) at its group number; a register is
// reached by writing its number to the select port, then its value to the
// data port (Attenuator in card/card_registers.h).
#include "card/card_registers.h"
#include "mixer/drivers/driver_support.h"
#include "mixer/drivers/drivers.h"
#include "platform/platform.h"

namespace {

constexpr int8_t LEVEL_MIN = -56;
constexpr int8_t LEVEL_MAX = 0;
constexpr uint8_t NO_GROUP = 0xFF;  // the channel has no registers

struct AttenuatorChannel {
    uint8_t group;
    uint8_t swappedLeftOn;  // control values of an enabled side on a board with swapControls
    uint8_t swappedRightOn;
};

constexpr AttenuatorChannel ATTENUATOR_CHANNELS[CHANNEL_COUNT] = {
    {0x08, 1, 2},      // CHANNEL_LINE
    {0x00, 1, 2},      // CHANNEL_MIC
    {0x10, 1, 2},      // CHANNEL_CD
    {0x18, 2, 1},      // CHANNEL_GF1
    {NO_GROUP, 1, 2},  // CHANNEL_CODEC
    {0x28, 2, 1},      // CHANNEL_OUTPUT
};

constexpr bool HasRegisters(MixerChannel channel) { return ATTENUATOR_CHANNELS[channel].group != NO_GROUP; }
static_assert(DriverCoversItsBoards(DRIVER_ATTENUATOR, HasRegisters),
              "an attenuator board offers levels only where the attenuator has registers");

uint8_t Attenuation(int8_t level)
{
    int8_t clamped = level < LEVEL_MIN ? LEVEL_MIN : level > LEVEL_MAX ? LEVEL_MAX : level;
    return static_cast<uint8_t>(Attenuator::AT_0_DB + 2 * clamped);
}

uint8_t ControlValue(uint8_t muteFlag, uint8_t onValue) { return muteFlag == 0 ? onValue : Attenuator::CONTROL_OFF; }

// The left register of the pair at the channel's group, then the right one;
// interrupts off, so that no select and data write are parted.
void WritePair(MixerChannel channel, uint8_t pair, uint8_t left, uint8_t right)
{
    uint8_t number = ATTENUATOR_CHANNELS[channel].group + pair;
    uint16_t select = selectedMixer.ports.basePort + CardPorts::MIXER;
    uint16_t data = selectedMixer.ports.basePort + CardPorts::BOARD;
    InterruptGuard interruptsOff;
    PortOut(select, number);
    PortOut(data, left);
    PortOut(select, number + 1);
    PortOut(data, right);
}

ControlKind SetLevel(MixerChannel channel, int16_t left, int16_t right)
{
    StoreLevels(channel, left, right);
    ControlKind kind = ControlsOf(channel).levelKind;
    if (kind == CONTROL_NONE)
        return CONTROL_NONE;
    const ChannelSettings& stored = channelSettings[channel];
    WritePair(channel, Attenuator::ATTENUATION, Attenuation(stored.levelLeft), Attenuation(stored.levelRight));
    return kind;
}

ControlKind SetMute(MixerChannel channel, int16_t left, int16_t right)
{
    StoreMutesAndSwitch(channel, left, right);
    ControlKind kind = ControlsOf(channel).muteKind;
    if (kind == CONTROL_NONE)
        return CONTROL_NONE;
    const ChannelSettings& stored = channelSettings[channel];
    const AttenuatorChannel& registers = ATTENUATOR_CHANNELS[channel];
    uint8_t leftOn = selectedMixer.ports.swapControls ? registers.swappedLeftOn : Attenuator::LEFT_ON;
    uint8_t rightOn = selectedMixer.ports.swapControls ? registers.swappedRightOn : Attenuator::RIGHT_ON;
    WritePair(channel, Attenuator::CONTROLS, ControlValue(stored.muteLeft, leftOn),
              ControlValue(stored.muteRight, rightOn));
    return kind;
}

}  // namespace

const MixerDriver ATTENUATOR_DRIVER = {SetLevel, SetMute, ReportLevel, ReportMute, ReportLevelRange, ReportMuteKind};
