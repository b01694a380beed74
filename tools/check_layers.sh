#!/bin/sh
# Fails when a low folder of the core library includes the script machine or the built-ins: diag/,
# files/ and config/ lie below vm/ and builtins/ (src/core/vm/notes.md).
src=${1:-src}
found=$(grep -rnE '#[[:space:]]*include[[:space:]]*"core/(vm|builtins)/' --include='*.cpp' --include='*.h' \
    "$src/core/diag" "$src/core/files" "$src/core/config")
if [ -n "$found" ]; then
    echo "low layers of the core library that include vm/ or builtins/:"
    echo "$found"
    exit 1
fi
echo "diag, files and config include neither vm nor builtins"
