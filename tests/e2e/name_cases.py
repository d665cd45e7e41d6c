"""File names as DOS reads them, one table of calls played in DOSBox, on the
test PC and through the host backend: how long a name may be, how each part
is cut to 8 + 3, the characters DOS refuses, and the error each broken rule
gives, for create, open, delete, rename and get-attributes alike. The NAMES
program (tests/dos/names.cpp) makes the calls and prints each error code.

Where DOSBox answers otherwise than DOS because of the way it keeps DOS
files in host files, a row says so and carries DOSBox's answer beside ours;
the DOSBox runner holds DOSBox to its own answers, so that the table stays
true to both. So does the FreeDOS kernel (freedos runner) where it answers
otherwise than the stand-ins: it takes longer names than DOS, counted once
".." is taken back and the parts are cut, takes C:\\\\ for C:\\ and answers 2
for a character it refuses. Where the kernels part, the stand-ins give the
stricter answer (a program that works on them works on both): FreeDOS's
refusals of the plus sign, of an extension without a name and of ".." at
the root are theirs too."""

import collections
import sys

import harness
from harness import Case

SCRIPT = "CALLS.TXT"
DEEP = "\\".join("D%07d" % i for i in range(7))  # 62 characters
LEAF = DEEP + "\\EEEEEEEE"                         # 71


Row = collections.namedtuple("Row", "op names answer dosbox freedos")


def row(op, *names, answer, dosbox=None, freedos=None):
    """One call: op (c create, o open, d delete, a attributes, r rename), its
    names, our answer, and DOSBox's and FreeDOS's where they differ."""
    return Row(op, list(names), answer, answer if dosbox is None else dosbox, answer if freedos is None else freedos)


def lengths():
    # At most 79 characters after the drive, counted as given: before the
    # parts are cut and ".." is taken back, trailing dots and spaces included.
    # FreeDOS takes each of them (its files: FREEDOS_AFTER).
    rooted = "C:\\" + LEAF + "\\"   # 75
    return [
        row("c", rooted + "ABCDEF", answer="0"),                       # 81
        row("c", rooted + "ABCDEFG", answer="3", freedos="0"),         # 82
        row("c", rooted + "ABCDEF.", answer="3", freedos="0"),         # 82 with a trailing dot
        row("c", rooted + "ABCDEF ", answer="3", freedos="0"),         # and with a trailing space
        row("c", rooted + "ABCDEFGHIJ", answer="3", freedos="0"),      # 85, cut to 83
        row("c", "\\" + LEAF + "\\ABCDEF", answer="0"),                # 79
        row("c", "\\" + LEAF + "\\ABCDEFG", answer="3", freedos="0"),  # 80
        row("c", LEAF + "\\ABCDEFG", answer="0"),                       # 79
        row("c", LEAF + "\\ABCDEFG.", answer="3", freedos="0"),         # 80
        row("c", "C:" + LEAF + "\\ABCDEFG", answer="0"),                 # 81
        row("c", "C:" + LEAF + "\\ABCDEFGH", answer="3", freedos="0"),   # 82
    ] + [
        # 88 characters to name the file K, 75 once ".." is taken back
        # (FreeDOS opens K, then deletes it).
        row(op, "C:\\" + LEAF + "\\..\\EEEEEEEE\\K", *(["C:\\NEW"] if op == "r" else []), answer="3",
            freedos="0" if op in "od" else "2")
        for op in "odar"
    ]


def cuts():
    return [
        row("c", "ABCDEFGHIJ.TXT", answer="0"),
        row("o", "abcdefgh.txtx", answer="0"),  # the same file
        row("c", "NODOT.", answer="0"),
        row("a", "NODOT", answer="0 20"),
        row("c", "lower.txt", answer="0"),
        row("c", "SP ACE.T X", answer="0"),
        row("c", "TRAIL .TXT ", answer="0"),
        row("c", ".X", answer="2", dosbox="0"),
        row("o", "FOLDER123456\\X.TXT", answer="0"),
        row("o", "DIR.\\FILE.TXT", answer="0"),
        row("o", "DIR/FILE.TXT", answer="0"),
        row("o", "DIR\\\\FILE.TXT", answer="0"),
        # Two separators first, with or without the drive, name a network
        # share, which DOS without a network refuses; DOSBox takes them, and
        # FreeDOS does after a drive.
        row("o", "C:\\\\DIR\\FILE.TXT", answer="3", dosbox="0", freedos="0"),
        row("o", "\\\\DIR\\FILE.TXT", answer="3", dosbox="0", freedos="1"),
        row("a", "C://DIR/FILE.TXT", answer="3", dosbox="0 20", freedos="0 20"),
        # No folder above the root.
        row("o", "\\..\\DIR\\.\\FILE.TXT", answer="3", dosbox="0"),
        row("o", "\\.\\DIR\\.\\FILE.TXT", answer="0"),
        row("o", "C:\\DIR\\..\\DIR\\FILE.TXT", answer="0"),
        row("o", "DIRXXXXXXX\\FILE.TXT", answer="3"),  # DIRXXXXX
    ]


REFUSED = '"*+,:;<=>?[]|\x01\x1f'
# DOSBox lets the host decide on the wildcards and creates host files of
# those names, takes the plus sign, and refuses bytes above 127 (DOS takes
# them: they are the code page's letters), as its host names cannot hold them.
WILDCARDS = "*?"
DOSBOX_TAKES = WILDCARDS + "+"


def characters():
    # FreeDOS answers 2 for such a character in a file's name (3 in a
    # folder's, and for a wildcard), and takes A:B for the file B on its boot
    # floppy.
    return [
        row("c", "A%sB" % c, answer="3", dosbox="0" if c in DOSBOX_TAKES else None,
            freedos="0" if c == ":" else "3" if c in WILDCARDS else "2") for c in REFUSED
    ] + [
        row(op, name, *(["NEW"] if op == "r" else []), answer="3", freedos="3" if name.startswith("D|") else "2")
        for op in "odar" for name in ("DIR\\FI|E.TXT", "D|R\\FILE.TXT", "AB:C")
    ] + [
        row("c", "!#$%&'()", answer="0"),
        row("c", "-@^_`{}~", answer="0"),
        row("c", "A\xe9B", answer="0", dosbox="3"),
    ]


def dots_and_empty():
    return [
        row(op, name, *(["NEW"] if op == "r" else []), answer="2")
        for op in "codar" for name in ("A.B.C", "DIR\\FILE.TXT.", "")
    ] + [
        row("c", "...", answer="2"),
        row("o", "A.B\\FILE.TXT", answer="3"),
    ]


def drives():
    return [
        row("c", "c:x", answer="0"),
        row("o", "C:X", answer="0"),
        row("c", "Q:X", answer="3"),
        row("o", "Q:\\X", answer="3"),
        row("a", "1:X", answer="3"),
    ]


def directories():
    # DOSBox answers 2 where the host refuses to make a file of a folder's
    # name, and gives a folder the archive bit; DOS refuses with 5.
    return [
        row("c", "DIR", answer="5", dosbox="2"),
        row("o", "DIR", answer="5"),
        row("d", "DIR", answer="5", dosbox="2"),
        row("a", "DIR", answer="0 10", dosbox="0 30"),
        row("a", "C:\\", answer="0 10", dosbox="0 30"),
        row("o", "DIR\\FILE.TXT\\X", answer="3"),
    ]


def renames():
    # Renaming onto a name that exists fails and leaves both files: DOS
    # looks at the new name before the old one.
    return [
        row("r", "OLD.TXT", "NEW.TXT", answer="5"),
        row("r", "old.txt", "new.txt", answer="5"),
        row("r", "NOPE.TXT", "NEW.TXT", answer="5", freedos="2"),  # FreeDOS looks at the old name first
        row("r", "OLD.TXT", "OLD.TXT", answer="5"),
        row("r", "OLD.TXT", "DIR", answer="5"),
        row("r", "NOPE.TXT", "FRESH.TXT", answer="2"),
        row("r", "OLD.TXT", "A|B", answer="3", freedos="2"),
        # DOSBox passes on the host's answer for a missing folder.
        row("r", "OLD.TXT", "NOPE\\X.TXT", answer="3", dosbox="2"),
        row("r", "OLD.TXT", "OLDXXXXXXXX.TXTXX", answer="0"),
        row("a", "OLDXXXXX.TXT", answer="0 20"),
    ]


FIXTURE = {"DIR\\FILE.TXT": b"file", "FOLDER12\\X.TXT": b"x", "OLD.TXT": b"old", "NEW.TXT": b"new",
           LEAF + "\\K": b"k"}

GROUPS = [
    ("the length of a name", lengths,
     {LEAF + "\\" + n: b"" for n in ("ABCDEF", "ABCDEFG")}),
    ("each part cut to 8 + 3", cuts,
     {n: b"" for n in ("ABCDEFGH.TXT", "NODOT", "LOWER.TXT", "SPACE.TX", "TRAIL.TXT")}),
    ("characters DOS refuses", characters,
     {n: b"" for n in ("!#$%&'()", "-@^_`{}~", "A\xe9B")}),
    ("dots and empty names", dots_and_empty, {}),
    ("drives", drives, {"X": b""}),
    ("folders", directories, {}),
    ("renames", renames, {"OLD.TXT": None, "OLDXXXXX.TXT": b"old"}),
]

# What DOSBox leaves besides: host files named with the wildcards; no file
# for the byte it refuses.
DOSBOX_AFTER = {"characters DOS refuses": {"A*B": b"", "A?B": b"", "A+B": b"", "A\xe9B": None},
                "each part cut to 8 + 3": {".X": b""}}
# What FreeDOS leaves besides: the longer names, K deleted; and a part ended
# at its first blank, SP ACE.T X made SP.T.
FREEDOS_AFTER = {"the length of a name": {LEAF + "\\ABCDEFGH": b"", LEAF + "\\K": None},
                 "each part cut to 8 + 3": {"SPACE.TX": None, "SP.T": b""}}
OTHERS = {"dosbox": ("DOSBox's", DOSBOX_AFTER), "freedos": ("FreeDOS's", FREEDOS_AFTER)}


def script(rows):
    return "".join("%s\t%s\r\n" % (r.op, "\t".join(r.names)) for r in rows).encode("latin-1")


def host_name(path):
    """A DOS path of the table as the runners spell a file's name."""
    return "".join(chr(0xDC00 + ord(c)) if ord(c) > 127 else c for c in path)


def answers(rows, runner):
    return "".join(getattr(r, runner) + "\r\n" for r in rows).encode()


def case(title, rows, after, runner):
    files = dict(FIXTURE, **{SCRIPT: script(rows)})
    return Case(name="%s [%s answers]" % (title, OTHERS[runner][0] if runner in OTHERS else "DOS's"),
                program="names", args=["C:\\" + SCRIPT], env={}, files=files,
                stdout=answers(rows, runner), exit=0,
                after={host_name(k): v for k, v in after.items()},
                runners=[runner] if runner in OTHERS else ["host", "dosvm"])


def cases():
    listed = []
    for title, make, after in GROUPS:
        rows = make()
        listed.append(case(title, rows, after, "answer"))
        listed += [case(title, rows, dict(after, **others.get(title, {})), runner)
                   for runner, (_, others) in OTHERS.items()]
    return listed


def shown(name):
    """A name of the table for a reader: the long folder as <LEAF>, bytes
    outside printable ASCII as \\xNN."""
    text = "".join(c if " " <= c <= "~" else "\\x%02x" % ord(c) for c in name.replace(LEAF, "<LEAF>"))
    return text or '""'


def table():
    """The table in words, for a reader: each call, DOS's answer as our
    stand-ins give it, and DOSBox's."""
    lines = ["<LEAF> is %s (%d characters)" % (LEAF, len(LEAF)), "",
             "| call | name(s) | stand-ins | DOSBox | FreeDOS |", "|---|---|---|---|---|"]
    for title, make, _ in GROUPS:
        for r in make():
            names = " -> ".join(shown(n) for n in r.names)
            lines.append("| %s | `%s` | %s | %s | %s |" % (r.op, names.replace("|", "\\|"), r.answer,
                                                        *(a + ("" if a == r.answer else " (differs)")
                                                          for a in (r.dosbox, r.freedos))))
    return "\n".join(lines)


if __name__ == "__main__":
    if sys.argv[1:] == ["table"]:
        print(table())
        sys.exit(0)
    sys.exit(harness.main(cases(), sys.argv))
