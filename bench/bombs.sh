#!/usr/bin/env bash
# Peak resident memory and time of dropshrink-cli on huge legal pictures that are small files: a
# 16383 x 16383 lossy WebP of one colour, a 16000 x 16000 PNG and a 65500 x 8000 PNG (both flat,
# so deflate packs them a thousandfold), and five 16000 x 16000 deflate TIFFs: four that libtiff
# reads through its RGBA interface, a palette one and a 16-bit RGB one in strips of a row and the
# same two in a single strip, and an 8-bit RGB one in a single strip; each as it is and with
# --fit 1920. Each binary given runs
# once a round, in turn (A B A B), under /usr/bin/time; prints the median peak resident set size
# (time -v's Maximum resident set size), wall time and CPU time of each binary on each picture.
# See bench/README.md.
# Usage: bench/bombs.sh [rounds] [cli ...]   (default 3 rounds, build/cli/dropshrink-cli)
# Environment: BUILD_DIR (default build), used when no cli is given; PICTURES, the pictures to
# run (default all: square.webp square.png wide.png palette.tiff rgb16.tiff palette-strip.tiff
# rgb16-strip.tiff strip.tiff).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
shift || true
export LC_ALL=C.UTF-8 # a decimal point in every number printed or parsed

if [ $# -eq 0 ]; then
  build=${BUILD_DIR:-build}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target dropshrink-cli >/dev/null
  set -- "$build/cli/dropshrink-cli"
fi
for tool in ppmmake pnmtopng pnmtotiff pamdepth cwebp bc /usr/bin/time; do
  command -v "$tool" >/dev/null || {
    echo "needs $tool (netpbm, webp, bc, time)" >&2
    exit 1
  }
done

work=bench/work/bombs
mkdir -p "$work/in" "$work/out"
# ppmmake writes the raw picture to the pipe; only the packed PNG reaches the disk.
make_png() {
  [ -f "$work/in/$1" ] && return
  ppmmake rgb:40/80/c0 "$2" "$3" | pnmtopng -compression 9 >"$work/in/$1.part"
  mv "$work/in/$1.part" "$work/in/$1"
}
make_png square.png 16000 16000
make_png wide.png 65500 8000
if [ ! -f "$work/in/square.webp" ]; then
  ppmmake rgb:40/80/c0 16383 16383 | pnmtopng -compression 1 >"$work/in/webp-source.png"
  cwebp -quiet -q 75 "$work/in/webp-source.png" -o "$work/in/square.webp.part"
  rm "$work/in/webp-source.png"
  mv "$work/in/square.webp.part" "$work/in/square.webp"
fi
# One colour makes pnmtotiff write a palette unless told -truecolor; a maxval of 65535 gives 16-bit
# samples. Its strips are a row each, as libtiff's default strip size gives for rows this long.
make_tiff() {
  [ -f "$work/in/$1" ] && return
  ppmmake rgb:40/80/c0 16000 16000 | pamdepth "$2" |
    pnmtotiff -flate "${@:3}" -output "$work/in/$1.part" 2>/dev/null
  mv "$work/in/$1.part" "$work/in/$1"
}
make_tiff palette.tiff 255
make_tiff rgb16.tiff 65535 -truecolor
make_tiff palette-strip.tiff 255 -rowsperstrip 16000
make_tiff rgb16-strip.tiff 65535 -truecolor -rowsperstrip 16000
make_tiff strip.tiff 255 -truecolor -rowsperstrip 16000
ls -l "$work/in"
pictures=${PICTURES:-square.webp square.png wide.png palette.tiff rgb16.tiff palette-strip.tiff
rgb16-strip.tiff strip.tiff}

results=$work/results.txt
: >"$results"
for round in $(seq "$rounds"); do
  # shellcheck disable=SC2086 # one word a picture
  for picture in $pictures; do
    for fit in "" "--fit 1920"; do
      for cli in "$@"; do
        rm -f "$work/out/"*
        # shellcheck disable=SC2086 # --fit and its size are two words
        /usr/bin/time -f '%M %e %U %S' -o "$work/time.log" "$cli" --quiet $fit -o "$work/out" \
          "$work/in/$picture" >/dev/null
        read -r rss wall user sys <"$work/time.log"
        cpu=$(echo "$user + $sys" | bc)
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$cli" "$picture" "${fit:-whole}" "$rss" "$wall" "$cpu" \
          >>"$results"
      done
    done
  done
  echo "round $round done" >&2
done

# The median of the numbers on standard input.
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

printf '%-40s %-12s %-11s %8s %8s %8s\n' binary picture mode "peak MB" "wall s" "CPU s"
cut -f1-3 "$results" | sort -u | while IFS=$'\t' read -r cli picture mode; do
  rows=$(awk -F'\t' -v c="$cli" -v p="$picture" -v m="$mode" '$1 == c && $2 == p && $3 == m' "$results")
  rss=$(cut -f4 <<<"$rows" | median)
  wall=$(cut -f5 <<<"$rows" | median)
  cpu=$(cut -f6 <<<"$rows" | median)
  printf '%-40s %-12s %-11s %8d %8.2f %8.2f\n' "$cli" "$picture" "$mode" $((rss / 1024)) "$wall" "$cpu"
done
