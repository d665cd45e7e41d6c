#!/usr/bin/env python3
"""make dist: dist/ with QUILLSET.EXE, the manual QUILLON.DOC, FILE_ID.DIZ,
the software-map entry QUILLON.LSM and LICENSE.TXT, and two archives of those
five files:

  QUILLN10.ZIP  the five side by side, as DOS archives carry them (the name
                carries the version and is 8.3, so DOS keeps it whole);
  QUILLON.ZIP   the same five laid out as a FreeDOS package: APPINFO\\QUILLON.LSM,
                BIN\\QUILLSET.EXE, the documents in DOC\\QUILLON\\.

The manual, the description and the license are kept as plain text (doc/ and
LICENSE) and written here as DOS text: code page 437, CR LF line ends, at most
78 (the manual, the license) or 45 (FILE_ID.DIZ) columns. The archives store
their members uncompressed, as every unzip program can read, in a fixed order
and with one fixed time: SOURCE_DATE_EPOCH when set, else the time of the
commit built. Two builds of one commit make the same bytes."""

import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VERSION = "1.0"
ARCHIVE = "QUILLN%s.ZIP" % VERSION.replace(".", "")
PACKAGE = "QUILLON"  # the package's name: at most 8 of a-z, 0-9 and _
# The distribution's files in archive order, and each one's folder in the package.
FILES = [("QUILLSET.EXE", "BIN"), ("QUILLON.DOC", "DOC/" + PACKAGE), ("FILE_ID.DIZ", "DOC/" + PACKAGE),
         ("LICENSE.TXT", "DOC/" + PACKAGE), (PACKAGE + ".LSM", "APPINFO")]
DOS_NAME = re.compile(r"^[A-Z0-9_$~!#%&{}@^'()-]{1,8}(\.[A-Z0-9_$~!#%&{}@^'()-]{1,3})?$")


def dos_text(source, columns, max_lines=None):
    """The bytes of a DOS text file from a plain-text source; a line that is
    too long, or a character code page 437 lacks, is an error."""
    with open(source, encoding="utf-8") as f:
        lines = f.read().rstrip("\n").split("\n")
    for number, line in enumerate(lines, 1):
        if len(line) > columns:
            raise SystemExit("%s:%d: %d columns, more than %d" % (source, number, len(line), columns))
    if max_lines and len(lines) > max_lines:
        raise SystemExit("%s: %d lines, more than %d" % (source, len(lines), max_lines))
    return "".join(line + "\r\n" for line in lines).encode("cp437")


# 1980-01-01 00:00 UTC, the first time a ZIP (and DOS) can give a file.
FIRST_DOS_TIME = 315532800


def release_time():
    """Seconds since 1970 that every date of the distribution comes from;
    a time before DOS's first is taken as that."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        when = int(os.environ["SOURCE_DATE_EPOCH"])
    else:
        commit = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"], capture_output=True, text=True)
        if commit.returncode != 0 or not commit.stdout.strip():
            raise SystemExit("no commit to date the distribution by: set SOURCE_DATE_EPOCH")
        when = int(commit.stdout)
    return max(when, FIRST_DOS_TIME)


def lsm(when):
    """The software-map entry that DOS archives and FreeDOS packages carry."""
    fields = [
        ("Title", "QUILLON"),
        ("Version", VERSION),
        ("Entered-date", time.strftime("%Y-%m-%d", time.gmtime(when))),
        ("Description", "MAX mode for the VoduzEdadu PnP sound card under DOS"),
        ("Keywords", "sound card, mixer, VoduzEdadu, MAX mode, CODEC"),
        ("Author", "the QUILLON developers"),
        ("Maintained-by", "the QUILLON developers"),
        ("Primary-site", "not yet published (%s)" % ARCHIVE),
        ("Platforms", "DOS"),
        ("Copying-policy", "MIT"),
    ]
    lines = ["Begin3"] + ["%-16s%s" % (name + ":", value) for name, value in fields] + ["End"]
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def contents(dos_dir, when):
    """{name: bytes} of the distribution's files."""
    with open(os.path.join(dos_dir, "QUILLSET.EXE"), "rb") as f:
        installer = f.read()
    return {
        "QUILLSET.EXE": installer,
        "QUILLON.DOC": dos_text(os.path.join(ROOT, "doc", "QUILLON.TXT"), 78),
        "FILE_ID.DIZ": dos_text(os.path.join(ROOT, "doc", "FILE_ID.DIZ"), 45, 10),
        "LICENSE.TXT": dos_text(os.path.join(ROOT, "LICENSE"), 78),
        PACKAGE + ".LSM": lsm(when),
    }


def write_zip(path, members, when):
    """members: (name inside, bytes) in the order they go in; each stored,
    dated when (DOS time, in UTC) and made by DOS, with no attributes of the
    machine that built it."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, time.gmtime(when)[:6])
            info.create_system = 0  # MS-DOS
            info.external_attr = 0
            archive.writestr(info, data)


def build(out, dos_dir=os.path.join(ROOT, "build", "dos")):
    """Writes the distribution into out; returns the two archives' paths."""
    when = release_time()
    files = contents(dos_dir, when)
    for name, _ in FILES:
        if not DOS_NAME.match(name):
            raise SystemExit("%s is not a DOS name" % name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    archive = os.path.join(out, ARCHIVE)
    write_zip(archive, [(name, files[name]) for name, _ in FILES], when)
    package = os.path.join(out, PACKAGE + ".ZIP")
    write_zip(package, [(folder + "/" + name, files[name]) for name, folder in FILES], when)
    for name in os.listdir(out):
        os.utime(os.path.join(out, name), (when, when))
    return archive, package


def main():
    out = os.environ.get("QUILLON_DIST") or os.path.join(ROOT, "dist")
    build(out)
    for name in sorted(os.listdir(out)):
        print("%-20s %7d bytes" % ("dist/" + name, os.path.getsize(os.path.join(out, name))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
