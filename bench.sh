#!/usr/bin/env bash
# The speed figures of the game: builds it in Release (build/bench), runs
# every benchmark of bench/ and measures the real game's idle cost and its
# start-up beside a bare SDL window under Xvfb (tools/measure_idle.sh,
# tools/measure_startup.sh). Arguments go to the benchmark program, for
# example ./bench.sh --benchmark_repetitions=5 --benchmark_filter=Replay
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --bench
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target quarryfall-bench quarryfall window-timer pad-idle bare-window archive

echo "==== the machine"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|L2 cache|L3 cache):' || true
echo "nproc: $(nproc)"

echo "==== benchmarks"
build/bench/quarryfall-bench "$@"

echo "==== the real game idle (Xvfb)"
tools/measure_idle.sh build/bench 10

echo "==== the real game's start-up beside a bare SDL window (Xvfb)"
tools/measure_startup.sh build/bench 20
