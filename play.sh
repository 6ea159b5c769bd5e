#!/usr/bin/env bash
# Installs what is missing, builds the game in Release, draws its pictures and
# starts it in its game directory (build/release/game), where it keeps its files.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF -DQF_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target quarryfall archive
cd build/release/game
exec ../quarryfall
