/*
 * Builds the text report of a virtual card by joining the pieces its devices report about
 * themselves. ShowCard starts with the description, adds the board, GF1 and base-port sections
 * when the description has a card, and ends with the CODEC and the PC in either case. The
 * configured faults come from the description, except that the GF1 words its own raise line, since
 * it knows whether the raise has happened.
 */
#include "sim/card_report.h"

#include "standin/text.h"

namespace {

std::string ShowFaults(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    std::string text;
    if (d.busyForever)
        text += "  CODEC stays busy\n";
    else if (d.busyReads != 0)
        text += Format("  CODEC busy for %u index reads after it starts\n", d.busyReads);
    if (d.answerOnce)
        text += "  CODEC reads back a written index 1 only once\n";
    if (d.readback != ReadbackKind::LATCH)
        text += "  no AdLib read-back\n";
    if (!d.registerControlReads)
        text += "  the register control port does not read back\n";
    if (d.raise)
        text += card.Gf1().RaiseText();
    // The heading is added last, so a card without faults gives an empty string and no heading.
    return text.empty() ? "" : "faults:\n" + text;
}

}  // namespace

std::string ShowCard(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    std::string text = "card: " + d.Format() + "\n";
    if (d.hasCard) {
        text += card.Board().ReportRevision();
        text += Format("base port: %x\n", d.basePort);
        text += Format("sound memory: %u KB\n", d.ramKb);
        text += card.Gf1().ReportPool();
        text += ShowFaults(card);
        text += card.BasePorts().ReportAdlib();
        text += card.BasePorts().ReportMixControl();
        text += card.Board().Report();
        text += card.BasePorts().ReportLatches();
        text += card.Gf1().Report();
    } else {
        text += "no card at the base port\n";
        text += ShowFaults(card);
    }
    text += card.Codec().Report();
    text += card.Pc().Report();
    return text;
}
