// What every device on the virtual card's bus offers: its ports, and its rows
// of the state file.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace vcard {

class Bus;

// The rows of the state file, walked the same way to save a device and to load
// one: each row names a field of the device's state. A row the card does not
// have (present false) is not saved, and loading it is an error.
class StateRows {
public:
    // Whether the walk wants this row now (a load wants only its line's row).
    virtual bool Wants(const char* name) const = 0;
    // One register (hex) or count (decimal), at most max.
    virtual void Scalar(const char* name, bool present, bool decimal, uint32_t max, uint32_t& value) = 0;
    // A register file, written rowLength values of digits hex digits a line.
    virtual void File(const char* name, bool present, int digits, size_t rowLength, std::vector<uint32_t>& values) = 0;
    // Sound memory, in rows of sixteen bytes, those all zero left out.
    virtual void Memory(const char* name, std::vector<uint8_t>& memory) = 0;

    template <typename T>
    void Hex(const char* name, bool present, T& field, uint32_t max = 0xFF)
    {
        Field(name, present, false, max, field);
    }
    template <typename T>
    void Count(const char* name, bool present, T& field, uint32_t max)
    {
        Field(name, present, true, max, field);
    }
    // A register file held in any container of numbers.
    template <typename Array>
    void Registers(const char* name, bool present, int digits, size_t rowLength, Array& registers)
    {
        if (!Wants(name))
            return;
        std::vector<uint32_t> values(registers.begin(), registers.end());
        File(name, present, digits, rowLength, values);
        for (size_t i = 0; i < values.size(); ++i)
            registers[i] = static_cast<typename Array::value_type>(values[i]);
    }

protected:
    ~StateRows() = default;

private:
    template <typename T>
    void Field(const char* name, bool present, bool decimal, uint32_t max, T& field)
    {
        if (!Wants(name))
            return;
        uint32_t value = static_cast<uint32_t>(field);
        Scalar(name, present, decimal, max, value);
        field = static_cast<T>(value);
    }
};

// A device on the card's bus. The bus hands it the accesses to the ports it
// maps to the device.
class Device {
public:
    // Puts the device's ports on the bus.
    virtual void MapPorts(Bus& bus) = 0;
    virtual uint8_t Read(uint16_t port) = 0;
    virtual void Write(uint16_t port, uint8_t value) = 0;
    // Its rows of the state file, in the order they are saved.
    virtual void Rows(StateRows& rows) = 0;

protected:
    ~Device() = default;
};

}  // namespace vcard
