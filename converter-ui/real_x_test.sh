#!/usr/bin/env bash
# clipmill on a real X server with a window manager (Xvfb and openbox),
# driven by xdotool and read by xprop: what the offscreen tests cannot see.
#   - a conversion into a deeply nested folder leaves the window's width alone
#   - the window keeps its place through a change of language
#   - F1 in the About dialog opens the help in front of it, taking the keys
#   - a run that ends in the background asks for attention
#   - the close box during a run asks, stops the run, leaves nothing, closes
#
# usage: real_x_test.sh CLIPMILL MAKE_SAMPLE_CLIP
# Exit codes: 0 passed, 1 failed, 77 skipped (a tool is missing).
set -u

CLIPMILL="$1"
MAKE_CLIP="$2"
readonly SKIPPED=77

for tool in Xvfb openbox xdotool xprop xmessage; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit "$SKIPPED"
  fi
done

work="$(mktemp -d)"
pids=()
cleanup() {
  local i
  # The clients first, the X server last.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.1
  done
}

# press_until KEY COMMAND...: presses KEY until COMMAND succeeds (10 s at
# most). The toolkit takes a moment to follow the focus to a new window, and
# a key that comes sooner goes to the window before it.
press_until() {
  local key="$1" deadline=$((SECONDS + 10))
  shift
  until wait_for 1 "$@"; do
    ((SECONDS >= deadline)) && return 1
    xdotool key "$key"
  done
}

# A display of our own: Xvfb picks a free number and writes it.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display_written() { grep -q '[0-9]' "$work/display"; }
wait_for 10 display_written || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
has_window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
wait_for 10 has_window_manager || fail "openbox did not start: $(cat "$work/openbox.log")"

# A language and files of the test's own.
export KOVO_MACHINE_DIR="$work/machine" LC_ALL=C LANG=C
export QT_QPA_PLATFORM=xcb
"$MAKE_CLIP" "$work/small.avi" --frames 4 >/dev/null || fail "no small clip"
"$MAKE_CLIP" "$work/big.avi" --frames 12000 >/dev/null || fail "no big clip"

clipmill_pid=""
main_window=""
find_main() {
  main_window="$(xdotool search --onlyvisible --pid "$clipmill_pid" --name 'RUV izadaveve' |
    head -1)"
  [ -n "$main_window" ]
}
activate_main() {
  xdotool windowactivate --sync "$main_window"
  [ "$(xdotool getactivewindow)" = "$main_window" ]
}
runs=0
# start_clipmill ARGS...: runs clipmill, with a settings store of its own
# (English, no stored place), and waits for its main window.
start_clipmill() {
  runs=$((runs + 1))
  XDG_CONFIG_HOME="$work/config-$runs" "$CLIPMILL" "$@" >>"$work/clipmill.log" 2>&1 &
  clipmill_pid=$!
  pids+=("$clipmill_pid")
  wait_for 10 find_main || fail "no main window"
  wait_for 5 activate_main || fail "the main window cannot be activated"
}
stop_clipmill() {
  kill "$clipmill_pid" 2>/dev/null
  wait "$clipmill_pid" 2>/dev/null
}
# geometry WINDOW: "x y width height" as the window manager placed it.
geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}
width_of() { geometry "$1" | cut -d' ' -f3; }
# A window of clipmill's titled exactly TITLE (a message box).
box_window() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$clipmill_pid"); do
    [ "$(xdotool getwindowname "$window")" = "$1" ] && echo "$window" && return
  done
}

echo "== a long output path leaves the window's width alone"
deep="$work/nested"
for level in 0 1 2 3 4 5 6 7; do deep="$deep/a-capture-folder-of-level-$level"; done
mkdir -p "$deep"
start_clipmill "$work/small.avi" "$deep/out.avi"
before="$(width_of "$main_window")"
xdotool key Return
wait_for 10 test -f "$deep/out.avi" || fail "the conversion into the nested folder did not run"
# The feedback line is set once the file is in place; let the layout settle.
grew() { (($(width_of "$main_window") > before)); }
if wait_for 1 grew; then
  fail "the window grew from $before to $(width_of "$main_window") px"
fi
stop_clipmill

echo "== the window keeps its place through a change of language"
start_clipmill
xdotool windowsize --sync "$main_window" 900 560
xdotool windowmove --sync "$main_window" 120 90
placed="$(geometry "$main_window")"
wait_for 5 activate_main || fail "the main window cannot be activated"
# Shift+F10 on a button (the fields have menus of their own) opens the window
# menu: its first entry opens the About dialog, where Down picks the next
# language and Enter closes it; the main window opens again in that language.
xdotool key Tab shift+F10
menu_is_open() { box_window clipmill | grep -q .; }
about_is_open() { box_window "About RUV izadaveve" | grep -q .; }
about_is_active() { [ "$(xdotool getactivewindow getwindowname)" = "About RUV izadaveve" ]; }
about_is_closed() { ! about_is_open; }
wait_for 5 menu_is_open || fail "Shift+F10 opened no menu"
xdotool sleep 0.3 key Down Return
wait_for 5 about_is_active || fail "the menu did not open the About dialog"
xdotool sleep 0.5 key Down
press_until Return about_is_closed || fail "the About dialog did not close"
wait_for 5 find_main || fail "no main window after the change of language"
back_in_place() { [ "$(geometry "$main_window")" = "$placed" ]; }
wait_for 5 back_in_place || fail "placed at $placed, back at $(geometry "$main_window")"
stop_clipmill

echo "== F1 in the About dialog opens the help in front of it"
start_clipmill
xdotool key Tab shift+F10
wait_for 5 menu_is_open || fail "Shift+F10 opened no menu"
xdotool sleep 0.3 key Down Return
wait_for 5 about_is_active || fail "the menu did not open the About dialog"
help_is_active() { [ "$(xdotool getactivewindow getwindowname)" = ClmlEng.hlp ]; }
press_until F1 help_is_active || fail "F1 in the About dialog left the help behind it"
# The help takes the keys: Esc closes it, not the About dialog.
help_is_closed() { ! box_window ClmlEng.hlp | grep -q .; }
press_until Escape help_is_closed || fail "Esc did not reach the help"
about_is_open || fail "Esc for the help closed the About dialog"
stop_clipmill

echo "== a run that ends in the background asks for attention"
xmessage -name elsewhere "another program" &
pids+=($!)
other_window() { xdotool search --onlyvisible --classname elsewhere | head -1; }
wait_for 10 other_window || fail "no other window"
start_clipmill "$work/big.avi" "$work/attention.avi"
# The run is started from the background, by a key sent to the inactive window, so that
# it cannot end before the other window is active, however fast it is.
xdotool windowactivate --sync "$(other_window)" >/dev/null 2>&1
xdotool key --window "$main_window" Return
wait_for 20 test -f "$work/attention.avi" || fail "the background run did not finish"
demands_attention() { xprop -id "$main_window" _NET_WM_STATE | grep -q DEMANDS_ATTENTION; }
wait_for 5 demands_attention || fail "the finished run did not ask for attention"
stop_clipmill

echo "== the close box during a run asks, stops it and closes"
start_clipmill "$work/big.avi" "$work/closed.avi"
xdotool key Return
xdotool key alt+F4  # openbox closes the active window
question_is_active() { [ "$(xdotool getactivewindow getwindowname)" = clipmill ]; }
wait_for 10 question_is_active || fail "the close box asked nothing"
exited() { ! kill -0 "$clipmill_pid"; }
press_until alt+y exited || fail "clipmill did not close"
[ ! -e "$work/closed.avi" ] || fail "the stopped run left its output"
if ls -A "$work" | grep -q '^\.clipmill-'; then fail "the stopped run left a temporary file"; fi

echo "PASS"
