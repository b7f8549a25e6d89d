#!/usr/bin/env bash
# The window under a Wayland compositor, on Qt's wayland platform: it maps with the client area it
# has under X and tells the compositor its fixed size as equal minimum and maximum; nothing on the
# title bar that Qt draws there ends it: after the maximise button, a double-click on the title
# bar or the compositor's own binding for maximising it runs on with every control where it was,
# it minimises and is restored, a click on Convert converts, and the close button ends it. Started
# again on the file, it converts and ends through the accessibility bus, as a switch or a voice
# control drives it.
# The compositor is weston on its X11 back end inside an X server of this run's own: xdotool's
# pointer and keys in weston's X window reach the program as a seat's real events. The window's
# place on weston's screen is found by comparing screenshots with and without it; the sizes are
# read through the accessibility bus and from the protocol that Qt speaks. Screenshots are left in
# the artefact folder.
# Skipped (status 77) where weston, Xvfb, xdotool, Qt's wayland platform or the accessibility bus
# is missing.
# Usage: wayland_e2e.sh QUAVERMILL ARTEFACT_DIR
# QUAVERMILL_E2E_PROGRAM, when set, names the program to drive instead of QUAVERMILL: a path, or a
# command found on PATH, such as the installed `quavermill`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
client=$here/accessible_tree.py
for tool in weston weston-screenshooter dbus-run-session dbus-send Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
  { echo "SKIP: no Qt wayland platform (qt6-wayland)"; exit 77; }
compgen -G '/usr/lib/*/libweston-*/x11-backend.so' >/dev/null ||
  { echo "SKIP: no X11 back end of weston"; exit 77; }

# shellcheck source=own_bus.sh
source "$here/own_bus.sh" "$@"

# shellcheck source=run_setup.sh
source "$here/run_setup.sh" "$@"
on_failure() {
  if [ -s "$work/stderr" ]; then grep -v '^\[' "$work/stderr" | tail -n 30; fi
  if [ -s "$work/weston.log" ]; then tail -n 20 "$work/weston.log"; fi
}
ask() { /usr/bin/python3 "$client" "$1" QUAVMILL 1 "${@:2}"; }

start_x_server

# A compositor of this run's own, on a socket in a runtime folder that only this run sees. Its
# screen fills the X server's, so that a point of one is the same point of the other. No panel,
# whose clock would change the screen, and a plain background, against which the window shows.
export XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=quavermill-e2e
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No animation: a screenshot shows the window as it is, not fading in.
printf '[shell]\nanimation=none\nstartup-animation=none\npanel-position=none\n%s\n%s\n' \
  'background-color=0xff204060' "background-image=$work/no-image" >"$work/weston.ini"
weston --backend=x11-backend.so --use-pixman --config="$work/weston.ini" \
  --socket="$WAYLAND_DISPLAY" --width=800 --height=500 --idle-time=0 --debug \
  >"$work/weston.log" 2>&1 &
poll 100 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || fatal "weston did not start"
start_accessibility_bus

# Pixels of weston's screen, as xdotool's pointer and keys reach it.
click() { xdotool mousemove --sync "$1" "$2" click 1; }
# Out of the way of the window, where the pointer's picture is the same in every screenshot.
park_pointer() { xdotool mousemove --sync 799 499; }
desktop_colour() { convert "$1" -format '%[pixel:p{400,250}]' info:; }
shoot_desktop() { import -window root "$work/desktop.png" && [ "$(desktop_colour "$work/desktop.png")" = 'srgb(32,64,96)' ]; }
park_pointer
poll 100 shoot_desktop || fatal "weston showed no desktop"

# The window's frame on the screen, as WxH+X+Y: what differs from the desktop without it, the
# title bar that Qt draws included. The corner of the parked pointer is left out: weston draws the
# pointer once its shell has given it a picture, on a busy machine after the desktop's screenshot
# at times, and every frame found would then reach down to that corner.
frame_on_screen() {
  import -window root "$work/screen.png"
  convert "$work/desktop.png" "$work/screen.png" -compose difference -composite \
    -fill black -draw 'rectangle 784,484 799,499' -fuzz 1% -trim -format '%wx%h%O' info: 2>/dev/null
}
# The frame of a window of 518x309 under Qt's title bar of 30 pixels and its borders of 3.
frame=524x342
frame_x=
frame_y=
frame_shown() {
  local geometry
  geometry=$(frame_on_screen)
  [[ $geometry =~ ^${frame}\+([0-9]+)\+([0-9]+)$ ]] || return 1
  frame_x=${BASH_REMATCH[1]} frame_y=${BASH_REMATCH[2]}
}
frame_gone() { [[ $(frame_on_screen) != "$frame"* ]]; }
# The title bar's buttons, as Qt 6.4 places them from the frame's right edge.
title_button() {
  local right=$((frame_x + 524 - 8 - 9)) step=$((18 + 5))
  case $1 in
    close) click "$right" $((frame_y + 15)) ;;
    maximise) click $((right - step)) $((frame_y + 15)) ;;
    minimise) click $((right - 2 * step)) $((frame_y + 15)) ;;
  esac
}
# A point of the client area, given in the control table's coordinates.
client_click() { click $((frame_x + 3 + $1)) $((frame_y + 30 + $2)); }

start_program() {
  rm -rf "$work/sounds"
  mkdir "$work/sounds"
  head -c 3000 /dev/urandom >"$work/sounds/bell.raw"
  # Qt's every request to the compositor is logged, as the protocol library logs them.
  (cd "$work/sounds" && exec env QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    WAYLAND_DEBUG=client "$program" bell.raw 2>"$work/stderr") &
  app=$!
  poll 100 ask size >/dev/null || problem "the window did not come up" || return
  park_pointer
  poll 150 frame_shown || problem "the window is not on the screen as a frame of $frame" || return
  ask layout >"$work/layout" || problem "the window's controls cannot be read"
}
stop_program() {
  if ! ended; then kill "$app"; fi
  wait "$app" 2>/dev/null || true
}

# The last size of the given kind ($1: min or max) that Qt asked of the compositor.
told_size() {
  sed -nE "s/.*xdg_toplevel@[0-9]+\.set_$1_size\(([0-9]+), ([0-9]+)\).*/\1x\2/p" "$work/stderr" |
    tail -n 1
}

maps_with_the_client_area_of_x() {
  local size
  size=$(ask size) || problem "the window's size cannot be read" || return
  [ "$size" = 518x309 ] || problem "the client area is $size, not 518x309 as under X"
}

tells_its_fixed_size() {
  local min max
  min=$(told_size min) max=$(told_size max)
  [ -n "$min" ] || problem "no minimum size was told" || return
  [ "$min" = "$max" ] || problem "the compositor was told a minimum of $min, a maximum of $max"
}

# The compositor has acknowledged the window's first configuration and has a picture of it.
mapped() { sed -n '/xdg_surface@[0-9]*\.ack_configure/,$p' "$work/stderr" | grep -q '\.attach('; }

shows_on_the_screen() {
  poll 50 mapped || problem "the window never gave the compositor a picture" || return
  mkdir -p "$work/shots"
  (cd "$work/shots" && timeout 10 weston-screenshooter) || problem "no screenshot was taken" ||
    return
  mv "$work"/shots/*.png "$artefacts/window.png"
}

# After the request that $1 describes, the program runs on, and once the window is back on the
# screen as the same frame, every control is where it was in it. The pointer passes over Convert
# first, so that the window draws itself anew whatever state the compositor gave it.
runs_on_after() {
  local what=$1 status=0
  sleep 0.5
  client_click 100 350 2>/dev/null || true
  xdotool mousemove --sync $((frame_x + 3 + 379)) $((frame_y + 30 + 167))
  sleep 0.5
  park_pointer
  if poll 20 ended; then
    wait "$app" || status=$?
    problem "after $what the program ended with status $status" || return
  fi
  poll 50 frame_shown || problem "after $what the window is not on the screen as $frame" ||
    return
  maps_with_the_client_area_of_x || return
  ask layout | diff -u "$work/layout" - || problem "after $what the controls have moved"
}

runs_on_after_the_maximise_button() {
  title_button maximise
  runs_on_after "the maximise button" || return
  import -window root "$artefacts/after-maximise-button.png"
}

runs_on_after_a_double_click_on_the_title_bar() {
  xdotool mousemove --sync $((frame_x + 150)) $((frame_y + 15)) click --repeat 2 --delay 80 1
  runs_on_after "a double-click on the title bar"
}

# weston's own binding, which maximises the window that has the keyboard.
runs_on_after_the_maximise_binding() {
  xdotool mousemove --sync $((frame_x + 150)) $((frame_y + 15)) key super+shift+m
  runs_on_after "Super+Shift+M" || return
  import -window root "$artefacts/after-maximise-binding.png"
}

# weston has no task bar: its window switcher, Super+Tab, brings a minimised window back.
minimises_and_is_restored() {
  title_button minimise
  park_pointer
  poll 50 frame_gone || problem "the minimise button left the window on the screen" || return
  xdotool keydown super key Tab keyup super
  poll 50 frame_shown || problem "Super+Tab did not bring the window back" || return
  ended && problem "the program ended after it was minimised and restored" && return 1
  ask layout | diff -u "$work/layout" - || problem "after minimising, the controls have moved"
}

# Convert, at its place in the control table, after all that the title bar was asked.
converts_by_a_click_on_convert() {
  client_click 379 167
  bell_converted_at_start_rate
}

ends_by_the_close_button() {
  local status=0
  title_button close
  poll 50 ended || problem "the close button did not end the program" || return
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || problem "the program ended with status $status after the close button"
}

converts_the_start_file() {
  ask press Convert || problem "Convert could not be pressed" || return
  bell_converted_at_start_rate
}

ends_on_exit() {
  local status=0
  ask press Exit || problem "Exit could not be pressed" || return
  poll 50 ended || problem "the program did not end" || return
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || problem "the program ended with status $status"
}

# Each way of asking for a maximised window on a program of its own, so that each is seen alone.
scenario maps_with_the_client_area_of_x tells_its_fixed_size shows_on_the_screen \
  runs_on_after_the_maximise_button converts_by_a_click_on_convert ends_by_the_close_button
scenario runs_on_after_a_double_click_on_the_title_bar minimises_and_is_restored \
  ends_by_the_close_button
scenario runs_on_after_the_maximise_binding converts_the_start_file ends_on_exit
report
