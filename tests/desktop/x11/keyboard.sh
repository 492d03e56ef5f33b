#!/usr/bin/env bash
# The real dropshrink on an X server of its own, driven from the keyboard with xdotool: F1 opens
# HelpWindow and Return closes it; a folder typed into the folder dialog, its completion list
# open, and Return choose it and leave no window of the program behind but MainWindow, so that
# the next click reaches another program's window; Return on the outcome of a batch that did not
# convert everything opens the list of what it did not convert. Every wait has a deadline.
#
# usage: keyboard.sh DROPSHRINK DRAG_SOURCE SAMPLES ARTEFACTS
# Exits 77 (skipped) when a tool it needs is missing; tools/install-deps.sh installs them.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: keyboard.sh DROPSHRINK DRAG_SOURCE SAMPLES ARTEFACTS" >&2
  exit 2
fi
dropshrink=$1 drag_source=$2 samples=$3 artefacts=$4

for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

readonly main_size=400x100 help_size=461x100
readonly parking=(1000 740)
readonly source_x=600 source_y=400

work=$(mktemp -d)
failure_shot=x11-keyboard-failure.png
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# focus ID: gives the window the keyboard and waits until it has it.
focus() {
  local id=$1
  xdotool windowfocus "$id" 2>/dev/null || true
  focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ]; }
  wait_until 10 "keyboard focus on window $id" focused
}

# shown_windows PID: the process's mapped windows as "ID SIZE", one a line.
shown_windows() {
  local id _x _y size
  for id in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
    read -r _x _y size < <(geometry "$id")
    echo "$id $size"
  done
}
# only_main_window: MainWindow is the program's one mapped window.
only_main_window() {
  local shown
  shown=$(shown_windows "$app")
  last_look="dropshrink's mapped windows (id size): $(tr '\n' ';' <<<"$shown")"
  [ "$(wc -l <<<"$shown")" -eq 1 ] && [ "${shown#* }" = "$main_size" ]
}

start_x_server

# Another program's window, which reports each press on it.
"$drag_source" "$source_x" "$source_y" "$samples/colour-jpeg.jpg" >"$work/other.log" 2>&1 &
other=$!
started+=("$other")
wait_until 20 "the other program's window on screen" has_window_of_size "$other" 120x80

xdotool mousemove "${parking[@]}"
"$dropshrink" >"$work/dropshrink.log" 2>&1 &
app=$!
started+=("$app")
wait_until 20 "MainWindow ($main_size) on screen" has_window_of_size "$app" "$main_size"
main=$(windows_of_size "$app" "$main_size")

# 1. F1 opens HelpWindow; Return closes it.
focus "$main"
xdotool key F1
wait_until 20 "HelpWindow after F1" has_window_of_size "$app" "$help_size"
focus "$(windows_of_size "$app" "$help_size")"
xdotool key Return
wait_until 20 "HelpWindow closed by Return" has_no_window_of_size "$app" "$help_size"
echo "F1 opened HelpWindow; Return closed it"

# 2. Open With a picture and a text file; the destination typed without a trailing slash, so
# that the completion list is open over Return.
in="$work/in" dest="$work/dest"
mkdir -p "$in" "$dest/out-a" "$dest/out-b"
cp "$samples/colour-jpeg.jpg" "$in/photo.jpg"
echo "not a picture" >"$in/notes.txt"
"$dropshrink" "$in/photo.jpg" "$in/notes.txt" >"$work/open-with.log" 2>&1 ||
  fail "the Open With launch did not hand its paths over"
dialog=
find_dialog() {
  dialog=$(xdotool search --all --onlyvisible --pid "$app" --name '^另存至$' 2>/dev/null | head -n 1)
  [ -n "$dialog" ]
}
wait_until 20 "folder dialog titled 另存至" find_dialog
focus "$dialog"
xdotool key ctrl+a
xdotool type --delay 10 "$dest/out-"
completion_open() {
  local shown
  shown=$(shown_windows "$app")
  last_look="dropshrink's mapped windows (id size): $(tr '\n' ';' <<<"$shown")"
  [ "$(wc -l <<<"$shown")" -ge 3 ]
}
xdotool type --delay 10 "a"
wait_until 10 "the name field's completion list" completion_open
xdotool key Return
dialog_gone() { ! xdotool search --all --onlyvisible --pid "$app" --name '^另存至$' >/dev/null; }
wait_until 10 "closing of the folder dialog" dialog_gone
output_written() { [ -s "$dest/out-a/photo_压缩.jpg" ]; }
wait_until 30 "the output in the folder typed" output_written
only_main_window || fail "a window of dropshrink besides MainWindow is mapped after the dialog"
xdotool mousemove $((source_x + 60)) $((source_y + 40)) click 1 mousemove "${parking[@]}"
wait_until 10 "the first click after the batch on the other program's window" \
  grep -q '^pressed' "$work/other.log"
echo "the folder typed and Return: nothing of the dialog left; the next click reached another program"

# 3. Return on the outcome opens the list of what was not converted.
batch_over() { grep -q 'converted' "$work/dropshrink.log"; }
wait_until 30 "the summary line of the batch" batch_over
focus "$main"
xdotool key Return
list_open() { xdotool search --all --onlyvisible --pid "$app" --name '^Not converted$' >/dev/null; }
wait_until 20 "the list of what was not converted after Return" list_open
echo "Return on the outcome opened the list of what was not converted"
