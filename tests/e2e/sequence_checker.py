"""Random sequences of runs, checked after every run against a model of the
settings files of our own.

A sequence starts from a random state of the card's directory (RUZUZARU.INI
missing, with the user's levels, with text only or empty; RUZUZARU.BAK
missing, with levels or without; either read-only; a stale temporary file
beside them) and makes three to five runs of the two tools, or one to three
runs of the installer, each with zero to three DOS_FAULTS rules drawn from
every call kind, error code, critical error, break and full disk. After
every run it checks what a user relies on:

  - the levels the user last saved are in RUZUZARU.INI or RUZUZARU.BAK, and
    a RUZUZARU.INI with a section holds them (a later run trusts it);
  - RUZUZARU's "not saved" (or "previous version kept") is said exactly when
    the run's levels are not in RUZUZARU.INI;
  - neither settings file holds a half line or a cut section, nor text that
    was never given to it;
  - the card is set to the run's levels unless the run says why not;
  - an update that saved wrote the text the manual describes, and nothing
    at all when that is the text there;
  - the installer's exit code 0 means its three files whole, any other exit
    code leaves them as they were (or, where putting them in place failed,
    as the table of section 3 lists);
  - no DOS handle is left open, no run hangs or ends with a code the manual
    does not list.

What the files should hold comes from the manual (doc/QUILLON.TXT: chapter
7 on RUZUZARU.INI, section 5 on the options, section 3 on the installer),
written down here on its own, not taken from the programs' code nor from the
other case files' expectations. The issue's sequences that once lost levels
or left half files are played first in every slice (--known).

    python3 tests/e2e/sequence_checker.py host|dosvm|both [--seed S] [--count N]
    python3 tests/e2e/sequence_checker.py both --seconds 600   for as long as asked
    python3 tests/e2e/sequence_checker.py dosvm --seed S --count 1 --verbose

A failing run prints its replay: the seed that makes the same sequence again,
and the start files, environment, command lines and DOS_FAULTS of each run,
for a run by hand."""

import argparse
import copy
import multiprocessing
import os
import random
import re
import shutil
import sys
import tempfile
import time

import harness
from card import Card
from expected import codec_registers
from harness import Case

# ---------------------------------------------------------------- the directory

DIR = "ULTRASND"
INI = DIR + "\\RUZUZARU.INI"
BAK = DIR + "\\RUZUZARU.BAK"
# Names a program may write before a file is whole: never trusted, and
# allowed to stay after a failure (the next run that writes removes them).
TEMPORARY = ("RUZUZARU.IN$", "RUVOROZE.EX$", "RUZUZARU.EX$", "QUILLON.BA$")
TOOL_ENV = {"ULTRADIR": "C:\\ULTRASND", "ULTRASND": "220,1,1,11,5", "ULTRA16": "32c,0,0,1,0"}
IW_INI = b"[Resources]\r\nCODECBASE=0x32C\r\n"
REZORA = b"MZ the card's own program"

# ---------------------------------------------------------------- the model of RUZUZARU.INI

SECTION = b"[DOS Levels]"
STEMS = ("Line", "Mic", "CD", "GF1", "Codec", "Output")
SIDES = ("_Left", "_Right", "_Left_Mute", "_Right_Mute")
KEYS = [stem + side for stem in STEMS for side in SIDES]
# The levels a new file starts with: 0 dB everywhere; the inputs (line,
# microphone, CD) muted, the outputs enabled.
FACTORY = tuple(v for stem in STEMS for v in ((0, 0, 1, 1) if stem in ("Line", "Mic", "CD") else (0, 0, 0, 0)))


def section_text(levels):
    return SECTION + b"\r\n" + b"".join(b"%s=%d\r\n" % (k.encode(), v) for k, v in zip(KEYS, levels))


def file_lines(data):
    """The lines as the tools read them: up to a Ctrl-Z, CR LF or LF."""
    data = data.split(b"\x1a")[0]
    return [line.rstrip(b"\r") for line in data.split(b"\n")]


def read_settings(data):
    """(levels or None, what is wrong with the file, its lines outside the
    section): the levels of [DOS Levels], a missing key 0 dB and muted, a
    level held to -128..127, a mute other than 0 counted as 1."""
    wrong = []
    if data and not data.endswith(b"\r\n"):
        wrong.append("ends inside a line")
    lines = file_lines(data)
    if lines and lines[-1] == b"":
        lines.pop()
    found, inside, other = {}, False, []
    seen_section = 0
    for line in lines:
        if b"[" in line and b"]" in line:
            inside = line == SECTION
            seen_section += inside
            if not inside:
                other.append(line)
            continue
        if not inside:
            if line:
                other.append(line)
            continue
        if not line:
            continue
        key, eq, value = line.partition(b"=")
        key = key.decode("latin-1")
        if not eq or key not in KEYS:
            wrong.append("a line %r in the section" % line.decode("latin-1"))
            continue
        if key in found:
            wrong.append("%s twice" % key)
        try:
            number = int(value)
        except ValueError:
            wrong.append("%s=%r" % (key, value.decode("latin-1")))
            continue
        found[key] = (1 if number else 0) if key.endswith("_Mute") else min(max(number, -128), 127)
    if not seen_section:
        return None, wrong, other
    if seen_section > 1:
        wrong.append("%d sections" % seen_section)
    missing = [k for k in KEYS if k not in found]
    if missing:
        wrong.append("a section without %s" % ", ".join(missing[:3]) + (" ..." if len(missing) > 3 else ""))
    return tuple(found.get(k, 1 if k.endswith("_Mute") else 0) for k in KEYS), wrong, other


def differ(got, wanted):
    """got, with the keys where it differs from wanted."""
    if got is None or wanted is None:
        return describe(got)
    return ", ".join("%s=%d (not %d)" % (k, g, w) for k, g, w in zip(KEYS, got, wanted) if g != w)


def updated_text(data, levels):
    """The file the update writes over data: every line as it was, ending
    in CR LF, but the section's keys with the levels, those missing after
    the keys that are there, and no empty lines in the section but one
    before the section that follows it."""
    lines = file_lines(data)
    if lines and lines[-1] == b"":
        lines.pop()
    out, inside, written = [], False, set()

    def rest():
        out.extend(b"%s=%d" % (k.encode(), v) for k, v in zip(KEYS, levels) if k not in written)

    for line in lines:
        if b"[" in line and b"]" in line:
            if inside:
                rest()
                out.append(b"")
            inside = line == SECTION and not written
            out.append(line)
            continue
        if inside:
            key = line.partition(b"=")[0].decode("latin-1")
            if not line:
                continue
            if key in KEYS and b"=" in line:
                line = b"%s=%d" % (key.encode(), levels[KEYS.index(key)])
                written.add(key)
        out.append(line)
    if inside:
        rest()
    return b"".join(line + b"\r\n" for line in out)


def describe(levels):
    if levels is None:
        return "no levels"
    if levels == FACTORY:
        return "the factory levels"
    return " ".join("%s=%d" % (k, v) for k, v, f in zip(KEYS, levels, FACTORY) if v != f)


# The options of RUZUZARU: a channel letter and a value for both sides, or
# two values around a ",". Levels stay inside every board's range so that the
# card gets them as typed.
LETTERS = dict(l="Line", m="Mic", c="CD", s="GF1", d="Codec", o="Output")


def apply_options(levels, words):
    levels = list(levels)
    for word in words:
        letter, value = word[0].lower(), word[1:]
        if letter not in LETTERS:
            continue
        at = KEYS.index(LETTERS[letter] + "_Left")
        sides = value.split(",") if "," in value else [value, value]
        for side, v in enumerate(sides):
            if v in ("e", "m"):
                levels[at + 2 + side] = 1 if v == "m" else 0
            elif v:
                levels[at + side] = int(v)
    return tuple(levels)


# ---------------------------------------------------------------- what the programs say

NOT_SAVED = (b"settings not saved", b"previous version kept in RUZUZARU.BAK")
# A load that could not read the levels says so above the table.
LOAD_FAILED = (b"Error creating RUZUZARU.INI ...", b"Error reading RUZUZARU.INI ...", b"Error reading RUZUZARU.BAK ...")
TOOL_EXITS = {0}
# The installer's two messages that end it early, with exit code 0.
ENDED_EARLY = (b"Sorry, but QUILLON will only work", b"Unable to locate VoduzEdadu CODEC base port")
INSTALLER_EXITS = {0, 2, 3, 4, 5, 30, 101, 150, 152}  # 30: a read short of the end

# ---------------------------------------------------------------- the installer's files

INSTALLED = ("RUVOROZE.EXE", "RUZUZARU.EXE", "QUILLON.BAT")


MANUAL = os.path.join(harness.ROOT, "doc", "QUILLON.TXT")


def quillon_bat(port):
    """QUILLON.BAT as the manual's section 4 prints it (for the port 32C),
    with this port."""
    with open(MANUAL, encoding="utf-8") as f:
        lines = f.read().split("\n")
    at = next(i for i, line in enumerate(lines) if line.startswith("QUILLON.BAT, as QUILLSET writes it")) + 2
    batch = []
    while lines[at].startswith("    "):
        batch.append(lines[at][4:].replace("SET ULTRA16=32c,", "SET ULTRA16=%s," % port.lower()))
        at += 1
    return "".join(line + "\r\n" for line in batch).encode()


def installed_files(port):
    return {DIR + "\\RUVOROZE.EXE": harness.dos_exe("RUVOROZE.EXE"),
            DIR + "\\RUZUZARU.EXE": harness.dos_exe("RUZUZARU.EXE"),
            DIR + "\\QUILLON.BAT": quillon_bat(port)}


# ---------------------------------------------------------------- drawing a sequence

OPS = ("open", "create", "read", "write", "close", "rename", "delete", "attr")
ERRORS = ("2", "3", "4", "5", "critical0", "critical2", "break")


# At most this many rules a run (--rules): 0 plays the sequences without faults.
MOST_RULES = 3


def draw_rules(rng, names, disk_sizes):
    rules = []
    for _ in range(rng.choice((0, 1, 1, 1, 2, 2, 3))):
        kind = rng.random()
        if kind < 0.15:
            rules.append("%s=%d" % (rng.choice(("diskfull", "silentfull")), rng.choice(disk_sizes)))
        elif kind < 0.18:
            rules.append("vector:*=break")
        else:
            nth = rng.choice(("", "", "#1", "#2", "#3", "#5"))
            op = rng.choice(OPS)
            # "file not found" or "path not found" from an open or an
            # attribute query says the file is not there: no program can
            # see through that for a file that is.
            # A read may also end as a success with no byte, short of the
            # file's end or at it.
            error = rng.choice(ERRORS[2:] if op in ("open", "attr") else ERRORS + ("zero",) if op == "read" else ERRORS)
            rules.append("%s:%s%s=%s" % (op, rng.choice(names), nth, error))
    return rules[:MOST_RULES]


def breaks(rules):
    return any(r.endswith("=break") for r in rules)


def draw_levels(rng):
    levels = []
    for stem in STEMS:
        left = rng.randrange(-20, 1)
        right = left if stem == "Mic" else rng.randrange(-20, 1)
        mute = rng.randrange(2)
        levels += [left, right, mute, mute if stem in ("Mic", "Output") else rng.randrange(2)]
    return tuple(levels)


def draw_options(rng):
    words = []
    for _ in range(rng.randrange(1, 4)):
        letter = rng.choice("lmcsdo")
        value = rng.choice(("e", "m", str(rng.randrange(-20, 1))))
        if letter not in "mo" and rng.random() < 0.3:
            value += "," + rng.choice(("e", "m", str(rng.randrange(-20, 1))))
        words.append(letter + value)
    return words


USER_FILE = b";my levels\r\n%s\r\n[Other]\r\nKeep=1\r\n"
NOTES = b";my notes\r\n"
STALE = b"[DOS Levels]\r\nLine_Left=-7\r\nLine_Ri"


def draw_tool_start(rng):
    """The start files, their attributes and the user's levels (None: the
    factory levels are what the user has)."""
    files, attrs, words = {DIR + "\\IW.INI": IW_INI}, {}, []
    mine, older = draw_levels(rng), draw_levels(rng)
    ini = rng.choice(("missing", "levels", "levels", "text only", "empty"))
    bak = rng.choice(("missing", "levels", "levels", "no levels"))
    if ini == "levels":
        files[INI] = USER_FILE % section_text(mine)
    elif ini == "text only":
        files[INI] = NOTES
    elif ini == "empty":
        files[INI] = b""
    if bak == "levels":
        files[BAK] = USER_FILE % section_text(older if ini == "levels" else mine)
    elif bak == "no levels":
        files[BAK] = b";backup notes\r\n[Other]\r\nKeep=2\r\n"
    words.append("RUZUZARU.INI " + ini)
    words.append("RUZUZARU.BAK " + ("with the user's levels" if bak == "levels" and ini != "levels" else
                                    "with older levels" if bak == "levels" else bak))
    for path in (INI, BAK):
        if path in files and rng.random() < 0.15:
            attrs[path] = 0x01
            words.append(path.split("\\")[1] + " read-only")
    if rng.random() < 0.2:
        files[DIR + "\\" + TEMPORARY[0]] = STALE
        words.append("a stale " + TEMPORARY[0])
    user = mine if ini == "levels" or bak == "levels" else None
    return files, attrs, user, words


def draw_tool_runs(rng):
    runs = []
    names = ("RUZUZARU.INI", "RUZUZARU.INI", "RUZUZARU.BAK", TEMPORARY[0], "*")
    for _ in range(rng.randrange(3, 6)):
        program = rng.choice(("ruvoroze", "ruzuzaru", "ruzuzaru"))
        args = [] if program == "ruvoroze" else (["-q"] if rng.random() < 0.4 else []) + \
            (draw_options(rng) if rng.random() < 0.7 else [])
        runs.append((program, args, draw_rules(rng, names, (0, 20, 60, 100, 150, 200, 300, 450, 700))))
    return runs


def draw_installer_start(rng):
    files, attrs, words = {}, {}, []
    port = rng.choice(("32C", "534", "F40"))
    files[DIR + "\\REZORA.EXE"] = REZORA
    files[DIR + "\\IW.INI"] = b"[Resources]\r\nIRQ=5\r\nCODECBASE=0x%s\r\nDMA=1\r\n" % port.encode()
    old = rng.choice(("none", "older", "this version"))
    if old == "older":
        files.update({DIR + "\\" + name: b"MZ an older %s\r\n" % name.encode() * 40 for name in INSTALLED})
    elif old == "this version":
        files.update(installed_files(rng.choice(("32C", "534"))))
    words.append("CODECBASE=0x%s, %s installed" % (port, old))
    if old != "none" and rng.random() < 0.15:
        name = rng.choice(INSTALLED)
        attrs[DIR + "\\" + name] = 0x01
        words.append(name + " read-only")
    if rng.random() < 0.2:
        name = rng.choice(TEMPORARY[1:])
        files[DIR + "\\" + name] = b"MZ half"
        words.append("a stale " + name)
    return files, attrs, port, words


def draw_installer_runs(rng):
    names = INSTALLED + ("IW.INI",) + TEMPORARY[1:] + ("*",)
    whole = 9468 + 8796 + 428
    sizes = (0, 100, 5000, 9468, 9568, 15000, 9468 + 8796, 9468 + 8796 + 100, whole - 1, whole + 20000)
    return [("quillset", [], draw_rules(rng, names, sizes)) for _ in range(rng.randrange(1, 4))]


# Sequences known to have lost levels or left half files, played as they
# are at the start of every slice: (what they start from, their runs).
MINE = (-5, 3, 0, 0, 0, 0, 1, 1, 0, -20, 1, 1, 0, 0, 0, 0, -10, 0, 0, 0, 0, 0, 1, 1)
MY_FILE = USER_FILE % section_text(MINE)
OLD_INSTALL = {DIR + "\\" + name: b"MZ an older %s\r\n" % name.encode() * 40 for name in INSTALLED}


def tools(start, files, runs, attrs={}, user=MINE):
    return dict(kind="tools", files=dict(files, **{DIR + "\\IW.INI": IW_INI}), attrs=attrs, user=user,
                start=[start], runs=runs)


def installer(start, files, runs):
    return dict(kind="installer", port="32C", start=[start], runs=runs,
                files=dict(files, **{DIR + "\\REZORA.EXE": REZORA, DIR + "\\IW.INI": IW_INI}), attrs={})


KNOWN = {
    "unread backup": tools("notes in RUZUZARU.INI, the user's levels in RUZUZARU.BAK", {INI: NOTES, BAK: MY_FILE}, [
        ("ruzuzaru", ["c-3"], ["read:RUZUZARU.BAK#1=critical2"])]),
    "unopened backup": tools("notes in RUZUZARU.INI, the user's levels in RUZUZARU.BAK", {INI: NOTES, BAK: MY_FILE}, [
        ("ruvoroze", [], ["open:RUZUZARU.BAK#1=4"]), ("ruzuzaru", ["-q"], [])]),
    "drive gone in the update": tools("the user's levels in RUZUZARU.INI", {INI: MY_FILE}, [
        ("ruzuzaru", ["c-27"], ["write:RUZUZARU.INI#5=critical2", "delete:RUZUZARU.INI=critical2",
                                "create:RUZUZARU.INI#2=critical2"]),
        ("ruzuzaru", [], []), ("ruzuzaru", ["-q"], [])]),
    "cut copy of the backup": tools("the user's levels in RUZUZARU.BAK alone", {BAK: MY_FILE}, [
        ("ruvoroze", [], ["silentfull=200", "delete:RUZUZARU.INI=5"]), ("ruzuzaru", ["-q"], [])]),
    "cut factory file": tools("no settings files", {}, [
        ("ruvoroze", [], ["diskfull=100", "open:RUZUZARU.INI#3=3"]), ("ruzuzaru", ["-q"], [])], user=None),
    "cut appended section": tools("notes in RUZUZARU.INI, the user's levels in RUZUZARU.BAK", {INI: NOTES, BAK: MY_FILE}, [
        ("ruvoroze", [], ["diskfull=150", "open:RUZUZARU.INI#3=3"]), ("ruzuzaru", ["-q"], [])]),
    "read-only notes": tools("read-only notes in RUZUZARU.INI, the user's levels in RUZUZARU.BAK",
                             {INI: NOTES, BAK: MY_FILE}, [("ruvoroze", [], []), ("ruzuzaru", ["-q"], [])],
                             attrs={INI: 0x01}),
    "part of a tool": installer("an older install", OLD_INSTALL, [
        ("quillset", [], ["diskfull=5000", "delete:RUVOROZE.EXE=critical2"])]),
    "part of the batch file": installer("an older install", OLD_INSTALL, [
        ("quillset", [], ["diskfull=%d" % (9468 + 8796 + 100)])]),
    "reinstall on a full disk": installer("an older install", OLD_INSTALL, [("quillset", [], ["diskfull=100"])]),
    "break, then a failed delete while placing": installer("an older install", OLD_INSTALL, [
        ("quillset", [], ["delete:RUVOROZE.EXE#1=break", "delete:RUZUZARU.EXE=4"])]),
    "break, then a failed rename while placing": installer(
        "an older install, a stale RUZUZARU.EX$", dict(OLD_INSTALL, **{DIR + "\\RUZUZARU.EX$": b"MZ half"}), [
            ("quillset", [], ["read:RUZUZARU.EXE#5=break", "rename:*#3=critical2", "delete:*#1=break"])]),
}


def draw(seed):
    if seed in KNOWN:
        return KNOWN[seed]
    rng = random.Random(seed)
    if rng.random() < 0.75:
        files, attrs, user, words = draw_tool_start(rng)
        return dict(kind="tools", files=files, attrs=attrs, user=user, start=words, runs=draw_tool_runs(rng))
    files, attrs, port, words = draw_installer_start(rng)
    return dict(kind="installer", files=files, attrs=attrs, port=port, start=words, runs=draw_installer_runs(rng))


# ---------------------------------------------------------------- checking a run

def outcome_text(result):
    return result.stdout + b"\n" + result.screen


def file_problems(name, data, given):
    """A settings file a later run trusts: whole lines, a whole section, and
    no lines but those of a file it was given."""
    if data is None or data in given:
        return []
    levels, wrong, other = read_settings(data)
    problems = ["%s %s" % (name, w) for w in wrong]
    if levels is None and data:
        problems.append("%s holds text but no section, and is no file it was given" % name)
    if other and all(other != read_settings(g)[2] for g in given):
        problems.append("%s holds other lines beside the section than any file it was given: %r" % (
            name, b"\\n".join(other)[:80]))
    return problems


def card_set_to(result, levels):
    """Whether the card's CODEC holds these levels: how the test tells the
    levels a run set (the table is not shown with -q). The registers for a
    set of levels are the card's business, taken from the cases'
    expectations; what the files should hold is not."""
    if result.state is None:
        return True
    card = Card(result.state)
    wanted = codec_registers([levels[i:i + 4] for i in range(0, len(KEYS), 4)])
    return all(card.codec(index) == value for index, value in wanted.items())


def check_tool_run(sequence, program, args, rules, before, after, result):
    problems = []
    user = sequence["user"]
    given = [d for p, d in sequence["files"].items() if p in (INI, BAK)]
    ini, bak = after.get(INI.upper()), after.get(BAK.upper())
    for name, data in (("RUZUZARU.INI", ini), ("RUZUZARU.BAK", bak)):
        problems += file_problems(name, data, given)
    ini_levels = read_settings(ini)[0] if ini is not None else None
    bak_levels = read_settings(bak)[0] if bak is not None else None
    # What the next run loads: the section of RUZUZARU.INI, else the levels
    # of RUZUZARU.BAK, else the factory levels.
    kept = ini_levels or bak_levels or FACTORY
    said = outcome_text(result)
    if result.exit not in TOOL_EXITS | ({255} if breaks(rules) else set()):
        problems.append("exit code %s" % result.exit)
    # A load that could not read the levels says so; otherwise the card gets
    # the user's levels and the run's options (a break may end the run
    # before, silently with exit code 0 when DOS's own handler takes it).
    load_failed = any(m in said for m in LOAD_FAILED)
    wanted = apply_options(user or FACTORY, args) if program == "ruzuzaru" else user or FACTORY
    set_as_wanted = card_set_to(result, wanted)
    if program == "ruzuzaru":
        not_saved = [m for m in NOT_SAVED if m in said]
        saved = kept == wanted if breaks(rules) else not not_saved
        if saved and kept != wanted:
            problems.append("nothing said of \"not saved\", but the next run gets other levels than this "
                            "run's: %s" % differ(kept, wanted))
        elif saved:
            sequence["user"] = user = wanted
            if not breaks(rules):
                problems += update_problems(before.get(INI.upper()), before.get(BAK.upper()), ini, bak, wanted,
                                            rules)
        elif not_saved and ini_levels == wanted and set_as_wanted and not load_failed:
            problems.append("said \"%s\", but the run's levels are in RUZUZARU.INI" % not_saved[0].decode())
        if not not_saved and not load_failed and not breaks(rules) and not set_as_wanted:
            problems.append("the card is not set to the run's levels %s, and nothing said" % describe(wanted))
    elif not load_failed and not breaks(rules) and not set_as_wanted:
        problems.append("the card is not set to the user's levels %s, and nothing said" % describe(wanted))
    if user is not None and user not in (ini_levels, bak_levels, kept):
        problems.append("the user's levels (%s) are in neither file: RUZUZARU.INI %s, RUZUZARU.BAK %s" % (
            describe(user), describe(ini_levels), describe(bak_levels)))
    elif ini_levels is not None and ini_levels != (user or FACTORY):
        problems.append("RUZUZARU.INI holds other levels than the user's, and a later run trusts it: %s" %
                        differ(ini_levels, user or FACTORY))
    problems += untouched(before, after, (INI, BAK), rules)
    return problems


def update_problems(ini_before, bak_before, ini, bak, wanted, rules):
    """After an update that saved, from a RUZUZARU.INI that held the section
    already (so that the load wrote nothing): the text it should write, and
    nothing written when that is the text there."""
    if ini_before is None or read_settings(ini_before)[0] is None or read_settings(ini_before)[1]:
        return []
    text = updated_text(ini_before, wanted)
    if ini != text:
        return ["RUZUZARU.INI is not the update of the file before: %r" % (ini or b"")[:200]]
    if text == ini_before and bak != bak_before and not rules:
        return ["the update changed nothing, but RUZUZARU.BAK was written"]
    if text != ini_before and bak != ini_before and not rules:
        return ["RUZUZARU.BAK is not the RUZUZARU.INI of before the update"]
    return []


def untouched(before, after, may_change, rules):
    """Every other file as it was; temporary files may stay, but a run
    without faults that wrote a file leaves none."""
    problems = []
    wrote = any(before.get(p.upper()) != after.get(p.upper()) for p in may_change)
    if wrote and not rules:
        problems += ["%s left after a run without faults" % p for p in sorted(after)
                     if p.rsplit("\\", 1)[-1] in TEMPORARY]
    changing = {p.upper() for p in may_change}
    for path in sorted(set(before) | set(after)):
        if path in changing or path.rsplit("\\", 1)[-1] in TEMPORARY:
            continue
        if before.get(path) != after.get(path):
            problems.append("%s %s" % (path, "removed" if path not in after else "written"))
    return problems


# "Runtime error NNN at SSSS:OOOO.": the step names the file, the operation
# what failed; 0007 deleting the old file, 0008 renaming the new one.
RUNTIME_ERROR = re.compile(rb"Runtime error (\d{3}) at (\d{4}):(\d{4})\.")
STEPS = {b"0006": 0, b"0007": 1, b"0009": 2}


def allowed_installs(before, new, result):
    """The states of the three files an exit code other than 0 may leave.
    Before the files are put in place: the files of before. While they are
    put in place, in their order: those before the failing one new, it old
    (its delete failed) or missing (its rename failed), the rest old. A
    Ctrl-Break there waits until all three are in place."""
    old = [before.get(p.upper()) for p in new]
    new = list(new.values())
    states = [old]
    error = RUNTIME_ERROR.search(outcome_text(result))
    if error and error.group(3) in (b"0007", b"0008") and error.group(2) in STEPS:
        at = STEPS[error.group(2)]
        states += [new[:at] + [it] + old[at + 1:] for it in (old[at], None)]
    if result.exit == 255:
        states.append(new)
    return states


def check_installer_run(sequence, program, args, rules, before, after, result):
    problems = []
    new = installed_files(sequence["port"])
    got = [after.get(p.upper()) for p in new]
    if result.exit not in INSTALLER_EXITS | ({255} if breaks(rules) else set()):
        problems.append("exit code %s" % result.exit)
    if result.exit == 0 and got == [before.get(p.upper()) for p in new] and (
            breaks(rules) or any(m in outcome_text(result) for m in ENDED_EARLY)):
        pass  # ended before it wrote: a break in DOS's own handler, or its own message
    elif result.exit == 0:
        for path, data in new.items():
            if after.get(path.upper()) != data:
                problems.append("exit code 0, but %s %s" % (path, shape(after.get(path.upper()), data)))
    elif got not in allowed_installs(before, new, result):
        for path, data in new.items():
            if before.get(path.upper()) != after.get(path.upper()):
                problems.append("exit code %s, but %s is no longer as before: %s" % (
                    result.exit, path, shape(after.get(path.upper()), data)))
    problems += untouched(before, after, list(new), rules)
    return problems


def shape(got, whole):
    if got is None:
        return "missing"
    if got == whole:
        return "the new file, whole"
    return "%d bytes, not the %d of the file" % (len(got), len(whole))


# ---------------------------------------------------------------- playing a sequence

def rule_text(rules):
    return ",".join(rules)


def replay(seed, runner, sequence, upto):
    env = sequence["env"]
    again = "--known '%s'" % seed if seed in KNOWN else "--seed %d --count 1%s" % (
        seed, "" if MOST_RULES == 3 else " --rules %d" % MOST_RULES)
    lines = ["REPLAY %s on %s: python3 tests/e2e/sequence_checker.py %s %s --verbose" % (
        "the known sequence '%s'" % seed if seed in KNOWN else "seed %d" % seed, runner, runner, again),
             "  start: " + "; ".join(sequence["start"]),
             "  environment: " + " ".join("%s=%s" % kv for kv in env.items())]
    for i, (program, args, rules) in enumerate(sequence["runs"][:upto + 1]):
        lines.append("  run %d: %s%s%s" % (i + 1, "DOS_FAULTS=%s " % rule_text(rules) if rules else "",
                                           program.upper(), "".join(" " + a for a in args)))
    return "\n".join(lines)


def play_sequence(seed, runner, verbose=False):
    """Plays one sequence; returns (runs, rules, None or the failure's text)."""
    sequence = copy.deepcopy(draw(seed))
    sequence["env"] = dict(TOOL_ENV) if sequence["kind"] == "tools" else {"ULTRADIR": "C:\\ULTRASND"}
    check = check_tool_run if sequence["kind"] == "tools" else check_installer_run
    drive = tempfile.mkdtemp(prefix="quillon-seq-")
    rules_seen = 0
    try:
        harness.lay_out(drive, sequence["files"], sequence["attrs"])
        for i, (program, args, rules) in enumerate(sequence["runs"]):
            env = dict(sequence["env"])
            if rules:
                env["DOS_FAULTS"] = rule_text(rules)
            rules_seen += len(rules)
            before = harness.snapshot(drive)
            case = Case(name="run %d" % (i + 1), program=program, args=args, env=env)
            try:
                result = harness.RUNNERS[runner](case, drive)
            except Exception as e:  # a hang (timeout) or a runner that could not start
                return i + 1, rules_seen, replay(seed, runner, sequence, i) + "\n    " + repr(e)
            after = harness.snapshot(drive)
            problems = harness.left_open_problems(result) + check(sequence, program, args, rules, before, after, result)
            if verbose:
                print("run %d: exit %s\n%s" % (i + 1, result.exit, outcome_text(result).decode("latin-1")))
                for path in sorted(after):
                    if before.get(path) != after.get(path):
                        print("  %s now %r" % (path, after[path][:300]))
            if problems:
                return i + 1, rules_seen, replay(seed, runner, sequence, i) + "".join(
                    "\n    " + p for p in problems)
        return len(sequence["runs"]), rules_seen, None
    finally:
        shutil.rmtree(drive, ignore_errors=True)
        shutil.rmtree(harness.card_folder(drive), ignore_errors=True)


def job(task):
    seed, runner = task
    return (seed, runner) + play_sequence(seed, runner)


def main(argv):
    global MOST_RULES
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("runner", choices=("host", "dosvm", "both"))
    parser.add_argument("--seed", type=int, default=1, help="the first sequence's seed")
    parser.add_argument("--count", type=int, default=200, help="sequences per runner")
    parser.add_argument("--seconds", type=float, help="play on from the seed for this long instead")
    parser.add_argument("--known", help="only this known sequence (its name, or \"all\")")
    parser.add_argument("--jobs", type=int, default=min(os.cpu_count() or 2, 8))
    parser.add_argument("--verbose", action="store_true", help="each run's output and files (one job)")
    parser.add_argument("--found", help="append each failure's replay to this file")
    parser.add_argument("--rules", type=int, default=MOST_RULES, help="at most this many fault rules a run")
    options = parser.parse_args(argv[1:])
    MOST_RULES = options.rules
    runners = ("host", "dosvm") if options.runner == "both" else (options.runner,)
    if options.known:
        if options.known != "all" and options.known not in KNOWN:
            parser.error("no known sequence %r: %s" % (options.known, ", ".join(KNOWN)))
        first = list(KNOWN) if options.known == "all" else [options.known]
        options.count, options.seconds = 0, None
    else:
        first = list(KNOWN)  # every slice plays them first
    if options.verbose:
        failed = False
        for runner in runners:
            for seed in first[:1] if options.known else range(options.seed, options.seed + options.count):
                failure = play_sequence(seed, runner, verbose=True)[2]
                failed |= bool(failure)
                print(failure or "%s passed on %s" % (seed, runner))
        return 1 if failed else 0

    start = time.time()
    sequences = runs = rules = 0
    failures = []
    seed = options.seed
    with multiprocessing.Pool(options.jobs) as pool:
        while True:
            if options.seconds is None:
                batch = first + list(range(seed, options.seed + options.count))
            elif time.time() - start < options.seconds:
                batch = first + list(range(seed, seed + options.jobs * 4))
                seed += options.jobs * 4
            else:
                break
            first = []
            for _, runner, made, injected, failure in pool.imap_unordered(
                    job, [(s, runner) for s in batch for runner in runners]):
                sequences += 1
                runs += made
                rules += injected
                if failure:
                    failures.append(failure)
                    print(failure, flush=True)
                    if options.found:
                        with open(options.found, "a") as f:
                            f.write(failure + "\n\n")
            if options.seconds is None:
                break
    print("%d sequences, %d runs, %d fault rules on %s in %.1f minutes: %d failed" % (
        sequences, runs, rules, " and ".join(runners), (time.time() - start) / 60, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
