"""The installer, end to end: its three outcomes, its I/O error stops and the
files it leaves, on every runner."""

import sys

import error_location as at
import harness
from card import no_port_access
from expected import (CLOSING, DIR, FINDING, INSTALL_BANNER, INSTALL_ENV, INSTALL_IW_INI, REZORA, SORRY, UNABLE,
                      batch, error, install_folder, installed_screen, installing, older_processor_cases, tools_after)
from harness import Case, dos_exe


def long_folder(length):
    """A folder below the root whose name C:\\... is length characters long."""
    path = ""
    while length - 3 - len(path) > 8:
        path += "ABCDEFGH\\"
    return path + "A" * (length - 3 - len(path))


def long_ultradir_cases():
    # DOS reads at most 79 characters of a name after its drive. The
    # installer hands it at most 79 characters in all: at 69 the two tools'
    # names end in a dot, which DOS takes for no extension, and the batch
    # file's extension is cut to one letter; at 71 and above REZORA.EXE is
    # not found.
    short = long_folder(69)
    return [
        Case(name="ULTRADIR of 69 characters: the tools written without their extension",
             program="quillset", env={"ULTRADIR": "C:\\" + short}, files=install_folder(folder=short),
             screen=installed_screen(("C:\\" + short).encode()), stdout=b"", exit=0,
             after={short + "\\RUVOROZE": dos_exe("RUVOROZE.EXE"), short + "\\RUZUZARU": dos_exe("RUZUZARU.EXE"),
                    short + "\\QUILLON.B": batch(b"534")}),
    ] + [
        Case(name="ULTRADIR of %d characters: REZORA.EXE is out of DOS's reach" % length, program="quillset",
             env={"ULTRADIR": "C:\\" + long_folder(length)}, files=install_folder(folder=long_folder(length)),
             screen=INSTALL_BANNER + SORRY, stdout=b"", exit=0)
        for length in (71, 74)
    ]


def cases():
    ruvoroze = dos_exe("RUVOROZE.EXE")
    return older_processor_cases("quillset", INSTALL_ENV, files=install_folder(), check=no_port_access) + [
        Case(name="installs the two tools and the batch file", program="quillset", env=INSTALL_ENV,
             files=install_folder(), screen=installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0,
             after=tools_after()),
        Case(name="the CODEC port goes into the batch file in lower case", program="quillset",
             env=INSTALL_ENV, files=install_folder(b"codecbase=32c\r\n"),
             screen=installed_screen(b"C:\\ULTRASND", b"32C"), stdout=b"", exit=0,
             after=tools_after(port=b"32c")),
        Case(name="a second run overwrites the files with the same content", program="quillset",
             env=INSTALL_ENV, files=dict(install_folder(), **{DIR + "\\RUVOROZE.EXE": b"old",
                                                  DIR + "\\RUZUZARU.EXE": dos_exe("RUZUZARU.EXE"),
                                                  DIR + "\\QUILLON.BAT": batch(b"534")}),
             screen=installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0, after=tools_after()),
        Case(name="without REZORA.EXE the run ends early and writes nothing", program="quillset",
             env=INSTALL_ENV, files={DIR + "\\IW.INI": INSTALL_IW_INI}, screen=INSTALL_BANNER + SORRY, stdout=b"", exit=0),
        Case(name="a folder named REZORA.EXE does not count", program="quillset", env=INSTALL_ENV,
             files={DIR + "\\REZORA.EXE\\X": b"", DIR + "\\IW.INI": INSTALL_IW_INI},
             screen=INSTALL_BANNER + SORRY, stdout=b"", exit=0),
        Case(name="an IW.INI without the key ends the run early", program="quillset", env=INSTALL_ENV,
             files=install_folder(b"[Resources]\r\nCODEC=534\r\n"),
             screen=INSTALL_BANNER + FINDING + b"\r\n" + UNABLE, stdout=b"", exit=0),
        Case(name="an empty IW.INI ends the run early", program="quillset", env=INSTALL_ENV,
             files=install_folder(b""), screen=INSTALL_BANNER + FINDING + b"\r\n" + UNABLE, stdout=b"", exit=0),
        Case(name="a missing IW.INI stops with error 002 and writes nothing", program="quillset",
             env=INSTALL_ENV, files={DIR + "\\REZORA.EXE": REZORA},
             screen=INSTALL_BANNER + FINDING, stdout=error(2, at.STEP_FIND_CODEC_PORT, at.OP_OPEN), exit=2),
        Case(name="ULTRADIR unset: REZORA.EXE looked for in the root", program="quillset", env={},
             files={"REZORA.EXE": REZORA, "IW.INI": INSTALL_IW_INI}, screen=installed_screen(b""),
             stdout=b"", exit=0, after=tools_after(folder="")),
        # A variable whose name only begins with ULTRADIR counts as unset;
        # listed first, it does not hide ULTRADIR itself.
        Case(name="ULTRADIRX in place of ULTRADIR: REZORA.EXE looked for in the root", program="quillset",
             env={"ULTRADIRX": "C:\\ULTRASND"},
             files=dict(install_folder(), **{"REZORA.EXE": REZORA, "IW.INI": INSTALL_IW_INI}),
             screen=installed_screen(b""), stdout=b"", exit=0, after=tools_after(folder="")),
        Case(name="ULTRADIRX listed before ULTRADIR: ULTRADIR counts", program="quillset",
             env={"ULTRADIRX": "C:\\NOWHERE", "ULTRADIR": "C:\\ULTRASND"}, files=install_folder(),
             screen=installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0, after=tools_after()),
        Case(name="ULTRADIR unset and no REZORA.EXE in the root", program="quillset", env={},
             files=install_folder(), screen=INSTALL_BANNER + SORRY, stdout=b"", exit=0),
        Case(name="a trailing backslash in ULTRADIR doubles it in every name", program="quillset",
             env={"ULTRADIR": "C:\\ULTRASND\\"}, files=install_folder(),
             screen=installed_screen(b"C:\\ULTRASND\\"), stdout=b"", exit=0, after=tools_after()),
    ] + [
        Case(name="a REZORA.EXE with attributes %02X counts as present" % attr, program="quillset",
             env=INSTALL_ENV, files=install_folder(), attrs={DIR + "\\REZORA.EXE": attr},
             screen=installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0, after=tools_after())
        for attr in (0x01, 0x02, 0x04, 0x27)
    ] + long_ultradir_cases() + [
        Case(name="a read-only QUILLON.BAT stops with 005 after both tools", program="quillset",
             env=INSTALL_ENV, files=dict(install_folder(), **{DIR + "\\QUILLON.BAT": b"keep"}),
             attrs={DIR + "\\QUILLON.BAT": 0x01},
             screen=installed_screen(b"C:\\ULTRASND")[:-len(b"\r\n" + CLOSING)],
             stdout=error(5, at.STEP_WRITE_BATCH, at.OP_OPEN), exit=5,
             after=dict(tools_after(), **{DIR + "\\QUILLON.BAT": b"keep"})),
        Case(name="a read-only RUZUZARU.EXE stops with 005 after RUVOROZE.EXE", program="quillset",
             env=INSTALL_ENV, files=dict(install_folder(), **{DIR + "\\RUZUZARU.EXE": b"keep"}),
             attrs={DIR + "\\RUZUZARU.EXE": 0x01},
             screen=INSTALL_BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE") +
             b"\r\n" + installing(b"C:\\ULTRASND\\RUZUZARU.EXE"),
             stdout=error(5, at.STEP_WRITE_RUZUZARU, at.OP_OPEN), exit=5, after={DIR + "\\RUVOROZE.EXE": ruvoroze}),
        Case(name="a full disk while RUZUZARU.EXE is written stops with 101", program="quillset",
             env=dict(INSTALL_ENV, DOS_FAULTS="diskfull=%d" % (len(ruvoroze) + 100)), files=install_folder(),
             screen=INSTALL_BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE") +
             b"\r\n" + installing(b"C:\\ULTRASND\\RUZUZARU.EXE"),
             stdout=error(101, at.STEP_WRITE_RUZUZARU, at.OP_WRITE), exit=101,
             after={DIR + "\\RUVOROZE.EXE": ruvoroze,
                    DIR + "\\RUZUZARU.EXE": dos_exe("RUZUZARU.EXE")[:100]}),
        Case(name="a write-protected disk fails the create with 150, no prompt", program="quillset",
             env=dict(INSTALL_ENV, DOS_FAULTS="create:RUVOROZE.EXE=critical0"), files=install_folder(),
             screen=INSTALL_BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE"),
             stdout=error(150, at.STEP_WRITE_RUVOROZE, at.OP_OPEN), exit=150),
        Case(name="a drive not ready while writing fails with 152", program="quillset",
             env=dict(INSTALL_ENV, DOS_FAULTS="write:RUZUZARU.EXE=critical2"), files=install_folder(),
             screen=INSTALL_BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE") +
             b"\r\n" + installing(b"C:\\ULTRASND\\RUZUZARU.EXE"),
             stdout=error(152, at.STEP_WRITE_RUZUZARU, at.OP_WRITE), exit=152,
             after={DIR + "\\RUVOROZE.EXE": ruvoroze, DIR + "\\RUZUZARU.EXE": b""}),
        Case(name="a read error in IW.INI stops with its code", program="quillset",
             env=dict(INSTALL_ENV, DOS_FAULTS="read:IW.INI=5"), files=install_folder(),
             screen=INSTALL_BANNER + FINDING, stdout=error(5, at.STEP_FIND_CODEC_PORT, at.OP_READ), exit=5),
        Case(name="a failed close of QUILLON.BAT stops after writing it", program="quillset",
             env=dict(INSTALL_ENV, DOS_FAULTS="close:QUILLON.BAT=6"), files=install_folder(),
             screen=installed_screen(b"C:\\ULTRASND")[:-len(b"\r\n" + CLOSING)],
             stdout=error(6, at.STEP_WRITE_BATCH, at.OP_CLOSE), exit=6, after=tools_after()),
        Case(name="Ctrl-Break ends the run with 255 and no report", program="quillset",
             env=dict(INSTALL_ENV, DOS_FAULTS="write:RUZUZARU.EXE=break"), files=install_folder(),
             screen=INSTALL_BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE") +
             b"\r\n" + installing(b"C:\\ULTRASND\\RUZUZARU.EXE"),
             stdout=b"", exit=255,
             after={DIR + "\\RUVOROZE.EXE": ruvoroze, DIR + "\\RUZUZARU.EXE": b""}),
        # DOS meets the break as it enters the create, before the file is made.
        Case(name="Ctrl-Break at the create of QUILLON.BAT: 255, and no QUILLON.BAT", program="quillset",
             env=dict(INSTALL_ENV, DOS_FAULTS="create:QUILLON.BAT=break"), files=install_folder(),
             screen=installed_screen(b"C:\\ULTRASND")[:-len(b"\r\n" + CLOSING)], stdout=b"", exit=255,
             after=dict(tools_after(), **{DIR + "\\QUILLON.BAT": None})),
    ]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
