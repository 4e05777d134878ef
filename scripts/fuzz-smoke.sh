#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a folder of their own (only the
# targets and the platform libraries they link) and runs each one briefly
# over its checked-in seed corpus. New inputs go to a temporary folder, so
# the corpus in the tree stays as it is. Any crash, sanitizer report, leak or
# time-out fails the script; libFuzzer leaves the reproducer in the log.
#   scripts/fuzz-smoke.sh [SECONDS_PER_TARGET]     (default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-4}
build=${KV_FUZZ_BUILD_DIR:-build-fuzz}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKV_SANITIZE=ON -DKV_TESTS=ON -DKV_FUZZ=ON >/dev/null
cmake --build "$build" --target kv_fuzz_targets -j"$(nproc)"
# The targets keep their registry and files in TMPDIR: memory is much
# faster than a disk that syncs every registry write.
if [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for corpus in tests/fuzz/corpus/*/; do
    target=$(basename "$corpus")
    dict=tests/fuzz/$target.dict
    mkdir "$scratch/$target"
    echo "fuzz-smoke: $target for ${seconds}s"
    "$build/bin/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
        -print_final_stats=1 $( [ -f "$dict" ] && echo "-dict=$dict" ) \
        -artifact_prefix="$scratch/" "$scratch/$target" "$corpus" 2>"$scratch/$target.log" || {
        tail -n 60 "$scratch/$target.log"
        echo "fuzz-smoke: $target failed" >&2
        exit 1
    }
    grep -E '^stat::number_of_executed_units' "$scratch/$target.log" || true
done
