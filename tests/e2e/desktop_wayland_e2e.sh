#!/usr/bin/env bash
# The window under the compositor of a desktop that users run, GNOME's mutter, on Qt's wayland
# platform: started on a file, it maps with the client area it has under X, converts the file and
# ends. mutter runs headless on a virtual monitor, where no key or click can reach a window, so the
# window is driven through the accessibility bus, as a switch or a voice control drives it.
# Skipped (status 77), with the reason, where mutter, Qt's wayland platform or the accessibility
# bus is missing or mutter cannot start.
# Usage: desktop_wayland_e2e.sh QUAVERMILL ARTEFACT_DIR
# QUAVERMILL_E2E_PROGRAM, when set, names the program to drive instead of QUAVERMILL: a path, or a
# command found on PATH, such as the installed `quavermill`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
client=$here/accessible_tree.py
for tool in mutter dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
  { echo "SKIP: no Qt wayland platform (qt6-wayland)"; exit 77; }

# shellcheck source=own_bus.sh
source "$here/own_bus.sh" "$@"

# shellcheck source=run_setup.sh
source "$here/run_setup.sh" "$@"
on_failure() {
  if [ -s "$work/stderr" ]; then tail -n 30 "$work/stderr"; fi
}
ask() { /usr/bin/python3 "$client" "$1" QUAVMILL 1 "${@:2}"; }

# A compositor of this run's own, on a socket in a runtime folder that only this run sees, with
# its settings there too.
export XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=quavermill-e2e XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
mutter --headless --wayland --no-x11 --virtual-monitor 800x500 \
  --wayland-display="$WAYLAND_DISPLAY" >"$work/mutter.log" 2>&1 &
compositor=$!
if ! poll 100 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"; then
  kill -0 "$compositor" 2>/dev/null ||
    { echo "SKIP: mutter cannot start here: $(tail -n 1 "$work/mutter.log")"; exit 77; }
  fatal "mutter opened no socket"
fi
start_accessibility_bus

mkdir "$work/sounds"
head -c 3000 /dev/urandom >"$work/sounds/bell.raw"
(cd "$work/sounds" && exec env QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$program" bell.raw 2>"$work/stderr") &
app=$!
poll 100 ask size >/dev/null || fatal "the window did not come up"

maps_with_the_client_area_of_x() {
  local size
  size=$(ask size) || problem "the window's size cannot be read" || return
  [ "$size" = 518x309 ] || problem "the client area is $size, not 518x309 as under X"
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

check maps_with_the_client_area_of_x
check converts_the_start_file
check ends_on_exit
report
