"""Bad input and a faulty card, end to end: a card whose CODEC never gets
ready or never tells who it is, whose sound memory keeps nothing, whose IRQ
status never clears, that answers only the AdLib read-back, or no card at
all, each ending within its bounded count; and values longer or stranger than
any the programs were made for: long environment values and ULTRADIR, long
command-line words, lines of 10,000 characters, NUL bytes and bytes above
127 in files, values and words. On the host programs and the DOS executables
in the test PC, whose instruction limit turns a hang into a failure, and
where no card is needed on the FreeDOS kernel too."""

import sys

import expected
import harness
from card import card_set_to, mixer_untouched, reads, scalar
from expected import (BAK, DIR, FACTORY_MADE, INI, INIT_BANNER, NO_CARD, NO_RECORD, NOT_FOUND, ULTRA16_NOT_SET, saved,
                      without)
from harness import Case, all_of

RUNNERS = ["host", "dosvm"]
# And where a case needs no card: the FreeDOS kernel in QEMU.
NO_CARD_RUNNERS = ["freedos"]
ENV = expected.CARD_ENV
NO_ULTRA16 = without(ENV, "ULTRA16")


# ---------------------------------------------------------------- the card's faults

def card_cases():
    # Only the AdLib read-back echo answers: the revision register reads ff,
    # there is no CODEC, the register control reads ff and sound memory
    # keeps nothing.
    echo_only = "rev=ff,codec=none,ram=0,regctl=no"
    return [
        # The init tool's CODEC search: 1000 attempts, each one index read.
        Case(name="init: a CODEC busy for ever, 1000 attempts", program="ruvoroze",
             env=dict(ENV, VCARD="rev=0a,busy=forever"), stdout=INIT_BANNER + NO_RECORD, exit=1,
             check=reads("32c", exactly=1000)),
        # The probe waits at most 30000 reads for the MAX board's CODEC, which
        # then does not answer: no card.
        Case(name="mixer: a CODEC busy for ever, 30000 reads, no card", program="ruzuzaru", args=["-q"],
             env=dict(ENV, VCARD="rev=0a,busy=forever"), stdout=NOT_FOUND, exit=1,
             check=all_of(reads("32c", at_most=30002), mixer_untouched)),
    ] + [
        Case(name="init: a CODEC identification of %s, 1000 attempts" % ident, program="ruvoroze",
             env=dict(ENV, VCARD="rev=0a,id=%s" % ident), stdout=INIT_BANNER + NO_RECORD, exit=1,
             check=reads("32d", exactly=1000))
        for ident in ("0", "f")
    ] + [
        # The mixer tool asks the CODEC for its index only, not who it is.
        Case(name="mixer: a CODEC identification of f does not matter", program="ruzuzaru", args=["-q"],
             env=dict(ENV, VCARD="rev=0a,id=f"), stdout=b"", exit=0, after=saved(),
             check=card_set_to(expected.FACTORY)),
        # The GF1 memory test fails; the probe finds the card all the same
        # and the mixer is restored.
        Case(name="init: sound memory that keeps nothing: no card found, the mixer restored",
             program="ruvoroze", env=dict(ENV, VCARD="rev=0a,ram=0"), stdout=INIT_BANNER + NO_CARD, exit=0,
             after=FACTORY_MADE, check=reads("327", at_most=16)),
        Case(name="mixer: sound memory that keeps nothing does not matter", program="ruzuzaru", args=["-q"],
             env=dict(ENV, VCARD="rev=0a,ram=0"), stdout=b"", exit=0, after=saved()),
        # A source no service step clears (bit 4, until the GF1 is reset)
        # fires when the open lets the GF1's interrupts out: the handler
        # gives up after 64 status reads, and the run completes.
        Case(name="init: an IRQ status that never reads 0, 64 reads in the handler", program="ruvoroze",
             env=dict(ENV, VCARD="rev=0a,raise=10"), stdout=INIT_BANNER, exit=0,
             after=FACTORY_MADE, check=reads("226", at_most=64 + 8)),
        Case(name="init: only the AdLib read-back answers", program="ruvoroze",
             env=dict(ENV, VCARD=echo_only), stdout=INIT_BANNER + NO_CARD + NO_RECORD, exit=1,
             check=reads("32c", exactly=1000)),
        Case(name="init: only the AdLib read-back answers, ULTRA16 unset: the enable-only mixer",
             program="ruvoroze", env=dict(NO_ULTRA16, VCARD=echo_only), stdout=INIT_BANNER + NO_CARD, exit=0,
             after=FACTORY_MADE),
        Case(name="mixer: only the AdLib read-back answers: the enable-only mixer", program="ruzuzaru",
             args=["-q"], env=dict(ENV, VCARD=echo_only), stdout=b"", exit=0, after=saved()),
        Case(name="init: no card at all", program="ruvoroze", env=dict(ENV, VCARD="none"),
             stdout=INIT_BANNER + NO_CARD + NO_RECORD, exit=1, check=reads("32c", exactly=1000)),
        Case(name="init: no card at all, ULTRA16 unset", program="ruvoroze", env=dict(NO_ULTRA16, VCARD="none"),
             stdout=INIT_BANNER + NO_CARD + ULTRA16_NOT_SET + NOT_FOUND, exit=1),
        Case(name="mixer: no card at all", program="ruzuzaru", env=dict(ENV, VCARD="none"),
             stdout=NOT_FOUND, exit=1, check=mixer_untouched),
    ]


# ---------------------------------------------------------------- long and strange values

def high(text):
    """A value or word holding bytes above 127 as they stand (each "\\xNN"
    of text one byte), the way the runners hand them to the program."""
    return "".join(chr(0xDC00 + ord(c)) if ord(c) > 127 else c for c in text)


def environment_cases():
    d66, d67 = expected.DEEP, expected.DEEP + "B"
    long_ultradir = "C:\\" + "ULTRASND" * 25  # 203 characters
    return [
        # The mixer tool reads 29 characters of each value, the init tool 127.
        Case(name="mixer: ULTRASND of 240 characters, the first 29 read", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRASND="220,1,1,11,5" + "," * 228), stdout=b"", exit=0, after=saved()),
        Case(name="mixer: a port of 29 digits is read whole", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRASND="0" * 26 + "220"), stdout=b"", exit=0, after=saved()),
        Case(name="mixer: a port of 30 digits is read as its first 29", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRASND="0" * 27 + "220"), stdout=NOT_FOUND, exit=1),
        Case(name="mixer: ULTRA16 of 240 characters", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRA16=high("32c" + "\xe9" * 237)), stdout=b"", exit=0, after=saved()),
        Case(name="init: a port of 127 digits is read whole", program="ruvoroze",
             env=dict(ENV, ULTRASND="0" * 124 + "220"), stdout=INIT_BANNER, exit=0,
             after=FACTORY_MADE),
        # Port 22: no card there, nor the MAX board's board control register
        # that would switch its CODEC on.
        Case(name="init: a port of 128 digits is read as its first 127", program="ruvoroze",
             env=dict(ENV, ULTRASND="0" * 125 + "220"), stdout=INIT_BANNER + NO_CARD + NO_RECORD, exit=1),
        Case(name="init: ULTRASND and ULTRA16 of 300 characters", program="ruvoroze",
             env=dict(ENV, ULTRASND="220,1,1,11,5" + "x" * 288, ULTRA16=high("32C,0,0,1,0" + "\xff" * 289)),
             stdout=INIT_BANNER, exit=0, after=FACTORY_MADE),
        Case(name="mixer: windir of 250 characters", program="ruzuzaru", env=dict(ENV, windir="W" * 250),
             stdout=expected.WINDOWS, exit=1),
        Case(name="mixer: ULTRADIR of 66 characters is taken", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRADIR="C:\\" + d66), files={d66 + "\\KEEP": b"x"}, stdout=b"", exit=0,
             after={d66 + "\\RUZUZARU.INI": expected.default_section()}),
        Case(name="init: ULTRADIR of 66 characters is taken", program="ruvoroze",
             env=dict(ENV, ULTRADIR="C:\\" + d66), files={d66 + "\\KEEP": b"x"}, stdout=INIT_BANNER, exit=0,
             after={d66 + "\\RUZUZARU.INI": expected.default_section()}),
    ] + [
        Case(name="%s: ULTRADIR of %d characters is refused" % (tool, len(value)), program=program, args=["-q"],
             env=dict(ENV, ULTRADIR=value), files={(d67 if len(value) == 67 else DIR) + "\\KEEP": b"x"},
             stdout=prefix + expected.LONG_ULTRADIR, exit=1)
        for tool, program, prefix in (("mixer", "ruzuzaru", b""), ("init", "ruvoroze", INIT_BANNER))
        for value in ("C:\\" + d67, long_ultradir)
    ] + [
        # Past 66 characters C:\\, 64 more and \\RUVOROZE.EXE would pass what
        # DOS reads of a name: the installer refuses before any file.
        Case(name="installer: ULTRADIR of 67 characters is refused", program="quillset",
             env={"ULTRADIR": "C:\\" + d67}, files={d67 + "\\REZORA.EXE": expected.REZORA, d67 + "\\IW.INI": expected.INSTALL_IW_INI},
             screen=expected.INSTALL_BANNER + expected.LONG_ULTRADIR, stdout=b"", exit=1),
        Case(name="mixer: bytes above 127 in ULTRADIR", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRADIR=high("C:\\ULTRA\xe9\xff")), files={high("ULTRA\xe9\xff\\KEEP"): b"x"},
             stdout=b"", exit=0, after={high("ULTRA\xe9\xff\\RUZUZARU.INI"): expected.default_section()}),
        Case(name="installer: ULTRADIR of 203 characters", program="quillset", env={"ULTRADIR": long_ultradir},
             files=expected.install_folder(), screen=expected.INSTALL_BANNER + expected.LONG_ULTRADIR, stdout=b"",
             exit=1),
        Case(name="installer: ULTRADIR of 300 characters", program="quillset",
             env={"ULTRADIR": "C:\\" + "\\".join(["ULTRASND"] * 33)}, files=expected.install_folder(),
             screen=expected.INSTALL_BANNER + expected.LONG_ULTRADIR, stdout=b"", exit=1),
    ]


def stored_level(value):
    """A typed level as the tool keeps it: -128 to 127, a number beyond them
    the nearest, however many digits it has."""
    return max(-128, min(127, value))


def word_cases():
    # One long word a run: DOS's command tail holds at most 126 characters.
    mixer_words = [
        ("-l" + "9" * 118, b"", dict(Line_Left=stored_level(int("9" * 118)), Line_Right=stored_level(int("9" * 118)))),
        ("-c-" + "1" * 117, b"", dict(CD_Left=stored_level(-int("1" * 117)), CD_Right=stored_level(-int("1" * 117)))),
        ("-m5" + ",5" * 58, expected.illegal((",5" * 58)[1:].encode()), dict(Mic_Left=5)),
        ("x" * 120, expected.invalid(b"x" * 120), {}),
        ("-o" + "e" * 118, expected.illegal(b"e" * 118), {}),
    ]
    init_words = [("-dj" + "x" * 117, 0x02), ("/" + "E" * 119, 0x06), ("-EJ" + "-dj" * 39, 0x06)]
    return [
        Case(name="mixer: a word of %d characters, %s..." % (len(word), word[:6]), program="ruzuzaru",
             args=[word, "-q"], env=ENV, stdout=printed, exit=0,
             after=saved(expected.changed(expected.FACTORY, **fields)))
        for word, printed, fields in mixer_words
    ] + [
        Case(name="mixer: bytes above 127 in words", program="ruzuzaru", args=[high(w) for w in ("-l\xe9", "\xe9", "-s\xff,-3", "-q")],
             env=ENV, stdout=expected.illegal(b"\xe9") + expected.invalid(b"\xe9") + expected.illegal(b"\xff"), exit=0,
             after=saved(expected.changed(expected.FACTORY, GF1_Right=-3))),
    ] + [
        Case(name="init: a word of %d characters, %s..." % (len(word), word[:6]), program="ruvoroze",
             args=[word], env=ENV, stdout=INIT_BANNER, exit=0, after=FACTORY_MADE,
             check=scalar("jumper", value))
        for word, value in init_words
    ] + [
        Case(name="installer: a word of 120 characters is ignored", program="quillset", args=["/" + "?" * 119],
             env=expected.INSTALL_ENV, files=expected.install_folder(), screen=expected.installed_screen(b"C:\\ULTRASND"),
             stdout=b"", exit=0, after=expected.tools_after()),
        Case(name="init: bytes above 127 in words", program="ruvoroze", args=[high(w) for w in ("-\xe9j", "\xff-h", "/\xe8")],
             env=ENV, stdout=INIT_BANNER, exit=0, after=FACTORY_MADE, check=scalar("jumper", 0x06)),
    ]


def long_line_file_cases():
    section = expected.entries(expected.FACTORY)
    x_line = "x" * 10000
    pieces = [x_line[i:i + 511] for i in range(0, 10000, 511)]
    keyed = "x" * 9989 + "Line_Left=7"  # the key in the line's last piece of 511
    keyed_pieces = [keyed[i:i + 511] for i in range(0, 10000, 511)]
    seven = expected.changed(expected.FACTORY, Line_Left=7)
    nul_file = (b";a comment\x00 cut here\r\n[DOS Levels]\r\n;\xe9t\xe9\xff\r\n" +
                expected.entries(expected.changed(expected.FACTORY, CD_Left=-4)))
    return [
        # A line is read in pieces of 511 characters; the update copies each
        # piece as a line of its own.
        Case(name="mixer: a line of 10,000 characters in the section", program="ruzuzaru", args=["-q"], env=ENV,
             files={INI: b"[DOS Levels]\r\n" + x_line.encode() + b"\r\n" + section}, stdout=b"", exit=0,
             after={INI: b"[DOS Levels]\r\n" + b"".join(p.encode() + b"\r\n" for p in pieces) + section,
                    BAK: b"[DOS Levels]\r\n" + x_line.encode() + b"\r\n" + section}),
        Case(name="mixer: a key at the end of a line of 10,000 characters", program="ruzuzaru", env=ENV,
             args=["-q"], files={INI: b"[DOS Levels]\r\n" + keyed.encode() + b"\r\n"}, stdout=b"", exit=0,
             after={INI: b"[DOS Levels]\r\n" + b"".join(p.encode() + b"\r\n" for p in keyed_pieces[:-1]) +
                    expected.entries(expected.changed(expected.SELECTION, Line_Left=7)),
                    BAK: b"[DOS Levels]\r\n" + keyed.encode() + b"\r\n"},
             check=card_set_to(expected.changed(expected.SELECTION, Line_Left=7))),
        Case(name="init: a key at the end of a line of 10,000 characters", program="ruvoroze", env=ENV,
             files={INI: b"[DOS Levels]\r\n" + keyed.encode() + b"\r\n" + expected.entries(seven, expected.KEYS[1:])},
             stdout=INIT_BANNER, exit=0),
        # The update copies a line byte for byte, a NUL byte and what follows
        # it included, and bytes above 127: the file it would write is the
        # one there, and nothing is written.
        Case(name="mixer: NUL bytes and bytes above 127 in RUZUZARU.INI", program="ruzuzaru", args=["-q"],
             env=ENV, files={INI: nul_file}, stdout=b"", exit=0,
             check=card_set_to(expected.changed(expected.FACTORY, CD_Left=-4))),
        Case(name="mixer: NUL bytes and bytes above 127 in RUZUZARU.INI, a change written", program="ruzuzaru",
             args=["-q", "c-6"], env=ENV, files={INI: nul_file}, stdout=b"", exit=0,
             after={INI: nul_file.replace(b"CD_Left=-4", b"CD_Left=-6").replace(b"CD_Right=0", b"CD_Right=-6"),
                    BAK: nul_file},
             check=card_set_to(expected.changed(expected.FACTORY, CD_Left=-6, CD_Right=-6))),
        Case(name="installer: a line of 10,000 characters before the port", program="quillset", env=expected.INSTALL_ENV,
             files=expected.install_folder(b"X" * 10000 + b"CODECBASE=999\r\nCODECBASE=0x534\r\n"),
             screen=expected.installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0, after=expected.tools_after()),
        Case(name="installer: the port in a line of 10,000 characters", program="quillset", env=expected.INSTALL_ENV,
             files=expected.install_folder(b"CODECBASE=0x32c ;" + b"9" * 9983),
             screen=expected.installed_screen(b"C:\\ULTRASND", b"32C"), stdout=b"", exit=0,
             after=expected.tools_after(port=b"32c")),
        # Digits up to the 255th byte may go on past what the scan reads.
        Case(name="installer: a value's digits up to the 255th byte of a longer line are refused",
             program="quillset", env=expected.INSTALL_ENV,
             files=expected.install_folder(b"CODECBASE=" + b"0" * 242 + b"32c" + b"9" * 9745),
             screen=expected.INSTALL_BANNER + expected.FINDING + b"\r\n" + expected.no_port(b"CODECBASE=000000..."),
             stdout=b"", exit=1),
        # What is no hex digit ends the number; the quote of a refused line
        # ends at a control byte.
        Case(name="installer: NUL bytes and bytes above 127 in IW.INI", program="quillset", env=expected.INSTALL_ENV,
             files=expected.install_folder(b"\x00\xe9[Card]\r\nCODECBASE=\x00\xc9\xff\r\n"),
             screen=expected.INSTALL_BANNER + expected.FINDING + b"\r\n" + expected.no_port(b"CODECBASE="),
             stdout=b"", exit=1),
        Case(name="installer: bytes above 127 after the port", program="quillset", env=expected.INSTALL_ENV,
             files=expected.install_folder(b"\x00\xe9[Card]\r\nCODECBASE=0x534\xc9\xff\r\n"),
             screen=expected.installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0, after=expected.tools_after()),
    ]


def cases():
    listed = card_cases() + environment_cases() + word_cases() + long_line_file_cases()
    def needs_no_card(case):
        return case.program == "quillset" or case.env.get("VCARD") == "none"
    return [case.but(runners=RUNNERS + NO_CARD_RUNNERS if needs_no_card(case) else RUNNERS,
                     files=case.files if case.program == "quillset" else
                     dict({DIR + "\\IW.INI": expected.CARD_IW_INI}, **case.files)) for case in listed]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
