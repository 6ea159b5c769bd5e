#!/usr/bin/env bash
# Installs what is missing, builds the game in Release, draws its pictures and
# starts it in its game directory (build/release/game), where it keeps its files.
# With --web: builds the game for the browser (tools/build-web.sh) and serves
# it at http://127.0.0.1:8000/ until Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")"
if [[ ${1:-} == --web ]]; then
    tools/build-web.sh
    exec node tools/serve-web.mjs build/web/site 8000
fi
tools/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF -DQF_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target quarryfall archive
cd build/release/game
exec ../quarryfall
