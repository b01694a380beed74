# Sourced by the tool tests: a fresh working folder (removed at exit) made current, and the checks.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
# fail WHAT: records a failed check; the script ends with exit code 1 after the rest have run.
fail() { echo "FAIL: $1"; failed=1; }
# expect CODE WHAT COMMAND...: runs the command (output in out.txt, err.txt) and checks its exit code.
expect() {
    want=$1 what=$2
    shift 2
    "$@" > out.txt 2> err.txt
    rc=$?
    [ $rc = "$want" ] || { fail "$what: exit code $rc, not $want"; cat err.txt; }
}
