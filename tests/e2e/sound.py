"""The virtual card's line output, as the WAV file that VCARD_WAV names:
16-bit stereo at 44,100 frames a second, from the run's start to a quarter
of a second past its end. What the sound check must sound like, measured
from the samples: where each side sounds, its pitch by zero crossings and
its level, and silence everywhere else.

Each check is a function(result) that returns None or what is wrong; on a
runner without the virtual card (DOSBox) result.wav is None and the check
has nothing to say."""

import math
import struct

RATE = 44100
# A side sounds where its samples reach this (about -50 dBFS); below it the
# line output is silent.
AUDIBLE = 100
# What a quarter of a second past the run must hold: nothing.
AFTER_RUN = RATE // 4


def samples(wav):
    """(left, right): the samples of a WAV file the card wrote."""
    if wav[:4] != b"RIFF" or wav[8:16] != b"WAVEfmt " or wav[36:40] != b"data":
        raise ValueError("not the card's WAV file")
    channels, rate, bits = struct.unpack_from("<H", wav, 22)[0], struct.unpack_from("<I", wav, 24)[0], \
        struct.unpack_from("<H", wav, 34)[0]
    if (channels, rate, bits) != (2, RATE, 16):
        raise ValueError("WAV of %d channels, %d Hz, %d bits" % (channels, rate, bits))
    size = struct.unpack_from("<I", wav, 40)[0]
    values = struct.unpack_from("<%dh" % (size // 2), wav, 44)
    return list(values[0::2]), list(values[1::2])


def sounding(side):
    """(first, last) frame at which a side is audible, or None."""
    loud = [i for i, v in enumerate(side) if abs(v) >= AUDIBLE]
    return (loud[0], loud[-1]) if loud else None


def pitch(side, first, last):
    """Hz, from the upward zero crossings between two frames."""
    crossings = [i for i in range(first + 1, last + 1) if side[i - 1] < 0 <= side[i]]
    if len(crossings) < 2:
        return 0.0
    return (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0])


def level(side, first, last):
    """The RMS level in dB below full scale (0 dB: a square wave at 32,767)."""
    part = side[first:last + 1]
    rms = math.sqrt(sum(v * v for v in part) / max(len(part), 1))
    return 20 * math.log10(rms / 32767) if rms else -200.0


def tone(seconds=(0.42, 0.52), hz=(437, 443), db=(-26, -12), quieter_by=None):
    """A check: the left side sounds first, then the right side, each for
    about half a second at a clear pitch and a moderate level (or, with
    quieter_by, that many dB below the usual level at least), the other side
    silent meanwhile and the whole line output silent after the right side.
    """
    def check(result):
        if result.wav is None:
            return None
        left, right = samples(result.wav)
        problems = []
        where = {"left": sounding(left), "right": sounding(right)}
        for name, span in where.items():
            if span is None:
                problems.append("the %s side never sounds" % name)
        if problems:
            return "line output: " + "; ".join(problems)
        (left_from, left_to), (right_from, right_to) = where["left"], where["right"]
        if not left_to < right_from:
            problems.append("the right side sounds from %.3f s, before the left one ends at %.3f s" %
                            (right_from / RATE, left_to / RATE))
        if len(left) - right_to < AFTER_RUN:
            problems.append("the tone goes on past the program's end (to %.3f s of %.3f s)" %
                            (right_to / RATE, len(left) / RATE))
        for name, side, other, (first, last) in (("left", left, right, where["left"]),
                                                 ("right", right, left, where["right"])):
            length = (last - first) / RATE
            if not seconds[0] <= length <= seconds[1]:
                problems.append("the %s side sounds for %.3f s" % (name, length))
            hz_got = pitch(side, first, last)
            if not hz[0] <= hz_got <= hz[1]:
                problems.append("the %s side's pitch is %.1f Hz" % (name, hz_got))
            db_got = level(side, first, last)
            if quieter_by is None and not db[0] <= db_got <= db[1]:
                problems.append("the %s side's level is %.1f dB" % (name, db_got))
            if quieter_by is not None and db_got > db[0] - quieter_by:
                problems.append("the %s side's level is %.1f dB, not %d dB below the usual" %
                                (name, db_got, quieter_by))
            leak = max((abs(v) for v in other[first:last + 1]), default=0)
            if leak >= AUDIBLE:
                problems.append("the %s side's tone is heard on the other side too (%d)" % (name, leak))
        return "line output: " + "; ".join(problems) if problems else None
    return check


def quiet_tone(quieter_by):
    """A check: the tone where it plays at the lowest level: every side's
    peak that many dB below the usual tone's, or nothing at all."""
    def check(result):
        if result.wav is None:
            return None
        left, right = samples(result.wav)
        peak = max(max(map(abs, left), default=0), max(map(abs, right), default=0))
        usual = 0.188 * 32767  # the tone's peak at 0 dB on the way out
        if peak and 20 * math.log10(peak / usual) > -quieter_by:
            return "line output: a peak of %d, less than %d dB below the usual tone's" % (peak, quieter_by)
        return None
    return check


def silent(result):
    """The line output holds nothing the whole run (and after it)."""
    if result.wav is None:
        return None
    left, right = samples(result.wav)
    loud = [i for i in range(len(left)) if abs(left[i]) >= AUDIBLE or abs(right[i]) >= AUDIBLE]
    return "line output: sounds from %.3f s to %.3f s" % (loud[0] / RATE, loud[-1] / RATE) if loud else None


def cut_short(before):
    """A check: the left side sounds for less than before seconds, then the
    line output is silent: the right side never sounds."""
    def check(result):
        if result.wav is None:
            return None
        left, right = samples(result.wav)
        span, other = sounding(left), sounding(right)
        problems = []
        if span is None or (span[1] - span[0]) / RATE >= before:
            problems.append("the left side sounds %s" % ("not at all" if span is None else
                                                         "for %.3f s" % ((span[1] - span[0]) / RATE)))
        if other is not None:
            problems.append("the right side sounds from %.3f s" % (other[0] / RATE))
        return "line output: " + "; ".join(problems) if problems else None
    return check
