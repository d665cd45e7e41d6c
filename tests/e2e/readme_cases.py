"""The README as a newcomer reads it: every command line it shows works as
written.

Each block of the README between ``` lines is either commands, run here as
its lines stand, or a figure (the layers, the layout), named in BLOCKS by its
first line; a block that is neither fails the test until it says which.
The shell blocks run from the top of the tree, the folder they call /tmp/c
a fresh one for each run (so that runs side by side never meet) and the
environment without the variables the programs read, as a newcomer's shell
has it. The DOS session under "For the user" is what the test PC's block
prints. Of what runs the tests themselves or changes the machine (make test,
make clean, scripts/setup.sh), make is asked for a dry run: the target is
there and its recipe reads; the labels ctest is given must each select
tests (ctest -N lists them). `make demo` runs its script; a runner of cases
by hand runs as written."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import expected
import harness

README = os.path.join(harness.ROOT, "README.md")
FOLDER = "/tmp/c"  # the README's host folder for drive C:
# What a newcomer's shell does not have: the variables the programs and the
# stand-ins read.
PROGRAM_VARIABLES = re.compile(r"^(ULTRA|DOS_|DOSVM_|VCARD|windir$)", re.IGNORECASE)

# Every block of the README by its first line: what it is.
BLOCKS = {
    "C:\\> RUZUZARU s-6 ce": "session",
    "make demo    # builds everything and tells the whole story on the test PC": "make",
    "tools/init/ (gf1/)   tools/mixer/           RUVOROZE, RUZUZARU": "figure",
    "tools/init/      settings/ mixer/ card/ runtime/ platform/ dosdefs/": "figure",
    "mkdir -p /tmp/c/ULTRASND": "test PC",
    "cp build/dos/RUZUZARU.EXE /tmp/c/": "DOSBox",
    "installer/          the program QUILLSET: main flow, IW.INI scan, tool and batch files": "figure",
    "cd build/tree": "ctest",
}


def readme():
    with open(README, encoding="utf-8") as f:
        return f.read()


def blocks():
    """{kind: [lines]} of the README's blocks; an unknown block's first line
    under the kind None."""
    found = {}
    lines = readme().split("\n")
    starts = [i for i, line in enumerate(lines) if line.startswith("```")]
    for start, end in zip(starts[::2], starts[1::2]):
        body = lines[start + 1:end]
        kind = BLOCKS.get(body[0])
        if kind is None:
            found.setdefault(None, []).append(body[0])
        else:
            found[kind] = body
    return found


def newcomer_environment(home):
    env = {name: value for name, value in os.environ.items() if not PROGRAM_VARIABLES.match(name)}
    env["HOME"] = home  # DOSBox keeps its settings there
    return env


def commands(line):
    """A line without its comment."""
    return line.split("#", 1)[0].strip()


class Readme(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.blocks = blocks()
        cls.text = readme()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quillon-readme-")
        self.addCleanup(shutil.rmtree, self.folder)

    def shell(self, lines):
        """The lines run by the shell as one script, as typed, the README's
        folder a fresh one."""
        script = "set -e\n" + "\n".join(lines).replace(FOLDER, self.folder) + "\n"
        return subprocess.run(["bash", "-c", script], cwd=harness.ROOT, capture_output=True, timeout=120,
                              env=newcomer_environment(self.folder))

    def test_every_block_is_commands_or_a_figure(self):
        self.assertNotIn(None, self.blocks, "blocks that are neither commands nor a figure: say which in BLOCKS")
        self.assertEqual(set(self.blocks), set(BLOCKS.values()))

    def test_the_test_pc_lines_print_the_table_the_user_section_shows(self):
        run = self.shell(self.blocks["test PC"])
        self.assertEqual(run.returncode, 0, run.stderr)
        session = self.blocks["session"]
        printed = run.stdout.decode("cp437").replace("\r\n", "\n").split("\n")
        self.assertEqual([line.rstrip() for line in printed if line.strip()],
                         [line.rstrip() for line in session[1:] if line.strip()])
        self.assertTrue(os.path.exists(os.path.join(self.folder, "ULTRASND", "RUZUZARU.INI")))

    def test_the_dosbox_lines_leave_what_a_pc_without_the_card_prints(self):
        run = self.shell(self.blocks["DOSBox"])
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(self.folder, "OUT.TXT"), "rb") as f:
            self.assertEqual(f.read(), expected.ULTRA16_NOT_SET + expected.NOT_FOUND)

    def test_every_make_target_shown_is_one_make_has(self):
        shown = [commands(line) for line in self.blocks["make"] if commands(line)]
        shown += re.findall(r"`(make(?: [a-z]+)?)`", self.text)
        self.assertIn("make test", shown)
        for command in sorted(set(shown)):
            with self.subTest(command=command):
                run = subprocess.run(command.split()[:1] + ["-n"] + command.split()[1:], cwd=harness.ROOT,
                                     capture_output=True, timeout=60, env=newcomer_environment(self.folder))
                self.assertEqual(run.returncode, 0, run.stderr)

    def test_make_demo_tells_its_story(self):
        # What make demo runs once make has built everything.
        recipe = subprocess.run(["make", "-n", "demo"], cwd=harness.ROOT, capture_output=True, text=True).stdout
        self.assertIn("python3 scripts/demo.py", recipe)
        run = self.shell(["python3 scripts/demo.py"])
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b"VoduzEdadu MAX mode activated.", run.stdout)

    def test_every_ctest_label_shown_selects_tests(self):
        lines = [commands(line) for line in self.blocks["ctest"] if commands(line)]
        self.assertEqual(lines[0], "cd build/tree")
        for line in lines[1:]:
            with self.subTest(command=line):
                self.assertRegex(line, r"^ctest -L \w+$")
                run = subprocess.run(line.split() + ["-N"], cwd=os.path.join(harness.ROOT, "build", "tree"),
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertRegex(run.stdout, r"Total Tests: [1-9]")

    def test_a_runner_by_hand_runs_as_written(self):
        shown = re.findall(r"`(python3 tests/e2e/\w+\.py \w+)`", self.text)
        self.assertTrue(shown)
        for command in shown:
            with self.subTest(command=command):
                run = self.shell([command])
                self.assertEqual(run.returncode, 0, run.stdout[-2000:])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
