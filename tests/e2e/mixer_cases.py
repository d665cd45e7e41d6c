"""The mixer tool, end to end: its stops before the mixer is touched, its
options and channel arguments, the settings file it loads, creates and
updates with a backup, and the card's registers after each run."""

import os
import sys

import harness
from harness import all_of
from harness import dos_exe

GOLDEN = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "unit", "golden")

DIR = "ULTRASND"
INI = DIR + "\\RUZUZARU.INI"
BAK = DIR + "\\RUZUZARU.BAK"
# The default virtual card: revision 0x0a at 0x220, its CODEC switched on at
# 0x32c by the probe: a board with a CODEC.
ENV = {"ULTRADIR": "C:\\ULTRASND", "ULTRASND": "220,1,1,11,5", "ULTRA16": "32c,0,0,1,0"}
# A folder name that makes ULTRADIR ("C:\\" and it) 66 characters long.
DEEP = "ABCDEFGH\\" * 6 + "ABCDEFG\\A"
assert len("C:\\" + DEEP) == 66
# The runners with the virtual card: DOSBox has none (cases that need no card
# run everywhere, those with faults or attributes where they can be made).
CARD = ["host", "dosvm"]
# No card answers at 0x240, on the host nor in DOSBox.
NO_CARD_ENV = dict(ENV, ULTRASND="240,1,1,11,5")

IW_INI = b"[Resources]\r\nCODECBASE=0x32C\r\n"

STEMS = ["Line", "Mic", "CD", "GF1", "Codec", "Output"]
KEYS = [stem + side for stem in STEMS for side in ("_Left=", "_Right=", "_Left_Mute=", "_Right_Mute=")]
# Per channel: left level, right level, left mute, right mute.
FACTORY = [[0, 0, 1, 1]] * 3 + [[0, 0, 0, 0]] * 3
SELECTION = [[0, 0, 1, 1]] * 6  # before anything is loaded: 0 dB and muted


def changed(base, **fields):
    """base with some fields changed, named as in the file: Line_Left=-5 is
    changed(base, Line_Left=-5)."""
    settings = [list(channel) for channel in base]
    for name, value in fields.items():
        k = KEYS.index(name + "=")
        settings[k // 4][k % 4] = value
    return settings


def entries(settings, keys=KEYS):
    return b"".join(b"%s%d\r\n" % (key.encode(), settings[KEYS.index(key) // 4][KEYS.index(key) % 4])
                    for key in keys)


def default_section(settings=FACTORY):
    return b"\r\n[DOS Levels]\r\n" + entries(settings)


def golden(name):
    with open(os.path.join(GOLDEN, name), "rb") as f:
        return f.read()


# ---------------------------------------------------------------- screens

NAMES = ["Line input", "Microphone input", "CD input", "Synth output", "Digital output", "Overall output"]
# The CODEC board: level kind, range, mute kind per channel.
CODEC_LEVELS = ["stereo", "single", "stereo", "stereo", "stereo", None]
CODEC_RANGES = [(-35, 12), (-45, 0), (-35, 12), (-35, 12), (-95, 0), None]
CODEC_MUTES = ["stereo", "single", "stereo", "stereo", "stereo", "single"]


def codec_table(settings):
    """The status table of a board with a CODEC, in code page 437 with CR LF."""
    h = "\xc4" * 19

    def rule(left, joint, right):
        return left + h + joint + h + joint + h + right

    def cells(kind, left, right):
        if kind == "single":
            return "\xb3 %-17s " % left
        if kind == "stereo":
            return "\xb3 %-7s \xb3 %-7s " % (left, right)
        return "\xb3   Not Supported   "

    lines = ["", "Mixer adjusted to settings in RUZUZARU.INI. For help, type 'ruzuzaru -h'.", "",
             rule("\xda", "\xc4", "\xbf"),
             "\xb3 VoduzEdadu Command Line Mixer. V2.04.%21s\xb3" % "",
             rule("\xc3", "\xc2", "\xb4"),
             "\xb3      Channel      \xb3       Level       \xb3      Status       \xb3",
             "\xb3%19s\xb3 (Left)    (Right) \xb3 (Left)    (Right) \xb3" % "",
             rule("\xc3", "\xc5", "\xb4")]
    for channel, (level_left, level_right, mute_left, mute_right) in enumerate(settings):
        low, high = CODEC_RANGES[channel] or (-128, 127)
        clamp = lambda level: str(min(max(level, low), high))
        label = lambda flag: "Enabled" if flag == 0 else "Muted"
        lines.append("\xb3 %-17s " % NAMES[channel] +
                     cells(CODEC_LEVELS[channel], clamp(level_left), clamp(level_right)) +
                     cells(CODEC_MUTES[channel], label(mute_left), label(mute_right)) + "\xb3")
    lines.append(rule("\xc0", "\xc1", "\xd9"))
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


BANNER = (b"VoduzEdadu Command Line Mixer. Version 2.04. Part of QUILLON.\r\n"
          b"Copyright (c) 2026 the QUILLON developers.\r\n")
HELP = BANNER + golden("help_codec.txt")

NOT_FOUND = (b"\r\nCould not locate an VoduzEdadu at the port(s) specified in the environment.\r\n"
             b"Please run SETUP from your VoduzEdadu directory to correct this problem.\r\n")
UNKNOWN = b"\r\nUnknown VoduzEdadu detected: Cannot set mixer.\r\n"
ZER = b"\r\nThe DuredOdide ZER has no mixer capabilities.\r\n"
WINDOWS = b"\r\nPlease use the VoduzEdadu Windows Mixer to change settings while using Windows.\r\n"
NO_ULTRADIR = b"Error: ULTRADIR environment variable not found.\r\n"
LONG_ULTRADIR = b"Error: ULTRADIR is longer than 66 characters.\r\n"
CANNOT_CREATE = b"Error creating RUZUZARU.INI ...\r\n"
NOT_SAVED = b"Error updating RUZUZARU.INI: settings not saved.\r\n"
KEPT_IN_BACKUP = b"Error updating RUZUZARU.INI: previous version kept in RUZUZARU.BAK.\r\n"
FORMAT_ERROR = b"Error in argument format. Ignoring.\r\n"


def invalid(word):
    return b'"%s" is an invalid argument. Ignoring.\r\n' % word


def illegal(text):
    return b'"%s" is an illegal argument. Ignoring.\r\n' % text


# ---------------------------------------------------------------- the card

GAIN = (24, 2, 93)          # offset, units per dB, most units: 0 = +12 dB
DIGITAL = (0, 2, 189)
MICROPHONE = (0, 1, 45)
# CODEC register of each channel's left side and its code; the right side follows.
CODEC_REGISTERS = [(0x12, GAIN), (0x1A, MICROPHONE), (0x04, GAIN), (0x02, GAIN), (0x06, DIGITAL), None]


def code(level, rule):
    offset, per_db, most = rule
    units = min(max(offset - per_db * level, 0), most)
    return (units + 1) // 3


def codec_registers(settings):
    """What the CODEC's level registers hold after the card is programmed."""
    registers = {}
    for channel, place in enumerate(CODEC_REGISTERS):
        if not place:
            continue
        index, rule = place
        level_left, level_right, mute_left, mute_right = settings[channel]
        registers[index] = code(level_left, rule) | (0x80 if mute_left == 1 else 0)
        if channel != 1:
            registers[index + 1] = code(level_right, rule) | (0x80 if mute_right == 1 else 0)
    return registers


def mix_control(settings, start=0x19):
    """The mix control register: line input off when both Line flags are set,
    microphone on and line output off by the left flags of Mic and Output."""
    value = start
    line, mic, output = settings[0], settings[1], settings[5]
    value = value | 0x01 if line[2] == 1 and line[3] == 1 else value & ~0x01
    value = value & ~0x04 if mic[2] == 1 else value | 0x04
    value = value | 0x02 if output[2] == 1 else value & ~0x02
    return value


def parse_state(text):
    """The mix control register and the CODEC's 32 registers of a state file."""
    codec = []
    mix = None
    for line in text.splitlines():
        words = line.replace(":", "").split()
        if words and words[0] == "mix-control":
            mix = int(words[1], 16)
        elif words and words[0] == "codec-registers":
            codec += [int(w, 16) for w in words[2:]]
    return mix, codec


def card_set_to(settings):
    """A check: the card's mixer registers hold the settings, every CODEC
    index and data pair was written with interrupts off and every mix
    control write with interrupts on."""
    def check(result):
        if result.state is None:
            return None  # a runner without the virtual card
        mix, codec = parse_state(result.state)
        problems = []
        if mix != mix_control(settings):
            problems.append("mix control %s, expected %02x" % (mix if mix is None else "%02x" % mix,
                                                                 mix_control(settings)))
        for index, value in sorted(codec_registers(settings).items()):
            if codec[index] != value:
                problems.append("CODEC register %02x holds %02x, expected %02x" % (index, codec[index], value))
        for line in result.trace:
            words = line.split()
            if words[0] == "out" and words[1] in ("32c", "32d") and words[-1] != "cli":
                problems.append("CODEC written with interrupts on: " + line)
            if words[0] == "out" and words[1] == "220" and words[-1] == "cli":
                problems.append("mix control written with interrupts off: " + line)
        return "\n".join(problems) or None
    return check


def mixer_untouched(result):
    """A check: nothing written to the mixer, only what the probe does."""
    if result.trace is None:
        return None
    writes = [line for line in result.trace
              if line.startswith("out 220 ") or line.startswith("out 32d ") or line.startswith("out 726 ")]
    return "mixer written: %s" % writes if writes else None


def no_port_access(result):
    if result.trace:
        return "the card was probed: %s" % result.trace[:3]
    return None


# ---------------------------------------------------------------- cases

def winenv():
    """The DOS test program that runs a child with "windir" in its
    environment (DOSBox's SET upper-cases every name)."""
    return dos_exe(os.path.join("test", "WINENV.EXE"))


def cases():
    """Every case, each with the card's directory and the PnP card's own
    configuration file in it."""
    listed = case_list()
    for case in listed:
        case["files"] = dict({DIR + "\\IW.INI": IW_INI}, **case.get("files", {}))
    return listed


def case_list():
    mine = changed(FACTORY, Line_Left=-5, Line_Right=3, Line_Left_Mute=0, Line_Right_Mute=0,
                   CD_Right=-20, Codec_Left=-10, Output_Left_Mute=1)
    mine_file = b";my levels\r\n[DOS Levels]\r\n" + entries(mine) + b"\r\n[Other]\r\nKeep=1\r\n"
    after_l5 = changed(FACTORY, Line_Left=-5, Line_Right=-5)
    return [
        # ------------------------------------------------ normal runs
        dict(name="no arguments: the file is created, the table shown, the card programmed",
             program="ruzuzaru", env=ENV, stdout=codec_table(FACTORY), exit=0,
             after={INI: default_section(), BAK: default_section()}, check=card_set_to(FACTORY),
             runners=CARD),
        dict(name="the settings of an existing file are shown, programmed and written back",
             program="ruzuzaru", env=ENV, files={INI: mine_file, BAK: b"older"}, stdout=codec_table(mine),
             exit=0, after={INI: mine_file, BAK: mine_file}, check=card_set_to(mine),
             runners=CARD),
        dict(name="-q prints nothing and still programs the card and saves", program="ruzuzaru",
             args=["-q"], env=ENV, stdout=b"", exit=0,
             after={INI: default_section(), BAK: default_section()}, check=card_set_to(FACTORY),
             runners=CARD),
        dict(name="help given twice is printed twice, with no table", program="ruzuzaru",
             args=["-h", "/?"], env=ENV, stdout=HELP + HELP, exit=0,
             after={INI: default_section(), BAK: default_section()}, check=card_set_to(FACTORY),
             runners=CARD),
        dict(name="h, /H and -? are help as well; -help acts as -h", program="ruzuzaru",
             args=["h", "/H", "-?", "-help"], env=ENV, stdout=HELP * 4, exit=0,
             after={INI: default_section(), BAK: default_section()}, runners=CARD),
        dict(name="help first, then the line input set", program="ruzuzaru", args=["-h", "-l-5"],
             env=ENV, stdout=HELP, exit=0,
             after={INI: default_section(after_l5), BAK: default_section()}, check=card_set_to(after_l5),
             runners=CARD),
        dict(name="channel options without prefix and in upper case", program="ruzuzaru",
             args=["-L-5", "s-9,e", "/DM,-20", "me", "oM", "c,12", "-quiet"], env=ENV,
             stdout=FORMAT_ERROR, exit=0,
             after={INI: default_section(changed(FACTORY, Line_Left=-5, Line_Right=-5, GF1_Left=-9,
                                                 GF1_Right_Mute=0, Codec_Left_Mute=1, Codec_Right=-20,
                                                 Mic_Left_Mute=0, Mic_Right_Mute=0, Output_Left_Mute=1,
                                                 Output_Right_Mute=1, CD_Right=12)),
                    BAK: default_section()},
             check=card_set_to(changed(FACTORY, Line_Left=-5, Line_Right=-5, GF1_Left=-9, GF1_Right_Mute=0,
                                       Codec_Left_Mute=1, Codec_Right=-20, Mic_Left_Mute=0, Mic_Right_Mute=0,
                                       Output_Left_Mute=1, Output_Right_Mute=1, CD_Right=12)),
             runners=CARD),
        dict(name="two options for one channel side: the later one wins", program="ruzuzaru",
             args=["l-5", "l-7,m", "l,e", "-q"], env=ENV, stdout=FORMAT_ERROR, exit=0,
             after={INI: default_section(changed(FACTORY, Line_Left=-7, Line_Right=-5, Line_Right_Mute=0)),
                    BAK: default_section()},
             check=card_set_to(changed(FACTORY, Line_Left=-7, Line_Right=-5, Line_Right_Mute=0)),
             runners=CARD),
        dict(name="invalid words and malformed arguments are reported, the run goes on",
             program="ruzuzaru", args=["-", "--l5", "-5", "-x", "-T", "-synth", "-lx", "-c5,6,7", "-m,"],
             env=ENV,
             stdout=invalid(b"-") + invalid(b"--l5") + invalid(b"-5") + invalid(b"-x") + invalid(b"-T") +
             illegal(b"ynth") +
             b'"x" is an invalid argument. Valid arguments are e (Enable) and m (Mute).\r\n' +
             illegal(b"6,7") + FORMAT_ERROR * 2 +
             codec_table(changed(FACTORY, CD_Left=5)),
             exit=0, after={INI: default_section(changed(FACTORY, CD_Left=5)), BAK: default_section()},
             runners=CARD),
        # DOS splits its command tail at blanks: only the host sees an empty word.
        dict(name="an empty word is an invalid option", program="ruzuzaru", args=["", "-q"], env=ENV,
             stdout=invalid(b""), exit=0, after={INI: default_section(), BAK: default_section()},
             runners=["host"]),
        dict(name="a file without the section gets it appended, then the update", program="ruzuzaru",
             args=["-q", "c-3"], env=ENV, files={INI: b"[Other]\r\nA=1"},
             stdout=b"", exit=0,
             after={INI: b"[Other]\r\nA=1\r\n[DOS Levels]\r\n" + entries(changed(FACTORY, CD_Left=-3, CD_Right=-3)),
                    BAK: b"[Other]\r\nA=1" + default_section()},
             runners=CARD),
        # Behind the Ctrl-Z the section would stay unread for ever: it goes
        # where the text ends.
        dict(name="a file ending at a Ctrl-Z gets the section where its text ends", program="ruzuzaru",
             args=["-q"], env=ENV, files={INI: b"[Other]\r\nA=1\r\n\x1a" + b"j" * 600}, stdout=b"", exit=0,
             after={INI: b"[Other]\r\nA=1\r\n" + default_section(), BAK: b"[Other]\r\nA=1\r\n" + default_section()},
             check=card_set_to(FACTORY), runners=CARD),
        dict(name="an incomplete section: missing keys appended, empty lines dropped", program="ruzuzaru",
             args=["-q"], env=ENV,
             files={INI: b"[DOS Levels]\nGF1_Left=-4\n\n; note\nLine_Left=2\n[Next]\nx\n"},
             stdout=b"", exit=0,
             after={INI: b"[DOS Levels]\r\nGF1_Left=-4\r\n; note\r\nLine_Left=2\r\n" +
                    entries(changed(SELECTION, GF1_Left=-4, Line_Left=2),
                            [k for k in KEYS if k not in ("GF1_Left=", "Line_Left=")]) +
                    b"\r\n[Next]\r\nx\r\n",
                    BAK: b"[DOS Levels]\nGF1_Left=-4\n\n; note\nLine_Left=2\n[Next]\nx\n"},
             check=card_set_to(changed(SELECTION, GF1_Left=-4, Line_Left=2)), runners=CARD),
        # ------------------------------------------------ stops
        dict(name="the ZER board: its message and exit code 0, nothing else", program="ruzuzaru",
             args=["-h", "l-5"], env=dict(ENV, VCARD="rev=30"), stdout=ZER, exit=0,
             check=mixer_untouched, runners=CARD),
        dict(name="no card: its message and exit code 1", program="ruzuzaru", args=["-q"],
             env=dict(ENV, VCARD="none"), stdout=NOT_FOUND, exit=1, check=mixer_untouched,
             runners=CARD),
        dict(name="no card at the port in ULTRASND", program="ruzuzaru", env=NO_CARD_ENV,
             stdout=NOT_FOUND, exit=1, check=mixer_untouched),
        dict(name="ULTRASND unset: no card", program="ruzuzaru",
             env={k: v for k, v in ENV.items() if k != "ULTRASND"}, stdout=NOT_FOUND, exit=1,
             check=mixer_untouched),
        dict(name="an unknown board: its message and exit code 1", program="ruzuzaru",
             env=dict(ENV, VCARD="rev=40"), stdout=UNKNOWN, exit=1, check=mixer_untouched,
             runners=CARD),
        dict(name="windir set: refused before the card is probed, even for help", program="ruzuzaru",
             args=["-h"], env=dict(ENV, windir="C:\\WINDOWS"), stdout=WINDOWS, exit=1,
             check=no_port_access, files={"WINENV.EXE": winenv()},
             commands=["C:\\WINENV.EXE C:\\WINDOWS D:\\RUZUZARU.EXE -h > D:\\OUT.TXT"]),
        dict(name="windir set with an empty value counts", program="ruzuzaru", env=dict(ENV, windir=""),
             stdout=WINDOWS, exit=1, check=no_port_access, runners=CARD),
        dict(name="WINDIR in upper case is not Windows", program="ruzuzaru", args=["-q"],
             env=dict(NO_CARD_ENV, WINDIR="C:\\WINDOWS"), stdout=NOT_FOUND, exit=1),
        dict(name="ULTRADIR unset: its message and exit code 1, no file", program="ruzuzaru",
             env={k: v for k, v in ENV.items() if k != "ULTRADIR"}, stdout=NO_ULTRADIR, exit=1,
             check=mixer_untouched, runners=CARD),
        dict(name="ultradir in lower case does not count", program="ruzuzaru",
             env=dict({k: v for k, v in ENV.items() if k != "ULTRADIR"}, ultradir="C:\\ULTRASND"),
             stdout=NO_ULTRADIR, exit=1, runners=CARD),
        # Without a card the probe's message comes first, in DOS as on the host.
        dict(name="ULTRADIR unset and no card: the probe's message", program="ruzuzaru",
             env={k: v for k, v in NO_CARD_ENV.items() if k != "ULTRADIR"}, stdout=NOT_FOUND, exit=1),
        dict(name="ULTRADIR longer than 66 characters: refused, nothing written", program="ruzuzaru",
             env=dict(ENV, ULTRADIR="C:\\" + DEEP + "B"), files={DEEP + "\\KEEP": b"x"},
             stdout=LONG_ULTRADIR, exit=1, check=mixer_untouched, runners=CARD),
        dict(name="ULTRADIR of 66 characters is taken", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRADIR="C:\\" + DEEP), files={DEEP + "\\KEEP": b"x"}, stdout=b"", exit=0,
             after={DEEP + "\\RUZUZARU.INI": default_section(), DEEP + "\\RUZUZARU.BAK": default_section()},
             runners=CARD),
        # ------------------------------------------------ file failures
        dict(name="a read-only RUZUZARU.INI is not read, nor replaced", program="ruzuzaru", env=ENV,
             files={INI: mine_file}, attrs={INI: 0x21},
             stdout=CANNOT_CREATE + codec_table(SELECTION) + NOT_SAVED, exit=0, check=card_set_to(SELECTION)),
        dict(name="a read-only RUZUZARU.BAK: the update is not made", program="ruzuzaru", args=["-q", "l5"],
             env=ENV, files={INI: mine_file, BAK: b"older"}, attrs={BAK: 0x21}, stdout=NOT_SAVED, exit=0,
             check=card_set_to(changed(mine, Line_Left=5, Line_Right=5))),
        dict(name="a directory that is not there: nothing created, nothing saved", program="ruzuzaru",
             args=["-q"], env=dict(ENV, ULTRADIR="C:\\NOWHERE"), stdout=CANNOT_CREATE + NOT_SAVED, exit=0,
             check=card_set_to(SELECTION), runners=CARD),
        dict(name="a full disk during the update: the file as it was, no backup", program="ruzuzaru",
             args=["-q", "l5"], env=dict(ENV, DOS_FAULTS="diskfull=100"), files={INI: mine_file, BAK: b"older"},
             stdout=NOT_SAVED, exit=0, after={BAK: None},
             check=card_set_to(changed(mine, Line_Left=5, Line_Right=5))),
        dict(name="the new file cannot be created: the backup goes back into place", program="ruzuzaru",
             args=["-q"], env=dict(ENV, DOS_FAULTS="create:RUZUZARU.INI=4"), files={INI: mine_file},
             stdout=NOT_SAVED, exit=0),
        dict(name="closing the new file fails: the backup goes back into place", program="ruzuzaru",
             args=["-q"], env=dict(ENV, DOS_FAULTS="close:RUZUZARU.INI#2=5"), files={INI: mine_file},
             stdout=NOT_SAVED, exit=0),
        dict(name="reading the backup fails: the backup goes back into place", program="ruzuzaru",
             args=["-q"], env=dict(ENV, DOS_FAULTS="read:RUZUZARU.BAK=5"), files={INI: mine_file},
             stdout=NOT_SAVED, exit=0),
        dict(name="the rename fails: the file stays", program="ruzuzaru", args=["-q"],
             env=dict(ENV, DOS_FAULTS="rename:RUZUZARU.INI=5"), files={INI: mine_file, BAK: b"older"},
             stdout=NOT_SAVED, exit=0, after={BAK: None}),
        dict(name="the backup cannot be put back: the message says where the settings are",
             program="ruzuzaru", args=["-q"], env=dict(ENV, DOS_FAULTS="diskfull=100,rename:RUZUZARU.BAK=5"),
             files={INI: mine_file}, stdout=KEPT_IN_BACKUP, exit=0, after={INI: None, BAK: mine_file}),
        # The section may lie in the part that was not read: the file is
        # left as it was, and the update writes nothing over it.
        dict(name="a read error while loading: the file as it was, nothing saved", program="ruzuzaru",
             args=["-q", "l5"], env=dict(ENV, DOS_FAULTS="read:RUZUZARU.INI#2=5"),
             files={INI: b"[Other]\n" + b";" * 200 + b"\n" + mine_file, BAK: b"older"},
             stdout=NOT_SAVED, exit=0, check=card_set_to(changed(SELECTION, Line_Left=5, Line_Right=5))),
    ]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
