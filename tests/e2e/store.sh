# Sourced after game_run.sh: reads and writes values of the game's registry key in the run's store.
key_folder="$work/config/brivel/k_software/k_brivel_system/k_brivel_runtime"
value() {
    grep "^s	$1	" "$key_folder/values.txt" 2>/dev/null | cut -f 3
}
set_value() {
    mkdir -p "$key_folder"
    [ -f "$key_folder/values.txt" ] || printf '#brivel-store 1\n' > "$key_folder/values.txt"
    grep -v "^s	$1	" "$key_folder/values.txt" > "$key_folder/values.new" || true
    printf 's\t%s\t%s\n' "$1" "$2" >> "$key_folder/values.new"
    mv "$key_folder/values.new" "$key_folder/values.txt"
}
# Starts the program headless in the background with its own log, for runs that end by a signal.
start_game() {
    XDG_CONFIG_HOME="$work/config" BRIVEL_PLATFORM=headless BRIVEL_HEADLESS_LIMIT_MS=2000000000 \
        BRIVEL_HEADLESS_ANSWERS="$2" BRIVEL_HEADLESS_LOG="$work/$1.log" "$brivel" &
    game_pid=$!
}
# Waits until the log has a line matching the pattern (at most 20 s).
wait_for() {
    n=0
    until grep -q "$2" "$work/$1.log" 2>/dev/null; do
        n=$((n + 1))
        [ $n -lt 200 ] || fail "$1: no line $2"
        sleep 0.1
    done
}
