#!/usr/bin/env bash
# Runs the fuzz targets of a QF_FUZZ build, each for the given time, on the
# seeds the build made (fuzz/make_seeds.sh), the committed seeds and every
# kept regression input, with the target's dictionary (fuzz/TARGET.dict)
# where it has one. A reader's own target (NAME_reader) takes the seeds,
# regression inputs and dictionary of NAME, the target that reads the same
# file through the screens.
#
# usage: fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]
#   BUILD_DIR  a build configured with -DQF_FUZZ=ON (test.sh uses build/sanitize)
#   SECONDS    fuzzing time of each target (default 10)
#   TARGET     archive, settings, high_scores, script, playback, archive_reader,
#              settings_reader, high_scores_reader, playback_reader (default:
#              all built)
#
# What a target learns is kept in BUILD_DIR/fuzz-corpus/TARGET and grows from
# run to run; its log is BUILD_DIR/fuzz-logs/TARGET.log. An input that
# crashes or fails a check is written to BUILD_DIR/fuzz-crashes/TARGET/ and
# the script fails: copy the input into fuzz/regressions/TARGET/, where the
# regression tests run it, and fix the fault.
set -euo pipefail

build=$(realpath "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]}")
seconds=${2:-10}
shift $(($# < 2 ? $# : 2))
source_dir=$(cd "$(dirname "$0")" && pwd)

targets=("$@")
if ((${#targets[@]} == 0)); then
    for program in "$build"/fuzz-*; do
        [[ -x $program && -f $program ]] && targets+=("${program##*/fuzz-}")
    done
fi
((${#targets[@]})) || { echo "fuzz/run.sh: no fuzz targets in $build (configure it with -DQF_FUZZ=ON)" >&2; exit 1; }

failed=0
passed=0
for target in "${targets[@]}"; do
    program="$build/fuzz-$target"
    [[ -x $program ]] || { echo "fuzz/run.sh: no $program" >&2; failed=$((failed + 1)); continue; }
    corpus="$build/fuzz-corpus/$target"
    crashes="$build/fuzz-crashes/$target"
    log="$build/fuzz-logs/$target.log"
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    file=${target%_reader}
    dirs=("$build/fuzz-seeds/$file" "$source_dir/seeds/$file" "$source_dir/regressions/$file")
    [[ $file != "$target" ]] && dirs+=("$source_dir/regressions/$target")
    inputs=()
    for dir in "${dirs[@]}"; do
        [[ -d $dir ]] && inputs+=("$dir")
    done
    # One process fuzzes a target at a time, so nobody else adds to its
    # corpus: reading the directory again every few seconds would find
    # nothing new.
    options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
             -artifact_prefix="$crashes/" -reload=0)
    [[ -f $source_dir/$file.dict ]] && options+=(-dict="$source_dir/$file.dict")
    # The decoder takes the same paths for a picture of a few rows as for the
    # whole screen, which 4 KB of runs still fill; whole archives (84 KB,
    # two full pictures) are the archive target's.
    [[ $target == archive_reader ]] && options+=(-max_len=4096)
    # A recording takes its every path within a kilobyte: a header, a field
    # of up to 500 cells and events of a few bytes each; a longer one only
    # replays more of the same passes. Long recordings are the playback
    # target's, which draws them.
    [[ $target == playback_reader ]] && options+=(-max_len=1024)
    status=0
    "$program" "${options[@]}" "$corpus" "${inputs[@]}" >"$log" 2>&1 || status=$?
    runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$log" | tail -n 1)
    rate=$(awk '/stat::average_exec_per_sec:/ {print $2}' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    if ((status == 0)); then
        printf 'fuzz %-18s %4s s  %9s runs  %6s/s  coverage %5s  corpus %5s  no crash\n' "$target" "$seconds" \
            "${runs:-?}" "${rate:-?}" "${coverage:-?}" "$(find "$corpus" -type f | wc -l)"
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'fuzz %-12s FAILED (status %s); the end of %s:\n' "$target" "$status" "$log"
        tail -n 60 "$log"
        echo "The input is in $crashes/: copy it into fuzz/regressions/$target/ and fix the fault."
    fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
