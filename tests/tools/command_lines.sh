#!/bin/sh
# Every tool answers --help with its usage and options on standard output and exit code 0, doing
# nothing else, and an unknown option with a message on standard error and exit code 2.
set -u
. "$(dirname "$0")/test_lib.sh"

for tool in "$@"; do
    name=$(basename "$tool")
    "$tool" --help > out.txt 2> err.txt
    rc=$?
    [ $rc = 0 ] || fail "$name --help: exit code $rc"
    grep -q "^usage: $name" out.txt || fail "$name --help: no usage line"
    grep -q -- "--help" out.txt || fail "$name --help: the options are not listed"
    [ -s err.txt ] && fail "$name --help: wrote to standard error"
    # Nothing but the two captures may be left behind (make_logo once wrote a picture named --help).
    [ "$(ls -A | sort | tr '\n' ' ')" = "err.txt out.txt " ] || fail "$name --help: left files: $(ls -A)"

    "$tool" --no-such-option > out.txt 2> err.txt
    rc=$?
    [ $rc = 2 ] || fail "$name --no-such-option: exit code $rc"
    grep -q "unknown option --no-such-option" err.txt || fail "$name --no-such-option: no message"
    rm -f out.txt err.txt
done
exit $failed
