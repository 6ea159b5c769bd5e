#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing:
# for playing, the compilers, CMake, Ninja and the libraries of the game.
# With --bench also Google Benchmark. With --tests also GoogleTest and
# Google Benchmark, clang with its sanitizer and libFuzzer runtimes, which the
# sanitizer build and the fuzz targets of ./test.sh need, LLVM, whose
# symbolizer puts names and lines into a sanitizer's report, clang-format,
# which checks the sources' format; and what the
# tests of the installed game use: the validators of its desktop entry and
# metainfo, dpkg-dev and debhelper for the Debian packages, lintian, Xvfb,
# xdotool and xprop.
# With --board (and with --tests) also the libraries of the score board's
# server: libmicrohttpd, SQLite, libpq, OpenSSL's libcrypto, libcurl and
# nlohmann-json; the tests add PostgreSQL, which they start themselves.
# With --web (and with --tests) also emscripten, which builds the game for the
# browser; the tests add Chromium, in which the browser tests run, and npm,
# which installs the library that drives it (a machine whose Node.js already
# brings npm keeps its own).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libxext-dev libpng-dev)
[[ ${1:-} == --bench || ${1:-} == --tests ]] && packages+=(libbenchmark-dev)
[[ ${1:-} == --tests || ${1:-} == --web ]] && packages+=(emscripten)
[[ ${1:-} == --tests || ${1:-} == --board ]] && packages+=(libmicrohttpd-dev libsqlite3-dev libpq-dev libssl-dev
  libcurl4-openssl-dev nlohmann-json3-dev)
[[ ${1:-} == --tests ]] && packages+=(postgresql)
[[ ${1:-} == --tests ]] && packages+=(libgtest-dev libgmock-dev clang libclang-rt-dev llvm clang-format
  desktop-file-utils appstream dpkg-dev debhelper lintian man-db xvfb xauth xdotool x11-utils chromium)
[[ ${1:-} == --tests ]] && ! command -v npm >/dev/null && packages+=(npm)
# One look at the package database for all of them.
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null | awk '$1 == "ii" {print $2}' || true)
missing=()
for package in "${packages[@]}"; do
  grep -qx "$package" <<<"$installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
