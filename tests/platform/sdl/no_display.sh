#!/bin/sh
# The program with the sdl backend and no display: it stops at start-up with exit code 1 and a reason
# that points to the headless backend, rather than running where nobody sees it. SDL's invisible
# drivers are still used when SDL_VIDEODRIVER names them: the program then starts, finds no game in
# an empty folder and ends through its missing-files box (exit code -1).
set -u
brivel=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER BRIVEL_PLATFORM
export XDG_CONFIG_HOME="$dir/config"

# SDL's own choice, and a driver named that needs a display.
for driver in "" x11; do
    rc=0
    SDL_VIDEODRIVER=$driver timeout 30 "$brivel" 2>err.txt || rc=$?
    cat err.txt
    [ "$rc" -eq 1 ] || { echo "SDL_VIDEODRIVER=$driver: exit code $rc, not 1"; exit 1; }
    grep -q '^brivel: .*BRIVEL_PLATFORM=headless' err.txt ||
        { echo "SDL_VIDEODRIVER=$driver: the reason does not name BRIVEL_PLATFORM=headless"; exit 1; }
done

for driver in offscreen dummy; do
    rc=0
    SDL_VIDEODRIVER=$driver timeout 30 "$brivel" 2>err.txt || rc=$?
    cat err.txt
    [ "$rc" -eq 255 ] || { echo "SDL_VIDEODRIVER=$driver: exit code $rc, not 255"; exit 1; }
    if grep -q 'BRIVEL_PLATFORM=headless' err.txt; then echo "SDL_VIDEODRIVER=$driver was refused"; exit 1; fi
done
echo ok
