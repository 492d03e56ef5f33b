#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest: once in a
# normal build and once with AddressSanitizer and UndefinedBehaviorSanitizer; then builds the
# Debian package and tests it installed on a clean root (tests/package/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDROPSHRINK_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The Debian package: its contents, and installed on a clean Debian 12 root.
bash tests/package/run.sh
