// Looking at a virtual card's trace in tests: accesses picked by port, and
// readable failure messages.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "sim/virtual_card.h"

inline void PrintTo(const PortAccess& access, std::ostream* out) { *out << VirtualCard::FormatTraceLine(access); }

namespace trace {

inline PortAccess Out(uint16_t port, uint16_t value, bool interruptsEnabled = false)
{
    return {PortAccess::OUT, port, value, interruptsEnabled};
}
inline PortAccess OutWord(uint16_t port, uint16_t value, bool interruptsEnabled = false)
{
    return {PortAccess::OUTW, port, value, interruptsEnabled};
}
inline PortAccess In(uint16_t port, uint16_t value, bool interruptsEnabled = false)
{
    return {PortAccess::IN, port, value, interruptsEnabled};
}

inline std::string Describe(const std::vector<PortAccess>& accesses)
{
    std::string text;
    for (const PortAccess& access : accesses)
        text += VirtualCard::FormatTraceLine(access) + "\n";
    return text;
}

// Several expected sequences as one, in order.
inline std::vector<PortAccess> Join(std::initializer_list<std::vector<PortAccess>> parts)
{
    std::vector<PortAccess> joined;
    for (const std::vector<PortAccess>& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// The accesses to the given ports, in order.
inline std::vector<PortAccess> At(const std::vector<PortAccess>& accesses, std::initializer_list<uint16_t> ports)
{
    std::vector<PortAccess> picked;
    for (const PortAccess& access : accesses)
        for (uint16_t port : ports)
            if (access.port == port)
                picked.push_back(access);
    return picked;
}

// The writes (bytes and words), in order.
inline std::vector<PortAccess> Writes(const std::vector<PortAccess>& accesses)
{
    std::vector<PortAccess> writes;
    for (const PortAccess& access : accesses)
        if (access.kind != PortAccess::IN)
            writes.push_back(access);
    return writes;
}

// The values written (bytes and words) to one port, in order.
inline std::vector<uint16_t> Written(const std::vector<PortAccess>& accesses, uint16_t port)
{
    std::vector<uint16_t> values;
    for (const PortAccess& access : accesses)
        if (access.port == port && access.kind != PortAccess::IN)
            values.push_back(access.value);
    return values;
}

inline size_t Count(const std::vector<PortAccess>& accesses, PortAccess::Kind kind, uint16_t port)
{
    size_t count = 0;
    for (const PortAccess& access : accesses)
        count += access.kind == kind && access.port == port;
    return count;
}

// Whether every access from first on, up to (not including) last, ran with
// interrupts disabled.
inline bool AllDisabled(const std::vector<PortAccess>& accesses, size_t first = 0, size_t last = SIZE_MAX)
{
    for (size_t i = first; i < accesses.size() && i < last; ++i)
        if (accesses[i].interruptsEnabled)
            return false;
    return true;
}

}  // namespace trace
