// Real mode: the ports, the interrupt flag and the busy wait, each as the
// instruction or two it is, inline at every use. Included by
// platform/platform.h in the DOS build only.
#pragma once

#include <stdint.h>

#define IO_INLINE inline __attribute__((always_inline))

IO_INLINE uint8_t PortIn(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

IO_INLINE void PortOut(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

IO_INLINE void PortOutWord(uint16_t port, uint16_t value) { asm volatile("outw %0, %w1" : : "a"(value), "Nd"(port)); }

IO_INLINE void DisableInterrupts() { asm volatile("cli" : : : "memory"); }
IO_INLINE void EnableInterrupts() { asm volatile("sti" : : : "memory"); }

// The flags as they were, interrupts now disabled; and the flags put back,
// the interrupt flag with them.
IO_INLINE InterruptState SaveStateDisablingInterrupts()
{
    InterruptState flags;
    asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
    return flags;
}

IO_INLINE void RestoreInterruptState(InterruptState flags)
{
    asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc");
}

// One LOOP instruction a step.
IO_INLINE void BusyWait(uint16_t steps)
{
    uint32_t count = steps;
    if (count)
        asm volatile("1:\n\tloopl 1b" : "+c"(count));
}

#undef IO_INLINE
