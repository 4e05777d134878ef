#!/usr/bin/env bash
# The main job: installs what is needed, builds everything (Release), registers
# the edge filter and the colour-space display filter, makes a sample clip and
# a virtual camera, and then plays the clip through "Ridgemark Filter":
#   - with a display (DISPLAY set): opens starterapp and says what to click;
#   - without one: runs the headless graph runner and writes PNG frames.
# Everything it registers goes into a registry file of its own inside the
# build folder, so it neither needs nor changes the user's registry.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${KV_RUN_BUILD_DIR:-build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_SANITIZE=OFF -DKV_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
build=$(cd "$build" && pwd)
bin=$build/bin
lib=$build/lib

export KELVANE_REGISTRY=$build/registry.db
for module in Ridgemark.ax qvColourSpaceDisplay.ax; do
  "$bin/regsvr32" /s "$lib/$module"
  echo "registered $lib/$module"
done

sample=$build/sample
mkdir -p "$sample"
clip=$sample/sample.avi
if [ ! -s "$clip" ]; then
  ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 10 \
    -c:v mpeg4 -q:v 4 -fps_mode passthrough "$clip"
fi
echo "sample clip: $clip"
"$bin/vcam" add "Sample Cam" --pattern

if [ -n "${DISPLAY:-}" ]; then
  cat <<EOF

starterapp is opening. To play the sample clip through the edge filter:
  1. Options > Select Filter, choose "Ridgemark Filter", OK.
  2. File > Open Media File, choose $clip
     The edge map of the clip plays in the window.
  For the camera instead: File > Select Capture Device, "Sample Cam", OK, then Start Camera.
Run it again later with:
  KELVANE_REGISTRY=$KELVANE_REGISTRY $bin/starterapp
  KELVANE_REGISTRY=$KELVANE_REGISTRY $bin/colourlab
EOF
  exec "$bin/starterapp"
fi

frames=$sample/frames
rm -rf "$frames"
echo
echo "No display: playing the sample clip through \"Ridgemark Filter\" with the graph runner."
"$bin/graphrun" --filter "Ridgemark Filter" --png "$frames" --frames 1,50,100,150,200,250 "$clip"
echo
echo "Edge-map frames written to $frames:"
ls -1 "$frames"
echo "(Same machine with a display: run this script again there, or"
echo " KELVANE_REGISTRY=$KELVANE_REGISTRY $bin/starterapp)"
