"""QUILLON.BAT as the installer writes it, run as the user runs it at every
start: by DOSBox's own command interpreter and FreeCOM on the FreeDOS kernel,
and by the test PC's small one.
Each reading checks the other. The programs' output is what the host programs
print for the same environment, run one after the other on the same card.

DOSBox and QEMU have no model of the card, so there RUVOROZE takes its no-card path
and the batch file says MAX mode was not activated; the test PC runs the
batch file on no card too, on a card whose CODEC does not answer, and on the
default card, where it brings the card into MAX mode."""

import os
import shutil
import subprocess
import sys
import tempfile

import harness
from expected import ACTIVATED, DIR, NOT_ACTIVATED, REZORA_LINE, SORRY, batch
from harness import cases_with

ULTRADIR = "C:\\ULTRASND"
BATCH_NAME = ULTRADIR + "\\QUILLON.BAT"
BATCH = batch(b"32c")
SORRY_SAID = SORRY + b"\r\n"  # and the ECHO. that ends the batch file
ENV = {"ULTRADIR": ULTRADIR, "ULTRASND": "220,1,1,11,5"}
NO_CODEC = "rev=0a,codec=none"  # a MAX board whose CODEC never answers
# The batch file's runs: commands typed to DOSBox's shell and to FreeCOM on
# the FreeDOS kernel, and the test PC's command interpreter, whose screen
# stays empty since the tools print on standard output.
in_a_dos_shell = cases_with(runners=["dosbox", "freedos"])
# What each of the two shells says of a program in the batch file that is not
# there: runner, a word for the case's name, the line.
SHELLS = (("dosbox", "", lambda name: b"Illegal command: C:\\ULTRASND\\%s.\r\n" % name),
          ("freedos", " [FreeCOM]", lambda name: b'Bad command or filename - "C:\\ULTRASND\\%s".\r\n' % name))
# The test PC runs them on its own DOS and (freedos-vm) on the FreeDOS kernel
# with FreeCOM, the same card on its ports.
on_the_test_pc = cases_with(batch=BATCH_NAME, env=ENV, screen=b"", runners=["dosvm", "freedos-vm"])
FREECOM_MISSING = SHELLS[1][2]


def installed():
    return {DIR + "\\RUVOROZE.EXE": harness.dos_exe("RUVOROZE.EXE"),
            DIR + "\\RUZUZARU.EXE": harness.dos_exe("RUZUZARU.EXE"),
            DIR + "\\REZORA.EXE": harness.dos_exe(os.path.join("test", "REZORA.EXE")),
            DIR + "\\QUILLON.BAT": BATCH}


INIT = ["ruvoroze"]
BOTH = [INIT, ["ruzuzaru", "-q"]]


def host_run(files, card, commands=BOTH, env=ENV):
    """The batch file's tools as host programs, one after the other on one
    card, with ULTRA16 as the batch file sets it: their output, the files and
    the card's trace and state afterwards."""
    drive = tempfile.mkdtemp(prefix="quillon-")
    try:
        harness.lay_out(drive, files)
        trace, state = os.path.join(drive + ".card", "trace"), os.path.join(drive + ".card", "state")
        os.makedirs(drive + ".card")
        env = dict(env, PATH=os.environ.get("PATH", ""), DOS_DRIVE_C=drive, ULTRA16="32c,0,0,1,0",
                   VCARD=card, VCARD_TRACE=trace, VCARD_STATE=state)
        output = b""
        for command in commands:
            proc = subprocess.run([os.path.join(harness.HOST, command[0])] + command[1:], env=env,
                                  cwd=drive, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=harness.TIMEOUT)
            screen, left_open = harness.split_left_open(proc.stderr)
            if left_open:
                raise AssertionError("%s left open at exit: %s" % (command[0], ", ".join(left_open)))
            output += screen + proc.stdout
        return (output, harness.snapshot(drive), harness.read_or_none(trace).splitlines(),
                harness.read_or_none(state))
    finally:
        shutil.rmtree(drive, ignore_errors=True)
        shutil.rmtree(drive + ".card", ignore_errors=True)


def same_run(host_files, host_trace, host_state):
    def check(result):
        problems = []
        after = harness.snapshot(result.drive)
        for name in ("RUZUZARU.INI", "RUZUZARU.BAK"):
            path = DIR + "\\" + name
            if after.get(path) != host_files.get(path):
                problems.append("%s differs from the host programs' run" % name)
        if result.trace != host_trace:
            problems.append("the card's trace differs from the host programs' run (%d and %d accesses)"
                            % (len(result.trace), len(host_trace)))
        if result.state != host_state:
            problems.append("the card's saved state differs from the host programs' run")
        return "\n".join(problems)
    return check


def cases():
    no_card_output, _, _, _ = host_run(installed(), "none", [INIT])
    no_codec_output, _, no_codec_trace, no_codec_state = host_run(installed(), NO_CODEC, [INIT])
    card_output, card_files, card_trace, card_state = host_run(installed(), "")
    dj_output, dj_files, dj_trace, dj_state = host_run(installed(), "", [["ruvoroze", "-dj"], ["ruzuzaru", "-q"]])
    help_output, _, help_trace, help_state = host_run(installed(), "", [["ruvoroze", "-?"]])
    # Without ULTRASND RUVOROZE finds the card at its default port; the
    # mixer finds none.
    no_ultrasnd = {"ULTRADIR": ULTRADIR}
    mixerless_output, mixerless_files, mixerless_trace, mixerless_state = host_run(installed(), "", env=no_ultrasnd)
    mixer_no_card, _, _, _ = host_run(installed(), "none", [["ruzuzaru", "-q"]])
    init_output, init_files, _, _ = host_run(installed(), "", [INIT])
    # From the root, as AUTOEXEC.BAT calls it; and typed in the VoduzEdadu directory.
    dosbox_run = ["SET ULTRADIR=" + ULTRADIR, "SET ULTRASND=220,1,1,11,5", "CALL " + BATCH_NAME,
                  "SET > D:\\OUT.TXT"]
    dosbox_typed = ["SET ULTRADIR=" + ULTRADIR, "SET ULTRASND=220,1,1,11,5", "CD \\ULTRASND",
                    "CALL QUILLON", "SET > D:\\OUT.TXT"]

    def ultra16_set(result):
        if b"ULTRA16=32c,0,0,1,0\r\n" not in result.stdout:
            return "ULTRA16 not set as the batch file says:\n" + result.stdout.decode("latin-1")

    def ultra16_unset(result):
        if b"ULTRA16=" in result.stdout:
            return "ULTRA16 set on the SORRY path"

    # An install that stopped removes a tool file it could not write whole
    # and leaves the QUILLON.BAT of the install before: the shell cannot run
    # RUVOROZE, and the exit code it leaves is REZORA's.
    without_init = {path: data for path, data in installed().items() if not path.endswith("RUVOROZE.EXE")}
    without_mixer = {path: data for path, data in installed().items() if not path.endswith("RUZUZARU.EXE")}
    # In DOSBox, which has no card, the REZORA stand-in takes RUVOROZE's
    # place: it ends with 0 and shows the arguments it was handed.
    stand_in = harness.dos_exe(os.path.join("test", "REZORA.EXE"))
    init_stand_in = dict(installed(), **{DIR + "\\RUVOROZE.EXE": stand_in})
    handed = REZORA_LINE + b"REZORA stand-in: arguments -dj x\r\n"
    dosbox_args = dosbox_run[:2] + ["CALL " + BATCH_NAME + " -dj x"] + dosbox_run[3:]
    written = {DIR + "\\RUZUZARU.INI": card_files.get(DIR + "\\RUZUZARU.INI"),
               DIR + "\\RUZUZARU.BAK": card_files.get(DIR + "\\RUZUZARU.BAK")}
    # Where RUVOROZE fails the mixer does not run: no RUZUZARU.INI is made
    # (after= holds every file as it was) and the card meets RUVOROZE alone.
    return [
        in_a_dos_shell(name="without REZORA.EXE the batch file says sorry", commands=dosbox_run,
                       files={DIR + "\\QUILLON.BAT": BATCH}, screen=SORRY_SAID, check=ultra16_unset),
        in_a_dos_shell(name="typed in its directory on no card it says MAX mode was not activated",
                       commands=dosbox_typed, files=installed(), screen=REZORA_LINE + no_card_output + NOT_ACTIVATED,
                       check=ultra16_set),
    ] + [
        in_a_dos_shell(name="without RUVOROZE.EXE it says MAX mode was not activated" + shell, commands=dosbox_run,
                       files=without_init, screen=REZORA_LINE + missing(b"RUVOROZE") + NOT_ACTIVATED,
                       check=ultra16_set, runners=[runner])
        for runner, shell, missing in SHELLS
    ] + [
        on_the_test_pc(name="without RUVOROZE.EXE it says MAX mode was not activated", files=without_init,
                       stdout=REZORA_LINE + b"Bad command or file name\r\n" + NOT_ACTIVATED, exit=0,
                       runners=["dosvm"]),
        on_the_test_pc(name="without RUVOROZE.EXE it says MAX mode was not activated [FreeCOM]", files=without_init,
                       stdout=REZORA_LINE + FREECOM_MISSING(b"RUVOROZE") + NOT_ACTIVATED, exit=0,
                       runners=["freedos-vm"]),
        # The mixer's failure skips "activated" as RUVOROZE's does, and so
        # does a missing RUZUZARU.EXE, after which the shell leaves
        # RUVOROZE's 0.
        in_a_dos_shell(name="RUZUZARU finding no card: not activated; the arguments go to RUVOROZE",
                       commands=dosbox_args, files=init_stand_in,
                       screen=REZORA_LINE + handed + mixer_no_card + NOT_ACTIVATED, check=ultra16_set),
    ] + [
        in_a_dos_shell(name="without RUZUZARU.EXE it says MAX mode was not activated" + shell, commands=dosbox_run,
                       files={path: data for path, data in init_stand_in.items() if not path.endswith("RUZUZARU.EXE")},
                       screen=REZORA_LINE * 2 + missing(b"RUZUZARU") + NOT_ACTIVATED, check=ultra16_set,
                       runners=[runner])
        for runner, shell, missing in SHELLS
    ] + [
        on_the_test_pc(name="without ULTRASND RUVOROZE sets the card up, RUZUZARU finds none: not activated",
                       env=no_ultrasnd, files=installed(), stdout=REZORA_LINE + mixerless_output + NOT_ACTIVATED,
                       exit=1, after={DIR + "\\RUZUZARU.INI": mixerless_files.get(DIR + "\\RUZUZARU.INI")},
                       check=same_run(mixerless_files, mixerless_trace, mixerless_state)),
    ] + [
        on_the_test_pc(name="without RUZUZARU.EXE it says MAX mode was not activated" + shell, files=without_mixer,
                       stdout=REZORA_LINE + init_output + missing + NOT_ACTIVATED, exit=0, runners=[runner],
                       after={DIR + "\\RUZUZARU.INI": init_files.get(DIR + "\\RUZUZARU.INI")})
        for runner, shell, missing in (("dosvm", "", b"Bad command or file name\r\n"),
                                       ("freedos-vm", " [FreeCOM]", FREECOM_MISSING(b"RUZUZARU")))
    ] + [
        on_the_test_pc(name="QUILLON -dj hands -dj to RUVOROZE", args=["-dj"], files=installed(),
                       stdout=REZORA_LINE + dj_output + ACTIVATED, exit=0,
                       after={DIR + "\\RUZUZARU.INI": dj_files.get(DIR + "\\RUZUZARU.INI"),
                              DIR + "\\RUZUZARU.BAK": dj_files.get(DIR + "\\RUZUZARU.BAK")},
                       check=same_run(dj_files, dj_trace, dj_state)),
        # Help sets nothing up: RUVOROZE ends with 1 after its usage line.
        on_the_test_pc(name="QUILLON -? shows RUVOROZE's usage and says MAX mode was not activated", args=["-?"],
                       files=installed(), stdout=REZORA_LINE + help_output + NOT_ACTIVATED, exit=1,
                       check=same_run({}, help_trace, help_state)),
        on_the_test_pc(name="without REZORA.EXE the batch file says sorry", files={DIR + "\\QUILLON.BAT": BATCH},
                       stdout=SORRY_SAID, exit=0),
        on_the_test_pc(name="on no card it skips the mixer and says MAX mode was not activated",
                       env=dict(ENV, VCARD="none"), files=installed(),
                       stdout=REZORA_LINE + no_card_output + NOT_ACTIVATED, exit=1),
        on_the_test_pc(name="on a card without its CODEC it skips the mixer and says MAX mode was not activated",
                       env=dict(ENV, VCARD=NO_CODEC), files=installed(),
                       stdout=REZORA_LINE + no_codec_output + NOT_ACTIVATED, exit=1,
                       check=same_run({}, no_codec_trace, no_codec_state)),
        on_the_test_pc(name="on the default card it brings the card into MAX mode", files=installed(),
                       stdout=REZORA_LINE + card_output + ACTIVATED, exit=0, after=written,
                       check=same_run(card_files, card_trace, card_state)),
    ]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
