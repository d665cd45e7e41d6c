#!/usr/bin/env python3
"""make dist: dist/ with QUILLSET.EXE, QUILLON.DOC and FILE_ID.DIZ, and a ZIP
of the three whose name carries the version. The manual and the description
are kept in doc/ as plain text and written here as DOS text: code page 437,
CR LF line ends, at most 78 (the manual) or 45 (FILE_ID.DIZ) columns. The
archive stores its members uncompressed, as every unzip program can read."""

import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VERSION = "1.0"
ARCHIVE = "QUILLON-%s.ZIP" % VERSION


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


def build(out, dos_dir=os.path.join(ROOT, "build", "dos")):
    """Writes the distribution into out; returns the archive's path."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    shutil.copy(os.path.join(dos_dir, "QUILLSET.EXE"), out)
    with open(os.path.join(out, "QUILLON.DOC"), "wb") as f:
        f.write(dos_text(os.path.join(ROOT, "doc", "QUILLON.TXT"), 78))
    with open(os.path.join(out, "FILE_ID.DIZ"), "wb") as f:
        f.write(dos_text(os.path.join(ROOT, "doc", "FILE_ID.DIZ"), 45, 10))
    archive = os.path.join(out, ARCHIVE)
    subprocess.run(["zip", "-q", "-0", "-X", "-j", archive] +
                   [os.path.join(out, name) for name in ("QUILLSET.EXE", "QUILLON.DOC", "FILE_ID.DIZ")],
                   check=True)
    return archive


def main():
    out = os.environ.get("QUILLON_DIST") or os.path.join(ROOT, "dist")
    archive = build(out)
    for name in sorted(os.listdir(out)):
        print("%-20s %7d bytes" % ("dist/" + name, os.path.getsize(os.path.join(out, name))))
    return 0 if os.path.exists(archive) else 1


if __name__ == "__main__":
    sys.exit(main())
