#!/bin/sh
# Built-ins by name across the tools: bvoasm warns about a name that no built-in table of the program
# answers (naming its line) and still assembles it; bvodis prints every known built-in by its name,
# whichever subsystem's table holds it, and an unknown id as its hash.
set -u
bvoasm=$1
bvodis=$2
. "$(dirname "$0")/test_lib.sh"

cat > calls.asm <<'END'
.entry main
main:
    builtin_pop event_add_last 0       ; events
    builtin_pop str$ 1                 ; strings
    builtin_pop wait 1                 ; system
    builtin_pop is_skipping 0          ; skip modes
    builtin_pop readmark_exists 1      ; read marks
    builtin_pop sprite_create 3        ; sprites
    builtin_pop mahjong_hand_score 2   ; mahjong
    builtin_pop no_such_builtin 4
    push builtin(no_such_either)
    ret
END
"$bvoasm" -o calls.bvo calls.asm > out.txt 2> err.txt
rc=$?
[ $rc = 0 ] || fail "bvoasm: exit code $rc"
[ -s calls.bvo ] || fail "bvoasm wrote no object"
cat > expected.txt <<'END'
calls.asm: warning: line 10: unknown built-in no_such_builtin
calls.asm: warning: line 11: unknown built-in no_such_either
END
diff expected.txt err.txt || fail "bvoasm's warnings differ"

"$bvodis" calls.bvo > listing.txt 2> err.txt
rc=$?
[ $rc = 0 ] || fail "bvodis: exit code $rc"
for call in "event_add_last 0" "str\$ 1" "wait 1" "is_skipping 0" "readmark_exists 1" "sprite_create 3" \
            "mahjong_hand_score 2"; do
    grep -qx "    builtin_pop $call" listing.txt || fail "bvodis does not name $call"
done
grep -qx "    builtin_pop #0x[0-9A-F]\{8\} 4" listing.txt || fail "bvodis names an unknown id"
# The listing assembles to the same object, without warnings: the unknown id stands as its hash.
"$bvoasm" -o again.bvo listing.txt > out.txt 2> err.txt || fail "the listing does not assemble"
cmp -s calls.bvo again.bvo || fail "the listing assembles to other bytes"
[ -s err.txt ] && fail "the listing earns warnings: $(cat err.txt)"
[ $failed = 0 ] || cat listing.txt
exit $failed
