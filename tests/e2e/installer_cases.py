"""The installer, end to end: its three outcomes, its I/O error stops and the
files it leaves, on every runner."""

import sys

import harness
from harness import dos_exe

BANNER = (b"QUILLSET v1.0 - Install program to set up VoduzEdadu PnP for use in MAX mode.\r\n"
          b"Copyright (c) 2026 the QUILLON developers.\r\n"
          b"Writes the MAX mode tools and QUILLON.BAT into your VoduzEdadu directory.\r\n"
          b"\r\n")
SORRY = b"Sorry, but QUILLON will only work with an VoduzEdadu PnP soundcard.\r\n"
FINDING = b"Finding CODEC base port..."
UNABLE = b"Unable to locate VoduzEdadu CODEC base port...\r\n"
CLOSING = (b"\r\nPlease read QUILLON.DOC for more information.\r\n"
           b"Type QUILLON to initialize CODEC chip.\r\n")

REZORA = b"MZ stand-in for the PnP card's own program"
IW_INI = b"[Resources]\r\nIRQ=5\r\nCODECBASE=0x534\r\nDMA=1\r\n"
DIR = "ULTRASND"
ENV = {"ULTRADIR": "C:\\ULTRASND"}


def batch(port):
    return (b"@ECHO OFF\r\n"
            b"IF NOT EXIST %ULTRADIR%\\REZORA.EXE GOTO SORRY\r\n"
            b"%ULTRADIR%\\REZORA\r\n"
            b"SET ULTRA16=" + port + b",0,0,1,0\r\n"
            b"%ULTRADIR%\\RUVOROZE\r\n"
            b"%ULTRADIR%\\RUZUZARU -q\r\n"
            b"ECHO VoduzEdadu MAX mode activated.\r\n"
            b"GOTO END\r\n"
            b":SORRY\r\n"
            b"ECHO Sorry, but QUILLON will only work with an VoduzEdadu PnP soundcard.\r\n"
            b":END\r\n"
            b"ECHO.\r\n")


def installing(name):
    return b"Installing " + name + b"..."


def installed_screen(prefix, port=b"534"):
    return (BANNER + FINDING + port + b"h\r\n" +
            installing(prefix + b"\\RUVOROZE.EXE") + b"\r\n" +
            installing(prefix + b"\\RUZUZARU.EXE") + b"\r\n" +
            installing(prefix + b"\\QUILLON.BAT") + b"\r\n" + CLOSING)


def card_folder(iw_ini=IW_INI, folder=DIR):
    return {folder + "\\REZORA.EXE": REZORA, folder + "\\IW.INI": iw_ini}


def tools_after(folder=DIR, port=b"534"):
    at = folder + "\\" if folder else ""
    return {at + "RUVOROZE.EXE": dos_exe("RUVOROZE.EXE"),
            at + "RUZUZARU.EXE": dos_exe("RUZUZARU.EXE"),
            at + "QUILLON.BAT": batch(port)}


def error(number, step, operation):
    return b"Runtime error %03d at %04X:%04X.\r\n" % (number, step, operation)


def cases():
    ruvoroze = dos_exe("RUVOROZE.EXE")
    return [
        dict(name="installs the two tools and the batch file", program="quillset", env=ENV,
             files=card_folder(), screen=installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0,
             after=tools_after()),
        dict(name="the CODEC port goes into the batch file in lower case", program="quillset",
             env=ENV, files=card_folder(b"codecbase=32c\r\n"),
             screen=installed_screen(b"C:\\ULTRASND", b"32C"), stdout=b"", exit=0,
             after=tools_after(port=b"32c")),
        dict(name="a second run overwrites the files with the same content", program="quillset",
             env=ENV, files=dict(card_folder(), **{DIR + "\\RUVOROZE.EXE": b"old",
                                                  DIR + "\\RUZUZARU.EXE": dos_exe("RUZUZARU.EXE"),
                                                  DIR + "\\QUILLON.BAT": batch(b"534")}),
             screen=installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0, after=tools_after()),
        dict(name="without REZORA.EXE the run ends early and writes nothing", program="quillset",
             env=ENV, files={DIR + "\\IW.INI": IW_INI}, screen=BANNER + SORRY, stdout=b"", exit=0),
        dict(name="a folder named REZORA.EXE does not count", program="quillset", env=ENV,
             files={DIR + "\\REZORA.EXE\\X": b"", DIR + "\\IW.INI": IW_INI},
             screen=BANNER + SORRY, stdout=b"", exit=0),
        dict(name="an IW.INI without the key ends the run early", program="quillset", env=ENV,
             files=card_folder(b"[Resources]\r\nCODEC=534\r\n"),
             screen=BANNER + FINDING + b"\r\n" + UNABLE, stdout=b"", exit=0),
        dict(name="an empty IW.INI ends the run early", program="quillset", env=ENV,
             files=card_folder(b""), screen=BANNER + FINDING + b"\r\n" + UNABLE, stdout=b"", exit=0),
        dict(name="a missing IW.INI stops with error 002 and writes nothing", program="quillset",
             env=ENV, files={DIR + "\\REZORA.EXE": REZORA},
             screen=BANNER + FINDING, stdout=error(2, 4, 1), exit=2),
        dict(name="ULTRADIR unset: REZORA.EXE looked for in the root", program="quillset", env={},
             files={"REZORA.EXE": REZORA, "IW.INI": IW_INI}, screen=installed_screen(b""),
             stdout=b"", exit=0, after=tools_after(folder="")),
        dict(name="ULTRADIR unset and no REZORA.EXE in the root", program="quillset", env={},
             files=card_folder(), screen=BANNER + SORRY, stdout=b"", exit=0),
        dict(name="a trailing backslash in ULTRADIR doubles it in every name", program="quillset",
             env={"ULTRADIR": "C:\\ULTRASND\\"}, files=card_folder(),
             screen=installed_screen(b"C:\\ULTRASND\\"), stdout=b"", exit=0, after=tools_after()),
    ] + [
        dict(name="a REZORA.EXE with attributes %02X counts as present" % attr, program="quillset",
             env=ENV, files=card_folder(), attrs={DIR + "\\REZORA.EXE": attr},
             screen=installed_screen(b"C:\\ULTRASND"), stdout=b"", exit=0, after=tools_after())
        for attr in (0x01, 0x02, 0x04, 0x27)
    ] + [
        dict(name="a read-only QUILLON.BAT stops with 005 after both tools", program="quillset",
             env=ENV, files=dict(card_folder(), **{DIR + "\\QUILLON.BAT": b"keep"}),
             attrs={DIR + "\\QUILLON.BAT": 0x01},
             screen=installed_screen(b"C:\\ULTRASND")[:-len(b"\r\n" + CLOSING)],
             stdout=error(5, 9, 1), exit=5,
             after=dict(tools_after(), **{DIR + "\\QUILLON.BAT": b"keep"})),
        dict(name="a read-only RUZUZARU.EXE stops with 005 after RUVOROZE.EXE", program="quillset",
             env=ENV, files=dict(card_folder(), **{DIR + "\\RUZUZARU.EXE": b"keep"}),
             attrs={DIR + "\\RUZUZARU.EXE": 0x01},
             screen=BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE") +
             b"\r\n" + installing(b"C:\\ULTRASND\\RUZUZARU.EXE"),
             stdout=error(5, 7, 1), exit=5, after={DIR + "\\RUVOROZE.EXE": ruvoroze}),
        dict(name="a full disk while RUZUZARU.EXE is written stops with 101", program="quillset",
             env=dict(ENV, DOS_FAULTS="diskfull=%d" % (len(ruvoroze) + 100)), files=card_folder(),
             screen=BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE") +
             b"\r\n" + installing(b"C:\\ULTRASND\\RUZUZARU.EXE"),
             stdout=error(101, 7, 3), exit=101,
             after={DIR + "\\RUVOROZE.EXE": ruvoroze,
                    DIR + "\\RUZUZARU.EXE": dos_exe("RUZUZARU.EXE")[:100]}),
        dict(name="a write-protected disk fails the create with 150, no prompt", program="quillset",
             env=dict(ENV, DOS_FAULTS="create:RUVOROZE.EXE=critical0"), files=card_folder(),
             screen=BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE"),
             stdout=error(150, 6, 1), exit=150),
        dict(name="a drive not ready while writing fails with 152", program="quillset",
             env=dict(ENV, DOS_FAULTS="write:RUZUZARU.EXE=critical2"), files=card_folder(),
             screen=BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE") +
             b"\r\n" + installing(b"C:\\ULTRASND\\RUZUZARU.EXE"),
             stdout=error(152, 7, 3), exit=152,
             after={DIR + "\\RUVOROZE.EXE": ruvoroze, DIR + "\\RUZUZARU.EXE": b""}),
        dict(name="a read error in IW.INI stops with its code", program="quillset",
             env=dict(ENV, DOS_FAULTS="read:IW.INI=5"), files=card_folder(),
             screen=BANNER + FINDING, stdout=error(5, 4, 2), exit=5),
        dict(name="a failed close of QUILLON.BAT stops after writing it", program="quillset",
             env=dict(ENV, DOS_FAULTS="close:QUILLON.BAT=6"), files=card_folder(),
             screen=installed_screen(b"C:\\ULTRASND")[:-len(b"\r\n" + CLOSING)],
             stdout=error(6, 9, 4), exit=6, after=tools_after()),
        dict(name="Ctrl-Break ends the run with 255 and no report", program="quillset",
             env=dict(ENV, DOS_FAULTS="write:RUZUZARU.EXE=break"), files=card_folder(),
             screen=BANNER + FINDING + b"534h\r\n" + installing(b"C:\\ULTRASND\\RUVOROZE.EXE") +
             b"\r\n" + installing(b"C:\\ULTRASND\\RUZUZARU.EXE"),
             stdout=b"", exit=255,
             after={DIR + "\\RUVOROZE.EXE": ruvoroze, DIR + "\\RUZUZARU.EXE": b""}),
    ]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
