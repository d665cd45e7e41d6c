// vcard: looks at a virtual card's saved state.
//
//   vcard show FILE    the card in words: revision, sound memory and the
//                      free-block pool walked from its headers, mix control
//                      bits, mixer registers with levels and mutes, board
//                      control, register control, the DMA and IRQ latches and
//                      the jumper register, the GF1 and its voices, CODEC, the
//                      interrupt controllers with their masks and the IRQ
//                      vectors, the system control port
#include <stdio.h>
#include <string.h>

#include "sim/card_report.h"
#include "sim/virtual_card.h"

namespace {

int Usage()
{
    fprintf(stderr, "usage: vcard show FILE\n");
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
