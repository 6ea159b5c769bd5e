#!/usr/bin/env bash
# Installs what is missing, checks the sources' format (tools/check_format.sh),
# then builds and tests the game three ways:
#   1. the normal build (GCC, warnings as errors) and every test through ctest;
#   2. a build with AddressSanitizer and UndefinedBehaviorSanitizer (clang),
#      in which every test runs again;
#   3. a short run of each fuzz target of that build (QF_FUZZ_SECONDS each,
#      default 12; fuzz/run.sh build/sanitize 600 fuzzes for longer);
#   4. the browser build (tools/build-web.sh) and its tests in Debian's
#      Chromium, driven by puppeteer-core installed into build/web/e2e;
#   5. the Debian source package, built with dpkg-buildpackage in build/debian
#      and checked by lintian (tests/install/debian_package_test.sh).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --tests
jobs=$(nproc)
timings=()
stage() {  # NAME COMMAND...
    local name=$1 start=$SECONDS
    shift
    printf '\n==== %s\n' "$name"
    "$@"
    timings+=("$(printf '%-34s %4d s' "$name" $((SECONDS - start)))")
}

normal() {
    cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_WERROR=ON -DQF_BOARD=ON >/dev/null
    cmake --build build/test -j"$jobs"
    ctest --test-dir build/test --output-on-failure -j"$jobs"
}

# The SDL game and the benchmarks add nothing the tests look at.
sanitized() {
    cmake -S . -B build/sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQF_SANITIZE=ON -DQF_FUZZ=ON -DQF_SDL=OFF -DQF_BENCHMARKS=OFF -DQF_BOARD=ON >/dev/null
    cmake --build build/sanitize -j"$jobs"
    ctest --test-dir build/sanitize --output-on-failure -j"$jobs"
}

# The headless twin of the normal build checks what the page shows; its
# board server serves the site (and a board, for the page's board tests).
browser() {
    local tool
    for tool in emcc chromium npm; do
        if ! command -v "$tool" >/dev/null; then
            printf '\n!!!! SKIPPED: %s is missing, so the browser build is NOT tested\n\n' "$tool"
            return 0
        fi
    done
    tools/build-web.sh
    local modules=build/web/e2e
    if ! cmp -s tests/web/package-lock.json "$modules/package-lock.json" || [[ ! -d $modules/node_modules ]]; then
        mkdir -p "$modules"
        cp tests/web/package.json tests/web/package-lock.json "$modules"/
        (cd "$modules" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    fi
    QF_HEADLESS=build/test/quarryfall-headless QF_BOARD=build/test/quarryfall-board QF_WEB_MODULES="$modules" \
        node --test tests/web/
}

# Skipped, loudly, only where the Debian tools are missing.
debian_package() {
    local status=0
    tests/install/debian_package_test.sh build/debian || status=$?
    ((status == 77)) && return 0
    return "$status"
}

stage "format of the sources" tools/check_format.sh
stage "normal build and tests" normal
stage "sanitizer build and tests" sanitized
stage "short fuzz runs" fuzz/run.sh build/sanitize "${QF_FUZZ_SECONDS:-12}"
stage "browser build and tests" browser
stage "Debian source package" debian_package

printf '\n==== time taken\n'
printf '%s\n' "${timings[@]}"
