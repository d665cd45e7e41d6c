// The state file: what a card, and the PC around it, look like between two
// program runs.
//
//   # virtual card: loaded at start, saved at exit
//   vcard-state 1
//   card rev=0a,base=220,ram=1024
//   mix-control 0b
//   codec-registers 00: 00 00 08 08 ...
//   gf1-voices 00: 0003 0400 0000 ...
//   sound-memory 00020: 20 00 04 00 ...
//   pic-master-mask b8
//   irq-vectors 00: f0000080 f0000090 ...
//
// One register a line, register files in rows (sixteen bytes, eight words or
// long words, or one voice); sound memory in rows of sixteen bytes, those that
// are all zero left out. Only the registers the card has are written (the PC's
// always), device by device, each device's rows as it walks them (its Rows);
// a register missing from the file keeps its power-up value.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/card_description.h"
#include "sim/device.h"

// A bad description, state file or trace file.
class CardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace vcard {

// The state file of a card of this description whose devices are these.
std::string StateFileText(const CardDescription& description, const std::vector<Device*>& devices);
// Reads a state file: powerUp builds the card its card line describes and
// gives that card's devices, which then take the rows. Throws CardError naming
// the line at fault.
void ReadStateFile(const std::string& text, const std::function<std::vector<Device*>(const CardDescription&)>& powerUp);
// The file itself, written aside and renamed into place, or read whole. Both
// throw CardError.
void WriteStateFile(const std::string& path, const std::string& text);
std::string ReadStateFileText(const std::string& path);

}  // namespace vcard
