#!/usr/bin/env bash
# Writes NAME.verdict beside each recording NAME.qfr of the replay corpus (or
# only beside those named): the line `quarryfall-headless replay NAME.qfr`
# prints for it, run in this directory, as tests/e2e/replay_corpus_test.cpp
# compares it. Not part of any test: a verdict is written again only when a
# change means to alter it, and the commit says why (README.md here).
#
# usage: tests/replays/write_verdicts.sh BUILD_DIR [NAME...]
set -euo pipefail

corpus=$(cd "$(dirname "$0")" && pwd)
headless=$(cd "$1" && pwd)/quarryfall-headless
shift
cd "$corpus"
if [[ $# -eq 0 ]]; then
    names=()
    for file in *.qfr; do names+=("${file%.qfr}"); done
else
    names=("$@")
fi
for name in "${names[@]}"; do
    # A refused file makes the replay exit with 1; its line is the verdict all the same.
    "$headless" replay "$name.qfr" >"$name.verdict" || true
    printf '%-20s %s\n' "$name" "$(sed 's/,"settled":"[0-9a-f]*"//' "$name.verdict")"
done
