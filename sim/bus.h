// The virtual card's bus: which device answers at which port, and the trace of
// every access.
#pragma once

#include <stdint.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/device.h"

struct PortAccess {
    enum Kind { IN, OUT, OUTW } kind;
    uint16_t port;
    uint16_t value;
    bool interruptsEnabled;

    bool operator==(const PortAccess& other) const = default;
};

namespace vcard {

class Bus {
public:
    // The device answers at count ports from first (nothing: not yet). Earlier
    // ranges win where two overlap. A device may be mapped at several ranges.
    void Map(std::optional<uint16_t> first, uint16_t count, Device* device);
    // Moves every range of the device to first (count kept); nothing: off the bus.
    void Move(const Device* device, std::optional<uint16_t> first);
    void Clear() { ranges.clear(); }

    // An access as the processor makes it: recorded, then handed to the
    // device at the port; a port nothing answers reads 0xFF and swallows
    // writes. A word write reaches port and port + 1 as two byte writes.
    uint8_t In(uint16_t port, bool interruptsEnabled);
    void Out(uint16_t port, uint8_t value, bool interruptsEnabled);
    void OutWord(uint16_t port, uint16_t value, bool interruptsEnabled);

    const std::vector<PortAccess>& Trace() const { return trace; }
    void ClearTrace() { trace.clear(); }
    void SetTraceListener(std::function<void(const PortAccess&)> listener) { traceListener = std::move(listener); }
    // "in 22a aa", "out 32c 12 cli", "outw 324 400": no newline.
    static std::string FormatTraceLine(const PortAccess& access);

private:
    struct Range {
        uint16_t first;
        uint16_t count;
        Device* device;
        bool mapped;
    };

    Device* At(uint16_t port) const;
    void Write(uint16_t port, uint8_t value);
    void Record(PortAccess::Kind kind, uint16_t port, uint16_t value, bool interruptsEnabled);

    std::vector<Range> ranges;
    std::vector<PortAccess> trace;
    std::function<void(const PortAccess&)> traceListener;
};

}  // namespace vcard
