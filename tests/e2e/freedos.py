"""Plays a case on the FreeDOS kernel and its shell FreeCOM, booted from the
floppy in tests/freedos in QEMU, headless and without a network.

The drives of a run, each an image made for it in a folder of its own:
  A:  the boot floppy, with the runner's CONFIG.SYS (VERSION= where the
      case's env asks for an older DOS with DOSVM_DOS) and AUTOEXEC.BAT
  B:  a floppy drive, where the case asks for one (floppy=): a diskette
      QEMU write-protects, holding the case's files, or a drive without one
  C:  a hard disk with one FAT16 partition holding the case's files, with
      their attributes, and room= bytes of room left on it if the case says so
  D:  a hard disk with our program, the case's tools, RUN.BAT and ENDRUN.EXE;
      the program's standard output goes to D:\\OUT.TXT
AUTOEXEC.BAT calls RUN.BAT: the case's SET lines, then its program or its
command lines (FreeCOM shows what a batch file's lines print on the screen,
its output redirected or not: a batch file is run by the case's commands),
the exit code kept in a variable, and ENDRUN, which flushes DOS's buffers, hands the exit code and the text screen
to the host on QEMU's debug console and leaves QEMU. A run that does not get
there is stopped at the timeout, its screen read from video memory over
QEMU's monitor. The files are read back from the images once QEMU has ended:
C:'s (or B:'s) into the case's drive folder, which the harness compares.

The images are made and read with mtools and mkfs.fat (dosfstools), which
make test's machines have (scripts/setup.sh); hard_disk() and boot_floppy()
are what another runner booting the same kernel needs."""

import dataclasses
import gzip
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

import harness

FLOPPY = os.path.join(harness.ROOT, "tests", "freedos", "freedos-boot-1440k.img.gz")
QEMU = "qemu-system-i386"
# Seconds a run may take; one that boots and runs takes 1 to 3.
TIMEOUT = 30
SECTOR = 512
HEADS, SECTORS = 16, 63
CYLINDER = HEADS * SECTORS
FIRST = SECTORS  # the partition's first sector: the second head of cylinder 0
SCREEN = 80 * 25 * 2
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1", MTOOLS_LOWER_CASE="0")
FLOPPY_MODES = ("write-protected", "no diskette")


class Missing(harness.CannotPlay):
    """A tool the runner needs is not installed."""


def tool(name):
    if shutil.which(name) is None:
        raise Missing("%s is not installed (scripts/setup.sh installs it)" % name)
    return name


def mtools(*command):
    subprocess.run([tool(command[0])] + list(command[1:]), env=MTOOLS_ENV, check=True,
                   stdin=subprocess.DEVNULL, capture_output=True)


# ---------------------------------------------------------------- images

def chs(sector):
    """A sector number as a partition entry's cylinder, head and sector bytes."""
    cylinder, rest = divmod(sector, CYLINDER)
    head, index = divmod(rest, SECTORS)
    return bytes([head, (index + 1) | (cylinder >> 8 & 3) << 6, cylinder & 0xFF])


def hard_disk(path, megabytes=8):
    """An empty hard-disk image of 16 heads and 63 sectors a track with one
    FAT16 partition from sector 63 to the end of the last cylinder but one
    (the BIOS keeps the last); returns what mtools needs to reach the
    partition (IMAGE@@OFFSET)."""
    cylinders = megabytes * 1024 * 1024 // (CYLINDER * SECTOR)
    count = (cylinders - 1) * CYLINDER - FIRST
    with open(path, "wb") as f:
        f.truncate(cylinders * CYLINDER * SECTOR)
    subprocess.run([tool("mkfs.fat"), "-F", "16", "-s", "1", "-h", str(FIRST), "--offset", str(FIRST),
                    "-g", "%d/%d" % (HEADS, SECTORS), "-n", "QUILLON", path, str(count * SECTOR // 1024)],
                   check=True, capture_output=True)
    entry = (b"\x00" + chs(FIRST) + b"\x04" + chs(FIRST + count - 1) +
             FIRST.to_bytes(4, "little") + count.to_bytes(4, "little"))
    with open(path, "r+b") as f:
        f.seek(0x1BE)
        f.write(entry + bytes(48) + b"\x55\xaa")
    return "%s@@%d" % (path, FIRST * SECTOR)


def empty_floppy(path):
    """A formatted 1.44 MB diskette image."""
    subprocess.run([tool("mkfs.fat"), "-C", path, "1440"], check=True, capture_output=True)
    return path


def boot_floppy(path, config, autoexec):
    """The boot floppy with a CONFIG.SYS and an AUTOEXEC.BAT of our own."""
    with gzip.open(FLOPPY) as source, open(path, "wb") as f:
        f.write(source.read())
    folder = os.path.dirname(path)
    for name, text in (("CONFIG.SYS", config), ("AUTOEXEC.BAT", autoexec)):
        with open(os.path.join(folder, name), "w", newline="") as f:
            f.write(text.replace("\n", "\r\n"))
        mtools("mcopy", "-o", "-i", path, os.path.join(folder, name), "::/" + name)
    return path


def copy_in(image, folder):
    """Every file and folder below the host folder onto the image's root (the
    host backend's attribute files left out: set_attributes sets them)."""
    staged = folder + ".staged"
    shutil.copytree(folder, staged, ignore=shutil.ignore_patterns(".dosattr"))
    try:
        names = sorted(os.listdir(staged))
        if names:
            mtools("mcopy", "-s", "-o", "-i", image, *[os.path.join(staged, n) for n in names], "::/")
    finally:
        shutil.rmtree(staged)


ATTRIBUTE_FLAGS = ((0x01, "r"), (0x02, "h"), (0x04, "s"), (0x20, "a"))


def set_attributes(image, attrs):
    for path, attr in attrs.items():
        flags = ["%s%s" % ("+" if attr & bit else "-", letter) for bit, letter in ATTRIBUTE_FLAGS]
        mtools("mattrib", "-i", image, *flags, "::/" + path.replace("\\", "/"))


def copy_out(image, folder):
    """The image's files into the (emptied) host folder."""
    shutil.rmtree(folder)
    os.makedirs(folder)
    copied = subprocess.run([tool("mcopy"), "-s", "-n", "-i", image, "::/*", folder], env=MTOOLS_ENV,
                            stdin=subprocess.DEVNULL, capture_output=True)
    if copied.returncode != 0 and b"not found" not in copied.stderr:  # an empty disk has nothing to copy
        raise RuntimeError("mcopy: " + copied.stderr.decode(errors="replace"))
    # mtools gives a name's bytes above 127 as code page 850's letters in
    # UTF-8; the host folder keeps the bytes themselves, as the other runners'
    # drives do.
    for parent, folders, names in os.walk(folder, topdown=False):
        for name in folders + names:
            if not name.isascii():
                os.rename(os.path.join(parent, name), os.path.join(os.fsencode(parent), name.encode("cp850")))


class Layout:
    """Where the FAT16 partition of an image keeps what, from its boot
    sector; sectors counted from the disk's first."""

    def __init__(self, image):
        path, offset = image.split("@@")
        self.path, self.offset = path, int(offset) // SECTOR
        with open(path, "rb") as f:
            f.seek(self.offset * SECTOR)
            boot = f.read(SECTOR)
            self.per_cluster = boot[13]
            reserved = int.from_bytes(boot[14:16], "little")
            self.fats = boot[16]
            self.fat_sectors = int.from_bytes(boot[22:24], "little")
            sectors = int.from_bytes(boot[19:21], "little") or int.from_bytes(boot[32:36], "little")
            roots = int.from_bytes(boot[17:19], "little") * 32 // SECTOR
            self.first_fat = self.offset + reserved
            self.data = self.first_fat + self.fats * self.fat_sectors + roots
            self.clusters = (sectors - (self.data - self.offset)) // self.per_cluster
            f.seek(self.first_fat * SECTOR)
            self.fat = bytearray(f.read(self.fat_sectors * SECTOR))

    def free(self):
        return [n for n in range(2, self.clusters + 2) if self.fat[2 * n:2 * n + 2] == b"\0\0"]

    def sector_of(self, cluster):
        return self.data + (cluster - 2) * self.per_cluster

    def write_fat(self):
        with open(self.path, "r+b") as f:
            for copy in range(self.fats):
                f.seek((self.first_fat + copy * self.fat_sectors) * SECTOR)
                f.write(self.fat)


def failing_sectors(image, fault):
    """What the BIOS fails for a sector= fault, as dosvm's drive options
    (",bad-read=N-M"), sectors counted from the disk's first: "read:PATH"
    the first sector of that file, to be read; "write" every sector of every
    free cluster, to be written."""
    disk = Layout(image)
    if fault == "write":
        kind, wanted, count = "write", disk.free(), disk.per_cluster
    else:
        shown = subprocess.run([tool("mshowfat"), "-i", image, "::/" + fault.partition(":")[2].replace("\\", "/")],
                               env=MTOOLS_ENV, check=True, capture_output=True).stdout.decode()
        kind, wanted, count = "read", [int(shown.split("<")[1].split("-")[0].split(">")[0])], 1
    ranges = []
    for n in wanted:
        first = disk.sector_of(n)
        if ranges and ranges[-1][1] + 1 == first:
            ranges[-1][1] = first + count - 1
        else:
            ranges.append([first, first + count - 1])
    return "".join(",bad-%s=%d-%d" % (kind, first, last) for first, last in ranges)


def leave_room(image, room):
    """Marks every free cluster of the FAT16 partition bad but enough for
    room bytes, so that DOS finds the disk that full."""
    disk = Layout(image)
    keep = -(-room // (disk.per_cluster * SECTOR))
    for n in disk.free()[keep:]:
        disk.fat[2 * n:2 * n + 2] = b"\xf7\xff"
    disk.write_fat()


# ---------------------------------------------------------------- the run

CONFIG = """SWITCHES=/N /F
SHELL=A:\\COMMAND.COM A:\\ /E:2048 /P=A:\\AUTOEXEC.BAT
"""
AUTOEXEC = """@ECHO OFF
D:\\RUN.BAT
"""
# The variable RUN.BAT keeps the exit code in.
CODE = "QRC"


# The line ECHOed after a batch file, and what the batch file wrote before it.
BATCH_END = "[end of the batch file]"


def batch_output(screen):
    """The screen with the end line and what follows it blanked: the batch
    file's output, as a screen."""
    rows = screen.split(b"\r\n")[:25]
    end = rows.index(BATCH_END.encode()) if BATCH_END.encode() in rows else len(rows)
    return b"".join(row + b"\r\n" for row in rows[:end] + [b""] * (len(rows) - end))


# The longest line FreeCOM runs from a batch file, and what its command lines
# cannot carry as text: redirections, pipes, variables and NUL.
LONGEST_LINE = 255
SHELL_CHARACTERS = "<>|%\0"


def passed_on(name):
    """Whether a variable of the case's env is set in DOS's (the test PC's
    and the virtual card's own are not)."""
    return not name.startswith(("DOSVM_", "VCARD"))


def can_play(case):
    """Whether RUN.BAT can give the case its variables and words as they
    stand: SET with an empty value would remove the variable, and SET makes
    a name upper case (commands of the case's own set theirs themselves)."""
    settings = ["SET %s=%s" % (name, value) for name, value in case.env.items() if passed_on(name)]
    return all(len(line) <= LONGEST_LINE and not line.endswith("=") for line in settings) and \
        (case.commands is not None or all(name == name.upper() for name in case.env if passed_on(name))) and \
        not any(c in SHELL_CHARACTERS for text in settings + case.args for c in text)


def exit_code_lines():
    """Lines that put the exit code into %QRC%: FreeCOM's %ERRORLEVEL%, held
    to IF ERRORLEVEL (which holds for every code from the one it names up);
    256 IF lines would cost a second a run."""
    return ["SET %s=%%ERRORLEVEL%%" % CODE, "IF NOT ERRORLEVEL %%%s%% SET %s=" % (CODE, CODE)]


def config(case):
    version = case.env.get("DOSVM_DOS")
    # Ctrl-Break at a file call: DOS looks for it at every call.
    breaks = "=break" in case.env.get("DOS_FAULTS", "")
    return CONFIG + ("VERSION=%s\n" % version if version else "") + ("BREAK=ON\n" if breaks else "")


def batch(case):
    lines = ["@ECHO OFF", "CLS"]
    lines += ["SET %s=%s" % (name, value) for name, value in case.env.items() if passed_on(name)]
    lines.append("C:")
    if case.commands is not None:
        lines += case.commands
    elif case.batch is not None:
        # FreeCOM redirects no CALL: the batch file's output stays on the
        # screen, down to the line that marks its end.
        lines += ["CALL " + " ".join([case.batch] + case.args), "ECHO " + BATCH_END]
    else:
        lines.append(" ".join(["D:\\%s.EXE" % case.program.upper()] + case.args) + " > D:\\OUT.TXT")
    lines += exit_code_lines()
    lines.append("D:\\ENDRUN.EXE %%%s%%" % CODE)
    return "\r\n".join(lines) + "\r\n"


def text_screen(cells):
    """The text screen as SCRNDUMP writes it: each row's characters, blanks
    at its end dropped, CR LF after each."""
    rows = []
    for row in range(25):
        line = bytes(c or 0x20 for c in cells[row * 160:(row + 1) * 160:2])
        rows.append(line.rstrip(b" ") + b"\r\n")
    return b"".join(rows)


def qmp(path, *commands):
    """Commands to QEMU's monitor socket, after its greeting."""
    with socket.socket(socket.AF_UNIX) as s:
        s.settimeout(5)
        s.connect(path)
        reader = s.makefile("rb")
        reader.readline()
        for command in ({"execute": "qmp_capabilities"},) + commands:
            s.sendall(json.dumps(command).encode() + b"\n")
            while True:
                reply = json.loads(reader.readline() or b"{}")
                if "event" not in reply:
                    break


def command_line(folder, case):
    drives = ["-drive", "file=%s,if=floppy,index=0,format=raw" % os.path.join(folder, "A.IMG")]
    if case.floppy == "write-protected":
        drives += ["-drive", "file=%s,if=floppy,index=1,format=raw,readonly=on" % os.path.join(folder, "B.IMG")]
    elif case.floppy == "no diskette":
        drives += ["-drive", "if=floppy,index=1"]
    for index, name in ((0, "C.IMG"), (1, "D.IMG")):
        drives += ["-drive", "file=%s,if=ide,index=%d,format=raw" % (os.path.join(folder, name), index)]
    return [tool(QEMU), "-M", "pc", "-m", "16", "-display", "none", "-no-reboot", "-nodefaults", "-vga", "std",
            "-net", "none", "-boot", "a", "-rtc", "base=2000-01-01T12:00:00,clock=vm",
            "-chardev", "file,id=end,path=%s" % os.path.join(folder, "END"),
            "-device", "isa-debugcon,iobase=0xe9,chardev=end", "-device", "isa-debug-exit,iobase=0xf4",
            "-qmp", "unix:%s,server=on,wait=off" % os.path.join(folder, "QMP")] + drives


def boot(folder, case):
    """QEMU until ENDRUN leaves it or the timeout; the exit code RUN.BAT
    found (None if the run did not end) and the text screen."""
    proc = subprocess.Popen(command_line(folder, case), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    try:
        _, errors = proc.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        cells = os.path.join(folder, "SCREEN")
        try:
            qmp(os.path.join(folder, "QMP"), {"execute": "stop"},
                {"execute": "pmemsave", "arguments": {"val": 0xB8000, "size": SCREEN, "filename": cells}},
                {"execute": "quit"})
            proc.wait(timeout=10)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        with open(cells, "rb") as f:
            return None, text_screen(f.read())
    return end_report(folder, "QEMU ended (exit status %d): %s" %
                      (proc.returncode, errors.decode(errors="replace").strip()))


def end_report(folder, ended):
    """The exit code and the text screen that ENDRUN wrote on the debug
    console into END; ended says how the machine ended when it did not."""
    with open(os.path.join(folder, "END"), "rb") as f:
        report = f.read()
    code, _, cells = report.partition(b"\n")
    if len(cells) != SCREEN:
        raise RuntimeError("no report from ENDRUN: " + ended)
    return int(code) if code.strip() else None, text_screen(cells)


def play(case, drive, machine=boot):
    """The case on the images, booted by machine(folder, case), which
    returns the exit code and the screen (QEMU's boot, or another PC's)."""
    folder = tempfile.mkdtemp(prefix="quillon-freedos-")
    try:
        boot_floppy(os.path.join(folder, "A.IMG"), config(case), AUTOEXEC)
        c = hard_disk(os.path.join(folder, "C.IMG"))
        files = empty_floppy(os.path.join(folder, "B.IMG")) if case.floppy == "write-protected" else c
        copy_in(files, drive)
        set_attributes(files, case.attrs)
        if case.room is not None:
            leave_room(c, case.room)
        tools = os.path.join(folder, "D")
        os.makedirs(tools)
        if case.program is not None:
            shutil.copy(harness.program_file(harness.DOS, case.program.upper() + ".EXE"), tools)
        for name, data in case.tools.items():
            with open(os.path.join(tools, name), "wb") as f:
                f.write(data)
        shutil.copy(os.path.join(harness.DOS, "test", "ENDRUN.EXE"), tools)
        with open(os.path.join(tools, "RUN.BAT"), "w", newline="") as f:
            f.write(batch(case))
        d = hard_disk(os.path.join(folder, "D.IMG"))
        copy_in(d, tools)
        if case.sector is not None:
            case = dataclasses.replace(case, sector=failing_sectors(c, case.sector))
        code, screen = machine(folder, case)
        copy_out(files, drive)
        out = os.path.join(folder, "OUT.TXT")
        try:
            mtools("mcopy", "-n", "-i", d, "::/OUT.TXT", out)
            stdout = open(out, "rb").read()
        except subprocess.CalledProcessError:
            stdout = b""
        result = harness.Result(screen, stdout, code, drive, rendered=True)
        if case.batch is not None:
            result.screen, result.stdout, result.stdout_rendered = None, batch_output(screen), True
        return result
    finally:
        shutil.rmtree(folder, ignore_errors=True)
