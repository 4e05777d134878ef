#!/bin/sh
# Makes a small seed corpus for fuzz_media_decoder: three 32x24 frames in
# every container and codec the decoder path handles (a few KiB each).
#   tests/fuzz/make_corpus.sh DIR
set -eu
dir=${1:?usage: make_corpus.sh DIR}
mkdir -p "$dir"
src="-f lavfi -i testsrc=size=32x24:rate=25 -t 0.12"
snd="-f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.12"
ff() { ffmpeg -nostdin -y -v error "$@"; }
ff $src -c:v mpeg4 "$dir/seed.avi"
ff $src -c:v mpeg1video -f mpeg "$dir/seed.mpg"
ff $src -c:v mpeg1video -f mpeg1video "$dir/seed.m1v"
ff $src -c:v mjpeg "$dir/seed-mjpeg.mov"
ff $src -c:v libx264 -pix_fmt yuv420p "$dir/seed-h264.mov"
ff $src -c:v mpeg4 "$dir/seed.mkv"
ff $src $snd -map 1:a -map 0:v -c:v wmv2 -c:a wmav2 "$dir/seed.wmv"
ff $src $snd -c:v mpeg4 -c:a mp2 "$dir/seed-sound.avi"
