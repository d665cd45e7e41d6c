"""Bad input and a faulty card, end to end: a card whose CODEC never gets
ready or never tells who it is, whose sound memory keeps nothing, whose IRQ
status never clears, that answers only the AdLib read-back, or no card at
all, each ending within its bounded count; and values longer or stranger than
any the programs were made for: long environment values and ULTRADIR, long
command-line words, lines of 10,000 characters, NUL bytes and bytes above
127 in files, values and words. On the host programs and the DOS executables
in the test PC, whose instruction limit turns a hang into a failure."""

import sys

import harness
from harness import all_of
import installer_cases as setup
import mixer_cases as mixer
from init_cases import BANNER as INIT_BANNER, NO_CARD, NO_RECORD, NOT_LOCATED

RUNNERS = ["host", "dosvm"]
DIR = "ULTRASND"
INI = DIR + "\\RUZUZARU.INI"
BAK = DIR + "\\RUZUZARU.BAK"
ENV = mixer.ENV
NO_ULTRA16 = {k: v for k, v in ENV.items() if k != "ULTRA16"}
CREATED = {INI: mixer.default_section(), BAK: mixer.default_section()}  # a mixer run from no file


def reads(port, at_most=None, exactly=None):
    """A check: how often the run read a port, from the card's trace."""
    def check(result):
        if result.trace is None:
            return None
        seen = sum(1 for line in result.trace if line.startswith("in %s " % port))
        if exactly is not None and seen != exactly:
            return "port %s read %d times, expected %d" % (port, seen, exactly)
        if at_most is not None and seen > at_most:
            return "port %s read %d times, at most %d expected" % (port, seen, at_most)
        return None
    return check


# ---------------------------------------------------------------- the card's faults

def card_cases():
    # Only the AdLib read-back echo answers: the revision register reads ff,
    # there is no CODEC, the register control reads ff and sound memory
    # keeps nothing.
    echo_only = "rev=ff,codec=none,ram=0,regctl=no"
    return [
        # The init tool's CODEC search: 1000 attempts, each one index read.
        dict(name="init: a CODEC busy for ever, 1000 attempts", program="ruvoroze",
             env=dict(ENV, VCARD="rev=0a,busy=forever"), stdout=INIT_BANNER + NO_RECORD, exit=1,
             check=reads("32c", exactly=1000)),
        # The probe waits at most 30000 reads for the DirezAro's CODEC, which
        # then does not answer: no card.
        dict(name="mixer: a CODEC busy for ever, 30000 reads, no card", program="ruzuzaru", args=["-q"],
             env=dict(ENV, VCARD="rev=0a,busy=forever"), stdout=mixer.NOT_FOUND, exit=1,
             check=all_of(reads("32c", at_most=30002), mixer.mixer_untouched)),
    ] + [
        dict(name="init: a CODEC identification of %s, 1000 attempts" % ident, program="ruvoroze",
             env=dict(ENV, VCARD="rev=0a,id=%s" % ident), stdout=INIT_BANNER + NO_RECORD, exit=1,
             check=reads("32d", exactly=1000))
        for ident in ("0", "f")
    ] + [
        # The mixer tool asks the CODEC for its index only, not who it is.
        dict(name="mixer: a CODEC identification of f does not matter", program="ruzuzaru", args=["-q"],
             env=dict(ENV, VCARD="rev=0a,id=f"), stdout=b"", exit=0, after=CREATED,
             check=mixer.card_set_to(mixer.FACTORY)),
        # The GF1 memory test fails; the probe finds the card all the same
        # and the mixer is restored.
        dict(name="init: sound memory that keeps nothing: no card found, the mixer restored",
             program="ruvoroze", env=dict(ENV, VCARD="rev=0a,ram=0"), stdout=INIT_BANNER + NO_CARD, exit=0,
             after={INI: mixer.default_section()}, check=reads("327", at_most=16)),
        dict(name="mixer: sound memory that keeps nothing does not matter", program="ruzuzaru", args=["-q"],
             env=dict(ENV, VCARD="rev=0a,ram=0"), stdout=b"", exit=0, after=CREATED),
        # A source no service step clears (bit 4, until the GF1 is reset)
        # fires when the open lets the GF1's interrupts out: the handler
        # gives up after 64 status reads, and the run completes.
        dict(name="init: an IRQ status that never reads 0, 64 reads in the handler", program="ruvoroze",
             env=dict(ENV, VCARD="rev=0a,raise=10"), stdout=INIT_BANNER, exit=0,
             after={INI: mixer.default_section()}, check=reads("226", at_most=64 + 8)),
        dict(name="init: only the AdLib read-back answers", program="ruvoroze",
             env=dict(ENV, VCARD=echo_only), stdout=INIT_BANNER + NO_CARD + NO_RECORD, exit=1,
             check=reads("32c", exactly=1000)),
        dict(name="init: only the AdLib read-back answers, ULTRA16 unset: the enable-only mixer",
             program="ruvoroze", env=dict(NO_ULTRA16, VCARD=echo_only), stdout=INIT_BANNER + NO_CARD, exit=0,
             after={INI: mixer.default_section()}),
        dict(name="mixer: only the AdLib read-back answers: the enable-only mixer", program="ruzuzaru",
             args=["-q"], env=dict(ENV, VCARD=echo_only), stdout=b"", exit=0, after=CREATED),
        dict(name="init: no card at all", program="ruvoroze", env=dict(ENV, VCARD="none"),
             stdout=INIT_BANNER + NO_CARD + NO_RECORD, exit=1, check=reads("32c", exactly=1000)),
        dict(name="init: no card at all, ULTRA16 unset", program="ruvoroze", env=dict(NO_ULTRA16, VCARD="none"),
             stdout=INIT_BANNER + NO_CARD + NOT_LOCATED, exit=1),
        dict(name="mixer: no card at all", program="ruzuzaru", env=dict(ENV, VCARD="none"),
             stdout=mixer.NOT_FOUND, exit=1, check=mixer.mixer_untouched),
    ]


# ---------------------------------------------------------------- long and strange values

def high(text):
    """A value or word holding bytes above 127 as they stand (each "\\xNN"
    of text one byte), the way the runners hand them to the program."""
    return "".join(chr(0xDC00 + ord(c)) if ord(c) > 127 else c for c in text)


def environment_cases():
    d66, d67 = mixer.DEEP, mixer.DEEP + "B"
    long_ultradir = "C:\\" + "ULTRASND" * 25  # 203 characters
    return [
        # The mixer tool reads 29 characters of each value, the init tool 127.
        dict(name="mixer: ULTRASND of 240 characters, the first 29 read", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRASND="220,1,1,11,5" + "," * 228), stdout=b"", exit=0, after=CREATED),
        dict(name="mixer: a port of 29 digits is read whole", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRASND="0" * 26 + "220"), stdout=b"", exit=0, after=CREATED),
        dict(name="mixer: a port of 30 digits is read as its first 29", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRASND="0" * 27 + "220"), stdout=mixer.NOT_FOUND, exit=1),
        dict(name="mixer: ULTRA16 of 240 characters", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRA16=high("32c" + "\xe9" * 237)), stdout=b"", exit=0, after=CREATED),
        dict(name="init: a port of 127 digits is read whole", program="ruvoroze",
             env=dict(ENV, ULTRASND="0" * 124 + "220"), stdout=INIT_BANNER, exit=0,
             after={INI: mixer.default_section()}),
        # Port 22: no card there, nor the DirezAro's board control register
        # that would switch its CODEC on.
        dict(name="init: a port of 128 digits is read as its first 127", program="ruvoroze",
             env=dict(ENV, ULTRASND="0" * 125 + "220"), stdout=INIT_BANNER + NO_CARD + NO_RECORD, exit=1),
        dict(name="init: ULTRASND and ULTRA16 of 300 characters", program="ruvoroze",
             env=dict(ENV, ULTRASND="220,1,1,11,5" + "x" * 288, ULTRA16=high("32C,0,0,1,0" + "\xff" * 289)),
             stdout=INIT_BANNER, exit=0, after={INI: mixer.default_section()}),
        dict(name="mixer: windir of 250 characters", program="ruzuzaru", env=dict(ENV, windir="W" * 250),
             stdout=mixer.WINDOWS, exit=1),
        dict(name="mixer: ULTRADIR of 66 characters is taken", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRADIR="C:\\" + d66), files={d66 + "\\KEEP": b"x"}, stdout=b"", exit=0,
             after={d66 + "\\RUZUZARU.INI": mixer.default_section(), d66 + "\\RUZUZARU.BAK": mixer.default_section()}),
        dict(name="init: ULTRADIR of 66 characters is taken", program="ruvoroze",
             env=dict(ENV, ULTRADIR="C:\\" + d66), files={d66 + "\\KEEP": b"x"}, stdout=INIT_BANNER, exit=0,
             after={d66 + "\\RUZUZARU.INI": mixer.default_section()}),
    ] + [
        dict(name="%s: ULTRADIR of %d characters is refused" % (tool, len(value)), program=program, args=["-q"],
             env=dict(ENV, ULTRADIR=value), files={(d67 if len(value) == 67 else DIR) + "\\KEEP": b"x"},
             stdout=prefix + mixer.LONG_ULTRADIR, exit=1)
        for tool, program, prefix in (("mixer", "ruzuzaru", b""), ("init", "ruvoroze", INIT_BANNER))
        for value in ("C:\\" + d67, long_ultradir)
    ] + [
        # DOS is handed the first 79 characters of a name: C:\\, 64 more
        # and \\RUVOROZE.EXE are 80, so the two tools are written without
        # the last letter of their names.
        dict(name="installer: ULTRADIR of 67 characters", program="quillset",
             env={"ULTRADIR": "C:\\" + d67}, files={d67 + "\\REZORA.EXE": setup.REZORA, d67 + "\\IW.INI": setup.IW_INI},
             screen=setup.installed_screen(("C:\\" + d67).encode()), stdout=b"", exit=0,
             after={d67 + "\\RUVOROZE.EX": harness.dos_exe("RUVOROZE.EXE"),
                    d67 + "\\RUZUZARU.EX": harness.dos_exe("RUZUZARU.EXE"),
                    d67 + "\\QUILLON.BAT": setup.batch(b"534")}),
        dict(name="mixer: bytes above 127 in ULTRADIR", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRADIR=high("C:\\ULTRA\xe9\xff")), files={high("ULTRA\xe9\xff\\KEEP"): b"x"},
             stdout=b"", exit=0, after={high("ULTRA\xe9\xff\\RUZUZARU.INI"): mixer.default_section(),
                                        high("ULTRA\xe9\xff\\RUZUZARU.BAK"): mixer.default_section()}),
        dict(name="installer: ULTRADIR of 203 characters", program="quillset", env={"ULTRADIR": long_ultradir},
             files=setup.card_folder(), screen=setup.BANNER + setup.SORRY, stdout=b"", exit=0),
        dict(name="installer: ULTRADIR of 300 characters", program="quillset",
             env={"ULTRADIR": "C:\\" + "\\".join(["ULTRASND"] * 33)}, files=setup.card_folder(),
             screen=setup.BANNER + setup.SORRY, stdout=b"", exit=0),
    ]


def signed8(value):
    """A level as the tool keeps it: the low 8 bits, signed."""
    low = value % 256
    return low - 256 if low >= 128 else low


def word_cases():
    # One long word a run: DOS's command tail holds at most 126 characters.
    # Levels keep their low 16 bits, and the settings the low 8 bits of that.
    mixer_words = [
        ("-l" + "9" * 118, b"", dict(Line_Left=signed8(int("9" * 118)), Line_Right=signed8(int("9" * 118)))),
        ("-c-" + "1" * 117, b"", dict(CD_Left=signed8(-int("1" * 117)), CD_Right=signed8(-int("1" * 117)))),
        ("-m5" + ",5" * 58, mixer.illegal((",5" * 58)[1:].encode()), dict(Mic_Left=5)),
        ("x" * 120, mixer.invalid(b"x" * 120), {}),
        ("-o" + "e" * 118, mixer.illegal(b"e" * 118), {}),
    ]
    init_words = [("-dj" + "x" * 117, 0x02), ("/" + "E" * 119, 0x06), ("-EJ" + "-dj" * 39, 0x06)]
    jumper = lambda value: lambda result: None if result.state is None or "jumper %02x" % value in result.state \
        else "the jumper register is not %02x" % value
    return [
        dict(name="mixer: a word of %d characters, %s..." % (len(word), word[:6]), program="ruzuzaru",
             args=[word, "-q"], env=ENV, stdout=printed, exit=0,
             after={INI: mixer.default_section(mixer.changed(mixer.FACTORY, **fields)),
                    BAK: mixer.default_section()})
        for word, printed, fields in mixer_words
    ] + [
        dict(name="mixer: bytes above 127 in words", program="ruzuzaru", args=[high(w) for w in ("-l\xe9", "\xe9", "-s\xff,-3", "-q")],
             env=ENV, stdout=mixer.illegal(b"\xe9") + mixer.invalid(b"\xe9") + mixer.illegal(b"\xff"), exit=0,
             after={INI: mixer.default_section(mixer.changed(mixer.FACTORY, GF1_Right=-3)),
                    BAK: mixer.default_section()}),
    ] + [
        dict(name="init: a word of %d characters, %s..." % (len(word), word[:6]), program="ruvoroze",
             args=[word], env=ENV, stdout=INIT_BANNER, exit=0, after={INI: mixer.default_section()},
             check=jumper(value))
        for word, value in init_words
    ] + [
        dict(name="installer: a word of 120 characters is ignored", program="quillset", args=["/" + "?" * 119],
             env=setup.ENV, files=setup.card_folder(), screen=setup.installed_screen(b"C:\\ULTRASND"),
             stdout=b"", exit=0, after=setup.tools_after()),
        dict(name="init: bytes above 127 in words", program="ruvoroze", args=[high(w) for w in ("-\xe9j", "\xff-h", "/\xe8")],
             env=ENV, stdout=INIT_BANNER, exit=0, after={INI: mixer.default_section()}, check=jumper(0x06)),
    ]


def long_line_file_cases():
    section = mixer.entries(mixer.FACTORY)
    x_line = "x" * 10000
    pieces = [x_line[i:i + 511] for i in range(0, 10000, 511)]
    keyed = "x" * 9989 + "Line_Left=7"  # the key in the line's last piece of 511
    keyed_pieces = [keyed[i:i + 511] for i in range(0, 10000, 511)]
    seven = mixer.changed(mixer.FACTORY, Line_Left=7)
    nul_file = (b";a comment\x00 cut here\r\n[DOS Levels]\r\n;\xe9t\xe9\xff\r\n" +
                mixer.entries(mixer.changed(mixer.FACTORY, CD_Left=-4)))
    return [
        # A line is read in pieces of 511 characters; the update copies each
        # piece as a line of its own.
        dict(name="mixer: a line of 10,000 characters in the section", program="ruzuzaru", args=["-q"], env=ENV,
             files={INI: b"[DOS Levels]\r\n" + x_line.encode() + b"\r\n" + section}, stdout=b"", exit=0,
             after={INI: b"[DOS Levels]\r\n" + b"".join(p.encode() + b"\r\n" for p in pieces) + section,
                    BAK: b"[DOS Levels]\r\n" + x_line.encode() + b"\r\n" + section}),
        dict(name="mixer: a key at the end of a line of 10,000 characters", program="ruzuzaru", env=ENV,
             args=["-q"], files={INI: b"[DOS Levels]\r\n" + keyed.encode() + b"\r\n"}, stdout=b"", exit=0,
             after={INI: b"[DOS Levels]\r\n" + b"".join(p.encode() + b"\r\n" for p in keyed_pieces[:-1]) +
                    mixer.entries(mixer.changed(mixer.SELECTION, Line_Left=7)),
                    BAK: b"[DOS Levels]\r\n" + keyed.encode() + b"\r\n"},
             check=mixer.card_set_to(mixer.changed(mixer.SELECTION, Line_Left=7))),
        dict(name="init: a key at the end of a line of 10,000 characters", program="ruvoroze", env=ENV,
             files={INI: b"[DOS Levels]\r\n" + keyed.encode() + b"\r\n" + mixer.entries(seven, mixer.KEYS[1:])},
             stdout=INIT_BANNER, exit=0),
        # What follows a NUL byte in a line is no part of what the tools see
        # of it, so the update drops it; bytes above 127 stay.
        dict(name="mixer: NUL bytes and bytes above 127 in RUZUZARU.INI", program="ruzuzaru", args=["-q"],
             env=ENV, files={INI: nul_file}, stdout=b"", exit=0,
             after={INI: nul_file.replace(b"\x00 cut here", b""), BAK: nul_file},
             check=mixer.card_set_to(mixer.changed(mixer.FACTORY, CD_Left=-4))),
        dict(name="installer: a line of 10,000 characters before the port", program="quillset", env=setup.ENV,
             files=setup.card_folder(b"X" * 10000 + b"CODECBASE=999\r\nCODECBASE=0x534\r\n"),
             screen=setup.installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0, after=setup.tools_after()),
        dict(name="installer: the port in a line of 10,000 characters", program="quillset", env=setup.ENV,
             files=setup.card_folder(b"CODECBASE=" + b"7" * 242 + b"32c" + b"9" * 9745),
             screen=setup.installed_screen(b"C:\\ULTRASND", b"32C"), stdout=b"", exit=0,
             after=setup.tools_after(port=b"32c")),
        # The port is the line's last three bytes, whatever they are; they go
        # into the batch file as they stand.
        dict(name="installer: NUL bytes and bytes above 127 in IW.INI", program="quillset", env=setup.ENV,
             files=setup.card_folder(b"\x00\xe9[Card]\r\nCODECBASE=\x00\xc9\xff\r\n"),
             screen=setup.installed_screen(b"C:\\ULTRASND", b"\x00\xc9\xff"), stdout=b"", exit=0,
             after=setup.tools_after(port=b"\x00\xc9\xff")),
    ]


def cases():
    listed = card_cases() + environment_cases() + word_cases() + long_line_file_cases()
    for case in listed:
        case["runners"] = RUNNERS
        if case["program"] != "quillset":
            case["files"] = dict({DIR + "\\IW.INI": mixer.IW_INI}, **case.get("files", {}))
    return listed


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
