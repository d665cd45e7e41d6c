/*
 * Gives the shadow its start value in memory, without a port write.
 */
#include "card/mix_control_shadow.h"

uint8_t mixControlShadow = MIX_CONTROL_ALL_OFF;
