"""The init tool, end to end: the card set-up, the 16-bit checks, the options
and the mixer restore, and the card as each run leaves it, read from the
saved card. Without a card the same cases run in DOSBox, where nothing
answers at the card's ports."""

import os
import subprocess
import sys
import tempfile

import harness
import sound
from card import codec_register, count, never, no_port_access, on_card, scalar
from expected import (BAD_DIREZARO_PORT, BAD_DMA, BAD_IRQ, BAD_PORT, BAK, CANNOT_CREATE, CANNOT_READ, CANNOT_RESTORE,
                      CARD_IW_INI,
                      DIR, FACTORY, FACTORY_MADE, INI, INIT_BANNER, NO_CARD, NO_RECORD, NO_ULTRADIR, NOT_FOUND,
                      RESTORED, SELECTION, ULTRA16_NOT_SET, UNKNOWN, USAGE, changed, codec_registers, default_section,
                      entries, mix_control, older_dos_cases, older_processor_cases, unusable, without)
from card import Card
from harness import all_of, cases_with

# The default virtual card: revision 0x0a at 0x220, the MAX board, whose CODEC the
# 16-bit check switches on at 0x32c.
ENV = {"ULTRADIR": "C:\\ULTRASND", "ULTRASND": "220,1,1,11,5", "ULTRA16": "32C,0,0,1,0"}
NO_ULTRA16 = without(ENV, "ULTRA16")
# The probe's message when ULTRA16 is not set: a line that says so first.
NOT_FOUND_UNSET = ULTRA16_NOT_SET + NOT_FOUND
# A case of the init tool, on the default card and the runners that have it.
ruvoroze = cases_with(program="ruvoroze", env=ENV, runners=["host", "dosvm", "freedos-vm"])

# What the BIOS leaves: masks and vectors (F000:number * 16).
MASTER_MASK, SLAVE_MASK = 0xB8, 0x9C
BIOS_MASKS = (MASTER_MASK, SLAVE_MASK)
IRQ_VECTORS = [0xF0000000 | (n << 4) for n in list(range(0x08, 0x10)) + list(range(0x70, 0x78))]

# The pool the open lays out, (address, next, previous, size), by memory size.
BANK = 0x3FFE0
POOLS = {
    256: [(0x20, 0, 0, 0x3FFC0)],
    300: [(0x20, 0x40020, 0, BANK), (0x40020, 0, 0x20, BANK)],
    512: [(0x20, 0x40020, 0, BANK), (0x40020, 0, 0x20, BANK)],
    768: [(0x20, 0x40020, 0, BANK), (0x40020, 0x80020, 0x20, BANK), (0x80020, 0, 0x40020, BANK)],
    1024: [(0x20, 0x40020, 0, BANK), (0x40020, 0x80020, 0x20, BANK), (0x80020, 0xC0020, 0x40020, BANK),
           (0xC0020, 0, 0x80020, BANK)],
}


# ---------------------------------------------------------------- the saved card

def expect(problems, what, got, want):
    if got != want:
        problems.append("%s: %s, expected %s" % (what, show(got), show(want)))


def show(value):
    return "%x" % value if isinstance(value, int) else str(value)


def card_after(jumper=6, voices_register=0xCD, irq_latch=0x15, dma_latch=0x41, memory=1024,
               emulation=True, settings=None, masks=(MASTER_MASK, SLAVE_MASK)):
    """A check: the card as a complete run leaves it, read from the saved card,
    and the trace's index/data sequences with interrupts disabled."""
    def check(card, result):
        problems = []
        expect(problems, "reset register 4c", card.gf1(0x4C), 0x07)
        expect(problems, "active voices register 0e", card.byte("gf1-active-voices"), voices_register)
        for voice in range(32):
            expect(problems, "voice %d control" % voice, card.voice(voice, 0x00), 3)
        expect(problems, "IRQ latch", card.byte("irq-latch"), irq_latch)
        expect(problems, "DMA latch", card.byte("dma-latch"), dma_latch)
        expect(problems, "register control", card.byte("register-control"), 0)
        expect(problems, "jumper register", card.byte("jumper"), jumper)
        expect(problems, "controller masks", (card.byte("pic-master-mask"), card.byte("pic-slave-mask")), masks)
        expect(problems, "in service", (card.byte("pic-master-in-service"), card.byte("pic-slave-in-service")), (0, 0))
        expect(problems, "IRQ vectors", card.vectors(), IRQ_VECTORS)
        expect(problems, "pool", card.pool(), POOLS[memory])
        expect(problems, "sound memory 0 and 1", (card.memory.get(0, 0), card.memory.get(1, 0)), (0, 0))
        expect(problems, "timer registers 45 to 47", [card.gf1(r) for r in (0x45, 0x46, 0x47)],
               [0x22, 0xFF, 0xFF] if emulation else [0, 0, 0])
        if settings is not None:
            expect(problems, "mix control", card.byte("mix-control"), mix_control(settings))
            for index, value in sorted(codec_registers(settings).items()):
                expect(problems, "CODEC register %02x" % index, card.codec(index), value)
        problems += sequences_with_interrupts_off(result.trace)
        return "\n".join(problems) or None
    return on_card(check)


def sequences_with_interrupts_off(trace):
    """Sound memory, GF1 words, the latch sequence and the jumper register,
    and the CODEC's identification and register 9, each with interrupts
    disabled; the mix control register just before the jumper gets the GF1
    layer's shadow, 0b."""
    problems = []
    for i, line in enumerate(trace):
        words = line.split()
        port = words[1]
        cli = words[-1] == "cli"
        sequence = port in ("327", "22b") or words[0] == "outw" or \
            port == "22f" and words[0] == "out" and words[2] != "20"  # not the register control test
        if sequence and not cli:
            problems.append("interrupts on at line %d: %s" % (i + 1, line))
        if words[0] == "out" and port == "32c" and words[2] in ("c", "49", "9") and not cli:
            problems.append("CODEC register with interrupts on at line %d: %s" % (i + 1, line))
        if line == "out 22f 6 cli" and trace[i + 1] != "out 220 b cli":
            problems.append("the jumper register reached with mix control %s" % trace[i + 1])
    return problems


def saved_pc(masks):
    """A saved default card on a PC whose controllers mask these lines."""
    return "vcard-state 1\ncard rev=0a\npic-master-mask %02x\npic-slave-mask %02x\n" % masks


# The PC's interrupt lines after a complete run, whatever ULTRASND names:
# ULTRASND, the masks before the run (master, slave), the IRQ latch, the
# IRQs the tool says it ignores, and the masks after when they differ.
LINE_CASES = [
    ("220,1,1,11,5", BIOS_MASKS, 0x15, ()),
    ("220,1,1,7,12", BIOS_MASKS, 0x34, ()),
    ("220,1,1,1,5", BIOS_MASKS, 0x10, (1,)),          # the keyboard's line stays open
    ("220,1,1,6,14", BIOS_MASKS, 0x00, (6, 14)),      # the floppy's and the hard disk's
    ("220,1,1,9,9", BIOS_MASKS, 0x00, (9,)),
    ("220,1,1,4,10", (0xFF, 0xFF), 0x00, (4, 10)),    # no line: nothing opened either
    ("220,1,1,2,9", BIOS_MASKS, 0x01, (9,)),          # line 2 hooked, open before and after
    ("220,1,1,11,11", BIOS_MASKS, 0x45, ()),
    ("220,1,1,11,5", (0x98, 0x94), 0x15, ()),         # another driver's lines 5 and 11 stay open
    ("220,1,1,15,3", (0x00, 0x00), 0x1F, ()),
    ("220,1,1,11,5", (0xBC, 0x9C), 0x15, (), BIOS_MASKS),  # the cascade opened for line 11 stays open
]


def line_cases():
    for ultrasnd, before, latch, ignored, *after in LINE_CASES:
        yield ruvoroze(name="ULTRASND=%s on masks %02x %02x: each line's mask as before" % ((ultrasnd,) + before),
                       env=dict(ENV, ULTRASND=ultrasnd), state=saved_pc(before),
                       stdout=INIT_BANNER + unusable(*ignored), exit=0, after=FACTORY_MADE,
                       check=card_after(irq_latch=latch, masks=after[0] if after else before))


# Port 61h as the run leaves it: the I/O channel check (bit 3) cleared, so
# enabled again, whatever it was at the start; the other bits as they were.
# The port at the start, and at the end.
SYSTEM_CONTROL_CASES = [(0x30, 0x30), (0x38, 0x30), (0x3B, 0x33)]


def system_control_cases():
    for before, after in SYSTEM_CONTROL_CASES:
        yield ruvoroze(name="port 61 at %02x: left at %02x, the I/O channel check on" % (before, after),
                       state="vcard-state 1\ncard rev=0a\nsystem-control %02x\n" % before, stdout=INIT_BANNER,
                       exit=0, after=FACTORY_MADE, check=all_of(card_after(), scalar("system-control", after)))


def given_back(jumper):
    """A check: the PC's vectors and masks as before the run, nothing left in
    service, and the jumper register as far as the run got (0: not reached)."""
    def check(card, result):
        problems = []
        expect(problems, "IRQ vectors", card.vectors(), IRQ_VECTORS)
        expect(problems, "controller masks", (card.byte("pic-master-mask"), card.byte("pic-slave-mask")), BIOS_MASKS)
        expect(problems, "in service", (card.byte("pic-master-in-service"), card.byte("pic-slave-in-service")), (0, 0))
        expect(problems, "jumper register", card.byte("jumper"), jumper)
        return "\n".join(problems) or None
    return on_card(check)


# Ctrl-Break at a DOS call (BREAK=ON lets DOS see it at any call): between
# the GF1 open and close, while the card's vectors point into the program,
# it is held, and once the card is closed and its vectors are given back the
# run ends with 255. Before that span DOS's own handler ends the run (return
# code 0). The fault rule, the exit code, the jumper register, and the files
# after the run where they change.
BREAK_CASES = [
    ("vector:73#1=break", 255, 0),        # line 11's vector read: nothing hooked yet
    ("vector:0D#1=break", 255, 0),        # line 11 hooked, line 5's vector read
    ("vector:0D#3=break", 255, 0),        # line 5's vector given back, the last
    ("vector:23#1=break", 0, 0),          # before the hold
    ("vector:23#4=break", 0, 6),          # after the card's hold was released: the load's hold reads it
    # The load holds it as well, since it may write RUZUZARU.INI: the run
    # ends once the load, which made the file, is done, before the mixer is
    # programmed.
    ("open:RUZUZARU.INI=break", 255, 6, FACTORY_MADE),
]


# The FreeDOS kernel looks for Ctrl-Break at no get or set of a vector,
# BREAK=ON or not: a break typed then is met at a later call, past the span
# these cases are about. So the vector cases are the test PC's DOS's and the
# host's only.
def break_cases():
    for rule, code, jumper, *after in BREAK_CASES:
        yield ruvoroze(name="Ctrl-Break at %s: the run ends with %d, the PC as it was" % (rule[:-6], code),
                       env=dict(ENV, DOS_FAULTS=rule), stdout=INIT_BANNER, exit=code, after=after[0] if after else {},
                       check=given_back(jumper), **({"runners": ["host", "dosvm"]} if rule.startswith("vector") else {}))


def no_card(name, stdout, exit=1, **case):
    """The same run twice: on the host with no card on the bus, in DOSBox
    and on FreeDOS in QEMU, where nothing answers at the card's ports either."""
    env = case.pop("env", NO_ULTRA16)
    return [ruvoroze(name=name + " [no card on the bus]", env=dict(env, VCARD="none"), stdout=stdout,
                     exit=exit, **case),
            ruvoroze(name=name, env=env, stdout=stdout, exit=exit, runners=["dosbox", "freedos"], **case)]


# ---------------------------------------------------------------- cases

def settings_survive(mine, mine_file):
    """The settings, loaded as the mixer tool loads them; each run followed by
    the next one on the files it left. The init tool writes no other file
    than RUZUZARU.INI made when it is missing."""
    restored = ruvoroze(name="no RUZUZARU.INI beside RUZUZARU.BAK: made from the backup", files={BAK: mine_file},
                        stdout=INIT_BANNER + RESTORED, exit=0, after={INI: mine_file}, check=card_after(settings=mine))
    emptied = restored.but(name="an empty RUZUZARU.INI beside RUZUZARU.BAK: made from the backup",
                           files={INI: b"", BAK: mine_file})
    cut = ruvoroze(name="a RUZUZARU.INI with text but no section beside RUZUZARU.BAK: the backup's levels appended",
                   files={INI: b"[Other]\r\nA=1", BAK: mine_file}, stdout=INIT_BANNER, exit=0,
                   after={INI: b"[Other]\r\nA=1" + default_section(mine)}, check=card_after(settings=mine))
    read_only = ruvoroze(name="a read-only RUZUZARU.INI: read, left alone, nothing said", files={INI: mine_file},
                         attrs={INI: 0x01}, stdout=INIT_BANNER, exit=0, check=card_after(settings=mine))
    not_ready = ruvoroze(name="a drive not ready at the open of RUZUZARU.INI: not taken for a read-only file",
                         env=dict(ENV, DOS_FAULTS="open:RUZUZARU.INI#1=critical2"), files={INI: mine_file},
                         stdout=INIT_BANNER + CANNOT_CREATE, exit=0, check=card_after(settings=SELECTION))
    cannot_copy = ruvoroze(name="RUZUZARU.INI cannot be made from RUZUZARU.BAK: its levels all the same",
                           env=dict(ENV, DOS_FAULTS="create:RUZUZARU.IN$=5"), files={BAK: mine_file},
                           stdout=INIT_BANNER + CANNOT_CREATE, exit=0, check=card_after(settings=mine))
    # A disk that takes no more, one that says so and one behind a cache
    # that reports every write as made: no file that does not read back
    # whole is trusted, now or later.
    no_room = []
    for room in ("silentfull=0", "diskfull=0"):
        env = dict(ENV, DOS_FAULTS=room)
        restore = ruvoroze(name="%s: no room to make RUZUZARU.INI from RUZUZARU.BAK, whose levels are in force" % room,
                           env=env, files={BAK: mine_file}, stdout=INIT_BANNER + CANNOT_CREATE, exit=0,
                           check=card_after(settings=mine))
        no_room += [
            restore,
            restore.then(name="%s: RUZUZARU.INI made from RUZUZARU.BAK once the disk has room" % room, env=ENV,
                         stdout=INIT_BANNER + RESTORED, after={INI: mine_file}),
            ruvoroze(name="%s: no room for the factory RUZUZARU.INI, none put in place" % room, env=env,
                     stdout=INIT_BANNER + CANNOT_CREATE, exit=0, check=card_after(settings=FACTORY)),
            ruvoroze(name="%s: no room for the section appended to RUZUZARU.INI: the file as it was" % room, env=env,
                     files={INI: b"[Other]\r\nA=1"}, stdout=INIT_BANNER + CANNOT_CREATE, exit=0,
                     check=card_after(settings=FACTORY)),
        ]
    # A disk whose free sectors all fail to be written: on the booted kernel
    # its BIOS says "sector not found" and the kernel's critical error meets
    # the tool; the stand-ins' counterpart is a critical error 8 at every
    # write. The levels are in force all the same; the factory file that did
    # not come out whole is not put in place, as on a full disk.
    bad_sectors = [
        ruvoroze(name="no free sector takes a write: no RUZUZARU.INI made, the factory levels in force",
                 sector="write", env=dict(ENV, DOS_FAULTS="write:*=critical8"), stdout=INIT_BANNER + CANNOT_CREATE,
                 exit=0, check=card_after(settings=FACTORY)),
        ruvoroze(name="no free sector takes a write: RUZUZARU.INI not made from RUZUZARU.BAK, whose levels are in force",
                 sector="write", env=dict(ENV, DOS_FAULTS="write:*=critical8"), files={BAK: mine_file},
                 stdout=INIT_BANNER + CANNOT_CREATE, exit=0, check=card_after(settings=mine)),
    ]
    # A sector of the file that does not read: the FreeDOS kernel ends the
    # read as a success with no byte once the handler failed its critical
    # error (the stand-ins' "zero"), short of the file's end. That is no
    # empty or cut file: nothing is made from the backup or appended, the
    # user's file stays as it is.
    long_notes = b"[Other]\r\n" + b";" * 300 + b"\r\n"
    unread_sectors = [
        ruvoroze(name="the first sector of RUZUZARU.INI does not read: the file kept, nothing written",
                 sector="read:" + INI, env=dict(ENV, DOS_FAULTS="read:RUZUZARU.INI=zero"),
                 files={INI: mine_file}, stdout=INIT_BANNER + CANNOT_READ, exit=0,
                 check=card_after(settings=SELECTION)),
        ruvoroze(name="a later piece of RUZUZARU.INI reads as nothing: the file kept, no section appended",
                 env=dict(ENV, DOS_FAULTS="read:RUZUZARU.INI#2=zero"), files={INI: long_notes + mine_file},
                 stdout=INIT_BANNER + CANNOT_READ, exit=0, check=card_after(settings=SELECTION)),
        ruvoroze(name="RUZUZARU.BAK reads as nothing beside no RUZUZARU.INI: none made, the factory levels in force",
                 env=dict(ENV, DOS_FAULTS="read:RUZUZARU.BAK=zero"), files={BAK: mine_file},
                 stdout=INIT_BANNER + CANNOT_RESTORE, exit=0, check=card_after(settings=FACTORY)),
    ]
    # Ctrl-Break while the load writes: the file made whole, then the run
    # ends with 255 before the mixer is restored. The section of the long
    # backup starts past the copy's first write of 512 bytes.
    long_file = (b";" + b"x" * 299 + b"\r\n") * 2 + mine_file
    broken = ruvoroze(
        name="a Ctrl-Break at the second write of RUZUZARU.INI made from a long RUZUZARU.BAK: made whole",
        env=dict(ENV, DOS_FAULTS="write:RUZUZARU.IN$#2=break"), files={BAK: long_file}, stdout=INIT_BANNER + RESTORED,
        exit=255, after={INI: long_file}, check=given_back(6))
    held = [
        broken,
        broken.then(name="a Ctrl-Break while RUZUZARU.INI was made, the run after", env=ENV, stdout=INIT_BANNER,
                    exit=0, check=card_after(settings=mine)),
        ruvoroze(name="a Ctrl-Break while the factory RUZUZARU.INI is written: made whole",
                 env=dict(ENV, DOS_FAULTS="write:RUZUZARU.IN$#1=break"), stdout=INIT_BANNER, exit=255,
                 after=FACTORY_MADE, check=given_back(6)),
        ruvoroze(name="a Ctrl-Break while the section is appended to RUZUZARU.INI: appended whole",
                 env=dict(ENV, DOS_FAULTS="write:RUZUZARU.IN$#1=break"), files={INI: b"[Other]\r\n"},
                 stdout=INIT_BANNER, exit=255, after={INI: b"[Other]\r\n" + default_section()}, check=given_back(6)),
    ]
    return no_room + bad_sectors + unread_sectors + held + [
        restored,
        restored.then(name="no RUZUZARU.INI beside RUZUZARU.BAK, the run after", stdout=INIT_BANNER),
        emptied,
        cut,
        read_only,
        read_only.then(name="a read-only RUZUZARU.INI, the run after"),
        not_ready,
        not_ready.then(name="a drive not ready at the open of RUZUZARU.INI, the run after", env=ENV,
                       stdout=INIT_BANNER, check=card_after(settings=mine)),
        cannot_copy,
        cannot_copy.then(name="RUZUZARU.INI made from RUZUZARU.BAK once it can be", env=ENV,
                         stdout=INIT_BANNER + RESTORED, after={INI: mine_file}, check=card_after(settings=mine)),
    ]


# ---------------------------------------------------------------- the report (-v)

def report(kind, name, revision, memory=1024, codec=None, joystick="enabled", levels="the factory levels",
           irqs=("11", "5"), dmas=("1", "1")):
    """The report's lines, as standard output holds them."""
    lines = ["", "Board: %s (kind %d), revision register %s." % (name, kind, revision), "Base port: 220.",
             "IRQs latched: %s and %s." % irqs, "DMA channels latched: %s and %s." % dmas,
             "Sound memory: %d KB." % memory, "CODEC: %s." % ("at %s, identification A" % codec if codec else "none"),
             "Joystick port: %s." % joystick, "Mixer levels: %s." % levels]
    return "".join(line + "\r\n" for line in lines).encode()


# A card of each board kind: its VCARD, whether ULTRA16 is set, and its report.
REPORT_BOARDS = [
    ("rev=ff", False, report(1, "revision FF board", "FF")),
    ("rev=05", False, report(2, "revision 5 board", "05")),
    ("rev=06", False, report(3, "revision 6 board", "06")),
    ("rev=0a", True, report(4, "MAX board", "0A", codec="32C")),
    ("rev=30", False, report(5, "DuredOdide ZER", "30", joystick="disabled", levels="not restored")),
    ("rev=07", False, report(6, "revision 7 board", "07")),
    ("rev=60", False, report(7, "step mixer board", "60")),
    ("rev=09", True, report(8, "MAX board rev. 9", "09", codec="32C")),
]


def report_cases(mine_file):
    for vcard, ultra16, lines in REPORT_BOARDS:
        made = {} if vcard == "rev=30" else FACTORY_MADE
        yield ruvoroze(name="-v on %s: what the run found and set, one line each" % vcard, args=["-v"],
                       env=dict(ENV if ultra16 else NO_ULTRA16, VCARD=vcard), stdout=INIT_BANNER + lines, exit=0,
                       after=made)
    for kb in (256, 512, 1024):
        yield ruvoroze(name="/V with %d KB of sound memory: the size the sizing found" % kb, args=["/V"],
                       env=dict(ENV, VCARD="rev=0a,ram=%d" % kb),
                       stdout=INIT_BANNER + report(4, "MAX board", "0A", memory=kb, codec="32C"), exit=0,
                       after=FACTORY_MADE, check=card_after(memory=kb))
    yield ruvoroze(name="-v with the levels of RUZUZARU.INI, the joystick off, IRQs the card cannot use",
                   args=["-dj", "-verbose"], env=dict(ENV, ULTRASND="220,1,1,4,10"), files={INI: mine_file},
                   stdout=INIT_BANNER + unusable(4, 10) + report(4, "MAX board", "0A", codec="32C",
                                                                  joystick="disabled", levels="from RUZUZARU.INI",
                                                                  irqs=("none", "none")), exit=0)
    yield ruvoroze(name="-v with the levels of RUZUZARU.BAK", args=["-v"], files={BAK: mine_file},
                   stdout=INIT_BANNER + RESTORED + report(4, "MAX board", "0A", codec="32C",
                                                          levels="from RUZUZARU.BAK"), exit=0, after={INI: mine_file})
    yield ruvoroze(name="-v when the probe finds no card", args=["-v"], env=NO_ULTRA16,
                   stdout=INIT_BANNER + NOT_FOUND_UNSET + report(0, "none found", "0A", levels="not restored"), exit=1)


# ---------------------------------------------------------------- the sound check (-t)

SET_UP = {}


def set_up(vcard, env, files):
    """The card's saved state after a run of the init tool on it (as
    QUILLON leaves it), with these files on drive C:."""
    key = (vcard, tuple(sorted(env.items())), tuple(sorted(files.items())))
    if key not in SET_UP:
        with tempfile.TemporaryDirectory(prefix="quillon-") as drive:
            for path, data in files.items():
                os.makedirs(os.path.dirname(os.path.join(drive, path.replace("\\", "/"))), exist_ok=True)
                with open(os.path.join(drive, path.replace("\\", "/")), "wb") as f:
                    f.write(data)
            state = os.path.join(drive, "state.txt")
            subprocess.run([os.path.join(harness.HOST, "ruvoroze")], cwd=drive, capture_output=True,
                           timeout=harness.TIMEOUT, env=dict(env, DOS_DRIVE_C=drive, VCARD=vcard, VCARD_STATE=state))
            SET_UP[key] = open(state).read()
    return SET_UP[key]


def as_found(before):
    """A check: the card as the sound check found it: every voice's
    registers, sound memory, the reset and active-voice registers, the mix
    control register, the CODEC's and the board mixers' registers, the PC's
    controllers and vectors."""
    rows = ("codec-registers", "attenuator-registers", "step-registers", "irq-vectors")
    scalars = ("gf1-active-voices", "mix-control", "board-control", "pic-master-mask", "pic-slave-mask",
               "pic-master-in-service", "pic-slave-in-service")

    def check(card, result):
        was = Card(before)
        problems = ["%s: %s, not as found (%s)" % (name, card.rows.get(name), was.rows.get(name))
                    for name in rows if card.rows.get(name) != was.rows.get(name)]
        problems += ["%s: %s, not as found (%s)" % (name, card.scalars.get(name), was.scalars.get(name))
                     for name in scalars if card.scalars.get(name) != was.scalars.get(name)]
        for voice in range(32):
            now, then = ([c.voice(voice, r) for r in range(14)] for c in (card, was))
            if now != then:
                running = not now[0] & 3 and now[9] >> 4
                problems.append("voice %d %s: registers %s, found as %s" % (
                    voice, "left running" if running else "not as found", " ".join("%x" % v for v in now),
                    " ".join("%x" % v for v in then)))
        problems += ["GF1 register %02x: %x, not as found (%x)" % (r, card.gf1(r), was.gf1(r))
                     for r in (0x41, 0x45, 0x46, 0x47, 0x49, 0x4C) if card.gf1(r) != was.gf1(r)]
        changed_memory = sorted(a for a in set(card.memory) | set(was.memory)
                                if card.memory.get(a, 0) != was.memory.get(a, 0))
        if changed_memory:
            problems.append("sound memory changed at %x and %d more" % (changed_memory[0], len(changed_memory) - 1))
        return "\n".join(problems) or None
    return on_card(check)


PLAYS = b"\r\nSound check: a tone on the left, then on the right.\r\n"
SYNTH_MUTED = b"Synth output is muted in RUZUZARU.INI: nothing will be heard on a muted side.\r\n"
SYNTH_LOWEST = b"Synth output is at its lowest level in RUZUZARU.INI: the tone will hardly be heard.\r\n"
OUTPUT_MUTED = b"Overall output is muted in RUZUZARU.INI: nothing will be heard.\r\n"
NOT_READ = b"RUZUZARU.INI not read: the mixer's levels are not looked at.\r\n"
NOT_RUNNING = b"\r\nThe synthesizer is not running: run QUILLON first.\r\n"
NO_SOUND_CHECK = b"\r\nNo sound check on this board: it has no mixer this tool knows.\r\n"
UNDER_WINDOWS = b"\r\nThe sound check does not run under Windows: run it from DOS.\r\n"
NO_MEMORY = b"The card's sound memory did not keep the tone: no sound check.\r\n"


def sound_case(name, vcard="rev=0a", env=ENV, files=None, state_change=None, stdout=PLAYS, exit=0, check=None,
               set_up_env=None, **keys):
    """The sound check on a card that the init tool set up, with these files.
    Not on the booted test PC: there time is the BIOS's own tick, which does
    not run the card's clock, so the card renders no line output."""
    keys.setdefault("runners", ["host", "dosvm"])
    files = {INI: default_section()} if files is None else files
    state = set_up(vcard, set_up_env or env, files)
    if state_change:
        state = state_change(state)
    return ruvoroze(name=name, args=["-t"], env=env, files=files, state=state, stdout=stdout, exit=exit,
                    check=all_of(as_found(state), check) if check else as_found(state), **keys)


def without_memory(state):
    """The same card with sound memory that keeps nothing."""
    lines = [line for line in state.splitlines() if not line.startswith("sound-memory")]
    return "\n".join(lines).replace("ram=1024", "ram=0") + "\n"


def sound_cases():
    muted = changed(FACTORY, GF1_Left_Mute=1, GF1_Right_Mute=1)
    lowest = changed(FACTORY, GF1_Left=-35, GF1_Right=-35)
    output_off = changed(FACTORY, Output_Left_Mute=1)
    cases = [
        sound_case("-t: 440 Hz on the left, then on the right, then silence; the card as found",
                   check=sound.tone()),
        sound_case("/T on 32 active voices: the same pitch at their output rate",
                   state_change=lambda s: s.replace("gf1-active-voices cd", "gf1-active-voices df"),
                   check=sound.tone()),
        sound_case("-t with the synth channel muted: told, and silence", files={INI: default_section(muted)},
                   stdout=PLAYS + SYNTH_MUTED, check=sound.silent),
        sound_case("-t with the synth channel at its lowest level: told, and as good as silence",
                   files={INI: default_section(lowest)}, stdout=PLAYS + SYNTH_LOWEST, check=sound.quiet_tone(30)),
        sound_case("-t with the overall output muted: told, and silence", files={INI: default_section(output_off)},
                   stdout=PLAYS + OUTPUT_MUTED, check=sound.silent),
        sound_case("-t without ULTRADIR: the levels not looked at, the tone all the same",
                   env=without(ENV, "ULTRADIR"), set_up_env=ENV, stdout=PLAYS + NOT_READ, check=sound.tone()),
        sound_case("-t stopped by Ctrl-Break at the third tick: silence at once, the card as found",
                   env=dict(ENV, DOS_FAULTS="status:CON#3=break"), exit=255, check=sound.cut_short(0.2)),
        sound_case("-t on a card that did not keep the tone in its sound memory: refused, the card as found",
                   state_change=without_memory, stdout=PLAYS + NO_MEMORY, exit=1, check=sound.silent),
        ruvoroze(name="-t on a card the init tool has not set up: the synthesizer not running", args=["-t"],
                 stdout=NOT_RUNNING, exit=1, check=sound.silent),
        ruvoroze(name="-t under Windows: refused before the card is touched", args=["-t"], env=dict(ENV, windir="C:\\WINDOWS"),
                 stdout=UNDER_WINDOWS, exit=1, check=no_port_access),
        ruvoroze(name="-t on the ZER: refused", args=["-t"], env=dict(NO_ULTRA16, VCARD="rev=30"),
                 stdout=NO_SOUND_CHECK, exit=1),
        ruvoroze(name="-t on an unknown board: refused", args=["-t"], env=dict(NO_ULTRA16, VCARD="rev=40"),
                 stdout=NO_SOUND_CHECK, exit=1),
    ]
    # Through the mixer path of each board kind that has one.
    for vcard, ultra16 in (("rev=ff", False), ("rev=05", False), ("rev=06", False), ("rev=07", False),
                           ("rev=60", False), ("rev=09", True)):
        cases.append(sound_case("-t on %s: the tone through its mixer" % vcard, vcard=vcard,
                                env=ENV if ultra16 else NO_ULTRA16, check=sound.tone()))
    cases += no_card("-t without a card", NOT_FOUND_UNSET, args=["-t"])
    return cases


def sweep_findings(mine, mine_file):
    """The ways a randomized sweep of faults found for the init tool to lose
    the user's levels or leave a half RUZUZARU.INI, each as the sweep ran it
    (rules that name RUZUZARU.INI itself now meet nothing: it is not written
    in place) and as it would meet the temporary file; then the QUILLON.BAT
    line after it, RUZUZARU -q, on the files left."""
    notes = b";my notes\r\n"
    mixer = dict(program="ruzuzaru", args=["-q"], env=ENV, stdout=b"", exit=0, check=None)
    stale = DIR + "\\RUZUZARU.IN$"
    # Too many open files at the backup's open: not a backup without levels.
    unread = ruvoroze(name="sweep: RUZUZARU.BAK does not open beside a RUZUZARU.INI without levels: nothing written",
                      env=dict(ENV, DOS_FAULTS="open:RUZUZARU.BAK#1=4"), files={INI: notes, BAK: mine_file},
                      stdout=INIT_BANNER + CANNOT_RESTORE, exit=0, check=card_after(settings=FACTORY))
    cases = [
        unread,
        unread.then(name="sweep: RUZUZARU.BAK did not open, RUZUZARU -q after appends its levels",
                    after={INI: notes + b"\r\n[DOS Levels]\r\n" + entries(mine)}, **mixer),
    ]
    # A failed copy of RUZUZARU.BAK whose delete fails: nothing put in
    # place; the next run makes RUZUZARU.INI from the backup.
    for delete, left in (("RUZUZARU.INI", {}), ("RUZUZARU.IN$", {stale: mine_file[:200]})):
        copy = ruvoroze(name="sweep: a cut copy of RUZUZARU.BAK whose delete of %s fails: not put in place" % delete,
                        env=dict(ENV, DOS_FAULTS="silentfull=200,delete:%s=5" % delete), files={BAK: mine_file},
                        stdout=INIT_BANNER + CANNOT_CREATE, exit=0, after=left, check=card_after(settings=mine))
        cases += [copy, copy.then(name=copy.name + ", RUZUZARU -q after restores it",
                                  after={INI: mine_file, stale: None}, **dict(mixer, stdout=RESTORED))]
    # A factory file or an appended section that fails, whose check's open
    # fails as well: nothing put in place.
    for rules, files, settings, after in (
            ("diskfull=100,open:RUZUZARU.INI#3=3", {}, FACTORY, {INI: default_section()}),
            ("diskfull=100,open:RUZUZARU.IN$#1=3", {}, FACTORY, {INI: default_section()}),
            ("diskfull=150,open:RUZUZARU.INI#3=3", {INI: notes, BAK: mine_file}, mine,
             {INI: notes + b"\r\n[DOS Levels]\r\n" + entries(mine)}),
            ("diskfull=150,open:RUZUZARU.IN$#1=3", {INI: notes, BAK: mine_file}, mine,
             {INI: notes + b"\r\n[DOS Levels]\r\n" + entries(mine)})):
        made = ruvoroze(name="sweep: %s, %s: nothing put in place" % (
                            rules, "RUZUZARU.INI without levels" if files else "no settings files"),
                        env=dict(ENV, DOS_FAULTS=rules), files=files, stdout=INIT_BANNER + CANNOT_CREATE, exit=0,
                        check=card_after(settings=settings))
        cases += [made, made.then(name=made.name + ", RUZUZARU -q after makes it whole", after=after, **mixer)]
    return cases


def cases():
    mine = changed(FACTORY, Line_Left=-5, Line_Right=3, Line_Left_Mute=0, Line_Right_Mute=0,
                   GF1_Left=-10, Codec_Right=-20, Output_Left_Mute=1)
    mine_file = b"; my levels\r\n" + b"\r\n[DOS Levels]\r\n" + entries(mine)
    listed = [
        ruvoroze(name="sets up the MAX board and restores the mixer from RUZUZARU.INI", files={INI: mine_file},
                 stdout=INIT_BANNER, exit=0,
                 check=all_of(card_after(settings=mine), scalar("board-control", 0x42), codec_register(9, 0x08))),
        ruvoroze(name="creates RUZUZARU.INI with the factory levels", stdout=INIT_BANNER, exit=0, after=FACTORY_MADE,
                 check=card_after(settings=FACTORY)),
        ruvoroze(name="the mix control holds 0b until the mixer is restored", env=dict(ENV, ULTRA16="388,1,7,2,0"),
                 stdout=INIT_BANNER + BAD_PORT, exit=1,
                 check=all_of(scalar("mix-control", 0x0B), scalar("register-control", 0x00), scalar("jumper", 0))),
        ruvoroze(name="a board with an attenuator mixer and no CODEC", env=dict(NO_ULTRA16, VCARD="rev=06"),
                 files={INI: mine_file}, stdout=INIT_BANNER, exit=0, check=card_after()),
        ruvoroze(name="a daughter card's CODEC gets register 9 for one DMA channel",
                 env=dict(ENV, ULTRA16="530,1,7,0,0", VCARD="rev=06,codec=530"), stdout=INIT_BANNER, exit=0,
                 after=FACTORY_MADE, check=all_of(card_after(settings=FACTORY), codec_register(9, 0x0C))),
        # Options.
        ruvoroze(name="-dj disables the joystick port", args=["-dj"], stdout=INIT_BANNER, exit=0, after=FACTORY_MADE,
                 check=card_after(jumper=2)),
        ruvoroze(name="-ej after -dj enables it again", args=["/DJ", "-Ejoy"], stdout=INIT_BANNER, exit=0,
                 after=FACTORY_MADE, check=card_after(jumper=6)),
        ruvoroze(name="-dj on a board whose register control does not answer: ignored", args=["-dj"],
                 env=dict(ENV, VCARD="rev=0a,regctl=no"), stdout=INIT_BANNER, exit=0, after=FACTORY_MADE,
                 check=card_after(jumper=6)),
        ruvoroze(name="-? prints the usage line and ends the run", args=["-?"], stdout=INIT_BANNER + USAGE, exit=1,
                 check=all_of(scalar("register-control", 0x20), scalar("jumper", 0), never("out 22f 6"))),
        ruvoroze(name="/h prints the usage line and ends the run", args=["/h"], stdout=INIT_BANNER + USAGE, exit=1,
                 check=scalar("jumper", 0)),
        ruvoroze(name="-help prints the usage line and ends the run", args=["x", "-help", "-dj"],
                 stdout=INIT_BANNER + USAGE, exit=1, check=scalar("jumper", 0)),
        ruvoroze(name="-? on a board whose register control does not answer: no usage, the run ends", args=["-?"],
                 env=dict(ENV, VCARD="rev=0a,regctl=no"), stdout=INIT_BANNER, exit=1,
                 check=all_of(scalar("register-control", 0x20), scalar("jumper", 0))),
        ruvoroze(name="-H is not help", args=["-H"], stdout=INIT_BANNER, exit=0, after=FACTORY_MADE,
                 check=card_after(jumper=6)),
        # Boards.
        ruvoroze(name="revision 30: no emulation set-up, joystick off, no mixer", args=["-ej"],
                 env=dict(NO_ULTRA16, VCARD="rev=30"), stdout=INIT_BANNER, exit=0,
                 check=card_after(jumper=2, emulation=False)),
        ruvoroze(name="revision 31: set up and its options honoured, but no mixer", args=["-dj"],
                 env=dict(NO_ULTRA16, VCARD="rev=31"), stdout=INIT_BANNER, exit=0, check=card_after(jumper=2)),
        ruvoroze(name="an unknown revision: no mixer", env=dict(NO_ULTRA16, VCARD="rev=40"),
                 stdout=INIT_BANNER + UNKNOWN, exit=1, check=card_after()),
        ruvoroze(name="the MAX board without ULTRA16: its CODEC stays off, the probe finds no card", env=NO_ULTRA16,
                 stdout=INIT_BANNER + NOT_FOUND_UNSET, exit=1, check=card_after()),
        ruvoroze(name="no ULTRADIR: the mixer is not restored", env=without(ENV, "ULTRADIR"),
                 stdout=INIT_BANNER + NO_ULTRADIR, exit=1, check=card_after()),
        # The latches and the interrupt lines.
        ruvoroze(name="one IRQ and two DMA channels", env=dict(ENV, ULTRASND="220,1,7,11,11"), stdout=INIT_BANNER,
                 exit=0, after=FACTORY_MADE,
                 check=all_of(card_after(irq_latch=0x45, dma_latch=0x29), count("out 22b a9 cli", 1),
                              count("out a1 9c", 2))),
        ruvoroze(name="IRQ 2: vector 0a hooked and given back, line 2 left open", env=dict(ENV, ULTRASND="220,1,1,2,7"),
                 stdout=INIT_BANNER, exit=0, after=FACTORY_MADE,
                 check=all_of(card_after(irq_latch=0x21), count("out 21 38", 1), count("out 21 b8", 2))),
        ruvoroze(name="numbers beyond the tables reach no vector and no controller",
                 env=dict(ENV, ULTRASND="220,9,-1,16,99"), stdout=INIT_BANNER + unusable(16, 99), exit=0,
                 after=FACTORY_MADE,
                 check=all_of(card_after(irq_latch=0, dma_latch=0), never("out 20 ", "out 21 ", "out a0 ", "out a1 ",
                                                                           "in 21 ", "in a1 "))),
        ruvoroze(name="a card that raises every GF1 source during the open: serviced",
                 env=dict(ENV, VCARD="rev=0a,raise=ee"), stdout=INIT_BANNER, exit=0, after=FACTORY_MADE,
                 check=all_of(card_after(), count("in 226 ee cli", 1), count("out a0 63 cli", 1),
                              scalar("gf1-irq-sources", 0))),
        ruvoroze(name="a card that holds a status bit nothing clears: the service gives up",
                 env=dict(ENV, VCARD="rev=0a,raise=10"), stdout=INIT_BANNER, exit=0, after=FACTORY_MADE,
                 check=all_of(card_after(), count("in 226 10 cli", 64))),
    ]
    listed += settings_survive(mine, mine_file) + sweep_findings(mine, mine_file)
    # A separator at ULTRADIR's end is not doubled (DOS reads C:\\\\ as a
    # network name).
    listed += [ruvoroze(name="ULTRADIR=%s: the levels from the settings file in that directory" % ultradir,
                        env=dict(ENV, ULTRADIR=ultradir), files={at + "RUZUZARU.INI": mine_file}, stdout=INIT_BANNER,
                        exit=0, check=card_after(settings=mine))
               for ultradir, at in (("C:\\", ""), ("C:\\ULTRASND\\", DIR + "\\"))]
    listed += line_cases()
    listed += break_cases()
    listed += system_control_cases()
    listed += report_cases(mine_file)
    listed += sound_cases()
    listed += older_processor_cases("ruvoroze", ENV, check=no_port_access)
    listed += older_dos_cases("ruvoroze", listed[0], check=no_port_access)
    for kb in (256, 300, 512, 768):
        listed.append(ruvoroze(name="%d KB of sound memory" % kb, env=dict(ENV, VCARD="rev=0a,ram=%d" % kb),
                               stdout=INIT_BANNER, exit=0, after=FACTORY_MADE, check=card_after(memory=kb)))
    # No card: the same bytes on the host and in DOSBox.
    listed += no_card("no card", INIT_BANNER + NO_CARD + NOT_FOUND_UNSET)
    listed += no_card("no card, no ULTRASND", INIT_BANNER + NO_CARD + NOT_FOUND_UNSET, env={"ULTRADIR": "C:\\ULTRASND"})
    listed += no_card("no card, -?: no usage line", INIT_BANNER + NO_CARD, exit=1, args=["-?"])
    listed += no_card("no card, -dj", INIT_BANNER + NO_CARD + NOT_FOUND_UNSET, args=["-dj"])
    listed += no_card("no card, -v: the report of what was not found", INIT_BANNER + NO_CARD + NOT_FOUND_UNSET +
                      report(0, "none found", "FF", memory=0, irqs=("none", "none"), dmas=("none", "none"),
                             levels="not restored"), args=["-v"])
    listed += no_card("no card, no ULTRADIR", INIT_BANNER + NO_CARD + NOT_FOUND_UNSET, env={"ULTRASND": "220,1,1,11,5"})
    listed += no_card("no card, a rejected 16-bit port", INIT_BANNER + NO_CARD + BAD_PORT,
                      env=dict(NO_ULTRA16, ULTRA16="388,1,7,2,0"))
    listed += no_card("no card, a MAX board CODEC port outside 300 to 3f0", INIT_BANNER + NO_CARD + BAD_DIREZARO_PORT,
                      env=dict(NO_ULTRA16, ULTRA16="220,0,0,1,0"))
    listed += no_card("no card, a daughter card with three wrong settings", INIT_BANNER + NO_CARD + BAD_PORT + BAD_IRQ +
                      BAD_DMA, env=dict(NO_ULTRA16, ULTRA16="220,5,8,0,0"))
    listed += no_card("no card, no CODEC at the 16-bit port", INIT_BANNER + NO_CARD + NO_RECORD,
                      env=dict(NO_ULTRA16, ULTRA16="530,1,7,0,0"))
    # A variable whose name only begins with one the tool reads counts as unset.
    listed += [
        ruvoroze(name="ULTRA16X in place of ULTRA16: the MAX board's CODEC stays off",
                 env=dict(NO_ULTRA16, ULTRA16X=ENV["ULTRA16"]), stdout=INIT_BANNER + NOT_FOUND_UNSET, exit=1,
                 check=card_after()),
        ruvoroze(name="ULTRA16 set, its daughter card answering, no card at ULTRASND's port: the probe's lines alone",
                 env=dict(ENV, ULTRASND="240,1,1,11,5", ULTRA16="530,1,7,0,0", VCARD="rev=06,codec=530"),
                 stdout=INIT_BANNER + NO_CARD + NOT_FOUND, exit=1),
        ruvoroze(name="ULTRADIRX in place of ULTRADIR: the mixer is not restored",
                 env=dict(without(ENV, "ULTRADIR"), ULTRADIRX="C:\\ULTRASND"), stdout=INIT_BANNER + NO_ULTRADIR,
                 exit=1, check=card_after()),
    ]
    listed += no_card("no card, ULTRA16X in place of ULTRA16", INIT_BANNER + NO_CARD + NOT_FOUND_UNSET,
                      env=dict(NO_ULTRA16, ULTRA16X="530,1,7,0,0"))
    return [case.but(files=dict({DIR + "\\IW.INI": CARD_IW_INI}, **case.files)) for case in listed]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
