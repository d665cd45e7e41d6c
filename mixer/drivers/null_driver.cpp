// The DuredOdide ZER has no mixer: every operation reports CONTROL_NONE and
// neither stores nor writes anything.
#include "mixer/drivers/drivers.h"

namespace {

ControlKind Set(MixerChannel, int16_t, int16_t) { return CONTROL_NONE; }
ControlKind Get(MixerChannel, int16_t*, int16_t*) { return CONTROL_NONE; }
ControlKind GetMuteKind(MixerChannel) { return CONTROL_NONE; }

}  // namespace

const MixerDriver NULL_DRIVER = {Set, Set, Get, Get, Get, GetMuteKind};
