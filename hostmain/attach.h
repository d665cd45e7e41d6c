// Puts a virtual card on the host backend's port bus: the one place where the
// two meet, above both.
#pragma once

class VirtualCard;

// Builds the card that VCARD, VCARD_STATE and VCARD_TRACE describe (see
// sim/card_session.h), puts it on the port bus and saves its state at exit.
// A bad description or state file: a message on standard error, exit code 2.
void AttachVirtualCard();

// Puts a card of the caller's own on the bus (it stays the caller's);
// nullptr takes it off again, so that every port reads 0xFF.
void AttachCard(VirtualCard* card);
