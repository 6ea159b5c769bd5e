#!/usr/bin/env bash
# Installs the game into a scratch prefix and checks the tree a player gets:
# the program and its options, the archive, the desktop entry, the icons at
# every size, the metainfo (naming no address unless one is configured), the
# manual page; the screenshot made for the web home stays in the build. The validators run when they are
# installed.
#
# usage: install_tree_test.sh BUILD_DIR
source "$(dirname "$0")/common.sh"

prefix="$scratch/prefix"
install_into "$prefix"
app=org.quarryfall.Quarryfall
game="$prefix/games/quarryfall"
data="$prefix/share/games/quarryfall"

check "the program is in games/" test -x "$game"
check "the archive is the build's" cmp -s "$data/quarfal.dat" "$build_dir/game/quarfal.dat"
check "the screenshot for the web home is a 1600x1200 PNG, 4:3" \
    test "$(png_size "$build_dir/packaging/screenshots/game.png")" = 1600x1200
check "and it is not installed: nothing installed names it" test ! -e "$data/screenshots"
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/quarryfall.png"
    check "the ${size}px icon is ${size}x${size}" test "$(png_size "$icon" 2>/dev/null)" = "${size}x${size}"
done
desktop="$prefix/share/applications/$app.desktop"
check "the desktop entry is a blocks game" grep -qx 'Categories=Game;BlocksGame;' "$desktop"
check "the desktop entry starts the program and shows the icon" \
    bash -c "grep -qx 'Exec=quarryfall' '$desktop' && grep -qx 'Icon=quarryfall' '$desktop'"
metainfo="$prefix/share/metainfo/$app.metainfo.xml"
check "the metainfo names the desktop entry" \
    grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo"
check "the metainfo names the gamepad beside the keyboard" \
    bash -c "grep -q '<control>keyboard</control>' '$metainfo' && grep -q '<control>gamepad</control>' '$metainfo'"
check "the metainfo carries a content rating" grep -q '<content_rating type="oars-1.1">' "$metainfo"
homepage=$(sed -n 's/^QF_HOMEPAGE:STRING=//p' "$build_dir/CMakeCache.txt")
if [[ -z $homepage ]]; then
    check "without a web home the metainfo names no address" bash -c "! grep -Eq '<url|<image|@' '$metainfo'"
fi
check "the manual page is in section 6" bash -c "gzip -dc '$prefix/share/man/man6/quarryfall.6.gz' | grep -q '^\.TH QUARRYFALL 6'"
check "the copyright is in the docs" test -s "$prefix/share/doc/quarryfall/copyright"
for doc in README.md NOT-BUGS.md PHILOSOPHY.md; do
    check "$doc is in the docs" test -s "$prefix/share/doc/quarryfall/$doc"
done
check "the manual page's SEE ALSO points to the docs" bash -c \
    "gzip -dc '$prefix/share/man/man6/quarryfall.6.gz' | sed -n '/^\.SH SEE ALSO/,\$p' | grep -qx '.I /usr/share/doc/quarryfall'"
check "the copyright gives the licence" grep -qx 'License: GPL-3.0-or-later' "$prefix/share/doc/quarryfall/copyright"
check "the metainfo gives the licence" grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo"

# The options.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
check "--version tells the version" test "$("$game" --version | head -n 1)" = "Quarryfall $version"
check "--version tells the licence" bash -c "'$game' --version | grep -qx 'License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.'"
check "--help tells the usage" bash -c "'$game' --help | grep -q '^Usage: quarryfall'"
status=0
"$game" --frobnicate >"$scratch/out" 2>"$scratch/err" || status=$?
check "an unknown option ends with status 2" test "$status" = 2
check "an unknown option is told in one line" test "$(cat "$scratch/err")" = \
    "quarryfall: unknown option '--frobnicate'; see 'quarryfall --help'"
check "and nothing on the standard output" test ! -s "$scratch/out"

# The validators, when present.
if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate" desktop-file-validate "$desktop"
else
    echo "note: desktop-file-validate is not installed"
fi
if command -v appstreamcli >/dev/null; then
    check "appstreamcli validate --no-net" appstreamcli validate --no-net "$metainfo"
    # Pedantic, it finds only the capital of the id, which the desktop entry's
    # name and the window's class share (README, Installing).
    appstreamcli validate --pedantic --no-net "$metainfo" >"$scratch/pedantic.log" 2>&1 || true
    check "appstreamcli validate --pedantic: only the id's capital" bash -c \
        "grep -E '^[EWIP]: ' '$scratch/pedantic.log' | grep -v ': cid-contains-uppercase-letter ' | { ! grep -q .; } &&
         grep -q 'Validation was successful' '$scratch/pedantic.log'"
    # With the network it fetches every address the metainfo names; where
    # there is no network it finds every one unreachable.
    if [[ -n $homepage ]] && ! getent hosts "$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$homepage")" >/dev/null; then
        echo "note: $homepage cannot be reached from here; appstreamcli validate with the network is not run"
    else
        check "appstreamcli validate (with the network)" appstreamcli validate "$metainfo"
    fi
    # A build configured with a web home names it and the screenshot under it.
    source_dir=$(realpath "$(dirname "$0")/../..")
    if cmake -S "$source_dir" -B "$scratch/with-home" -DQF_TESTS=OFF -DQF_BENCHMARKS=OFF \
        -DQF_HOMEPAGE=https://quarryfall.invalid/ >"$scratch/configure.log" 2>&1; then
        with_home="$scratch/with-home/packaging/$app.metainfo.xml"
        check "a configured web home is in the metainfo, with the screenshot under it" bash -c "
            grep -q '<url type=\"homepage\">https://quarryfall.invalid/</url>' '$with_home' &&
            grep -q '>https://quarryfall.invalid/screenshots/game.png</image>' '$with_home'"
        check "appstreamcli validate --no-net, with a web home" appstreamcli validate --no-net "$with_home"
    else
        cat "$scratch/configure.log"
        fail "configuring with a web home"
    fi
else
    echo "note: appstreamcli is not installed"
fi
if command -v man >/dev/null; then
    man --warnings -l "$prefix/share/man/man6/quarryfall.6.gz" >/dev/null 2>"$scratch/man.err" || true
    check "the manual page renders without warnings" test ! -s "$scratch/man.err"
fi
finish
