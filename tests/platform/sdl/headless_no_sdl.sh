#!/bin/sh
# The program with the headless backend never loads SDL: the sdl backend lives in a module loaded
# only when it is chosen. Nor, in a run that shows no movie and draws no text, FFmpeg, fontconfig,
# FreeType or HarfBuzz, which are modules too. The dynamic loader's own trace lists every library
# the run loads.
set -u
brivel=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
XDG_CONFIG_HOME="$dir/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=1 BRIVEL_HEADLESS_ANSWERS=ok \
    LD_DEBUG=libs LD_DEBUG_OUTPUT="$dir/loads" timeout 30 "$brivel" >/dev/null 2>&1
cat "$dir"/loads.* > loads.txt 2>/dev/null || { echo "no loader trace"; exit 1; }
grep -q 'calling init: .*libc\.so' loads.txt || { echo "the loader trace lists no library"; exit 1; }
if grep -q 'libSDL2' loads.txt; then
    grep 'libSDL2' loads.txt | head -n 3
    echo "the headless run loaded SDL"
    exit 1
fi
for library in libavcodec libavformat libfontconfig libfreetype libharfbuzz; do
    if grep -q "$library" loads.txt; then
        grep "$library" loads.txt | head -n 3
        echo "the run loaded $library without a movie or a text"
        exit 1
    fi
done
