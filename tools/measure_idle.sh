#!/usr/bin/env bash
# What the real game costs: how soon its window and its first picture
# appear (median of three starts, by BUILD_DIR/window-timer), then, while it
# only waits, the share of one core it uses and how often it wakes up
# (voluntary context switches), first idle in the main menu and then in a
# running game; its peak memory (VmHWM) and the most threads it ran; last,
# by BUILD_DIR/pad-idle, what the waits cost with a gamepad plugged in.
#
# usage: tools/measure_idle.sh [BUILD_DIR] [SECONDS] [GAME OPTION...]
#   BUILD_DIR  the build directory holding quarryfall, window-timer,
#              pad-idle and game/quarfal.dat (default: build)
#   SECONDS    length of each measurement (default: 10)
#   GAME OPTION...  given to the game, for example --gpu
#
# The game runs under its own Xvfb with the dummy audio driver, in a fresh
# directory with a copy of quarfal.dat, so the settings, high scores and
# recordings of BUILD_DIR/game are left alone. The game is started with
# Enter through xdotool; as root the script installs Xvfb and xdotool from
# Debian's packages when they are missing.
set -euo pipefail

build_dir=${1:-build}
seconds=${2:-10}
game_options=("${@:3}")
exe=$(realpath "$build_dir/quarryfall" 2>/dev/null || true)
timer=$(realpath "$build_dir/window-timer" 2>/dev/null || true)
pad_idle=$(realpath "$build_dir/pad-idle" 2>/dev/null || true)
archive="$build_dir/game/quarfal.dat"

die() { echo "measure_idle: $*" >&2; exit 1; }
[[ -x $exe ]] || die "no quarryfall in $build_dir (build the quarryfall target first)"
[[ -f $archive ]] || die "no $archive (build the archive target first)"

install_when_missing() {  # COMMAND PACKAGE...
    local command=$1; shift
    command -v "$command" >/dev/null && return 0
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
        echo "measure_idle: installing $*" >&2
        (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@") \
            >/dev/null 2>&1 || true
    fi
    command -v "$command" >/dev/null
}
install_when_missing Xvfb xvfb xauth || die "Xvfb is missing (apt-get install xvfb)"
have_xdotool=yes
install_when_missing xdotool xdotool || have_xdotool=no

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a display number nobody uses and tells it once it is ready.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 -u "$display_fd" display_number || die "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display_number" SDL_AUDIODRIVER=dummy

mkdir "$work/game"
cp "$archive" "$work/game/"

echo "quarryfall${game_options[*]:+ ${game_options[*]}} under Xvfb 1280x1024 with dummy audio"

# Start-up: three starts, each ended by Ctrl-Break once its picture shows.
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
if [[ -x $timer ]]; then
    : >"$work/starts"
    for _ in 1 2 3; do
        (cd "$work/game" && "$timer" Quarryfall "$exe" "${game_options[@]}") >>"$work/starts" \
            2>"$work/timer.err" || die "window-timer: $(cat "$work/timer.err")"
    done
    echo "start-up, median of 3: window after $(awk '{print $2}' "$work/starts" | median) ms," \
        "first frame after $(awk '{print $6}' "$work/starts" | median) ms"
else
    echo "start-up: not measured (build the window-timer target)"
fi

(cd "$work/game" && exec "$exe" "${game_options[@]}" >"$work/game.out" 2>"$work/game.err") &
game_pid=$!

window=""
if [[ $have_xdotool == yes ]]; then
    window=$(timeout 10 xdotool search --sync --name '^Quarryfall$' 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] || die "no Quarryfall window appeared: $(cat "$work/game.err")"
fi
sleep 2  # let start-up settle

# CPU time of all threads in nanoseconds: from schedstat where the kernel
# keeps it (exact), else utime + stime of /proc/PID/stat (in clock ticks of
# 10 ms, coarse for shares under 1 %). Voluntary context switches of all
# threads and of the main thread count the wake-ups.
clock_ticks=$(getconf CLK_TCK)
cpu_ns() {
    if [[ -r /proc/$game_pid/schedstat ]]; then
        cat /proc/"$game_pid"/task/*/schedstat | awk '{sum += $1} END {print sum}'
    else
        awk -v hz="$clock_ticks" '{printf "%.0f\n", ($14 + $15) * 1e9 / hz}' /proc/"$game_pid"/stat
    fi
}
switches_all() { cat /proc/"$game_pid"/task/*/status | awk '/^voluntary_ctxt_switches/ {sum += $2} END {print sum}'; }
switches_main() { awk '/^voluntary_ctxt_switches/ {print $2}' /proc/"$game_pid"/status; }
most_threads=0
note_threads() {
    local now
    now=$(awk '/^Threads/ {print $2}' /proc/"$game_pid"/status)
    ((now > most_threads)) && most_threads=$now
    return 0
}

measure() {  # LABEL
    kill -0 "$game_pid" 2>/dev/null || die "the game ended early: $(cat "$work/game.err")"
    local c0 a0 m0 t0 c1 a1 m1 t1
    c0=$(cpu_ns); a0=$(switches_all); m0=$(switches_main); t0=$(date +%s%N)
    note_threads
    sleep "$seconds"
    c1=$(cpu_ns); a1=$(switches_all); m1=$(switches_main); t1=$(date +%s%N)
    note_threads
    awk -v label="$1" -v c="$((c1 - c0))" -v a="$((a1 - a0))" -v m="$((m1 - m0))" \
        -v t="$((t1 - t0))" 'BEGIN {
            printf "%-10s CPU %.2f %% of one core, %.1f wake-ups/s (main thread %.1f/s)\n",
                   label, 100 * c / t, a / (t / 1e9), m / (t / 1e9) }'
}

echo "idle, ${seconds} s each:"
measure "menu:"
if [[ -n $window ]]; then
    xdotool key --window "$window" Return
    sleep 2
    measure "game:"
else
    echo "game:      not measured (xdotool missing, so Enter cannot be sent)"
fi
echo "peak memory (VmHWM): $(awk '/^VmHWM/ {printf "%.1f MiB\n", $2 / 1024}' /proc/"$game_pid"/status)"
echo "threads: at most $most_threads"

# Ctrl-Break ends the game the way a player would.
kill -INT "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
echo "ended by SIGINT (Ctrl-Break) with exit status $status"

if [[ -x $pad_idle ]]; then
    echo "idle with a gamepad plugged in (SDL's virtual pad): $("$pad_idle" "$seconds" | sed 's/^with a pad: //')"
else
    echo "with a gamepad: not measured (build the pad-idle target)"
fi
