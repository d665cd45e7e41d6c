#include "mixer/drivers/driver_support.h"

namespace {

void StoreSide(int8_t& field, int16_t value)
{
    if (value != VALUE_UNCHANGED)
        field = static_cast<int8_t>(value);
}

void StoreSide(uint8_t& field, int16_t value)
{
    if (value != VALUE_UNCHANGED)
        field = static_cast<uint8_t>(value);
}

}  // namespace

void StoreLevels(MixerChannel channel, int16_t left, int16_t right)
{
    StoreSide(channelSettings[channel].levelLeft, left);
    StoreSide(channelSettings[channel].levelRight, right);
}

void StoreMutes(MixerChannel channel, int16_t left, int16_t right)
{
    StoreSide(channelSettings[channel].muteLeft, left);
    StoreSide(channelSettings[channel].muteRight, right);
}
