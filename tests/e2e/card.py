"""The virtual card as a run leaves it: its saved state file read in one
place, and the checks the case files make over it and over the card's trace.

Each check is a function(result) that returns None or what is wrong; on a
runner without the virtual card (DOSBox) result.state and result.trace are
None and the check has nothing to say."""

import expected
from harness import all_of


class Card:
    """A state file: its scalars ("jumper 06"), its register rows
    ("codec-registers 10: 00 ..." by register offset) and its sound memory
    (by address)."""

    def __init__(self, text):
        self.scalars, self.rows, self.memory = {}, {}, {}
        for line in text.splitlines():
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if len(words) > 2 and words[1].endswith(":"):
                offset = int(words[1][:-1], 16)
                values = [int(w, 16) for w in words[2:]]
                cells = self.memory if words[0] == "sound-memory" else self.rows.setdefault(words[0], {})
                for i, value in enumerate(values):
                    cells[offset + i] = value
            elif len(words) == 2:
                self.scalars[words[0]] = words[1]

    def byte(self, name):
        """A scalar as a number, None when the file has no such line."""
        return int(self.scalars[name], 16) if name in self.scalars else None

    def codec(self, index):
        return self.rows["codec-registers"][index]

    def gf1(self, register):
        return self.rows["gf1-globals"][register - 0x40]

    def voice(self, voice, register):
        return self.rows["gf1-voices"][voice * 14 + register]

    def long(self, address):
        return sum(self.memory.get(address + i, 0) << (8 * i) for i in range(4))

    def pool(self):
        """The sound-memory pool's blocks: (address, next, previous, size)."""
        blocks, at = [], 0x20
        while at and len(blocks) < 8:
            blocks.append((at, self.long(at), self.long(at + 4), self.long(at + 8)))
            at = self.long(at)
        return blocks

    def vectors(self):
        return [self.rows["irq-vectors"][line] for line in range(16)]


def on_card(check):
    """check(card, result) made a check of a run: the saved card parsed, or
    nothing to say without one."""
    def run(result):
        if result.state is None:
            return None
        return check(Card(result.state), result)
    return run


def on_trace(check):
    def run(result):
        if result.trace is None:
            return None
        return check(result.trace)
    return run


# ---------------------------------------------------------------- checks over the saved card

def scalar(name, value):
    def check(card, result):
        got = card.byte(name)
        return None if got == value else "%s %s, expected %02x" % (name, got if got is None else "%02x" % got, value)
    return on_card(check)


def codec_register(index, value):
    def check(card, result):
        got = card.codec(index)
        return None if got == value else "CODEC register %d %02x, expected %02x" % (index, got, value)
    return on_card(check)


def codec_holds(settings):
    """The CODEC's level registers hold these settings."""
    def check(card, result):
        wrong = ["%02x: %02x, expected %02x" % (index, card.codec(index), value)
                 for index, value in sorted(expected.codec_registers(settings).items()) if card.codec(index) != value]
        return "CODEC registers " + ", ".join(wrong) if wrong else None
    return on_card(check)


def mixer_written_as_the_card_asks(trace):
    """Every CODEC index and data pair written with interrupts off, every
    mix control write with interrupts on."""
    problems = []
    for line in trace:
        words = line.split()
        if words[0] == "out" and words[1] in ("32c", "32d") and words[-1] != "cli":
            problems.append("CODEC written with interrupts on: " + line)
        if words[0] == "out" and words[1] == "220" and words[-1] == "cli":
            problems.append("mix control written with interrupts off: " + line)
    return "\n".join(problems) or None


def card_set_to(settings):
    """The card's mixer registers hold the settings, written as the card
    asks."""
    return all_of(scalar("mix-control", expected.mix_control(settings)), codec_holds(settings),
                  on_trace(mixer_written_as_the_card_asks))


# ---------------------------------------------------------------- checks over the trace

def never(*prefixes):
    """No trace line starts with any of the prefixes."""
    def check(trace):
        hits = [line for line in trace if line.startswith(prefixes)]
        return "unexpected: %s" % hits[:4] if hits else None
    return on_trace(check)


# Nothing written to the mixer, only what the probe does.
mixer_untouched = never("out 220 ", "out 32d ", "out 726 ")


def no_port_access(result):
    if result.trace:
        return "the card was probed: %s" % result.trace[:3]
    return None


def count(line, times):
    """The trace holds this line so many times."""
    def check(trace):
        seen = trace.count(line)
        return None if seen == times else "%r %d times, expected %d" % (line, seen, times)
    return on_trace(check)


def reads(port, at_most=None, exactly=None):
    """How often the run read a port."""
    def check(trace):
        seen = sum(1 for line in trace if line.startswith("in %s " % port))
        if exactly is not None and seen != exactly:
            return "port %s read %d times, expected %d" % (port, seen, exactly)
        if at_most is not None and seen > at_most:
            return "port %s read %d times, at most %d expected" % (port, seen, at_most)
        return None
    return on_trace(check)
