#include "hostmain/attach.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/host/port_bus.h"
#include "sim/card_session.h"
#include "sim/virtual_card.h"

namespace {

// The only global of the card: the instance on the bus.
VirtualCard* attachedCard = nullptr;
// The run's own card, when AttachVirtualCard built it. Never destroyed: the
// exit hook finishes it, and no static destructor may run before that.
CardSession* session = nullptr;

// An access on the PC's bus takes about a microsecond: the host's programs
// have no other clock.
constexpr uint32_t ACCESS_MICROSECONDS = 1;

uint8_t BusIn(uint16_t port, bool interruptsEnabled)
{
    if (!attachedCard)
        return vcard::NO_ANSWER;
    attachedCard->Elapse(ACCESS_MICROSECONDS);
    return attachedCard->In(port, interruptsEnabled);
}

void BusOut(uint16_t port, uint8_t value, bool interruptsEnabled)
{
    if (!attachedCard)
        return;
    attachedCard->Elapse(ACCESS_MICROSECONDS);
    attachedCard->Out(port, value, interruptsEnabled);
}

void BusOutWord(uint16_t port, uint16_t value, bool interruptsEnabled)
{
    if (!attachedCard)
        return;
    attachedCard->Elapse(ACCESS_MICROSECONDS);
    attachedCard->OutWord(port, value, interruptsEnabled);
}

void BusElapse(uint32_t microseconds)
{
    if (attachedCard)
        attachedCard->Elapse(microseconds);
}

void BusEndTimerInterrupt()
{
    if (attachedCard)
        attachedCard->EndTimerInterrupt();
}

int BusAcknowledge() { return attachedCard ? attachedCard->Acknowledge() : -1; }

FarPointer BusGetVector(uint8_t number)
{
    uint32_t vector = attachedCard ? attachedCard->Vector(number) : 0;
    return {static_cast<uint16_t>(vector), static_cast<uint16_t>(vector >> 16)};
}

void BusSetVector(uint8_t number, FarPointer vector)
{
    // The card takes a vector as one number, segment in the high word: F000:1234 goes in as
    // 0xF0001234.
    if (attachedCard)
        attachedCard->SetVector(number, static_cast<uint32_t>(vector.segment) << 16 | vector.offset);
}

const PortBus CARD_BUS = {BusIn,        BusOut,       BusOutWord, BusAcknowledge,
                          BusGetVector, BusSetVector, BusElapse,  BusEndTimerInterrupt};

void FinishSession()
{
    // Tests session, not attachedCard: the run's own card is finished even after AttachCard has
    // put another in its place.
    if (!session)
        return;
    try {
        session->Finish();
    } catch (const CardError& error) {
        fprintf(stderr, "virtual card: %s\n", error.what());
    }
}

}  // namespace

void AttachCard(VirtualCard* card)
{
    attachedCard = card;
    AttachPortBus(card ? &CARD_BUS : nullptr);
}

void AttachVirtualCard()
{
    if (session)
        return;
    try {
        session = new CardSession(CardEnvironment::FromProcess());
    } catch (const CardError& error) {
        fprintf(stderr, "virtual card: %s\n", error.what());
        exit(2);
    }
    AttachCard(&session->Card());
    AddExitHook(FinishSession);
}
