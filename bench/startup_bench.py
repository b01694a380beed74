#!/usr/bin/env python3
"""Start-up of the program against an empty program built the same way.

    startup_bench.py BRIVEL GAME_FOLDER EMPTY [RUNS]

Runs the program headless in a copy of the game folder (its folders dated an hour back before each
run, as an installed game's are) until its clock limit of 1 ms, and the empty
program, RUNS times each (default 30), alternating, and prints the fastest run of each and their
ratio (below 3 is the aim); then the same for the program run with --version, which loads it with
its libraries and ends before it starts anything: the floor of the first figure.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def date_back(work):
    """An installed game's folders are old: dates the copy's folders an hour back."""
    hour_ago = time.time() - 3600
    for root, dirs, _ in os.walk(work, topdown=False):
        for d in dirs:
            os.utime(os.path.join(root, d), (hour_ago, hour_ago))
        os.utime(root, (hour_ago, hour_ago))


def fastest(command, env, cwd, runs, work):
    best = float("inf")
    for _ in range(runs):
        date_back(work)  # each run starts as the first run in a long while (runs write there)
        start = time.perf_counter()
        subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    brivel, game, empty = (os.path.abspath(a) for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) == 5 else 30
    work = tempfile.mkdtemp(prefix="brivel-startup-")
    try:
        folder = os.path.join(work, "game")
        shutil.copytree(game, folder)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), BRIVEL_PLATFORM="headless",
                   BRIVEL_HEADLESS_LIMIT_MS="1", BRIVEL_HEADLESS_ANSWERS="ok,cancel",
                   BRIVEL_HEADLESS_LOG=os.path.join(work, "headless.log"))
        ours = theirs = bare = float("inf")
        for _ in range(runs // 5):
            ours = min(ours, fastest([brivel], env, folder, 5, work))
            theirs = min(theirs, fastest([empty], env, folder, 5, work))
            bare = min(bare, fastest([brivel, "--version"], env, folder, 5, work))
        print(f"{'start (ms)':16} {'brivel':>10} {'empty':>10} {'ratio':>8}")
        print(f"{'demo, headless':16} {ours * 1e3:10.2f} {theirs * 1e3:10.2f} {ours / theirs:8.2f}")
        # The floor: the program loaded with its libraries and ended before it starts anything.
        print(f"{'--version':16} {bare * 1e3:10.2f} {theirs * 1e3:10.2f} {bare / theirs:8.2f}")
    finally:
        shutil.rmtree(work)


main()
