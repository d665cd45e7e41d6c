"""The distribution that `make dist` builds.

"host": the two archives hold the five files under DOS names, deflated at
the highest level, the FreeDOS package lays them out in the folders its
package manager installs, with the sources of the commit, the manual names
what the package installs, the software-map entry and the license say what
they must, and two builds of one commit make the same bytes whatever the
clock, the time zone and the files' own times.

"dosbox", "freedos": the ZIP is unpacked under DOS itself (by our UNZIP.EXE,
which is held to every kind of deflate block first) and the QUILLSET.EXE from
it installs the tools."""

import io
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
import zlib
from unittest import mock

import expected
import harness

sys.path.insert(0, os.path.join(harness.ROOT, "scripts"))
import dist  # noqa: E402

FIVE = ["QUILLSET.EXE", "QUILLON.DOC", "FILE_ID.DIZ", "LICENSE.TXT", "QUILLON.LSM"]
# The FreeDOS package's members, in their order: the five, then the sources.
SOURCES = "SOURCE/QUILLON/SOURCES.ZIP"
PACKAGE = ["BIN/QUILLSET.EXE", "DOC/QUILLON/QUILLON.DOC", "DOC/QUILLON/FILE_ID.DIZ", "DOC/QUILLON/LICENSE.TXT",
           "APPINFO/QUILLON.LSM", SOURCES]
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


def git(*args):
    return subprocess.run(["git", "-C", harness.ROOT] + list(args), capture_output=True, check=True).stdout


def assert_deflated_at_most(test, info, data):
    """Deflated, no bigger than deflate's highest level makes it, and with
    the sizes in its header, as every DOS unzip reads it."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    test.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED)
    test.assertLessEqual(info.compress_size, len(packer.compress(data) + packer.flush()))
    test.assertEqual(info.flag_bits & 0x08, 0)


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
                assert_deflated_at_most(self, info, data)
                self.assertEqual(info.create_system, 0)  # made by DOS
                # Dated by the commit, in UTC, to DOS's two seconds.
                when = time.gmtime(dist.release_time())
                self.assertEqual(info.date_time, when[:5] + (when[5] // 2 * 2,))
        self.assertEqual(self.files["QUILLSET.EXE"], read(os.path.join(harness.DOS, "QUILLSET.EXE")))

    def test_the_package_puts_each_file_where_the_package_manager_installs_it(self):
        name = os.path.basename(self.package)
        self.assertRegex(name.lower(), r"^[a-z0-9_]{1,8}\.zip$")
        inside = members(self.package)
        self.assertEqual([info.filename for info, _ in inside], PACKAGE)
        self.assertEqual(name, "QUILLON.ZIP")  # the entry APPINFO\QUILLON.LSM names the package
        for info, data in inside:
            with self.subTest(name=info.filename):
                self.assertNotRegex(info.filename, r"^[/\\]|:")  # no drive, nothing from the root
                for part in info.filename.split("/"):
                    self.assertRegex(part, DOS_NAME)
                if info.filename != SOURCES:
                    self.assertEqual(data, self.files[info.filename.rsplit("/", 1)[1]])
                assert_deflated_at_most(self, info, data)
                self.assertEqual(info.create_system, 0)

    def test_the_package_carries_the_tree_of_the_commit_as_its_sources(self):
        with zipfile.ZipFile(self.package) as package:
            sources = zipfile.ZipFile(io.BytesIO(package.read(SOURCES)))
        # git's own list of the commit's files, with their modes.
        tree = {}
        for line in git("ls-tree", "-r", "-z", "--full-tree", "HEAD").split(b"\0"):
            if line:
                fields, path = line.split(b"\t", 1)
                tree[path.decode()] = (int(fields.split()[0], 8), fields.split()[2].decode())
        # The FreeDOS floppy the tests boot is not ours to pass on; its note is.
        floppy = "tests/freedos/freedos-boot-1440k.img.gz"
        self.assertIn(floppy, tree)
        del tree[floppy]
        self.assertEqual(sorted(info.filename for info in sources.infolist()), sorted(tree))
        self.assertIn("CMakeLists.txt", tree)
        self.assertIn("tests/freedos/README.md", tree)
        for info in sources.infolist():
            with self.subTest(name=info.filename):
                mode, blob = tree[info.filename]
                data = sources.read(info)
                self.assertEqual(data, git("cat-file", "blob", blob))
                assert_deflated_at_most(self, info, data)
                # Made by Unix with the commit's mode: scripts stay programs.
                self.assertEqual((info.create_system, info.external_attr >> 16), (3, 0o100000 | mode))
        self.assertEqual(sources.getinfo("scripts/setup.sh").external_attr >> 16, 0o100755)

    def test_the_manual_tells_how_the_package_is_installed_and_removed_and_names_its_files(self):
        manual = self.files["QUILLON.DOC"].decode("cp437")
        for command in ("FDINST install QUILLON.ZIP", "FDNPKG install QUILLON.ZIP", "FDINST remove QUILLON",
                        "FDNPKG remove QUILLON"):
            self.assertIn("    " + command + "\r\n", manual)
        removing = " ".join(manual.split("10. REMOVING QUILLON", 1)[1].split())
        for path in PACKAGE:
            with self.subTest(path=path):
                self.assertIn(path.replace("/", "\\"), removing)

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


def local_member(name, method, data, packed):
    """One member as UNZIP reads it: its local header, then its bytes."""
    header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, zlib.crc32(data), len(packed), len(data),
                         len(name), 0)
    return header + name.encode() + packed


def deflated(data, level=9, strategy=zlib.Z_DEFAULT_STRATEGY):
    packer = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    return packer.compress(data) + packer.flush()


def deflate_kinds_case():
    """UNZIP against each kind of deflate block, so that the distribution's
    unpacking under DOS tests the archive and not the unpacker: stored
    blocks (more than one), fixed and dynamic codes, and matches that reach
    back across UNZIP's 32 KB window as it goes to the file."""
    chance = random.Random(24)
    noise = bytes(chance.randrange(256) for _ in range(30000))
    text = b"".join(b"%d: %s\r\n" % (n, b"level " * (n % 7)) for n in range(2000))
    members = [("STORED.BIN", 0, noise, noise),
               ("BLOCKS.BIN", 8, noise * 3, deflated(noise * 3, level=0)),
               ("FIXED.TXT", 8, text, deflated(text, strategy=zlib.Z_FIXED)),
               ("DYNAMIC.TXT", 8, text, deflated(text)),
               ("FAR.BIN", 8, noise * 3, deflated(noise * 3))]
    return harness.Case(
        name="UNZIP reads stored members and every kind of deflate block",
        commands=["D:\\UNZIP.EXE D:\\KINDS.ZIP > D:\\OUT.TXT"],
        tools={"UNZIP.EXE": harness.dos_exe(os.path.join("test", "UNZIP.EXE")),
               "KINDS.ZIP": b"".join(local_member(*member) for member in members)},
        stdout=b"".join(b"unpacked %s\r\n" % name.encode() for name, *_ in members),
        after={name: data for name, _, data, _ in members}, runners=["dosbox"])


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] in ("dosbox", "freedos"):
        sys.exit(harness.main([unpack_case(), deflate_kinds_case()], sys.argv))
    unittest.main(argv=sys.argv[:1])
