"""The mixer tool, end to end: its stops before the mixer is touched, its
options and channel arguments, the settings file it loads, creates and
updates with a backup, and the card's registers after each run."""

import os
import sys

import harness
from card import card_set_to, mixer_untouched, no_port_access
from expected import (BAK, CANNOT_CREATE, CANNOT_RESTORE, CARD_ENV, CARD_IW_INI, DEEP, DIR, FACTORY, FORMAT_ERROR,
                      FROM_BAK, FROM_FACTORY, FROM_NOWHERE, HELP, INI, KEPT_IN_BACKUP, KEYS, LONG_ULTRADIR, NO_ULTRADIR,
                      NOT_FOUND, NOT_SAVED, READ_ONLY, RESTORED, SELECTION, UNKNOWN, WINDOWS, ZER, changed, codec_table,
                      default_section, entries, illegal, invalid, older_dos_cases, older_processor_cases,
                      without)
from harness import Case, dos_exe

ENV = CARD_ENV
# The runners with the virtual card: DOSBox has none (cases that need no card
# run everywhere, those with faults or attributes where they can be made).
CARD = ["host", "dosvm"]
# No card answers at 0x240, on the host nor in DOSBox.
NO_CARD_ENV = dict(ENV, ULTRASND="240,1,1,11,5")


# ---------------------------------------------------------------- cases

def winenv():
    """The DOS test program that runs a child with one more variable, its
    name in lower case, in its environment (DOSBox's SET upper-cases every
    name)."""
    return dos_exe(os.path.join("test", "WINENV.EXE"))


def cases():
    """Every case, each with the card's directory and the PnP card's own
    configuration file in it."""
    listed = case_list()
    listed += older_processor_cases("ruzuzaru", CARD_ENV, check=no_port_access)
    listed += older_dos_cases("ruzuzaru", listed[0], check=no_port_access)
    return [case.but(files=dict({DIR + "\\IW.INI": CARD_IW_INI}, **case.files)) for case in listed]


def case_list():
    mine = changed(FACTORY, Line_Left=-5, Line_Right=3, Line_Left_Mute=0, Line_Right_Mute=0,
                   CD_Right=-20, Codec_Left=-10, Output_Left_Mute=1)
    mine_file = b";my levels\r\n[DOS Levels]\r\n" + entries(mine) + b"\r\n[Other]\r\nKeep=1\r\n"
    after_l5 = changed(FACTORY, Line_Left=-5, Line_Right=-5)
    far_levels = changed(FACTORY, GF1_Left=-128, GF1_Right=-128, CD_Left=127, CD_Right=-128, Codec_Left=-128,
                         Codec_Right=-128, Line_Left=127, Line_Right=127, Mic_Left=127, Mic_Right=127,
                         Output_Left=127, Output_Right=127)
    # Each number wraps to 0 or -1 in 32 bits, a flag of 256 or 512 to 0 in 8.
    far_file = b"[DOS Levels]\r\n" + entries(changed(
        FACTORY, GF1_Right=4294967295, Codec_Right=-4294967296, Line_Left=-4294967297, Mic_Left=18446744073709551616,
        Line_Left_Mute=256, Line_Right_Mute=512, GF1_Left_Mute=4294967296, Codec_Left_Mute=-4294967296))
    far_read = changed(FACTORY, GF1_Right=127, Codec_Right=-128, Line_Left=-128, Mic_Left=127,
                       Line_Left_Mute=1, Line_Right_Mute=1, GF1_Left_Mute=1, Codec_Left_Mute=1)
    return [
        # ------------------------------------------------ normal runs
        Case(name="no arguments: the file is created, the table shown, the card programmed",
             program="ruzuzaru", env=ENV, stdout=codec_table(FACTORY), exit=0,
             after={INI: default_section(), BAK: default_section()}, check=card_set_to(FACTORY),
             runners=CARD),
        Case(name="the settings of an existing file are shown, programmed and written back",
             program="ruzuzaru", env=ENV, files={INI: mine_file, BAK: b"older"}, stdout=codec_table(mine),
             exit=0, after={INI: mine_file, BAK: mine_file}, check=card_set_to(mine),
             runners=CARD),
        Case(name="-q prints nothing and still programs the card and saves", program="ruzuzaru",
             args=["-q"], env=ENV, stdout=b"", exit=0,
             after={INI: default_section(), BAK: default_section()}, check=card_set_to(FACTORY),
             runners=CARD),
        Case(name="help given twice is printed twice, with no table", program="ruzuzaru",
             args=["-h", "/?"], env=ENV, stdout=HELP + HELP, exit=0,
             after={INI: default_section(), BAK: default_section()}, check=card_set_to(FACTORY),
             runners=CARD),
        Case(name="h, /H and -? are help as well; -help acts as -h", program="ruzuzaru",
             args=["h", "/H", "-?", "-help"], env=ENV, stdout=HELP * 4, exit=0,
             after={INI: default_section(), BAK: default_section()}, runners=CARD),
        Case(name="help first, then the line input set", program="ruzuzaru", args=["-h", "-l-5"],
             env=ENV, stdout=HELP, exit=0,
             after={INI: default_section(after_l5), BAK: default_section()}, check=card_set_to(after_l5),
             runners=CARD),
        # However many digits: -40000 is not 25536 (its low 16 bits), 66536
        # not the 1000 that enables nor 66537 the 1001 that mutes.
        Case(name="levels typed far out of range are kept as -128 and 127, never wrapped round to loud ones",
             program="ruzuzaru", args=["-s-200", "c300,-129", "s-40000", "d-99999", "l65535", "m66536,66537",
                                       "o99999999999999999999", "-q"], env=ENV, stdout=b"", exit=0,
             after={INI: default_section(far_levels), BAK: default_section()}, check=card_set_to(far_levels),
             runners=CARD),
        Case(name="numbers of any size in the file: levels kept as -128 and 127, every flag but 0 mutes",
             program="ruzuzaru", env=ENV, files={INI: far_file}, stdout=codec_table(far_read), exit=0,
             after={INI: default_section(far_read)[2:], BAK: far_file}, check=card_set_to(far_read),
             runners=CARD),
        Case(name="channel options without prefix and in upper case", program="ruzuzaru",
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
        Case(name="two options for one channel side: the later one wins", program="ruzuzaru",
             args=["l-5", "l-7,m", "l,e", "-q"], env=ENV, stdout=FORMAT_ERROR, exit=0,
             after={INI: default_section(changed(FACTORY, Line_Left=-7, Line_Right=-5, Line_Right_Mute=0)),
                    BAK: default_section()},
             check=card_set_to(changed(FACTORY, Line_Left=-7, Line_Right=-5, Line_Right_Mute=0)),
             runners=CARD),
        Case(name="invalid words and malformed arguments are reported, the run goes on",
             program="ruzuzaru", args=["-", "--l5", "-5", "-x", "-T", "-synth", "-lx", "-c5,6,7", "-m,"],
             env=ENV,
             stdout=invalid(b"-") + invalid(b"--l5") + invalid(b"-5") + invalid(b"-x") + invalid(b"-T") +
             illegal(b"ynth") +
             b'"x" is an invalid argument. Valid arguments are e (Enable) and m (Mute).\r\n' +
             illegal(b"6,7") + FORMAT_ERROR * 2 +
             codec_table(changed(FACTORY, CD_Left=5)),
             exit=0, after={INI: default_section(changed(FACTORY, CD_Left=5)), BAK: default_section()},
             runners=CARD),
        # The option table ends at "S": the letter after it is a word like any other.
        Case(name="the letter one past the last option is an invalid argument", program="ruzuzaru",
             args=["t", "-T", "/t", "-q"], env=ENV, stdout=invalid(b"t") + invalid(b"-T") + invalid(b"/t"), exit=0,
             after={INI: default_section(), BAK: default_section()}, runners=CARD),
        # The words come from one command tail split at blanks, on the host as
        # under DOS: an empty argument vanishes, one holding a blank is two words.
        Case(name="the command line is split at blanks as DOS splits it", program="ruzuzaru",
             args=["", "-l5 -q", ""], env=ENV, stdout=b"", exit=0,
             after={INI: default_section(changed(FACTORY, Line_Left=5, Line_Right=5)), BAK: default_section()},
             check=card_set_to(changed(FACTORY, Line_Left=5, Line_Right=5)), runners=CARD),
        Case(name="a file without the section gets it appended, then the update", program="ruzuzaru",
             args=["-q", "c-3"], env=ENV, files={INI: b"[Other]\r\nA=1"},
             stdout=b"", exit=0,
             after={INI: b"[Other]\r\nA=1\r\n[DOS Levels]\r\n" + entries(changed(FACTORY, CD_Left=-3, CD_Right=-3)),
                    BAK: b"[Other]\r\nA=1" + default_section()},
             runners=CARD),
        # Behind the Ctrl-Z the section would stay unread for ever: it goes
        # where the text ends.
        Case(name="a file ending at a Ctrl-Z gets the section where its text ends", program="ruzuzaru",
             args=["-q"], env=ENV, files={INI: b"[Other]\r\nA=1\r\n\x1a" + b"j" * 600}, stdout=b"", exit=0,
             after={INI: b"[Other]\r\nA=1\r\n" + default_section(), BAK: b"[Other]\r\nA=1\r\n" + default_section()},
             check=card_set_to(FACTORY), runners=CARD),
        Case(name="an incomplete section: missing keys appended, empty lines dropped", program="ruzuzaru",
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
        Case(name="the ZER board: its message and exit code 0, nothing else", program="ruzuzaru",
             args=["-h", "l-5"], env=dict(ENV, VCARD="rev=30"), stdout=ZER, exit=0,
             check=mixer_untouched, runners=CARD),
        Case(name="no card: its message and exit code 1", program="ruzuzaru", args=["-q"],
             env=dict(ENV, VCARD="none"), stdout=NOT_FOUND, exit=1, check=mixer_untouched,
             runners=CARD),
        Case(name="no card at the port in ULTRASND", program="ruzuzaru", env=NO_CARD_ENV,
             stdout=NOT_FOUND, exit=1, check=mixer_untouched),
        Case(name="ULTRASND unset: no card", program="ruzuzaru",
             env=without(ENV, "ULTRASND"), stdout=NOT_FOUND, exit=1,
             check=mixer_untouched),
        Case(name="an unknown board: its message and exit code 1", program="ruzuzaru",
             env=dict(ENV, VCARD="rev=40"), stdout=UNKNOWN, exit=1, check=mixer_untouched,
             runners=CARD),
        Case(name="windir set: refused before the card is probed, even for help", program="ruzuzaru",
             args=["-h"], env=dict(ENV, windir="C:\\WINDOWS"), stdout=WINDOWS, exit=1,
             check=no_port_access, files={"WINENV.EXE": winenv()},
             commands=["C:\\WINENV.EXE windir=C:\\WINDOWS D:\\RUZUZARU.EXE -h > D:\\OUT.TXT"]),
        Case(name="windir set with an empty value counts", program="ruzuzaru", env=dict(ENV, windir=""),
             stdout=WINDOWS, exit=1, check=no_port_access, runners=CARD),
        Case(name="WINDIR in upper case is not Windows", program="ruzuzaru", args=["-q"],
             env=dict(NO_CARD_ENV, WINDIR="C:\\WINDOWS"), stdout=NOT_FOUND, exit=1),
        # A variable whose name only begins with one the tool reads counts as
        # unset.
        Case(name="windirx set, windir not: not Windows", program="ruzuzaru", env=dict(NO_CARD_ENV, windirx="1"),
             stdout=NOT_FOUND, exit=1, files={"WINENV.EXE": winenv()},
             commands=["C:\\WINENV.EXE windirx=1 D:\\RUZUZARU.EXE > D:\\OUT.TXT"]),
        Case(name="ULTRASNDX in place of ULTRASND: no card", program="ruzuzaru",
             env=dict(without(ENV, "ULTRASND"), ULTRASNDX=ENV["ULTRASND"]), stdout=NOT_FOUND, exit=1,
             check=mixer_untouched),
        Case(name="ULTRADIRX in place of ULTRADIR: its message, no file", program="ruzuzaru",
             env=dict(without(ENV, "ULTRADIR"), ULTRADIRX="C:\\ULTRASND"), stdout=NO_ULTRADIR, exit=1,
             check=mixer_untouched, runners=CARD),
        Case(name="ULTRADIR unset: its message and exit code 1, no file", program="ruzuzaru",
             env=without(ENV, "ULTRADIR"), stdout=NO_ULTRADIR, exit=1,
             check=mixer_untouched, runners=CARD),
        Case(name="ultradir in lower case does not count", program="ruzuzaru",
             env=dict(without(ENV, "ULTRADIR"), ultradir="C:\\ULTRASND"),
             stdout=NO_ULTRADIR, exit=1, runners=CARD),
        # Without a card the probe's message comes first, in DOS as on the host.
        Case(name="ULTRADIR unset and no card: the probe's message", program="ruzuzaru",
             env=without(NO_CARD_ENV, "ULTRADIR"), stdout=NOT_FOUND, exit=1),
    ] + [
        Case(name="ULTRADIR=%s, longer than 66 characters: refused, nothing written" % ultradir, program="ruzuzaru",
             env=dict(ENV, ULTRADIR=ultradir), files={DEEP + "\\KEEP": b"x"},
             stdout=LONG_ULTRADIR, exit=1, check=mixer_untouched, runners=CARD)
        for ultradir in ("C:\\" + DEEP + "B", "C:\\" + DEEP + "B\\")
    ] + [
        # A separator at ULTRADIR's end is not doubled (DOS reads C:\\\\ as a
        # network name) and does not count against the 66 characters.
        Case(name="ULTRADIR=%s: the settings file in that directory" % ultradir, program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRADIR=ultradir), files={at + "RUZUZARU.INI": mine_file}, stdout=b"", exit=0,
             after={at + "RUZUZARU.BAK": mine_file}, check=card_set_to(mine), runners=CARD)
        for ultradir, at in (("C:\\", ""), ("C:\\ULTRASND\\", DIR + "\\"), ("C:\\" + DEEP + "\\", DEEP + "\\"))
    ] + [
        Case(name="ULTRADIR of 66 characters is taken", program="ruzuzaru", args=["-q"],
             env=dict(ENV, ULTRADIR="C:\\" + DEEP), files={DEEP + "\\KEEP": b"x"}, stdout=b"", exit=0,
             after={DEEP + "\\RUZUZARU.INI": default_section(), DEEP + "\\RUZUZARU.BAK": default_section()},
             runners=CARD),
        # ------------------------------------------------ file failures
        Case(name="a read-only RUZUZARU.BAK: the update is not made", program="ruzuzaru", args=["-q", "l5"],
             env=ENV, files={INI: mine_file, BAK: b"older"}, attrs={BAK: 0x21}, stdout=NOT_SAVED, exit=0,
             check=card_set_to(changed(mine, Line_Left=5, Line_Right=5))),
        Case(name="a directory that is not there: nothing created, nothing saved", program="ruzuzaru",
             args=["-q"], env=dict(ENV, ULTRADIR="C:\\NOWHERE"), stdout=CANNOT_CREATE + NOT_SAVED, exit=0,
             check=card_set_to(SELECTION), runners=CARD),
        Case(name="a full disk during the update: the file as it was, no backup", program="ruzuzaru",
             args=["-q", "l5"], env=dict(ENV, DOS_FAULTS="diskfull=100"), files={INI: mine_file, BAK: b"older"},
             stdout=NOT_SAVED, exit=0, after={BAK: None},
             check=card_set_to(changed(mine, Line_Left=5, Line_Right=5))),
        Case(name="the new file cannot be created: the backup goes back into place", program="ruzuzaru",
             args=["-q"], env=dict(ENV, DOS_FAULTS="create:RUZUZARU.INI=4"), files={INI: mine_file},
             stdout=NOT_SAVED, exit=0),
        Case(name="closing the new file fails: the backup goes back into place", program="ruzuzaru",
             args=["-q"], env=dict(ENV, DOS_FAULTS="close:RUZUZARU.INI#2=5"), files={INI: mine_file},
             stdout=NOT_SAVED, exit=0),
        Case(name="reading the backup fails: the backup goes back into place", program="ruzuzaru",
             args=["-q"], env=dict(ENV, DOS_FAULTS="read:RUZUZARU.BAK=5"), files={INI: mine_file},
             stdout=NOT_SAVED, exit=0),
        Case(name="the rename fails: the file stays", program="ruzuzaru", args=["-q"],
             env=dict(ENV, DOS_FAULTS="rename:RUZUZARU.INI=5"), files={INI: mine_file, BAK: b"older"},
             stdout=NOT_SAVED, exit=0, after={BAK: None}),
        # The section may lie in the part that was not read: the file is
        # left as it was, and the update writes nothing over it.
        Case(name="a read error while loading: the file as it was, nothing saved", program="ruzuzaru",
             args=["-q", "l5"], env=dict(ENV, DOS_FAULTS="read:RUZUZARU.INI#2=5"),
             files={INI: b"[Other]\n" + b";" * 200 + b"\n" + mine_file, BAK: b"older"},
             stdout=NOT_SAVED, exit=0, check=card_set_to(changed(SELECTION, Line_Left=5, Line_Right=5))),
    ] + settings_survive(mine, mine_file)


def settings_survive(mine, mine_file):
    """The user's levels through every path, each run followed by the next
    one on the files it left."""
    typed = changed(mine, Line_Left=5, Line_Right=5)
    nul_file = b"[DOS Levels]\r\n\x00x\r\n" + entries(mine) + b"[Other]\r\nA=1\x00B=2\r\n"
    nul_updated = b"[DOS Levels]\r\n\x00x\r\n" + entries(mine) + b"\r\n[Other]\r\nA=1\x00B=2\r\n"
    bracket_file = b"[DOS Levels]\r\n; see [notes\r\n" + entries(mine) + b"\r\n[Other]\r\n"
    # A user who protected the file wants exactly its levels.
    # QUILLON.BAT runs RUZUZARU -q at every start: nothing to say when the
    # run changed nothing.
    read_only = Case(name="a read-only RUZUZARU.INI is read and left alone, nothing said", program="ruzuzaru",
                     env=ENV, files={INI: mine_file, BAK: b"older"}, attrs={INI: 0x21},
                     stdout=codec_table(mine), exit=0, check=card_set_to(mine), runners=CARD)
    # DOS answers a critical error failed by the tool's own handler with the
    # open's ordinary code, access denied, as for a read-only file.
    not_ready = Case(name="a drive not ready at the open of RUZUZARU.INI: not taken for a read-only file",
                     program="ruzuzaru", args=["-q", "l5"], env=dict(ENV, DOS_FAULTS="open:RUZUZARU.INI#1=critical2"),
                     files={INI: mine_file, BAK: b"older"}, stdout=CANNOT_CREATE + NOT_SAVED, exit=0,
                     check=card_set_to(changed(SELECTION, Line_Left=5, Line_Right=5)), runners=CARD)
    # An accidental delete, or the double failure below.
    restored = Case(name="no RUZUZARU.INI beside RUZUZARU.BAK: made from the backup", program="ruzuzaru",
                    args=["-q"], env=ENV, files={BAK: mine_file}, stdout=RESTORED, exit=0,
                    after={INI: mine_file}, check=card_set_to(mine), runners=CARD)
    double_failure = Case(name="the backup cannot be put back: the message says where the settings are",
                          program="ruzuzaru", args=["-q", "l5"],
                          env=dict(ENV, DOS_FAULTS="diskfull=100,rename:RUZUZARU.BAK=5"), files={INI: mine_file},
                          stdout=KEPT_IN_BACKUP, exit=0, after={INI: None, BAK: mine_file},
                          check=card_set_to(typed), runners=CARD)
    plain_run = double_failure.then(name="the plain run after the double failure restores RUZUZARU.INI",
                                    env=ENV, args=["-q"], stdout=RESTORED, after={INI: mine_file},
                                    check=card_set_to(mine))
    # An update cut short by a reset leaves RUZUZARU.INI empty on DOS.
    emptied = restored.but(name="an empty RUZUZARU.INI beside RUZUZARU.BAK: made from the backup",
                           files={INI: b"", BAK: mine_file})
    # Only an empty file stands for a missing one: text without the section
    # gets the default section, whatever the backup holds.
    no_levels = Case(name="a RUZUZARU.INI with text but no section beside RUZUZARU.BAK: the section appended",
                     program="ruzuzaru", args=["-q"], env=ENV, files={INI: b"[Other]\r\nA=1", BAK: mine_file},
                     stdout=b"", exit=0,
                     after={INI: b"[Other]\r\nA=1\r\n[DOS Levels]\r\n" + entries(FACTORY),
                            BAK: b"[Other]\r\nA=1" + default_section()},
                     check=card_set_to(FACTORY), runners=CARD)
    typed_file = mine_file.replace(entries(mine), entries(typed))
    held_break = Case(name="a Ctrl-Break during the update waits until RUZUZARU.INI is written, then ends the run",
                      program="ruzuzaru", args=["-q", "l5"], env=dict(ENV, DOS_FAULTS="write:RUZUZARU.INI#1=break"),
                      files={INI: mine_file}, stdout=b"", exit=255, after={INI: typed_file, BAK: mine_file},
                      check=card_set_to(typed), runners=CARD)
    unreadable = Case(name="a RUZUZARU.BAK that does not read: kept, no factory file", program="ruzuzaru",
                      args=["-q"], env=dict(ENV, DOS_FAULTS="open:RUZUZARU.BAK=5"), files={BAK: mine_file},
                      stdout=CANNOT_RESTORE + NOT_SAVED, exit=0, check=card_set_to(SELECTION), runners=CARD)
    # Lines are copied byte for byte; a NUL byte ends only what is read.
    nul = Case(name="NUL bytes in RUZUZARU.INI are copied with their lines", program="ruzuzaru", args=["-q"],
               env=ENV, files={INI: nul_file}, stdout=b"", exit=0, after={INI: nul_updated, BAK: nul_file},
               check=card_set_to(mine), runners=CARD)
    bracket = Case(name="a line with one bracket neither ends the section nor moves", program="ruzuzaru",
                   args=["-q"], env=ENV, files={INI: bracket_file}, stdout=b"", exit=0, after={BAK: bracket_file},
                   check=card_set_to(mine), runners=CARD)
    return [
        read_only,
        read_only.then(name="a read-only RUZUZARU.INI, then a change: made on the card, not saved",
                       args=["-q", "l5"], stdout=READ_ONLY, check=card_set_to(typed)),
        read_only.then(name="a read-only RUZUZARU.INI, its own levels typed again: nothing said",
                       args=["-q", "l-5,3"], stdout=b"", check=card_set_to(mine)),
        not_ready,
        not_ready.then(name="a drive not ready at the open of RUZUZARU.INI, the run after", env=ENV, stdout=b"",
                       after={INI: typed_file, BAK: mine_file}, check=card_set_to(typed)),
        restored,
        restored.then(name="no RUZUZARU.INI beside RUZUZARU.BAK, the run after", stdout=b""),
        emptied,
        emptied.then(name="an empty RUZUZARU.INI beside RUZUZARU.BAK, the run after", stdout=b""),
        no_levels,
        held_break,
        held_break.then(name="a Ctrl-Break during the update, the run after", env=ENV, args=["-q"], exit=0,
                        after={BAK: typed_file}),
        double_failure,
        plain_run,
        plain_run.then(name="and the run after that keeps it", stdout=b""),
        unreadable,
        unreadable.but(name="a RUZUZARU.BAK that does not read: the table says no saved settings were read", args=[],
                       stdout=CANNOT_RESTORE + codec_table(SELECTION, FROM_NOWHERE) + NOT_SAVED),
        unreadable.then(name="a RUZUZARU.BAK that reads again: made from it", env=ENV, stdout=RESTORED,
                        after={INI: mine_file}, check=card_set_to(mine)),
        nul,
        nul.then(name="NUL bytes in RUZUZARU.INI, the run after", after={BAK: nul_updated}),
        bracket,
        bracket.then(name="a line with one bracket, the run after"),
    ] + no_room(mine, mine_file) + held_breaks(mine, mine_file)


def no_room(mine, mine_file):
    """A disk that takes no more: one that says so (diskfull), and one behind
    a cache that reports every write as made and keeps only what fit
    (silentfull). Nothing that does not read back whole is trusted, now or
    at a later run; the user's levels stay in RUZUZARU.INI or RUZUZARU.BAK,
    and each run says they were not saved."""
    typed = changed(mine, Line_Left=5, Line_Right=5)
    cases = []
    for room in ("silentfull=0", "silentfull=200"):
        update = Case(name="%s: the update does not read back, RUZUZARU.INI is put back" % room, program="ruzuzaru",
                      args=["-q", "l5"], env=dict(ENV, DOS_FAULTS=room), files={INI: mine_file, BAK: b"older"},
                      stdout=NOT_SAVED, exit=0, after={BAK: None}, check=card_set_to(typed), runners=CARD)
        plain = update.then(name="%s: the plain run after the update" % room, args=["-q"], check=card_set_to(mine))
        cases += [update, plain, plain.then(name="%s: and the plain run after that" % room, check=card_set_to(mine))]
    for room in ("silentfull=0", "diskfull=0"):
        env = dict(ENV, DOS_FAULTS=room)
        restore = Case(name="%s: no room to make RUZUZARU.INI from RUZUZARU.BAK, whose levels are in force" % room,
                       program="ruzuzaru", env=env, files={BAK: mine_file},
                       stdout=CANNOT_CREATE + codec_table(mine, FROM_BAK) + NOT_SAVED, exit=0,
                       check=card_set_to(mine), runners=CARD)
        # What went in of the file is left empty: as good as missing.
        factory = Case(name="%s: no room for the factory RUZUZARU.INI, whose levels are in force" % room,
                       program="ruzuzaru", env=env, stdout=CANNOT_CREATE + codec_table(FACTORY, FROM_FACTORY) + NOT_SAVED,
                       exit=0, after={INI: b""}, check=card_set_to(FACTORY), runners=CARD)
        # The text is cut back to what it was; the backup with the user's
        # levels is not replaced by it.
        append = Case(name="%s: no room for the section appended to RUZUZARU.INI: the file as it was" % room,
                      program="ruzuzaru", args=["-q"], env=env, files={INI: b"[Other]\r\nA=1", BAK: mine_file},
                      stdout=NOT_SAVED, exit=0, check=card_set_to(FACTORY), runners=CARD)
        cases += [
            restore,
            restore.then(name="%s: RUZUZARU.INI made from RUZUZARU.BAK once the disk has room" % room, env=ENV,
                         args=["-q"], stdout=RESTORED, after={INI: mine_file}),
            factory,
            factory.then(name="%s: the factory RUZUZARU.INI made once the disk has room" % room, env=ENV,
                         stdout=codec_table(FACTORY), after={INI: default_section(), BAK: default_section()}),
            append,
        ]
    append_room = next(case for case in cases if case.name.startswith("silentfull=0: no room for the section"))
    cases.append(append_room.but(name="silentfull=20: a part of the section appended is cut off again",
                                 env=dict(ENV, DOS_FAULTS="silentfull=20")))
    return cases


def held_breaks(mine, mine_file):
    """A Ctrl-Break (BREAK=ON lets DOS see it at any call) while the load
    writes RUZUZARU.INI waits until the file is whole; then the run ends
    with 255, before the card is programmed. The runs after it find the
    user's levels."""
    typed = changed(mine, Line_Left=5, Line_Right=5)
    # More than the 512 bytes of the copy's first write before the section.
    long_file = (b";" + b"x" * 299 + b"\r\n") * 2 + mine_file
    restore = Case(name="a Ctrl-Break at the second write of RUZUZARU.INI made from a long RUZUZARU.BAK: made whole",
                   program="ruzuzaru", args=["-q"], env=dict(ENV, DOS_FAULTS="write:RUZUZARU.INI#2=break"),
                   files={BAK: long_file}, stdout=RESTORED, exit=255, after={INI: long_file}, runners=CARD)
    plain = restore.then(name="a Ctrl-Break while RUZUZARU.INI was made, the plain run after", env=ENV, stdout=b"",
                         exit=0, after={BAK: long_file}, check=card_set_to(mine))
    return [
        restore,
        plain,
        plain.then(name="a Ctrl-Break while RUZUZARU.INI was made, then a change saved", args=["-q", "l5"],
                   after={INI: long_file.replace(entries(mine), entries(typed)), BAK: long_file},
                   check=card_set_to(typed)),
        Case(name="a Ctrl-Break while the factory RUZUZARU.INI is written: made whole", program="ruzuzaru",
             args=["-q"], env=dict(ENV, DOS_FAULTS="write:RUZUZARU.INI#1=break"), stdout=b"", exit=255,
             after={INI: default_section()}, runners=CARD),
        Case(name="a Ctrl-Break while the section is appended to RUZUZARU.INI: appended whole", program="ruzuzaru",
             args=["-q"], env=dict(ENV, DOS_FAULTS="write:RUZUZARU.INI#1=break"), files={INI: b"[Other]\r\n"},
             stdout=b"", exit=255, after={INI: b"[Other]\r\n" + default_section()}, runners=CARD),
    ]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
