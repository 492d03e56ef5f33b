#!/usr/bin/env bash
# Builds the Debian package dropshrink_<version>_<arch>.deb into the top folder: both programs
# in a Release build of their own (build-package/, no tests), with Debian's hardening flags,
# packed by CPack from the install rules. Its Depends line is computed by dpkg-shlibdeps.
# Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

build=build-package
# The flags Debian builds its own packages with: stack protector, fortified functions,
# read-only relocations bound at start-up.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDROPSHRINK_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target dropshrink dropshrink-cli

rm -rf "$build/package"
(cd "$build" && cpack -B package >/dev/null)
debs=("$build"/package/dropshrink_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one package, CPack made: ${debs[*]}" >&2; exit 1; }
rm -f dropshrink_*.deb
mv "${debs[0]}" .
echo "$PWD/$(basename "${debs[0]}")"
