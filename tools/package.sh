#!/usr/bin/env bash
# Builds the Debian package dropshrink_<version>_<arch>.deb into the top folder: both programs
# in a Release build with Debian's hardening flags (tools/package-config.sh), packed by CPack
# from the install rules. Its Depends line is computed by dpkg-shlibdeps.
# Prints the package's path last.
#
# usage: package.sh [BUILD_DIR]
# Without BUILD_DIR the build is build-package/, of its own and without tests. With it, that
# build is reused (tools/test.sh passes its Release build): it is configured with the package's
# arguments, which changes nothing in a build already made with them, and keeps its own options.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
source tools/package-config.sh

if [ $# -eq 0 ]; then
  build=build-package
  cmake -S . -B "$build" "${package_config[@]}" -DDROPSHRINK_TESTS=OFF >/dev/null
else
  build=$1
  cmake -S . -B "$build" "${package_config[@]}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target dropshrink dropshrink-cli

rm -rf "$build/package"
(cd "$build" && cpack -B package >/dev/null)
debs=("$build"/package/dropshrink_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one package, CPack made: ${debs[*]}" >&2; exit 1; }
rm -f dropshrink_*.deb
mv "${debs[0]}" .
echo "$PWD/$(basename "${debs[0]}")"
