#!/bin/sh
# The debugger client attached by /DEBUG:N: it stops at the first line, at a breakpoint, steps into,
# through and over calls, reads ints, strings and locals, and ends the run. A client killed while the
# run stands at a break lets the run go on, until the clock limit ends it.
. "$(dirname "$0")/game_run.sh"
client=$BRIVEL_DEBUGGER

# Starts the client on a script of commands in the background, and waits until it listens.
start_client() {
    "$client" --timeout 20000 4242 "$1" > "$2" 2> "$2.err" &
    client_pid=$!
    n=0
    until grep -q listening "$2" 2>/dev/null; do
        n=$((n + 1))
        [ $n -lt 100 ] || fail "the client does not listen: $(cat "$2.err")"
        sleep 0.1
    done
}
run_attached() {
    XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS="$1" \
        BRIVEL_HEADLESS_ANSWERS= BRIVEL_HEADLESS_LOG="$work/headless.log" "$brivel" /DEBUG:4242 2> runtime.err || true
}

cat > session.txt <<END
break START.BVO 13
continue
print #count@GLOBAL
print #name@GLOBAL
local 0
print #nobody
into
local 0
step
step
over
quit
END
start_client session.txt client.log
run_attached 60000
wait "$client_pid" || fail "the client failed: $(cat client.log.err)"
sed 's/^value 2 1 [0-9-]*$/value 2 1 HANDLE/' client.log > got.txt
cat > expected.txt <<END
listening
attach
stopped START.BVO 3
stopped START.BVO 13
value 0 1 3
value 2 1 HANDLE
text hello
value 0 3 5
missing #nobody
stopped START.BVO 7
value 0 3 9
stopped START.BVO 8
stopped START.BVO 14
stopped START.BVO 15
detach
hangup
END
diff expected.txt got.txt || fail "the session differs"
tail -n 1 headless.log | grep -qx "exit	0" || fail "the quit did not end the run in order: $(tail -n 3 headless.log)"

# Killed at a break: the run detaches and goes on to the clock limit.
cat > killed.txt <<END
break START.BVO 14
continue
print #count@GLOBAL
exit
END
start_client killed.txt killed.log
run_attached 3000
wait "$client_pid" || true
grep -qx "stopped START.BVO 14" killed.log || fail "no stop at the breakpoint: $(cat killed.log)"
grep -q "the debugger hung up" runtime.err || fail "the hang-up was not noticed: $(cat runtime.err)"
tail -n 1 headless.log | grep -qx "exit	0" || fail "the run did not end at the clock limit: $(tail -n 3 headless.log)"
