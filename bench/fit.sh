#!/usr/bin/env bash
# dropshrink-cli --fit 1920 against vipsthumbnail -s 1920 and ImageMagick's convert -thumbnail
# 1920x1920, all writing quality 75 with optimised Huffman tables, on the 12-megapixel photo-like
# JPEG of compare.sh. The tools take turns, one further along each round; prints the median wall
# and CPU time of each and its wall ratio to vipsthumbnail's in the same run. See bench/README.md.
# Usage: bench/fit.sh [rounds]   (default 9)
# Environment: BUILD_DIR (default build-bench-fit).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}
build=${BUILD_DIR:-build-bench-fit}
export LC_ALL=C.UTF-8 # a decimal point in every number printed or parsed
convert=/usr/bin/convert

bash tools/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target dropshrink-cli >/dev/null
cli=$build/cli/dropshrink-cli

# The picture compare.sh makes, made the same way when it is not there yet.
photo=bench/work/compare/in/photo.jpg
if [ ! -f "$photo" ]; then
  mkdir -p "${photo%/*}"
  "$convert" -seed 42 -size 4000x3000 plasma:fractal -blur 0x1.2 -quality 92 "JPEG:$photo.part"
  mv "$photo.part" "$photo"
fi
out=$PWD/bench/work/fit # vipsthumbnail takes a relative -o from its source's folder
mkdir -p "$out"/{ours,vips,im}

tools=("dropshrink-cli --fit 1920" "vipsthumbnail -s 1920" "convert -thumbnail 1920x1920")
commands=(
  "$cli --quiet --fit 1920 -o $out/ours $photo"
  "vipsthumbnail $photo -s 1920 -o $out/vips/%s.jpg[Q=75,optimize_coding]"
  "$convert $photo -thumbnail 1920x1920 -quality 75 -define jpeg:optimize-coding=true $out/im/photo.jpg"
)
# A pass not counted: warms the page cache and checks that every tool writes its picture.
for k in "${!commands[@]}"; do sh -c "${commands[k]}" >/dev/null; done
for f in "$out/ours/photo_压缩.jpg" "$out/vips/photo.jpg" "$out/im/photo.jpg"; do
  printf '%-40s %s\n' "$f" "$(identify -format '%w x %h' "$f")"
done
echo "PSNR of ours against vipsthumbnail's: $(compare -metric PSNR "$out/ours/photo_压缩.jpg" \
  "$out/vips/photo.jpg" null: 2>&1) dB"

TIMEFORMAT='%3R %3U %3S'
wall=() cpu=()
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
n=${#commands[@]}
for ((r = 0; r < rounds; r++)); do
  for ((j = 0; j < n; j++)); do
    k=$(((j + r) % n))
    t=$( { time sh -c "${commands[k]}" >/dev/null; } 2>&1)
    read -r w u s <<<"$t"
    w=${w/./} u=${u/./} s=${s/./}
    wall[k]+="$((10#$w)) " cpu[k]+="$((10#$u + 10#$s)) "
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { # milliseconds...
  printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, built from $(git describe --always --dirty)"
echo "bench/fit.sh $rounds; load average before $load_before, after $load_after"
printf '\n%-30s %9s %9s %s\n' tool wall CPU "wall / vipsthumbnail"
# shellcheck disable=SC2086 # the samples are words
reference=$(median ${wall[1]})
for k in "${!commands[@]}"; do
  # shellcheck disable=SC2086
  w=$(median ${wall[k]}) c=$(median ${cpu[k]})
  awk -v t="${tools[k]}" -v w="$w" -v c="$c" -v r="$reference" \
    'BEGIN {printf "%-30s %7.3f s %7.3f s %.2f\n", t, w / 1000, c / 1000, w / r}'
done
