// The card of one program run, as the environment describes it:
//   VCARD        the card's description (unset: the default card)
//   VCARD_STATE  a file the card is loaded from at start, when it exists, and
//                saved to at the end, so that separate runs meet the same card
//   VCARD_TRACE  a file every port access is appended to, one line each
//   VCARD_WAV    a file the card's line output is written to as it plays:
//                a WAV of 16-bit stereo at 44,100 frames a second, from the
//                run's start to a quarter of a second past its end (the
//                card plays on after the program), made afresh each run
#pragma once

#include <stdio.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/virtual_card.h"

struct CardEnvironment {
    std::optional<std::string> vcard;
    std::optional<std::string> statePath;
    std::optional<std::string> tracePath;
    std::optional<std::string> wavPath;

    // From this process's environment; an empty VCARD_STATE or VCARD_TRACE counts as unset.
    static CardEnvironment FromProcess();
};

class CardSession {
public:
    // Builds the card, loads its saved state, opens the trace file. Throws
    // CardError with a message that names the variable at fault.
    explicit CardSession(const CardEnvironment& environment);
    ~CardSession();
    CardSession(const CardSession&) = delete;
    CardSession& operator=(const CardSession&) = delete;

    VirtualCard& Card() { return card; }

    // Saves the state (when VCARD_STATE is set) and closes the trace file.
    // Throws CardError when the state cannot be written.
    void Finish();

private:
    void CloseTrace();
    void WriteWav();

    VirtualCard card;
    std::optional<std::string> statePath;
    std::optional<std::string> wavPath;
    std::vector<int16_t> audio;  // left, right, left, ...
    FILE* traceFile = nullptr;
};
