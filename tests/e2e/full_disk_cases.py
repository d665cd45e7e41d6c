"""RUZUZARU.INI in DOSBox on a disk that is really full: a small tmpfs,
filled with one file and mounted as drive C:. DOSBox answers every small
write and the close there as made, and the host keeps nothing of them; only
reading the file back shows it. DOSBox has no card, so the settings code
runs in SETTINGS.EXE (tests/dos/settings.cpp), as the mixer tool runs it.

The mount needs root and a system that allows it; where it fails, the run
says why and counts as passed."""

import os
import shutil
import subprocess
import sys
import tempfile

import dosbox
import harness
from expected import BAK, CANNOT_CREATE, DIR, FACTORY, INI, NOT_SAVED, changed, entries
from harness import Case, dos_exe

ENV = {"ULTRADIR": "C:\\ULTRASND"}
FILLER = "FILLER.DAT"  # what makes the disk full, the same before and after
MINE = changed(FACTORY, Line_Left=-5, Line_Right=3, Line_Left_Mute=0, Line_Right_Mute=0, CD_Right=-20)
MINE_FILE = b";my levels\r\n[DOS Levels]\r\n" + entries(MINE) + b"\r\n[Other]\r\nKeep=1\r\n"
PAGE_OF_TEXT = b"[Other]\r\n" + b";" * (4096 - 11) + b"\r\n"  # no section
assert len(PAGE_OF_TEXT) == 4096


def settings_run(name, args="", **case):
    return Case(name=name, tools={"SETTINGS.EXE": dos_exe(os.path.join("test", "SETTINGS.EXE"))},
                commands=["D:\\SETTINGS.EXE %s> D:\\OUT.TXT" % (args + " " if args else "")], env=ENV,
                exit=0, runners=["dosbox"], **case)


def cases():
    """Each run followed by the next on the files it left, the disk still
    full: the user's levels stay in RUZUZARU.INI or RUZUZARU.BAK, and each
    run that had to write says that they were not saved (one that changed
    nothing writes nothing, and says nothing). The host keeps a file in pages of 4
    KB: a file removed makes room, and one that fills its last page takes
    no more text (the cases lay out their files so)."""
    update = settings_run("a full disk: the update does not read back, never put in place", args="l5",
                          files={INI: MINE_FILE}, stdout=NOT_SAVED)
    plain = update.then(name="a full disk: the plain run after the update", commands=["D:\\SETTINGS.EXE > D:\\OUT.TXT"],
                        stdout=b"")
    return [
        update,
        plain,
        plain.then(name="a full disk: and the plain run after that"),
        settings_run("a full disk: no RUZUZARU.INI is made from RUZUZARU.BAK", files={BAK: MINE_FILE},
                     stdout=CANNOT_CREATE + NOT_SAVED),
        settings_run("a full disk: no factory RUZUZARU.INI is made", stdout=CANNOT_CREATE + NOT_SAVED),
        settings_run("a full disk: no section is appended, and RUZUZARU.BAK is kept",
                     files={INI: PAGE_OF_TEXT, BAK: MINE_FILE}, stdout=CANNOT_CREATE + NOT_SAVED),
    ]


def mount():
    """A small tmpfs, or None and the reason it could not be made."""
    point = tempfile.mkdtemp(prefix="quillon-full-")
    try:
        made = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", point], capture_output=True,
                              text=True, timeout=30)
    except OSError as e:
        made = subprocess.CompletedProcess([], 1, "", str(e))
    if made.returncode != 0:
        os.rmdir(point)
        return None, (made.stderr or made.stdout).strip() or "mount ended with %d" % made.returncode
    return point, None


def fill(point):
    """Writes one file until the disk takes no more."""
    fd = os.open(os.path.join(point, FILLER), os.O_WRONLY | os.O_CREAT)
    try:
        for size in (4096, 1):
            while True:
                try:
                    os.write(fd, b"\0" * size)
                except OSError:
                    break
    finally:
        os.close(fd)


def play(case, point):
    for entry in os.listdir(point):
        path = os.path.join(point, entry)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    harness.lay_out(point, case.files, case.attrs)
    fill(point)
    before = harness.snapshot(point)
    return harness.compare(case, before, dosbox.play(case, point))


def main(argv):
    point, reason = mount()
    if point is None:
        print("skipped: no small full disk for DOSBox here (%s)" % reason)
        return 0
    try:
        passed = failed = 0
        for case in cases():
            problems = play(case, point)
            print("%s %s [dosbox, full disk]" % ("FAIL" if problems else "ok  ", case.name))
            for p in problems:
                print("    " + p.replace("\n", "\n    "))
            failed += bool(problems)
            passed += not problems
        print("%d passed, %d failed" % (passed, failed))
        return 1 if failed else 0
    finally:
        subprocess.run(["umount", point], capture_output=True)
        os.rmdir(point)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
