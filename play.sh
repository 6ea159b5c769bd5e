#!/usr/bin/env bash
# Installs what is missing, builds the game in Release, draws its pictures and
# starts it in its game directory (build/release/game), where it keeps its files.
# With --web: builds the game for the browser (tools/build-web.sh) and serves
# it at http://127.0.0.1:8000/ until Ctrl+C (--port N: at port N instead).
set -euo pipefail
cd "$(dirname "$0")"
if [[ ${1:-} == --web ]]; then
    port=8000
    if [[ ${2:-} == --port && $# -eq 3 && $3 =~ ^[0-9]{1,5}$ ]] && ((10#$3 <= 65535)); then
        port=$((10#$3))
    elif (($# != 1)); then
        echo "usage: ./play.sh --web [--port N]" >&2
        exit 2
    fi
    tools/build-web.sh
    exec python3 tools/serve-web.py build/web/site "$port"
fi
tools/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF -DQF_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target quarryfall archive
cd build/release/game
exec ../quarryfall
