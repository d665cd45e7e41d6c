// The host programs start here: the platform, then the virtual card, then the
// program with its command-line words.
#include <string>
#include <vector>

#include "hostmain/attach.h"
#include "platform/host/host_startup.h"
#include "platform/platform.h"

namespace {

constexpr size_t LONGEST_TAIL = 126;
constexpr size_t MAX_WORDS = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words as a DOS program gets them: the arguments joined with blanks into
// one command tail of at most 126 characters and split again at blanks and
// tabs, as the DOS start-up splits it. An empty argument vanishes and one
// holding a blank becomes two words, as they would under DOS.
std::vector<char*> DosWords(int argc, char** argv, std::string& tail)
{
    for (int i = 1; i < argc; i++)
        tail += std::string(" ") + argv[i];
    tail.resize(tail.size() < LONGEST_TAIL ? tail.size() : LONGEST_TAIL);
    std::vector<char*> words{argv[0]};
    for (size_t at = 0; at < tail.size() && words.size() < MAX_WORDS;) {
        while (at < tail.size() && IsBlank(tail[at]))
            tail[at++] = 0;
        if (at == tail.size())
            break;
        words.push_back(&tail[at]);
        while (at < tail.size() && !IsBlank(tail[at]))
            at++;
    }
    words.push_back(nullptr);
    return words;
}

}  // namespace

int main(int argc, char** argv)
{
    HostStartup();
    AttachVirtualCard();
    std::string tail;
    std::vector<char*> words = DosWords(argc, argv, tail);
    ProgramExit(static_cast<uint8_t>(ProgramMain(static_cast<int>(words.size() - 1), words.data())));
}
