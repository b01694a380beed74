#!/bin/sh
# F11 in a development run starts the editor at the script and line in the title (the About item
# puts the current line there): the Editor setting split into words, a program path with a blank
# kept whole, %line% and %fn% filled in.
. "$(dirname "$0")/game_run.sh"
. "$(dirname "$0")/dev_copy.sh"
. "$(dirname "$0")/store.sh"
cat > "my editor.sh" <<END
#!/bin/sh
for word in "\$@"; do echo "\$word" >> "$work/editor.log"; done
END
chmod +x "my editor.sh"
set_value Editor "\"$work/my editor.sh\" /l %line% %fn%"
cat > input.txt <<END
2900 menu 40004
3000 key down F11
3020 key up F11
END
XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=5000 \
    BRIVEL_HEADLESS_ANSWERS=ok,cancel BRIVEL_HEADLESS_LOG="$work/headless.log" BRIVEL_HEADLESS_INPUT="$work/input.txt" \
    "$brivel" || true
n=0
until [ -s editor.log ] || [ $n -ge 50 ]; do n=$((n + 1)); sleep 0.1; done
[ -s editor.log ] || fail "no editor ran"
[ "$(sed -n 1p editor.log)" = "/l" ] || fail "editor words: $(cat editor.log)"
sed -n 2p editor.log | grep -qE '^[0-9]+$' || fail "no line number: $(cat editor.log)"
src=$(sed -n 3p editor.log)
case "$src" in "$(pwd -P)"/scenario/*.txt | scenario/*.txt) ;; *) fail "no source path: $(cat editor.log)" ;; esac
grep -q "^title	[A-Za-z]*([0-9]*)$" headless.log || fail "no script position in the title: $(grep ^title headless.log)"
[ -f "$src" ] || fail "the source $src does not exist"
[ "$(wc -l < editor.log)" = 3 ] || fail "more words than three: $(cat editor.log)"
