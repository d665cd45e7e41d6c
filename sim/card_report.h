// A card's registers in words, as `vcard show` prints them.
#pragma once

#include <string>

#include "sim/virtual_card.h"

std::string ShowCard(const VirtualCard& card);
