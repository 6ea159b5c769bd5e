#!/usr/bin/env bash
# How soon the game shows its window and its first picture, beside the
# floor: a bare SDL program that opens the same window and presents one
# picture (BUILD_DIR/bare-window). Each round starts every program once, one
# after the other, timed by BUILD_DIR/window-timer on a fresh Xvfb without a
# window manager, with the dummy audio driver; the medians of all rounds are
# printed with the load average before and after, since other work on the
# machine slows every start. Started by root, the programs run as nobody,
# with a home of their own in the scratch directory, as a player starts
# them: Xlib keeps its compiled Compose table for players, never for root.
#
# usage: tools/measure_startup.sh [BUILD_DIR] [ROUNDS] [OTHER_GAME...]
#   BUILD_DIR   holds quarryfall, bare-window, window-timer and
#               game/quarfal.dat (default: build)
#   ROUNDS      starts of each program (default: 20)
#   OTHER_GAME  more game programs to time in the same rounds, an earlier
#               build for example, each started the same way; TITLE=PROGRAM
#               for another game, whose window is named TITLE (such as
#               LTris=/usr/games/ltris, Debian's ltris, for comparison)
set -euo pipefail

build_dir=${1:-build}
rounds=${2:-20}
others=("${@:3}")
die() { echo "measure_startup: $*" >&2; exit 1; }
tool() { realpath "$build_dir/$1" 2>/dev/null || die "no $1 in $build_dir (build the $1 target)"; }
game=$(tool quarryfall)
floor=$(tool bare-window)
timer=$(tool window-timer)
archive="$build_dir/game/quarfal.dat"
[[ -f $archive ]] || die "no $archive (build the archive target first)"
command -v Xvfb >/dev/null || die "Xvfb is missing (apt-get install xvfb)"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# An Xvfb at a display number chosen at random far above those others take
# first: the X sockets of the low numbers may be taken over, or removed, by
# other X servers starting and ending beside this one.
start_xvfb() {
    display_number=$((300 + RANDOM % 600))
    [[ ! -e /tmp/.X$display_number-lock ]] || return 1
    Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in {1..100}; do
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        if command -v xdpyinfo >/dev/null; then
            xdpyinfo -display ":$display_number" >/dev/null 2>&1 && return 0
        elif [[ -S /tmp/.X11-unix/X$display_number ]]; then
            return 0
        fi
        sleep 0.1
    done
    kill "$xvfb_pid"
    return 1
}
for attempt in {1..5}; do
    start_xvfb && break
    ((attempt < 5)) || die "Xvfb did not start: $(cat "$work/xvfb.log")"
done
export DISPLAY=":$display_number" SDL_AUDIODRIVER=dummy
cp "$archive" "$work/"
as_player=()
if [[ $(id -u) -eq 0 ]]; then
    mkdir "$work/home"
    chown nobody "$work/home"
    chmod 755 "$work"
    chmod 644 "$work/quarfal.dat"
    as_player=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$work/home")
    : >"$work/timer.err"
fi

labels=(floor game)
commands=("$floor Floor" "$game")
titles=(Floor Quarryfall)
for ((i = 0; i < ${#others[@]}; ++i)); do
    labels+=("other$((i + 1))")
    title=Quarryfall program=${others[i]}
    if [[ $program =~ ^([^/=]+)=(.+)$ ]]; then
        title=${BASH_REMATCH[1]} program=${BASH_REMATCH[2]}
    fi
    commands+=("$(realpath "$program")")
    titles+=("$title")
done

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load average before: $(load)"
# A start that fails (another program on the machine may end ours) is made
# again, up to three times.
time_start() {  # LABEL TITLE COMMAND...
    local label=$1 title=$2 attempt
    shift 2
    for attempt in 1 2 3; do
        (cd "$work" && "${as_player[@]}" "$timer" "$title" "$@") >>"$work/$label" 2>"$work/timer.err" && return 0
    done
    die "window-timer on $label: $(cat "$work/timer.err")"
}
for ((round = 0; round < rounds; ++round)); do
    for ((i = 0; i < ${#labels[@]}; ++i)); do
        # shellcheck disable=SC2086  # a command with its arguments
        time_start "${labels[i]}" "${titles[i]}" ${commands[i]}
    done
done
echo "load average after:  $(load)"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for ((i = 0; i < ${#labels[@]}; ++i)); do
    file="$work/${labels[i]}"
    printf '%-7s median of %d: window %s ms, first picture %s ms  (%s)\n' "${labels[i]}" "$rounds" \
        "$(awk '{print $2}' "$file" | median)" "$(awk '{print $6}' "$file" | median)" "${commands[i]}"
done
