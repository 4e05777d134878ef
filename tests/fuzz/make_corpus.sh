#!/bin/sh
# Makes the media seed corpora: three 32x24 frames in every container and
# codec the decoder path handles (a few KiB each), for fuzz_media_decoder as
# they are and for fuzz_media_graph behind the byte that picks the file's
# extension (the index into its extension list).
#   tests/fuzz/make_corpus.sh [CORPUS_DIR]      (default: tests/fuzz/corpus)
set -eu
root=${1:-$(dirname "$0")/corpus}
dir=$root/fuzz_media_decoder
graph=$root/fuzz_media_graph
mkdir -p "$dir" "$graph"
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
# avi mpg m1v mov qt wmv asf wav mkv, in fuzz_media_graph's order.
for pair in 0:seed.avi 1:seed.mpg 2:seed.m1v 3:seed-mjpeg.mov 4:seed-h264.mov 5:seed.wmv \
            8:seed.mkv; do
    index=${pair%%:*} file=${pair#*:}
    { printf "\\$(printf '%03o' "$index")"; cat "$dir/$file"; } >"$graph/$file"
done
