#!/bin/sh
# With DELETEREGISTORYATEXIST the orderly end leaves no key of the game in the store.
. "$(dirname "$0")/game_run.sh"
. "$here/store.sh"
printf 'DELETEREGISTORYATEXIST\t1\n' >> brivel.env
run_game 3000 ok > /dev/null
tail -n 1 headless.log | grep -qx "exit	0" || fail "no orderly exit last"
[ ! -e "$key_folder" ] || fail "the game's key is left: $(cat "$key_folder/values.txt")"
