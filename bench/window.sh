#!/usr/bin/env bash
# The window's batch against dropshrink-cli on the same folder of 60 photo-like 3000 x 2000 JPEGs,
# in one run with the three alternated round by round: the real dropshrink on an X server of its
# own takes a drop of the folder (from the time Return is pressed in the folder dialog to the
# last output), then `dropshrink-cli -o OUT FOLDER` (one conversion per processor) and
# `dropshrink-cli -j 1 -o OUT FOLDER`. Every output is compared byte for byte with the first
# run's. Prints the medians, the two ratios and the goals. See bench/README.md.
# With a fit box (FIT=1920), the window has `fit=1920` in its settings file and dropshrink-cli is
# given `--fit 1920`: the same setting through each front end.
# Usage: bench/window.sh [rounds] [fit]   (default 5 and none; or ROUNDS=, FIT=)
# Environment: BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-${ROUNDS:-5}}
fit=${2:-${FIT:-}}
cli_options=()
[ -z "$fit" ] || cli_options=(--fit "$fit")
build=${BUILD_DIR:-build}
export LC_ALL=C.UTF-8 # a decimal point in every number printed or parsed

bash tools/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target dropshrink dropshrink-cli x11_drag_source x11_compose_main_window >/dev/null
dropshrink=$PWD/$build/app/dropshrink
cli=$PWD/$build/cli/dropshrink-cli
drag_source=$PWD/$build/tests/desktop/x11/x11_drag_source
compose=$PWD/$build/tests/desktop/x11/x11_compose_main_window
built_from=$(git describe --always --dirty)
# The Debian package's own ImageMagick, whatever is first on PATH.
convert=/usr/bin/convert

# Where the program puts its window, and where the drag starts.
readonly main_x=50 main_y=50 main_size=400x100
readonly parking=(1000 740)
readonly source_x=600 source_y=400
readonly photos=60

work=$(mktemp -d)
artefacts=$work
# shellcheck source=../tests/desktop/x11/lib.sh
source tests/desktop/x11/lib.sh

# The pictures: a few distinct photo-like ones (fractal plasma, slightly blurred, with sensor-like
# noise, fixed seeds), written by cjpeg at a camera's quality and about a camera's size (3 MB), and
# copies of them up to 60.
folder="$work/photos 照片"
mkdir -p "$folder"
distinct=4
made_at=$SECONDS
for ((s = 1; s <= distinct; s++)); do
  "$convert" -seed "$s" -size 3000x2000 plasma:fractal -blur 0x0.8 -attenuate 1.0 +noise Gaussian \
    ppm:- | cjpeg -quality 90 >"$work/distinct-$s.jpg" &
  # Two at a time: one per processor of the machines we run on.
  ((s % 2)) || wait
done
wait
for ((s = 1; s <= distinct; s++)); do
  [ -s "$work/distinct-$s.jpg" ] || fail "photo $s could not be made"
done
for ((i = 1; i <= photos; i++)); do
  cp "$work/distinct-$(((i - 1) % distinct + 1)).jpg" "$folder/$(printf 'photo-%02d.jpg' "$i")"
done
echo "$photos photos of 3000 x 2000 ($distinct distinct, $(du -sm "$folder" | cut -f1) MB) made in $((SECONDS - made_at)) s"

start_x_server
xvfb=${started[-1]}
if [ -n "$fit" ]; then
  mkdir -p "$XDG_CONFIG_HOME/dropshrink"
  printf '[conversion]\nfit=%s\n' "$fit" >"$XDG_CONFIG_HOME/dropshrink/dropshrink.conf"
fi

# The window as it looks with the drag hint, which it shows again once a batch is over. Without a
# compositing manager the window is cut to its picture's shape (the pixels at least half opaque)
# and shows every pixel it keeps opaque, in the picture's own colour; the root's black elsewhere.
QT_QPA_PLATFORM=offscreen "$compose" "$work/composition.png" ||
  fail "the headless composition of the window could not be made"
"$convert" "$work/composition.png" -channel A -threshold 50% +channel -background black -flatten \
  -alpha off "$work/expected.png"
shows_drag_hint() {
  import -window root "$work/screen.png" || return 1
  "$convert" "$work/screen.png" -crop "${main_size}+${main_x}+${main_y}" +repage "$work/shown.png"
  local difference
  # Premultiplying rounds once in the program and once here: at most 2 apart in a channel.
  difference=$(compare -metric PAE "$work/shown.png" "$work/expected.png" null: 2>&1 |
    sed -n 's/.*(\(.*\)).*/\1/p' | awk '{ printf "%d", $1 * 255 + 0.5 }')
  [ -n "$difference" ] && [ "$difference" -le 2 ]
}

# cpu_ticks PID: the user and system time the process has spent, in clock ticks.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
ticks=$(getconf CLK_TCK)
# busy_ticks, idle_ticks: the time all processors have spent on anything, or on nothing, in
# clock ticks.
busy_ticks() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9 }' /proc/stat; }
idle_ticks() { awk '/^cpu / { print $5 + $6 }' /proc/stat; }

# One program for the whole run, as a user keeps the window open and drops folder after folder.
xdotool mousemove "${parking[@]}"
"$dropshrink" >"$work/dropshrink.log" 2>&1 &
app=$!
started+=("$app")
wait_until 20 "the window ($main_size) on screen" has_window_of_size "$app" "$main_size"
wait_until 20 "the drag hint on the window" shows_drag_hint

# all_written FOLDER: whether the folder holds every output. An output gets its name only when
# complete. A glob in this shell, no process: the poll runs beside the window's batch.
all_written() {
  local names=("$1"/*_压缩.jpg)
  [ "${#names[@]}" -ge "$photos" ]
}
# changed_ns PATH: when the path last changed, in nanoseconds. A folder changes with each name
# it takes, so the output folder's time is the last output's arrival, however late it is polled.
changed_ns() { stat -c %.9Y "$1" | tr -d .; }
# first_written_ns FOLDER: when the first output was last written to.
first_written_ns() { stat -c %.9Y "$1"/* | sort -n | head -n 1 | tr -d .; }

# Each run leaves: wall and CPU time (ms), the time to the first output (ms), for the window the
# X server's CPU time (ms), and the CPU time the rest of the machine took meanwhile (ms).
wall=0 cpu=0 first=0 xcpu=0 others=0

# has_summaries N: whether the window has printed the summary line of N batches.
batches=0
has_summaries() { [ "$(grep -c ' converted, .* failed, .* skipped' "$work/dropshrink.log")" -ge "$1" ]; }

# run_window OUT: drops the folder on the window and chooses OUT in the dialog.
run_window() {
  local out=$1 log="$work/source.log"
  mkdir -p "$out"
  "$drag_source" "$source_x" "$source_y" "$folder" >"$log" 2>&1 &
  local source_pid=$!
  started+=("$source_pid")
  wait_until 20 "drag source on screen" has_window_of_size "$source_pid" 120x80
  drag_and_drop "$log"
  type_into_folder_dialog "$app" "$out"
  local app_before x_before busy_before start
  app_before=$(cpu_ticks "$app") x_before=$(cpu_ticks "$xvfb") busy_before=$(busy_ticks)
  start=$(date +%s%N)
  xdotool key Return
  # Polled slowly, to take little from the batch: the time comes from the folder, not the poll.
  poll=0.25 wait_until 300 "$photos outputs in $out" all_written "$out"
  local end app_ticks x_ticks
  app_ticks=$(($(cpu_ticks "$app") - app_before)) x_ticks=$(($(cpu_ticks "$xvfb") - x_before))
  others=$((($(busy_ticks) - busy_before - app_ticks - x_ticks) * 1000 / ticks))
  cpu=$((app_ticks * 1000 / ticks)) xcpu=$((x_ticks * 1000 / ticks))
  end=$(changed_ns "$out")
  wall=$(((end - start) / 1000000)) first=$((($(first_written_ns "$out") - start) / 1000000))
  # The batch is over when the window prints its summary line, as dropshrink-cli does.
  wait_until 30 "the window's summary line for batch $batches" has_summaries $((batches + 1))
  batches=$((batches + 1))
  # The folder did not change after the last output was counted.
  [ "$(changed_ns "$out")" = "$end" ] || fail "$out changed after its $photos outputs were in"
  kill "$source_pid"
  wait "$source_pid" 2>/dev/null || true
}

# run_cli OUT [OPTION]...: dropshrink-cli on the folder, timed by the shell.
run_cli() {
  local out=$1 start times busy_before
  shift
  mkdir -p "$out"
  busy_before=$(busy_ticks)
  start=$(date +%s%N)
  times=$( { TIMEFORMAT='%3R %3U %3S'; time "$cli" "${cli_options[@]}" "$@" -o "$out" "$folder" >/dev/null 2>>"$work/cli.log"; } 2>&1) ||
    fail "dropshrink-cli $* -o $out failed"
  local w u s
  read -r w u s <<<"$times"
  wall=$((10#${w/./})) cpu=$((10#${u/./} + 10#${s/./})) xcpu=0
  others=$((($(busy_ticks) - busy_before) * 1000 / ticks - cpu))
  first=$((($(first_written_ns "$out") - start) / 1000000))
}

# same_as_reference OUT: exactly the reference's outputs, byte for byte.
same_as_reference() {
  local out=$1 name
  [ "$(ls "$out")" = "$(ls "$work/reference")" ] || fail "$out does not hold the same names as the reference"
  for name in "$work/reference"/*; do
    cmp -s "$name" "$out/${name##*/}" || fail "$out/${name##*/} differs from the reference"
  done
}

tools=(window cli cli-j1)
declare -A label=([window]="window, drop of the folder" [cli]="dropshrink-cli -o" [cli-j1]="dropshrink-cli -j 1 -o")
run() { # TOOL OUT
  case $1 in
    window) run_window "$2" ;;
    cli) run_cli "$2" ;;
    cli-j1) run_cli "$2" -j 1 ;;
  esac
}

# A first pass, not counted: it warms the page cache and the program, and makes the reference.
run_cli "$work/reference"
reference=("$work/reference"/*)
if [ "${#reference[@]}" -ne "$photos" ] || ! all_written "$work/reference"; then
  fail "dropshrink-cli wrote ${#reference[@]} files, not $photos outputs"
fi
for tool in "${tools[@]}"; do
  run "$tool" "$work/out"
  same_as_reference "$work/out"
  rm -rf "$work/out"
done
echo "first pass done: every tool's $photos outputs identical to dropshrink-cli's"

# Rounds: each tool once a round, the first one a further along each round, so a burst of load
# on the shared machine falls on all alike.
declare -A walls=() cpus=() firsts=() xcpus=() otherss=()
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
busy_before=$(busy_ticks) idle_before=$(idle_ticks)
started_at=$SECONDS
for ((r = 0; r < rounds; r++)); do
  line=$(printf 'round %d of %d:' "$((r + 1))" "$rounds")
  for ((j = 0; j < ${#tools[@]}; j++)); do
    tool=${tools[(j + r) % ${#tools[@]}]}
    run "$tool" "$work/out"
    same_as_reference "$work/out"
    rm -rf "$work/out"
    walls[$tool]+="$wall " cpus[$tool]+="$cpu " firsts[$tool]+="$first " xcpus[$tool]+="$xcpu "
    otherss[$tool]+="$others "
    line+=$(printf ' %s %.2f s' "$tool" "$(awk -v w="$wall" 'BEGIN { print w / 1000 }')")
  done
  echo "$line ($((SECONDS - started_at)) s so far)"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
# With no processor idle, other sessions take their share and no tool can use both processors.
idle=$(awk -v b="$(($(busy_ticks) - busy_before))" -v i="$(($(idle_ticks) - idle_before))" \
  'BEGIN { printf "%.0f", 100 * i / (b + i) }')

median() { # milliseconds...
  printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
declare -A m=()
echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, built from $built_from"
echo "bench/window.sh $rounds; load average before the rounds $load_before, after $load_after;" \
  "processors idle $idle % of the rounds"
echo "$photos JPEGs of 3000 x 2000 at quality 90; medians of $rounds runs; every output identical to dropshrink-cli's"
[ -z "$fit" ] || echo "the window with fit=$fit in its settings file, dropshrink-cli with --fit $fit"
echo "wall: window from Return in the folder dialog, dropshrink-cli from its start, to the last output"
echo "CPU: the program's user + system time; X CPU: the X server's; others' CPU: the rest of the machine's"
printf '\n%-28s %9s %9s %13s %9s %11s\n' tool wall CPU "first output" "X CPU" "others' CPU"
for tool in "${tools[@]}"; do
  # shellcheck disable=SC2086 # the samples are words
  m[$tool]=$(median ${walls[$tool]})
  # shellcheck disable=SC2086
  awk -v t="${label[$tool]}" -v w="${m[$tool]}" -v c="$(median ${cpus[$tool]})" \
    -v f="$(median ${firsts[$tool]})" -v x="$(median ${xcpus[$tool]})" -v window="${tool/cli*/}" \
    -v o="$(median ${otherss[$tool]})" 'BEGIN {
      printf "%-28s %7.2f s %7.2f s %11.2f s %9s %9.2f s\n", t, w / 1000, c / 1000, f / 1000,
        window ? sprintf("%7.2f s", x / 1000) : "-", o / 1000 }'
done
awk -v w="${m[window]}" -v c="${m[cli]}" -v s="${m[cli-j1]}" 'BEGIN {
  printf "\nwindow / dropshrink-cli:        %.2f, goal <= 1.15: %s\n", w / c, (w / c <= 1.15) ? "met" : "missed"
  printf "dropshrink-cli -j 1 / window:   %.2f, goal >= 1.80: %s\n", s / w, (s / w >= 1.8) ? "met" : "missed"
  printf "dropshrink-cli -j 1 / -o:       %.2f, the command line\x27s own speed-up in this run\n", s / c }'
