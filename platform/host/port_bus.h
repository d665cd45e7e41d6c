// The host's port bus: where PortIn, PortOut and PortOutWord go on this
// machine, where the processor takes its hardware interrupts from, and where
// the PC's interrupt vector table lives. With nothing attached, every port
// reads 0xFF and writes vanish, no interrupt ever comes, and the vectors are
// kept by the backend itself, as on a PC with no card.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

struct PortBus {
    // interruptsEnabled: the state of the interrupt flag at the access.
    uint8_t (*in)(uint16_t port, bool interruptsEnabled);
    void (*out)(uint16_t port, uint8_t value, bool interruptsEnabled);
    void (*outWord)(uint16_t port, uint16_t value, bool interruptsEnabled);
    // The processor's interrupt acknowledge: the vector number of the
    // interrupt the controllers present now (it goes in service there), or -1.
    // Asked after every port access and whenever interrupts are enabled.
    int (*acknowledge)();
    // The interrupt vector table in the PC's low memory.
    FarPointer (*getVector)(uint8_t number);
    void (*setVector)(uint8_t number, FarPointer vector);
    // The PC's clock goes on by this much (the time a loop that reads the
    // BIOS's tick count takes), and the BIOS's end of a timer interrupt,
    // which is none of the program's port accesses.
    void (*elapse)(uint32_t microseconds);
    void (*endTimerInterrupt)();
};

void AttachPortBus(const PortBus* bus);

// The interrupt flag as the host keeps it, for tests that check it is back as
// it was; the programs only ever save and restore it.
bool InterruptsEnabled();

// Called at every exit, after the program's last output, in the order added.
void AddExitHook(void (*hook)());
