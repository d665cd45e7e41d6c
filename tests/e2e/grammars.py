"""The VCARD and DOS_FAULTS grammars are written down once, in the comments
that open sim/card_description.h and dosfs/faults.h (the README
points there). This checks those comments against what the host programs
accept: every VCARD key documented is one the parser knows and every key it
knows is documented; every DOS_FAULTS operation and form documented is taken,
and an operation not documented is refused."""

import os
import re
import subprocess
import sys
import tempfile

import harness

CARD_DESCRIPTION = os.path.join(harness.ROOT, "sim", "card_description.h")
FAULTS = os.path.join(harness.ROOT, "dosfs", "faults.h")
CARD_SESSION = os.path.join(harness.ROOT, "sim", "card_session.h")
CARD_SESSION_SOURCE = os.path.join(harness.ROOT, "sim", "card_session.cpp")
PROGRAM = os.path.join(harness.HOST, "ruzuzaru")


def comment_lines(path, start):
    """The text of the "//" comment lines from the first that holds start
    to the end of that comment."""
    lines, inside = [], False
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        inside = inside or (line.startswith("//") and start in line)
        if inside:
            if not line.startswith("//"):
                break
            lines.append(line[2:])
    return lines


def documented_vcard_keys():
    return {m.group(1) for line in comment_lines(CARD_DESCRIPTION, "VCARD")
            for m in [re.match(r"   ([a-z]+)=", line)] if m}


def documented_fault_ops():
    text = " ".join(comment_lines(FAULTS, "Fault rules"))
    return re.search(r"OP one of ([a-z, ]+);", text).group(1).replace(",", " ").split()


def run(**env):
    """The host mixer tool on no card, with these variables: (exit code,
    what it printed to standard error)."""
    with tempfile.TemporaryDirectory(prefix="quillon-") as drive:
        proc = subprocess.run([PROGRAM, "-q"], cwd=drive, capture_output=True, timeout=harness.TIMEOUT,
                              env=dict(env, PATH=os.environ.get("PATH", ""), DOS_DRIVE_C=drive))
    return proc.returncode, proc.stderr.decode("latin-1")


def check_vcard():
    _, said = run(VCARD="no-such-key=1")
    known = re.search(r"known keys: ([a-z, ]+)\)", said)
    if not known:
        return ["an unknown VCARD key does not name the known ones: " + said]
    known = set(known.group(1).split(", "))
    documented = documented_vcard_keys()
    return ["VCARD key %s is known but not documented in %s" % (k, CARD_DESCRIPTION) for k in sorted(known - documented)] + \
        ["VCARD key %s is documented but unknown" % k for k in sorted(documented - known)]


def check_session_variables():
    """The card's environment variables named in the comment that opens
    sim/card_session.h are the ones the session reads."""
    documented = {m.group(1) for line in comment_lines(CARD_SESSION, "VCARD")
                  for m in [re.match(r"   (VCARD\w*) ", line)] if m}
    read = set(re.findall(r'Variable\("(VCARD\w*)"', open(CARD_SESSION_SOURCE, encoding="utf-8").read()))
    return ["%s is read but not documented in %s" % (v, CARD_SESSION) for v in sorted(read - documented)] + \
        ["%s is documented but not read" % v for v in sorted(documented - read)]


def check_faults():
    ops = documented_fault_ops()
    problems = [] if len(ops) > 1 else ["no operations found in the DOS_FAULTS comment"]
    taken = ["%s:X=5" % op for op in ops] + ["open:*#2=critical0", "write:X.TXT=critical2", "read:X=break",
                                              "vector:08=break", "vector:*#2=break", "status:CON#3=break", "diskfull=10",
                                              "silentfull=10", "read:X#2=zero"]
    for rule in taken:
        code, said = run(VCARD="none", DOS_FAULTS=rule)
        if code == 2 or "DOS_FAULTS" in said:
            problems.append("documented rule %s refused: %s" % (rule, said.strip()))
    for rule in ("lock:X=5", "write:X=zero", "seek:*=zero", "seek:X=critical2", "open:X=", "open=5", "vector:08=5", "status:CON=5"):
        code, said = run(VCARD="none", DOS_FAULTS=rule)
        if code != 2:
            problems.append("rule %s taken, though no grammar allows it" % rule)
    return problems


def main():
    problems = check_vcard() + check_session_variables() + check_faults()
    for p in problems:
        print("FAIL " + p)
    print("%d passed, %d failed" % (0 if problems else 1, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
