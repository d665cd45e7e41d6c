"""End-to-end cases as data, and the runners that play them.

A case is a Case, made with keywords only; a key it does not know (a typo
such as exti=) is refused when the case is made:
  name      what it shows
  program   "quillset", "ruvoroze" or "ruzuzaru"
  batch     instead of program: a batch file's DOS name, run by the test
            PC's command interpreter (dosvm runner)
  commands  DOSBox command lines of the case's own, in place of running
            program (dosbox runner)
  tools     {name: bytes} put on DOSBox's drive D: beside the programs
  args      command-line words (default none)
  env       environment variables (ULTRADIR, ULTRASND, ...); DOS_FAULTS and
            VCARD* go here too
  files     {DOS path below C:\\ : bytes} laid out before the run
  attrs     {DOS path: DOS attribute byte} set before the run
  screen    expected screen text (bytes), as the BIOS teletype wrote it
  stdout    expected standard output (bytes)
  exit      expected exit code
  after     {DOS path: bytes, or None for "absent"}; every other file must be
            as it was before the run (nothing else written or removed)
  state     optional text of a virtual card's state file, loaded at the start
            (host and dosvm runners; the default card otherwise)
  check     optional function(result) for what the fields above cannot say;
            on the host and dosvm runners result.trace holds the card's port
            accesses as lines ("out 220 19", "in 22a aa cli"), result.state
            the text of its state file at the end of the run (card.py reads it)
            and result.wav the card's line output as a WAV (sound.py reads it)
  runners   the runners the case is for (default: all that can play it;
            EVERYWHERE says so where a case file's own default is fewer)
  disk      the size in bytes of a small full-disk drive C: for DOSBox: a
            tmpfs of that size (whole pages), which only root can mount;
            elsewhere the case is skipped, with the reason. The stand-ins
            make a full disk with DOS_FAULTS instead.
  floppy    for the freedos runners: drive B: as "write-protected" (a
            diskette QEMU write-protects, holding the case's files in place
            of C:) or "no diskette" (a drive without one)
  room      for the freedos runners: the bytes of room left on drive C:
            once the case's files are on it (whole clusters of 512 bytes)
  memory    for the freedos-vm runner: the conventional memory in KB that
            the BIOS tells the kernel (640 unless given)
  sector    for the freedos-vm runner: a sector of C: that the BIOS fails,
            "read:PATH" the first of that file's, to be read; "write" every
            free one, to be written. DOS_FAULTS then holds the stand-ins'
            counterpart, which the other runners play.

A runner plays a case on one kind of program: "host" (build/host), "dosvm"
(the DOS executables on the test PC) and "dosbox" (the DOS executables in
DOSBox, for cases that need neither faults, attributes nor a card) and
"freedos" (the DOS executables on the FreeDOS kernel in QEMU, for cases that
need neither a stand-in's faults nor a card; freedos.py) and "freedos-vm"
(the same kernel on the same images, booted by the test PC's BIOS with the
virtual card on its ports, for every case but a stand-in's faults; each run
is compared with the same case on the test PC's own DOS as parity compares
the host and the test PC, the screen as the text screen shows it). "parity"
plays each case on both the host and the test PC and compares the two runs
byte for byte, the card's trace and saved state included.

On the host and the test PC every case also fails when the program left a
DOS handle open at its exit: both report such a handle on standard error
(DOS closes it, a careful program does not leave that to DOS), and the
report is taken out of the screen before it is compared.
"""

import concurrent.futures
import dataclasses
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.environ.get("QUILLON_OUT") or os.path.join(ROOT, "build")
HOST = os.path.join(OUT, "host")
DOS = os.path.join(OUT, "dos")
TIMEOUT = 60


# The three programs; NAMES, the test program that makes the file calls of a
# script (tests/dos/names.cpp), and FORMATS, which prints a script of formats.
PROGRAMS = ("quillset", "ruvoroze", "ruzuzaru", "names", "formats")


@dataclasses.dataclass(kw_only=True)
class Case:
    name: str
    program: str = None
    batch: str = None
    commands: list = None
    tools: dict = dataclasses.field(default_factory=dict)
    args: list = dataclasses.field(default_factory=list)
    env: dict = dataclasses.field(default_factory=dict)
    files: dict = dataclasses.field(default_factory=dict)
    attrs: dict = dataclasses.field(default_factory=dict)
    screen: bytes = None
    stdout: bytes = None
    exit: int = None
    after: dict = dataclasses.field(default_factory=dict)
    state: str = None
    check: object = None
    runners: list = None
    disk: int = None
    floppy: str = None
    room: int = None
    sector: str = None
    memory: int = None

    def __post_init__(self):
        problems = []
        if self.program is not None and self.program not in PROGRAMS:
            problems.append("program %r is none of %s" % (self.program, ", ".join(PROGRAMS)))
        if self.program is not None and self.batch is not None:
            problems.append("both a program and a batch file")
        if self.program is None and self.batch is None and self.commands is None:
            problems.append("nothing to run: no program, batch file or commands")
        problems += ["runner %r is none of %s" % (r, ", ".join(RUNNERS))
                     for r in self.runners or () if r not in RUNNERS]
        problems += ["%s=%r is not text" % (k, v) for k, v in self.env.items() if not isinstance(v, str)]
        if self.floppy is not None and self.floppy not in ("write-protected", "no diskette"):
            problems.append("floppy %r is neither write-protected nor no diskette" % self.floppy)
        if self.check is not None and not callable(self.check):
            problems.append("check is not a function")
        if problems:
            raise ValueError("case %r: %s" % (self.name, "; ".join(problems)))

    def but(self, **changes):
        """The same case with some keys changed (and checked again)."""
        return dataclasses.replace(self, **changes)

    def then(self, **changes):
        """The run after this one, on the files (and attributes) it left: the
        same case with some keys changed, expecting no file to change unless
        after says so, and no check unless one is given."""
        files = dict(self.files)
        for path, data in self.after.items():
            if data is None:
                files.pop(path, None)
            else:
                files[path] = data
        return dataclasses.replace(self, **dict(dict(files=files, after={}, check=None), **changes))


def cases_with(**defaults):
    """A maker of cases that take these keys unless they give their own: what
    most cases of a file share (program, environment, runners), said once."""
    def case(**keys):
        return Case(**dict(defaults, **keys))
    return case


def program_file(folder, name):
    """One of our programs in folder, or else one of the test programs in its
    test/ below."""
    path = os.path.join(folder, name)
    return path if os.path.exists(path) else os.path.join(folder, "test", name)


def dos_exe(name):
    """The bytes of one of our DOS executables."""
    with open(os.path.join(DOS, name), "rb") as f:
        return f.read()


class Result:
    def __init__(self, screen, stdout, exit_code, drive, rendered=False):
        self.screen = screen
        self.rendered = rendered  # screen read back from video memory
        self.stdout_rendered = False  # standard output read back from the screen, where a shell left it
        self.stdout = stdout
        self.exit = exit_code
        self.drive = drive  # host folder of drive C:, still there during check
        self.trace = None  # the virtual card's trace lines, where a runner keeps them
        self.state = None  # and its state file's text
        self.wav = None  # and its line output, a WAV file's bytes
        self.left_open = []  # "handle N: NAME" for each DOS handle left open at exit
        self.problems = []  # what the runner itself found wrong


# What the host backend and the test PC print on standard error for a DOS
# handle the program left open at its exit (dosfs/dos_files.h).
LEFT_OPEN = re.compile(rb"DOS handle (\d+) left open at exit: ([^\n]*)\n")


def split_left_open(stderr):
    """Standard error without the reports of handles left open, and those
    reports as "handle N: NAME"."""
    found = ["handle %s: %s" % (m.group(1).decode(), m.group(2).decode("latin-1"))
             for m in LEFT_OPEN.finditer(stderr)]
    return LEFT_OPEN.sub(b"", stderr), found


def left_open_problems(result):
    return ["left open at exit: DOS " + handle for handle in result.left_open]


def host_path(drive, dos_path):
    return os.path.join(drive, *dos_path.split("\\"))


def lay_out(drive, files, attrs={}):
    for path, data in files.items():
        full = host_path(drive, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    by_folder = {}
    for path, attr in attrs.items():
        folder, _, name = path.rpartition("\\")
        by_folder.setdefault(folder, []).append("%s %02X\n" % (name.upper(), attr))
    for folder, lines in by_folder.items():
        with open(os.path.join(host_path(drive, folder) if folder else drive, ".dosattr"), "w") as f:
            f.writelines(lines)


def snapshot(drive):
    """{DOS path: bytes} of every file on the drive (attribute files left out)."""
    files = {}
    for folder, _, names in os.walk(drive):
        for name in names:
            if name == ".dosattr":
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, drive).replace(os.sep, "\\")
            with open(full, "rb") as f:
                files[rel.upper()] = f.read()
    return files


# ---------------------------------------------------------------- runners

def card_folder(drive):
    """Where the card's trace and state files go: beside the drive, so that
    they are no part of its snapshot."""
    return drive + ".card"


def read_or_none(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def card_files(case, drive):
    """The card's trace, state and line output files for a run, the state as
    the case gives it."""
    card = card_folder(drive)
    os.makedirs(card, exist_ok=True)
    trace, state, wav = (os.path.join(card, name) for name in ("trace.txt", "state.txt", "line-out.wav"))
    if case.state is not None:
        with open(state, "w") as f:
            f.write(case.state)
    return trace, state, wav


def read_wav(wav):
    return open(wav, "rb").read() if os.path.exists(wav) else None


def run_host(case, drive, command):
    trace, state, wav = card_files(case, drive)
    env = {"PATH": os.environ.get("PATH", ""), "DOS_DRIVE_C": drive,
           "VCARD_TRACE": trace, "VCARD_STATE": state, "VCARD_WAV": wav}
    env.update(case.env)
    proc = subprocess.run(command + case.args, cwd=drive, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    screen, left_open = split_left_open(proc.stderr)
    result = Result(screen, proc.stdout, proc.returncode, drive)
    result.left_open = left_open
    result.trace = (read_or_none(trace) or "").splitlines()
    result.state = read_or_none(state)
    result.wav = read_wav(wav)
    return result


def play_host(case, drive):
    return run_host(case, drive, [program_file(HOST, case.program)])


def play_dosvm(case, drive):
    """The DOS executable, or with "batch" a batch file named as DOS names it,
    on the test PC."""
    target = case.batch or program_file(DOS, case.program.upper() + ".EXE")
    return run_host(case, drive, [os.path.join(HOST, "dosvm"), target])


def can_dosbox(case):
    return not case.attrs and "DOS_FAULTS" not in case.env and case.state is None and \
        not any(k.startswith("VCARD") for k in case.env) and case.batch is None


def play_dosbox(case, drive):
    import dosbox
    return dosbox.play(case, drive)


def can_freedos(case):
    """No card (where a case says VCARD=none, the PC has none either), no
    stand-in's faults, no test PC's processor, no batch file for the test
    PC's command interpreter (cases type theirs as commands), no variable
    or word that FreeCOM's batch lines cannot carry."""
    import freedos
    return case.batch is None and case.state is None and "DOS_FAULTS" not in case.env and \
        "DOSVM_CPU" not in case.env and freedos.can_play(case) and \
        all(not k.startswith("VCARD") or (k, v) == ("VCARD", "none") for k, v in case.env.items())


def play_freedos(case, drive):
    import freedos
    return freedos.play(case, drive)


def break_rules(case):
    """The case's DOS_FAULTS if it holds break rules only (Ctrl-Break, which
    the booted test PC types as a key), else None."""
    rules = case.env.get("DOS_FAULTS")
    return rules if rules and all(r.endswith("=break") for r in rules.split(",")) else None


def can_freedos_vm(case):
    """The card is there; the faults are the disks' own (floppy=, room=, a
    sector's) or Ctrl-Break, not a stand-in's; the processor is the test
    PC's 386; and FreeCOM's batch lines can carry the case's variables and
    words."""
    import freedos
    return ("DOS_FAULTS" not in case.env or break_rules(case) or case.sector) and "DOSVM_CPU" not in case.env and \
        freedos.can_play(case)


# The instructions a booted run may take: a run takes 10 to 150 million.
BOOT_INSTRUCTIONS = 300000000


def play_freedos_vm(case, drive):
    """The images of the freedos runner booted on the test PC, whose BIOS
    serves them, with the virtual card on its ports; then the same case on
    the test PC's own DOS, which must have done the same: exit code,
    standard output, files, the card's trace and saved state, the screen."""
    import dosbox
    import freedos
    trace, state, wav = card_files(case, drive)
    failures = []

    def machine(folder, case):
        drives = ["A=" + os.path.join(folder, "A.IMG")]
        if case.floppy == "write-protected":
            drives.append("B=%s,ro" % os.path.join(folder, "B.IMG"))
        elif case.floppy == "no diskette":
            drives.append("B=empty")
        # sector: by now the images' runner has found the sectors that fail.
        drives += ["C=" + os.path.join(folder, "C.IMG") + (case.sector or ""), "D=" + os.path.join(folder, "D.IMG")]
        if case.memory is not None:
            drives += ["--memory", str(case.memory)]
        if break_rules(case):  # where DOS's own handler ends a program, FreeCOM asks whether to end the batch too
            drives += ["--breaks", break_rules(case), "--answer", "n"]
        screen = os.path.join(folder, "SCREEN")
        env = {"PATH": os.environ.get("PATH", ""), "VCARD_TRACE": trace, "VCARD_STATE": state, "VCARD_WAV": wav}
        env.update((k, v) for k, v in case.env.items() if k.startswith("VCARD"))
        proc = subprocess.run([os.path.join(HOST, "dosvm"), "--boot"] + drives +
                              ["--console", os.path.join(folder, "END"), "--screen", screen,
                               "--max-instructions", str(BOOT_INSTRUCTIONS)],
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        if proc.returncode != 0:
            failures.append("the booted test PC: " + proc.stderr.decode("latin-1").strip())
            with open(screen, "rb") as f:
                return None, f.read()
        return freedos.end_report(folder, proc.stderr.decode("latin-1"))

    result = freedos.play(case, drive, machine)
    result.trace = (read_or_none(trace) or "").splitlines()
    result.state = read_or_none(state)
    result.wav = read_wav(wav)
    result.problems = failures
    if failures or not applies(case, "dosvm"):
        return result
    own = outcome(case, "dosvm")
    booted = {"screen": result.screen, "stdout": result.stdout, "exit code": result.exit,
              "files": snapshot(drive), "trace": result.trace, "state": result.state}
    own["screen"] = dosbox.render(own["screen"])
    if result.stdout_rendered:
        own["stdout"] = dosbox.render(own["stdout"])
    # The images give the files back without their attributes.
    own["files"] = {k: v for k, v in own["files"].items() if not k.startswith("attributes of")}
    result.problems += differences(("dosvm", own), ("freedos-vm", booted))
    return result


RUNNERS = {"host": play_host, "dosvm": play_dosvm, "dosbox": play_dosbox, "freedos": play_freedos,
           "freedos-vm": play_freedos_vm}
# Every runner that can play a case, as runners=None says.
EVERYWHERE = list(RUNNERS)


def applies(case, runner):
    if runner not in (case.runners or RUNNERS):
        return False
    if case.disk is not None and runner != "dosbox":
        return False
    if (case.floppy is not None or case.room is not None) and runner not in ("freedos", "freedos-vm"):
        return False
    if case.sector is not None and runner not in ("host", "dosvm", "freedos-vm"):
        return False
    if case.memory is not None and runner != "freedos-vm":
        return False
    if runner not in ("dosbox", "freedos", "freedos-vm") and case.program is None and case.batch is None:
        return False
    if runner == "freedos":
        return can_freedos(case)
    if runner == "freedos-vm":
        return can_freedos_vm(case)
    return runner != "dosbox" or can_dosbox(case)


# ---------------------------------------------------------------- checking

def all_of(*checks):
    """One check made of several: the problems of each, together."""
    def check(result):
        return "\n".join(filter(None, (c(result) for c in checks))) or None
    return check


def show(data):
    return data.decode("latin-1") if isinstance(data, bytes) else repr(data)


def compare(case, before, result):
    """The differences between what the case expects and what the run did."""
    problems = []
    expected_screen = case.screen
    if expected_screen is not None and result.rendered:
        import dosbox
        expected_screen = dosbox.render(expected_screen)
    expected_stdout = case.stdout
    if expected_stdout is not None and result.stdout_rendered:
        import dosbox
        expected_stdout = dosbox.render(expected_stdout)
    for field, want, got in (("screen", expected_screen, result.screen),
                             ("stdout", expected_stdout, result.stdout)):
        if want is not None and got is not None and want != got:  # None: a screen the runner cannot tell
            problems.append("%s:\n--- expected\n%s\n--- got\n%s" % (field, show(want), show(got)))
    if case.exit is not None and case.exit != result.exit:
        problems.append("exit code: expected %s, got %s" % (case.exit, result.exit))
    problems += left_open_problems(result) + result.problems
    after = snapshot(result.drive)
    expected = dict(before)
    for path, data in case.after.items():
        if data is None:
            expected.pop(path.upper(), None)
        else:
            expected[path.upper()] = data
    for path in sorted(set(expected) | set(after)):
        if path not in after:
            problems.append("file %s: missing" % path)
        elif path not in expected:
            problems.append("file %s: written, but not expected" % path)
        elif after[path] != expected[path]:
            problems.append("file %s: %d bytes differ from the %d expected" %
                            (path, len(after[path]), len(expected[path])))
    if case.check is not None:
        message = case.check(result)
        if message:
            problems.append(message)
    return problems


class Skipped(Exception):
    """A case this machine cannot play, and why."""


class CannotPlay(Exception):
    """A case this machine should play and cannot (a tool that setup installs
    is missing): a failure, not a skip."""


def mount_disk(drive, size):
    """A tmpfs of size bytes on the folder of drive C:."""
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", drive],
                             capture_output=True)
    if mounted.returncode != 0:
        said = mounted.stderr.decode(errors="replace").strip().splitlines()
        raise Skipped("no small disk: mounting a tmpfs needs root (%s)" % (said[0] if said else "mount failed"))


def play(case, runner):
    drive = tempfile.mkdtemp(prefix="quillon-")
    mounted = False
    try:
        if case.disk is not None:
            mount_disk(drive, case.disk)
            mounted = True
        lay_out(drive, case.files, case.attrs)
        before = snapshot(drive)
        result = RUNNERS[runner](case, drive)
        return compare(case, before, result)
    finally:
        if mounted:
            subprocess.run(["umount", drive])
        shutil.rmtree(drive, ignore_errors=True)
        shutil.rmtree(card_folder(drive), ignore_errors=True)


def outcome(case, runner):
    """Everything a run leaves that the PC would show: screen, standard
    output, exit code, files with their attributes, the card's trace and its
    saved state."""
    drive = tempfile.mkdtemp(prefix="quillon-")
    try:
        lay_out(drive, case.files, case.attrs)
        result = RUNNERS[runner](case, drive)
        files = snapshot(drive)
        for folder, _, names in os.walk(drive):
            if ".dosattr" in names:
                with open(os.path.join(folder, ".dosattr"), "rb") as f:
                    files["attributes of " + os.path.relpath(folder, drive)] = f.read()
        return {"screen": result.screen, "stdout": result.stdout, "exit code": result.exit,
                "files": files, "trace": result.trace, "state": result.state,
                "left open": left_open_problems(result)}
    finally:
        shutil.rmtree(drive, ignore_errors=True)
        shutil.rmtree(card_folder(drive), ignore_errors=True)


def play_parity(case):
    """The host program and the DOS executable on the test PC, byte for byte."""
    host, dos = outcome(case, "host"), outcome(case, "dosvm")
    problems = ["%s (%s)" % (p, runner) for runner, run in (("host", host), ("dosvm", dos))
                for p in run["left open"]]
    return problems + differences(("host", host), ("dosvm", dos))


def differences(first, second):
    """What two runs' outcomes (named (runner, outcome)) differ in, field by
    field, for the fields both have."""
    (one, host), (other, dos) = first, second
    problems = []
    for field in host:
        if field not in dos or field == "left open" or host[field] is None or dos[field] is None:
            continue
        if host[field] != dos[field]:
            if field == "files":
                differ = sorted(k for k in set(host["files"]) | set(dos["files"])
                                if host["files"].get(k) != dos["files"].get(k))
                problems.append("files differ: " + ", ".join(differ))
            elif field == "trace":
                at = next((i for i, (a, b) in enumerate(zip(host["trace"], dos["trace"])) if a != b),
                          min(len(host["trace"]), len(dos["trace"])))
                problems.append("traces part at access %d of %d (%s) and %d (%s): %s / %s" % (
                    at, len(host["trace"]), one, len(dos["trace"]), other,
                    (host["trace"][at:at + 1] or ["end"])[0], (dos["trace"][at:at + 1] or ["end"])[0]))
            else:
                problems.append("%s:\n--- %s\n%s\n--- %s\n%s" % (field, one, show(host[field]), other,
                                                                 show(dos[field])))
    return problems


def main(cases, argv):
    """Plays every case that applies to the runner named in argv; prints one
    line per case and a closing tally. The runner "parity" plays each case on
    the host and on the test PC and compares the two runs. On "freedos"
    several cases play at once (QUILLON_FREEDOS_JOBS, else one per processor)."""
    runner = argv[1] if len(argv) > 1 else "host"
    only = argv[2] if len(argv) > 2 else None
    passed = failed = skipped = 0
    chosen = [case for case in cases
              if (applies(case, "host") and applies(case, "dosvm") if runner == "parity" else applies(case, runner))
              and (not only or only in case.name)]

    def run(case):
        try:
            return play_parity(case) if runner == "parity" else play(case, runner)
        except Skipped as reason:
            return reason
        except CannotPlay as reason:
            return ["cannot play the case: %s" % reason]
    # A run in QEMU mostly waits for one processor of its own: several at once.
    workers = int(os.environ.get("QUILLON_FREEDOS_JOBS") or os.cpu_count() or 1) if runner in ("freedos", "freedos-vm") else 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        outcomes = pool.map(run, chosen)
    for case, problems in zip(chosen, outcomes):
        if isinstance(problems, Skipped):
            skipped += 1
            print("skip %s [%s]: %s" % (case.name, runner, problems))
            continue
        if problems:
            failed += 1
            print("FAIL %s [%s]" % (case.name, runner))
            for p in problems:
                print("    " + p.replace("\n", "\n    "))
        else:
            passed += 1
            print("ok   %s [%s]" % (case.name, runner))
    print("%d passed, %d failed" % (passed, failed) + (", %d skipped" % skipped if skipped else ""))
    return 1 if failed or not (passed or skipped) else 0
