#!/usr/bin/env bash
# The window's settings as a user sets them: MainWindow's menu opened by the right button, the
# Menu key and Shift+F10, its items chosen by their keys, a value typed into its prompt; the
# choices kept in the settings file under dropshrink-cli's option names, taken again after a
# restart, and a drop with them byte for byte what dropshrink-cli writes with those options, an
# existing output kept. Then a hand-edited value the program cannot read: told once in a message
# box and on standard error, the default used, the window started. Every wait has a deadline.
#
# usage: settings.sh DROPSHRINK DRAG_SOURCE DROPSHRINK_CLI ARTEFACTS
# Exits 77 (skipped) when a tool it needs is missing; tools/install-deps.sh installs them.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: settings.sh DROPSHRINK DRAG_SOURCE DROPSHRINK_CLI ARTEFACTS" >&2
  exit 2
fi
dropshrink=$1 drag_source=$2 cli=$3 artefacts=$4

for tool in Xvfb xdotool import convert cjpeg exiftool; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

readonly main_x=50 main_y=50 main_size=400x100 close_label=(379 10)
readonly parking=(1000 740)
readonly source_x=600 source_y=400
failure_shot=x11-settings-failure.png

work=$(mktemp -d)
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_x_server
# shellcheck source=window_menu.sh
source "$(dirname "$0")/window_menu.sh"
xdotool mousemove "${parking[@]}"

# photo PATH: a photograph taken on its side, with the camera's data.
photo() {
  convert -size 800x600 -seed "$RANDOM" plasma:fractal -blur 0x1 -resize '2400x1800!' ppm:- |
    cjpeg -quality 92 >"$1"
  exiftool -q -overwrite_original -Make=DropShrinkTest -DateTimeOriginal='2021:06:05 04:03:02' \
    -Orientation#=6 "$1"
  touch -d '2021-06-05 04:03:02' "$1"
}

# same_as_cli OUTPUT SOURCE OPTION...: the window's output is byte for byte dropshrink-cli's with
# these options, and its times are the source's when the options keep them.
same_as_cli() {
  local output=$1 source=$2
  shift 2
  rm -rf "$work/cli" && mkdir -p "$work/cli"
  "$cli" --quiet -o "$work/cli" "$@" "$source" || fail "dropshrink-cli $* failed"
  local name
  name=$(basename "$output")
  cmp -s "$output" "$work/cli/$name" || fail "$name differs from dropshrink-cli $*"
  if [[ " $* " == *" --keep-dates "* ]]; then
    [ "$(stat -c %Y "$output")" = "$(stat -c %Y "$source")" ] ||
      fail "$name does not have its source's modification time"
  fi
}

start_app first.log
open_menu right
import -window root "$artefacts/x11-settings-menu-default.png" 2>/dev/null || true
choose_and_close s 1
expect_setting fit=1920
open_menu Menu
choose q c
answer_prompt Quality 60
expect_setting quality=60
open_menu shift+F10
choose_and_close c
expect_setting keep-metadata=true
open_menu right
choose_and_close d
expect_setting keep-dates=true
open_menu right
choose_and_close p
expect_setting progressive=true
open_menu right
choose_and_close m
expect_setting smaller=true
open_menu right
choose_and_close e k
expect_setting keep-existing=true
open_menu right
choose_and_close v b
expect_setting beside-source=true
open_menu right
import -window root "$artefacts/x11-settings-menu.png" 2>/dev/null || true
xdotool key Escape
wait_until 10 "Escape closing the menu" no_menu_open
grep -q '^\[conversion\]$' "$conf" || fail "no [conversion] group in the settings file"
stop_app
echo "the menu, by the right button, the Menu key and Shift+F10: $(grep -c = "$conf") settings kept"

flags=(--fit 1920 -q 60 --keep-metadata --keep-dates --progressive --smaller --keep-existing)
drop="$work/drop 照片"
mkdir -p "$drop"
photo "$drop/a.jpg"
photo "$drop/b.jpg"
printf 'older' >"$drop/b_压缩.jpg"
start_app second.log
drag_files "$work/source-1.log" "$drop/a.jpg" "$drop/b.jpg"
ended() { grep -qF "$drop/b.jpg -> $drop/b_压缩.jpg: Skipped (destination exists)" "$work/second.log"; }
wait_until 60 "the batch's end, b.jpg skipped" ended
[ -f "$drop/a_压缩.jpg" ] || fail "no output beside a.jpg"
[ "$(cat "$drop/b_压缩.jpg")" = older ] || fail "the existing b_压缩.jpg was replaced"
same_as_cli "$drop/a_压缩.jpg" "$drop/a.jpg" "${flags[@]}"
if xdotool search --all --pid "$app" --name '^另存至$' >/dev/null 2>&1; then
  fail "a folder dialog was opened though outputs go beside the originals"
fi
stop_app
echo "after a restart, a drop with the settings: as dropshrink-cli ${flags[*]}; b_压缩.jpg kept"

sed -i 's/^quality=60$/quality=sixty/' "$conf"
start_app third.log
told() { [ "$(grep -c 'quality=' "$work/third.log")" -eq 1 ]; }
wait_until 10 "the unreadable quality told on standard error" told
grep -qF "quality=sixty in the settings file is not used (invalid quality 'sixty': must be 1 to" \
  "$work/third.log" || fail "standard error does not name the key and value: $(cat "$work/third.log")"
grep -qF "; quality 75 is used" "$work/third.log" ||
  fail "standard error does not say what is used: $(cat "$work/third.log")"
shows_box() { xdotool search --all --onlyvisible --pid "$app" --name '^DropShrink$' >/dev/null 2>&1; }
wait_until 10 "the unreadable quality told in a message box" shows_box
rm "$drop/a_压缩.jpg"
drag_files "$work/source-2.log" "$drop/a.jpg"
# Dated last, once written.
dated() { [ -f "$drop/a_压缩.jpg" ] && [ "$(stat -c %Y "$drop/a_压缩.jpg")" = "$(stat -c %Y "$drop/a.jpg")" ]; }
wait_until 60 "the output beside a.jpg, with its source's time" dated
stop_app
same_as_cli "$drop/a_压缩.jpg" "$drop/a.jpg" --fit 1920 --keep-metadata --keep-dates \
  --progressive --smaller --keep-existing
[ "$(grep -c 'quality=' "$work/third.log")" -eq 1 ] || fail "the bad value was told more than once"
echo "a hand-edited quality=sixty: told once, quality 75 used, the window started"
