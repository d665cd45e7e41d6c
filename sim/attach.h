// Puts the virtual card that the environment describes on the host's port bus.
#pragma once

// Reads VCARD, VCARD_STATE and VCARD_TRACE; saves the state at exit.
void AttachVirtualCard();
