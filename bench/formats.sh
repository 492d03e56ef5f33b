#!/usr/bin/env bash
# dropshrink-cli --format webp|avif|jxl against cwebp, avifenc and cjxl at the setting the quality
# table gives, at q 50, 75 and 90 on photographs the table was not made from: bytes, Butteraugli
# 3-norm, wall time and peak memory, both sides on one thread, taking turns. A dropshrink-cli
# without --format measures the reference side alone.
# Usage: bench/formats.sh [rounds]   (default 3)
# Environment: CLI (a dropshrink-cli to measure instead of building one), BUILD_DIR (default build),
#   PHOTOS (how many of the test photographs, default 6).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
export LC_ALL=C.UTF-8

source bench/photos.sh
need_packages libjpeg-turbo-progs netpbm webp libavif-bin libjxl-tools libjxl-devtools time

if [ -z "${CLI:-}" ]; then
  bash tools/install-deps.sh
  build=${BUILD_DIR:-build}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
  nice -n 10 cmake --build "$build" --target dropshrink-cli >/dev/null
  CLI=$PWD/$build/cli/dropshrink-cli
fi
cli=$CLI
if ! "$cli" --help 2>&1 | grep -q -- --format; then
  echo "$cli has no --format: measuring the reference commands alone"
  cli=
fi

work=bench/work/calibration
mate_photos "$work/photos"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
nice -n 10 python3 bench/formats.py "$work" "$cli" engine/QualityCalibration.cpp "$rounds" \
  "${test_set[@]:0:${PHOTOS:-6}}"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
