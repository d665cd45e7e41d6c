// A command interpreter for exactly what QUILLON.BAT uses: @ECHO OFF, ECHO
// and ECHO., IF [NOT] EXIST name and IF [NOT] ERRORLEVEL n (the last exit
// code is n or more) before a command, :labels and GOTO, SET, %NAME% and
// %0 to %9 expansion, and running a program (.COM, .EXE) with its
// arguments; a program that is not there leaves ERRORLEVEL as it was. Every
// program runs on a fresh PC with the same disk and the same card, as one
// machine would run them one after the other.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "dosvm/pc.h"

namespace dosvm {

class Batch {
public:
    using Output = std::function<void(const char*, size_t)>;

    Batch(dosfs::Disk& disk, VirtualCard& card, std::vector<std::string> environment, Output screen, Output out,
          uint64_t maxInstructions);

    // Runs the batch file of that DOS name with its arguments (%1 on).
    // Returns "" or why the interpreter could not go on; statistics add up
    // over its programs.
    std::string Run(const std::string& dosName, const std::vector<std::string>& args = {});

    uint8_t ErrorLevel() const { return errorLevel_; }
    uint64_t Instructions() const { return instructions_; }
    uint64_t PortAccesses() const { return portAccesses_; }

private:
    std::string Expand(const std::string& line) const;
    std::string Get(const std::string& name) const;
    void Set(const std::string& name, const std::string& value);
    bool Exists(const std::string& dosName);
    std::string RunProgram(const std::string& command, const std::vector<std::string>& args);
    void Say(const std::string& text) { out_(text.data(), text.size()); }

    dosfs::Disk& disk_;
    VirtualCard& card_;
    std::vector<std::string> environment_;
    std::vector<std::string> parameters_;  // %0 (the name as given) to %9
    Output screen_;
    Output out_;
    uint64_t maxInstructions_;
    uint8_t errorLevel_ = 0;
    uint64_t instructions_ = 0;
    uint64_t portAccesses_ = 0;
};

}  // namespace dosvm
