// What a virtual card is: the board, its ports, its CODEC, its memory and its
// faults, as written in a VCARD description ("rev=0a,base=220,busy=forever").
//
// Comma-separated key=value items, keys and values in any case, spaces around
// them ignored, hex with or without 0x. "" is the default card (rev=0a), "none"
// nothing on the bus at all.
//
//   rev=HH|none      revision byte (required); none: no card at the base port
//   base=HEX         base port, default 220
//   codec=HEX|none   a board with a board control register (vcard's help
//                    lists the boards): the board CODEC, off until the
//                    register puts it somewhere; a port (30c, 31c, ... 3fc)
//                    switches it on there at power-up; none removes it.
//                    Other boards: a daughter-card CODEC at that fixed port;
//                    default none.
//   ram=KB           sound memory in decimal KB, 0 to 1024, default 1024
//   ramabove=repeat|ff
//                    what sound memory does above ram= KB. repeat (default),
//                    as real cards do: the banks decode only the address bits
//                    they need, so an address reaches the cell at the address
//                    modulo the smallest power of two that holds the memory,
//                    and nothing answers (ff, nothing kept) from the memory's
//                    end up to that power: at 768 KB the fourth 256 KB bank.
//                    ff: every address past the end reads ff, keeps nothing
//   busy=N|forever   the CODEC reads 0x80 on all its ports and ignores writes
//                    for its first N index-port reads after power-up and after
//                    every board control write; forever: it never gets ready
//   answer=once      a written index of 1 reads back as 1 only after the first
//                    such write, 0 after the later ones (default always)
//   id=H             CODEC identification, low four bits of register 12, default a
//   readback=latch|none|HH
//                    what base+0x0A reads: the last value written to 0x388
//                    (default), ff, or always HH
//   regctl=yes|no    whether the register control port base+0x0F reads back
//                    (the last value written, with bit 1 set); no: it reads
//                    ff, though writes still select what base+0x0B reaches
//   raise=HH         IRQ status sources (bits as the IRQ status port shows
//                    them) that fire once, when register 0x4C first lets the
//                    GF1's interrupts out; voice causes on voice 0, DMA done
//                    on the playback channel
//
// ram=0 is memory that keeps nothing.
// This comment is the grammar's one description (tests/e2e/grammars.py
// checks it against the parser).
#pragma once

#include <stdint.h>

#include <string>

// Where the CODEC comes from.
enum class CodecKind {
    NONE,      // no CODEC anywhere
    BOARD,     // on the board; answers where the board control register puts it
    DAUGHTER,  // a daughter card at a fixed port
};

// What the AdLib read-back register (base+0x0A) returns.
enum class ReadbackKind {
    LATCH,  // the value last written to the AdLib index port 0x388
    NONE,   // nothing: 0xFF
    FIXED,  // always the same byte
};

struct CardDescription {
    bool hasCard = true;  // false: nothing answers at the base port nor at 0x388
    uint8_t revision = 0x0A;
    uint16_t basePort = 0x220;
    uint16_t ramKb = 1024;
    bool ramRepeats = true;  // false: sound memory reads 0xFF above its size

    CodecKind codec = CodecKind::BOARD;
    // DAUGHTER: where the CODEC answers. BOARD: where the board control
    // register puts it at power-up, or 0 when it starts switched off.
    uint16_t codecPort = 0;
    uint8_t codecId = 0x0A;  // identification in the low four bits of CODEC register 12

    // Faults.
    uint32_t busyReads = 0;    // index-port reads that see bit 7 set after the CODEC starts
    bool busyForever = false;  // bit 7 never clears
    bool answerOnce = false;   // a written index of 1 reads back as 1 only the first time
    ReadbackKind readback = ReadbackKind::LATCH;
    uint8_t readbackValue = 0;  // FIXED
    bool registerControlReads = true;
    uint8_t raise = 0;  // IRQ status bits fired once the GF1's interrupts are on

    // The card the host programs meet when VCARD is not set.
    static CardDescription Default();
    // Nothing on the bus at all (VCARD=none).
    static CardDescription NoCard();

    // Parses a VCARD value. "" is the default card, "none" no card at all.
    // On failure returns false and says why in error; out is left alone.
    static bool Parse(const std::string& text, CardDescription* out, std::string* error);

    // The shortest description that parses back to this card.
    std::string Format() const;

    // The board has a board control register, and its CODEC on the board
    // (BOARD_MODELS in sim/board_mixers.cpp).
    bool HasBoardControl() const;
    bool HasCodec() const { return codec != CodecKind::NONE; }

    bool operator==(const CardDescription&) const = default;
};
