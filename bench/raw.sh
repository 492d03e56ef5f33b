#!/usr/bin/env bash
# dropshrink-cli on a 24-megapixel camera RAW (a 6000 x 4000 Bayer DNG made by bench/MakeDng.cpp):
# the whole develop against --fit 1920, which develops at half size. The two take turns (A B A B);
# prints the median wall time and peak resident memory of each, and the ratio of their times.
# Usage: bench/raw.sh [rounds]   (default 5)
# Environment: BUILD_DIR (default build-bench-raw).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build=${BUILD_DIR:-build-bench-raw}
export LC_ALL=C.UTF-8

bash tools/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target dropshrink-cli >/dev/null
cli=$build/cli/dropshrink-cli

work=bench/work/raw
dng=$work/in/sensor24.dng
mkdir -p "$work/in" "$work/whole" "$work/fit"
if [ ! -f "$dng" ]; then
  g++ -std=c++20 -O2 -I. bench/MakeDng.cpp -ltiff -o "$work/MakeDng"
  "$work/MakeDng" "$dng.part" 6000 4000
  mv "$dng.part" "$dng"
fi

names=("whole develop" "--fit 1920 (half size)")
commands=("$cli --quiet -o $work/whole $dng" "$cli --quiet --fit 1920 -o $work/fit $dng")
# A pass not counted: warms the page cache and checks that both write their picture.
for k in "${!commands[@]}"; do sh -c "${commands[k]}" >/dev/null; done
printf '%-28s %s\n' whole "$(identify -format '%w x %h' "$work/whole/sensor24_压缩.jpg")" \
  fit "$(identify -format '%w x %h' "$work/fit/sensor24_压缩.jpg")"

wall=() peak=()
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 0; r < rounds; r++)); do
  for k in "${!commands[@]}"; do
    read -r w m < <(/usr/bin/time -f '%e %M' sh -c "${commands[k]} >/dev/null" 2>&1 | tail -n 1)
    wall[k]+="$w " peak[k]+="$m "
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { # numbers...
  printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, built from $(git describe --always --dirty)"
echo "bench/raw.sh $rounds; load average before $load_before, after $load_after"
printf '\n%-28s %9s %12s\n' run 'wall (s)' 'peak (MiB)'
# shellcheck disable=SC2086 # the samples are words
for k in "${!commands[@]}"; do
  printf '%-28s %9s %12s\n' "${names[k]}" "$(median ${wall[k]})" \
    "$(awk -v kb="$(median ${peak[k]})" 'BEGIN {printf "%.0f", kb / 1024}')"
done
# shellcheck disable=SC2086
awk -v a="$(median ${wall[1]})" -v b="$(median ${wall[0]})" \
  'BEGIN {printf "\nfit / whole wall time: %.2f\n", a / b}'
