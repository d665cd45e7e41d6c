"""The fault matrix: for each program, each file operation it makes and each
failure that can meet that operation, one end-to-end case with the message,
the exit code and the files afterwards. The rows are the table below; the
cases are made from them, and FAULT_MATRIX.md beside this file is the same
table for a reader, checked against the rows on every run:

    python3 tests/e2e/fault_matrix.py host          the cases on one runner
    python3 tests/e2e/fault_matrix.py --write       FAULT_MATRIX.md anew

A failure is injected with DOS_FAULTS on the call it names (see
dosfs/faults.h). A critical error (write-protected disk, drive not
ready) fails the call under every program's own handler with 150 plus its
code, whatever DOS answers in AX."""

import os
import sys

import error_location as at
import expected
import harness
from card import codec_holds
from expected import BAK, DIR, INI
from harness import Case, dos_exe

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "FAULT_MATRIX.md")
RUNNERS = ["host", "dosvm"]

# The failures: how DOS_FAULTS spells each, and the error number the
# installer reports for it.
FAILURES = {
    "file not found": ("2", 2),
    "path not found": ("3", 3),
    "too many open files": ("4", 4),
    "access denied": ("5", 5),
    "disk full": (None, 101),  # diskfull=N: the write comes up short
    # silentfull=N: the same disk behind a cache, every write and close
    # reported as made; a file read back shows it
    "disk full, writes reported as made": (None, 101),
    "write-protected disk": ("critical0", 150),
    "drive not ready": ("critical2", 152),
}
# Which failures can meet which operation.
CAN_MEET = {
    "attr": ["file not found", "path not found", "drive not ready"],
    "open": ["file not found", "path not found", "too many open files", "access denied", "drive not ready"],
    "create": ["path not found", "too many open files", "access denied", "write-protected disk",
               "drive not ready"],
    "read": ["access denied", "drive not ready"],
    "write": ["disk full", "access denied", "write-protected disk", "drive not ready"],
    "close": ["write-protected disk", "drive not ready"],
    "close-read": ["drive not ready"],  # a file only read has nothing to write back
    "rename": ["file not found", "path not found", "access denied", "write-protected disk", "drive not ready"],
    "delete": ["file not found", "path not found", "access denied", "write-protected disk", "drive not ready"],
}


def rule(op, name, failure, nth=None, disk_left=100):
    """The DOS_FAULTS rule that makes the nth such call (every one without
    nth) fail as failure says; a full disk takes disk_left more bytes."""
    error = FAILURES[failure][0]
    if error is None:
        return "%s=%d" % ("diskfull" if failure == "disk full" else "silentfull", disk_left)
    return "%s:%s%s=%s" % ("close" if op == "close-read" else op, name, "" if nth is None else "#%d" % nth, error)


# ---------------------------------------------------------------- what files hold

class Contents:
    """Known file contents and the words the table uses for them."""

    def __init__(self):
        self.names = []

    def add(self, data, words):
        self.names.append((data, words))
        return data

    def describe(self, data):
        for known, words in self.names:
            if known == data:
                return words
        return "%d bytes" % len(data)


CONTENTS = Contents()


def files_afterwards(before, after):
    """The table's words for the files a row leaves, beside those it began
    with: what each holds, or that it is gone."""
    paths = sorted(set(before) | set(after), key=lambda p: p.upper())
    parts = []
    for path in paths:
        name = path.rpartition("\\")[2]
        if name in ("IW.INI", "REZORA.EXE"):
            continue
        if after[path] is None:
            parts.append("%s removed" % name)
            continue
        words = CONTENTS.describe(after[path])
        changed = path not in before or before[path] != after[path]
        parts.append("%s: %s" % (name, words) if changed else "%s as it was" % name)
    return "; ".join(parts) or "nothing written"


# ---------------------------------------------------------------- the installer

def said(report):
    """The installer's report and the line after it, as one cell."""
    return " ".join(report.decode().split("\r\n")).strip()


def installer_rows():
    ruvoroze, ruzuzaru = dos_exe("RUVOROZE.EXE"), dos_exe("RUZUZARU.EXE")
    batch = expected.batch(b"534")
    CONTENTS.add(ruvoroze, "complete")
    CONTENTS.add(ruzuzaru, "complete")
    CONTENTS.add(batch, "complete")
    CONTENTS.add(b"", "empty")
    start = expected.install_folder()
    prefix = b"C:\\ULTRASND"
    found = expected.INSTALL_BANNER + expected.FINDING + b"534h\r\n"
    # The three files in the order they are written, with the step that
    # writes each and the screen up to its "Installing" text.
    targets = [
        ("RUVOROZE.EXE", at.STEP_WRITE_RUVOROZE, ruvoroze, found + expected.installing(prefix + b"\\RUVOROZE.EXE")),
        ("RUZUZARU.EXE", at.STEP_WRITE_RUZUZARU, ruzuzaru,
         found + expected.installing(prefix + b"\\RUVOROZE.EXE") + b"\r\n" +
         expected.installing(prefix + b"\\RUZUZARU.EXE")),
        ("QUILLON.BAT", at.STEP_WRITE_BATCH, batch,
         expected.installed_screen(prefix)[:-len(b"\r\n" + expected.CLOSING)]),
    ]
    rows = []
    # DOS's plain answers mean REZORA.EXE is not there; a drive that does not
    # answer stops the run.
    for failure in CAN_MEET["attr"]:
        number = FAILURES[failure][1]
        stop = number >= 150
        report = expected.error(number, at.STEP_CHECK_REZORA, at.OP_LOOK_UP) if stop else b""
        rows.append(dict(program="quillset", operation="attributes of REZORA.EXE", failure=failure,
                         faults=rule("attr", "REZORA.EXE", failure), files=start,
                         screen=expected.INSTALL_BANNER + (b"" if stop else expected.SORRY), stdout=report,
                         exit=number if stop else 0, after={},
                         message=said(report) if stop else expected.SORRY.decode().strip()))
    for op, operation, code in (("open", "open IW.INI", at.OP_OPEN), ("read", "read IW.INI", at.OP_READ),
                                ("close-read", "close IW.INI", at.OP_CLOSE)):
        for failure in CAN_MEET[op]:
            number = FAILURES[failure][1]
            report = expected.error(number, at.STEP_FIND_CODEC_PORT, code)
            rows.append(dict(program="quillset", operation=operation, failure=failure,
                             faults=rule(op, "IW.INI", failure), files=start,
                             screen=expected.INSTALL_BANNER + expected.FINDING, stdout=report, exit=number, after={},
                             message=said(report)))
    # Each file is written, closed, and read back through a fresh open; a
    # tool file not made whole is removed, the batch file stays as far as it
    # got.
    full = ["disk full", "disk full, writes reported as made"]
    operations = (("create", "create %s", at.OP_OPEN, CAN_MEET["create"]),
                  ("write", "write %s", at.OP_WRITE, CAN_MEET["write"] + full[1:]),
                  ("close", "close %s", at.OP_CLOSE, CAN_MEET["close"]),
                  ("open", "open %s to read it back", at.OP_READ_BACK, CAN_MEET["open"]),
                  ("read", "read %s back", at.OP_READ_BACK, CAN_MEET["read"]),
                  ("close-read", "close %s after reading it back", at.OP_READ_BACK, CAN_MEET["close-read"]))
    written = {}
    disk_used = 0
    disk_shown = []  # the files before, by name: the table does not change with their sizes
    for name, step, payload, screen in targets:
        tool = name.endswith(".EXE")
        for op, operation, code, failures in operations:
            for failure in failures:
                number = FAILURES[failure][1]
                report = expected.error(number, step, at.OP_READ_BACK if failure == full[1] else code)
                after = dict(written)
                if op != "create":
                    after[DIR + "\\" + name] = payload
                if op == "write":
                    kept = payload[:100] if failure in full else b""
                    if kept:
                        CONTENTS.add(kept, "its first 100 bytes")
                    after[DIR + "\\" + name] = kept
                if tool and op != "create":
                    after[DIR + "\\" + name] = None
                faults = rule(op, name, failure, nth=2 if op == "close-read" else None, disk_left=disk_used + 100)
                shown = "`%s`" % faults
                if failure in full and disk_shown:
                    shown = "`%s=N`, N = 100 + the size of %s" % (faults.partition("=")[0], " and ".join(disk_shown))
                rows.append(dict(program="quillset", operation=operation % name, failure=failure,
                                 faults=faults, shown=shown, files=start, screen=screen, stdout=report,
                                 exit=number, after=after, message=said(report)))
        written[DIR + "\\" + name] = payload
        disk_used += len(payload)
        disk_shown.append(name)
    for row in rows:
        row["env"] = expected.INSTALL_ENV
    return rows


# ---------------------------------------------------------------- the two tools

# The user's levels, kept in RUZUZARU.INI, and an older backup.
MINE = expected.changed(expected.FACTORY, Line_Left=-5, Line_Right=3, Line_Left_Mute=0, Line_Right_Mute=0,
                     CD_Right=-20, Codec_Left=-10, Output_Left_Mute=1)
TYPED = expected.changed(MINE, Line_Left=5, Line_Right=5)  # after "l5"


def settings_file(settings):
    return b";my levels\r\n[DOS Levels]\r\n" + expected.entries(settings) + b"\r\n[Other]\r\nKeep=1\r\n"


MINE_FILE = CONTENTS.add(settings_file(MINE), "the user's levels")
TYPED_FILE = CONTENTS.add(settings_file(TYPED), "the user's levels with Line at 5 dB")
OLDER = CONTENTS.add(b"[DOS Levels]\r\nLine_Left=-9\r\n", "the older backup")
DEFAULTS = CONTENTS.add(expected.default_section(), "the default section")
DEFAULTS_TYPED = CONTENTS.add(expected.default_section(expected.changed(expected.FACTORY, Line_Left=5, Line_Right=5)),
                              "the default section with Line at 5 dB")

CANNOT_CREATE = expected.CANNOT_CREATE.rstrip()
CANNOT_RESTORE = expected.CANNOT_RESTORE.rstrip()
NOT_SAVED = expected.NOT_SAVED.rstrip()
READ_ONLY = expected.READ_ONLY.rstrip()
HAS_SETTINGS = {INI: MINE_FILE, BAK: OLDER}
NO_SETTINGS = {}  # the factory file is made
ONLY_BACKUP = {BAK: MINE_FILE}  # RUZUZARU.INI is made from the backup


def lines(*messages):
    return b"".join(m + b"\r\n" for m in messages)


def tool_row(program, operation, failure, faults, files, messages, after, settings, prefix=b""):
    return dict(program=program, operation=operation, failure=failure, faults=faults, files=files,
                stdout=prefix + lines(*messages), exit=0, after=after, check=codec_holds(settings),
                message=" / ".join(m.decode() for m in messages) or "none")


def load_rows(program, typed, saves, prefix):
    """The load of RUZUZARU.INI, both tools alike; typed: the run's own
    change, saves: whether the run ends with the update."""
    rows = []
    not_saved = [NOT_SAVED] if saves else []
    normal_after = {INI: TYPED_FILE, BAK: MINE_FILE} if saves else {}
    created_after = {INI: DEFAULTS_TYPED, BAK: DEFAULTS} if saves else {INI: DEFAULTS}
    selection = expected.changed(expected.SELECTION, Line_Left=5, Line_Right=5) if typed else expected.SELECTION
    for failure in CAN_MEET["open"]:
        if failure == "file not found":
            # DOS says so only when the file is not there: it is made.
            rows.append(tool_row(program, "open RUZUZARU.INI", failure,
                                 rule("open", "RUZUZARU.INI", failure, nth=1), NO_SETTINGS, [], created_after,
                                 expected.changed(expected.FACTORY, Line_Left=5, Line_Right=5) if typed
                                 else expected.FACTORY, prefix))
            continue
        if failure == "access denied":
            # As DOS answers for a read-only file: it is read, and kept.
            rows.append(tool_row(program, "open RUZUZARU.INI", failure, rule("open", "RUZUZARU.INI", failure, nth=1),
                                 HAS_SETTINGS, [READ_ONLY] if saves else [], {}, TYPED if typed else MINE, prefix))
            continue
        rows.append(tool_row(program, "open RUZUZARU.INI", failure, rule("open", "RUZUZARU.INI", failure, nth=1),
                             HAS_SETTINGS, [CANNOT_CREATE] + not_saved, {}, selection, prefix))
    for failure in CAN_MEET["read"]:
        rows.append(tool_row(program, "read RUZUZARU.INI", failure, rule("read", "RUZUZARU.INI", failure),
                             HAS_SETTINGS, not_saved, {}, selection, prefix))
    for failure in CAN_MEET["close-read"]:
        rows.append(tool_row(program, "close RUZUZARU.INI after reading", failure,
                             rule("close-read", "RUZUZARU.INI", failure, nth=1), HAS_SETTINGS, [], normal_after,
                             TYPED if typed else MINE, prefix))
    for failure in CAN_MEET["create"]:
        rows.append(tool_row(program, "create RUZUZARU.INI (none there)", failure,
                             rule("create", "RUZUZARU.INI", failure, nth=1), NO_SETTINGS,
                             [CANNOT_CREATE] + not_saved, {}, selection, prefix))
    for failure in CAN_MEET["write"]:
        # A part of the default section would be read as the user's levels:
        # the file is left empty, as good as missing, and the next run makes
        # it afresh. The factory levels are in force all the same.
        rows.append(tool_row(program, "write RUZUZARU.INI (made afresh)", failure,
                             rule("write", "RUZUZARU.INI", failure, nth=1), NO_SETTINGS, [CANNOT_CREATE] + not_saved,
                             {INI: b""},
                             expected.changed(expected.FACTORY, Line_Left=5, Line_Right=5) if typed else expected.FACTORY,
                             prefix))
    return rows + restore_rows(program, typed, not_saved, prefix)


def restore_rows(program, typed, not_saved, prefix):
    """No RUZUZARU.INI beside the user's RUZUZARU.BAK: when no copy of the
    backup can be made, the backup stays as it was, no factory file is made,
    and the levels come from the backup where it reads."""
    rows = []
    from_backup = TYPED if typed else MINE
    selection = expected.changed(expected.SELECTION, Line_Left=5, Line_Right=5) if typed else expected.SELECTION
    for op, failures in (("open", [f for f in CAN_MEET["open"] if f != "file not found"]),
                         ("read", CAN_MEET["read"])):
        for failure in failures:
            rows.append(tool_row(program, "%s RUZUZARU.BAK (no RUZUZARU.INI)" % op, failure,
                                 rule(op, "RUZUZARU.BAK", failure, nth=1), ONLY_BACKUP,
                                 [CANNOT_RESTORE] + not_saved, {}, selection, prefix))
    for op, failures in (("create", CAN_MEET["create"]), ("write", CAN_MEET["write"]),
                         ("close", CAN_MEET["close"])):
        for failure in failures:
            rows.append(tool_row(program, "%s RUZUZARU.INI from RUZUZARU.BAK" % op, failure,
                                 rule(op, "RUZUZARU.INI", failure, nth=1, disk_left=100), ONLY_BACKUP,
                                 [CANNOT_CREATE] + not_saved, {}, from_backup, prefix))
    return rows


def update_rows():
    """The mixer tool's update: RUZUZARU.INI to RUZUZARU.BAK, the new file,
    and the way back when the new file does not come out whole."""
    rows = []

    def row(operation, failure, faults, messages=(NOT_SAVED,), after=None, files=HAS_SETTINGS):
        rows.append(tool_row("ruzuzaru", operation, failure, faults, files, list(messages),
                             {} if after is None else after, TYPED))

    moved = {BAK: None}  # the old backup went first; RUZUZARU.INI as it was
    put_back = {BAK: None}  # RUZUZARU.INI renamed back into place
    for failure in CAN_MEET["attr"]:
        row("attributes of RUZUZARU.INI", failure, rule("attr", "RUZUZARU.INI", failure))
    for failure in CAN_MEET["delete"]:
        if failure == "file not found":
            # No old backup: the update goes on.
            row("delete RUZUZARU.BAK", failure, rule("delete", "RUZUZARU.BAK", failure), messages=(),
                after={INI: TYPED_FILE, BAK: MINE_FILE}, files={INI: MINE_FILE})
            continue
        row("delete RUZUZARU.BAK", failure, rule("delete", "RUZUZARU.BAK", failure))
    for failure in CAN_MEET["rename"]:
        row("rename RUZUZARU.INI to RUZUZARU.BAK", failure, rule("rename", "RUZUZARU.INI", failure), after=moved)
    for failure in CAN_MEET["open"]:
        row("open RUZUZARU.BAK", failure, rule("open", "RUZUZARU.BAK", failure), after=put_back)
    for failure in CAN_MEET["create"]:
        row("create the new RUZUZARU.INI", failure, rule("create", "RUZUZARU.INI", failure), after=put_back)
    for failure in CAN_MEET["read"]:
        row("read RUZUZARU.BAK", failure, rule("read", "RUZUZARU.BAK", failure), after=put_back)
    for failure in CAN_MEET["write"]:
        row("write the new RUZUZARU.INI", failure, rule("write", "RUZUZARU.INI", failure, disk_left=100),
            after=put_back)
    for failure in CAN_MEET["close"]:
        row("close the new RUZUZARU.INI", failure, rule("close", "RUZUZARU.INI", failure, nth=2), after=put_back)
    for failure in CAN_MEET["close-read"]:
        row("close RUZUZARU.BAK", failure, rule("close-read", "RUZUZARU.BAK", failure), after=put_back)
    # The way back, after a write that failed: what was written goes, the
    # backup is renamed into place; when DOS refuses either, the backup's
    # lines are copied into RUZUZARU.INI.
    copied = {INI: MINE_FILE, BAK: MINE_FILE}
    first_write = "write:RUZUZARU.INI#1=5,"
    for failure in CAN_MEET["delete"]:
        if failure != "file not found":
            row("delete the new RUZUZARU.INI, after a failed write", failure,
                first_write + rule("delete", "RUZUZARU.INI", failure), after=copied)
    for failure in CAN_MEET["rename"]:
        row("rename RUZUZARU.BAK back, after a failed write", failure,
            first_write + rule("rename", "RUZUZARU.BAK", failure), after=copied)
    return rows


def tool_rows():
    rows = load_rows("ruzuzaru", True, True, b"") + update_rows() + \
        load_rows("ruvoroze", False, False, expected.INIT_BANNER)
    for row in rows:
        row["env"] = expected.CARD_ENV
        row["files"] = dict(row["files"], **{DIR + "\\IW.INI": expected.CARD_IW_INI})
        if row["program"] == "ruzuzaru":
            row["args"] = ["-q", "l5"]
    return rows


# ---------------------------------------------------------------- rows, cases and the table

def rows():
    listed = installer_rows() + tool_rows()
    for row in listed:
        row["name"] = "%s: %s, %s" % (row["program"], row["operation"], row["failure"])
        row["runners"] = RUNNERS
        row["env"] = dict(row["env"], DOS_FAULTS=row["faults"])
    return listed


# A row's words for the table; the rest of it is the case it plays.
TABLE_KEYS = ("operation", "failure", "faults", "shown", "message")


def row_case(row):
    return Case(**{key: value for key, value in row.items() if key not in TABLE_KEYS})


def cell(text):
    return text.replace("|", "\\|")


def table_text(listed):
    out = ["# The fault matrix",
           "",
           "Made by tests/e2e/fault_matrix.py, which plays every row on the host programs and on the",
           "DOS executables in the test PC and checks this file against its rows",
           "(`python3 tests/e2e/fault_matrix.py --write` makes it anew).",
           "",
           "Each row makes one file operation of one program fail, through DOS_FAULTS, and gives what",
           "the run prints about it, its exit code and the files it leaves in the VoduzEdadu directory.",
           "The installer runs in C:\\ULTRASND with REZORA.EXE and an IW.INI naming port 534; the mixer",
           "tool runs as `ruzuzaru -q l5`, the init tool without arguments. Where a tool's row begins",
           "with RUZUZARU.INI it holds the user's levels and RUZUZARU.BAK an older backup; where it",
           "says \"no RUZUZARU.INI\" or \"from RUZUZARU.BAK\", only RUZUZARU.BAK is there, with the",
           "user's levels; where it begins without either, neither file is there.",
           "",
           "A critical error (write-protected disk, drive not ready) fails the call with 150 plus its",
           "code, under every program's own handler (without DOS's prompt); the tools take it as",
           "any other failure of that call. A full disk is a write that comes up short (the",
           "installer's 101); behind a cache, every write and close is reported as made and only the",
           "file read back shows it. The installer reads each file back through a fresh open after",
           "its close (operation 0005) and removes a tool file that was not made whole.",
           "The installer's report goes to standard output, its other text to the screen; the init",
           "tool's banner, which stands before its messages, is left out of the Message column.",
           "",
           "| Program | File operation | Failure | DOS_FAULTS | Message | Exit | Files afterwards |",
           "|---|---|---|---|---|---|---|"]
    for row in listed:
        start = {path: data for path, data in row["files"].items()}
        after = dict(start)
        after.update(row["after"])
        out.append("| %s | %s | %s | %s | %s | %d | %s |" % (
            row["program"].upper(), cell(row["operation"]), row["failure"], row.get("shown", "`%s`" % row["faults"]),
            cell(row["message"]), row["exit"], cell(files_afterwards(start, after))))
    return "\n".join(out) + "\n"


def main(argv):
    listed = rows()
    text = table_text(listed)
    if len(argv) > 1 and argv[1] == "--write":
        with open(TABLE, "w") as f:
            f.write(text)
        print("wrote %s: %d rows" % (TABLE, len(listed)))
        return 0
    with open(TABLE) as f:
        current = f.read()
    status = harness.main([row_case(row) for row in listed], argv)
    if current != text:
        print("FAIL %s does not match the rows: run python3 tests/e2e/fault_matrix.py --write" %
              os.path.basename(TABLE))
        return 1
    print("ok   %s matches the rows" % os.path.basename(TABLE))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
