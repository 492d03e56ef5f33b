#!/usr/bin/env bash
# The real dropshrink on an X server of its own over a backdrop of one known colour, driven by
# xdotool. Without a compositing manager, MainWindow and HelpWindow are cut to their pictures'
# shape: where the pictures are transparent (the rounded corners) the backdrop shows, and the
# rest is the pictures as ImageMagick composes them from the PNG files. Escape closes HelpWindow
# and asks for MainWindow's always-on-top again, as the OK area does. While a compositor runs, a
# window that opens is not cut (the compositor blends its per-pixel alpha); once it is gone, the
# next one is again. Every wait has a deadline.
#
# usage: shape.sh DROPSHRINK STATE_WATCH RESOURCES ARTEFACTS
# Exits 77 (skipped) when a tool it needs is missing; tools/install-deps.sh installs them.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: shape.sh DROPSHRINK STATE_WATCH RESOURCES ARTEFACTS" >&2
  exit 2
fi
dropshrink=$1 state_watch=$2 resources=$3 artefacts=$4

for tool in Xvfb xdotool xwininfo xcompmgr import convert display od; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

readonly main_x=50 main_y=50 main_size=400x100 help_size=461x100
# HelpWindow opens under MainWindow, 8 pixels apart.
readonly help_y=$((main_y + 108))
readonly help_label=(40 10) close_label=(379 10)
readonly parking=(1000 740)
# Magenta: in none of the pictures.
readonly backdrop=(255 0 255)
# The mean difference per channel allowed where the pictures are opaque: ImageMagick and the
# program scale the backgrounds with different filters.
readonly mean_limit=3
# The same for the partly transparent edge pixels, taken in their own colour: the two scalings
# spread the edge differently, but a rim drawn against black is some 60 levels darker.
readonly edge_limit=24

work=$(mktemp -d)
failure_shot=x11-shape-failure.png
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# only_window_of_size SIZE: the id of dropshrink's one mapped window of the size; fails otherwise.
only_window_of_size() {
  local ids
  ids=$(windows_of_size "$app" "$1")
  [ -n "$ids" ] && [ "$(wc -w <<<"$ids")" -eq 1 ] && echo "$ids"
}
dropshrink_has() { has_window_of_size "$app" "$1"; }
dropshrink_lacks() { has_no_window_of_size "$app" "$1"; }

# is_shaped ID: whether the window is cut to a shape of its own.
is_shaped() { xwininfo -shape -id "$1" | grep -q 'Window shape extents'; }

# shows_cut_out X Y SIZE EXPECTED: whether the screen at the place shows the expected picture
# cut to its shape: the backdrop exactly where the picture is transparent, its colours where it
# is opaque (at most mean_limit apart on average, and never the backdrop), and the partly
# transparent edge pixels in the picture's own colour, not darkened (at most edge_limit apart on
# average). Notes what it saw in last_look.
shows_cut_out() {
  local x=$1 y=$2 size=$3 expected=$4 verdict
  import -window root "$work/screen.png" || return 1
  convert "$work/screen.png" -crop "${size}+${x}+${y}" +repage "$work/shown.png"
  verdict=$(paste -d' ' \
    <(convert "$work/shown.png" -depth 8 rgb:- | od -An -v -tu1 -w3) \
    <(convert "$expected" -depth 8 rgba:- | od -An -v -tu1 -w4) |
    awk -v br="${backdrop[0]}" -v bg="${backdrop[1]}" -v bb="${backdrop[2]}" -v limit="$mean_limit" \
      -v edge_limit="$edge_limit" '
      function abs(v) { return v < 0 ? -v : v }
      {
        backdrop = $1 == br && $2 == bg && $3 == bb
        if ($7 == 0) { cut++; if (!backdrop) wrong++ }
        else if ($7 == 255) {
          opaque++
          if (backdrop) wrong++
          difference += abs($1 - $4) + abs($2 - $5) + abs($3 - $6)
        } else if (!backdrop) {
          edge++
          edge_difference += abs($1 - $4) + abs($2 - $5) + abs($3 - $6)
        }
      }
      END {
        mean = opaque ? difference / (3 * opaque) : 999
        edge_mean = edge ? edge_difference / (3 * edge) : 0
        printf "%d transparent pixels, %d opaque ones, %d wrong, mean difference %.2f, on %d edge pixels %.2f\n", cut, opaque, wrong, mean, edge, edge_mean
        exit !(cut > 0 && opaque > 0 && wrong == 0 && mean <= limit && edge_mean <= edge_limit)
      }') && { last_look="$verdict"; return 0; }
  last_look="not yet as expected: $verdict"
  return 1
}

# click_at X Y: a left click at a point of a window at MainWindow's place, then the pointer
# goes away.
click_at() {
  xdotool mousemove $((main_x + $1)) $((main_y + $2)) click 1 mousemove "${parking[@]}"
}

# open_help: opens HelpWindow and prints its id.
open_help() {
  click_at "${help_label[@]}"
  wait_until 20 "HelpWindow ($help_size) on screen" dropshrink_has "$help_size"
  only_window_of_size "$help_size"
}

# escape_help ID: Escape on HelpWindow, which took the keyboard when it opened.
escape_help() {
  local help=$1
  has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$help" ]; }
  wait_until 10 "keyboard focus on HelpWindow" has_focus
  xdotool key Escape
  wait_until 20 "closing of HelpWindow by Escape" dropshrink_lacks "$help_size"
}

start_x_server

# The backdrop becomes the root window's background.
backdrop_colour=$(printf '#%02X%02X%02X' "${backdrop[@]}")
convert -size 1024x768 "xc:$backdrop_colour" "$work/backdrop.png"
display -window root "$work/backdrop.png" >"$work/display.log" 2>&1 || true
root_is_backdrop() {
  import -window root "$work/screen.png" &&
    [ "$(convert "$work/screen.png" -format '%[hex:p{0,0}]' info:)" = "${backdrop_colour#\#}" ]
}
wait_until 20 "backdrop on the root window" root_is_backdrop

# What the windows show, made by ImageMagick from the program's PNG files.
convert "$resources/SkinPicture.png" -resize "${main_size}!" \
  "$resources/DragHintPicture.png" -composite "$work/main.png"
convert "$resources/HelpPicture.png" -resize "${help_size}!" "$work/help.png"

"$state_watch" >"$work/state.log" 2>&1 &
started+=($!)
wait_until 20 "state watcher listening" grep -q '^watching$' "$work/state.log"

xdotool mousemove "${parking[@]}"
"$dropshrink" >"$work/dropshrink.log" 2>&1 &
app=$!
started+=("$app")

# 1. Without a compositor, MainWindow's corners show the backdrop.
wait_until 20 "MainWindow ($main_size) on screen" dropshrink_has "$main_size"
main=$(only_window_of_size "$main_size")
wait_until 20 "MainWindow cut to its picture over the backdrop" \
  shows_cut_out "$main_x" "$main_y" "$main_size" "$work/main.png"
cp "$work/shown.png" "$artefacts/x11-shape-main-window.png"
echo "MainWindow without a compositor: $last_look"

# 2. So do HelpWindow's; Escape closes it and asks for MainWindow on top again.
help=$(open_help)
wait_until 20 "HelpWindow cut to its picture over the backdrop" \
  shows_cut_out "$main_x" "$help_y" "$help_size" "$work/help.png"
cp "$work/shown.png" "$artefacts/x11-shape-help-window.png"
echo "HelpWindow without a compositor: $last_look"
asked_on_top() {
  [ "$(awk -v w="$main" '$1 == w && $3 == "_NET_WM_STATE_ABOVE" { last = $2 } END { print last }' \
    "$work/state.log")" = "$1" ]
}
wait_until 10 "request to take MainWindow off the top while the help is open" asked_on_top remove
escape_help "$help"
wait_until 10 "request to put MainWindow on top again after Escape" asked_on_top add
echo "Escape closed HelpWindow and put MainWindow on top again"

# 3. A window that opens while a compositor runs keeps its per-pixel alpha, uncut.
# xcompmgr names the window that holds its selection once it holds it.
compositor_window() { xdotool search --name '^xcompmgr$' >/dev/null 2>&1; }
no_compositor_window() { ! compositor_window; }
xcompmgr >"$work/xcompmgr.log" 2>&1 &
compositor=$!
started+=("$compositor")
wait_until 20 "xcompmgr running" compositor_window
main_uncut() { ! is_shaped "$main"; }
wait_until 10 "MainWindow no longer cut once a compositor runs" main_uncut
help=$(open_help)
is_shaped "$help" && fail "HelpWindow was cut to a shape while a compositor runs"
escape_help "$help"
kill "$compositor"
wait "$compositor" 2>/dev/null || true
wait_until 20 "xcompmgr gone from the X server" no_compositor_window
wait_until 10 "MainWindow cut again, without black corners, once the compositor is gone" \
  shows_cut_out "$main_x" "$main_y" "$main_size" "$work/main.png"
echo "MainWindow followed the compositor's start and stop: $last_look"
help=$(open_help)
is_shaped "$help" || fail "HelpWindow was not cut to a shape once the compositor was gone"
escape_help "$help"
echo "while a compositor runs a new window is not cut; once it is gone, it is again"

# 4. X ends the program with status 0.
click_at "${close_label[@]}"
wait_until 20 "exit of dropshrink after X" exited "$app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "dropshrink exited with status $status after X"
