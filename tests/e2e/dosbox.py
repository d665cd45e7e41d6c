"""Plays a case in DOSBox, headless: the case's drive is C:, our programs and
the run's outputs are on D:. DOSBox's own sound cards are switched off, so
that nothing answers at the card's ports. The screen is read back from video memory by
SCRNDUMP, the exit code with IF ERRORLEVEL lines."""

import os
import shutil
import subprocess
import tempfile

import harness

CONFIG = """[sdl]
output=surface
[mixer]
nosound=true
[cpu]
core=normal
cycles=max
[sblaster]
sbtype=none
oplmode=none
[autoexec]
mount c "{drive}"
mount d "{tools}"
d:
CALL RUN.BAT
exit
"""

COLUMNS, ROWS = 80, 25


def render(teletype):
    """The screen that BIOS teletype output leaves on a cleared 80 x 25 text
    screen, as SCRNDUMP writes it."""
    grid = [[" "] * COLUMNS for _ in range(ROWS)]
    row = col = 0
    for byte in teletype:
        c = chr(byte)
        if c == "\r":
            col = 0
            continue
        if c == "\n":
            row += 1
        elif c in "\a\b":
            continue
        else:
            grid[row][col] = c if byte else " "  # SCRNDUMP shows a NUL cell as a blank
            col += 1
            if col == COLUMNS:
                col = 0
                row += 1
        if row == ROWS:
            grid.pop(0)
            grid.append([" "] * COLUMNS)
            row = ROWS - 1
    return b"".join("".join(line).rstrip().encode("latin-1") + b"\r\n" for line in grid)


def batch(case):
    lines = ["@ECHO OFF", "CLS"]
    for name, value in case.env.items():
        lines.append("SET %s=%s" % (name, value))
    lines.append("C:")
    if case.commands is not None:  # command lines of the case's own, output to the screen
        lines += case.commands
    else:
        words = " ".join(case.args)
        lines.append("D:\\%s.EXE %s> D:\\OUT.TXT" % (case.program.upper(), words + " " if words else ""))
    # IF ERRORLEVEL n holds for every code from n up, so the first line that
    # holds, counting down, names the code. (A redirection on an IF line is
    # made even when the test fails, hence the jumps.)
    for n in range(255, -1, -1):
        lines.append("IF ERRORLEVEL %d GOTO E%d" % (n, n))
    for n in range(256):
        lines += [":E%d" % n, "ECHO %d > D:\\RC.TXT" % n, "GOTO DUMP"]
    lines += [":DUMP", "D:\\SCRNDUMP.EXE > D:\\SCREEN.TXT"]
    return "\r\n".join(lines) + "\r\n"


def play(case, drive):
    tools = tempfile.mkdtemp(prefix="quillon-dosbox-")
    try:
        if case.program is not None:
            shutil.copy(harness.program_file(harness.DOS, case.program.upper() + ".EXE"), tools)
        for name, data in case.tools.items():  # files of the case's own on D:
            with open(os.path.join(tools, name), "wb") as f:
                f.write(data)
        shutil.copy(os.path.join(harness.DOS, "test", "SCRNDUMP.EXE"), tools)
        with open(os.path.join(tools, "RUN.BAT"), "w", newline="") as f:
            f.write(batch(case))
        conf = os.path.join(tools, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(CONFIG.format(drive=drive, tools=tools))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=tools)
        subprocess.run(["dosbox", "-conf", conf, "-noconsole", "-exit"], env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=harness.TIMEOUT)

        def read(name):
            path = os.path.join(tools, name)
            return open(path, "rb").read() if os.path.exists(path) else b""
        code = read("RC.TXT").strip()
        return harness.Result(read("SCREEN.TXT"), read("OUT.TXT"),
                              int(code) if code else None, drive, rendered=True)
    finally:
        shutil.rmtree(tools, ignore_errors=True)
