#!/bin/sh
# Checks that the run loop's cases keep their own dispatch jumps in the built object: at least four
# in five of the places where the source dispatches must be an indirect jump through the label table
# of their own. A compiler that merges them into a few shared jumps fails here.
#   dispatch_jumps.sh "<core objects, ;-separated>" <interpreter.cpp>
set -eu
object=$(printf '%s\n' "$1" | tr ';' '\n' | grep '/vm/interpreter\.cpp\.o$')
source=$2

# Dispatch sites in the source: VM_NEXT in a case, or a use of a macro whose body holds it.
sites=$(awk '
    function count(s, word,   n, i) {
        n = 0
        while ((i = index(s, word)) > 0) {
            if (substr(s, i - 1, 1) !~ /[A-Za-z0-9_]/ && substr(s, i + length(word), 1) !~ /[A-Za-z0-9_]/) n++
            s = substr(s, i + length(word))
        }
        return n
    }
    /^#define / {
        name = $2; sub(/\(.*/, "", name); body = $0
        while (body ~ /\\$/ && (getline more) > 0) body = body more
        if (name != "VM_NEXT" && count(body, "VM_NEXT") > 0) wrapped[name] = 1
        next
    }
    /^#/ { next }
    {
        line = $0; sub(/\/\/.*/, "", line)
        sites += count(line, "VM_NEXT")
        for (name in wrapped) sites += count(line, name)
    }
    END { print sites + 0 }' "$source")

# Indirect jumps of interpret() through a table of 8-byte entries (the switch tables GCC and clang
# make are of 4-byte offsets): straight from the table, or through the register just loaded from it.
# A sanitized build first computes the entry's address to check it, then jumps through that address
# or loads the entry from it.
jumps=$(objdump -d --no-show-raw-insn "$object" | awk '
    /^[0-9a-f]+ <_ZN12_GLOBAL__N_19interpretEv(\.cold)?>:/ { inside = 1; next }
    /^[0-9a-f]+ </ { inside = 0 }
    !inside { next }
    /[ \t]mov +\(%r[a-z0-9]+(,%r[a-z0-9]+,8)?\),%r[a-z0-9]+$/ { n = split($NF, a, ","); loaded[a[n]] = NR }
    /[ \t]jmp +\*\(%r[a-z0-9]+(,%r[a-z0-9]+,8)?\)$/ { jumps++; next }
    /[ \t]jmp +\*%r[a-z0-9]+$/ { r = $NF; sub(/^\*/, "", r); if ((r in loaded) && NR - loaded[r] < 8) jumps++ }
    END { print jumps + 0 }')

echo "dispatch sites in the source: $sites, dispatch jumps in $(basename "$object"): $jumps"
[ "$sites" -gt 0 ] && [ $((jumps * 5)) -ge $((sites * 4)) ]
