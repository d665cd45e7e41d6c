"""The mixer tool, end to end: its stops before the mixer is touched, its
options and channel arguments, the settings file it loads, creates and
updates with a backup, and the card's registers after each run."""

import os
import sys

import harness
from card import card_set_to, mixer_untouched, no_port_access
from expected import (BAK, CANNOT_CREATE, CANNOT_READ, CANNOT_RESTORE, CARD_ENV, CARD_IW_INI, DEEP, DIR, FACTORY,
                      FORMAT_ERROR, FROM_BAK, FROM_FACTORY, FROM_NOWHERE, HELP, INI, KEPT_IN_BACKUP, KEYS,
                      LONG_ULTRADIR, NO_ULTRADIR, NOT_FOUND, NOT_SAVED, READ_ONLY, RESTORED, SELECTION,
                      ULTRA16_NOT_SET, UNKNOWN, WINDOWS, ZER, changed, codec_table, default_section, entries, illegal,
                      invalid, older_dos_cases, older_processor_cases, saved, without)
from harness import EVERYWHERE, cases_with, dos_exe

ENV = CARD_ENV
# A case of the mixer tool, by default on the default card and so on the
# runners with the virtual card: DOSBox has none (cases that need no card run
# EVERYWHERE, those with faults or attributes where they can be made).
ruzuzaru = cases_with(program="ruzuzaru", env=ENV, runners=["host", "dosvm", "freedos-vm"])
# No card answers at 0x240, on the host nor in DOSBox.
NO_CARD_ENV = dict(ENV, ULTRASND="240,1,1,11,5")


def saved_and_set(levels=FACTORY, file=None, backup=None):
    """The fields of a run that saved the levels and set the card to them:
    from no settings file (as saved() says), or else with file the bytes
    saved and backup those the file held before (unless given, the same:
    nothing is written then, and RUZUZARU.BAK stays as it was)."""
    after = saved(levels) if file is None else {INI: file} if backup is None else {INI: file, BAK: backup}
    return dict(after=after, check=card_set_to(levels))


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
    typed = changed(mine, Line_Left=5, Line_Right=5)
    mine_file = b";my levels\r\n[DOS Levels]\r\n" + entries(mine) + b"\r\n[Other]\r\nKeep=1\r\n"
    far_levels = changed(FACTORY, GF1_Left=-128, GF1_Right=-128, CD_Left=127, CD_Right=-128, Codec_Left=-128,
                         Codec_Right=-128, Line_Left=127, Line_Right=127, Mic_Left=127, Mic_Right=127,
                         Output_Left=127, Output_Right=127)
    # Each number wraps to 0 or -1 in 32 bits, a flag of 256 or 512 to 0 in 8.
    far_file = b"[DOS Levels]\r\n" + entries(changed(
        FACTORY, GF1_Right=4294967295, Codec_Right=-4294967296, Line_Left=-4294967297, Mic_Left=18446744073709551616,
        Line_Left_Mute=256, Line_Right_Mute=512, GF1_Left_Mute=4294967296, Codec_Left_Mute=-4294967296))
    far_read = changed(FACTORY, GF1_Right=127, Codec_Right=-128, Line_Left=-128, Mic_Left=127,
                       Line_Left_Mute=1, Line_Right_Mute=1, GF1_Left_Mute=1, Codec_Left_Mute=1)
    incomplete_file = b"[DOS Levels]\nGF1_Left=-4\n\n; note\nLine_Left=2\n[Next]\nx\n"
    incomplete_read = changed(SELECTION, GF1_Left=-4, Line_Left=2)
    return [
        # ------------------------------------------------ normal runs
        ruzuzaru(name="no arguments: the file is created, the table shown, the card programmed",
                 stdout=codec_table(FACTORY), exit=0, **saved_and_set()),
        ruzuzaru(name="the settings of an existing file are shown, programmed and written back",
                 files={INI: mine_file, BAK: b"older"}, stdout=codec_table(mine), exit=0,
                 **saved_and_set(mine, mine_file)),
        ruzuzaru(name="-q prints nothing and still programs the card and saves", args=["-q"], stdout=b"", exit=0,
                 **saved_and_set()),
        ruzuzaru(name="help given twice is printed twice, with no table", args=["-h", "/?"], stdout=HELP + HELP,
                 exit=0, **saved_and_set()),
        ruzuzaru(name="h, /H and -? are help as well; -help acts as -h", args=["h", "/H", "-?", "-help"],
                 stdout=HELP * 4, exit=0, after=saved()),
        ruzuzaru(name="help first, then the line input set", args=["-h", "-l-5"], stdout=HELP, exit=0,
                 **saved_and_set(changed(FACTORY, Line_Left=-5, Line_Right=-5))),
        # However many digits: -40000 is not 25536 (its low 16 bits), 66536
        # not the 1000 that enables nor 66537 the 1001 that mutes.
        ruzuzaru(name="levels typed far out of range are kept as -128 and 127, never wrapped round to loud ones",
                 args=["-s-200", "c300,-129", "s-40000", "d-99999", "l65535", "m66536,66537",
                       "o99999999999999999999", "-q"], stdout=b"", exit=0, **saved_and_set(far_levels)),
        ruzuzaru(name="numbers of any size in the file: levels kept as -128 and 127, every flag but 0 mutes",
                 files={INI: far_file}, stdout=codec_table(far_read), exit=0,
                 **saved_and_set(far_read, default_section(far_read)[2:], far_file)),
        ruzuzaru(name="channel options without prefix and in upper case",
                 args=["-L-5", "s-9,e", "/DM,-20", "me", "oM", "c,12", "-quiet"], stdout=FORMAT_ERROR, exit=0,
                 **saved_and_set(changed(FACTORY, Line_Left=-5, Line_Right=-5, GF1_Left=-9, GF1_Right_Mute=0,
                                         Codec_Left_Mute=1, Codec_Right=-20, Mic_Left_Mute=0, Mic_Right_Mute=0,
                                         Output_Left_Mute=1, Output_Right_Mute=1, CD_Right=12))),
        ruzuzaru(name="two options for one channel side: the later one wins", args=["l-5", "l-7,m", "l,e", "-q"],
                 stdout=FORMAT_ERROR, exit=0,
                 **saved_and_set(changed(FACTORY, Line_Left=-7, Line_Right=-5, Line_Right_Mute=0))),
        ruzuzaru(name="invalid words and malformed arguments are reported, the run goes on",
                 args=["-", "--l5", "-5", "-x", "-T", "-synth", "-lx", "-c5,6,7", "-m,"],
                 stdout=invalid(b"-") + invalid(b"--l5") + invalid(b"-5") + invalid(b"-x") + invalid(b"-T") +
                 illegal(b"ynth") +
                 b'"x" is an invalid argument. Valid arguments are e (Enable) and m (Mute).\r\n' +
                 illegal(b"6,7") + FORMAT_ERROR * 2 +
                 codec_table(changed(FACTORY, CD_Left=5)),
                 exit=0, after=saved(changed(FACTORY, CD_Left=5))),
        # The option table ends at "S": the letter after it is a word like any other.
        ruzuzaru(name="the letter one past the last option is an invalid argument", args=["t", "-T", "/t", "-q"],
                 stdout=invalid(b"t") + invalid(b"-T") + invalid(b"/t"), exit=0, after=saved()),
        # The words come from one command tail split at blanks, on the host as
        # under DOS: an empty argument vanishes, one holding a blank is two words.
        ruzuzaru(name="the command line is split at blanks as DOS splits it", args=["", "-l5 -q", ""], stdout=b"",
                 exit=0, **saved_and_set(changed(FACTORY, Line_Left=5, Line_Right=5))),
        ruzuzaru(name="a file without the section gets it appended, then the update", args=["-q", "c-3"],
                 files={INI: b"[Other]\r\nA=1"}, stdout=b"", exit=0,
                 after={INI: b"[Other]\r\nA=1\r\n[DOS Levels]\r\n" + entries(changed(FACTORY, CD_Left=-3, CD_Right=-3)),
                        BAK: b"[Other]\r\nA=1" + default_section()}),
        # Behind the Ctrl-Z the section would stay unread for ever: it goes
        # where the text ends.
        ruzuzaru(name="a file ending at a Ctrl-Z gets the section where its text ends", args=["-q"],
                 files={INI: b"[Other]\r\nA=1\r\n\x1a" + b"j" * 600}, stdout=b"", exit=0,
                 **saved_and_set(FACTORY, b"[Other]\r\nA=1\r\n" + default_section())),
        ruzuzaru(name="an incomplete section: missing keys appended, empty lines dropped", args=["-q"],
                 files={INI: incomplete_file}, stdout=b"", exit=0,
                 **saved_and_set(incomplete_read,
                                 b"[DOS Levels]\r\nGF1_Left=-4\r\n; note\r\nLine_Left=2\r\n" +
                                 entries(incomplete_read, [k for k in KEYS if k not in ("GF1_Left=", "Line_Left=")]) +
                                 b"\r\n[Next]\r\nx\r\n",
                                 incomplete_file)),
        # ------------------------------------------------ stops
        ruzuzaru(name="the ZER board: its message and exit code 0, nothing else", args=["-h", "l-5"],
                 env=dict(ENV, VCARD="rev=30"), stdout=ZER, exit=0, check=mixer_untouched),
        ruzuzaru(name="no card: its message and exit code 1", args=["-q"], env=dict(ENV, VCARD="none"),
                 stdout=NOT_FOUND, exit=1, check=mixer_untouched, runners=["host", "dosvm", "freedos"]),
        ruzuzaru(name="no card at the port in ULTRASND", env=NO_CARD_ENV, stdout=NOT_FOUND, exit=1,
                 check=mixer_untouched, runners=EVERYWHERE),
        ruzuzaru(name="ULTRASND unset: no card", env=without(ENV, "ULTRASND"), stdout=NOT_FOUND, exit=1,
                 check=mixer_untouched, runners=EVERYWHERE),
        ruzuzaru(name="an unknown board: its message and exit code 1", env=dict(ENV, VCARD="rev=40"), stdout=UNKNOWN,
                 exit=1, check=mixer_untouched),
        ruzuzaru(name="windir set: refused before the card is probed, even for help", args=["-h"],
                 env=dict(ENV, windir="C:\\WINDOWS"), stdout=WINDOWS, exit=1, check=no_port_access,
                 files={"WINENV.EXE": winenv()},
                 commands=["C:\\WINENV.EXE windir=C:\\WINDOWS D:\\RUZUZARU.EXE -h > D:\\OUT.TXT"], runners=EVERYWHERE),
        ruzuzaru(name="windir set with an empty value counts", env=dict(ENV, windir=""), stdout=WINDOWS, exit=1,
                 check=no_port_access),
        ruzuzaru(name="WINDIR in upper case is not Windows", args=["-q"], env=dict(NO_CARD_ENV, WINDIR="C:\\WINDOWS"),
                 stdout=NOT_FOUND, exit=1, runners=EVERYWHERE),
        # A variable whose name only begins with one the tool reads counts as
        # unset.
        ruzuzaru(name="windirx set, windir not: not Windows", env=dict(NO_CARD_ENV, windirx="1"), stdout=NOT_FOUND,
                 exit=1, files={"WINENV.EXE": winenv()},
                 commands=["C:\\WINENV.EXE windirx=1 D:\\RUZUZARU.EXE > D:\\OUT.TXT"], runners=EVERYWHERE),
        ruzuzaru(name="ULTRASNDX in place of ULTRASND: no card",
                 env=dict(without(ENV, "ULTRASND"), ULTRASNDX=ENV["ULTRASND"]), stdout=NOT_FOUND, exit=1,
                 check=mixer_untouched, runners=EVERYWHERE),
        ruzuzaru(name="ULTRADIRX in place of ULTRADIR: its message, no file",
                 env=dict(without(ENV, "ULTRADIR"), ULTRADIRX="C:\\ULTRASND"), stdout=NO_ULTRADIR, exit=1,
                 check=mixer_untouched),
        ruzuzaru(name="ULTRADIR unset: its message and exit code 1, no file", env=without(ENV, "ULTRADIR"),
                 stdout=NO_ULTRADIR, exit=1, check=mixer_untouched),
        ruzuzaru(name="ultradir in lower case does not count",
                 env=dict(without(ENV, "ULTRADIR"), ultradir="C:\\ULTRASND"), stdout=NO_ULTRADIR, exit=1),
        # ULTRA16 not set (QUILLON.BAT's SET found the environment full): a
        # line says so before the probe's message, only where the probe found
        # nothing.
        ruzuzaru(name="ULTRA16 unset on the MAX board: its CODEC stays off, the line says why",
                 env=without(ENV, "ULTRA16"), stdout=ULTRA16_NOT_SET + NOT_FOUND, exit=1, check=mixer_untouched),
        ruzuzaru(name="ULTRA16X in place of ULTRA16: not set", env=dict(without(ENV, "ULTRA16"), ULTRA16X="32C"),
                 stdout=ULTRA16_NOT_SET + NOT_FOUND, exit=1, check=mixer_untouched),
        ruzuzaru(name="ULTRA16 unset and no card answers: the line too", env=without(NO_CARD_ENV, "ULTRA16"),
                 stdout=ULTRA16_NOT_SET + NOT_FOUND, exit=1, runners=EVERYWHERE),
        ruzuzaru(name="ULTRA16 unset on an unknown board: only its message", env=dict(without(ENV, "ULTRA16"),
                 VCARD="rev=40"), stdout=UNKNOWN, exit=1, check=mixer_untouched),
        ruzuzaru(name="ULTRA16 unset on an attenuator board: found, nothing said", args=["-q"],
                 env=dict(without(ENV, "ULTRA16"), VCARD="rev=06"), stdout=b"", exit=0, after=saved()),
        # Without a card the probe's message comes first, in DOS as on the host.
        ruzuzaru(name="ULTRADIR unset and no card: the probe's message", env=without(NO_CARD_ENV, "ULTRADIR"),
                 stdout=NOT_FOUND, exit=1, runners=EVERYWHERE),
    ] + [
        ruzuzaru(name="ULTRADIR=%s, longer than 66 characters: refused, nothing written" % ultradir,
                 env=dict(ENV, ULTRADIR=ultradir), files={DEEP + "\\KEEP": b"x"}, stdout=LONG_ULTRADIR, exit=1,
                 check=mixer_untouched)
        for ultradir in ("C:\\" + DEEP + "B", "C:\\" + DEEP + "B\\")
    ] + [
        # A separator at ULTRADIR's end is not doubled (DOS reads C:\\\\ as a
        # network name) and does not count against the 66 characters.
        ruzuzaru(name="ULTRADIR=%s: the settings file in that directory" % ultradir, args=["-q", "l5"],
                 env=dict(ENV, ULTRADIR=ultradir), files={at + "RUZUZARU.INI": mine_file}, stdout=b"", exit=0,
                 after={at + "RUZUZARU.INI": mine_file.replace(entries(mine), entries(typed)),
                        at + "RUZUZARU.BAK": mine_file}, check=card_set_to(typed))
        for ultradir, at in (("C:\\", ""), ("C:\\ULTRASND\\", DIR + "\\"), ("C:\\" + DEEP + "\\", DEEP + "\\"))
    ] + [
        ruzuzaru(name="ULTRADIR of 66 characters is taken", args=["-q"], env=dict(ENV, ULTRADIR="C:\\" + DEEP),
                 files={DEEP + "\\KEEP": b"x"}, stdout=b"", exit=0,
                 after=dict((DEEP + path[len(DIR):], data) for path, data in saved().items())),
        # ------------------------------------------------ file failures
        ruzuzaru(name="a read-only RUZUZARU.BAK: the update is not made", args=["-q", "l5"],
                 files={INI: mine_file, BAK: b"older"}, attrs={BAK: 0x21}, stdout=NOT_SAVED, exit=0,
                 check=card_set_to(changed(mine, Line_Left=5, Line_Right=5))),
        ruzuzaru(name="a directory that is not there: nothing created, nothing saved", args=["-q"],
                 env=dict(ENV, ULTRADIR="C:\\NOWHERE"), stdout=CANNOT_CREATE + NOT_SAVED, exit=0,
                 check=card_set_to(SELECTION)),
        ruzuzaru(name="a full disk during the update: the file and the backup as they were", args=["-q", "l5"],
                 env=dict(ENV, DOS_FAULTS="diskfull=100"), files={INI: mine_file, BAK: b"older"}, stdout=NOT_SAVED,
                 exit=0, check=card_set_to(typed)),
        ruzuzaru(name="the new file cannot be created: the file as it was", args=["-q", "l5"],
                 env=dict(ENV, DOS_FAULTS="create:RUZUZARU.IN$=4"), files={INI: mine_file}, stdout=NOT_SAVED,
                 exit=0),
        ruzuzaru(name="closing the new file fails: the file as it was", args=["-q", "l5"],
                 env=dict(ENV, DOS_FAULTS="close:RUZUZARU.IN$#1=5"), files={INI: mine_file}, stdout=NOT_SAVED,
                 exit=0),
        ruzuzaru(name="the new file does not read back: the file as it was", args=["-q", "l5"],
                 env=dict(ENV, DOS_FAULTS="read:RUZUZARU.IN$=5"), files={INI: mine_file}, stdout=NOT_SAVED,
                 exit=0),
        ruzuzaru(name="the rename to RUZUZARU.BAK fails: the file stays", args=["-q", "l5"],
                 env=dict(ENV, DOS_FAULTS="rename:RUZUZARU.INI=5"), files={INI: mine_file, BAK: b"older"},
                 stdout=NOT_SAVED, exit=0, after={BAK: None}),
        ruzuzaru(name="the rename of the new file fails: the old one renamed back", args=["-q", "l5"],
                 env=dict(ENV, DOS_FAULTS="rename:RUZUZARU.IN$=5"), files={INI: mine_file, BAK: b"older"},
                 stdout=NOT_SAVED, exit=0, after={BAK: None}),
        # The section may lie in the part that was not read: the file is
        # left as it was, and the update writes nothing over it.
        ruzuzaru(name="a read error while loading: the file as it was, nothing saved", args=["-q", "l5"],
                 env=dict(ENV, DOS_FAULTS="read:RUZUZARU.INI#2=5"),
                 files={INI: b"[Other]\n" + b";" * 200 + b"\n" + mine_file, BAK: b"older"},
                 stdout=CANNOT_READ + NOT_SAVED, exit=0,
                 check=card_set_to(changed(SELECTION, Line_Left=5, Line_Right=5))),
        # The FreeDOS kernel ends a read whose sector failed as a success
        # with no byte (the stand-ins' "zero"): no empty file, none made.
        ruzuzaru(name="the first sector of RUZUZARU.INI does not read: the file kept, nothing saved",
                 args=["-q", "l5"], sector="read:" + INI, env=dict(ENV, DOS_FAULTS="read:RUZUZARU.INI=zero"),
                 files={INI: mine_file}, stdout=CANNOT_READ + NOT_SAVED, exit=0,
                 check=card_set_to(changed(SELECTION, Line_Left=5, Line_Right=5))),
    ] + settings_survive(mine, mine_file) + sweep_findings(mine, mine_file)


# A disk that takes no write: every create, write, rename and delete meets a
# write-protected disk.
PROTECTED = "create:*=critical0,write:*=critical0,rename:*=critical0,delete:*=critical0"


def sweep_findings(mine, mine_file):
    """The ways a randomized sweep of faults found to lose the user's levels
    or leave a half file, each as the sweep ran it (its rules, where they
    name the file itself, now meet nothing: it is not written in place) and
    as it would meet the temporary file: the levels stay in RUZUZARU.INI or
    RUZUZARU.BAK, and the runs after find them."""
    notes = b";my notes\r\n"
    cd = changed(FACTORY, CD_Left=-3, CD_Right=-3)
    # A failed read of RUZUZARU.BAK is not a backup without levels: nothing
    # is written, the factory levels are in force and said as such; the next
    # run appends the backup's levels and writes nothing over the backup.
    unread = ruzuzaru(name="sweep: RUZUZARU.BAK unread beside a RUZUZARU.INI without levels: nothing written",
                      args=["c-3"], env=dict(ENV, DOS_FAULTS="read:RUZUZARU.BAK#1=critical2"),
                      files={INI: notes, BAK: mine_file},
                      stdout=CANNOT_RESTORE + codec_table(cd, FROM_FACTORY) + NOT_SAVED, exit=0,
                      check=card_set_to(cd))
    # The drive stops answering from the update's fifth write on.
    stops = "write:%s#5=critical2,delete:%s=critical2,create:%s#2=critical2"
    typed = changed(mine, CD_Left=-27, CD_Right=-27)
    typed_file = mine_file.replace(entries(mine), entries(typed))
    stopped = ruzuzaru(name="sweep: the drive stops in the update: RUZUZARU.INI as it was, the part not trusted",
                       args=["-q", "c-27"], env=dict(ENV, DOS_FAULTS=stops % (("RUZUZARU.IN$",) * 3)),
                       files={INI: mine_file, BAK: b"older"}, stdout=NOT_SAVED, exit=0, check=card_set_to(typed))
    stale = DIR + "\\RUZUZARU.IN$"
    # A read-only RUZUZARU.INI without the section beside the user's
    # RUZUZARU.BAK: the backup's levels, said above the table.
    read_only = ruzuzaru(name="sweep: a read-only RUZUZARU.INI without levels: RUZUZARU.BAK's levels, said so",
                         files={INI: notes, BAK: mine_file}, attrs={INI: 0x21}, stdout=codec_table(mine, FROM_BAK),
                         exit=0, check=card_set_to(mine))
    return [
        unread,
        unread.then(name="sweep: RUZUZARU.BAK unread, the plain run after appends its levels", env=ENV, args=["-q"],
                    stdout=b"", after={INI: notes + b"\r\n[DOS Levels]\r\n" + entries(mine)},
                    check=card_set_to(mine)),
        ruzuzaru(name="sweep: the drive stops in the update, as the sweep named it: written all the same",
                 args=["-q", "c-27"], env=dict(ENV, DOS_FAULTS=stops % (("RUZUZARU.INI",) * 3)),
                 files={INI: mine_file, BAK: b"older"}, stdout=b"", exit=0, **saved_and_set(typed, typed_file, mine_file)),
        # The head and the section's header, as far as it got, stay under
        # the temporary name alone, which no run reads.
        stopped.but(after={stale: b";my levels\r\n[DOS Levels]\r\n"}),
        stopped.then(name="sweep: the drive stopped in the update, the plain run after loads the levels", env=ENV,
                     args=["-q"], stdout=b"", check=card_set_to(mine)),
        stopped.then(name="sweep: the drive stopped in the update, a change after writes over the part", env=ENV,
                     stdout=b"", after={INI: typed_file, BAK: mine_file, stale: None}),
    ] + [
        # A write-protected boot disk: a run that changes nothing says
        # nothing, whether the file is as the update would write it or
        # lacks a key; a change is said not to be saved.
        ruzuzaru(name="a write-protected disk, %s, %s" % (what, "a change: not saved" if args else "no change: silent"),
                 args=["-q"] + args, env=dict(ENV, DOS_FAULTS=PROTECTED), files={INI: data},
                 stdout=NOT_SAVED if args else b"", exit=0, check=card_set_to(changed(levels, **change)))
        for what, data, levels in (("RUZUZARU.INI whole", mine_file, mine),
                                   ("RUZUZARU.INI without a key", mine_file.replace(b"CD_Left=0\r\n", b""),
                                    changed(mine, CD_Left=0, CD_Left_Mute=1)))
        for args, change in (([], {}), (["l5"], dict(Line_Left=5, Line_Right=5)))
    ] + [
        read_only,
        read_only.then(name="sweep: a read-only RUZUZARU.INI without levels, then a change: not saved, said so",
                       args=["-q", "l5"], stdout=READ_ONLY, check=card_set_to(changed(mine, Line_Left=5,
                                                                                       Line_Right=5))),
    ]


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
    read_only = ruzuzaru(name="a read-only RUZUZARU.INI is read and left alone, nothing said",
                         files={INI: mine_file, BAK: b"older"}, attrs={INI: 0x21}, stdout=codec_table(mine), exit=0,
                         check=card_set_to(mine))
    # DOS answers a critical error failed by the tool's own handler with the
    # open's ordinary code, access denied, as for a read-only file.
    not_ready = ruzuzaru(name="a drive not ready at the open of RUZUZARU.INI: not taken for a read-only file",
                         args=["-q", "l5"], env=dict(ENV, DOS_FAULTS="open:RUZUZARU.INI#1=critical2"),
                         files={INI: mine_file, BAK: b"older"}, stdout=CANNOT_CREATE + NOT_SAVED, exit=0,
                         check=card_set_to(changed(SELECTION, Line_Left=5, Line_Right=5)))
    # An accidental delete, or the double failure below.
    restored = ruzuzaru(name="no RUZUZARU.INI beside RUZUZARU.BAK: made from the backup", args=["-q"],
                        files={BAK: mine_file}, stdout=RESTORED, exit=0, after={INI: mine_file},
                        check=card_set_to(mine))
    double_failure = ruzuzaru(name="the backup cannot be put back: the message says where the settings are",
                              args=["-q", "l5"],
                              env=dict(ENV, DOS_FAULTS="rename:RUZUZARU.IN$=5,rename:RUZUZARU.BAK=5"),
                              files={INI: mine_file}, stdout=KEPT_IN_BACKUP, exit=0,
                              after={INI: None, BAK: mine_file}, check=card_set_to(typed))
    plain_run = double_failure.then(name="the plain run after the double failure restores RUZUZARU.INI",
                                    env=ENV, args=["-q"], stdout=RESTORED, after={INI: mine_file},
                                    check=card_set_to(mine))
    # An update cut short by a reset leaves RUZUZARU.INI empty on DOS.
    emptied = restored.but(name="an empty RUZUZARU.INI beside RUZUZARU.BAK: made from the backup",
                           files={INI: b"", BAK: mine_file})
    # Only an empty file stands for a missing one: text without the section
    # (an update cut short, or a hand edit) keeps its text and gets the
    # section, with the backup's levels, which the update would otherwise
    # put the factory levels in place of.
    no_levels = ruzuzaru(name="a RUZUZARU.INI with text but no section beside RUZUZARU.BAK: its levels appended",
                         args=["-q"], files={INI: b"[Other]\r\nA=1", BAK: mine_file}, stdout=b"", exit=0,
                         **saved_and_set(mine, b"[Other]\r\nA=1\r\n[DOS Levels]\r\n" + entries(mine)))
    no_backup_levels = no_levels.but(
        name="a RUZUZARU.INI with text but no section beside a RUZUZARU.BAK without one: the factory section",
        files={INI: b"[Other]\r\nA=1", BAK: b"[Other]\r\nB=2\r\n"},
        **saved_and_set(FACTORY, b"[Other]\r\nA=1\r\n[DOS Levels]\r\n" + entries(FACTORY)))
    typed_file = mine_file.replace(entries(mine), entries(typed))
    held_break = ruzuzaru(name="a Ctrl-Break during the update waits until RUZUZARU.INI is written, then ends the run",
                          args=["-q", "l5"], env=dict(ENV, DOS_FAULTS="write:RUZUZARU.IN$#1=break"),
                          files={INI: mine_file}, stdout=b"", exit=255, **saved_and_set(typed, typed_file, mine_file))
    # Never taken for a backup without levels: nothing written over
    # anything, the factory levels in force and said as such.
    unreadable = ruzuzaru(name="a RUZUZARU.BAK that does not read: kept, no factory file", args=["-q"],
                          env=dict(ENV, DOS_FAULTS="open:RUZUZARU.BAK=5"), files={BAK: mine_file},
                          stdout=CANNOT_RESTORE + NOT_SAVED, exit=0, check=card_set_to(FACTORY))
    # Lines are copied byte for byte; a NUL byte ends only what is read.
    nul = ruzuzaru(name="NUL bytes in RUZUZARU.INI are copied with their lines", args=["-q"], files={INI: nul_file},
                   stdout=b"", exit=0, **saved_and_set(mine, nul_updated, nul_file))
    bracket = ruzuzaru(name="a line with one bracket neither ends the section nor moves", args=["-q"],
                       files={INI: bracket_file}, stdout=b"", exit=0, **saved_and_set(mine, bracket_file))
    return [
        read_only,
        read_only.then(name="a read-only RUZUZARU.INI, then a change: made on the card, not saved",
                       args=["-q", "l5"], stdout=READ_ONLY, check=card_set_to(typed)),
        read_only.then(name="a read-only RUZUZARU.INI, its own levels typed again: nothing said",
                       args=["-q", "l-5,3"], stdout=b"", check=card_set_to(mine)),
        not_ready,
        not_ready.but(name="a drive not ready at the open of RUZUZARU.INI: the table says without saved settings",
                      args=[], stdout=CANNOT_CREATE + codec_table(SELECTION, FROM_NOWHERE) + NOT_SAVED,
                      check=card_set_to(SELECTION)),
        not_ready.then(name="a drive not ready at the open of RUZUZARU.INI, the run after", env=ENV, stdout=b"",
                       **saved_and_set(typed, typed_file, mine_file)),
        restored,
        restored.then(name="no RUZUZARU.INI beside RUZUZARU.BAK, the run after", stdout=b""),
        emptied,
        emptied.then(name="an empty RUZUZARU.INI beside RUZUZARU.BAK, the run after", stdout=b""),
        no_levels,
        no_backup_levels,
        held_break,
        held_break.then(name="a Ctrl-Break during the update, the run after", env=ENV, args=["-q"], exit=0),
        double_failure,
        plain_run,
        plain_run.then(name="and the run after that keeps it", stdout=b""),
        unreadable,
        unreadable.but(name="a RUZUZARU.BAK that does not read: the table says factory settings", args=[],
                       stdout=CANNOT_RESTORE + codec_table(FACTORY, FROM_FACTORY) + NOT_SAVED),
        unreadable.then(name="a RUZUZARU.BAK that reads again: made from it", env=ENV, stdout=RESTORED,
                        after={INI: mine_file}, check=card_set_to(mine)),
        nul,
        nul.then(name="NUL bytes in RUZUZARU.INI, the run after: nothing changed, nothing written"),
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
        update = ruzuzaru(name="%s: the update does not read back, never put in place" % room,
                          args=["-q", "l5"], env=dict(ENV, DOS_FAULTS=room), files={INI: mine_file, BAK: b"older"},
                          stdout=NOT_SAVED, exit=0, check=card_set_to(typed))
        # Nothing to write: nothing to say, full disk or not.
        plain = update.then(name="%s: the plain run after the update" % room, args=["-q"], stdout=b"",
                            check=card_set_to(mine))
        cases += [update, plain, plain.then(name="%s: and the plain run after that" % room, check=card_set_to(mine))]
    for room in ("silentfull=0", "diskfull=0"):
        env = dict(ENV, DOS_FAULTS=room)
        restore = ruzuzaru(name="%s: no room to make RUZUZARU.INI from RUZUZARU.BAK, whose levels are in force" % room,
                           env=env, files={BAK: mine_file},
                           stdout=CANNOT_CREATE + codec_table(mine, FROM_BAK) + NOT_SAVED, exit=0,
                           check=card_set_to(mine))
        # Nothing is put in place: RUZUZARU.INI stays missing.
        factory = ruzuzaru(name="%s: no room for the factory RUZUZARU.INI, whose levels are in force" % room,
                           env=env, stdout=CANNOT_CREATE + codec_table(FACTORY, FROM_FACTORY) + NOT_SAVED, exit=0,
                           check=card_set_to(FACTORY))
        # The text stays as it was; the backup with the user's levels, which
        # are in force, is not replaced by it.
        append = ruzuzaru(name="%s: no room for the section appended to RUZUZARU.INI: the file as it was" % room,
                          args=["-q"], env=env, files={INI: b"[Other]\r\nA=1", BAK: mine_file},
                          stdout=CANNOT_CREATE + NOT_SAVED, exit=0, check=card_set_to(mine))
        cases += [
            restore,
            restore.then(name="%s: RUZUZARU.INI made from RUZUZARU.BAK once the disk has room" % room, env=ENV,
                         args=["-q"], stdout=RESTORED, after={INI: mine_file}),
            factory,
            factory.then(name="%s: the factory RUZUZARU.INI made once the disk has room" % room, env=ENV,
                         stdout=codec_table(FACTORY), after=saved()),
            append,
        ]
    append_room = next(case for case in cases if case.name.startswith("silentfull=0: no room for the section"))
    cases.append(append_room.but(name="silentfull=20: a part of the section appended is never put in place",
                                 env=dict(ENV, DOS_FAULTS="silentfull=20")))
    # Shown, the table says where the levels in force came from.
    cases.append(append_room.but(name="silentfull=0: no room for the section appended: the table says the backup's",
                                 args=[], stdout=CANNOT_CREATE + codec_table(mine, FROM_BAK) + NOT_SAVED))
    return cases


def held_breaks(mine, mine_file):
    """A Ctrl-Break (BREAK=ON lets DOS see it at any call) while the load
    writes RUZUZARU.INI waits until the file is whole; then the run ends
    with 255, before the card is programmed. The runs after it find the
    user's levels."""
    typed = changed(mine, Line_Left=5, Line_Right=5)
    # More than the 512 bytes of the copy's first write before the section.
    long_file = (b";" + b"x" * 299 + b"\r\n") * 2 + mine_file
    restore = ruzuzaru(
        name="a Ctrl-Break at the second write of RUZUZARU.INI made from a long RUZUZARU.BAK: made whole",
        args=["-q"], env=dict(ENV, DOS_FAULTS="write:RUZUZARU.IN$#2=break"), files={BAK: long_file}, stdout=RESTORED,
        exit=255, after={INI: long_file})
    plain = restore.then(name="a Ctrl-Break while RUZUZARU.INI was made, the plain run after", env=ENV, stdout=b"",
                         exit=0, after={BAK: long_file}, check=card_set_to(mine))
    return [
        restore,
        plain,
        plain.then(name="a Ctrl-Break while RUZUZARU.INI was made, then a change saved", args=["-q", "l5"],
                   **saved_and_set(typed, long_file.replace(entries(mine), entries(typed)), long_file)),
        ruzuzaru(name="a Ctrl-Break while the factory RUZUZARU.INI is written: made whole", args=["-q"],
                 env=dict(ENV, DOS_FAULTS="write:RUZUZARU.IN$#1=break"), stdout=b"", exit=255,
                 after={INI: default_section()}),
        ruzuzaru(name="a Ctrl-Break while the section is appended to RUZUZARU.INI: appended whole", args=["-q"],
                 env=dict(ENV, DOS_FAULTS="write:RUZUZARU.IN$#1=break"), files={INI: b"[Other]\r\n"}, stdout=b"",
                 exit=255, after={INI: b"[Other]\r\n" + default_section()}),
        # Once the load's hold is released, a break ends the run as DOS does
        # (return code 0): the fourth call at int 23h is the update's hold
        # reading it, after the card was set and before anything is saved.
        # (Not on the FreeDOS kernel, which looks for Ctrl-Break at no get
        # or set of a vector: init_cases.py's break cases say so too.)
        ruzuzaru(name="a Ctrl-Break after the load's hold was released: DOS ends the run, nothing saved",
                 args=["-q", "l5"], env=dict(ENV, DOS_FAULTS="vector:23#4=break"), files={INI: mine_file},
                 stdout=b"", exit=0, check=card_set_to(typed), runners=["host", "dosvm"]),
    ]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
