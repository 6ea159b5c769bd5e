#!/usr/bin/env bash
# The installed game, end to end: installed into a scratch prefix, started
# from an empty current directory with a fresh HOME, its window carries the
# class the desktop entry names and the game's icon; it saves its options
# (the menu's "Save options" item) and is ended with Quit. "options.cfg" is
# then under $XDG_DATA_HOME/quarryfall, Xlib's compiled Compose table under
# $XDG_CACHE_HOME/quarryfall, and nothing was written in the current
# directory.
#
# SDL's dummy video driver takes no keys from outside the process, so the
# game runs in a real window on Xvfb and xdotool types the keys, as a
# player would; xprop reads what a dock reads of the window.
#
# usage: installed_game_test.sh BUILD_DIR
source "$(dirname "$0")/common.sh"

for tool in Xvfb xdotool xprop; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
prefix="$scratch/prefix"
install_into "$prefix"
# The player's own directories. Run by root, the game runs as nobody, as a
# player starts it: Xlib keeps its compiled Compose table for players only.
player="$scratch/player"
home="$player/home"
data_home="$player/xdg-data"
cache_home="$player/xdg-cache"
cwd="$player/cwd"
mkdir -p "$home" "$cwd"
as_player=()
if (($(id -u) == 0)) && command -v setpriv >/dev/null; then
    chmod 755 "$scratch"
    chown -R nobody "$player"
    as_player=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi

# Xvfb picks a free display itself and tells its number.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanups+=("kill $xvfb_pid")
read -r -t 20 -u "$display_fd" display_number || { cat "$scratch/xvfb.log"; fail "Xvfb did not start"; finish; }

(cd "$cwd" && exec "${as_player[@]}" env -i HOME="$home" XDG_DATA_HOME="$data_home" XDG_CACHE_HOME="$cache_home" DISPLAY=":$display_number" \
    SDL_AUDIODRIVER=dummy "$prefix/games/quarryfall" >"$scratch/game.out" 2>"$scratch/game.err") &
game_pid=$!
cleanups+=("kill $game_pid 2>/dev/null")
window=$(DISPLAY=":$display_number" timeout 20 xdotool search --sync --pid "$game_pid" --name '^Quarryfall$' | head -n 1 || true)
if [[ -z $window ]]; then
    cat "$scratch/game.err"
    fail "no game window appeared"
    finish
fi
# What a dock knows the window by: the class the desktop entry names, and
# the game's icon.
class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/org.quarryfall.Quarryfall.desktop")
check "the desktop entry names the window's class" test "$class" = org.quarryfall.Quarryfall
check "the window's class is the desktop entry's" test "$(DISPLAY=":$display_number" xprop -id "$window" WM_CLASS)" = \
    "WM_CLASS(STRING) = \"$class\", \"$class\""
check "the window carries the 64x64 icon" bash -c \
    "DISPLAY=':$display_number' xprop -id '$window' _NET_WM_ICON | grep -q '^_NET_WM_ICON(CARDINAL) = 	Icon (64 x 64):'"
# 's' puts the bar on "Save options" (nothing recorded yet), Enter saves;
# 'q' and Enter quit (the window may be gone before the last key is let go).
# A busy machine may show the window before the game reads its keys, so each
# pair is pressed again until it has taken effect.
keys() { DISPLAY=":$display_number" xdotool key --window "$window" --delay 100 "$@" 2>/dev/null || true; }
for _ in {1..20}; do
    keys s Return
    [[ -s $data_home/quarryfall/options.cfg ]] && break
    sleep 0.5
done
for _ in {1..20}; do
    kill -0 "$game_pid" 2>/dev/null || break
    keys q Return
    sleep 0.5
done
status=0
if timeout 20 tail --pid="$game_pid" -f /dev/null; then
    wait "$game_pid" || status=$?
else
    fail "the game did not end after Quit"
    kill "$game_pid" 2>/dev/null || true
    status=unfinished
fi

check "the game ended with status 0" test "$status" = 0
check "options.cfg is in \$XDG_DATA_HOME/quarryfall" test "$(stat -c %s "$data_home/quarryfall/options.cfg" 2>/dev/null)" = 90
check "the player's directory has mode 0700" test "$(stat -c %a "$data_home/quarryfall")" = 700
check "nothing was written in the current directory" test -z "$(ls -A "$cwd")"
check "nothing was made under HOME" test -z "$(ls -A "$home")"
# Xlib's compiled Compose table, in a cache directory of the game's own.
if ((${#as_player[@]})) || (($(id -u) != 0)); then
    check "Xlib's Compose table is kept compiled in \$XDG_CACHE_HOME/quarryfall" \
        test -n "$(find "$cache_home/quarryfall" -type f 2>/dev/null)"
    check "a directory only the player can read" test "$(stat -c %a "$cache_home/quarryfall")" = 700
else
    check "run as root, no cache directory is made (Xlib keeps none for root)" test ! -e "$cache_home"
fi
check "nothing was printed" test ! -s "$scratch/game.out"
finish
