# Sourced by the whole-program tests, called as TEST.sh BRIVEL GAME_FOLDER: copies the game into a
# fresh folder (removed at the end) and works there, with a registry store of its own.
#   run_game LIMIT_MS ANSWERS   runs the program headless until the clock limit, the boxes answered
#                               from the list, the log in headless.log and the screenshot in shot.png
#   fail TEXT                   prints the text and fails the test
#   $here                       the folder of the tests, for png_check.py
set -eu
brivel=$1
game=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$game"/. "$work"
cd "$work"
# The single-instance lock of each run lives in its own folder, so games run side by side.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"

run_game() {
    XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS="$1" \
        BRIVEL_HEADLESS_ANSWERS="$2" BRIVEL_HEADLESS_LOG="$work/headless.log" \
        BRIVEL_HEADLESS_SCREENSHOT="$work/shot.png" "$brivel" || true
    cat headless.log
}

fail() {
    echo "$1"
    exit 1
}
