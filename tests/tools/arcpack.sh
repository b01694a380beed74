#!/bin/sh
# arcpack as an author uses it: a folder packed as the program serves it from a folder set, every
# index version listed and extracted, and members that one archive cannot hold together refused.
set -u
arcpack=$1
. "$(dirname "$0")/test_lib.sh"

# One member: where each version's data begin.
printf 0123456789 > a.bin
for case in "1 44" "2 40" "3 44"; do
    set -- $case
    expect 0 "pack version $1" "$arcpack" -v "$1" -o one.arc a.bin
    expect 0 "list version $1" "$arcpack" -l one.arc A.BIN
    [ "$(cat out.txt)" = "A.BIN $2 10" ] || fail "version $1 lists $(cat out.txt)"
done

# A data folder: subfolders keyed by their "[...]" texts, and what a folder scan passes over.
mkdir -p data/'[ev01_]'/'[b]' data/sub data/Backup2 data/mdb data/debuginfo data/.git
printf 'read me' > data/readme.txt
printf 'picture' > data/'[ev01_]'/001.png
printf 'second' > data/'[ev01_]'/'[b]'/002.png
printf 'music' > data/sub/bgm.ogg
printf 'skip' > data/Backup2/old.png
printf 'skip' > data/mdb/x.png
printf 'skip' > data/debuginfo/y.png
printf 'skip' > data/.git/z.png
printf 'skip' > data/.hidden
printf 'skip' > data/a.DLL
printf 'skip' > data/Thumbs.db
names="readme.txt ev01_001.png ev01_b002.png bgm.ogg"
for v in 1 2 3; do
    expect 0 "pack the folder, version $v" "$arcpack" -v $v -o data.arc data
    expect 0 "list version $v by name" "$arcpack" -l data.arc $names
    [ "$(awk '{print $1, $3}' out.txt | sort | tr '\n' ' ')" = "bgm.ogg 5 ev01_001.png 7 ev01_b002.png 6 readme.txt 7 " ] ||
        fail "version $v holds: $(cat out.txt)"
    expect 0 "list version $v" "$arcpack" -l data.arc
    digits=8
    [ $v = 3 ] && digits=16
    [ "$(grep -c "^0x[0-9A-F]\{$digits\} [0-9][0-9]* [0-9][0-9]*$" out.txt)" = 4 ] || fail "version $v keys: $(cat out.txt)"
    rm -rf out && expect 0 "extract version $v" "$arcpack" -x data.arc -o out $names
    cmp -s out/readme.txt data/readme.txt && cmp -s out/ev01_001.png data/'[ev01_]'/001.png &&
        cmp -s out/ev01_b002.png data/'[ev01_]'/'[b]'/002.png && cmp -s out/bgm.ogg data/sub/bgm.ogg ||
        fail "version $v extracts other bytes"
    rm -rf out && expect 0 "extract one member of version $v" "$arcpack" -x data.arc -o out BGM.OGG
    [ "$(ls out)" = BGM.OGG ] || fail "version $v extracts $(ls out) for BGM.OGG"
    rm -rf out && expect 0 "extract version $v by keys" "$arcpack" -x data.arc -o out
    [ "$(ls out | wc -l)" = 4 ] || fail "version $v extracts $(ls out)"
done
expect 1 "list a name that is not held" "$arcpack" -l data.arc readme.txt absent.png
grep -q "holds no member named absent.png" err.txt || fail "no message for a name not held"
rm -rf out && expect 1 "extract a name that is not held" "$arcpack" -x data.arc -o out absent.png
[ -e out ] && fail "extracting a name not held wrote something"

# One name twice (ignoring case), in two subfolders or from two arguments.
mkdir -p twice/a twice/b
printf 1 > twice/a/x.png
printf 2 > twice/b/X.PNG
expect 1 "a folder with one name twice" "$arcpack" -v 3 -o twice.arc twice
grep -q "two members named x.png (twice/a/x.png and twice/b/X.PNG)" err.txt || fail "no message: $(cat err.txt)"
expect 1 "a name twice on the command line" "$arcpack" -o twice.arc a.bin A.BIN=twice/a/x.png
grep -q "two members named a.bin" err.txt || fail "no message: $(cat err.txt)"
[ -e twice.arc ] && fail "an archive was written for a refused member"

# Two names of one CRC-32 key: refused under 32-bit keys, packed under 64-bit ones.
printf 1 > c699378.bin
printf 2 > c18020006.bin
for v in 1 2; do
    expect 1 "one 32-bit key, version $v" "$arcpack" -v $v -o keys.arc c699378.bin c18020006.bin
    grep -q "c699378.bin (c699378.bin) and c18020006.bin (c18020006.bin) have one key, 0xDB62AD1A" err.txt ||
        fail "no message: $(cat err.txt)"
done
expect 0 "one 32-bit key, version 3" "$arcpack" -v 3 -o keys.arc c699378.bin c18020006.bin

# Folders with nothing to pack, and archives that are not whole.
mkdir -p empty/backup
printf x > empty/backup/x.png
expect 1 "a folder without a file to pack" "$arcpack" -o empty.arc empty
grep -q "empty holds no file to pack" err.txt || fail "no message: $(cat err.txt)"
expect 0 "a damaged archive" "$arcpack" --truncate 1 -o cut.arc a.bin
expect 1 "list a damaged archive" "$arcpack" -l cut.arc
grep -q "cut.arc is damaged" err.txt || fail "no message: $(cat err.txt)"
expect 1 "a missing member" "$arcpack" -o x.arc absent.bin
grep -q "cannot read absent.bin" err.txt || fail "no message: $(cat err.txt)"
expect 1 "a folder under a name" "$arcpack" -o x.arc name.png=data
grep -q "data is a folder" err.txt || fail "no message: $(cat err.txt)"
expect 2 "-x without a folder" "$arcpack" -x data.arc
expect 2 "a damage flag when listing" "$arcpack" -l data.arc --unsorted
exit $failed
