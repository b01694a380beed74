#!/bin/sh
# A start script whose entry loops for ever without waiting: one exit signal takes the orderly end,
# two end the program at once (exit_signal.py sends them and checks).
. "$(dirname "$0")/game_run.sh"
XDG_CONFIG_HOME="$work/config" python3 "$here/exit_signal.py" "$brivel" "$work"
