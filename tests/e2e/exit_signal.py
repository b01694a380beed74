#!/usr/bin/env python3
"""Exit signals while a script loops without waiting, called as exit_signal.py BRIVEL GAME_FOLDER
from busy_loop.sh, in the game's copy.

One SIGTERM asks for the orderly end: the program closes its window, writes its read marks and exits
with 0, the headless log's last line being "exit 0". A second signal ends it at once with 128 + that
signal, before any clean-up."""
import os
import signal
import subprocess
import sys
import time

brivel, work = sys.argv[1], sys.argv[2]


def fail(why):
    print(why)
    sys.exit(1)


def default_signals():
    for sig in (signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, signal.SIG_DFL)


def start(name):
    log = os.path.join(work, name + ".log")
    env = dict(os.environ, BRIVEL_PLATFORM="headless", BRIVEL_HEADLESS_LOG=log)
    child = subprocess.Popen([brivel], cwd=work, env=env, preexec_fn=default_signals)
    # The window's title is logged after the signal handlers are in place and before the scripts run.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if os.path.exists(log) and open(log, encoding="utf-8").read().startswith("title"):
            time.sleep(0.2)  # well into the loop
            return child, log
        if child.poll() is not None:
            fail("the program ended by itself with %d" % child.returncode)
        time.sleep(0.02)
    child.kill()
    fail("no title line")


def finish(child):
    try:
        return child.wait(timeout=20)
    except subprocess.TimeoutExpired:
        child.kill()
        fail("the signal did not end the program")


def lines(log):
    return open(log, encoding="utf-8").read().splitlines()


def stopped(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] == "T"


child, log = start("one")
child.send_signal(signal.SIGTERM)
code = finish(child)
print("\n".join(lines(log)))
if code != 0:
    fail("one signal: exit code %d, not the orderly 0" % code)
if lines(log)[-1] != "exit\t0":
    fail("one signal: no orderly exit last")
if not os.path.getsize(os.path.join(work, "savedata", "brivel_readmark.bvd")):
    fail("one signal: the orderly end wrote no read marks")

# Both signals wait while the program is stopped and arrive together: the second ends it.
child, log = start("two")
child.send_signal(signal.SIGSTOP)
while not stopped(child.pid):
    time.sleep(0.01)
child.send_signal(signal.SIGINT)
child.send_signal(signal.SIGTERM)
child.send_signal(signal.SIGCONT)
code = finish(child)
# The kernel picks which of the two it hands over first; the exit code names the second.
if code not in (128 + signal.SIGINT, 128 + signal.SIGTERM):
    fail("two signals: exit code %d, not 128 + a signal" % code)
if any(line.startswith("exit") for line in lines(log)):
    fail("two signals: the program took the orderly exit")
print("ok")
