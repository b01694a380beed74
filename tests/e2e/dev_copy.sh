# Sourced after game_run.sh, called as TEST.sh BRIVEL DEMO_GAME BRIVEL_COMPILE DEMO_SCRIPTS: turns the
# copy of the demo into a development copy, its scripts as sources in the loose set "scenario" with
# no objects, compiled by BrivelCompile.exe beside them: the test compiler, each call's words logged
# one per line in compile.log after a line "call".
compiler_program=$3
sources=$4
rm -f update/*.bvo
echo "a loose update set: a development run" > update/readme.txt
mkdir -p scenario
for s in "$sources"/*.asm; do
    cp "$s" "scenario/$(basename "$s" .asm).txt"
done
cat > scenario/BrivelCompile.exe <<END
#!/bin/sh
echo call >> "$work/compile.log"
for word in "\$0" "\$@"; do echo "\$word" >> "$work/compile.log"; done
exec "$compiler_program" "\$@"
END
chmod +x scenario/BrivelCompile.exe
