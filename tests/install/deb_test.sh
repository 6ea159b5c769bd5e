#!/usr/bin/env bash
# Builds the Debian package as `cpack -G DEB` does in the build directory
# (into a scratch directory here), then lists its contents and dependencies.
# lintian checks it when installed: no errors.
#
# A package names the maintainer configured with -DQF_MAINTAINER and no
# other address. A build that names none makes no package; this test then
# builds its scratch package for a maintainer at the reserved domain
# "invalid", which exists nowhere and is never shipped.
#
# usage: deb_test.sh BUILD_DIR
source "$(dirname "$0")/common.sh"

for tool in dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (dpkg-dev)"
done
maintainer=$(sed -n 's/^QF_MAINTAINER:STRING=//p' "$build_dir/CMakeCache.txt")
homepage=$(sed -n 's/^QF_HOMEPAGE:STRING=//p' "$build_dir/CMakeCache.txt")
cpack_deb() {  # CPACK OPTION...
    (cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake -B "$scratch/deb" "$@") >"$scratch/cpack.log" 2>&1
}
if [[ -z $maintainer ]]; then
    status=0
    cpack_deb || status=$?
    check "without a maintainer no package is made" test "$status" != 0
    check "and cpack says how to name one" grep -q 'QF_MAINTAINER' "$scratch/cpack.log"
    maintainer="Package Test <package-test@quarryfall.invalid>"
    cpack_deb -D "CPACK_DEBIAN_PACKAGE_MAINTAINER=$maintainer" || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; finish; }
else
    cpack_deb || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; finish; }
fi
deb=$(ls "$scratch"/deb/quarryfall_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Section Depends
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents"

for path in /usr/games/quarryfall /usr/share/games/quarryfall/quarfal.dat \
    /usr/share/applications/org.quarryfall.Quarryfall.desktop \
    /usr/share/metainfo/org.quarryfall.Quarryfall.metainfo.xml \
    /usr/share/icons/hicolor/16x16/apps/quarryfall.png /usr/share/icons/hicolor/256x256/apps/quarryfall.png \
    /usr/share/man/man6/quarryfall.6.gz /usr/share/doc/quarryfall/copyright /usr/share/doc/quarryfall/changelog.gz; do
    check "the package holds $path" grep -qx "$path" "$scratch/contents"
done
check "nothing outside /usr" bash -c "! grep -v '^/usr/' '$scratch/contents' | grep -qvx '/'"
check "section games" test "$(dpkg-deb -f "$deb" Section)" = games
check "the maintainer is the one named" test "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer"
check "the web home is the one configured" test "$(dpkg-deb -f "$deb" Homepage)" = "$homepage"
check "the changelog is signed by the maintainer" bash -c \
    "dpkg-deb --fsys-tarfile '$deb' | tar -xO ./usr/share/doc/quarryfall/changelog.gz | gzip -dc | grep -qF ' -- $maintainer  '"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
    check "depends on $library (from dpkg-shlibdeps)" grep -q "\\b$library (>= " <<<"$depends"
done

if command -v lintian >/dev/null; then
    lintian --allow-root "$deb" >"$scratch/lintian.log" 2>&1 || true
    cat "$scratch/lintian.log"
    check "lintian finds no errors" bash -c "! grep -q '^E: ' '$scratch/lintian.log'"
else
    echo "note: lintian is not installed"
fi
finish
