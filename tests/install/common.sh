# Shared by the install tests: a scratch directory removed at the end, a
# failure count, and the game installed from the build directory into a
# scratch prefix. Sourced with the build directory as $1.
set -euo pipefail

build_dir=$(realpath "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarryfall-install-XXXXXX")
cleanups=()
cleanup() {
    local step
    for step in "${cleanups[@]}"; do eval "$step" || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
check() {  # DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
skip() {  # ctest reads 77 as skipped
    echo "SKIP: $*"
    exit 77
}
finish() {
    if ((failures)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}

# Installs into PREFIX the way a player would from source.
install_into() {  # PREFIX
    cmake --install "$build_dir" --prefix "$1" >"$scratch/install.log"
}

# The width and height of a PNG, from its header.
png_size() {  # FILE
    od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'
}
