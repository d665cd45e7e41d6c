"""The installer's error locations, read from the one header that names them
(installer/error_location.h): STEP_... for the main-flow step, OP_... for the
file operation, as module attributes."""

import os
import re

import harness

HEADER = os.path.join(harness.ROOT, "installer", "error_location.h")
CONSTANT = re.compile(r"^constexpr uint16_t ((?:STEP|OP)_[A-Z0-9_]+) = (\d+);", re.MULTILINE)


def read(path=HEADER):
    with open(path) as f:
        found = {name: int(value) for name, value in CONSTANT.findall(f.read())}
    if not found:
        raise ValueError("no STEP_ or OP_ constants in %s" % path)
    return found


globals().update(read())
