#!/usr/bin/env bash
# The Format menu as a user sets it: WebP chosen by its key in MainWindow's menu and kept as
# format=webp, then pictures handed to the window as a file manager's Open With does: each
# output <name>_压缩.webp, read by Debian's dwebp, and byte for byte what dropshrink-cli
# --format webp writes with the same settings; the window's own earlier outputs, of every
# format, are not converted again. Every wait has a deadline.
#
# usage: formats.sh DROPSHRINK DROPSHRINK_CLI ARTEFACTS
# Exits 77 (skipped) when a tool it needs is missing; tools/install-deps.sh installs them.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: formats.sh DROPSHRINK DROPSHRINK_CLI ARTEFACTS" >&2
  exit 2
fi
dropshrink=$1 cli=$2 artefacts=$3

for tool in Xvfb xdotool import convert cjpeg dwebp; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

readonly main_x=50 main_y=50 main_size=400x100 close_label=(379 10)
readonly parking=(1000 740)
failure_shot=x11-formats-failure.png

work=$(mktemp -d)
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_x_server
# shellcheck source=window_menu.sh
source "$(dirname "$0")/window_menu.sh"
xdotool mousemove "${parking[@]}"

start_app window.log
open_menu right
choose_and_close f w
expect_setting format=webp
open_menu right
choose_and_close q 9
expect_setting quality=95
open_menu right
choose_and_close v b
expect_setting beside-source=true
import -window root "$artefacts/x11-formats-menu.png" 2>/dev/null || true

photos="$work/photos 照片"
mkdir -p "$photos"
for name in a b; do
  convert -size 640x480 -seed "$RANDOM" plasma:fractal -blur 0x1 ppm:- |
    cjpeg -quality 92 >"$photos/$name.jpg"
done
convert -size 300x200 -seed "$RANDOM" plasma:fractal "PNG24:$photos/c.png"
# Outputs of an earlier run, in every format: a folder handed over is not converted again.
for suffix in jpg webp avif; do cp "$photos/a.jpg" "$photos/old_压缩.$suffix"; done

# Open With: a second dropshrink hands the folder to the window and exits.
timeout 30 "$dropshrink" "$photos" >"$work/hand-over.log" 2>&1 ||
  fail "the hand-over of the folder failed: $(cat "$work/hand-over.log")"
summary() { grep -q '^3 converted, 0 failed, 0 skipped; ' "$work/window.log"; }
wait_until 120 "the batch's summary, three converted" summary
import -window root "$artefacts/x11-formats-done.png" 2>/dev/null || true

rm -rf "$work/cli" && mkdir -p "$work/cli"
"$cli" --quiet --format webp -q 95 -o "$work/cli" "$photos/a.jpg" "$photos/b.jpg" \
  "$photos/c.png" || fail "dropshrink-cli --format webp failed"
for name in a b c; do
  output="$photos/${name}_压缩.webp"
  [ -f "$output" ] || fail "no ${name}_压缩.webp beside its source"
  dwebp -quiet "$output" -ppm -o "$work/$name.ppm" || fail "dwebp cannot read ${name}_压缩.webp"
  cmp -s "$output" "$work/cli/${name}_压缩.webp" ||
    fail "${name}_压缩.webp differs from dropshrink-cli --format webp -q 95"
done
[ ! -e "$photos/old_压缩_压缩.webp" ] || fail "an earlier output was converted again"
stop_app
echo "Format: WebP from the menu; three pictures handed over, as dropshrink-cli --format webp -q 95"
