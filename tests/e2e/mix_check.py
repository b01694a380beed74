#!/usr/bin/env python3
"""Checks a headless run's mix (BRIVEL_HEADLESS_AUDIO) at chosen times.

    mix_check.py MIX.wav CHECK...

A check is "FROM-TO FREQ OP LEVEL": over the window FROM..TO seconds of the left channel, the
amplitude of the tone FREQ Hz (a Goertzel filter; "rms" for the level of everything) as a fraction of
full scale, compared with LEVEL by OP ("<" or ">"). Every measurement is printed; the exit code is 1
when any check fails.
"""
import math
import sys
import wave


def read_left(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise SystemExit("not 16-bit PCM")
        rate, channels = w.getframerate(), w.getnchannels()
        raw = w.readframes(w.getnframes())
    samples = memoryview(raw).cast("h")
    return rate, samples[::channels]


def tone_level(samples, freq, rate):
    # The amplitude of a sine at freq that the window holds: 2 |X(f)| / N.
    n = len(samples)
    k = 2.0 * math.cos(2.0 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2.0 * math.sqrt(max(power, 0.0)) / n / 32768.0


def rms_level(samples):
    return math.sqrt(sum(x * x for x in samples) / len(samples)) / 32768.0 if samples else 0.0


def main(argv):
    rate, left = read_left(argv[1])
    ok = True
    for check in argv[2:]:
        span, what, op, level = check.split()
        t0, t1 = (float(t) for t in span.split("-"))
        window = left[int(t0 * rate):int(t1 * rate)]
        if len(window) < (t1 - t0) * rate * 0.99:
            print(f"{check}: the mix ends before {t1} s")
            ok = False
            continue
        got = rms_level(window) if what == "rms" else tone_level(window, float(what), rate)
        passed = got < float(level) if op == "<" else got > float(level)
        print(f"{check}: {got:.4f} {'ok' if passed else 'FAILS'}")
        ok = ok and passed
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
