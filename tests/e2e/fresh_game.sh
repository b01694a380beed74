# Sourced by the e2e scripts with the program ($1) and the game folder ($2): copies the game into a
# fresh folder ($work, removed at exit) and makes that the current folder, so a run starts as on a
# new install and leaves the build tree as it was.
set -eu
brivel=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$game"/. "$work"
cd "$work"
