#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets from real files the game makes:
# plays each key script of fuzz/seeds/script headless in a fresh directory
# and keeps the settings, high-score and recording files it leaves behind.
#
# usage: fuzz/make_seeds.sh QUARRYFALL-HEADLESS QUARFAL.DAT OUT_DIR
#   OUT_DIR/archive, settings, high_scores and playback receive the files
#   (the scripts themselves are the seeds of the script target).
set -euo pipefail

headless=$(realpath "$1")
archive=$(realpath "$2")
out=$3
scripts=$(cd "$(dirname "$0")/seeds/script" && pwd)

rm -rf "$out"
mkdir -p "$out"/{archive,settings,high_scores,playback}
cp "$archive" "$out/archive/quarfal.dat"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for script in "$scripts"/*.txt; do
    name=$(basename "$script" .txt)
    dir="$work/$name"
    mkdir "$dir"
    cp "$archive" "$dir/quarfal.dat"
    # A run ends as by Ctrl-Break when its script is used up; what it left
    # is what a player would find.
    (cd "$dir" && "$headless" run "$script" >/dev/null 2>&1) || true
    [[ -f $dir/options.cfg ]] && cp "$dir/options.cfg" "$out/settings/$name.cfg"
    [[ -f $dir/highscrs.dat ]] && cp "$dir/highscrs.dat" "$out/high_scores/$name.dat"
    [[ -f $dir/record.dat ]] && cp "$dir/record.dat" "$out/playback/$name.dat"
    for saved in "$dir"/*.qfr; do
        [[ -f $saved ]] && cp "$saved" "$out/playback/$name-$(basename "$saved")"
    done
done
for target in settings high_scores playback; do
    printf '%-12s %s seed files\n' "$target" "$(find "$out/$target" -type f | wc -l)"
done
