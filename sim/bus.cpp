/*
 * Routes port accesses to the mapped devices and logs each one. In, Out and OutWord find the
 * device by a linear search through the ranges, and Record appends to the trace before it calls
 * the listener. The bus keeps bare device pointers, so a mapped device must outlive its ranges.
 */
#include "sim/bus.h"

#include <cstdio>

#include "sim/registers.h"

namespace vcard {

void Bus::Map(std::optional<uint16_t> first, uint16_t count, Device* device)
{
    // A range without a port is still stored, unmapped, so that Move can place it later.
    ranges.push_back({first.value_or(0), count, device, first.has_value()});
}

void Bus::Move(const Device* device, std::optional<uint16_t> first)
{
    for (Range& range : ranges)
        if (range.device == device) {
            range.mapped = first.has_value();
            range.first = first.value_or(0);
        }
}

Device* Bus::At(uint16_t port) const
{
    // Testing the lower bound first keeps the difference from going negative.
    for (const Range& range : ranges)
        if (range.mapped && port >= range.first && port - range.first < range.count)
            return range.device;
    return nullptr;
}

uint8_t Bus::In(uint16_t port, bool interruptsEnabled)
{
    Device* device = At(port);
    uint8_t value = device ? device->Read(port) : NO_ANSWER;
    Record(PortAccess::IN, port, value, interruptsEnabled);
    return value;
}

void Bus::Out(uint16_t port, uint8_t value, bool interruptsEnabled)
{
    // Recorded before the device acts, whereas In must read first to know the value.
    Record(PortAccess::OUT, port, value, interruptsEnabled);
    Write(port, value);
}

void Bus::OutWord(uint16_t port, uint16_t value, bool interruptsEnabled)
{
    Record(PortAccess::OUTW, port, value, interruptsEnabled);
    // Low byte first: 0400 to port 324 puts 00 at 324 and 04 at 325, perhaps on different devices,
    // under one trace entry.
    Write(port, static_cast<uint8_t>(value & 0xFF));
    Write(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void Bus::Write(uint16_t port, uint8_t value)
{
    if (Device* device = At(port))
        device->Write(port, value);
}

void Bus::Record(PortAccess::Kind kind, uint16_t port, uint16_t value, bool interruptsEnabled)
{
    PortAccess access{kind, port, value, interruptsEnabled};
    trace.push_back(access);
    if (traceListener)
        traceListener(access);
}

std::string Bus::FormatTraceLine(const PortAccess& access)
{
    // Same order as PortAccess::Kind, which indexes it.
    static const char* const KIND_NAMES[] = {"in", "out", "outw"};
    char line[40];
    std::snprintf(line, sizeof line, "%s %x %x%s", KIND_NAMES[access.kind], access.port, access.value,
                  access.interruptsEnabled ? "" : " cli");
    return line;
}

}  // namespace vcard
