#!/usr/bin/env bash
# Runs inside the clean root as the first process of its own namespaces; clean-root.sh lays out
# /tmp/check: the package, the samples, the build tree's outputs of them (expected/) and the
# package's paths (ours).
# usage: in-root.sh PACKAGE_FILE
set -euo pipefail
cd /tmp/check
deb=./$1
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failed=1
  fi
}
# quietly LOG COMMAND...: runs the command with its output in LOG, shown if it fails.
quietly() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log"; return 1; }
}

# Every path of the root but those that change by themselves or hold no installed file.
listing() {
  find / -xdev \( -path /proc -o -path /dev -o -path /sys -o -path /run -o -path /tmp \
    -o -path /root -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg \
    -o -path /var/log \) -prune -o -print | sort
}

quietly update.log apt-get update
listing >before
version=$(dpkg-deb -f "$deb" Version)
# Without Recommends: what the Depends line names must be enough.
started=$SECONDS
check "apt-get install $deb pulls in what it needs" \
  quietly install.log apt-get install -y --no-install-recommends "$deb"
echo "installed with $(grep -c '^Setting up' install.log) packages in $((SECONDS - started)) s"
# The downloaded packages are kept between runs; those no longer on the mirror go.
quietly autoclean.log apt-get autoclean

check "dropshrink --version says $version" \
  test "$(dropshrink --version)" = "dropshrink $version"
check "dropshrink-cli --version says $version" \
  test "$(dropshrink-cli --version)" = "dropshrink-cli $version"
for page in dropshrink-cli dropshrink; do
  check "man $page opens" bash -c "man -P cat $page 2>&1 | grep -q 'shrink'"
done

# DropShrink converts pictures and must not be what shows them: no mailcap entry of ours, so
# run-mailcap --action=view (see, mail readers) never runs it. DISPLAY is set because the entries
# made from menu entries apply only where there is one; --norun prints what would run.
mailcap_names_us() {
  [ -f /etc/mailcap ] && grep -qi dropshrink /etc/mailcap
}
mailcap_never_shows_with_us() {
  local types type shown
  types=$(sed -n 's/^MimeType=//p' /usr/share/applications/dropshrink.desktop | tr ';' ' ')
  [ -n "$types" ] || { echo "no media type in the menu entry"; return 1; }
  mailcap_names_us && { grep -i dropshrink /etc/mailcap; return 1; }
  for type in $types; do
    shown=$(DISPLAY=:1 run-mailcap --action=view --norun "$type:samples/colour-jpeg.jpg" 2>&1 || true)
    [[ ${shown,,} != *dropshrink* ]] || { echo "$type: $shown"; return 1; }
  done
}
check "mailcap never runs dropshrink to show a picture" mailcap_never_shows_with_us
# Without the package's mailcap note, update-mime makes the entries the check above looks for:
# it does not pass for want of a mailcap trigger.
mv /usr/lib/mime/packages/dropshrink mailcap-note
quietly update-mime.log update-mime
check "without the mailcap note, /etc/mailcap would name dropshrink" mailcap_names_us
mv mailcap-note /usr/lib/mime/packages/dropshrink
quietly update-mime.log update-mime

mkdir out
check "dropshrink-cli converts the samples" \
  quietly convert.log dropshrink-cli -o out samples/colour-jpeg.jpg samples/colour-heic.heic \
  samples/colour-webp.webp
for expected in expected/*; do
  check "$(basename "$expected") byte for byte as the build tree's program writes it" \
    cmp "$expected" "out/$(basename "$expected")"
done

# The X server and xdotool are the test's, installed only now. The window runs in a network
# namespace of its own, so its X server's socket cannot meet the host's X servers.
quietly tools.log apt-get install -y --no-install-recommends xvfb xdotool
window_starts_and_quits() {
  unshare --net -- bash -c '
    set -euo pipefail
    mkdir -p /tmp/home /tmp/runtime && chmod 700 /tmp/runtime
    Xvfb :1 -screen 0 1024x768x24 -nolisten tcp >/tmp/check/xvfb.log 2>&1 &
    trap "kill $! 2>/dev/null || true" EXIT
    for _ in $(seq 100); do [ -S /tmp/.X11-unix/X1 ] && break; sleep 0.1; done
    export DISPLAY=:1 HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=xcb
    dropshrink >/tmp/check/window.log 2>&1 &
    app=$!
    window=
    for _ in $(seq 300); do
      window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] || { echo "no window shown"; cat /tmp/check/window.log; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # X, the window'\''s close label, lies 379 right of and 10 below its top left corner.
    xdotool mousemove $((X + 379)) $((Y + 10)) click 1
    for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then
      kill -9 "$app"
      echo "dropshrink did not quit within 20 s of a click on X"
      exit 1
    fi
    status=0
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || { echo "dropshrink ended with $status"; cat /tmp/check/window.log; exit 1; }
  '
}
check "dropshrink shows its window on an X server and quits on X" window_starts_and_quits

check "apt-get remove dropshrink" quietly remove.log apt-get remove -y dropshrink
listing >after
# A path left behind is ours when the package held it or it is named after us, and no package
# still installed holds it.
cat /var/lib/dpkg/info/*.list | sort -u >owned
comm -13 before after | comm -23 - owned >new
{ grep -Fxf ours new || true; grep -i dropshrink new || true; } | sort -u >left
check "apt-get remove leaves no file of ours" test ! -s left
sed 's/^/  left behind: /' left

exit "$failed"
