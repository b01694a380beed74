#!/bin/sh
# A compiler that never ends: the wait gives up after BRIVEL_COMPILE_LIMIT_MS, kills the compiler
# and what it started, and the missing object is reported as missing.
. "$(dirname "$0")/game_run.sh"
. "$(dirname "$0")/dev_copy.sh"
cat > scenario/BrivelCompile.exe <<END
#!/bin/sh
sleep 60 &
echo \$! > "$work/sleeper.pid"
wait
END
export BRIVEL_COMPILE_LIMIT_MS=300
start=$(date +%s)
run_game 5000 cancel > run.log 2> stderr.txt
[ $(($(date +%s) - start)) -lt 20 ] || fail "the wait was not cut short"
grep -q "the compiler did not end within 300 ms" stderr.txt || fail "no line about the compiler: $(cat stderr.txt)"
[ -s sleeper.pid ] || fail "the compiler did not run"
# Killed: gone, or a zombie that whoever adopted it has not reaped yet.
sleeper=$(cat sleeper.pid)
state=$(cut -d ' ' -f 3 "/proc/$sleeper/stat" 2>/dev/null || echo gone)
[ "$state" = gone ] || [ "$state" = Z ] || fail "what the compiler started still runs ($state)"
grep -q "^box	retrycancel	.*start.bvo" run.log || grep -q "^box	retrycancel	" run.log || fail "the missing object was not reported: $(cat run.log)"
