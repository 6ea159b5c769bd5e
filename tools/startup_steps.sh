#!/usr/bin/env bash
# Where the game's start-up time goes: perf's user-space probes on the entry
# points of the game, SDL, D-Bus, Xlib and its shared-memory extension time
# each step from the exec to the first picture, over several starts on a
# fresh Xvfb (dummy audio); prints, over the starts, the median time at which
# each step begins and the median of how long it takes. Needs root and perf
# (linux-perf). The game runs as nobody, with a home of its own, as a player
# starts it: Xlib keeps its compiled Compose table for players, never for
# root.
#
# usage: tools/startup_steps.sh [BUILD_DIR] [STARTS]   (defaults: build, 10)
set -euo pipefail

build_dir=${1:-build}
starts=${2:-10}
die() { echo "startup_steps: $*" >&2; exit 1; }
game=$(realpath "$build_dir/quarryfall" 2>/dev/null) || die "no quarryfall in $build_dir"
archive="$build_dir/game/quarfal.dat"
[[ -f $archive ]] || die "no $archive (build the archive target first)"
command -v perf >/dev/null || die "perf is missing (apt-get install linux-perf)"
[[ $(id -u) -eq 0 ]] || die "perf's probes need root"
libs=/usr/lib/x86_64-linux-gnu
[[ -d $libs ]] || libs=/usr/lib

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    perf probe -q -d "qf_steps:*" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Probes NAME on a symbol (or address) of a program or library; a trailing
# %return probes its return (the event's name then ends in __return).
probe() {  # BINARY NAME WHERE
    perf probe -q -x "$1" "qf_steps:$2=$3" >/dev/null 2>&1 || die "cannot probe $3 in $1"
}
open_window=0x$(nm "$game" | awk '/ T .*platform3sdl11open_window/ {print $1}' | head -n 1)
probe "$game" main main
probe "$game" open_window "$open_window"
# The game starts SDL's video with its first SDL_InitSubSystem.
probe "$libs/libSDL2-2.0.so.0" video SDL_InitSubSystem
probe "$libs/libSDL2-2.0.so.0" video_done SDL_InitSubSystem%return
probe "$libs/libdbus-1.so.3" bus dbus_bus_get_private
probe "$libs/libdbus-1.so.3" bus_done dbus_bus_get_private%return
probe "$libs/libX11.so.6" display XOpenDisplay
probe "$libs/libX11.so.6" im XOpenIM
probe "$libs/libX11.so.6" im_done XOpenIM%return
probe "$libs/libX11.so.6" map XMapRaised
probe "$libs/libXext.so.6" put XShmPutImage

display_number=$((300 + RANDOM % 600))
Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in {1..100}; do xdpyinfo -display ":$display_number" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=":$display_number" SDL_AUDIODRIVER=dummy
cp "$archive" "$work/"
mkdir "$work/home"
chown nobody "$work/home"
chmod 755 "$work"
chmod 644 "$work/quarfal.dat"
as_player=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$work/home")

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((start = 0; start < starts; ++start)); do
    (cd "$work" && perf record -q -e 'qf_steps:*' -e sched:sched_process_exec -o "$work/run.data" -- \
        timeout -s INT 0.5 "${as_player[@]}" "$game" >/dev/null 2>&1) || true
    # The first time of each event in the game's process, in ms from its exec.
    perf script -i "$work/run.data" -F comm,time,event 2>/dev/null |
        awk '$1 == "quarryfall" && /sched_process_exec/ {t0 = $2}
             $1 == "quarryfall" {e = $3; sub(/:$/, "", e); sub(/^.*:/, "", e)
                                 sub(/__return$/, "", e)
                                 if (e == "sched_process_exec") e = "exec"
                                 if (!(e in seen)) {seen[e] = 1; printf "%s %.2f\n", e, ($2 - t0) * 1000}}' \
            >"$work/start$start"
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -n | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]; else print "-"}'; }
# The medians, over the starts that reached both events, of when FROM came
# and of how long it was to TO.
step() {  # LABEL FROM TO
    local file at took
    for file in "$work"/start*; do
        awk -v from="$2" -v to="$3" '$1 == from {a = $2} $1 == to {b = $2}
            END {if (a != "" && b != "") printf "%.2f %.2f\n", a, b - a}' "$file"
    done >"$work/step"
    at=$(awk '{print $1}' "$work/step" | median)
    took=$(awk '{print $2}' "$work/step" | median)
    printf '%-46s at %6s ms, %6s ms\n' "$1" "$at" "$took"
}
echo "median of $starts starts: where each step begins (from the exec) and how long it takes"
step "libraries loaded and relocated" exec main
step "archive checked, settings, first picture drawn" main open_window
step "until SDL's video starts" open_window video
step "D-Bus: the session bus looked for" bus bus_done
step "X display opened until the input method" display im
step "input method opened (Compose table read or cached)" im im_done
step "rest of SDL's video start" im_done video_done
step "window made and mapped" video_done map
step "until the first picture is handed to X" map put
