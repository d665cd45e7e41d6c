// The host's port bus: where PortIn, PortOut and PortOutWord go on this
// machine. With nothing attached, every port reads 0xFF and writes vanish,
// as on a PC with no card.
#pragma once

#include <stdint.h>

struct PortBus {
    // interruptsEnabled: the state of the interrupt flag at the access.
    uint8_t (*in)(uint16_t port, bool interruptsEnabled);
    void (*out)(uint16_t port, uint8_t value, bool interruptsEnabled);
    void (*outWord)(uint16_t port, uint16_t value, bool interruptsEnabled);
};

void AttachPortBus(const PortBus* bus);

// Called at every exit, after the program's last output, in the order added.
void AddExitHook(void (*hook)());
