#!/usr/bin/env python3
"""The main job: QUILLSET.EXE, the DOS executable itself, installs into a
sample VoduzEdadu folder in DOSBox. Shows the screen as the user saw it and
the files the installer wrote. The folder stays in build/demo/C."""

import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import dosbox  # noqa: E402
import harness  # noqa: E402

SAMPLE_IW_INI = (b"[Setup]\r\nCardName=VoduzEdadu PnP\r\n\r\n"
                 b"[Resources]\r\nBASE=0x220\r\nIRQ=11\r\nDMA=1\r\nCODECBASE=0x32C\r\n")


def frame(title, lines):
    width = max([len(title) + 4] + [len(line) for line in lines]) + 2
    print("+-- %s %s+" % (title, "-" * (width - len(title) - 4)))
    for line in lines:
        print("| %-*s |" % (width - 2, line))
    print("+%s+" % ("-" * width))


def main():
    drive = os.path.join(ROOT, "build", "demo", "C")
    shutil.rmtree(drive, ignore_errors=True)
    folder = os.path.join(drive, "ULTRASND")
    os.makedirs(folder)
    shutil.copy(os.path.join(harness.DOS, "test", "REZORA.EXE"), folder)
    with open(os.path.join(folder, "IW.INI"), "wb") as f:
        f.write(SAMPLE_IW_INI)

    print("A sample VoduzEdadu folder C:\\ULTRASND with the card's own REZORA.EXE and IW.INI;")
    print("the user types SET ULTRADIR=C:\\ULTRASND and then QUILLSET.\n")
    case = {"program": "quillset", "env": {"ULTRADIR": "C:\\ULTRASND"}}
    result = dosbox.play(case, drive)
    screen = result.screen.decode("cp437").split("\r\n")
    while screen and not screen[-1].strip():
        screen.pop()
    frame("DOSBox screen", screen)
    print("exit code %s\n" % result.exit)

    print("C:\\ULTRASND now holds:")
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        same = ""
        built = os.path.join(harness.DOS, name)
        if name.endswith(".EXE") and os.path.exists(built):
            same = "  (the same bytes as build/dos/%s)" % name if open(path, "rb").read() == \
                open(built, "rb").read() else "  (DIFFERS from build/dos/%s)" % name
        print("  %-13s %6d bytes%s" % (name, os.path.getsize(path), same))
    print()
    with open(os.path.join(folder, "QUILLON.BAT"), "rb") as f:
        frame("QUILLON.BAT", f.read().decode("cp437").split("\r\n")[:-1])
    return 0 if result.exit == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
