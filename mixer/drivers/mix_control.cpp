/*
 * Turns a channel's stored mute flags into its bit of the mix control register. Decide reduces the
 * flags to mute, enable or keep, ApplyMuteRule translates that into the bit's own polarity, and
 * UpdateMixControl writes the result to the card. The flags have to be stored before the update,
 * which reads them from channelSettings.
 */
#include "mixer/drivers/mix_control.h"

#include "card/card_registers.h"
#include "card/mix_control_shadow.h"
#include "mixer/mixer_driver.h"
#include "platform/platform.h"

namespace {

struct MixControlBit {
    uint8_t mask;
    bool setWhenMuted;  // Line and Output bits switch off; the Mic bit switches on
};

constexpr MixControlBit MIX_CONTROL_BITS[CHANNEL_COUNT] = {
    {MixControl::LINE_IN_OFF, true},   // CHANNEL_LINE
    {MixControl::MIC_IN_ON, false},    // CHANNEL_MIC
    {0, false},                        // CHANNEL_CD
    {0, false},                        // CHANNEL_GF1
    {0, false},                        // CHANNEL_CODEC
    {MixControl::LINE_OUT_OFF, true},  // CHANNEL_OUTPUT
};

enum MuteDecision : uint8_t { KEEP, MUTE, ENABLE };

MuteDecision Decide(MuteRule rule, uint8_t muteLeft, uint8_t muteRight)
{
    if (rule == MUTE_RULE_LEFT_FLAG)
        return muteLeft == 1 ? MUTE : muteLeft == 0 ? ENABLE : KEEP;
    if (rule == MUTE_RULE_BOTH_FLAGS) {
        // One muted side is not enough, as the single bit serves both: flags 1 and 0 enable, 1 and
        // 1 mute, 1 and 2 keep the bit.
        if (muteLeft == 1 && muteRight == 1)
            return MUTE;
        return muteLeft == 0 || muteRight == 0 ? ENABLE : KEEP;
    }
    return KEEP;
}

}  // namespace

uint8_t ApplyMuteRule(uint8_t shadow, MixerChannel channel, MuteRule rule, uint8_t muteLeft, uint8_t muteRight)
{
    const MixControlBit& bit = MIX_CONTROL_BITS[channel];
    MuteDecision decision = Decide(rule, muteLeft, muteRight);
    if (decision == KEEP)
        return shadow;
    // Equal truth values set the bit. Muting Line gives true == true and sets its off bit; muting
    // Mic gives true == false and clears its on bit. The other bits of the shadow pass through
    // unchanged, and a mask of 0 changes nothing.
    bool setBit = (decision == MUTE) == bit.setWhenMuted;
    return setBit ? shadow | bit.mask : shadow & static_cast<uint8_t>(~bit.mask);
}

void UpdateMixControl(MixerChannel channel, MuteRule rule)
{
    if (rule == MUTE_RULE_NONE)
        return;
    const ChannelSettings& stored = channelSettings[channel];
    WriteMixControl(selectedMixer.ports.basePort,
                    ApplyMuteRule(mixControlShadow, channel, rule, stored.muteLeft, stored.muteRight));
}
