#!/usr/bin/env python3
"""The texture path of a movie against the ffmpeg program on the same files.

    movie_bench.py MOVIE_BENCH [RUNS]

Makes a 640x480 MPEG-1 and a 1280x720 MPEG-2 program stream of ten seconds (the ffmpeg test pattern
at 25 pictures a second, with a tone) and times, per picture, movie_bench's texture path (decoding,
conversion, the copy into the page) against `ffmpeg -i FILE -an -pix_fmt bgra -f null -`, the
fastest of RUNS runs each (default 5). Prints both and their ratio (at most 1.3 is the aim).
"""
import os
import subprocess
import sys
import tempfile
import time

FILES = [
    ("640x480 MPEG-1", "mpeg1.mpg", ["-s", "640x480", "-c:v", "mpeg1video", "-q:v", "3", "-f", "mpeg"]),
    ("1280x720 MPEG-2", "mpeg2.mpg", ["-s", "1280x720", "-c:v", "mpeg2video", "-q:v", "3", "-f", "vob"]),
]


def make(path, options):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=1280x720:rate=25:duration=10", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=10"] + options + ["-c:a", "mp2", path], check=True)


def cli_seconds(path, runs):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-an", "-pix_fmt", "bgra",
                        "-f", "null", "-"], check=True)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    bench = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    with tempfile.TemporaryDirectory() as work:
        print("%-18s %8s %14s %14s %7s" % ("file", "pictures", "ours ms/pic", "ffmpeg ms/pic", "ratio"))
        for title, name, options in FILES:
            path = os.path.join(work, name)
            make(path, options)
            out = subprocess.run([bench, path, str(runs)], check=True, capture_output=True, text=True).stdout
            pictures, ours = out.split()
            pictures, ours = int(pictures), float(ours)
            theirs = cli_seconds(path, runs) * 1000 / pictures
            print("%-18s %8d %14.3f %14.3f %7.2f" % (title, pictures, ours, theirs, ours / theirs))


if __name__ == "__main__":
    main()
