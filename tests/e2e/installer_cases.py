"""The installer, end to end: its three outcomes, its I/O error stops and the
files it leaves, on every runner."""

import sys

import error_location as at
import harness
from card import no_port_access
from expected import (BLANK_ULTRADIR, CLOSING, DEEP, DIR, FINDING, INSTALL_BANNER, INSTALL_ENV, INSTALL_HELP,
                      INSTALL_IW_INI, LONG_ULTRADIR, NO_ULTRADIR_SET, REZORA, ROOT_ULTRADIR, SORRY, UNABLE, batch,
                      error, install_folder, installed_screen, installing, line_feeds, no_port, older_dos_cases,
                      older_processor_cases, tools_after)
from harness import cases_with, dos_exe

# A case of the installer, by default over the card's directory as it comes:
# the installer writes to the screen alone.
quillset = cases_with(program="quillset", env=INSTALL_ENV, files=install_folder(), stdout=b"")
# The screen of an install that got as far as QUILLON.BAT.
UP_TO_BATCH = installed_screen(b"C:\\ULTRASND")[:-len(b"\r\n" + CLOSING)]


def installed(prefix=b"C:\\ULTRASND", folder=DIR):
    """The fields of a complete install into folder, which the screen names
    as prefix."""
    return dict(screen=installed_screen(prefix), exit=0, after=tools_after(folder=folder))


def long_folder(length):
    """A folder below the root whose name C:\\... is length characters long."""
    path = ""
    while length - 3 - len(path) > 8:
        path += "ABCDEFGH\\"
    return path + "A" * (length - 3 - len(path))


def ultradir_cases():
    """A name is ULTRADIR and "\\NAME", with no separator doubled (DOS takes
    C:\\\\ for a network name); past 66 characters, not counting a separator
    at its end, the names would be cut to what DOS reads; at a root given
    with its separator QUILLON.BAT's %ULTRADIR%\\NAME would double it, and a
    blank would part it: each refused before any file is looked at."""
    joins = [("C:", "", b"C:"), ("C:\\ULTRASND\\", DIR, b"C:\\ULTRASND"), ("C:\\ULTRASND/", DIR, b"C:\\ULTRASND"),
             ("C:\\" + DEEP, DEEP, ("C:\\" + DEEP).encode()), ("C:\\" + DEEP + "\\", DEEP, ("C:\\" + DEEP).encode())]
    return [
        quillset(name="ULTRADIR=%s (%d characters): the files in that directory" % (ultradir, len(ultradir)),
                 env={"ULTRADIR": ultradir}, files=install_folder(folder=folder), **installed(prefix, folder))
        for ultradir, folder, prefix in joins
    ] + [
        quillset(name="ULTRADIR=%s (%d characters): refused, nothing read or written" % (ultradir, len(ultradir)),
                 env={"ULTRADIR": ultradir}, files=install_folder(folder=folder),
                 screen=INSTALL_BANNER + LONG_ULTRADIR, exit=1)
        for ultradir, folder in [("C:\\" + long_folder(n), long_folder(n)) for n in (67, 69, 71, 100)] +
        [("C:\\" + long_folder(67) + "\\", long_folder(67))]
    ] + [
        quillset(name="ULTRADIR=%s: a root with its separator, refused, nothing read or written" % ultradir,
                 env={"ULTRADIR": ultradir}, files=install_folder(folder=""), screen=INSTALL_BANNER + ROOT_ULTRADIR,
                 exit=1)
        for ultradir in ("C:\\", "C:/", "\\", "/")
    ] + [
        # DOSBox's SET drops blanks at the line's end, which DOS's keeps.
        quillset(name='ULTRADIR="%s": a blank in it, refused, nothing read or written'
                      % ultradir.replace("\t", "<TAB>"),
                 env={"ULTRADIR": ultradir}, screen=INSTALL_BANNER + BLANK_ULTRADIR, exit=1, runners=runners)
        for ultradir, runners in (("C:\\ULTRASND ", ["host", "dosvm"]), ("C:\\ULTRASND\t", ["host", "dosvm"]),
                                  (" C:\\ULTRASND", None))
    ]


def codec_port_cases():
    """The port is the hex number right after CODECBASE= (blanks and tabs
    skipped, an optional 0x, digits up to the first other character, leading
    zeros left out): each form installs the port it names, as the tools read
    it. A value that is no number of one to three digits, and lines that end
    in LF alone (the scan reads the file as one line), stop QUILLSET with one
    line that quotes IW.INI, exit code 1, nothing written."""
    stand_ins = ["host", "dosvm"]
    good = [(b"CODECBASE=0x534", b"534"), (b"CODECBASE=534", b"534"), (b"CODECBASE=32c", b"32C"),
            (b"CODECBASE=0x0534", b"534"), (b"CODECBASE=0x32C ", b"32C"), (b"CODECBASE=0x32C ;codec", b"32C"),
            (b"CODECBASE=\t 0X00032c", b"32C"), (b"codecbase=0x5", b"5")]
    bad = [(b"CODECBASE=", no_port(b"CODECBASE=")), (b"CODECBASE= ", no_port(b"CODECBASE= ")),
           (b"CODECBASE=0x", no_port(b"CODECBASE=0x")), (b"CODECBASE=0x1534", no_port(b"CODECBASE=0x1534")),
           (b"CODECBASE=0x000", no_port(b"CODECBASE=0x000")),
           (b"codecbase=0x32C0 ;the codec", no_port(b"codecbase=0x32C0...")),
           (b";codecbase=none", no_port(b"codecbase=none"))]
    lf_file = b"[Resources]\nIRQ=5\nCODECBASE=0x32C\n"
    return [
        quillset(name="IW.INI line %r: installs port %s" % (line, port.decode()),
                 files=install_folder(b"[Resources]\r\n" + line + b"\r\nDMA=1\r\n"),
                 screen=installed_screen(b"C:\\ULTRASND", port), exit=0, after=tools_after(port=port.lower()),
                 runners=None if line.endswith(b";codec") else stand_ins)
        for line, port in good
    ] + [
        quillset(name="IW.INI line %r: refused, nothing written, exit 1" % line,
                 files=install_folder(b"[Resources]\r\n" + line + b"\r\nDMA=1\r\n"),
                 screen=INSTALL_BANNER + FINDING + b"\r\n" + refusal, exit=1, runners=stand_ins)
        for line, refusal in bad
    ] + [
        quillset(name="IW.INI with lines ended by LF alone: refused, nothing written, exit 1",
                 files=install_folder(lf_file), screen=INSTALL_BANNER + FINDING + b"\r\n" + line_feeds(b"[Resources]"),
                 exit=1),
        quillset(name="IW.INI with lines ended by LF alone, its key past 255 bytes: refused the same",
                 files=install_folder(b";" + b"x" * 300 + b"\n" + lf_file),
                 screen=INSTALL_BANNER + FINDING + b"\r\n" + line_feeds(b";xxxxxxxxxxxxxxx..."), exit=1,
                 runners=stand_ins),
    ]


def help_cases():
    """/? -? /h -h in either case: the help and exit code 0 before any file
    call (one would fail here), a QUILLON.BAT of the user's kept."""
    edited = dict(install_folder(), **{DIR + "\\QUILLON.BAT": b"my own"})
    no_file_call = "attr:*=critical2,open:*=critical2,create:*=critical2"
    return [
        quillset(name="QUILLSET %s shows the help and writes nothing" % word, args=[word], files=edited,
                 env=dict(INSTALL_ENV, DOS_FAULTS=no_file_call), screen=INSTALL_BANNER + INSTALL_HELP, exit=0)
        for word in ("/?", "-?", "/h", "-h", "/H", "-H")
    ] + [
        quillset(name="QUILLSET x /? shows the help, in DOSBox too", args=["x", "/?"], files=edited,
                 screen=INSTALL_BANNER + INSTALL_HELP, exit=0),
        quillset(name="QUILLSET /hx and -x are no help: they are ignored", args=["/hx", "-x"], **installed()),
    ]


def tool_screen(name, prefix=b"C:\\ULTRASND"):
    """The screen up to the Installing line of one of the two tools."""
    screen = INSTALL_BANNER + FINDING + b"534h\r\n" + installing(prefix + b"\\RUVOROZE.EXE")
    if name == "RUZUZARU.EXE":
        screen += b"\r\n" + installing(prefix + b"\\RUZUZARU.EXE")
    return screen


TOOLS = (("RUVOROZE.EXE", at.STEP_WRITE_RUVOROZE), ("RUZUZARU.EXE", at.STEP_WRITE_RUZUZARU))
# An earlier install, which a failed reinstall leaves byte for byte.
OLD = {DIR + "\\RUVOROZE.EXE": b"old 1", DIR + "\\RUZUZARU.EXE": b"old 2", DIR + "\\QUILLON.BAT": b"old 3"}


def temporary(name):
    """The name a file is made under before it is put in place."""
    return name[:-1] + "$"


def made_before(name):
    """The sizes of the files made (under their temporary names) before
    this one: the room they take on the disk."""
    names = [tool for tool, _ in TOOLS] + ["QUILLON.BAT"]
    return sum(len(dos_exe(tool)) for tool in names[:names.index(name)] if tool.endswith(".EXE"))


def full_disk_cases():
    """A disk that fills inside a file, reporting the short write (diskfull)
    or, behind a cache, every write and close as made (silentfull, seen
    only as the file is read back): every temporary file is removed and no
    file is put in place, over no install as over an earlier one."""
    cases = []
    for kind, operation in (("diskfull", at.OP_WRITE), ("silentfull", at.OP_READ_BACK)):
        for name, step in TOOLS:
            size = len(dos_exe(name))
            for left in (0, 512, size // 2, size - 1):
                cases.append(quillset(
                    name="%s=%d inside %s: nothing put in place, 101" % (kind, made_before(name) + left, name),
                    env=dict(INSTALL_ENV, DOS_FAULTS="%s=%d" % (kind, made_before(name) + left)),
                    screen=tool_screen(name), stdout=error(101, step, operation), exit=101))
        whole = len(dos_exe("RUVOROZE.EXE"))
        cases.append(quillset(
            name="%s=%d, filled by RUVOROZE.EXE: nothing put in place" % (kind, whole),
            env=dict(INSTALL_ENV, DOS_FAULTS="%s=%d" % (kind, whole)), screen=tool_screen("RUZUZARU.EXE"),
            stdout=error(101, at.STEP_WRITE_RUZUZARU, operation), exit=101))
        tools = made_before("QUILLON.BAT")
        for extra in (0, 100):
            cases.append(quillset(
                name="%s=%d, the two tools and %d bytes: no QUILLON.BAT, nothing put in place" % (
                    kind, tools + extra, extra),
                env=dict(INSTALL_ENV, DOS_FAULTS="%s=%d" % (kind, tools + extra)), screen=UP_TO_BATCH,
                stdout=error(101, at.STEP_WRITE_BATCH, operation), exit=101))
    # Reinstalling on a nearly full disk: the install that worked stays.
    whole = len(dos_exe("RUVOROZE.EXE"))
    cases += [
        quillset(name="over an earlier install: a disk that fills in RUZUZARU.EXE leaves it byte for byte",
                 env=dict(INSTALL_ENV, DOS_FAULTS="diskfull=%d" % (whole + 100)), files=dict(install_folder(), **OLD),
                 screen=tool_screen("RUZUZARU.EXE"), stdout=error(101, at.STEP_WRITE_RUZUZARU, at.OP_WRITE),
                 exit=101),
        quillset(name="over an earlier install: a disk that fills in QUILLON.BAT leaves it byte for byte",
                 env=dict(INSTALL_ENV, DOS_FAULTS="diskfull=%d" % (made_before("QUILLON.BAT") + 100)),
                 files=dict(install_folder(), **OLD), screen=UP_TO_BATCH,
                 stdout=error(101, at.STEP_WRITE_BATCH, at.OP_WRITE), exit=101),
        # The sweep's finding: the write fails and the delete after it too.
        # The old tool is never touched; the part stays under the temporary
        # name alone, which nothing runs.
        quillset(name="over an earlier install: a cut RUVOROZE.EXE whose delete fails is never put in place",
                 env=dict(INSTALL_ENV, DOS_FAULTS="diskfull=5000,delete:RUVOROZE.EXE=critical2"),
                 files=dict(install_folder(), **OLD), screen=tool_screen("RUVOROZE.EXE"),
                 stdout=error(101, at.STEP_WRITE_RUVOROZE, at.OP_WRITE), exit=101),
        quillset(name="over an earlier install: a cut RUVOROZE.EX$ whose delete fails stays beside the old tool",
                 env=dict(INSTALL_ENV, DOS_FAULTS="diskfull=5000,delete:RUVOROZE.EX$=critical2"),
                 files=dict(install_folder(), **OLD), screen=tool_screen("RUVOROZE.EXE"),
                 stdout=error(101, at.STEP_WRITE_RUVOROZE, at.OP_WRITE), exit=101,
                 after={DIR + "\\RUVOROZE.EX$": dos_exe("RUVOROZE.EXE")[:5000]}),
    ]
    return cases


def kernel_disk_cases():
    """What a disk does to an install on the FreeDOS kernel, in QEMU and on
    the booted test PC: a write-protected diskette fails the first create (the kernel's
    critical error, answered Fail by the installer, no prompt); a drive
    without a diskette gives the kernel's critical error as REZORA.EXE is
    looked for, which is no missing card; a C: with so many clusters of
    512 bytes left fills at the tool or the batch file that does not fit,
    and nothing is put in place."""
    on_b = dict(env={"ULTRADIR": "B:\\ULTRASND"}, floppy="write-protected")

    def clusters(*names):
        return sum(-(-len(dos_exe(name)) // 512) for name in names) * 512

    return [
        quillset(name="a write-protected diskette fails the create with 150, no prompt", **on_b,
                 screen=tool_screen("RUVOROZE.EXE", b"B:\\ULTRASND"),
                 stdout=error(150, at.STEP_WRITE_RUVOROZE, at.OP_OPEN), exit=150),
    ] + [
        # The kernel passes on what the BIOS says of a drive without a
        # diskette: QEMU's BIOS finds no medium, the kernel's general failure
        # (0Ch); the test PC's answers as the AT BIOS does, with a timeout,
        # the kernel's drive not ready (02h).
        quillset(name="B: without a diskette: looking for REZORA.EXE there stops with %d, not Sorry" % code,
                 env={"ULTRADIR": "B:\\ULTRASND"}, floppy="no diskette", files={}, screen=INSTALL_BANNER,
                 stdout=error(code, at.STEP_CHECK_REZORA, at.OP_LOOK_UP), exit=code, runners=[runner])
        for runner, code in (("freedos", 162), ("freedos-vm", 152))
    ] + [
        quillset(name="a disk with room for %d bytes: %s does not fit, nothing put in place, 101" % (room, name),
                 room=room, screen=tool_screen(name), stdout=error(101, step, at.OP_WRITE), exit=101)
        for room, name, step in ((0, "RUVOROZE.EXE", at.STEP_WRITE_RUVOROZE),
                                 (clusters("RUVOROZE.EXE") - 512, "RUVOROZE.EXE", at.STEP_WRITE_RUVOROZE),
                                 (clusters("RUVOROZE.EXE"), "RUZUZARU.EXE", at.STEP_WRITE_RUZUZARU),
                                 (clusters("RUVOROZE.EXE") + 1024, "RUZUZARU.EXE", at.STEP_WRITE_RUZUZARU))
    ] + [
        quillset(name="a disk with room for the two tools only: nothing put in place, 101",
                 room=clusters("RUVOROZE.EXE", "RUZUZARU.EXE"), screen=UP_TO_BATCH,
                 stdout=error(101, at.STEP_WRITE_BATCH, at.OP_WRITE), exit=101),
    ]


def placing_cases():
    """The files go into place only once all three are whole: a failure
    then leaves the files before it new, those after it old, and says
    which file's step and whether the delete (0007) or the rename (0008)
    failed. A stale temporary file is written over."""
    new = tools_after()
    return [
        quillset(name="the delete of the old %s fails: the files before it new, %d" % (name, code),
                 env=dict(INSTALL_ENV, DOS_FAULTS="delete:%s=%s" % (name, rule)), files=dict(install_folder(), **OLD),
                 screen=UP_TO_BATCH, stdout=error(code, step, at.OP_DELETE), exit=code,
                 after={path: new[path] for path in list(new)[:index]})
        for index, (name, step) in enumerate(TOOLS + (("QUILLON.BAT", at.STEP_WRITE_BATCH),))
        for rule, code in (("5", 5), ("critical2", 152))
    ] + [
        quillset(name="the rename of the new %s fails: the files before it new, it missing, 5" % name,
                 env=dict(INSTALL_ENV, DOS_FAULTS="rename:%s=5" % temporary(name)),
                 files=dict(install_folder(), **OLD), screen=UP_TO_BATCH, stdout=error(5, step, at.OP_RENAME),
                 exit=5, after=dict({path: new[path] for path in list(new)[:index]}, **{DIR + "\\" + name: None}))
        for index, (name, step) in enumerate(TOOLS + (("QUILLON.BAT", at.STEP_WRITE_BATCH),))
    ] + [
        # A break while they go into place gives way to the report of a
        # failure after it: the user must hear what was left.
        quillset(name="Ctrl-Break, then the delete of the old RUZUZARU.EXE fails: the report, not 255",
                 env=dict(INSTALL_ENV, DOS_FAULTS="delete:RUVOROZE.EXE#1=break,delete:RUZUZARU.EXE=4"),
                 files=dict(install_folder(), **OLD), screen=UP_TO_BATCH + BREAK_ECHO,
                 stdout=error(4, at.STEP_WRITE_RUZUZARU, at.OP_DELETE), exit=4,
                 after={path: new[path] for path in list(new)[:1]}),
    ] + [
        quillset(name="stale temporary files are written over", files=dict(install_folder(), **{
            DIR + "\\RUVOROZE.EX$": b"x" * 20000, DIR + "\\RUZUZARU.EX$": b"", DIR + "\\QUILLON.BA$": b"part"}),
            screen=installed_screen(b"C:\\ULTRASND"), exit=0,
            after=dict(new, **{DIR + "\\" + temporary(name): None
                               for name in ("RUVOROZE.EXE", "RUZUZARU.EXE", "QUILLON.BAT")})),
    ]


def small_disk_cases():
    """A disk that is full for real, in DOSBox (a tmpfs, which keeps whole
    pages): a write that does not fit comes up short, a small one is
    reported as made and only the file read back shows the loss."""
    page = 4096

    def room(*files):
        return sum(-(-len(data) // page) for data in files) * page

    laid = list(install_folder().values())
    ruvoroze, ruzuzaru = dos_exe("RUVOROZE.EXE"), dos_exe("RUZUZARU.EXE")
    return [
        quillset(name="a disk with room for the two tools only: QUILLON.BAT read back short, 101",
                 disk=room(*laid, ruvoroze, ruzuzaru), screen=UP_TO_BATCH,
                 stdout=error(101, at.STEP_WRITE_BATCH, at.OP_READ_BACK), exit=101),
        quillset(name="a disk that fills inside RUZUZARU.EXE: nothing put in place, 101",
                 disk=room(*laid, ruvoroze) + page, screen=tool_screen("RUZUZARU.EXE"),
                 stdout=error(101, at.STEP_WRITE_RUZUZARU, at.OP_WRITE), exit=101),
    ]


# What DOS shows as it meets Ctrl-Break, before the handler runs.
BREAK_ECHO = b"^C\r\n"


def break_cases():
    """Ctrl-Break while a file is made waits until it is made and read
    back; then every temporary file is removed and the run ends with 255,
    no report, the old install as it was. Once the files go into place, a
    break waits until all three are."""
    return [
        quillset(name="Ctrl-Break at the %s of %s: nothing put in place, 255" % (op, name),
                 env=dict(INSTALL_ENV, DOS_FAULTS="%s:%s#1=break" % (op, temporary(name))),
                 files=dict(install_folder(), **OLD), screen=tool_screen(name) + BREAK_ECHO, exit=255)
        for name, _ in TOOLS for op in ("create", "write", "close", "open", "read")
    ] + [
        quillset(name="Ctrl-Break at the removal of a cut RUZUZARU.EX$: removed all the same, 255",
                 env=dict(INSTALL_ENV, DOS_FAULTS="write:RUZUZARU.EX$=5,delete:RUZUZARU.EX$#2=break"),
                 screen=tool_screen("RUZUZARU.EXE") + BREAK_ECHO, exit=255),
    ] + [
        # Held there too: the run ends with IW.INI closed.
        quillset(name="Ctrl-Break at the %s of IW.INI: closed first, 255" % op,
                 env=dict(INSTALL_ENV, DOS_FAULTS="%s:IW.INI=break" % op), screen=INSTALL_BANNER + FINDING + BREAK_ECHO, exit=255)
        for op in ("open", "read", "close")
    ] + [
        quillset(name="Ctrl-Break at the %s of QUILLON.BAT: nothing put in place, 255" % op,
                 env=dict(INSTALL_ENV, DOS_FAULTS="%s:QUILLON.BA$#1=break" % op), files=dict(install_folder(), **OLD),
                 screen=UP_TO_BATCH + BREAK_ECHO, exit=255)
        for op in ("create", "write", "read")
    ] + [
        quillset(name="Ctrl-Break at the %s: all three put in place, 255" % call,
                 env=dict(INSTALL_ENV, DOS_FAULTS="%s#1=break" % call), files=dict(install_folder(), **OLD),
                 screen=UP_TO_BATCH + BREAK_ECHO, exit=255, after=tools_after())
        for call in ("delete:RUVOROZE.EXE", "rename:QUILLON.BA$")
    ]


def short_memory_cases():
    """Memory as the booted kernel hands it out: in 172 KB the kernel and
    FreeCOM leave too little for QUILLSET, and the kernel's loader refuses
    it (EXEC fails with error 8). FreeCOM, short of memory itself, says
    nothing and leaves ERRORLEVEL 8; nothing is written. (In 168 KB FreeCOM
    cannot start, in 174 KB QUILLSET runs.)"""
    return [quillset(name="the kernel's loader refuses QUILLSET in the memory left: ERRORLEVEL 8, nothing written",
                     memory=172, screen=b"", exit=8, runners=["freedos-vm"])]


def cases():
    installs = quillset(name="installs the two tools and the batch file", **installed())
    return older_processor_cases("quillset", INSTALL_ENV, files=install_folder(), check=no_port_access) + \
        older_dos_cases("quillset", installs, check=no_port_access) + [
        installs,
        quillset(name="the CODEC port goes into the batch file in lower case",
                 files=install_folder(b"codecbase=32c\r\n"), screen=installed_screen(b"C:\\ULTRASND", b"32C"), exit=0,
                 after=tools_after(port=b"32c")),
        quillset(name="a second run overwrites the files with the same content",
                 files=dict(install_folder(), **{DIR + "\\RUVOROZE.EXE": b"old",
                                                 DIR + "\\RUZUZARU.EXE": dos_exe("RUZUZARU.EXE"),
                                                 DIR + "\\QUILLON.BAT": batch(b"534")}),
                 **installed()),
        quillset(name="without REZORA.EXE the run ends early and writes nothing",
                 files={DIR + "\\IW.INI": INSTALL_IW_INI}, screen=INSTALL_BANNER + SORRY, exit=0),
        quillset(name="a folder named REZORA.EXE does not count",
                 files={DIR + "\\REZORA.EXE\\X": b"", DIR + "\\IW.INI": INSTALL_IW_INI}, screen=INSTALL_BANNER + SORRY,
                 exit=0),
        quillset(name="an IW.INI without the key ends the run early",
                 files=install_folder(b"[Resources]\r\nCODEC=534\r\n"),
                 screen=INSTALL_BANNER + FINDING + b"\r\n" + UNABLE, exit=0),
        quillset(name="an empty IW.INI ends the run early", files=install_folder(b""),
                 screen=INSTALL_BANNER + FINDING + b"\r\n" + UNABLE, exit=0),
        quillset(name="a missing IW.INI stops with error 002 and writes nothing", files={DIR + "\\REZORA.EXE": REZORA},
                 screen=INSTALL_BANNER + FINDING, stdout=error(2, at.STEP_FIND_CODEC_PORT, at.OP_OPEN), exit=2),
        quillset(name="ULTRADIR unset: REZORA.EXE looked for in the root", env={},
                 files={"REZORA.EXE": REZORA, "IW.INI": INSTALL_IW_INI}, **installed(b"", folder="")),
        # A variable whose name only begins with ULTRADIR counts as unset;
        # listed first, it does not hide ULTRADIR itself.
        quillset(name="ULTRADIRX in place of ULTRADIR: REZORA.EXE looked for in the root",
                 env={"ULTRADIRX": "C:\\ULTRASND"},
                 files=dict(install_folder(), **{"REZORA.EXE": REZORA, "IW.INI": INSTALL_IW_INI}),
                 **installed(b"", folder="")),
        quillset(name="ULTRADIRX listed before ULTRADIR: ULTRADIR counts",
                 env={"ULTRADIRX": "C:\\NOWHERE", "ULTRADIR": "C:\\ULTRASND"}, **installed()),
        quillset(name="ULTRADIR unset and no REZORA.EXE in the root: the line before Sorry says so", env={},
                 screen=INSTALL_BANNER + NO_ULTRADIR_SET + SORRY, exit=0),
    ] + [
        quillset(name="a REZORA.EXE with attributes %02X counts as present" % attr,
                 attrs={DIR + "\\REZORA.EXE": attr}, **installed())
        for attr in (0x01, 0x02, 0x04, 0x27)
    ] + ultradir_cases() + [
        # DOS deletes no read-only file: found before any file is replaced.
        quillset(name="a read-only QUILLON.BAT stops with 005 before any file is replaced",
                 files=dict(install_folder(), **{DIR + "\\QUILLON.BAT": b"keep"}), attrs={DIR + "\\QUILLON.BAT": 0x01},
                 screen=UP_TO_BATCH, stdout=error(5, at.STEP_WRITE_BATCH, at.OP_DELETE), exit=5),
        quillset(name="a read-only RUZUZARU.EXE stops with 005 before any file is replaced",
                 files=dict(install_folder(), **OLD), attrs={DIR + "\\RUZUZARU.EXE": 0x01},
                 screen=UP_TO_BATCH, stdout=error(5, at.STEP_WRITE_RUZUZARU, at.OP_DELETE), exit=5),
        quillset(name="a write-protected disk fails the create with 150, no prompt",
                 env=dict(INSTALL_ENV, DOS_FAULTS="create:RUVOROZE.EX$=critical0"), screen=tool_screen("RUVOROZE.EXE"),
                 stdout=error(150, at.STEP_WRITE_RUVOROZE, at.OP_OPEN), exit=150),
        quillset(name="a drive not ready while writing fails with 152",
                 env=dict(INSTALL_ENV, DOS_FAULTS="write:RUZUZARU.EX$=critical2"), screen=tool_screen("RUZUZARU.EXE"),
                 stdout=error(152, at.STEP_WRITE_RUZUZARU, at.OP_WRITE), exit=152),
        quillset(name="a path not found at the create stops with 003",
                 env=dict(INSTALL_ENV, DOS_FAULTS="create:RUVOROZE.EX$=3"),
                 screen=tool_screen("RUVOROZE.EXE"), stdout=error(3, at.STEP_WRITE_RUVOROZE, at.OP_OPEN), exit=3),
    ] + [
        # A drive that does not answer while REZORA.EXE is looked for is no
        # missing card: FreeDOS answers a drive without a diskette with
        # general failure (0Ch).
        quillset(name="critical error %02Xh looking for REZORA.EXE stops with %d, not Sorry" % (code, 150 + code),
                 env=dict(INSTALL_ENV, DOS_FAULTS="attr:REZORA.EXE=critical%d" % code), screen=INSTALL_BANNER,
                 stdout=error(150 + code, at.STEP_CHECK_REZORA, at.OP_LOOK_UP), exit=150 + code,
                 runners=["host", "dosvm"])
        for code in (0, 2, 0x0C)
    ] + [
        quillset(name="a read error in IW.INI stops with its code", env=dict(INSTALL_ENV, DOS_FAULTS="read:IW.INI=5"),
                 screen=INSTALL_BANNER + FINDING, stdout=error(5, at.STEP_FIND_CODEC_PORT, at.OP_READ), exit=5),
    ] + [
        # A read that ends as a success with no byte short of the file's end
        # (the FreeDOS kernel's answer at a bad sector) is a read fault, 030:
        # no IW.INI taken for one without a port line, no tool taken for cut.
        quillset(name="%s reads as nothing short of its end: stops with 030" % name, sector=sector,
                 env=dict(INSTALL_ENV, DOS_FAULTS="read:%s=zero" % rule), screen=screen,
                 stdout=error(30, step, operation), exit=30)
        for name, rule, sector, screen, step, operation in (
            ("IW.INI", "IW.INI", "read:" + DIR + "\\IW.INI", INSTALL_BANNER + FINDING, at.STEP_FIND_CODEC_PORT,
             at.OP_READ),
            ("RUVOROZE.EX$ read back", "RUVOROZE.EX$", None, tool_screen("RUVOROZE.EXE"), at.STEP_WRITE_RUVOROZE,
             at.OP_READ_BACK),
            ("RUZUZARU.EX$ read back past 512 bytes", "RUZUZARU.EX$#2", None, tool_screen("RUZUZARU.EXE"),
             at.STEP_WRITE_RUZUZARU, at.OP_READ_BACK))
    ] + [
        quillset(name="a failed close of QUILLON.BAT: nothing put in place",
                 env=dict(INSTALL_ENV, DOS_FAULTS="close:QUILLON.BA$=6"), screen=UP_TO_BATCH,
                 stdout=error(6, at.STEP_WRITE_BATCH, at.OP_CLOSE), exit=6),
    ] + codec_port_cases() + help_cases() + full_disk_cases() + kernel_disk_cases() + placing_cases() + \
        small_disk_cases() + break_cases() + short_memory_cases()


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
