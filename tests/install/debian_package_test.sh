#!/usr/bin/env bash
# The Debian source package, built as a Debian maintainer builds it: the
# source tree (its files as git knows them) copied into OUT_DIR beside an
# upstream tarball without debian/, then `dpkg-buildpackage -us -uc` there,
# which makes the source package and the binary one. Then:
#   - lintian -I -E --pedantic on the .changes: no tag at all, every one
#     either mended or overridden in debian/ with its reason;
#   - the program is built with dpkg-buildflags' hardening: fortified
#     functions, the stack protector, read-only relocations bound at start,
#     a position-independent executable;
#   - the package holds the game, its pictures, the desktop files and the
#     docs, and none of the developer's tools.
# Exits with 77 (skipped, said loudly) where the Debian tools are missing.
#
# usage: debian_package_test.sh OUT_DIR
set -euo pipefail

source_dir=$(realpath "$(dirname "$0")/../..")
out=$(realpath -m "$1")
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
check() {  # DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
for tool in dpkg-buildpackage dh lintian readelf; do
    if ! command -v "$tool" >/dev/null; then
        printf '\n!!!! SKIPPED: %s is missing (tools/install-deps.sh --tests installs it), so the Debian package is NOT built\n\n' "$tool"
        exit 77
    fi
done

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
upstream=${version%-*}
tree="$out/quarryfall-$upstream"
rm -rf "$out"
mkdir -p "$tree"
# The files of the source, as a fresh clone has them (and new ones not yet
# committed); without git, everything but the build directories.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$tree"
else
    tar -C "$source_dir" --exclude=./build --exclude='./build-*' -cf - . | tar -xf - -C "$tree"
fi
tar -C "$out" --exclude="quarryfall-$upstream/debian" --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime=@0 -cJf "$out/quarryfall_$upstream.orig.tar.xz" "quarryfall-$upstream"

echo "building quarryfall $version in $tree (log: $out/build.log)"
if ! (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1; then
    tail -n 40 "$out/build.log"
    echo "FAIL: dpkg-buildpackage -us -uc"
    exit 1
fi
changes=$(ls "$out"/quarryfall_"$version"_*.changes)
deb=$(ls "$out"/quarryfall_"$version"_*.deb)
echo "built: $(cd "$out" && ls ./*.dsc ./*.deb | tr '\n' ' ')"

# lintian: every tag it shows, at every level, is one to mend or explain.
lintian -I -E --pedantic --allow-root "$changes" >"$out/lintian.log" 2>&1 || true
cat "$out/lintian.log"
check "lintian -I -E --pedantic shows no tag" bash -c "! grep -Eq '^[EWIPX]: ' '$out/lintian.log'"

# The hardening, read off the program itself.
program="$tree/debian/quarryfall/usr/games/quarryfall"
readelf -W --dyn-syms "$program" >"$out/symbols"
readelf -W -l -d "$program" >"$out/headers"
check "fortified: the checked C library calls (_FORTIFY_SOURCE)" grep -Eq '__[a-z]+_chk@' "$out/symbols"
check "the stack protector" grep -q '__stack_chk_fail@' "$out/symbols"
check "relro: relocations read-only after start" grep -q 'GNU_RELRO' "$out/headers"
check "bindnow: every symbol bound at start" grep -Eq 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' "$out/headers"
check "a position-independent executable" grep -Eq 'FLAGS_1.*PIE' "$out/headers"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$out/contents"
for path in /usr/games/quarryfall /usr/share/games/quarryfall/quarfal.dat \
    /usr/share/applications/org.quarryfall.Quarryfall.desktop \
    /usr/share/metainfo/org.quarryfall.Quarryfall.metainfo.xml /usr/share/icons/hicolor/64x64/apps/quarryfall.png \
    /usr/share/man/man6/quarryfall.6.gz /usr/share/doc/quarryfall/copyright \
    /usr/share/doc/quarryfall/README.md.gz /usr/share/doc/quarryfall/NOT-BUGS.md.gz \
    /usr/share/doc/quarryfall/changelog.Debian.gz; do
    check "the package holds $path" grep -qx "$path" "$out/contents"
done
# Debian compresses the docs of 4 KiB and more.
check "the package holds the philosophy" grep -Eqx '/usr/share/doc/quarryfall/PHILOSOPHY.md(.gz)?' "$out/contents"
check "one program, the game" test "$(grep -c '^/usr/games/.' "$out/contents")" = 1
built=$(ls "$tree"/obj-*/)
for tool in quarryfall-headless window-timer bare-window pad-idle layer-link-engine; do
    check "no $tool is built" bash -c "! grep -qx '$tool' <<<'$built'"
done
check "no screenshot shipped" bash -c "! grep -q 'screenshot' '$out/contents'"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
