#!/usr/bin/env bash
# One quality, one look: for each JPEG quality, the WebP quality, AVIF quantizer and JPEG XL distance
# whose output has the JPEG's Butteraugli 3-norm distance, measured with Debian's reference commands
# at the writers' fixed settings on six of MATE's nature backgrounds, written into
# engine/QualityCalibration.cpp. `check` instead measures that table on the other six and on
# scikit-image's seven colour photographs at q 50, 75 and 90, with the default and the --smaller
# settings; `chroma` compares AVIF's bytes with 4:2:0 chroma against 4:4:4 at the JPEG's look.
# Usage: bench/calibrate.sh [calibrate|check|chroma]
# Environment: JOBS (scoring processes, default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-calibrate}
export LC_ALL=C.UTF-8

source bench/photos.sh
need_packages libjpeg-turbo-progs netpbm python3-skimage webp libavif-bin libjxl-tools libjxl-devtools

work=bench/work/calibration
mate_photos "$work/photos"
skimage_photos "$work/photos"

case $mode in
  calibrate)
    nice -n 10 python3 bench/calibration.py calibrate "$work" engine/QualityCalibration.cpp "${calibration_set[@]}"
    clang-format -i engine/QualityCalibration.cpp
    ;;
  check | chroma)
    for set in test_set skimage_set; do
      declare -n photos=$set
      echo "== ${set%_set}: ${photos[*]}"
      nice -n 10 python3 bench/calibration.py "$mode" "$work" engine/QualityCalibration.cpp "${photos[@]}"
    done
    ;;
  *)
    echo "usage: bench/calibrate.sh [calibrate|check|chroma]" >&2
    exit 2
    ;;
esac
