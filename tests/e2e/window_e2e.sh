#!/usr/bin/env bash
# The built window on a real X server with a window manager, driven by keystrokes as a person
# would: its frame, a conversion, and its end. Screenshots are left in the artefact folder.
# Usage: window_e2e.sh QUAVERMILL ARTEFACT_DIR
set -euo pipefail
program=$1
artefacts=$2
mkdir -p "$artefacts"
work=$(mktemp -d)
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$work/stderr" ] && tail -n 30 "$work/stderr"
  exit 1
}

# Without any display the program says so in one line.
if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$work/out" 2>&1; then
  fail "started without a display"
fi
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "more than one line without a display: $(cat "$work/out")"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 800x500x24 -nolisten tcp 2>/dev/null &
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox 2>/dev/null &
sleep 1

mkdir "$work/sounds"
head -c 3000 /dev/urandom >"$work/sounds/bell.raw"
(cd "$work/sounds" && exec env QT_QPA_PLATFORM=xcb "$program" 2>"$work/stderr") &
app=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name "^Quavermill Converter$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5
import -frame -window "$window" "$artefacts/start.png"

# A window that can be neither resized nor maximized.
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
case "$actions" in *MAXIMIZE* | *RESIZE*) fail "the window manager may resize it: $actions" ;; esac
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
min=$(sed -n 's/.*minimum size: \(.*\)$/\1/p' <<<"$hints")
max=$(sed -n 's/.*maximum size: \(.*\)$/\1/p' <<<"$hints")
[ -n "$min" ] && [ "$min" = "$max" ] || fail "not of fixed size: $hints"

# Alt+N into the file name, type it, Alt+C converts at 22000.
xdotool key --window "$window" alt+n
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" --delay 20 "bell.raw"
xdotool key --window "$window" alt+c
for _ in $(seq 50); do [ -f "$work/sounds/BELL.WAV" ] && break; sleep 0.1; done
[ -f "$work/sounds/BELL.WAV" ] || fail "Convert wrote nothing"
[ "$(stat -c %s "$work/sounds/BELL.WAV")" -eq 3044 ] || fail "BELL.WAV is not 44 + 3000 bytes"
[ "$(head -c 4 "$work/sounds/BELL.WAV")" = "RIFF" ] || fail "BELL.WAV has no RIFF header"
cmp -s <(tail -c 3000 "$work/sounds/BELL.WAV") "$work/sounds/bell.raw" || fail "samples changed"
sleep 0.3
import -frame -window "$window" "$artefacts/converted.png"

# Alt+X ends the program at once, with exit code 0.
xdotool key --window "$window" alt+x
status=0
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status"
echo "1 passed, 0 failed"
