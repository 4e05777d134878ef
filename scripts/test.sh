#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${KV_BUILD_DIR:-build-ci}
# Let ccache reuse objects across checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON -DKV_TESTS=ON
cmake --build "$build" -j"$(nproc)"
# Leaks are errors; only third-party process-lifetime allocations are
# suppressed (tests/lsan.supp says which and why).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600
# The libFuzzer targets, a few seconds each over their seed corpora.
cd "$OLDPWD" && bash scripts/fuzz-smoke.sh
