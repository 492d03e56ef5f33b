#!/usr/bin/env bash
# One window for Open With, on an X server of its own, driven by xdotool: a second
# `dropshrink FILE` hands its file to the running window and exits 0, leaving one process, whose
# output is written and whose status then shows what was saved (judged against ImageMagick's
# composition of the pieces in resources/) and whose standard error carries the summary line.
# During a batch a further `dropshrink FILE` and a further drop are refused, said on standard
# error and in the window, and nothing is lost silently. A window killed with SIGKILL leaves its
# socket behind; the next `dropshrink FILE` opens a window of its own all the same. Every wait has
# a deadline.
#
# usage: open_with.sh DROPSHRINK DRAG_SOURCE SAMPLES RESOURCES ARTEFACTS
# Exits 77 (skipped) when a tool it needs is missing; tools/install-deps.sh installs them.
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: open_with.sh DROPSHRINK DRAG_SOURCE SAMPLES RESOURCES ARTEFACTS" >&2
  exit 2
fi
dropshrink=$1 drag_source=$2 samples=$3 resources=$4 artefacts=$5

for tool in Xvfb xdotool import convert compare djpeg cjpeg; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

readonly main_x=50 main_y=50 main_size=400x100
readonly parking=(1000 740)
readonly source_x=600 source_y=400

work=$(mktemp -d)
failure_shot=x11-open-with-failure.png
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# dropshrink processes of this test still running.
running_count() {
  local count=0 pid
  for pid in $(pgrep -x dropshrink 2>/dev/null); do
    [ "$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -c "^HOME=$HOME\$")" -eq 1 ] &&
      ! exited "$pid" && count=$((count + 1))
  done
  echo "$count"
}

# short_size BYTES: the window's way of writing a size, worked out here on its own.
short_size() {
  awk -v b="$1" 'BEGIN {
    if (b < 1000) { printf "%d B", b; exit }
    split("KB MB GB", units, " ")
    unit = 1024; i = 1
    tenths = int((b * 10 + unit / 2) / unit)
    while (tenths >= 10000 && i < 3) { unit *= 1024; i++; tenths = int((b * 10 + unit / 2) / unit) }
    printf "%d.%d %s", int(tenths / 10), tenths % 10, units[i]
  }'
}

# pieces TEXT: the resources' piece names that write TEXT, one a line.
pieces() {
  local word c i
  for word in $1; do
    case $word in
      shrunk:) echo ShrunkWord ;;
      '->') echo ArrowGlyph ;;
      B | KB | MB | GB) echo "${word}Unit" ;;
      *)
        for ((i = 0; i < ${#word}; i++)); do
          c=${word:i:1}
          if [ "$c" = . ]; then echo DotGlyph; else echo "Digit${c}Glyph"; fi
        done
        ;;
    esac
  done
}

# line_reference SCALE TOP PIECE...: convert arguments that lay the pieces as the window does:
# side by side 2 pixels apart, scaled by SCALE (or less, to fit 368 pixels), centred across 400.
line_reference() {
  local scale=$1 top=$2
  shift 2
  local files=() width=-2 height=0 w h piece
  for piece in "$@"; do
    files+=("$resources/$piece.png")
    read -r w h < <(identify -format '%w %h\n' "$resources/$piece.png")
    width=$((width + w + 2)) height=$((h > height ? h : height))
  done
  read -r w h < <(awk -v s="$scale" -v w="$width" -v h="$height" 'BEGIN {
    f = s; if (368 / w < f) f = 368 / w
    rw = int(w * f + 0.5); rh = int(h * f + 0.5); print (rw < 1 ? 1 : rw), (rh < 1 ? 1 : rh) }')
  line_args=(\( "${files[@]}" -background none -gravity west -splice 2x0 +append -chop 2x0
    +repage -resize "${w}x${h}!" \) -gravity northwest -geometry "+$(((400 - w) / 2))+$top"
    -composite)
}

# expected_status OUT BASE LINE_ARGS...: the skin stretched to the window, BASE over it, then the
# line, over black as X shows it without a compositing manager.
expected_status() {
  local out=$1 base=$2
  shift 2
  convert "$resources/SkinPicture.png" -resize "${main_size}!" "$base" -composite "$@" \
    -background black -flatten -alpha off "$out"
}

# band_psnr SCREEN REFERENCE GEOMETRY: PSNR of the band of MainWindow against the reference.
band_psnr() {
  convert "$1" -crop "${main_size}+$main_x+$main_y" +repage -crop "$3" +repage "$work/band.png"
  convert "$2" -crop "$3" +repage "$work/band-ref.png"
  local psnr
  psnr=$(compare -metric PSNR "$work/band.png" "$work/band-ref.png" null: 2>&1 || true)
  [ "$psnr" = inf ] && psnr=99
  echo "$psnr"
}
# shows BAND REFERENCE WHAT: the screen's band is the reference's, at 22 dB or more.
shows() {
  import -window root "$work/screen.png" 2>/dev/null || return 1
  local psnr
  psnr=$(band_psnr "$work/screen.png" "$2" "$1")
  last_look="$3: ${psnr} dB"
  awk -v p="$psnr" 'BEGIN { exit !(p + 0 >= 22) }'
}

start_x_server
xdotool mousemove "${parking[@]}"

# 1. A window runs; a second dropshrink with a relative path hands it over and exits 0.
"$dropshrink" >"$work/window.log" 2>&1 &
app=$!
started+=("$app")
wait_until 20 "MainWindow on screen" has_window_of_size "$app" "$main_size"
mkdir -p "$work/photos" "$work/out 1"
cp "$samples/colour-jpeg.jpg" "$work/photos/旅行 1.jpg"
(cd "$work/photos" && timeout 30 "$dropshrink" "旅行 1.jpg" >"$work/second.log" 2>&1) ||
  fail "the second dropshrink did not exit 0: $(cat "$work/second.log")"
[ ! -s "$work/second.log" ] || fail "the second dropshrink said: $(cat "$work/second.log")"
choose_folder "$work/out 1"
output="$work/out 1/旅行 1_压缩.jpg"
wait_until 30 "the handed-over file's output" test -s "$output"
djpeg -rgb "$work/photos/旅行 1.jpg" | cjpeg -quality 75 -optimize >"$work/reference.jpg"
cmp -s "$output" "$work/reference.jpg" || fail "the output differs from djpeg | cjpeg's"
[ "$(running_count)" -eq 1 ] || fail "$(running_count) dropshrink processes run, not one"
echo "Open With on a running window: handed over, the second exited 0, one process, output written"

# 2. What was saved, under "All Done!" and then under the drag hint until the next drop, and the
# summary line on standard error.
before=$(stat -c %s "$work/photos/旅行 1.jpg") after=$(stat -c %s "$output")
text="1 shrunk: $(short_size "$before") -> $(short_size "$after")"
mapfile -t line < <(pieces "$text")
line_reference 0.5 72 "${line[@]}"
expected_status "$work/hint-sizes.png" "$resources/DragHintPicture.png" "${line_args[@]}"
# The drag hint's band and the sizes line: rows 32 to 92 of the window.
wait_until 20 "the sizes \"$text\" under the drag hint" shows 360x60+20+32 \
  "$work/hint-sizes.png" "drag hint and sizes"
cp "$work/screen.png" "$artefacts/x11-sizes.png"
summary="1 converted, 0 failed, 0 skipped; $before bytes before, $after bytes after"
wait_until 10 "the summary line on standard error" grep -qxF "$summary" "$work/window.log"
echo "status with sizes: \"$text\", as ImageMagick draws it; summary on standard error"

# 3. During a batch a further drop and a further dropshrink FILE are refused: the window says so,
# and standard error; the second dropshrink ends with status 1 and the reason. Nothing the batch
# held is lost, and nothing refused is converted.
convert -size 2000x1500 -seed 7 plasma:fractal -resize '4000x3000!' ppm:- |
  cjpeg -quality 90 >"$work/photos/big 01.jpg"
for i in $(seq -w 2 60); do cp "$work/photos/big 01.jpg" "$work/photos/big $i.jpg"; done
mkdir -p "$work/out 2" "$work/late"
cp "$samples/colour-jpeg.jpg" "$work/late/late.jpg"
"$drag_source" "$source_x" "$source_y" "$work/late/late.jpg" >"$work/source.log" 2>&1 &
source=$!
started+=("$source")
wait_until 20 "drag source on screen" has_window_of_size "$source" 120x80
"$dropshrink" "$work/photos" >"$work/batch.log" 2>&1 ||
  fail "handing over the folder failed: $(cat "$work/batch.log")"
choose_folder "$work/out 2"
first_output() { [ -n "$(find "$work/out 2" -name '*_压缩.jpg' -print -quit)" ]; }
wait_until 30 "the batch's first output" first_output
line_reference 1.0 82 BusyText
expected_status "$work/busy.png" "$resources/LoadingPicture.png" "${line_args[@]}"
drag_and_drop "$work/source.log"
wait_until 10 "the drop's refusal on standard error" grep -qxF \
  "dropshrink: not taken, a drop is under way: $work/late/late.jpg" "$work/window.log"
wait_until 5 "the busy line on MainWindow" shows 360x18+20+82 "$work/busy.png" "busy band"
cp "$work/screen.png" "$artefacts/x11-busy.png"
refused=0
timeout 30 "$dropshrink" "$work/late/late.jpg" >"$work/refused.log" 2>&1 || refused=$?
[ "$refused" -eq 1 ] || fail "a hand-over during a batch ended with $refused, not 1"
grep -qF "the running window did not take the paths: the window is busy" "$work/refused.log" ||
  fail "the refused hand-over said: $(cat "$work/refused.log")"
[ "$(grep -c "not taken, a drop is under way: $work/late/late.jpg" "$work/window.log")" -eq 2 ] ||
  fail "the window did not note the refused hand-over"
wait_until 180 "the end of the batch" grep -q '^61 converted' "$work/window.log"
[ ! -e "$work/out 2/late_压缩.jpg" ] || fail "a refused file was converted"
[ "$(find "$work/out 2" -name '*_压缩.jpg' | wc -l)" -eq 61 ] || fail "the batch lost files"
echo "during a batch: a drop and dropshrink FILE refused, said in the window and on standard error"

# 4. SIGKILL leaves the socket behind; the next dropshrink FILE opens a window of its own.
kill -KILL "$app"
wait "$app" 2>/dev/null || true
socket=$(find "$XDG_RUNTIME_DIR" -type s | head -n 1)
[ -n "$socket" ] || fail "no socket left behind by the killed window to test with"
"$dropshrink" "$work/late/late.jpg" >"$work/after-kill.log" 2>&1 &
app=$!
started+=("$app")
mkdir -p "$work/out 3"
choose_folder "$work/out 3"
wait_until 30 "the output of the new window" test -s "$work/out 3/late_压缩.jpg"
[ "$(running_count)" -eq 1 ] || fail "$(running_count) dropshrink processes run, not one"
echo "a killed window's socket: the next dropshrink opened a window of its own and converted"
