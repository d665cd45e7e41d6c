#!/usr/bin/env python3
"""make dist: dist/ with QUILLSET.EXE, the manual QUILLON.DOC, FILE_ID.DIZ,
the software-map entry QUILLON.LSM and LICENSE.TXT, and two archives:

  QUILLN10.ZIP  the five side by side, as DOS archives carry them (the name
                carries the version and is 8.3, so DOS keeps it whole);
  QUILLON.ZIP   the same five laid out as a FreeDOS package: APPINFO\\QUILLON.LSM,
                BIN\\QUILLSET.EXE, the documents in DOC\\QUILLON\\, and, as a
                package under a free license carries them, the sources:
                SOURCE\\QUILLON\\SOURCES.ZIP, the tree of the commit built.

The manual, the description and the license are kept as plain text (doc/ and
LICENSE) and written here as DOS text: code page 437, CR LF line ends, at most
78 (the manual, the license) or 45 (FILE_ID.DIZ) columns. The archives hold
their members deflated at the highest level (deflate is what every DOS unzip
reads), in a fixed order and with one fixed time: SOURCE_DATE_EPOCH when set,
else the time of the commit built. Two builds of one commit make the same
bytes."""

import io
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
# The package's sources, in the folder FreeDOS keeps them in.
SOURCES = "SOURCE/%s/SOURCES.ZIP" % PACKAGE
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


# Test data of others under a licence of its own, which the package does not
# pass on: the FreeDOS boot floppy the tests boot (tests/freedos/README.md,
# which the sources keep, says where it comes from).
NOT_PASSED_ON = ("tests/freedos/freedos-boot-1440k.img.gz",)


def source_tree():
    """(path, mode, bytes) of every file of the commit built, by path: the
    sources as the commit holds them, whatever the work tree holds beside,
    less NOT_PASSED_ON."""
    listed = subprocess.run(["git", "-C", ROOT, "ls-tree", "-r", "-z", "--full-tree", "HEAD"], capture_output=True)
    if listed.returncode != 0:
        raise SystemExit("no commit to take the sources from")
    entries = []
    for entry in filter(None, listed.stdout.split(b"\0")):
        fields, path = entry.split(b"\t", 1)
        mode, kind, blob = fields.split()
        if kind != b"blob" or mode not in (b"100644", b"100755"):
            raise SystemExit("%s: neither a file nor a program (mode %s)" % (path.decode(), mode.decode()))
        if path.decode() not in NOT_PASSED_ON:
            entries.append((path.decode(), int(mode, 8), blob))
    # Every blob in one call: each answer is "BLOB blob SIZE", the bytes and a line end.
    blobs = subprocess.run(["git", "-C", ROOT, "cat-file", "--batch"], input=b"".join(b + b"\n" for _, _, b in entries),
                           capture_output=True, check=True).stdout
    files = []
    for path, mode, _ in entries:
        header, blobs = blobs.split(b"\n", 1)
        size = int(header.split()[2])
        files.append((path, mode, blobs[:size]))
        blobs = blobs[size + 1:]
    return sorted(files)


def write_zip(target, members, when, made_by_dos=True):
    """members: (name inside, bytes) or (name inside, Unix mode, bytes) in
    the order they go in; each deflated at the highest level and dated when
    (DOS time, in UTC). Made by DOS, with no attributes of the machine that
    built it; or (made_by_dos False, for the sources) by Unix with the mode
    the commit gives the file, so that its programs stay programs."""
    with zipfile.ZipFile(target, "w") as archive:
        for name, *mode, data in members:
            info = zipfile.ZipInfo(name, time.gmtime(when)[:6])
            info.create_system = 0 if made_by_dos else 3  # MS-DOS, Unix
            info.external_attr = 0 if made_by_dos else (0o100000 | mode[0]) << 16
            archive.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)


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
    sources = io.BytesIO()
    write_zip(sources, source_tree(), when, made_by_dos=False)
    package = os.path.join(out, PACKAGE + ".ZIP")
    write_zip(package, [(folder + "/" + name, files[name]) for name, folder in FILES] +
              [(SOURCES, sources.getvalue())], when)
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
