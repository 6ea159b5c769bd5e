#!/usr/bin/env bash
# Builds the game for the browser into build/web/site/: the page
# (index.html), the program (quarryfall.js and quarryfall.wasm, by
# emscripten), the picture archive (quarfal.dat) and the icons (drawn by the
# native archive tool), the web app manifest, and last the service worker
# (sw.js), which lists every other file with its hash. The site needs nothing
# from another host; any web server can serve it, e.g. quarryfall-board
# --no-board --site build/web/site (./play.sh --web does both).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --web
jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The archive tool runs on this machine.
cmake -S . -B build/web/native -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF -DQF_BENCHMARKS=OFF -DQF_SDL=OFF \
    "${launcher[@]}" >/dev/null
cmake --build build/web/native -j"$jobs" --target archive make-archive

# Debian's emscripten finds its JavaScript optimizer's parser (acorn) there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build/web/wasm -DCMAKE_BUILD_TYPE=Release -DQF_WERROR=ON >/dev/null
cmake --build build/web/wasm -j"$jobs"

site=build/web/site
rm -rf "$site"
mkdir -p "$site"
page=src/platform/web/page
cp "$page"/index.html "$page"/manifest.webmanifest build/web/wasm/quarryfall.js build/web/wasm/quarryfall.wasm \
   build/web/native/game/quarfal.dat "$site"/
build/web/native/make-archive --web-icons "$site"
python3 tools/seal-web-site.py "$site" "$page"/sw.js
echo "The site is in $site"
