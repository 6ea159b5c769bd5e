#!/usr/bin/env bash
# Installs what is missing for playing, builds the game in Release, draws its
# pictures and starts it in its game directory (build/release/game), where it
# keeps its files. A second start with nothing changed installs, configures
# and builds nothing.
# With --web: builds the game for the browser (tools/build-web.sh) and serves
# it at http://127.0.0.1:8000/ until Ctrl+C (--port N: at port N instead),
# with the score board's server (quarryfall-board, built in build/board) and
# the board off, so that one hardened server serves the site.
# With --board: the same site and the score board beside it, its runs in
# board.sqlite in the player's directory.
set -euo pipefail
cd "$(dirname "$0")"
if [[ ${1:-} == --web || ${1:-} == --board ]]; then
    mode=$1
    port=8000
    if [[ ${2:-} == --port && $# -eq 3 && $3 =~ ^[0-9]{1,5}$ ]] && ((10#$3 <= 65535)); then
        port=$((10#$3))
    elif (($# != 1)); then
        echo "usage: ./play.sh $mode [--port N]" >&2
        exit 2
    fi
    tools/build-web.sh
    tools/install-deps.sh --board
    if [[ ! -f build/board/CMakeCache.txt ]]; then
        cmake -G Ninja -S . -B build/board -DCMAKE_BUILD_TYPE=Release -DQF_BOARD=ON -DQF_SDL=OFF -DQF_TESTS=OFF \
            -DQF_BENCHMARKS=OFF >/dev/null
    fi
    cmake --build build/board -j"$(nproc)" --target quarryfall-board
    # A port something listens on already gets one line on how to choose
    # another (the server's own says only that it cannot listen there).
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        echo "Port $port is taken: ./play.sh $mode --port N serves at port N" >&2
        exit 1
    fi
    board=()
    [[ $mode == --web ]] && board=(--no-board)
    exec build/board/quarryfall-board --port "$port" --site build/web/site "${board[@]}"
fi
tools/install-deps.sh
# Configured once, with Ninja, whose look at an unchanged build is quick;
# after that the build configures itself again when a CMakeLists.txt changes.
# A build directory configured for Make by an earlier version is configured
# anew (its game directory, with the player's files, stays).
if [[ -f build/release/CMakeCache.txt ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' build/release/CMakeCache.txt; then
    rm -rf build/release/CMakeCache.txt build/release/CMakeFiles
fi
if [[ ! -f build/release/CMakeCache.txt ]]; then
    cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF -DQF_BENCHMARKS=OFF >/dev/null
fi
cmake --build build/release -j"$(nproc)" --target quarryfall archive
cd build/release/game
exec ../quarryfall
