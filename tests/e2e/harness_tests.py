"""The end-to-end harness itself: a case refuses what it does not know, a
handle left open at the exit fails a case on every runner that can see it,
a run on FreeDOS that does not end keeps its screen and one that cannot
start fails, and the saved card reads back as the virtual card writes it."""

import io
import tempfile
import unittest
from unittest import mock

import harness
from card import Card
from harness import Case


class CaseTests(unittest.TestCase):
    def test_refuses_what_it_does_not_know(self):
        wrong = [
            dict(exti=0),                      # a misspelt key
            dict(program="ruzuzaru.exe"),      # not one of the programs
            dict(runners=["hsot"]),            # not one of the runners
            dict(env={"ULTRADIR": None}),      # a value that is not text
            dict(check="card_set_to"),         # a check that is not a function
            dict(batch="C:\\QUILLON.BAT"),     # a program and a batch file
            dict(floppy="read-only"),          # no floppy the freedos runner has
        ]
        for keys in wrong:
            with self.subTest(keys=keys), self.assertRaises((TypeError, ValueError)):
                Case(**dict(dict(name="x", program="ruzuzaru"), **keys))

    def test_a_case_names_what_it_runs(self):
        with self.assertRaises(ValueError):
            Case(name="x", stdout=b"")

    def test_a_changed_case_is_checked_again(self):
        case = Case(name="x", program="ruvoroze")
        self.assertEqual(case.but(args=["-dj"]).args, ["-dj"])
        with self.assertRaises(ValueError):
            case.but(runners=["dos"])

    def test_a_case_file_s_defaults_give_way_to_a_case_s_own_keys(self):
        mixer = harness.cases_with(program="ruzuzaru", env={"ULTRADIR": "C:\\U"}, runners=["host", "dosvm"])
        case = mixer(name="x", env={}, runners=harness.EVERYWHERE)
        self.assertEqual((case.program, case.env), ("ruzuzaru", {}))
        self.assertTrue(all(harness.applies(case, r) for r in harness.RUNNERS))
        self.assertFalse(harness.applies(mixer(name="y"), "dosbox"))
        with self.assertRaises(TypeError):
            mixer(name="z", exti=0)

    def test_the_run_after_starts_from_the_files_left(self):
        first = Case(name="x", program="ruzuzaru", files={"A": b"1", "B": b"2"}, attrs={"A": 1},
                     after={"A": b"3", "B": None, "C": b"4"}, check=lambda result: None)
        second = first.then(name="y", args=["-q"])
        self.assertEqual(second.files, {"A": b"3", "C": b"4"})
        self.assertEqual((second.attrs, second.after, second.check, second.args), ({"A": 1}, {}, None, ["-q"]))
        self.assertEqual(first.then(name="z", after={"A": None}).after, {"A": None})
        with self.assertRaises(TypeError):
            first.then(exti=0)


class LeftOpenTests(unittest.TestCase):
    # NAMES keeps KEPT.TXT open to its exit and closes DONE.TXT; the case
    # expects all else it does right.
    CASE = Case(name="a handle left open", program="names", args=["C:\\CALLS.TXT"],
                files={"CALLS.TXT": b"k\tKEPT.TXT\r\nc\tDONE.TXT\r\n"}, screen=b"", stdout=b"0\r\n0\r\n",
                exit=0, after={"KEPT.TXT": b"", "DONE.TXT": b""})
    LEFT = "left open at exit: DOS handle 5: KEPT.TXT"

    def test_fails_the_case_on_the_host_and_the_test_pc(self):
        for runner in ("host", "dosvm"):
            with self.subTest(runner=runner):
                self.assertEqual(harness.play(self.CASE, runner), [self.LEFT])

    def test_fails_the_comparison_of_the_two(self):
        self.assertEqual(harness.play_parity(self.CASE)[:2], [self.LEFT + " (host)", self.LEFT + " (dosvm)"])

    def test_the_report_is_taken_out_of_the_screen(self):
        screen, found = harness.split_left_open(b"Text\r\nDOS handle 7 left open at exit: C:\\A\\B.TXT\nmore")
        self.assertEqual((screen, found), (b"Text\r\nmore", ["handle 7: C:\\A\\B.TXT"]))


class FreedosTests(unittest.TestCase):
    def test_a_run_that_does_not_end_keeps_its_screen(self):
        import freedos
        case = Case(name="a pause", commands=["ECHO waiting for a key", "PAUSE"], exit=0)
        with mock.patch.object(freedos, "TIMEOUT", 6), tempfile.TemporaryDirectory() as drive:
            result = freedos.play(case, drive)
        self.assertIsNone(result.exit)
        self.assertIn(b"waiting for a key\r\n", result.screen)

    def test_a_case_fails_where_qemu_is_missing(self):
        import freedos
        case = Case(name="no QEMU", program="quillset", runners=["freedos"])
        with mock.patch.object(freedos, "QEMU", "qemu-system-none"), \
                mock.patch("sys.stdout", new_callable=io.StringIO) as printed:
            self.assertEqual(harness.main([case], ["x", "freedos"]), 1)
        self.assertIn("FAIL no QEMU [freedos]\n    cannot play the case: qemu-system-none is not installed",
                      printed.getvalue())


STATE = """# virtual card: loaded at start, saved at exit
vcard-state 1
card rev=0a,base=220,ram=1024
mix-control 19
jumper 06
codec-registers 00: 00 01 08 08
codec-registers 10: aa bb
gf1-globals 00: 0000 0000 0000 0000 0000 0000 0000 0000
gf1-globals 08: 0000 0000 0000 0000 0007 0000 0000 0000
sound-memory 20: 00 00 00 00 00 00 00 00 c0 ff 03 00
"""


class CardTests(unittest.TestCase):
    def test_scalars_rows_and_memory(self):
        card = Card(STATE)
        self.assertEqual(card.byte("mix-control"), 0x19)
        self.assertEqual(card.byte("jumper"), 0x06)
        self.assertIsNone(card.byte("no-such-line"))
        self.assertEqual(card.scalars["card"], "rev=0a,base=220,ram=1024")
        self.assertEqual([card.codec(i) for i in (0, 1, 2, 0x10, 0x11)], [0, 1, 8, 0xAA, 0xBB])
        self.assertEqual(card.gf1(0x4C), 0x07)
        self.assertEqual(card.pool(), [(0x20, 0, 0, 0x3FFC0)])


if __name__ == "__main__":
    unittest.main()
