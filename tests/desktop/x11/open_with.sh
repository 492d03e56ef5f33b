#!/usr/bin/env bash
# One window for Open With, on an X server of its own, driven by xdotool: a second
# `dropshrink FILE` hands its file to the running window and exits 0, leaving one process, whose
# output is written and whose status then shows what was saved (judged against ImageMagick's
# composition of the pieces in resources/) and whose standard error carries the summary line.
# During a batch a further drop and two `dropshrink FILE` launched together wait: the launchers
# exit 0 at once, and once the batch has ended the waiting files are converted, byte for byte as
# dropshrink-cli writes them. A window killed with SIGKILL leaves its socket behind; the next
# `dropshrink FILE` opens a window of its own all the same. A launch on a second X display opens
# a window there; a runtime folder too long for a socket's address still finds the running window
# at once. Every wait has a deadline.
#
# usage: open_with.sh DROPSHRINK DRAG_SOURCE CLI SAMPLES RESOURCES ARTEFACTS
# Exits 77 (skipped) when a tool it needs is missing; tools/install-deps.sh installs them.
set -euo pipefail

if [ $# -ne 6 ]; then
  echo "usage: open_with.sh DROPSHRINK DRAG_SOURCE CLI SAMPLES RESOURCES ARTEFACTS" >&2
  exit 2
fi
dropshrink=$1 drag_source=$2 cli=$3 samples=$4 resources=$5 artefacts=$6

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

# 3. During a batch a further drop and two dropshrink FILE launched together wait: the
# launchers exit 0 at once, and the window says how many wait. Nothing the batch held is lost;
# once it has ended the waiting files are converted as a batch of their own, into a folder asked
# for them, byte for byte as dropshrink-cli writes them.
convert -size 2000x1500 -seed 7 plasma:fractal -resize '4000x3000!' ppm:- |
  cjpeg -quality 90 >"$work/photos/big 01.jpg"
for i in $(seq -w 2 60); do cp "$work/photos/big 01.jpg" "$work/photos/big $i.jpg"; done
mkdir -p "$work/out 2" "$work/out 3" "$work/late"
for name in late first; do cp "$samples/colour-jpeg.jpg" "$work/late/$name.jpg"; done
cp "$samples/palette-png.png" "$work/late/second.png"
"$drag_source" "$source_x" "$source_y" "$work/late/late.jpg" >"$work/source.log" 2>&1 &
source=$!
started+=("$source")
wait_until 20 "drag source on screen" has_window_of_size "$source" 120x80
"$dropshrink" "$work/photos" >"$work/batch.log" 2>&1 ||
  fail "handing over the folder failed: $(cat "$work/batch.log")"
choose_folder "$work/out 2"
first_output() { [ -n "$(find "$work/out 2" -name '*_压缩.jpg' -print -quit)" ]; }
wait_until 30 "the batch's first output" first_output
drag_and_drop "$work/source.log"
timeout 10 "$dropshrink" "$work/late/first.jpg" >"$work/first.log" 2>&1 &
first=$!
timeout 10 "$dropshrink" "$work/late/second.png" >"$work/second.log" 2>&1 &
second=$!
wait "$first" || fail "the first hand-over during a batch ended with $?, not 0"
wait "$second" || fail "the second hand-over during a batch ended with $?, not 0"
if [ -s "$work/first.log" ] || [ -s "$work/second.log" ]; then
  fail "the hand-overs said: $(cat "$work/first.log" "$work/second.log")"
fi
grep -q '^61 converted' "$work/window.log" && fail "the batch ended before the hand-overs: too fast"
[ "$(running_count)" -eq 1 ] || fail "$(running_count) dropshrink processes run, not one"
wait_until 180 "the end of the batch" grep -q '^61 converted' "$work/window.log"
[ "$(find "$work/out 2" -name '*_压缩.jpg' | wc -l)" -eq 61 ] || fail "the batch lost files"
choose_folder "$work/out 3"
wait_until 60 "the waiting files' batch" grep -q '^3 converted' "$work/window.log"
for name in late.jpg first.jpg second.png; do
  rm -rf "$work/cli" && mkdir -p "$work/cli"
  "$cli" --quiet -o "$work/cli" "$work/late/$name" || fail "dropshrink-cli $name failed"
  output="${name%.*}_压缩.jpg"
  cmp -s "$work/out 3/$output" "$work/cli/$output" || fail "$output differs from dropshrink-cli's"
done
[ "$(find "$work/out 2" -name '*_压缩.jpg' | wc -l)" -eq 61 ] || fail "waiting files went astray"
echo "during a batch: a drop and two hand-overs waited, then converted as dropshrink-cli does"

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

# 5. A launch on a second X display opens a window there, beside the first display's window.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display2" \
  2>"$work/xvfb2.log" &
started+=($!)
second_display_known() { [ -n "$(tr -dc 0-9 <"$work/display2" 2>/dev/null)" ]; }
wait_until 20 "display number from the second Xvfb" second_display_known
display2=":$(tr -dc 0-9 <"$work/display2")"
DISPLAY=$display2 "$dropshrink" >"$work/display2.log" 2>&1 &
app2=$!
started+=("$app2")
on_display2() { DISPLAY=$display2 has_window_of_size "$app2" "$main_size"; }
wait_until 20 "MainWindow on the second display" on_display2
has_window_of_size "$app" "$main_size" || fail "the first display's window is gone"
[ "$(running_count)" -eq 2 ] || fail "$(running_count) dropshrink processes run, not two"
kill "$app2"
wait "$app2" 2>/dev/null || true
echo "a launch on a second display opened a window of its own there"

# 6. A runtime folder whose socket path is too long for a socket's address: the running window
# is found, and the hand-over is taken at once, not after a wait.
kill "$app"
wait "$app" 2>/dev/null || true
long="$work/runtime-$(printf 'x%.0s' $(seq 120))"
mkdir -m 700 "$long"
XDG_RUNTIME_DIR=$long "$dropshrink" >"$work/long.log" 2>&1 &
app=$!
started+=("$app")
wait_until 20 "MainWindow on screen" has_window_of_size "$app" "$main_size"
mkdir -p "$work/out 4"
start=$SECONDS
XDG_RUNTIME_DIR=$long timeout 30 "$dropshrink" "$work/late/late.jpg" >"$work/long-hand.log" 2>&1 ||
  fail "the hand-over with a long runtime folder failed: $(cat "$work/long-hand.log")"
[ $((SECONDS - start)) -lt 5 ] || fail "the hand-over took $((SECONDS - start)) s"
choose_folder "$work/out 4"
wait_until 30 "the output through the long runtime folder" test -s "$work/out 4/late_压缩.jpg"
[ "$(running_count)" -eq 1 ] || fail "$(running_count) dropshrink processes run, not one"
echo "a runtime folder too long for a socket: the hand-over reached the running window at once"

# 7. 20,000 paths in one hand-over: taken whole by the one window, none lost, no second window.
# The files do not exist: each is named on standard error as not converted.
mapfile -t many < <(seq -f "$work/gone/%05g gone.jpg" 0 19999)
XDG_RUNTIME_DIR=$long timeout 30 "$dropshrink" "${many[@]}" >"$work/many.log" 2>&1 ||
  fail "handing over 20,000 paths failed: $(cat "$work/many.log")"
mkdir -p "$work/out 5"
choose_folder "$work/out 5"
wait_until 60 "the last of 20,000 paths named by the window" grep -qF "19999 gone.jpg" \
  "$work/long.log"
[ "$(grep -c " gone\.jpg" "$work/long.log")" -ge 20000 ] || fail "paths were lost on the way"
[ "$(running_count)" -eq 1 ] || fail "$(running_count) dropshrink processes run, not one"
echo "20,000 paths handed over: all reached the running window"
