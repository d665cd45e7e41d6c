"""The manual against the programs: every end-to-end case is played on the
host programs and each line they print (screen and standard output) must be
one the manual's list of messages holds; each message listed must be printed
by some case. The status table and the help screen are screens, not
messages, and are left out of the comparison. The QUILLON.BAT the manual
shows must be the one the installer writes, with its size. The table of what
each board offers has a line for each row of BOARDS (card/boards.h), with
its revisions, its name and its channels, and every line of the manual fits
a screen of 80 columns. The tables of what a failure leaves stand in the code
as its comments."""

import os
import re
import subprocess
import sys
import tempfile

import expected
import harness

sys.path.insert(0, os.path.join(harness.ROOT, "scripts"))
import bench  # noqa: E402  (its reading of card/boards.h)

MANUAL = os.path.join(harness.ROOT, "doc", "QUILLON.TXT")
PLACEHOLDERS = [("NNN", r"\d{3}"), ("SSSS", "[0-9A-F]{4}"), ("OOOO", "[0-9A-F]{4}")]
# Lines of the status table and the help screen.
SCREEN_LINE = re.compile(r"[\xb3\xc0-\xda]|^(Syntax :|Example:|Options:|q {5}|[a-z](m/e|#)| \S)")


def listed_messages():
    """The manual's messages: "  > text" lines, continued by lines indented
    four columns; each as a pattern."""
    messages = []
    lines = open(MANUAL, encoding="utf-8").read().split("\n")
    for i, line in enumerate(lines):
        if not line.startswith("  > "):
            continue
        text = line[4:]
        for more in lines[i + 1:]:
            if not re.match(r"    \S", more):
                break
            text += " " + more[4:]
        pattern = re.escape(text)
        pattern = re.sub(r"<[a-z ]+>", ".*", pattern)
        for word, regex in PLACEHOLDERS:
            pattern = pattern.replace(word, regex)
        messages.append((text, re.compile(pattern + "$")))
    return messages


def printed_lines():
    """Every line the end-to-end cases make the host programs print, and the
    DOS executables on the test PC where only they can play a case (QUILLON.BAT
    among them). The card's own REZORA is not ours, nor the shell's word for
    a program that is not there, nor DOS's ^C as it meets Ctrl-Break: their
    lines are left out."""
    import batch_cases
    import init_cases
    import installer_cases
    import mixer_cases
    lines = set()
    for module in (installer_cases, mixer_cases, init_cases, batch_cases):
        for case in module.cases():
            runner = next((r for r in ("host", "dosvm") if harness.applies(case, r)), None)
            if not runner:
                continue
            drive = tempfile.mkdtemp(prefix="quillon-")
            try:
                harness.lay_out(drive, case.files, case.attrs)
                result = harness.RUNNERS[runner](case, drive)
            finally:
                subprocess.run(["rm", "-rf", drive, harness.card_folder(drive)])
            for output in (result.screen, result.stdout):
                for line in re.split(r"\r\n|\n\r|\n|\r", output.decode("latin-1").replace("^C", "")):
                    if line.strip() and not SCREEN_LINE.search(line):
                        lines.add(line.strip())
    lines.discard(expected.REZORA_LINE.decode().strip())
    lines.discard("Bad command or file name")
    return lines


# Printed only when RUZUZARU.INI loses its section between the load and the
# update, which a run cannot bring about: a load that leaves the file without
# its section stops the update. The unit tests show it.
# The DOS executables alone print the next: their unpacking found too little
# memory, which packer_tests brings about on the test PC.
# No board kind reaches the last: the probe's and the mixer's tables are held
# to one count of kinds at compile time. Both tools still stop with it should
# a selection ever fail.
NOT_REACHED_END_TO_END = {"Error: [DOS Levels] section not present.", "Not enough memory to run this program.",
                          "No mixer driver for board kind <number>: Cannot set mixer."}


def check_messages():
    messages = listed_messages()
    lines = printed_lines()
    problems = ["printed but not in the manual: " + line for line in sorted(lines)
                if not any(pattern.match(line) for _, pattern in messages)]
    problems += ["in the manual but never printed: " + text for text, pattern in messages
                 if text not in NOT_REACHED_END_TO_END and not any(pattern.match(line) for line in lines)]
    return problems


def check_batch_listing():
    """Section 4 shows QUILLON.BAT as the installer writes it for the port 32C,
    indented four columns, and says how many lines and bytes it has."""
    text = open(MANUAL, encoding="utf-8").read()
    listing = re.search(r"\n    (@ECHO OFF\n(?:    .*\n)*?)    (ECHO\.)\n", text)
    if not listing:
        return ["the manual shows no QUILLON.BAT"]
    lines = (listing.group(1) + listing.group(2)).replace("\n    ", "\n").split("\n")
    shown = "".join(line + "\r\n" for line in lines).encode("cp437")
    written = expected.batch(b"32c")
    problems = [] if shown == written else ["the manual's QUILLON.BAT is not the one QUILLSET writes"]
    size = re.search(r"That is (\d+) lines and (\d+) bytes", text)
    stated = (int(size.group(1)), int(size.group(2))) if size else None
    actual = (written.count(b"\r\n"), len(written))
    if stated != actual:
        problems.append("the manual gives QUILLON.BAT (lines, bytes) as %s; it has %s" % (stated, actual))
    return problems


def board_cell(level, mute, minimum, maximum):
    if level == "CONTROL_NONE":
        return "-" if mute == "CONTROL_NONE" else "mute"
    return "%d..%d%s" % (minimum, maximum, "*" if level == "CONTROL_SINGLE" else "")


def check_board_table():
    """The manual's table of boards against card/boards.h, and the manual's
    width."""
    text = open(MANUAL, encoding="utf-8").read()
    problems = ["line %d of the manual is %d columns wide, more than 79" % (number, len(line))
                for number, line in enumerate(text.split("\n"), 1) if len(line) > 79]
    header = next((line for line in text.split("\n") if line.startswith(" Rev.   Board")), None)
    if not header:
        return problems + ["the manual has no table of boards (\" Rev.   Board ...\")"]
    columns = [header.index(name) for name in ("Line", "Mic", "CD", "Synth", "Digital", "Overall")] + [None]
    lines = text.split("\n")
    for kind, name, first, last, _, _, controls in bench.board_table(ranges=True):
        revisions = "%02X" % first if first == last else "%02X-%02X" % (first, last)
        row = next((line for line in lines if line.startswith(" %-7s%s " % (revisions, name))), None)
        if not row:
            problems.append("the manual's table of boards has no line \" %-7s%s\" (%s)" % (revisions, name, kind))
            continue
        cells = [row[columns[i]:columns[i + 1]].strip() for i in range(6)]
        wanted = [board_cell(*channel) for channel in controls] if controls else ["-"] * 6
        if cells != wanted:
            problems.append("the manual's line for the %s shows %s; card/boards.h gives %s" % (name, cells, wanted))
    return problems


# The tables of what a failure leaves, each in the manual and as the comment
# of the code that makes it so: (source, the table's first words, the words
# that follow it in the manual).
STATE_TABLES = [
    (os.path.join("settings", "settings.h"), "What a run leaves, by what failed",
     "Where removing RUZUZARU.IN$ fails as well"),
    (os.path.join("installer", "tool_files.cpp"), "What QUILLSET leaves, by what failed",
     "A temporary file that stays (its delete failed too"),
]


def check_state_tables():
    """Each table, indented two columns in the manual, stands word for word
    in its source as "//" comment lines."""
    text = open(MANUAL, encoding="utf-8").read()
    problems = []
    for source, first, after in STATE_TABLES:
        start, end = text.find("  " + first), text.find(after)
        if start < 0 or end < start:
            problems.append("the manual has no table starting %r" % first)
            continue
        table = [line[2:] for line in text[start:end].rstrip().split("\n")]
        lines = open(os.path.join(harness.ROOT, source), encoding="utf-8").read().split("\n")
        comment = [line[3:] if line.startswith("// ") else line[2:] for line in lines if line.startswith("//")]
        at = next((i for i, line in enumerate(comment) if line == table[0]), None)
        if at is None or comment[at:at + len(table)] != table:
            problems.append("%s does not hold the manual's table %r as its comment" % (source, first))
    return problems


def main():
    problems = check_messages() + check_batch_listing() + check_board_table() + check_state_tables()
    for p in problems:
        print("FAIL " + p)
    print("%d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
