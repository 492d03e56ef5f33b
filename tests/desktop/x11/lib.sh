# Helpers of the X tests, sourced by a test script once it has set work (a fresh folder of its
# own, removed at the end) and artefacts (where a failure's screenshot goes, as failure_shot).

# Processes the script started, ended in reverse order at the end.
started=()
cleanup() {
  local pid
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# What the script saw last while waiting, told on a failure.
last_look=
failure_shot=${failure_shot:-x11-failure.png}
fail() {
  echo "FAILED: $*" >&2
  [ -n "$last_look" ] && echo "$last_look" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
  done
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$artefacts/$failure_shot" 2>/dev/null &&
      echo "the screen at the failure: $artefacts/$failure_shot" >&2
  fi
  exit 1
}

# wait_until SECONDS WHAT COMMAND...: runs the command until it succeeds, every `poll` seconds
# (0.1 unless set), failing after SECONDS.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no $what within $seconds s"
    sleep "${poll:-0.1}"
  done
}

# geometry ID: "X Y WIDTHxHEIGHT" of the window.
geometry() {
  xdotool getwindowgeometry --shell "$1" 2>/dev/null |
    awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"] "x" v["HEIGHT"] }'
}

# windows_of_size PID SIZE: the ids of the process's mapped windows of the size, one a line.
windows_of_size() {
  local pid=$1 size=$2 id x y shown
  for id in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
    read -r x y shown < <(geometry "$id")
    [ "$shown" = "$size" ] && echo "$id"
  done
  return 0
}
has_window_of_size() { [ -n "$(windows_of_size "$@")" ]; }
has_no_window_of_size() { [ -z "$(windows_of_size "$@")" ]; }

# start_x_server: an X server of the script's own, 1024 x 768, on a display it picks, becomes
# DISPLAY; HOME and the runtime folder are fresh ones in work.
start_x_server() {
  mkdir -p "$artefacts"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  started+=($!)
  display_known() { [ -s "$work/display" ] && [ -n "$(tr -dc 0-9 <"$work/display")" ]; }
  wait_until 20 "display number from Xvfb" display_known
  DISPLAY=":$(tr -dc 0-9 <"$work/display")"
  export DISPLAY

  export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$HOME/Desktop" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # In a sanitizer build: Qt's bus thread leaves a read buffer of libdbus behind at exit, which
  # is no leak of ours.
  echo 'leak:libdbus-1.so' >"$work/lsan-suppressions"
  export LSAN_OPTIONS="suppressions=$work/lsan-suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# exited PID: whether the process has ended (a zombie waiting for its parent counts).
exited() {
  [ ! -e "/proc/$1" ] || [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" = Z ]
}

# drag_and_drop SOURCE_LOG: press on the drag source (x11_drag_source, at source_x, source_y),
# move onto MainWindow at its start-up place, release; then the pointer goes to parking.
drag_and_drop() {
  local log=$1
  xdotool mousemove $((source_x + 60)) $((source_y + 40)) mousedown 1
  wait_until 10 "press seen by the drag source" grep -q '^pressed' "$log"
  local step
  for step in "560 380" "460 300" "360 220" "300 150" "250 100"; do
    # shellcheck disable=SC2086
    xdotool mousemove $step
  done
  # Qt sends the target a new position only after it answered the last one: nudge until the
  # target's answer, a copy, reaches the source.
  accepted() {
    [ "$(grep '^action' "$log" | tail -n 1)" = "action 1" ] && return 0
    xdotool mousemove_relative 1 0
    return 1
  }
  wait_until 10 "acceptance of the drag by MainWindow" accepted
  xdotool mouseup 1
  wait_until 10 "end of the drag" grep -q '^ended' "$log"
  grep -q '^ended 1$' "$log" || fail "the drag ended as $(grep '^ended' "$log"), not as a copy"
  xdotool mousemove "${parking[@]}"
}

# drag_files LOG PATH...: drags the paths from a new drag source (drag_source, its log in LOG)
# onto MainWindow.
drag_files() {
  local log=$1
  shift
  "$drag_source" "$source_x" "$source_y" "$@" >"$log" 2>&1 &
  local source=$!
  started+=("$source")
  wait_until 20 "drag source on screen" has_window_of_size "$source" 120x80
  drag_and_drop "$log"
  kill "$source"
  wait "$source" 2>/dev/null || true
}

# type_into_folder_dialog PID FOLDER: types the folder into the dialog titled 另存至 that the
# process opened, without pressing Return.
type_into_folder_dialog() {
  local pid=$1 folder=$2 dialog=
  find_dialog() {
    dialog=$(xdotool search --all --onlyvisible --pid "$pid" --name '^另存至$' 2>/dev/null |
      head -n 1)
    [ -n "$dialog" ]
  }
  wait_until 20 "folder dialog titled 另存至" find_dialog
  xdotool windowfocus "$dialog"
  has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ]; }
  wait_until 10 "keyboard focus on the folder dialog" has_focus
  # The trailing slash lists the empty folder's children, so no completion pops up over Return.
  xdotool key ctrl+a
  xdotool type --delay 10 "$folder/"
}

# choose_folder FOLDER: chooses the folder in the dialog that the drop opened in the process app.
choose_folder() {
  type_into_folder_dialog "$app" "$1"
  xdotool key Return
  dialog_gone() { ! xdotool search --all --onlyvisible --pid "$app" --name '^另存至$' >/dev/null; }
  wait_until 10 "closing of the folder dialog" dialog_gone
}
