"""QUILLON.BAT as the installer writes it, run by DOSBox's own command
interpreter: the SORRY path, and the normal path with a stand-in REZORA.EXE
and our two tools. DOSBox has no model of the card, so each tool takes its
no-card path there; what the tools print is what the host programs print for
the same environment with no card."""

import os
import subprocess
import sys
import tempfile

import harness
import installer_cases

DIR = "ULTRASND"
ULTRADIR = "C:\\ULTRASND"
BATCH = installer_cases.batch(b"32c")
ECHOED = b"VoduzEdadu MAX mode activated.\r\n\r\n"
SORRY = b"Sorry, but QUILLON will only work with an VoduzEdadu PnP soundcard.\r\n\r\n"


def host_output(program, args, env):
    """What a host program writes to standard output and the screen, with no card."""
    with tempfile.TemporaryDirectory() as drive:
        full = dict(env, PATH=os.environ.get("PATH", ""), DOS_DRIVE_C=drive, VCARD="none")
        proc = subprocess.run([os.path.join(harness.HOST, program)] + args, env=full, cwd=drive,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        return proc.stderr + proc.stdout


def cases():
    rezora = harness.dos_exe(os.path.join("test", "REZORA.EXE"))
    tools = {DIR + "\\RUVOROZE.EXE": harness.dos_exe("RUVOROZE.EXE"),
             DIR + "\\RUZUZARU.EXE": harness.dos_exe("RUZUZARU.EXE"),
             DIR + "\\QUILLON.BAT": BATCH}
    tool_env = {"ULTRADIR": ULTRADIR, "ULTRA16": "32c,0,0,1,0"}
    normal = (b"REZORA stand-in: PnP card configured.\r\n" +
              host_output("ruvoroze", [], tool_env) +
              host_output("ruzuzaru", ["-q"], tool_env) + ECHOED)
    run = ["SET ULTRADIR=" + ULTRADIR, "CALL C:\\ULTRASND\\QUILLON.BAT", "SET > D:\\OUT.TXT"]

    def ultra16_set(result):
        if b"ULTRA16=32c,0,0,1,0\r\n" not in result.stdout:
            return "ULTRA16 not set as the batch file says:\n" + result.stdout.decode("latin-1")

    def ultra16_unset(result):
        if b"ULTRA16=" in result.stdout:
            return "ULTRA16 set on the SORRY path"

    return [
        dict(name="without REZORA.EXE the batch file says sorry", commands=run,
             files={DIR + "\\QUILLON.BAT": BATCH}, screen=SORRY, check=ultra16_unset),
        dict(name="with REZORA.EXE it runs both tools and reports MAX mode", commands=run,
             files=dict(tools, **{DIR + "\\REZORA.EXE": rezora}), screen=normal,
             check=ultra16_set),
    ]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), ["", "dosbox"] + sys.argv[1:]))
