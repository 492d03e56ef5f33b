# Helpers of the X tests that drive MainWindow and its menu, sourced after lib.sh once the script
# has set dropshrink, work, main_x, main_y, main_size, close_label and parking; conf is the
# settings file under the X server's fresh home.
conf="$XDG_CONFIG_HOME/dropshrink/dropshrink.conf"

# start_app LOG: dropshrink with its two output streams in LOG; app is its process, main_id
# MainWindow's window.
start_app() {
  "$dropshrink" >"$work/$1" 2>&1 &
  app=$!
  started+=("$app")
  wait_until 20 "MainWindow ($main_size) on screen" has_window_of_size "$app" "$main_size"
  main_id=$(windows_of_size "$app" "$main_size")
}

stop_app() {
  xdotool mousemove $((main_x + close_label[0])) $((main_y + close_label[1])) click 1 \
    mousemove "${parking[@]}"
  wait_until 20 "dropshrink's exit after X" exited "$app"
}

# The process's visible windows other than MainWindow: the menus and their submenus.
menus() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$app" 2>/dev/null); do
    [ "$id" = "$main_id" ] || echo "$id"
  done
}
menus_open() { [ "$(menus | wc -l)" -ge "$1" ]; }
no_menu_open() { [ -z "$(menus)" ]; }

focus_main() {
  xdotool windowfocus "$main_id"
  main_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main_id" ]; }
  wait_until 10 "keyboard focus on MainWindow" main_focused
}

# open_menu HOW: the menu opened by the right button, or by a key (Menu, shift+F10).
open_menu() {
  if [ "$1" = right ]; then
    # The pointer leaves at once: resting on an item, it would open that item's submenu.
    xdotool mousemove $((main_x + 200)) $((main_y + 60)) click 3 mousemove "${parking[@]}"
  else
    focus_main
    xdotool key "$1"
  fi
  wait_until 10 "the menu opened by $1" menus_open 1
}

# choose KEY...: each key chooses an item of the menu open last; each but the last opens a
# submenu, which is waited for.
choose() {
  local open=1 key
  for key in "${@:1:$#-1}"; do
    xdotool key "$key"
    open=$((open + 1))
    wait_until 10 "the submenu of $key" menus_open "$open"
  done
  xdotool key "${*: -1}"
}
# choose_and_close KEY...: the choice closes the menu.
choose_and_close() {
  choose "$@"
  wait_until 10 "the menu closed after its choice" no_menu_open
}

setting_is() { grep -qxF "$1" "$conf" 2>/dev/null; }
expect_setting() { wait_until 10 "$1 in the settings file" setting_is "$1"; }

# answer_prompt TITLE VALUE: types the value into the program's prompt of that title.
answer_prompt() {
  local prompt=
  find_prompt() {
    prompt=$(xdotool search --all --onlyvisible --pid "$app" --name "^$1\$" 2>/dev/null |
      head -n 1)
    [ -n "$prompt" ]
  }
  wait_until 10 "the prompt titled $1" find_prompt "$1"
  xdotool windowfocus "$prompt"
  prompt_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$prompt" ]; }
  wait_until 10 "keyboard focus on the prompt" prompt_focused
  xdotool key ctrl+a
  xdotool type --delay 10 "$2"
  xdotool key Return
  wait_until 10 "the prompt closed" no_menu_open
}
