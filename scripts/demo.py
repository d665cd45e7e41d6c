#!/usr/bin/env python3
"""The main job: the whole story on the default virtual card, told by the DOS
executables themselves on the test PC (build/host/dosvm):

  1. QUILLSET.EXE installs into a sample VoduzEdadu folder;
  2. QUILLON.BAT brings the card into MAX mode (RUVOROZE, RUZUZARU -q);
  3. RUZUZARU changes two channels and shows its status table;
  4. RUVOROZE -v reports what the card is;
  5. RUVOROZE -t plays the sound check, which the card renders into
     build/demo/sound-check.wav;
  6. vcard show tells how the programs left the card.

Each step's screen is shown as the user would have seen it. The sample folder
stays in build/demo/C, the card's saved state in build/demo/card.state."""

import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
DOSVM = os.path.join(BUILD, "host", "dosvm")
VCARD = os.path.join(BUILD, "host", "vcard")

SAMPLE_IW_INI = (b"[Setup]\r\nCardName=VoduzEdadu PnP\r\n\r\n"
                 b"[Resources]\r\nBASE=0x220\r\nIRQ=11\r\nDMA=1\r\nCODECBASE=0x32C\r\n")
ENVIRONMENT = {"ULTRADIR": "C:\\ULTRASND", "ULTRASND": "220,1,1,11,5"}


def frame(title, lines):
    width = max([len(title) + 4, 40] + [len(line) for line in lines]) + 2
    print("+-- %s %s+" % (title, "-" * (width - len(title) - 4)))
    for line in lines:
        print("| %-*s |" % (width - 2, line))
    print("+%s+" % ("-" * width))


def screen_lines(data):
    """Text as DOS put it on the screen: code page 437, CR LF line ends."""
    lines = data.decode("cp437").replace("\r\n", "\n").replace("\n\r", "\n").split("\n")
    while lines and not lines[-1].strip():
        lines.pop()
    return lines


def step(number, typed, command, env):
    """Runs one command on the test PC and shows what the screen showed."""
    proc = subprocess.run(command, env=env, cwd=env["DOS_DRIVE_C"], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    print("\n%d. C:\\> %s" % (number, typed))
    frame("screen", screen_lines(proc.stdout))
    print("   exit code %d" % proc.returncode)
    return proc.returncode


def main():
    demo = os.path.join(BUILD, "demo")
    drive = os.path.join(demo, "C")
    state = os.path.join(demo, "card.state")
    shutil.rmtree(demo, ignore_errors=True)
    folder = os.path.join(drive, "ULTRASND")
    os.makedirs(folder)
    shutil.copy(os.path.join(BUILD, "dos", "test", "REZORA.EXE"), folder)
    with open(os.path.join(folder, "IW.INI"), "wb") as f:
        f.write(SAMPLE_IW_INI)
    shutil.copy(os.path.join(BUILD, "dos", "QUILLSET.EXE"), drive)

    print("A PC with the default VoduzEdadu card (revision 0A at 220, its CODEC, 1 MB")
    print("of sound memory). C:\\ULTRASND holds the card's own REZORA.EXE and IW.INI;")
    print("AUTOEXEC.BAT has set " +
          " and ".join("%s=%s" % item for item in ENVIRONMENT.items()) + ".")
    env = dict(os.environ, DOS_DRIVE_C=drive, VCARD_STATE=state, **ENVIRONMENT)
    env.pop("VCARD", None)
    codes = [
        step(1, "QUILLSET", [DOSVM, os.path.join(drive, "QUILLSET.EXE")], env),
        step(2, "QUILLON  (C:\\ULTRASND\\QUILLON.BAT)", [DOSVM, "C:\\ULTRASND\\QUILLON.BAT"], env),
    ]
    # QUILLON.BAT has set ULTRA16 in its own environment; the user's shell
    # keeps it from then on.
    env["ULTRA16"] = "32c,0,0,1,0"
    codes.append(step(3, "C:\\ULTRASND\\RUZUZARU s-6 ce",
                      [DOSVM, os.path.join(folder, "RUZUZARU.EXE"), "s-6", "ce"], env))
    codes.append(step(4, "C:\\ULTRASND\\RUVOROZE -v", [DOSVM, os.path.join(folder, "RUVOROZE.EXE"), "-v"], env))
    wav = os.path.join(demo, "sound-check.wav")
    codes.append(step(5, "C:\\ULTRASND\\RUVOROZE -t", [DOSVM, os.path.join(folder, "RUVOROZE.EXE"), "-t"],
                      dict(env, VCARD_WAV=wav)))
    print("\nThe card's line output during the sound check: %s" % os.path.relpath(wav, ROOT))

    print("\nC:\\ULTRASND now holds:")
    for name in sorted(os.listdir(folder)):
        print("   %-13s %6d bytes" % (name, os.path.getsize(os.path.join(folder, name))))

    print("\n6. The card as the programs left it (build/host/vcard show):")
    shown = subprocess.run([VCARD, "show", state], capture_output=True, timeout=60)
    frame("vcard show", shown.stdout.decode("latin-1").splitlines())
    return 0 if not any(codes) and shown.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
