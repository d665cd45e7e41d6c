#!/usr/bin/env python3
"""Holds every #include of the tree to the README's layering: each room may
include only itself and the rooms its row in the README's table of rooms
names. The table is the block that follows the paragraph "Room by room:" in
README.md, one row a room: the room, then the rooms it uses. A file belongs
to the longest room that starts its path; a file outside every room (tests/,
scripts/) is not held. Prints each include that breaks the rule and exits 1
when there is one."""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
SOURCES = (".cpp", ".h", ".S")


def rooms_from_readme(path):
    """{room: set of rooms it uses}, from the README's table of rooms."""
    rooms, inside = {}, False
    for line in open(path, encoding="utf-8"):
        if line.startswith("Room by room:"):
            inside = True
            continue
        if not inside:
            continue
        if line.startswith("```"):
            if rooms:
                break
            continue
        words = line.split()
        if words and words[0].endswith("/"):
            rooms[words[0]] = {w for w in words[1:] if w.endswith("/")}
    return rooms


def room_of(path, rooms):
    matches = [r for r in rooms if path.startswith(r)]
    return max(matches, key=len) if matches else None


def problems(rooms, files):
    found = []
    for name in files:
        here = room_of(name, rooms)
        if here is None or not name.endswith(SOURCES):
            continue
        with open(os.path.join(ROOT, name), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = room_of(match.group(1), rooms)
                if target is None:
                    # A name relative to the including file's own folder.
                    target = room_of(os.path.normpath(os.path.join(os.path.dirname(name), match.group(1))), rooms)
                if target is not None and target != here and target not in rooms[here]:
                    found.append("%s:%d: %s includes %s, a room %s does not use" %
                                 (name, number, here, match.group(1), here))
    return found


def main():
    rooms = rooms_from_readme(os.path.join(ROOT, "README.md"))
    if len(rooms) < 2:
        print("FAIL no table of rooms after 'Room by room:' in README.md")
        return 1
    unknown = sorted({u for uses in rooms.values() for u in uses} - set(rooms))
    files = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True,
                           check=True).stdout.split("\n")
    found = ["README.md: a room uses %s, which has no row of its own" % u for u in unknown]
    found += problems(rooms, [f for f in files if f])
    for line in found:
        print("FAIL " + line)
    print("%d rooms, %d includes out of place" % (len(rooms), len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
