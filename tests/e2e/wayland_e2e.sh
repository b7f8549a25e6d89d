#!/usr/bin/env bash
# The window under a Wayland compositor, on Qt's wayland platform: it maps with the client area it
# has under X and tells the compositor its fixed size as equal minimum and maximum; started on a
# file, it converts it and ends. The compositor is weston's headless backend, which has no seat:
# no key or click can reach a window there, so the window is driven through the accessibility bus
# instead, as a switch or a voice control drives it, and its size is read from there and from the
# protocol that Qt speaks. A screenshot from the compositor is left in the artefact folder.
# Skipped (status 77) where weston, Qt's wayland platform or the accessibility bus is missing.
# Usage: wayland_e2e.sh QUAVERMILL ARTEFACT_DIR
# QUAVERMILL_E2E_PROGRAM, when set, names the program to drive instead of QUAVERMILL: a path, or a
# command found on PATH, such as the installed `quavermill`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bus_launcher=/usr/libexec/at-spi-bus-launcher
client=$here/accessible_tree.py
for tool in weston weston-screenshooter dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
  { echo "SKIP: no Qt wayland platform (qt6-wayland)"; exit 77; }
[ -x "$bus_launcher" ] || { echo "SKIP: no $bus_launcher (at-spi2-core)"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: no python3-pyatspi"; exit 77; }

# The desktop's own session bus, if any, must hear nothing of this run, nor this run of it.
if [ -z "${QUAVERMILL_E2E_OWN_BUS:-}" ]; then
  QUAVERMILL_E2E_OWN_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

# shellcheck source=run_setup.sh
source "$here/run_setup.sh" "$@"
app=
on_failure() {
  if [ -s "$work/stderr" ]; then grep -v '^\[' "$work/stderr" | tail -n 30; fi
  if [ -s "$work/weston.log" ]; then tail -n 20 "$work/weston.log"; fi
}
ask() { /usr/bin/python3 "$client" "$1" QUAVMILL 1 "${@:2}"; }
ended() { ! kill -0 "$app" 2>/dev/null; }

# A compositor of this run's own, on a socket in a runtime folder that only this run sees.
export XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=quavermill-e2e
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
# No animation: a screenshot shows the window as it is, not fading in.
printf '[shell]\nanimation=none\nstartup-animation=none\n' >"$work/weston.ini"
weston --backend=headless-backend.so --use-pixman --config="$work/weston.ini" \
  --socket="$WAYLAND_DISPLAY" --width=800 --height=500 --idle-time=0 --debug \
  >"$work/weston.log" 2>&1 &
poll 100 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || fatal "weston did not start"
"$bus_launcher" --launch-immediately 2>/dev/null &
# A reader that asks before the bus answers is refused for good.
bus_answers() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1
}
poll 100 bus_answers || fatal "the accessibility bus did not start"

mkdir "$work/sounds"
head -c 3000 /dev/urandom >"$work/sounds/bell.raw"
# Qt's every request to the compositor is logged, as the protocol library logs them.
(cd "$work/sounds" && exec env QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  WAYLAND_DEBUG=client "$program" bell.raw 2>"$work/stderr") &
app=$!
poll 100 ask size >/dev/null || fatal "the window did not come up"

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

converts_the_start_file() {
  local wav=$work/sounds/BELL.WAV raw=$work/sounds/bell.raw
  ask press Convert || problem "Convert could not be pressed" || return
  poll 100 test -f "$wav" || problem "BELL.WAV was not written" || return
  [ "$(stat -c %s "$wav")" -eq $(($(stat -c %s "$raw") + 44)) ] ||
    problem "BELL.WAV is not 44 bytes longer than bell.raw" || return
  [ "$(head -c 4 "$wav")" = "RIFF" ] || problem "BELL.WAV has no RIFF header" || return
  [ "$(od -An -tu4 -j24 -N4 "$wav" | tr -d ' ')" -eq 22000 ] ||
    problem "BELL.WAV is not at 22000 samples a second" || return
  cmp -s <(tail -c +45 "$wav") "$raw" || problem "BELL.WAV does not hold the samples of bell.raw"
}

ends_on_exit() {
  local status=0
  ask press Exit || problem "Exit could not be pressed" || return
  poll 50 ended || problem "the program did not end" || return
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || problem "the program ended with status $status"
}

check maps_with_the_client_area_of_x
check tells_its_fixed_size
check shows_on_the_screen
check converts_the_start_file
check ends_on_exit
report
