#!/usr/bin/env python3
"""make bench: size and speed of the three DOS executables, as one table from
one run on the test PC (build/host/dosvm).

For each program: its file size, the size of the same program unpacked
(build/dos/plain) and the conventional memory it asks DOS for (the load image
and the minimum allocation of its MZ header: data and stack; the PSP's 256
bytes come on top). For each scenario: the port accesses of the run (the lines
of the card's trace), the number the card's sequences require for that
scenario and card (the model below), the instructions the program itself
executed on the test PC (a run of the unpacked programs), the instructions
its unpacking costs on top (the packed programs' run less that), and the
program's instructions per port access.

The scenarios:
  install          QUILLSET in C:\\ with REZORA.EXE and IW.INI in C:\\ULTRASND
  QUILLON.BAT      the batch file the install wrote, at the first start after
                   it (REZORA stand-in, RUVOROZE making RUZUZARU.INI,
                   RUZUZARU -q), on the default card; the sums of its programs
  RUZUZARU <board> no arguments, RUZUZARU.INI there, on a card of each board
                   kind (card/boards.h) at its first revision, with ULTRA16
                   as QUILLON.BAT sets it
  RUVOROZE <KB>    no arguments, RUZUZARU.INI there, on the default card with
                   that much sound memory

Every run sees the same small DOS environment; the test PC hands its own
settings (DOS_DRIVE_C, VCARD, VCARD_TRACE) to the program as well, as
variables of the environment block.

The benchmark prints figures and times nothing against a limit. Without an
option (make bench) it prints its table and writes it into README.md, between
the two marker lines there. It fails, after printing, when a run's port
accesses differ from what the model counts, since then a sequence changed (an
access more or fewer in the shipped executables) or the model no longer
describes it; either way one of the two is to be mended, so that "required"
stays a count made apart from the code.

Three options make it a test (CTest runs them, label dosvm):
  --check-ports   fails when a run's port accesses differ from the model
  --check-readme  fails when README.md's table is not this build's figures,
                  or its table of boards not card/boards.h's (make bench
                  writes both)
  --check-budget  fails when a program passes its size budget (BUDGET, on
                  disk and in memory) or README.md's Goals paragraph does not
                  state the budget; it runs nothing
The boards come from the tools' table, BOARDS in card/boards.h: a scenario
for each row, the probe's board control register and each board's driver
and controls from it; the model counts what each driver writes for what a
board offers (apply_all), so that a new kind needs no row here, and a new
driver its count."""

import difflib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("QUILLON_OUT") or os.path.join(ROOT, "build")
DOSVM = os.path.join(BUILD, "host", "dosvm")
DOS = os.path.join(BUILD, "dos")
PLAIN = os.path.join(DOS, "plain")
PROGRAMS = ("QUILLSET.EXE", "RUVOROZE.EXE", "RUZUZARU.EXE")
WORK = os.path.join(BUILD, "bench")  # make bench's; each check runs in a temporary folder of its own
README = os.path.join(ROOT, "README.md")
TABLE_START = "<!-- make bench writes the table below -->"
TABLE_END = "<!-- end of the bench's table -->"
BOARDS_START = "<!-- make bench writes the table of boards below, from card/boards.h -->"
BOARDS_END = "<!-- end of the table of boards -->"
BOARDS_H = os.path.join(ROOT, "card", "boards.h")

# The size goals: bytes on disk and bytes of memory (the load image and the
# header's minimum allocation), for each program.
BUDGET = {"RUVOROZE.EXE": (12288, 24576), "RUZUZARU.EXE": (12288, 24576), "QUILLSET.EXE": (28672, None)}

DELIVERED = {"RUVOROZE.EXE": 29680, "RUZUZARU.EXE": 24018}
IW_INI = (b"[Setup]\r\nCardName=VoduzEdadu PnP\r\n\r\n"
          b"[Resources]\r\nBASE=0x220\r\nIRQ=11\r\nDMA=1\r\nCODECBASE=0x32C\r\n")
DOS_ENVIRONMENT = {
    "COMSPEC": "C:\\COMMAND.COM", "PATH": "C:\\DOS", "PROMPT": "$P$G",
    "ULTRADIR": "C:\\ULTRASND", "ULTRASND": "220,1,1,11,5",
}
ULTRA16 = "32c,0,0,1,0"  # as QUILLON.BAT sets it for the CODEC at 0x32C

# ---------------------------------------------------------------- the model
#
# The port accesses that the sequences make, counted for a board with or
# without a board control register, with or without a CODEC at the 16-bit port, `ram` KB of sound memory,
# a CODEC that answers at once (the virtual card's default) and no card
# interrupt arriving while the init tool's handlers are live.

GF1_DELAY = 10  # reads of the voice select port


def gf1_write():
    return 2  # register select, then data


def memory_byte():
    return 5  # GF1Peek / GF1Poke: 0x43, the word, 0x44, the byte, the data port


def probe_card(board_control, codec, port16):
    n = 2 + 2 + 1  # 0xAA and 0x55 to 0x388, each read back; the revision
    if board_control and 0x300 <= port16 <= 0x3F0:
        n += 1 + (1 if codec else 30000)  # board control, then the busy poll
    if port16:
        n += 4 if codec else 2  # the presence test: index 1 written and read, twice
    return n


def apply_all(driver, controls):
    """ApplyAllChannels, SetLevel then SetMute of the six channels: what each
    driver writes for a channel, by what the board offers there."""
    sides = {"CONTROL_NONE": 0, "CONTROL_SINGLE": 1, "CONTROL_STEREO": 2}
    n = 0
    for level, mute, rule in controls:
        if rule != "MUTE_RULE_NONE":
            n += 1  # the mix control register, at SetMute
        if driver == "DRIVER_ATTENUATOR":
            # a select-and-data pair for each side's attenuation, then for
            # each side's control
            n += (4 if level != "CONTROL_NONE" else 0) + (4 if mute != "CONTROL_NONE" else 0)
        elif driver in ("DRIVER_CODEC", "DRIVER_CODEC_ONLY"):
            # index and data for each side's level register, written for the
            # levels and again for the mutes, which sit in the same registers
            n += 2 * 2 * sides[level]
        elif driver == "DRIVER_STEP_MIXER":
            n += 2 * 2 if level != "CONTROL_NONE" else 0  # one index-and-data pair, for levels and mutes
        elif driver not in ("DRIVER_ENABLE_ONLY", "DRIVER_NULL"):
            raise SystemExit("bench.py: no model of %s's writes" % driver)
    return n


def board_table(ranges=False):
    """The rows of BOARDS in card/boards.h, in kind order: (kind, name, first
    and last revision, board control register, driver, controls), the controls
    as (level kind, mute kind, mute rule) per channel, None without a mixer;
    with ranges, (level kind, mute kind, minimum, maximum) instead."""
    text = open(BOARDS_H).read()
    tables = {"nullptr": None}
    for name, body in re.findall(r"ChannelControls (\w+)\[CHANNEL_COUNT\] = \{(.*?)\n\};", text, re.S):
        rows = []
        for line in body.strip().split("\n"):
            cell = line.split("//")[0].strip().rstrip(",")
            if cell == "NO_CONTROL":
                cell = "{CONTROL_NONE, 0, 0, CONTROL_NONE, MUTE_RULE_NONE}"
            level, minimum, maximum, mute, rule = [part.strip() for part in cell.strip("{}").split(",")]
            rows.append((level, mute, int(minimum), int(maximum)) if ranges else (level, mute, rule))
        tables[name] = rows
    kinds = {name: int(value, 0) for name, value in re.findall(r"constexpr BoardKind (BOARD_\w+) = (0x[0-9A-Fa-f]+|\d+);", text)}
    body = " ".join(re.search(r"inline constexpr Board BOARDS\[\] = \{(.*?)\n\};", text, re.S).group(1).split())
    row = re.compile(r'\{(BOARD_\w+), "([^"]+)", (0x[0-9A-Fa-f]+), (0x[0-9A-Fa-f]+), (true|false), (DRIVER_\w+), '
                     r'(?:true|false), (\w+)\}')
    rows = row.findall(body)
    if len(rows) != body.count("{BOARD_"):
        raise SystemExit("bench.py: a row of BOARDS in card/boards.h it cannot read: " + body)
    boards = []
    for kind, name, first, last, control, driver, controls in rows:
        if controls not in tables:
            raise SystemExit("bench.py: %s names controls %s, not found in card/boards.h" % (kind, controls))
        boards.append((kind, name, int(first, 16), int(last, 16), control == "true", driver, tables[controls]))
    if [kinds.get(b[0]) for b in boards] != list(range(1, len(boards) + 1)):
        raise SystemExit("bench.py: BOARDS in card/boards.h is not kinds 1 to %d in order" % len(boards))
    return boards


def board_of(revision):
    return next(b for b in board_table() if b[2] <= revision <= b[3])


def mixer_tool(board, settings_made=False):
    """RUZUZARU without arguments on a card at the board's first revision,
    the CODEC on the board where it has a board control register."""
    _, _, _, _, board_control, driver, controls = board
    n = probe_card(board_control, board_control, int(ULTRA16.split(",")[0], 16))
    if controls is None:
        return n  # no mixer: the run stops after the probe
    if settings_made:
        n += apply_all(driver, controls)  # ResetChannelDefaults
    return n + apply_all(driver, controls)


def gf1_present():
    reset = gf1_write() + 2 * GF1_DELAY + gf1_write() + 2 * GF1_DELAY
    return reset + 8 * memory_byte()  # bytes 0 and 1: kept, tested, read, put back


def gf1_reset(voices):
    n = 2 * memory_byte()  # addresses 0 and 1 cleared
    n += gf1_write() + 10 * GF1_DELAY + gf1_write() + 10 * GF1_DELAY  # the reset pulse
    n += 1 + 10 * GF1_DELAY + 1  # MIDI reset
    n += 3 * gf1_write() + gf1_write()  # 0x41, 0x45, 0x49; the active voices
    drain = 1 + 3 * (1 + 1)  # IRQ status; 0x41, 0x49, 0x8F read
    per_voice = 1 + 2 * gf1_write() + GF1_DELAY + 12 * gf1_write()
    return n + drain + voices * per_voice + drain + gf1_write()


def size_sound_memory(kb):
    n = 4 * memory_byte()  # address 0 kept, 0xAA written and read, 0 written
    probes = min(kb, 1024) - 1
    n += probes * 5 * memory_byte()  # a byte kept, written, address 0 checked, byte tested, put back
    if kb < 1024 and kb & (kb - 1) == 0:
        n += 3 * memory_byte()  # the probe past the end lands on address 0: memory that repeats
    elif kb < 1024:
        n += 4 * memory_byte()  # the probe past the end finds no memory
    return n + memory_byte()  # address 0 put back


def init_memory_pool(kb):
    long_field = 4 * memory_byte()
    header = 3 * long_field
    n = size_sound_memory(kb) + header
    free = kb * 1024 - 0x40
    if free <= 0x40000:
        return n
    n += 3 * long_field  # PoolAlloc: the size, then next and previous to unlink
    blocks = 0
    for bank in (0xC0000, 0x80000, 0x40000, 0):
        if bank and free <= bank:
            continue
        # PoolFree: the first into the empty list, the others before the
        # head (its previous field read and written); then PoolMerge reads
        # each block's next and size.
        n += header + (0 if blocks == 0 else 2 * long_field)
        blocks += 1
        n += blocks * 2 * long_field
    return n


def init_tool(kb, settings_made=False):
    n = 1  # the revision, for the ZER test
    n += gf1_present()
    n += 1 + 3 + 3 + 3  # EmulationReset: 0x0C read; timer register 4; register 0x45 twice; port 0x61
    latches = 15
    unmask = 2 * 3 + 3  # IRQs 11 and 5: mask read, write, end of interrupt; the cascade
    n += 1 + gf1_present() + 3 + gf1_reset(32) + latches + unmask + 1 + init_memory_pool(kb)  # GF1Open
    n += 3 + gf1_reset(14) + 2 * 2  # GF1Close: switches, reset, both lines masked
    n += 16  # EmulationSetup
    n += 1 + 2 + 1 + 3 + 3  # ProbeCodec: board control, status, one attempt, register 9
    n += 2 + 4  # the register control test, SetBoardOptions
    _, _, _, _, board_control, driver, controls = board_of(0x0A)  # the default card
    n += probe_card(board_control, True, 0x32C)
    if settings_made:
        n += apply_all(driver, controls)  # ResetChannelDefaults
    return n + apply_all(driver, controls)


# ---------------------------------------------------------------- the runs


def mz_layout():
    """The MZ header as dosdefs/mz_header.h lays it out: the struct format of
    its fields, their names in order, and the header's named sizes."""
    with open(os.path.join(ROOT, "dosdefs", "mz_header.h")) as f:
        text = f.read()
    sizes = {name: int(value) for name, value in re.findall(r"constexpr uint16_t (\w+) = (\d+);", text)}
    body = re.search(r"struct MzHeader \{(.*?)\};", text, re.S).group(1)
    fmt, names = "<", []
    for width, name, count in re.findall(r"uint(8|16)_t (\w+)(?:\[(\d+)\])?;", body):
        fmt += (count + "s") if count else ("B" if width == "8" else "H")
        names.append(name)
    return fmt, names, sizes


def exe_memory(path):
    """File size, and load image plus minimum allocation, from the MZ header."""
    fmt, names, sizes = mz_layout()
    with open(path, "rb") as f:
        header = dict(zip(names, struct.unpack(fmt, f.read(struct.calcsize(fmt)))))
    page, paragraph = sizes["MZ_PAGE_BYTES"], sizes["PARAGRAPH_BYTES"]
    size = (header["pages"] - 1) * page + (header["lastPageBytes"] or page)
    return os.path.getsize(path), size - (header["headerParagraphs"] - header["minAllocation"]) * paragraph


def fresh_drive():
    drive = os.path.join(WORK, "C")
    shutil.rmtree(WORK, ignore_errors=True)
    folder = os.path.join(drive, "ULTRASND")
    os.makedirs(folder)
    shutil.copy(os.path.join(DOS, "test", "REZORA.EXE"), folder)
    with open(os.path.join(folder, "IW.INI"), "wb") as f:
        f.write(IW_INI)
    return drive


def run(drive, command, card="", ultra16=ULTRA16):
    """One run on the test PC: (instructions, ports counted, trace lines)."""
    trace = os.path.join(WORK, "trace.txt")
    stats = os.path.join(WORK, "stats.txt")
    for path in (trace, stats):
        if os.path.exists(path):
            os.remove(path)
    env = dict(DOS_ENVIRONMENT, DOS_DRIVE_C=drive, VCARD_TRACE=trace)
    if ultra16:
        env["ULTRA16"] = ultra16
    if card:
        env["VCARD"] = card
    proc = subprocess.run([DOSVM, "--stats", stats] + command, env=env, cwd=drive,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    if proc.returncode not in (0, 1):
        raise SystemExit("%s: exit code %d\n%s" % (" ".join(command), proc.returncode,
                                                   proc.stderr.decode("latin-1")))
    figures = dict(line.split() for line in open(stats))
    lines = sum(1 for _ in open(trace)) if os.path.exists(trace) else 0
    return int(figures["instructions"]), int(figures["ports"]), lines


def scenarios(source):
    """Every scenario once on a fresh disk, with the executables of `source`:
    DOS (packed, as shipped) or PLAIN (unpacked; after the install, which
    writes the packed tools, the unpacked ones replace them). Returns
    (program, scenario, ports, required, instructions) rows."""
    drive = fresh_drive()
    folder = os.path.join(drive, "ULTRASND")
    shutil.copy(os.path.join(source, "QUILLSET.EXE"), drive)
    rows = []

    def add(program, scenario, command, required, card="", ultra16=ULTRA16, repeat=False):
        if repeat:  # a first run leaves RUZUZARU.INI for the one measured
            run(drive, command, card, ultra16)
        instructions, ports, lines = run(drive, command, card, ultra16)
        if ports != lines:
            raise SystemExit("%s: %d port accesses counted, %d in the trace" % (scenario, ports, lines))
        rows.append((program, scenario, ports, required, instructions))

    add("QUILLSET.EXE", "install", [os.path.join(drive, "QUILLSET.EXE")], 0, ultra16=None)
    if source != DOS:
        for name in ("RUVOROZE.EXE", "RUZUZARU.EXE"):
            shutil.copy(os.path.join(source, name), folder)
    add("QUILLON.BAT", "QUILLON.BAT, default card", ["C:\\ULTRASND\\QUILLON.BAT"],
        init_tool(1024, settings_made=True) + mixer_tool(board_of(0x0A)), ultra16=None)
    ruzuzaru = os.path.join(folder, "RUZUZARU.EXE")
    settings = os.path.join(folder, "RUZUZARU.INI")
    for board in board_table():
        if os.path.exists(settings):  # each board makes its own
            os.remove(settings)
        add("RUZUZARU.EXE", "no arguments, %s (%02X)" % (board[1], board[2]), [ruzuzaru], mixer_tool(board),
            "rev=%x" % board[2], repeat=True)
    ruvoroze = os.path.join(folder, "RUVOROZE.EXE")
    for kb in (256, 1024):
        add("RUVOROZE.EXE", "%d KB card" % kb, [ruvoroze], init_tool(kb), "rev=a,ram=%d" % kb, repeat=True)
    return rows


def goals_sentence():
    """The size goals as the README's Goals paragraph states them."""
    parts = []
    for program in PROGRAMS:
        disk, memory = BUDGET[program]
        part = "`%s` at most %s bytes on disk" % (program, format(disk, ","))
        if memory:
            part += " and %s bytes of memory" % format(memory, ",")
        parts.append(part)
    return "; ".join(parts) + "."


def over_budget():
    """What passes its budget, in words; nothing when every program keeps to it."""
    over = []
    for program in PROGRAMS:
        disk, memory = BUDGET[program]
        file_size, program_memory = exe_memory(os.path.join(DOS, program))
        if file_size > disk:
            over.append("%s: %d bytes on disk, the budget is %d" % (program, file_size, disk))
        if memory and program_memory > memory:
            over.append("%s: %d bytes of memory, the budget is %d" % (program, program_memory, memory))
    return over


def check_budget():
    over = over_budget()
    readme = " ".join(open(README, encoding="utf-8").read().split())
    if goals_sentence() not in readme:
        over.append("README.md's Goals paragraph does not say: " + goals_sentence())
    for line in over:
        print("FAIL " + line, file=sys.stderr)
    if not over:
        print("every program keeps to its budget: " + goals_sentence())
    return 1 if over else 0


def measure():
    plain = scenarios(PLAIN)
    packed = scenarios(DOS)

    sizes = {name: exe_memory(os.path.join(DOS, name)) for name in PROGRAMS}
    unpacked = {name: os.path.getsize(os.path.join(PLAIN, name)) for name in PROGRAMS}
    head = ("program", "scenario", "file", "unpacked", "memory", "delivered", "ports", "required",
            "instructions", "unpacking", "per port")
    table = []
    for (program, scenario, ports, required, instructions), shipped in zip(plain, packed):
        file_size, memory = sizes.get(program, ("", ""))
        per_port = "%.1f" % (instructions / ports) if ports else "-"
        table.append((program, scenario, file_size, unpacked.get(program, ""), memory,
                      DELIVERED.get(program, ""), ports, required, instructions, shipped[4] - instructions,
                      per_port))
    widths = [max(len(str(row[i])) for row in [head] + table) for i in range(len(head))]
    line = lambda row: "| " + " | ".join(
        str(cell).ljust(w) if i < 2 else str(cell).rjust(w) for i, (cell, w) in enumerate(zip(row, widths))) + " |"
    text = [line(head), "|" + "|".join("-" * (w + 1) + ("-" if i < 2 else ":") for i, w in enumerate(widths)) + "|"]
    text += [line(row) for row in table]
    differ = [(program, scenario, ports, required) for program, scenario, ports, required, _ in plain + packed
              if ports != required]
    return text, differ


def report_differences(differ):
    for program, scenario, ports, required in differ:
        print("FAIL %s, %s: %d port accesses, the model counts %d" % (program, scenario, ports, required),
              file=sys.stderr)
    return 1 if differ else 0


def readme_table(readme, start_marker=TABLE_START, end_marker=TABLE_END):
    """README.md's lines between the markers, and the text around them."""
    lines = readme.split("\n")
    start, end = lines.index(start_marker), lines.index(end_marker)
    return lines[:start + 1], lines[start + 1:end], lines[end:]


def boards_table():
    """Which name goes with which revision: the README's table of boards."""
    rows = [("kind", "name", "revisions", "board control register", "driver")]
    for kind, name, first, last, board_control, driver, _ in board_table():
        revisions = "%02X" % first if first == last else "%02X to %02X" % (first, last)
        rows.append(("`%s`" % kind, name, revisions, "yes" if board_control else "", "`%s`" % driver))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    line = lambda row: "| " + " | ".join(cell.ljust(w) for cell, w in zip(row, widths)) + " |"
    return [line(rows[0]), "|" + "|".join("-" * (w + 2) for w in widths) + "|"] + [line(row) for row in rows[1:]]


def main(argv):
    mode = argv[1] if len(argv) > 1 else None
    if mode not in (None, "--check-ports", "--check-readme", "--check-budget"):
        raise SystemExit("usage: bench.py [--check-ports | --check-readme | --check-budget]")
    if mode == "--check-budget":
        return check_budget()
    global WORK
    if mode:
        WORK = tempfile.mkdtemp(prefix="quillon-bench-")
    try:
        table, differ = measure()
    finally:
        if mode:
            shutil.rmtree(WORK, ignore_errors=True)
    readme = open(README, encoding="utf-8").read()
    before, listed_boards, after = readme_table(readme, BOARDS_START, BOARDS_END)
    boards = boards_table()
    readme = "\n".join(before + boards + after)
    before, listed, after = readme_table(readme)
    if mode == "--check-ports":
        if not differ:
            print("every run's port accesses are what the model counts")
        return report_differences(differ)
    if mode == "--check-readme":
        if listed_boards != boards:
            sys.stderr.writelines(difflib.unified_diff([l + "\n" for l in listed_boards], [l + "\n" for l in boards],
                                                       "README.md", "card/boards.h"))
            print("README.md's table of boards is not card/boards.h's: run make bench, which writes it",
                  file=sys.stderr)
            return 1
        if listed == table:
            print("README.md's tables are this build's")
            return 0
        sys.stderr.writelines(difflib.unified_diff([l + "\n" for l in listed], [l + "\n" for l in table],
                                                   "README.md", "this build"))
        print("README.md's table is not this build's figures: run make bench, which writes it", file=sys.stderr)
        return 1
    print("\n".join(table))
    if listed != table or listed_boards != boards:
        with open(README, "w", encoding="utf-8") as f:
            f.write("\n".join(before + table + after))
        print("\n(written into README.md)")
    print("\nGoals: " + goals_sentence() + " No port access beyond the sequences; at most 12 instructions per "
          "port access for RUVOROZE on a 1024 KB card.")
    over = over_budget()
    for line in over:
        print("FAIL " + line, file=sys.stderr)
    return report_differences(differ) or (1 if over else 0)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
