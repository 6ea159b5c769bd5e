#!/usr/bin/env bash
# The web home and the maintainer a builder configures stay as given, at
# example.org too; only the exact placeholders an earlier version wrote into
# a build directory are dropped, and the configuration says so.
#
# usage: configure_test.sh BUILD_DIR
source "$(dirname "$0")/common.sh"

source_dir=$(realpath "$(dirname "$0")/../..")
configure() {  # DIR OPTION...
    local dir=$1
    shift
    cmake -S "$source_dir" -B "$dir" -DQF_TESTS=OFF -DQF_BENCHMARKS=OFF "$@" >"$dir.log" 2>&1
}
cached() {  # DIR VARIABLE
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# VARIABLE, the value given, kept or dropped.
cases=(
    "QF_MAINTAINER|Name <name@example.org>|kept"
    "QF_HOMEPAGE|https://name.example.org/|kept"
    "QF_MAINTAINER|The Quarryfall developers <quarryfall@example.org>|dropped"
    "QF_HOMEPAGE|https://quarryfall.example.org/|dropped"
)
number=0
for case in "${cases[@]}"; do
    IFS='|' read -r variable value outcome <<<"$case"
    dir="$scratch/build-$((number += 1))"
    # An earlier version's build directory held its placeholders as cache
    # entries of their own; a builder gives a value on the command line.
    # Both are the same cache entry by the time packaging/ reads it.
    if ! configure "$dir" "-D$variable:STRING=$value"; then
        cat "$dir.log"
        fail "configuring with $variable=$value"
        continue
    fi
    if [[ $outcome == kept ]]; then
        check "$variable=\"$value\" is kept" test "$(cached "$dir" "$variable")" = "$value"
        check "and nothing is said of dropping it" bash -c "! grep -q 'dropping' '$dir.log'"
        if [[ $variable == QF_MAINTAINER ]]; then
            check "cpack is given the maintainer" \
                grep -qF "set(CPACK_DEBIAN_PACKAGE_MAINTAINER \"$value\")" "$dir/CPackConfig.cmake"
        fi
    else
        check "the old placeholder $variable=\"$value\" is dropped" test -z "$(cached "$dir" "$variable")"
        check "and the configuration says so" grep -qF "$variable: dropping \"$value\"" "$dir.log"
    fi
done
finish
