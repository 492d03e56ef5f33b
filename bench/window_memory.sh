#!/usr/bin/env bash
# The window's resident memory over many drops: the real dropshrink on an X server of its own
# takes DROPS drops of a folder of one small photo from the test drag source, each with its
# destination typed into the folder dialog, and its VmRSS is read from /proc after every batch.
# Prints the resident memory after the first drop (warm), after the last, and the growth per drop
# over the drops after the first ten.
# Usage: bench/window_memory.sh [drops]   (default 100; or DROPS=)
# Environment: BUILD_DIR (default build); DROPSHRINK and DRAG_SOURCE, programs to use instead of
# building them (an older dropshrink, say); WRAP, a command put before dropshrink (heaptrack, say).
set -euo pipefail
cd "$(dirname "$0")/.."
drops=${1:-${DROPS:-100}}
build=${BUILD_DIR:-build}

if [ -z "${DROPSHRINK:-}" ] || [ -z "${DRAG_SOURCE:-}" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target dropshrink x11_drag_source >/dev/null
fi
dropshrink=${DROPSHRINK:-$PWD/$build/app/dropshrink}
drag_source=${DRAG_SOURCE:-$PWD/$build/tests/desktop/x11/x11_drag_source}

readonly main_x=50 main_y=50 main_size=400x100
readonly parking=(1000 740)
readonly source_x=600 source_y=400

work=$(mktemp -d)
artefacts=$work
# shellcheck source=../tests/desktop/x11/lib.sh
source tests/desktop/x11/lib.sh

start_x_server
mkdir -p "$work/photos" "$work/out"
convert -size 640x480 -seed 3 plasma:fractal "$work/photos/photo.jpg"

# shellcheck disable=SC2086
${WRAP:-} "$dropshrink" >"$work/window.log" 2>&1 &
app=$!
started+=("$app")
# With a wrapper, the window is its child (or further down).
window_pid() {
  local pid=$app child
  while [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != dropshrink ]; do
    child=$(pgrep -n -P "$pid") || return 0
    pid=$child
  done
  echo "$pid"
}
window_up() { [ -n "$(window_pid)" ] && has_window_of_size "$(window_pid)" "$main_size"; }
wait_until 60 "MainWindow on screen" window_up
pid=$(window_pid)
# Appended to, so that emptying the log before each drop leaves no hole.
"$drag_source" "$source_x" "$source_y" "$work/photos" >>"$work/source.log" 2>&1 &
started+=($!)
wait_until 20 "drag source on screen" has_window_of_size "$!" 120x80

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
rss_at=() maps_at=()
for ((drop = 1; drop <= drops; drop++)); do
  : >"$work/source.log"
  drag_and_drop "$work/source.log"
  app=$pid choose_folder "$work/out"
  batches_ended() { [ "$(grep -c '^1 converted' "$work/window.log")" -ge "$drop" ]; }
  wait_until 60 "the end of batch $drop" batches_ended
  rss_at+=("$(rss)")
  # MALLOC_STATS=1: the heap's own count, printed by the window on its standard error.
  [ -z "${MALLOC_STATS:-}" ] || gdb -p "$pid" -batch -ex 'call (void) malloc_stats()' >/dev/null 2>&1
  maps_at+=("$(wc -l <"/proc/$pid/maps")/$(ls "/proc/$pid/task" | wc -l)")
done
# KILL_AT_END=1: no orderly exit, so that a heap profiler sees what is still held, not freed.
[ -z "${KILL_AT_END:-}" ] || kill -KILL "$pid"
first=${rss_at[0]} last=${rss_at[-1]}
tenth=${rss_at[$((drops >= 10 ? 9 : 0))]}
echo "drops: $drops; resident after the first: $first KB, after the last: $last KB"
echo "growth per drop after the tenth: $(awk -v a="$tenth" -v b="$last" -v n="$drops" \
  'BEGIN { printf "%.1f", (n > 10 ? (b - a) / (n - 10) : 0) }') KB"
echo "every drop's resident KB: ${rss_at[*]}"
echo "every drop's mappings/threads: ${maps_at[*]}"
[ -z "${MALLOC_STATS:-}" ] || grep -E '^(Total|system|in use)' "$work/window.log"
