// The init tool's command line against a plain model of its options: on a
// board whose register control answers, one whose register control does not
// and the ZER, whatever the words, the run prints its banner and, for a help
// option, the usage line where the register control answers, ends with 1
// after a help option (nothing set up) and 0 after any other words,
// and leaves the jumper register as the model says (not written after help).
//
// Input: the board (first byte), then the words.
#include <stdint.h>

#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "hostmain/attach.h"
#include "sim/virtual_card.h"

namespace {

const std::string BANNER = "\n\rVoduzEdadu Initialization. Version 2.28a\n\n\r";
const std::string USAGE = "Usage: ruvoroze [-dj|-ej] [-v] [-t]\n\r";
// Formatted output: each "\n" a carriage return and line feed.
const std::string NOT_RUNNING = "\r\nThe synthesizer is not running: run QUILLON first.\r\n";
const std::string NO_SOUND_CHECK = "\r\nNo sound check on this board: it has no mixer this tool knows.\r\n";
const std::string REPORT_START = "\r\nBoard: ";

struct Board {
    const char* card;
    const char* ultra16;  // nullptr: not set
    bool registerControl;
    bool zer;
};

constexpr Board BOARDS[] = {
    {"rev=0a,ram=64", "32c,0,0,1,0", true, false},
    {"rev=0a,ram=64,regctl=no", "32c,0,0,1,0", false, false},
    {"rev=30,ram=64", nullptr, true, true},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

struct Expected {
    bool help = false;
    bool joystick;
    bool report = false;
    bool soundCheck = false;
};

Expected Model(const Board& board, const Words& words)
{
    Expected expected;
    expected.joystick = !board.zer;
    bool honoured = board.registerControl && !board.zer;
    for (size_t i = 1; i < words.List().size(); i++) {
        std::string word = words.List()[i] + std::string(2, '\0');
        bool option = word[0] == '-' || word[0] == '/';
        expected.soundCheck = expected.soundCheck || (option && Lower(word[1]) == 't');
        expected.report = expected.report || (option && Lower(word[1]) == 'v');
    }
    if (expected.soundCheck)
        return expected;
    for (size_t i = 1; i < words.List().size(); i++) {
        std::string word = words.List()[i] + std::string(2, '\0');
        if (word[0] != '-' && word[0] != '/')
            continue;
        if (word[1] == '?' || word[1] == 'h') {
            expected.help = true;
            return expected;
        }
        if (!word[1] || !honoured)
            continue;
        if (Lower(word[1]) == 'd' && Lower(word[2]) == 'j')
            expected.joystick = false;
        else if (Lower(word[1]) == 'e' && Lower(word[2]) == 'j')
            expected.joystick = true;
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        FuzzDrive();
        setenv("ULTRADIR", "C:\\ULTRASND", 1);
        setenv("ULTRASND", "220,1,1,11,5", 1);
        SetFaults("");
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;

    const Board& board = BOARDS[data[0] % (sizeof BOARDS / sizeof BOARDS[0])];
    if (board.ultra16)
        setenv("ULTRA16", board.ultra16, 1);
    else
        unsetenv("ULTRA16");
    std::unique_ptr<VirtualCard> card = std::make_unique<VirtualCard>(board.card);
    AttachCard(card.get());
    Words words("ruvoroze", data + 1, size - 1);
    int exit;
    std::string printed;
    {
        Captured out;
        exit = ProgramMain(words.Argc(), words.Argv());
        printed = out.Text();
    }
    AttachCard(nullptr);

    Expected expected = Model(board, words);
    if (expected.soundCheck) {
        if (exit != 1 || printed != (board.zer ? NO_SOUND_CHECK : NOT_RUNNING) || card->Jumper() != 0)
            __builtin_trap();
        return 0;
    }
    std::string want = BANNER + (expected.help && board.registerControl ? USAGE : "");
    if (expected.report && !expected.help)
        want += REPORT_START;
    uint8_t jumper = expected.help ? 0 : expected.joystick ? 0x06 : 0x02;
    bool printedRight =
        expected.report && !expected.help ? printed.compare(0, want.size(), want) == 0 : printed == want;
    if (exit != (expected.help ? 1 : 0) || !printedRight || card->Jumper() != jumper)
        __builtin_trap();
    return 0;
}
