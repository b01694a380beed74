#!/bin/sh
# Makes the test movies into the folder given, from colour sources and a tone, so every picture and
# the sound are known:
#   red_blue.mpg   MPEG-1 program stream, 160x120 at 25 fps: 1 s red, then 1 s blue; a 440 Hz tone
#   green.m2v.mpg  MPEG-2 program stream, 320x240 at 25 fps, 1 s green; a 440 Hz tone
#   blue.wmv       ASF with WMV2 and WMA2, 160x120, 1 s blue
#   yellow.avi     AVI with MPEG-4 and 16-bit PCM, 160x120, 1 s yellow
#   halves.mpg     MPEG-1, 160x120, 1 s: the top half white, the bottom half black
#   wide.avi       AVI, 4112x16 (past the side limit), 0.2 s
#   red.ts         MPEG-1 in an MPEG transport stream (a container movies are not read from)
#   ffv1.avi       AVI with FFV1 video (a decoder movies do not use)
#   picture.png    a PNG picture (a format movies never are)
#   list.ffconcat  a playlist naming red_blue.mpg (a file that opens others)
set -eu
out=$1
mkdir -p "$out"
ff="ffmpeg -nostdin -loglevel error -y -bitexact"
tone() { echo "-f lavfi -i sine=frequency=440:duration=$1:sample_rate=44100"; }
$ff -filter_complex "color=c=red:s=160x120:r=25:d=1[a];color=c=blue:s=160x120:r=25:d=1[b];[a][b]concat=n=2:v=1:a=0,format=yuv420p[v]" \
    $(tone 2) -map "[v]" -map 0:a -c:v mpeg1video -q:v 2 -c:a mp2 -b:a 128k -f mpeg "$out/red_blue.mpg"
$ff -f lavfi -i color=c=green:s=320x240:r=25:d=1 $(tone 1) -c:v mpeg2video -q:v 2 -c:a mp2 -f vob "$out/green.m2v.mpg"
$ff -f lavfi -i color=c=blue:s=160x120:r=25:d=1 $(tone 1) -c:v wmv2 -q:v 2 -c:a wmav2 -f asf "$out/blue.wmv"
$ff -f lavfi -i color=c=yellow:s=160x120:r=25:d=1 $(tone 1) -c:v mpeg4 -q:v 2 -c:a pcm_s16le -f avi "$out/yellow.avi"
$ff -f lavfi -i color=c=white:s=160x120:r=25:d=1 -vf "drawbox=x=0:y=60:w=160:h=60:color=black:t=fill,format=yuv420p" \
    -c:v mpeg1video -q:v 2 -f mpeg "$out/halves.mpg"
$ff -f lavfi -i color=c=white:s=4112x16:r=25:d=0.2 -c:v mpeg4 -f avi "$out/wide.avi"
$ff -f lavfi -i color=c=red:s=160x120:r=25:d=0.2 -c:v mpeg1video -f mpegts "$out/red.ts"
$ff -f lavfi -i color=c=red:s=160x120:r=25:d=0.2 -c:v ffv1 -f avi "$out/ffv1.avi"
$ff -f lavfi -i color=c=red:s=16x16:d=0.04 -frames:v 1 -f image2 "$out/picture.png"
printf "ffconcat version 1.0\nfile 'red_blue.mpg'\n" > "$out/list.ffconcat"
