"""The distribution that `make dist` builds.

"host": the two archives hold the five files under DOS names, the FreeDOS
package lays them out in the folders its package manager installs, the
software-map entry and the license say what they must, and two builds of one
commit make the same bytes whatever the clock, the time zone and the files'
own times.

"dosbox", "freedos": the ZIP is unpacked under DOS itself (by our UNZIP.EXE)
and the QUILLSET.EXE from it installs the tools."""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest
import zipfile
from unittest import mock

import expected
import harness

sys.path.insert(0, os.path.join(harness.ROOT, "scripts"))
import dist  # noqa: E402

FIVE = ["QUILLSET.EXE", "QUILLON.DOC", "FILE_ID.DIZ", "LICENSE.TXT", "QUILLON.LSM"]
DOS_NAME = re.compile(r"^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$")
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author", "Maintained-by",
              "Primary-site", "Platforms", "Copying-policy"]


def build(dos_dir=harness.DOS):
    """One build into a fresh folder: (the folder, the ZIP, the package)."""
    out = tempfile.mkdtemp(prefix="quillon-dist-")
    archive, package = dist.build(os.path.join(out, "dist"), dos_dir)
    return out, archive, package


def read(path):
    with open(path, "rb") as f:
        return f.read()


def members(path):
    with zipfile.ZipFile(path) as archive:
        return [(info, archive.read(info)) for info in archive.infolist()]


class Distribution(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out, cls.archive, cls.package = build()
        folder = os.path.dirname(cls.archive)
        cls.files = {name: read(os.path.join(folder, name)) for name in FIVE}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out)

    def test_the_zip_holds_the_five_files_under_dos_names(self):
        self.assertRegex(os.path.basename(self.archive), DOS_NAME)
        inside = members(self.archive)
        self.assertEqual([info.filename for info, _ in inside], FIVE)
        for info, data in inside:
            with self.subTest(name=info.filename):
                self.assertEqual(data, self.files[info.filename])
                # What every DOS unzip reads: stored, sizes in the header, made by DOS.
                self.assertEqual(info.compress_type, zipfile.ZIP_STORED)
                self.assertEqual(info.flag_bits, 0)
                self.assertEqual(info.create_system, 0)
                # Dated by the commit, in UTC, to DOS's two seconds.
                when = time.gmtime(dist.release_time())
                self.assertEqual(info.date_time, when[:5] + (when[5] // 2 * 2,))
        self.assertEqual(self.files["QUILLSET.EXE"], read(os.path.join(harness.DOS, "QUILLSET.EXE")))

    def test_the_package_puts_each_file_where_the_package_manager_installs_it(self):
        name = os.path.basename(self.package)
        self.assertRegex(name.lower(), r"^[a-z0-9_]{1,8}\.zip$")
        inside = members(self.package)
        self.assertEqual([info.filename for info, _ in inside],
                         ["BIN/QUILLSET.EXE", "DOC/QUILLON/QUILLON.DOC", "DOC/QUILLON/FILE_ID.DIZ",
                          "DOC/QUILLON/LICENSE.TXT", "APPINFO/QUILLON.LSM"])
        self.assertEqual(name, "QUILLON.ZIP")  # the entry APPINFO\QUILLON.LSM names the package
        for info, data in inside:
            with self.subTest(name=info.filename):
                self.assertNotRegex(info.filename, r"^[/\\]|:")  # no drive, nothing from the root
                for part in info.filename.split("/"):
                    self.assertRegex(part, DOS_NAME)
                self.assertEqual(data, self.files[info.filename.rsplit("/", 1)[1]])
                self.assertEqual(info.compress_type, zipfile.ZIP_STORED)

    def test_the_software_map_entry_is_one_record_of_its_fields(self):
        text = self.files["QUILLON.LSM"]
        self.assertTrue(text.endswith(b"\r\n"))
        lines = text.decode("ascii").split("\r\n")[:-1]
        self.assertEqual((lines[0], lines[-1]), ("Begin3", "End"))
        fields = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:-1]]
        self.assertEqual([name for name, _ in fields], LSM_FIELDS)
        values = dict(fields)
        self.assertEqual(values["Title"], "QUILLON")
        self.assertEqual(values["Version"], dist.VERSION)
        self.assertRegex(values["Entered-date"], r"^\d{4}-\d\d-\d\d$")
        self.assertEqual(values["Platforms"], "DOS")
        self.assertEqual(values["Copying-policy"], "MIT")
        for name, value in fields:
            self.assertTrue(value, name + " is empty")

    def test_the_license_is_mit_with_the_copyright_line_the_programs_print(self):
        copyright_line = expected.INSTALL_BANNER.split(b"\r\n")[1]
        self.assertTrue(copyright_line.startswith(b"Copyright (c) "))
        license_text = self.files["LICENSE.TXT"]
        self.assertTrue(license_text.startswith(b"MIT License\r\n\r\n" + copyright_line + b"\r\n"))
        self.assertEqual(license_text, read(os.path.join(harness.ROOT, "LICENSE")).replace(b"\n", b"\r\n"))
        self.assertIn(b"MIT license: see LICENSE.TXT", self.files["QUILLON.DOC"])

    def test_two_builds_of_one_commit_make_the_same_bytes(self):
        # The second build at another hour of another day, in another time
        # zone, from a QUILLSET.EXE made at another time.
        dos_dir = tempfile.mkdtemp(prefix="quillon-dos-")
        zone = os.environ.get("TZ")
        try:
            shutil.copy(os.path.join(harness.DOS, "QUILLSET.EXE"), dos_dir)
            os.utime(os.path.join(dos_dir, "QUILLSET.EXE"), (500000000, 500000000))
            os.environ["TZ"] = "QUI-14"  # fourteen hours east of UTC
            time.tzset()
            later = time.time() + 86400 + 3 * 3600 + 3
            with mock.patch("time.time", return_value=later):
                out, archive, package = build(dos_dir)
        finally:
            if zone is None:
                os.environ.pop("TZ", None)
            else:
                os.environ["TZ"] = zone
            time.tzset()
            shutil.rmtree(dos_dir)
        try:
            for first, second in ((self.archive, archive), (self.package, package)):
                with self.subTest(archive=os.path.basename(first)):
                    self.assertEqual(read(first), read(second))
        finally:
            shutil.rmtree(out)

    def test_a_source_date_before_dos_dates_the_files_at_its_first_day(self):
        for epoch in ("0", "1"):
            with self.subTest(epoch=epoch), mock.patch.dict(os.environ, SOURCE_DATE_EPOCH=epoch):
                out, archive, _ = build()
                try:
                    self.assertEqual({info.date_time for info, _ in members(archive)}, {(1980, 1, 1, 0, 0, 0)})
                    self.assertIn(b"Entered-date:   1980-01-01\r\n",
                                  read(os.path.join(os.path.dirname(archive), "QUILLON.LSM")))
                finally:
                    shutil.rmtree(out)


def unpack_case():
    out, archive, _ = build()
    try:
        folder = os.path.dirname(archive)
        files = {name: read(os.path.join(folder, name)) for name in FIVE}
        zipped = read(archive)
    finally:
        shutil.rmtree(out)
    return harness.Case(
        name="the distribution unpacks under DOS and its installer installs",
        commands=["D:\\UNZIP.EXE D:\\" + dist.ARCHIVE + " > D:\\OUT.TXT", "SET ULTRADIR=C:\\ULTRASND",
                  "C:\\QUILLSET.EXE"],
        tools={"UNZIP.EXE": harness.dos_exe(os.path.join("test", "UNZIP.EXE")), dist.ARCHIVE: zipped},
        files={"ULTRASND\\REZORA.EXE": b"MZ", "ULTRASND\\IW.INI": b"CODECBASE=0x534\r\n"},
        stdout=b"".join(b"unpacked %s\r\n" % name.encode() for name in FIVE),
        after=dict(files, **{"ULTRASND\\RUVOROZE.EXE": harness.dos_exe("RUVOROZE.EXE"),
                             "ULTRASND\\RUZUZARU.EXE": harness.dos_exe("RUZUZARU.EXE"),
                             "ULTRASND\\QUILLON.BAT": expected.batch(b"534")}),
        runners=["dosbox", "freedos"])


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] in ("dosbox", "freedos"):
        sys.exit(harness.main([unpack_case()], sys.argv))
    unittest.main(argv=sys.argv[:1])
