#!/usr/bin/env bash
# Installs what is missing, checks the C++ files' formatting, builds and runs every test through
# CTest: once in the Release build the package is made from (warnings are errors there) and once
# with AddressSanitizer and UndefinedBehaviorSanitizer; then packs that Release build as the
# Debian package and tests it installed on a clean root (tests/package/run.sh).
# Prints each phase's time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
source tools/package-config.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# phase NAME COMMAND...: runs the command, then prints how long it took.
phase() {
  local name=$1 started=$SECONDS
  shift
  "$@"
  echo "phase $name: $((SECONDS - started)) s"
}

# configure_and_build DIR CMAKE_ARGUMENT...: configures the build quietly and builds it.
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

# First, as it takes seconds and the builds take minutes.
phase formatting bash tools/check-format.sh

phase "configure+build Release" \
  configure_and_build build "${package_config[@]}" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
phase "ctest Release" ctest --test-dir build --output-on-failure -j"$jobs"

phase "configure+build sanitizer" \
  configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDROPSHRINK_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  phase "ctest sanitizer" ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The Debian package from the Release build above: its contents, and installed on a clean
# Debian 12 root.
phase package bash tests/package/run.sh build
