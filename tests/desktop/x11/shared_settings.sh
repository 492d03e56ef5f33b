#!/usr/bin/env bash
# One settings file shared by two windows and a hand edit: two running windows (each with its own
# runtime folder, so neither hands over to the other) change different settings from their menus
# and both changes are kept, with a hand-edited key and comment. A settings file that cannot be
# written or read: the window shows a message box and says what it used. A 100 MB settings file:
# the window starts about as fast as with a small one and its menu answers at once. Every wait has
# a deadline.
#
# usage: shared_settings.sh DROPSHRINK ARTEFACTS
# Exits 77 (skipped) when a tool it needs is missing; tools/install-deps.sh installs them.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: shared_settings.sh DROPSHRINK ARTEFACTS" >&2
  exit 2
fi
dropshrink=$1 artefacts=$2

for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

readonly main_size=400x100 close_label=(379 10)
readonly parking=(1000 740)
failure_shot=x11-shared-settings-failure.png

work=$(mktemp -d)
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_x_server
folder="$XDG_CONFIG_HOME/dropshrink"
conf="$folder/dropshrink.conf"
mkdir -p "$folder"
xdotool mousemove "${parking[@]}"

now() { date +%s.%N; }

# start_window NAME X Y: a dropshrink with a runtime folder of its own, its two output streams in
# NAME.log, its MainWindow moved to X, Y. Sets pid_NAME, main_NAME and took_NAME (seconds from
# the start to MainWindow on screen).
start_window() {
  local name=$1 x=$2 y=$3 began pid id
  mkdir -p "$work/runtime-$name" && chmod 700 "$work/runtime-$name"
  began=$(now)
  XDG_RUNTIME_DIR="$work/runtime-$name" "$dropshrink" >"$work/$name.log" 2>&1 &
  pid=$!
  started+=("$pid")
  wait_until 20 "MainWindow of $name ($main_size) on screen" has_window_of_size "$pid" "$main_size"
  printf -v "took_$name" '%s' "$(awk -v a="$began" -v b="$(now)" 'BEGIN { print b - a }')"
  id=$(windows_of_size "$pid" "$main_size")
  xdotool windowmove "$id" "$x" "$y"
  at_place() { [ "$(geometry "$1" | cut -d' ' -f1-2)" = "$2 $3" ]; }
  wait_until 10 "MainWindow of $name at $x, $y" at_place "$id" "$x" "$y"
  printf -v "pid_$name" '%s' "$pid"
  printf -v "main_$name" '%s' "$id"
}

stop_window() {
  local pid_var="pid_$1" main_var="main_$1" x y size
  read -r x y size < <(geometry "${!main_var}")
  xdotool mousemove $((x + close_label[0])) $((y + close_label[1])) click 1 \
    mousemove "${parking[@]}"
  wait_until 20 "$1's exit after X" exited "${!pid_var}"
}

# The message boxes the window NAME shows, one id a line.
boxes() {
  local pid_var="pid_$1"
  xdotool search --all --onlyvisible --pid "${!pid_var}" --name '^DropShrink$' 2>/dev/null || true
}
shows_box() { [ -n "$(boxes "$1")" ]; }

# The window's visible windows other than MainWindow and its message boxes: its menus.
menus() {
  local pid_var="pid_$1" main_var="main_$1" id others
  others=" ${!main_var} $(boxes "$1" | tr '\n' ' ') "
  for id in $(xdotool search --all --onlyvisible --pid "${!pid_var}" 2>/dev/null); do
    [[ "$others" == *" $id "* ]] || echo "$id"
  done
}
menus_open() { [ "$(menus "$1" | wc -l)" -ge "$2" ]; }
no_menu_open() { [ -z "$(menus "$1")" ]; }

# choose NAME KEY...: opens the menu of window NAME by the right button and chooses by keys; each
# key but the last opens a submenu, which is waited for; the last closes the menu.
choose() {
  local name=$1 main_var="main_$1" x y size open=1 key
  shift
  read -r x y size < <(geometry "${!main_var}")
  xdotool mousemove $((x + 200)) $((y + 60)) click 3 mousemove "${parking[@]}"
  wait_until 10 "the menu of $name" menus_open "$name" 1
  for key in "${@:1:$#-1}"; do
    xdotool key "$key"
    open=$((open + 1))
    wait_until 10 "the submenu of $key" menus_open "$name" "$open"
  done
  xdotool key "${*: -1}"
  wait_until 10 "$name's menu closed after its choice" no_menu_open "$name"
}

setting_is() { grep -qxF "$1" "$conf" 2>/dev/null; }
expect_setting() { wait_until 10 "$1 in the settings file" setting_is "$1"; }

# 1. Two windows and a hand edit.
printf '; kept by hand\n[conversion]\nsmoothing=20\nfuture-key=1\n' >"$conf"
start_window a 50 50
start_window b 50 300
choose a d
expect_setting keep-dates=true
choose b p
expect_setting progressive=true
# Window a never read b's change; its next one keeps it all the same.
choose a g
expect_setting grey=true
for line in '; kept by hand' smoothing=20 future-key=1 keep-dates=true progressive=true; do
  setting_is "$line" || fail "the settings file lost '$line': $(cat "$conf")"
done
[ -z "$(boxes a)$(boxes b)" ] || fail "a message box though every setting was saved"
stop_window a
stop_window b
echo "two windows: keep-dates, progressive and grey all kept, with the hand-edited smoothing"

# 2. A settings file that cannot be written, then one that cannot be read.
before=$(cat "$conf")
chmod 555 "$folder"
if touch "$folder/probe" 2>/dev/null; then
  rm -f "$folder/probe"
  chmod 755 "$folder"
  echo "a read-only folder is writable to $(id -un): only the folder at the file's path is tried"
else
  start_window c 50 50
  choose c v b
  wait_until 10 "a message box of the failed save" shows_box c
  grep -qF "beside-source true is used by this window only, it could not be saved" "$work/c.log" ||
    fail "the message does not say what is used: $(cat "$work/c.log")"
  [ "$(cat "$conf")" = "$before" ] || fail "the read-only settings file changed"
  stop_window c
  chmod 755 "$folder"
  echo "a read-only settings folder: the message box says beside-source holds for the window only"
fi
mv "$conf" "$work/kept.conf"
mkdir "$conf"
start_window d 50 50
wait_until 10 "a message box of the unreadable file at start-up" shows_box d
grep -qF "the settings file $conf is a folder, not a file; the default settings are used" \
  "$work/d.log" || fail "the start-up message is not on standard error: $(cat "$work/d.log")"
choose d v b
told_save() { [ "$(grep -c 'could not be saved' "$work/d.log")" -eq 1 ]; }
wait_until 10 "the failed save told" told_save
[ "$(boxes d | wc -l)" -eq 1 ] || fail "more than one message box at once"
stop_window d
rmdir "$conf"
echo "a folder at the settings file's path: the message box at start-up and after a choice"

# 3. A settings file of 100 MB.
{ yes 'padding=0123456789' || true; } | head -c 100M >"$conf"
size=$(stat -c %s "$conf")
start_window e 50 50
grew=$(awk -v a="$took_e" -v b="$took_a" 'BEGIN { print a - b }')
awk -v d="$grew" 'BEGIN { exit !(d < 1) }' ||
  fail "with a 100 MB settings file the window took $took_e s to start, $took_a s without"
wait_until 10 "the message box of the file too large" shows_box e
answered_at=$(now)
choose e d
answered=$(awk -v a="$answered_at" -v b="$(now)" 'BEGIN { print b - a }')
awk -v d="$answered" 'BEGIN { exit !(d < 5) }' || fail "the menu took $answered s to answer"
told() { grep -qF "keep-dates true is used by this window only" "$work/e.log"; }
wait_until 10 "the failed save told" told
[ "$(stat -c %s "$conf")" = "$size" ] || fail "the 100 MB settings file was written over"
stop_window e
echo "a 100 MB settings file: started in $took_e s ($took_a s with a small one), menu chosen in" \
  "$answered s, the file untouched"
