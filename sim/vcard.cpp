// vcard: looks at a virtual card's saved state.
//
//   vcard show FILE    the card in words: revision, sound memory and the
//                      free-block pool walked from its headers, mix control
//                      bits, mixer registers with levels and mutes, board
//                      control, register control, the DMA and IRQ latches and
//                      the jumper register, the GF1 and its voices, CODEC, the
//                      interrupt controllers with their masks and the IRQ
//                      vectors, the system control port
//   vcard              this help, with the boards a VCARD rev= can name
#include <stdio.h>
#include <string.h>

#include <string>

#include "sim/board_mixers.h"
#include "sim/card_report.h"
#include "sim/virtual_card.h"

namespace {

int Usage()
{
    fprintf(stderr, "usage: vcard show FILE\n\nThe boards (VCARD=rev=HH), by revision:\n");
    size_t count;
    const vcard::BoardModel* boards = vcard::BoardMixers::Models(&count);
    for (size_t i = 0; i < count; i++) {
        const vcard::BoardModel& board = boards[i];
        std::string revisions = i + 1 < count ? vcard::RevisionRange(board) : std::string("any other revision");
        fprintf(stderr, "  %-22s %-22s %s; %s\n", revisions.c_str(), board.name,
                vcard::BoardMixers::PartName(board.part), vcard::BoardMixers::ChannelNames(board.channels).c_str());
    }
    return 2;
}

int Show(const char* path)
{
    VirtualCard card;
    try {
        card.LoadState(path);
    } catch (const CardError& error) {
        fprintf(stderr, "vcard: %s\n", error.what());
        return 1;
    }
    fputs(ShowCard(card).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "show") == 0)
        return Show(argv[2]);
    return Usage();
}
