#!/bin/sh
# --help and --version print to stdout and end with 0; an unknown option prints the usage to stderr
# and ends with 2; the first argument that is no option is the game's folder.
. "$(dirname "$0")/game_run.sh"
"$brivel" --help > out.txt 2> err.txt || fail "--help failed"
grep -q "^usage: brivel" out.txt && [ ! -s err.txt ] || fail "--help printed elsewhere"
"$brivel" --version > out.txt 2> err.txt || fail "--version failed"
grep -q "^brivel " out.txt && [ ! -s err.txt ] || fail "--version printed elsewhere"
code=0
"$brivel" --frobnicate > out.txt 2> err.txt || code=$?
[ $code = 2 ] || fail "an unknown option ended with $code"
grep -q "^usage: brivel" err.txt && [ ! -s out.txt ] || fail "the usage did not go to stderr"
mkdir elsewhere
cd elsewhere
XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=2000 BRIVEL_HEADLESS_ANSWERS=ok \
    BRIVEL_HEADLESS_LOG="$work/folder.log" "$brivel" "$work" || true
grep -qx "box	ok	window state	0 	ok" "$work/folder.log" || fail "the game in the named folder did not run"
