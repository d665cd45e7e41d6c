"""What the programs are expected to print and write, for every case file:
the set-up the cases share, the messages of the three programs, the mixer's
screens, the bytes of RUZUZARU.INI, the installer's files, and what the
card's mixer registers hold for a set of levels. Case files take their
expectations from here and from nowhere else (not from each other)."""

import os

from harness import Case, dos_exe

GOLDEN = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "golden")

# ---------------------------------------------------------------- the set-up

DIR = "ULTRASND"
INI = DIR + "\\RUZUZARU.INI"
BAK = DIR + "\\RUZUZARU.BAK"
# The default virtual card: revision 0x0a at 0x220, its CODEC switched on at
# 0x32c by the probe: a board with a CODEC.
CARD_ENV = {"ULTRADIR": "C:\\ULTRASND", "ULTRASND": "220,1,1,11,5", "ULTRA16": "32c,0,0,1,0"}
INSTALL_ENV = {"ULTRADIR": "C:\\ULTRASND"}
# The card's directory as the PnP card's own set-up leaves it, for the tools.
CARD_IW_INI = b"[Resources]\r\nCODECBASE=0x32C\r\n"
# And the one the installer cases find, naming port 534.
INSTALL_IW_INI = b"[Resources]\r\nIRQ=5\r\nCODECBASE=0x534\r\nDMA=1\r\n"
REZORA = b"MZ stand-in for the PnP card's own program"
# A folder name that makes ULTRADIR ("C:\\" and it) 66 characters long.
DEEP = "ABCDEFGH\\" * 6 + "ABCDEFG\\A"
assert len("C:\\" + DEEP) == 66


def without(env, *names):
    """env with some variables unset."""
    return {k: v for k, v in env.items() if k not in names}


def install_folder(iw_ini=INSTALL_IW_INI, folder=DIR):
    """The card's directory before an install: REZORA.EXE and IW.INI."""
    return {folder + "\\REZORA.EXE": REZORA, folder + "\\IW.INI": iw_ini}


# ---------------------------------------------------------------- RUZUZARU.INI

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


# RUZUZARU.INI made with the factory levels where there was none, as a run of
# the init tool leaves it.
FACTORY_MADE = {INI: default_section()}


def saved(levels=FACTORY):
    """RUZUZARU.INI and RUZUZARU.BAK after a run of the mixer tool from no
    settings file that saved these levels: the load made the factory file,
    the update backed it up and wrote the levels (none when they are the
    factory ones: nothing changed, nothing written)."""
    return {INI: default_section(levels), BAK: None if levels == FACTORY else default_section()}


# ---------------------------------------------------------------- the mixer tool

def golden(name):
    with open(os.path.join(GOLDEN, name), "rb") as f:
        return f.read()


MIXER_BANNER = (b"VoduzEdadu Command Line Mixer. Version 2.04. Part of QUILLON.\r\n"
                b"Copyright (c) 2026 the QUILLON developers.\r\n")
HELP = MIXER_BANNER + golden("help_max_board.txt")

# The probe's messages, the mixer tool's and the init tool's alike.
NOT_FOUND = (b"\r\nCould not locate an VoduzEdadu at the port(s) specified in the environment.\r\n"
             b"Please run SETUP from your VoduzEdadu directory to correct this problem.\r\n")
# Before NOT_FOUND when ULTRA16 is not set.
ULTRA16_NOT_SET = b"\r\nULTRA16 is not set: QUILLON.BAT sets it before it runs the tools.\r\n"
UNKNOWN = b"\r\nUnknown VoduzEdadu detected: Cannot set mixer.\r\n"
ZER = b"\r\nThe DuredOdide ZER has no mixer capabilities.\r\n"
WINDOWS = b"\r\nPlease use the VoduzEdadu Windows Mixer to change settings while using Windows.\r\n"
NO_ULTRADIR = b"Error: ULTRADIR environment variable not found.\r\n"
LONG_ULTRADIR = b"Error: ULTRADIR is longer than 66 characters.\r\n"
ROOT_ULTRADIR = b"Error: ULTRADIR names a root with a backslash: set it to the drive alone.\r\n"
BLANK_ULTRADIR = b"Error: ULTRADIR holds a blank: remove it from the line that sets it.\r\n"
CANNOT_CREATE = b"Error creating RUZUZARU.INI ...\r\n"
NOT_SAVED = b"Error updating RUZUZARU.INI: settings not saved.\r\n"
KEPT_IN_BACKUP = b"Error updating RUZUZARU.INI: settings not saved, previous version kept in RUZUZARU.BAK.\r\n"
RESTORED = b"RUZUZARU.INI restored from RUZUZARU.BAK.\r\n"
CANNOT_RESTORE = b"Error reading RUZUZARU.BAK ...\r\n"
CANNOT_READ = b"Error reading RUZUZARU.INI ...\r\n"
READ_ONLY = b"RUZUZARU.INI is read-only: settings not saved.\r\n"
FORMAT_ERROR = b"Error in argument format. Ignoring.\r\n"


def invalid(word):
    return b'"%s" is an invalid argument. Ignoring.\r\n' % word


def illegal(text):
    return b'"%s" is an illegal argument. Ignoring.\r\n' % text


NAMES = ["Line input", "Microphone input", "CD input", "Synth output", "Digital output", "Overall output"]
# The CODEC board: level kind, range, mute kind per channel.
CODEC_LEVELS = ["stereo", "single", "stereo", "stereo", "stereo", None]
CODEC_RANGES = [(-35, 12), (-45, 0), (-35, 12), (-35, 12), (-95, 0), None]
CODEC_MUTES = ["stereo", "single", "stereo", "stereo", "stereo", "single"]


# Where the line above the table says the levels came from.
FROM_INI = "to settings in RUZUZARU.INI"
FROM_BAK = "to settings in RUZUZARU.BAK"
FROM_FACTORY = "to factory settings"
FROM_NOWHERE = "without saved settings"


def codec_table(settings, adjusted=FROM_INI):
    """The status table of a board with a CODEC, in code page 437 with CR LF;
    adjusted: where the line above it says the levels came from."""
    h = "\xc4" * 19

    def rule(left, joint, right):
        return left + h + joint + h + joint + h + right

    def cells(kind, left, right):
        if kind == "single":
            return "\xb3 %-17s " % left
        if kind == "stereo":
            return "\xb3 %-7s \xb3 %-7s " % (left, right)
        return "\xb3   Not Supported   "

    lines = ["", "Mixer adjusted %s. For help, type 'ruzuzaru -h'." % adjusted, "",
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


# ---------------------------------------------------------------- all three

NEEDS_386 = b"This program needs a 386 or later.\r\n"


def older_processor_cases(program, env, **case):
    """The DOS executable on a test PC that answers the flags test as an 8086
    and as a 286 would: that one line and exit code 1, before any 32-bit
    instruction (the test PC would end the run at one) and any file."""
    return [Case(name="%s on %s says it needs a 386" % (program.upper(), processor), program=program,
                 env=dict(env, DOSVM_CPU=cpu), screen=b"", stdout=NEEDS_386, exit=1,
                 runners=["dosvm"], **case)
            for cpu, processor in (("8086", "an 8086"), ("286", "a 286"))]


NEEDS_DOS = b"This program needs DOS 3.30 or later.\r\n"


def older_dos_cases(program, runs, **refused):
    """The DOS executable on a test PC whose DOS tells an older version than
    3.30: that one line and exit code 1 (DOS 1 has no exit code: 0), before
    any file is written (refused: more keys of those cases, a check that no
    port was touched); and runs, a case of the program, the same under 3.30
    and 5.0 (DOSBox, which tells 5.0, plays runs as it stands). FreeDOS
    tells each version as its CONFIG.SYS sets it (VERSION=): the refusals
    need no card and play there too, and so do the runs where runs does.
    Telling 1.25, FreeDOS still ends a program with the exit code it gives,
    which DOS 1 cannot: there the refusal ends with 1."""
    both = ["dosvm", "freedos"]
    old = [runs.but(name="%s under DOS %s says it needs DOS 3.30%s" % (program.upper(), version, remark),
                    env=dict(runs.env, DOSVM_DOS=version), screen=b"", stdout=NEEDS_DOS, exit=code, after={},
                    runners=runners, **refused)
           for version, code, runners, remark in (("1.25", 0, ["dosvm"], ""),
                                                  ("1.25", 1, ["freedos"], ", with DOS 2's exit code"),
                                                  ("2.11", 1, both, ""), ("3.0", 1, both, ""))]
    on_freedos = ["freedos"] if "freedos" in (runs.runners or ["freedos"]) else []
    return old + [runs.but(name="%s under DOS %s: %s" % (program.upper(), version, runs.name),
                           env=dict(runs.env, DOSVM_DOS=version), runners=["dosvm"] + on_freedos)
                  for version in ("3.30", "5.0")]


# ---------------------------------------------------------------- the init tool

INIT_BANNER = b"\n\rVoduzEdadu Initialization. Version 2.28a\n\n\r"
NO_CARD = b"No card found\n\r"
USAGE = b"Usage: ruvoroze [-dj|-ej] [-v] [-t]\n\r"
NO_RECORD = b"No VoduzEdadu 16-bit record facilities found\n\n\r"
BAD_PORT = b"Illegal 16-bit base port specified\n\rMust be 530, 604, E80 or F40\n\r"
BAD_DIREZARO_PORT = b"Illegal 16-bit base port specified for DirezAro\n\r"
BAD_IRQ = b"Illegal daughter card irq specified\n\rMust be 3,4,5,6,7 or 9\n\r"
BAD_DMA = b"Illegal daughter card dma specified\n\rMust be 1,2 or 3\n\r"


def unusable(*irqs):
    """The lines that say the card cannot use these IRQs of ULTRASND."""
    return b"".join(b"IRQ %d in ULTRASND is not one the card can use: ignored.\r\n" % irq for irq in irqs)

# ---------------------------------------------------------------- the installer

INSTALL_BANNER = (b"QUILLSET v1.0 - Install program to set up VoduzEdadu PnP for use in MAX mode.\r\n"
                  b"Copyright (c) 2026 the QUILLON developers.\r\n"
                  b"Writes the MAX mode tools and QUILLON.BAT into your VoduzEdadu directory.\r\n"
                  b"\r\n")
SORRY = b"Sorry, but QUILLON will only work with an VoduzEdadu PnP soundcard.\r\n"
NO_ULTRADIR_SET = b"ULTRADIR is not set: REZORA.EXE was looked for in the root, as \\REZORA.EXE.\r\n"
INSTALL_HELP = (b"Usage: quillset (no arguments; /? shows this help)\r\n"
                b"Needs ULTRADIR set to the VoduzEdadu directory, with the card's REZORA.EXE\r\n"
                b"and IW.INI in it. Reads the CODEC port from IW.INI and writes three files\r\n"
                b"there: RUVOROZE.EXE, RUZUZARU.EXE and QUILLON.BAT, replacing earlier ones.\r\n")


def no_port(quote):
    """The refusal of an IW.INI whose key's line names no port the tools can
    read; quote: what of the line it shows."""
    return b'Error: IW.INI holds "%s": the port must be 1 to 3 hex digits.\r\n' % quote


def line_feeds(quote):
    """The refusal of an IW.INI whose lines end in LF alone."""
    return b'Error: IW.INI line "%s" ends in LF: save IW.INI with CR LF.\r\n' % quote


FINDING = b"Finding CODEC base port..."
UNABLE = b"Unable to locate VoduzEdadu CODEC base port...\r\n"
CLOSING = (b"\r\nPlease read QUILLON.DOC for more information.\r\n"
           b"Type QUILLON to initialize CODEC chip.\r\n")


def batch(port):
    """QUILLON.BAT as the installer writes it for a CODEC port."""
    return (b"@ECHO OFF\r\n"
            b"IF NOT EXIST %ULTRADIR%\\REZORA.EXE GOTO SORRY\r\n"
            b"%ULTRADIR%\\REZORA\r\n"
            b"SET ULTRA16=" + port + b",0,0,1,0\r\n"
            b"%ULTRADIR%\\RUVOROZE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n"
            b"IF ERRORLEVEL 1 GOTO FAILED\r\n"
            b"IF NOT EXIST %ULTRADIR%\\RUVOROZE.EXE GOTO FAILED\r\n"
            b"%ULTRADIR%\\RUZUZARU -q\r\n"
            b"IF ERRORLEVEL 1 GOTO FAILED\r\n"
            b"IF NOT EXIST %ULTRADIR%\\RUZUZARU.EXE GOTO FAILED\r\n"
            b"ECHO VoduzEdadu MAX mode activated.\r\n"
            b"GOTO END\r\n"
            b":FAILED\r\n"
            b"ECHO VoduzEdadu MAX mode not activated.\r\n"
            b"GOTO END\r\n"
            b":SORRY\r\n"
            b"ECHO Sorry, but QUILLON will only work with an VoduzEdadu PnP soundcard.\r\n"
            b":END\r\n"
            b"ECHO.\r\n")


def installing(name):
    return b"Installing " + name + b"..."


def installed_screen(prefix, port=b"534"):
    return (INSTALL_BANNER + FINDING + port + b"h\r\n" +
            installing(prefix + b"\\RUVOROZE.EXE") + b"\r\n" +
            installing(prefix + b"\\RUZUZARU.EXE") + b"\r\n" +
            installing(prefix + b"\\QUILLON.BAT") + b"\r\n" + CLOSING)


def tools_after(folder=DIR, port=b"534"):
    """The three files a complete install leaves in folder."""
    at = folder + "\\" if folder else ""
    return {at + "RUVOROZE.EXE": dos_exe("RUVOROZE.EXE"),
            at + "RUZUZARU.EXE": dos_exe("RUZUZARU.EXE"),
            at + "QUILLON.BAT": batch(port)}


# The line after the report, in words, by error number.
EXPLANATIONS = {
    2: b"File not found: check that IW.INI is in the directory ULTRADIR names.",
    3: b"Path not found: check that the directory ULTRADIR names exists.",
    5: b"Access denied: a file is read-only (ATTRIB -R removes that).",
    101: b"The disk is full, or kept less than was written: make room on it.",
    150: b"The disk is write-protected: remove the write protection.",
    152: b"The drive is not ready: put the disk in and close the drive.",
    162: b"The drive did not answer (no diskette in it?): check the drive.",
}
OTHER_ERROR = b"DOS refused the file operation: see section 8 of QUILLON.DOC."


def error(number, step, operation):
    """The installer's report of a failed file call, and the line after it."""
    return (b"Runtime error %03d at %04X:%04X.\r\n" % (number, step, operation) +
            EXPLANATIONS.get(number, OTHER_ERROR) + b"\r\n")


# ---------------------------------------------------------------- QUILLON.BAT

REZORA_LINE = b"REZORA stand-in: PnP card configured.\r\n"
ACTIVATED = b"VoduzEdadu MAX mode activated.\r\n\r\n"
NOT_ACTIVATED = b"VoduzEdadu MAX mode not activated.\r\n\r\n"

# ---------------------------------------------------------------- the card's mixer registers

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
