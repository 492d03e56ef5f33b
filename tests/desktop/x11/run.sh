#!/usr/bin/env bash
# The real dropshrink on an X server of its own, driven by xdotool as a user would: the window
# and its pixels, Help and its OK, a drop of a folder and one of two files from a Qt drag source
# with the destination typed into the folder dialog, and X. Every wait has a deadline.
#
# usage: run.sh DROPSHRINK DRAG_SOURCE COMPOSE_MAIN_WINDOW SAMPLES ARTEFACTS
# Exits 77 (skipped) when a tool it needs is missing; tools/install-deps.sh installs them.
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: run.sh DROPSHRINK DRAG_SOURCE COMPOSE_MAIN_WINDOW SAMPLES ARTEFACTS" >&2
  exit 2
fi
dropshrink=$1 drag_source=$2 compose=$3 samples=$4 artefacts=$5
pictures_dir=$(cd "$(dirname "$0")/../../../resources" && pwd)

for tool in Xvfb xdotool xclip import convert compare djpeg cjpeg heif-convert dwebp pngtopnm; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

# Where the program puts its windows, and the click areas in window coordinates.
readonly main_x=50 main_y=50 main_size=400x100 help_size=461x100
readonly help_label=(40 10) ok_label=(215 70) close_label=(379 10)
# HelpWindow opens under MainWindow, 8 pixels apart: its place relative to MainWindow's.
readonly help_dy=108
# Somewhere no window of the test lies, so that no tooltip covers what is looked at.
readonly parking=(1000 740)
readonly source_x=600 source_y=400

work=$(mktemp -d)
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# expect_window_at PID SIZE X Y WHAT: exactly one such window, at (X, Y).
expect_window_at() {
  local pid=$1 size=$2 x=$3 y=$4 what=$5
  local ids
  ids=$(windows_of_size "$pid" "$size")
  [ "$(wc -w <<<"$ids")" -eq 1 ] || fail "expected one $what of $size, found: ${ids:-none}"
  local shown_x shown_y _
  read -r shown_x shown_y _ < <(geometry "$ids")
  [ "$shown_x,$shown_y" = "$x,$y" ] || fail "$what is at ($shown_x, $shown_y), expected ($x, $y)"
}

# click_at X Y: a left click at a point of a window at MainWindow's place, then the pointer
# goes away.
click_at() {
  xdotool mousemove $((main_x + $1)) $((main_y + $2)) click 1 mousemove "${parking[@]}"
}

# Whether MainWindow on screen is the composition: at most 2 apart in every channel, since
# premultiplying rounds once in the program and once here. Notes the largest difference, and
# while they differ, how much for a failure to tell.
difference=
shows_composition() {
  import -window root "$work/screen.png" || return 1
  convert "$work/screen.png" -crop "${main_size}+${main_x}+${main_y}" +repage "$work/shown.png"
  difference=$(compare -metric PAE "$work/shown.png" "$work/expected.png" null: 2>&1 |
    sed -n 's/.*(\(.*\)).*/\1/p' | awk '{ printf "%d", $1 * 255 + 0.5 }')
  last_look="MainWindow was last up to ${difference:-?} apart from the composition in a channel"
  [ -n "$difference" ] && [ "$difference" -le 2 ] && last_look=
}

# reference SOURCE OUT: the JPEG a user would make with the usual tools.
reference() {
  case "${1,,}" in
    # -rgb: a grey JPEG comes out in colour, as the program writes it.
    *.jpg | *.jpeg) djpeg -rgb "$1" | cjpeg -quality 75 -optimize >"$2" ;;
    # The libraries' own tools; pnmdepth rounds a deeper HEIF picture's samples to 8 bits.
    *.heic | *.heif | *.avif)
      heif-convert --quiet "$1" "$work/reference.png" >/dev/null
      pngtopnm "$work/reference.png" | pnmdepth 255 | cjpeg -quality 75 -optimize >"$2"
      ;;
    *.webp) dwebp -quiet "$1" -ppm -o - | cjpeg -quality 75 -optimize >"$2" ;;
    *) convert "$1" ppm:- | cjpeg -quality 75 -optimize >"$2" ;;
  esac
}

# photo_cd_reference SOURCE OUT: ImageMagick's Photo CD decoder converts PhotoYCC with formulas
# of its own and blends the chroma between blocks, so no tool gives the program's pixels. Its
# stored luma and chroma, taken unconverted, go through the program's conversion as a colour
# matrix (the offsets are the chroma centres 156 and 137 over 255); the result then differs
# from the program's only where the chroma blends, and is compared decoded.
photo_cd_reference() {
  convert "$1" -set colorspace sRGB -depth 8 -color-matrix \
    "1.407488 0.0000256 1.3230336 0 0 -0.710821948
     1.407488 -0.3954176 -0.67392 0 0 0.603969355
     1.407488 2.0360448 0.0000256 0 0 -1.245594102
     0 0 0 1 0 0
     0 0 0 0 1 0
     0 0 0 0 0 1" ppm:- | cjpeg -quality 75 -optimize >"$2"
}

# check_outputs FOLDER SOURCE...: the folder holds exactly one output per source, each the
# reference's bytes.
check_outputs() {
  local folder=$1
  shift
  local -A expected=()
  local source name
  for source in "$@"; do
    name=$(basename "$source")
    expected["${name%.*}_压缩.jpg"]=$source
  done
  local present
  present=$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | sort)
  local wanted
  wanted=$(printf '%s\n' "${!expected[@]}" | sort)
  [ "$present" = "$wanted" ] || fail "$folder holds:
$present
expected:
$wanted"
  for name in "${!expected[@]}"; do
    source=${expected[$name]}
    if [[ ${source,,} == *.pcd ]]; then
      photo_cd_reference "$source" "$work/reference.jpg"
      local psnr
      psnr=$(compare -metric PSNR "$folder/$name" "$work/reference.jpg" null: 2>&1 || true)
      awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 35) }' ||
        fail "$name is $psnr dB from the Photo CD reference, less than 35"
    else
      reference "$source" "$work/reference.jpg"
      cmp -s "$folder/$name" "$work/reference.jpg" ||
        fail "$name differs from the reference made with djpeg or convert and cjpeg"
    fi
  done
}

# all_written FOLDER COUNT
all_written() { [ "$(find "$1" -mindepth 1 -name '*_压缩.jpg' | wc -l)" -ge "$2" ]; }

# The window's state from the status text's band, judged against ImageMagick's compositions of
# the pictures in resources/ over the stretched skin: hint, loading (a batch running: its
# progress is drawn below this band), done, or other (the outcome of a batch that did not convert
# everything). Notes every closeness for a failure to tell.
readonly band=340x36+30+32
# state_of SCREEN [X Y]: the state of MainWindow at (X, Y) on the screenshot, MainWindow's own
# place unless given.
state_of() {
  local x=${2:-$main_x} y=${3:-$main_y}
  convert "$1" -crop "${main_size}+$x+$y" +repage -crop "$band" +repage "$work/state-band.png"
  local best=other best_psnr=24 name psnr
  last_look="status band:"
  for name in hint loading done; do
    psnr=$(compare -metric PSNR "$work/state-band.png" "$work/band-$name.png" null: 2>&1 || true)
    [ "$psnr" = inf ] && psnr=99
    last_look+=" $name ${psnr} dB"
    if awk -v p="$psnr" -v b="$best_psnr" 'BEGIN { exit !(p + 0 > b + 0) }'; then
      best=$name best_psnr=$psnr
    fi
  done
  echo "$best"
}
status_state() {
  import -window root "$work/state.png" 2>/dev/null && state_of "$work/state.png"
}
shows_state() { [ "$(status_state)" = "$1" ]; }

# photo OUT: a photo-like 12-megapixel JPEG, the same at every call: large enough that a batch of
# them lasts for several looks at the screen.
photo() {
  [ -f "$work/photo.jpg" ] || convert -size 2000x1500 -seed 7 plasma:fractal -blur 0x1 \
    -resize '4000x3000!' ppm:- | cjpeg -quality 90 >"$work/photo.jpg"
  cp "$work/photo.jpg" "$1"
}

start_x_server

QT_QPA_PLATFORM=offscreen "$compose" "$work/composition.png" ||
  fail "the headless composition of MainWindow could not be made"
# Without a compositing manager the window is cut to its picture's shape (the pixels at least half
# opaque) and shows every pixel it keeps in the picture's own colour, opaque; where it is cut, the
# root window's black shows.
convert "$work/composition.png" -channel A -threshold 50% +channel -background black -flatten \
  -alpha off "$work/expected.png"
for state in hint:DragHintPicture loading:LoadingPicture done:DonePicture; do
  convert "$pictures_dir/SkinPicture.png" -resize "${main_size}!" "$pictures_dir/${state#*:}.png" \
    -composite -background black -flatten -alpha off -crop "$band" +repage \
    "$work/band-${state%%:*}.png"
done

# 1. MainWindow, where it belongs and as the headless code composes it.
xdotool mousemove "${parking[@]}"
"$dropshrink" >"$work/dropshrink.log" 2>&1 &
app=$!
started+=("$app")
wait_until 20 "MainWindow ($main_size) on screen" has_window_of_size "$app" "$main_size"
expect_window_at "$app" "$main_size" "$main_x" "$main_y" MainWindow
wait_until 20 "MainWindow showing the headless composition" shows_composition
cp "$work/screen.png" "$artefacts/x11-screen.png"
cp "$work/shown.png" "$artefacts/x11-main-window.png"
echo "MainWindow at ($main_x, $main_y), $main_size, at most $difference apart from the composition: $artefacts/x11-screen.png"

# 2. Help opens HelpWindow; its OK closes it.
click_at "${help_label[@]}"
wait_until 20 "HelpWindow ($help_size) on screen" has_window_of_size "$app" "$help_size"
expect_window_at "$app" "$help_size" "$main_x" $((main_y + help_dy)) HelpWindow
click_at "${ok_label[0]}" $((ok_label[1] + help_dy))
wait_until 20 "closing of HelpWindow by its OK" has_no_window_of_size "$app" "$help_size"
expect_window_at "$app" "$main_size" "$main_x" "$main_y" MainWindow
echo "Help opened HelpWindow under MainWindow at ($main_x, $((main_y + help_dy))), $help_size; OK closed it"

# 3. A folder dropped: every picture directly in it, whatever its case, and none of the rest.
drop="$work/drop 照片"
mkdir -p "$drop/sub"
pictures=()
for sample in "$samples"/*; do
  cp "$sample" "$drop/"
  pictures+=("$drop/$(basename "$sample")")
done
cp "$samples/colour-jpeg.jpg" "$drop/假期 照片.JPG"
cp "$samples/colour-tiff.tiff" "$drop/scan.tif"
pictures+=("$drop/假期 照片.JPG" "$drop/scan.tif")
cp "$samples/palette-png.png" "$drop/sub/inner.png"
echo "not a picture" >"$drop/notes.txt"

# drop_on_main OUT LOG PATH...: drags the paths from a new drag source onto MainWindow and
# chooses OUT in the folder dialog; the batch then runs.
drop_on_main() {
  local out=$1 log=$2
  shift 2
  drag_files "$log" "$@"
  mkdir -p "$out"
  choose_folder "$out"
}

# 3. A folder dropped: every picture directly in it (HEIC, AVIF and WebP among them), whatever its
# case, and none of the rest. Its text file is ignored and named nowhere, so the window says
# "All Done!".
drop_on_main "$work/out 1" "$work/source-folder.log" "$drop"
wait_until 60 "outputs in $work/out 1" all_written "$work/out 1" ${#pictures[@]}
wait_until 30 "All Done! after the folder's batch" shows_state done
! grep -qF "notes.txt" "$work/dropshrink.log" || fail "standard error names the folder's notes.txt"
check_outputs "$work/out 1" "${pictures[@]}"
echo "a dropped folder: ${#pictures[@]} outputs, each as the reference; its other file ignored"

# 4. Two files dropped: both converted, so "All Done!" and then the drag hint.
two=("$drop/palette-png.png" "$drop/假期 照片.JPG")
drop_on_main "$work/out 2" "$work/source-files.log" "${two[@]}"
wait_until 60 "outputs in $work/out 2" all_written "$work/out 2" ${#two[@]}
wait_until 30 "All Done! after the batch" shows_state done
cp "$work/state.png" "$artefacts/x11-done.png"
wait_until 10 "drag hint back after All Done!" shows_state hint
check_outputs "$work/out 2" "${two[@]}"
echo "two dropped files: ${#two[@]} outputs, each as the reference; All Done!, then the drag hint"

# 5. Damaged and foreign files dropped by name: the outcome is no "All Done!", and a click on it
# lists each with its reason, in a window the text can be copied from; Escape closes it.
mixed="$work/mixed"
mkdir -p "$mixed"
cp "$samples/colour-jpeg.jpg" "$mixed/good 1.jpg"
cp "$samples/grey-jpeg.jpg" "$mixed/good 2.jpg"
head -c "$(($(stat -c %s "$samples/colour-jpeg.jpg") / 2))" "$samples/colour-jpeg.jpg" >"$mixed/cut.jpg"
echo "not a picture" >"$mixed/notes.txt"
drop_on_main "$work/out 3" "$work/source-mixed.log" "$mixed"/*
wait_until 60 "outputs in $work/out 3" all_written "$work/out 3" 2
wait_until 30 "the outcome after a batch with failures" shows_state other
cp "$work/state.png" "$artefacts/x11-outcome.png"
grep -qF "$mixed/cut.jpg -> $work/out 3/cut_压缩.jpg: SourceUnreadable (truncated JPEG data)" \
  "$work/dropshrink.log" || fail "standard error does not name cut.jpg with its reason"
grep -qF "$mixed/notes.txt: Skipped (not a picture name" "$work/dropshrink.log" ||
  fail "standard error does not name notes.txt"
click_at 200 60
list=
find_list() {
  list=$(xdotool search --all --onlyvisible --pid "$app" --name '^Not converted$' 2>/dev/null |
    head -n 1)
  [ -n "$list" ]
}
wait_until 20 "the list of what was not converted" find_list
xdotool windowfocus "$list"
list_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$list" ]; }
wait_until 10 "keyboard focus on the list" list_focused
copied() {
  xdotool key ctrl+a ctrl+c
  xclip -o -selection clipboard >"$work/copied.txt" 2>/dev/null &&
    grep -qxF "$mixed/cut.jpg: truncated JPEG data" "$work/copied.txt" &&
    grep -qF "$mixed/notes.txt: not a picture name" "$work/copied.txt"
}
wait_until 10 "both reasons copied from the list" copied
import -window root "$artefacts/x11-list.png" 2>/dev/null || true
[ "$(wc -l <"$work/copied.txt")" -le 2 ] || fail "the list holds more than the two: $(cat "$work/copied.txt")"
xdotool key Escape
list_gone() { ! xdotool search --all --onlyvisible --pid "$app" --name '^Not converted$' >/dev/null; }
wait_until 10 "Escape closing the list" list_gone
wait_until 10 "drag hint after the outcome was clicked" shows_state hint
echo "damaged and foreign files: listed with their reasons on a click, copied, closed by Escape"

# 6. A folder dropped twice with itself as destination: our outputs are not shrunk again.
self="$work/self"
mkdir -p "$self"
cp "$samples/colour-jpeg.jpg" "$self/one.jpg"
for round in 1 2; do
  drop_on_main "$self" "$work/source-self-$round.log" "$self"
  wait_until 60 "the output in the dropped folder" all_written "$self" 1
  wait_until 30 "All Done! after drop $round into itself" shows_state done
done
[ "$(cd "$self" && ls | sort | tr '\n' ' ')" = "one.jpg one_压缩.jpg " ] ||
  fail "the folder dropped twice into itself holds: $(ls "$self")"
echo "a folder dropped twice into itself: no _压缩_压缩.jpg"

# 7. A batch of 40 photos: the progress grows and never shrinks, the window moves during it and
# stays where it was put, and afterwards a click does not make it follow the pointer.
many="$work/many"
mkdir -p "$many"
for i in $(seq -w 1 40); do photo "$many/photo $i.jpg"; done
drop_on_main "$work/out 4" "$work/source-many.log" "$many"
wait_until 30 "the batch under way" shows_state loading
cp "$work/state.png" "$artefacts/x11-progress.png"
moved_x=$((main_x + 150)) moved_y=$((main_y + 200))
xdotool mousemove $((main_x + 200)) $((main_y + 60)) mousedown 1 \
  mousemove $((main_x + 250)) $((main_y + 160)) mousemove $((moved_x + 200)) $((moved_y + 60)) \
  mouseup 1 mousemove "${parking[@]}"
main_id=$(windows_of_size "$app" "$main_size")
at_moved_place() { [ "$(geometry "$main_id" | cut -d' ' -f1,2)" = "$moved_x $moved_y" ]; }
wait_until 10 "MainWindow at ($moved_x, $moved_y) after the move" at_moved_place
# The progress bar's fill: black inside the bar at (120..280, 72..80), counted on screenshots
# while the batch runs.
progress=()
deadline=$((SECONDS + 120))
# still_loading SCREEN: the moved MainWindow still shows "Loading..." (one comparison, so that the
# looks come often).
still_loading() {
  convert "$1" -crop "${main_size}+$moved_x+$moved_y" +repage -crop "$band" +repage \
    "$work/progress-band.png" || return 1
  local psnr
  psnr=$(compare -metric PSNR "$work/progress-band.png" "$work/band-loading.png" null: 2>&1 || true)
  [ "$psnr" = inf ] || awk -v p="$psnr" 'BEGIN { exit !(p + 0 > 24) }'
}
while import -window root "$work/progress.png" 2>/dev/null && still_loading "$work/progress.png"; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the batch of 40 photos did not end within 120 s"
  progress+=("$(convert "$work/progress.png" -crop "156x2+$((moved_x + 122))+$((moved_y + 75))" \
    +repage -colorspace Gray -threshold 15% -negate -format '%[fx:round(mean*w*h)]' info:)")
done
wait_until 60 "the 40 outputs" all_written "$work/out 4" 40
at_moved_place || fail "MainWindow left ($moved_x, $moved_y) during the batch"
previous=0
for ink in "${progress[@]}"; do
  [ "$ink" -ge "$previous" ] || fail "the progress shrank: ${progress[*]}"
  previous=$ink
done
[ "${#progress[@]}" -ge 2 ] && [ "${progress[-1]}" -gt "${progress[0]}" ] ||
  fail "the progress did not grow: ${progress[*]}"
# The click on Help after the pointer's moves shows they have all been handled: a window stuck to
# the pointer would have gone and the click would open nothing.
xdotool mousemove $((moved_x + 200)) $((moved_y + 60)) click 1 mousemove 900 700 mousemove 950 720 \
  mousemove $((moved_x + 40)) $((moved_y + 10)) click 1 mousemove "${parking[@]}"
wait_until 20 "HelpWindow after a click and the pointer's moves" has_window_of_size "$app" "$help_size"
at_moved_place || fail "MainWindow followed the pointer to $(geometry "$main_id")"
expect_window_at "$app" "$help_size" "$moved_x" $((moved_y + help_dy)) "HelpWindow of the moved MainWindow"
xdotool mousemove $((moved_x + ok_label[0])) $((moved_y + help_dy + ok_label[1])) click 1 \
  mousemove "${parking[@]}"
wait_until 20 "closing of HelpWindow by its OK" has_no_window_of_size "$app" "$help_size"
echo "40 photos: progress ${progress[*]}; moved during the batch, staying put after a click"

# 8. X ends the program with status 0.
xdotool mousemove $((moved_x + 379)) $((moved_y + 10)) click 1 mousemove "${parking[@]}"
wait_until 20 "exit of dropshrink after X" exited "$app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "dropshrink exited with status $status after X"
echo "X ended dropshrink with status 0"

# 9. Open With: dropshrink PATH... takes the paths as a drop of them; X during that batch stops it
# within 2 s, leaving no partial output and no temporary file.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
"$dropshrink" "$many" >"$work/dropshrink-open-with.log" 2>&1 &
app=$!
started+=("$app")
mkdir -p "$work/out 5"
choose_folder "$work/out 5"
wait_until 30 "the first output of the Open With batch" all_written "$work/out 5" 1
xdotool mousemove $((main_x + 379)) $((main_y + 10)) click 1 mousemove "${parking[@]}"
clicked=$SECONDS
wait_until 20 "exit of dropshrink after X during a batch" exited "$app"
[ $((SECONDS - clicked)) -le 2 ] || fail "dropshrink took $((SECONDS - clicked)) s to end after X"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "dropshrink exited with status $status after X during a batch"
written=$(find "$work/out 5" -mindepth 1 | wc -l)
[ "$written" -lt 40 ] || fail "X did not stop the batch: all 40 were written"
leftovers=$(find "$work/out 5" -mindepth 1 ! -name 'photo ??_压缩.jpg'; find "$TMPDIR" -mindepth 1)
[ -z "$leftovers" ] || fail "left behind after X: $leftovers"
for output in "$work/out 5"/*; do
  djpeg "$output" >/dev/null 2>&1 || fail "$output is not a complete JPEG"
done
echo "Open With: the batch ran; X during it ended the program in time with $written complete outputs"
