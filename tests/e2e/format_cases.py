"""The formatter and the scanner of both builds on every runner: the host
build's C++ and the DOS build's own routines go through one table (FORMATS,
tests/dos/formats.cpp). Each printed line must be what Python's % operator,
which follows printf, makes of it; where our formatter shows a format it
does not take as written, the row gives that text. Each scan gives the
count and the five numbers (-1 where nothing was assigned)."""

import sys

import harness
from harness import Case

SCRIPT = "FORMATS.TXT"

# (format, argument, what it prints where % says otherwise)
ROWS = [
    # numbers: sign, the largest and smallest, width, "-" and "0" in either order
    ("%d", 0, None), ("%d", -7, None), ("%i", 2147483647, None), ("%d", -2147483648, None),
    ("%5d|", -42, None), ("%-5d|", -42, None), ("%05d", -42, None), ("%05d", 42, None),
    ("%0-5d|", 42, None), ("%-05d|", -42, None), ("%03d", 123456, None), ("%010d", -2147483648, None),
    ("%u", 4294967295, None), ("%u", 3000000000, None), ("%6u|", 65536, None),
    ("%x", 255, None), ("%X", 48879, None), ("%08X", 0xDEADBEEF, None), ("%4x|", 0, None),
    ("%-4x|", 0xabc, None), ("%x", 4294967295, None),
    # characters and strings: width, side, precision
    ("%c", 65, None), ("%3c|", 66, None), ("%-3c|", 67, None),
    ("%s", "abc", None), ("%6s|", "abc", None), ("%-6s|", "abc", None), ("%06s|", "ab", None),
    ("%.2s|", "abc", None), ("%6.2s|", "abc", None), ("%-6.2s|", "abc", None), ("%.0s|", "abc", None),
    ("%.9s|", "abc", None), ("%s|", "", None), ("%3s|", "", None), ("%2s|", "abcdef", None),
    # more than the output's buffer at once, and text around conversions
    ("%140d|", 5, None), ("%-140s|", "x", None),
    ("[%%]", None, None), ("100%%", None, None),
    # not a conversion, and a format that ends in "%"
    ("%q|", None, "%q|"), ("%5q|", None, "%q|"), ("ends %", None, "ends %"),
]

# (format, text, the count and numbers printed)
SCANS = [
    ("%x,%i,%i,%i,%i", "220,1,1,5,5", "5: 544 1 1 5 5"),
    ("%x,%d,%d,%d,%x", " 0x34C, -3,+7 ,9,Ab", "3: 844 -3 7 -1 -1"),
    ("%i %i %i", "0x1F 017 19", "3: 31 15 19 -1 -1"),
    ("%i%i", "08", "2: 0 8 -1 -1 -1"),
    ("%x", "0X", "0: -1 -1 -1 -1 -1"), ("%d", "-", "0: -1 -1 -1 -1 -1"), ("%d", "", "0: -1 -1 -1 -1 -1"),
    ("%x", "-1", "1: -1 -1 -1 -1 -1"),
    # every digit read, never wrapped: an int's nearest end, for %x all 32 bits
    ("%d %d %d", "2147483647 2147483648 4294967297", "3: 2147483647 2147483647 2147483647 -1 -1"),
    ("%d %d %d", "-2147483648 -2147483649 -4294967296", "3: -2147483648 -2147483648 -2147483648 -1 -1"),
    ("%d,%d", "99999999999999999999999999,-99999999999999999999999999",
     "2: 2147483647 -2147483648 -1 -1 -1"),
    ("%d", "0000000000000000000000000000000000000000042", "1: 42 -1 -1 -1 -1"),
    ("%i %i %i", "0x80000000 -0x80000001 040000000000", "3: 2147483647 -2147483648 2147483647 -1 -1"),
    ("%x %x %x %x", "FFFFFFFF 100000000 -FFFFFFFF -123456789", "4: -1 -1 1 1 -1"),
    ("%d,%q", "1,2", "1: 1 -1 -1 -1 -1"), ("a %d", "a\t\r 5", "1: 5 -1 -1 -1 -1"),
    ("a%d", "b5", "0: -1 -1 -1 -1 -1"), ("%xg", "fg", "1: 15 -1 -1 -1 -1"),
]


def line(fmt, arg):
    """A script line: a string as "s" and its text, a number as "#" and
    its value as a 32-bit int."""
    if arg is None:
        return fmt + "\t"
    if isinstance(arg, str):
        return fmt + "\ts" + arg
    return fmt + "\t#%d" % (arg - (1 << 32) if arg >= 1 << 31 else arg)


def expected(fmt, arg, shown):
    if shown is not None:
        return shown
    return fmt % arg if arg is not None else fmt % ()


def cases():
    script = "".join(line(f, a) + "\n" for f, a, _ in ROWS) + \
        "".join("?%s\t%s\n" % (f, t) for f, t, _ in SCANS)
    out = "".join(expected(f, a, s) + "\r\n" for f, a, s in ROWS) + "".join(r + "\r\n" for _, _, r in SCANS)
    return [Case(name="a table of formats as printf prints them, and of scans", program="formats",
                 args=["C:\\" + SCRIPT], files={SCRIPT: script.encode()},
                 stdout=out.encode(), exit=0)]


if __name__ == "__main__":
    sys.exit(harness.main(cases(), sys.argv))
