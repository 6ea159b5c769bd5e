#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing:
# the compilers, CMake, the libraries, GoogleTest and Google Benchmark. With
# --tests also clang with its sanitizer and libFuzzer runtimes, which the
# sanitizer build and the fuzz targets of ./test.sh need, and LLVM, whose
# symbolizer puts names and lines into a sanitizer's report; and what the
# tests of the installed game use: the validators of its desktop entry and
# metainfo, dpkg-dev for the Debian package, lintian, Xvfb, xdotool and xprop.
# With --web (and with --tests) also emscripten, which builds the game for the
# browser, and Python, whose standard web server serves it; the tests add
# Chromium, in which the browser tests run, and npm, which installs the
# library that drives it (a machine whose Node.js already brings npm keeps
# its own).
set -euo pipefail
packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev)
[[ ${1:-} == --tests || ${1:-} == --web ]] && packages+=(emscripten python3)
[[ ${1:-} == --tests ]] && packages+=(clang libclang-rt-dev llvm
  desktop-file-utils appstream dpkg-dev lintian man-db xvfb xauth xdotool x11-utils chromium)
[[ ${1:-} == --tests ]] && ! command -v npm >/dev/null && packages+=(npm)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
