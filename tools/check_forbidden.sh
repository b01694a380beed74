#!/bin/sh
# Fails when code outside src/platform calls what only the platform layer may call: the C library's
# clock, random numbers, environment, exit and shell, or SDL.
usage="usage: check_forbidden.sh [SRC]"
case "${1:-}" in
--help)
    echo "$usage"
    echo
    echo "Lists the calls under SRC (default: src) that only SRC/platform may make, and fails when"
    echo "there are any."
    echo
    echo "  --help   prints this text"
    exit 0 ;;
-?*)
    echo "check_forbidden.sh: unknown option $1" >&2
    echo "$usage" >&2
    exit 2 ;;
esac
src=${1:-src}
found=$(grep -rnE '\b(getenv|setenv|rand|srand|system|popen|clock|exit|_Exit|abort)[[:space:]]*\(|std::(getenv|rand|exit|system|chrono::system_clock)\b|[^_]time[[:space:]]*\([[:space:]]*(NULL|nullptr|0)?[[:space:]]*\)|std::filesystem|#[[:space:]]*include[[:space:]]*[<"](SDL|filesystem|unistd|dirent|sys/)' \
    --include='*.cpp' --include='*.h' "$src" | grep -v "^$src/platform/" | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')
if [ -n "$found" ]; then
    echo "calls that belong to the platform layer:"
    echo "$found"
    exit 1
fi
echo "no forbidden calls outside the platform layer"
