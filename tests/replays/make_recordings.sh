#!/usr/bin/env bash
# Makes the recordings of the replay corpus with the game itself: each case
# writes an "options.cfg", plays a key script headless from the main menu and
# keeps the "record.dat" the game left, as NAME.qfr beside this script. The
# broken files are good recordings with bytes cut or changed, as a failed
# disk, an editor or another program would leave them.
#
# usage: tests/replays/make_recordings.sh BUILD_DIR [NAME...]
#   BUILD_DIR holds quarryfall-headless and game/quarfal.dat; with NAMEs
#   only those cases are made (a broken file is made from the recording of
#   its source case found here).
#
# This is not part of any test: the committed files are the guard, and a
# recording is made again only on purpose (tests/replays/README.md). The
# key scripts come from a fixed pseudo-random sequence started from each
# case's name, so the same build makes the same bytes. Afterwards,
# write_verdicts.sh gives each recording its verdict.
set -euo pipefail

corpus=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
headless=$build/quarryfall-headless
archive=$build/game/quarfal.dat
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- the settings file ------------------------------------------------------------

# The defaults of a fresh game: 10 x 20, preview and colour on, no starting
# rows, bombs on, no bouncing, level index 1, the arrows (Down drops, Up
# turns) and Space (one row down), the seven base shapes and the extended
# ones but 15 and 18.
DEFAULT_SHAPES=1111111111111110110111111111111
ALL_SHAPES=1111111111111111111111111111111
BASE_SHAPES=1111111000000000000000000000000

defaults() {
    width=10 height=20 preview=1 colour=1 rows=0 bouncing=0 bombs=1 level=1
    action_keys
    key_codes="0x14b 0x14d 0x150 0x148 0x20"  # Left, Right, Drop, Rotate, One Down
    shapes=$DEFAULT_SHAPES
}

# A 16-bit word, little-endian, as printf escapes.
word() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }

# The 90-byte record: size, the switches and values, recording on, the five
# action keys (Left, Right, Drop, Rotate, One Down) and the 31 shape flags.
write_options() {
    local out="" value i
    for value in $width $height $preview $colour $rows $bouncing $bombs $level 1 $key_codes; do
        out+=$(word "$value")
    done
    for ((i = 0; i < 31; i++)); do out+=$(word "${shapes:i:1}"); done
    printf '%b' "$out" >"$1"
}

# ---- key scripts ------------------------------------------------------------------

# A linear congruential sequence: the same on every machine and shell.
seed=1
next_random() {  # BOUND: r = 0 .. BOUND-1
    seed=$(((seed * 1103515245 + 12345) & 0x7fffffff))
    r=$(((seed >> 16) % $1))
}

script=""
add() { script+="$*"$'\n'; }

# The start of a run: a time of day from the sequence (it seeds the game's
# chance), then Play or Practice from the main menu.
start_game() {  # play | practice
    next_random 24; local h=$r
    next_random 60; local m=$r
    next_random 60
    script=$(printf 'time %02d:%02d:%02d' "$h" "$m" "$r")$'\n'
    add "wait 2"
    [[ $1 == practice ]] && add "key r"
    add "key enter"
    add "wait 3"
}

WAITS=(0 0 1 1 2 3 5 8 13)

# COUNT keys drawn from the list, each after a wait drawn from WAITS; 'p'
# pauses, and the key that ends a pause is not recorded.
random_keys() {  # COUNT KEY...
    local count=$1 i key
    shift
    local keys=("$@")
    for ((i = 0; i < count; i++)); do
        next_random ${#WAITS[@]}
        add "wait ${WAITS[r]}"
        next_random ${#keys[@]}
        key=${keys[r]}
        if [[ $key == p ]]; then
            add "key p"; add "wait 2"; add "key z"
        else
            add "key $key"
        fi
    done
}

# The action keys as the script names them; a case with redefined keys
# changes them with the settings.
action_keys() { k_left=left k_right=right k_drop=down k_rotate=up k_one_down=space; }

# COUNT pieces each turned and moved a random amount, then dropped: they
# spread over the field, so rows fill and go.
place_pieces() {  # COUNT
    local count=$1 i j
    for ((i = 0; i < count; i++)); do
        next_random 4
        for ((j = 0; j < r; j++)); do add "key $k_rotate"; done
        next_random $((width + 1))
        local shift=$((r - width / 2)) side=$k_right
        ((shift < 0)) && side=$k_left shift=$((-shift))
        for ((j = 0; j < shift; j++)); do add "key $side"; done
        next_random 3
        add "wait $r"
        add "key $k_drop"
        add "wait 5"
    done
}

# The keys that turn a piece TURNS times and move it SHIFT columns (to the
# left when negative), then drop it.
piece_keys() {  # TURNS SHIFT
    local keys="" j side=$k_right shift=$2
    ((shift < 0)) && side=$k_left shift=$((-shift))
    for ((j = 0; j < $1; j++)); do keys+="key $k_rotate"$'\n'; done
    for ((j = 0; j < shift; j++)); do keys+="key $side"$'\n'; done
    keys+="wait 1"$'\n'"key $k_drop"$'\n'"wait 5"$'\n'
    printf '%s' "$keys"
}

# How good the field a game left is for the next pieces: rows removed count
# most, then covered holes, the height of the stack and its roughness.
field_value() {  # LAST_GAME_JSON
    sed 's/.*"lines":\([0-9]*\).*"field_width":\([0-9]*\),"field_height":\([0-9]*\),"settled":"\([0-9a-f]*\)".*/\1 \2 \3 \4/' <<<"$1" |
        awk '{
            lines = $1; w = $2; h = $3; holes = 0; total = 0; rough = 0; previous = -1
            for (x = 0; x < w; x++) {
                top = h
                for (y = 0; y < h; y++) {
                    if (substr($4, (x * h + y) * 2 + 1, 2) != "00") { if (top == h) top = y }
                    else if (top < h) holes++
                }
                total += h - top
                if (previous >= 0) rough += (h - top > previous) ? h - top - previous : previous - h + top
                previous = h - top
            }
            print lines * 760 - total * 510 - holes * 360 - rough * 184
        }'
}

# COUNT pieces each placed where it leaves the best field: every turn and
# column is played headless from the start of the game with a 'q' after
# the drop, and the field the quit leaves is weighed. With bouncing off,
# chance is never seeded again during a game, so shapes and bombs do not
# depend on the keys and each trial meets the same piece. Stops early when
# no place is left.
plan_best_places() {  # COUNT
    local count=$1 i turns shift best keys best_keys value last dir=$work/plan
    mkdir -p "$dir"
    cp "$archive" "$dir/quarfal.dat"
    write_options "$dir/options.cfg"
    for ((i = 0; i < count; i++)); do
        best="" best_keys=""
        for turns in 0 1 2 3; do
            for ((shift = -(width / 2 + 1); shift <= width / 2 + 1; shift++)); do
                keys=$(piece_keys "$turns" "$shift")$'\n'
                printf '%s%swait 2\nkey q\nwait 5\n' "$script" "$keys" >"$dir/script.txt"
                last=$(cd "$dir" && "$headless" run script.txt --last-game 2>/dev/null | grep '^{"last_game":"quit"' || true)
                [[ -z $last ]] && continue
                value=$(field_value "$last")
                if [[ -z $best ]] || ((value > best)); then best=$value best_keys=$keys; fi
            done
        done
        [[ -z $best_keys ]] && return 0
        script+=$best_keys
    done
}

# Drops every piece where it appears until the field is full; the keys left
# over go to the game-over box and the name entry, and the run ends as by
# Ctrl-Break when the script is used up.
drop_until_over() {
    local i
    for ((i = 0; i < 160; i++)); do add "key $k_drop"; add "wait 6"; done
    add "wait 40"
}

quit_with() {  # KEY
    add "wait 3"; add "key $1"; add "wait 5"
}

MOVES=(left right left right down up up space space)

# ---- making a case -----------------------------------------------------------------

selected=("$@")
made=()
making=""

# Whether this run makes the case: every case when none was named.
wanted() {  # NAME
    local name
    [[ ${#selected[@]} -eq 0 ]] && return 0
    for name in "${selected[@]}"; do [[ $name == "$1" ]] && return 0; done
    return 1
}

# A case begins with its name, then sets its settings and composes its
# script, and ends with keep. Its random numbers start from its name (or
# the number given), so that each script stays the same whatever the other
# cases do.
case_named() {  # NAME [SEED]
    making=""
    if wanted "$1"; then making=$1; fi
    seed=${2:-$(cksum <<<"$1" | cut -d' ' -f1)}
}

plan_pieces() {  # COUNT
    [[ -n $making ]] && plan_best_places "$1"
    return 0
}

# Plays the script with the settings in force and keeps the recording.
keep() {
    [[ -z $making ]] && return 0
    local dir=$work/$making last
    mkdir -p "$dir"
    cp "$archive" "$dir/quarfal.dat"
    write_options "$dir/options.cfg"
    printf '%s' "$script" >"$dir/script.txt"
    last=$(cd "$dir" && "$headless" run script.txt --last-game 2>/dev/null | grep '^{"last_game"' || true)
    if [[ ! -f $dir/record.dat ]]; then
        echo "$making: the game left no recording" >&2
        exit 1
    fi
    cp "$dir/record.dat" "$corpus/$making.qfr"
    printf '%-18s %s\n' "$making" "$(sed 's/,"settled":"[0-9a-f]*"//' <<<"$last")"
    made+=("$making")
}

# ---- byte surgery on a made recording ---------------------------------------------------

# The offset of the Nth spawn event (from 1) in the stream of a recording
# whose field has CELLS bytes: 0xFA and 0xFB five bytes apart.
spawn_offset() {  # FILE CELLS N
    od -An -v -tu1 -w1 "$1" | awk -v start=$((129 + $2)) -v n="$3" '
        { b[NR - 1] = $1 }
        END {
            for (i = start; i + 5 < NR; i++)
                if (b[i] == 250 && b[i + 5] == 251 && ++found == n) { print i; exit }
        }'
}

put_byte() {  # FILE OFFSET VALUE
    printf '%b' "$(printf '\\x%02x' "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# A copy of a case's recording, to be changed: made when wanted and its
# source is there.
derive() {  # NAME SOURCE
    making=""
    wanted "$1" || return 1
    if [[ ! -f $corpus/$2.qfr ]]; then
        echo "$1: make $2 first" >&2
        exit 1
    fi
    making=$1
    cp "$corpus/$2.qfr" "$corpus/$1.qfr"
    printf '%-18s from %s.qfr\n' "$1" "$2"
    made+=("$1")
}

# ---- the cases ----------------------------------------------------------------------

cd "$work"

# Every start level (index 0..9) once, each game played to its end; the
# other settings vary across them: sizes, starting rows, preview, greyscale,
# shape selections, bombs and bouncing.
case_named level_01
defaults; level=0
start_game play; random_keys 30 "${MOVES[@]}" r p; place_pieces 40; drop_until_over
keep

case_named level_02
defaults; level=1 width=5 height=5
start_game play; place_pieces 20; drop_until_over
keep

case_named level_03
defaults; level=2 width=20 height=25 rows=4 colour=0
start_game play; random_keys 40 "${MOVES[@]}"; place_pieces 80; drop_until_over
keep

case_named level_04
defaults; level=3 width=7 height=8 rows=1 preview=0
start_game play; place_pieces 30; drop_until_over
keep

case_named level_05
defaults; level=4 width=13 height=20 rows=2 bouncing=1 bombs=0
start_game play; random_keys 40 "${MOVES[@]}"; place_pieces 40; drop_until_over
keep

case_named level_06
defaults; level=5 width=20 height=5 shapes=$ALL_SHAPES
start_game play; plan_pieces 30; drop_until_over
keep

case_named level_07
defaults; level=6 width=5 height=25 rows=3 colour=0 preview=0
start_game play; place_pieces 60; drop_until_over
keep

case_named level_08
defaults; level=7 width=12 height=18 shapes=1111111101010101010101010101010 bouncing=1
start_game play; random_keys 30 "${MOVES[@]}"; place_pieces 50; drop_until_over
keep

case_named level_09
defaults; level=8 width=6 height=10 rows=2 shapes=$BASE_SHAPES bombs=0
start_game play; place_pieces 40; drop_until_over
keep

case_named level_10
defaults; level=9 rows=4 bombs=0
start_game play; random_keys 20 "${MOVES[@]}"; place_pieces 60; drop_until_over
keep

# Rows removed one and several at a time, and the level rising twice: at
# 30 rows from level index 7, then at the next row from index 8.
case_named rows_and_levels
defaults; level=7 width=6 height=14 bombs=0 shapes=$BASE_SHAPES
start_game play; plan_pieces 75; drop_until_over
keep

# A practice game removes rows and never rises.
case_named practice_rows
defaults; level=8 width=6 height=10 bombs=0 shapes=$BASE_SHAPES
start_game practice; plan_pieces 25; quit_with esc
keep

# Bombs and their blasts, through starting rows and through a stack that
# also loses rows.
# (Bombs come one piece in nine on average; this sequence gives five.)
case_named bombs_blast 8
defaults; rows=4
start_game play; random_keys 10 "${MOVES[@]}"; place_pieces 50; drop_until_over
keep

case_named bombs_rows
defaults; width=8 height=12 rows=2 level=3 shapes=$BASE_SHAPES
start_game play; plan_pieces 30; drop_until_over
keep

# Bouncing pieces: keys read while they bounce carry the bounce counters.
case_named bouncing
defaults; bouncing=1 bombs=0
start_game play; random_keys 40 "${MOVES[@]}" r; place_pieces 30; drop_until_over
keep

case_named bouncing_bombs
defaults; bouncing=1 rows=2 level=4
start_game play; random_keys 30 "${MOVES[@]}" p; place_pieces 40; drop_until_over
keep

# The view key turns the field through its four views while pieces fall,
# also while a practice game is resized.
case_named views
defaults
start_game play; random_keys 80 "${MOVES[@]}" r r r; drop_until_over
keep

case_named views_practice
defaults; width=8 height=10
start_game practice; random_keys 120 "${MOVES[@]}" r r a d w x; quit_with q
keep

# Practice resizing: in the middle of the bounds, and at each bound, where
# the key changes nothing and no piece is read for it.
case_named practice_resize
defaults
start_game practice; random_keys 150 "${MOVES[@]}" a d w x p; quit_with q
keep

case_named practice_smallest
defaults; width=5 height=5
start_game practice
add "key a"; add "wait 1"; add "key w"; add "wait 1"
random_keys 40 "${MOVES[@]}" a w a w d x; drop_until_over
keep

case_named practice_largest
defaults; width=20 height=25 bouncing=1
start_game practice
add "key d"; add "wait 1"; add "key x"; add "wait 1"
random_keys 80 "${MOVES[@]}" d x d x a w; quit_with Q
keep

# Redefined action keys, letters and extended keys; the arrows they replace
# are still pressed and recorded, and do nothing.
case_named keys_letters
defaults; key_codes="0x6a 0x6c 0x6b 0x69 0x73"
k_left=j k_right=l k_drop=k k_rotate=i k_one_down=s
start_game play; random_keys 40 j l k i s s left right up down; place_pieces 20; drop_until_over
keep

case_named keys_extended
defaults; key_codes="0x147 0x14f 0x152 0x149 0x13b"
k_left=home k_right=end k_drop=ins k_rotate=pgup k_one_down=f1
start_game play; random_keys 40 home end ins pgup f1 f1 left right up down space; place_pieces 20; drop_until_over
keep

# Left and Right on the practice keys 'a' and 'd': each press moves the
# piece and resizes the field.
case_named keys_on_resize
defaults; key_codes="0x61 0x64 0x150 0x148 0x20"
start_game practice; random_keys 100 "${MOVES[@]}" a d w x; quit_with esc
keep

# Recorded quits: 'q' as soon as the first piece is there, Esc, 'Q', and
# 'q' while a piece bounces.
case_named quit_at_once
defaults
start_game play; quit_with q
keep

case_named quit_esc
defaults; width=9 height=15
start_game play; random_keys 50 "${MOVES[@]}"; quit_with esc
keep

case_named quit_upper_q
defaults; rows=1
start_game play; random_keys 50 "${MOVES[@]}"; quit_with Q
keep

case_named quit_bouncing
defaults; bouncing=1 bombs=0 level=5
start_game play; random_keys 12 "${MOVES[@]}"; quit_with q
keep

# Recordings cut short by the game itself: a run broken off with Ctrl-Break
# in the middle of a game, and a disk that fills up while the game is
# recorded (the end marker cannot be written either).
case_named cut_by_break
defaults
start_game play; random_keys 10 "${MOVES[@]}"; place_pieces 6; add "wait 2"; add "break"
keep

case_named cut_by_full_disk
defaults
start_game play; add "fail write 100"; random_keys 80 "${MOVES[@]}"; drop_until_over
keep

# Cut by hand: in the middle of the fifth piece's spawn event, and right
# after the initial field (no stream: refused).
if derive cut_in_event level_01; then
    truncate -s $(($(spawn_offset "$corpus/level_01.qfr" 200 5) + 3)) "$corpus/cut_in_event.qfr"
fi

if derive cut_after_field level_04; then
    truncate -s $((129 + 7 * 8)) "$corpus/cut_after_field.qfr"
fi

# Stalls: the row at which the fourth piece is to be locked made one that
# it never comes to rest at, for a plain piece and for a bouncing one.
if derive stall_at_landing level_10; then
    put_byte "$corpus/stall_at_landing.qfr" $(($(spawn_offset "$corpus/level_10.qfr" 200 4) + 1)) 30
fi

if derive stall_after_bounce bouncing; then
    put_byte "$corpus/stall_after_bounce.qfr" $(($(spawn_offset "$corpus/bouncing.qfr" 200 4) + 1)) 30
fi

# A shape past the table in the third piece's spawn event: the replay ends
# there as damaged.
if derive damaged_shape level_01; then
    put_byte "$corpus/damaged_shape.qfr" $(($(spawn_offset "$corpus/level_01.qfr" 200 3) + 2)) 31
fi

# Files that are refused: not a playback at all, empty, a header cut short,
# a wrong magic word, a field size and a start level outside the game's,
# and a stream that does not begin with a spawn event.
if derive foreign_text level_04; then
    printf '%s\n' "Quarryfall keeps its recordings in files like this one's name, but this" \
        "is a text file: a player renamed it, or another program wrote it." >"$corpus/foreign_text.qfr"
fi

if derive empty level_04; then
    truncate -s 0 "$corpus/empty.qfr"
fi

if derive short_header level_04; then
    truncate -s 100 "$corpus/short_header.qfr"
fi

if derive bad_magic level_04; then
    put_byte "$corpus/bad_magic.qfr" 30 0x31
fi

if derive bad_field_width level_04; then
    put_byte "$corpus/bad_field_width.qfr" 32 21
fi

if derive bad_start_level level_04; then
    put_byte "$corpus/bad_start_level.qfr" 36 10
fi

if derive no_first_spawn level_04; then
    put_byte "$corpus/no_first_spawn.qfr" $((129 + 7 * 8)) 0xfb
fi

# ---- what was made -------------------------------------------------------------------

# The spawn events of each recording by kind: bombs (254), bouncing (255).
for name in "${made[@]}"; do
    printf '%-18s %6d bytes' "$name" "$(stat -c %s "$corpus/$name.qfr")"
    od -An -v -tu1 -w1 "$corpus/$name.qfr" | awk '
        { b[NR - 1] = $1 }
        END {
            for (i = 129; i + 5 < NR; i++)
                if (b[i] == 250 && b[i + 5] == 251) { pieces++; if (b[i + 3] == 254) bombs++; if (b[i + 3] == 255) bouncing++ }
            printf " %3d spawns %3d bombs %3d bouncing\n", pieces, bombs, bouncing
        }'
done
