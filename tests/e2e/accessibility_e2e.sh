#!/usr/bin/env bash
# The window as a screen reader finds it through AT-SPI, the accessibility bus of the Linux
# desktop: a dialog whose controls each bear the name a person reads beside them, listed in the
# order that Tab takes, and the About box and the Error box as they read already. The program runs
# on a private X server with a window manager, on an accessibility bus of its own in a D-Bus
# session of its own, and is driven by keystrokes as a person would. Skipped (status 77) where the
# accessibility bus, its Python client or the X tools are missing.
# Usage: accessibility_e2e.sh QUAVERMILL ARTEFACT_DIR
# QUAVERMILL_E2E_PROGRAM, when set, names the program to drive instead of QUAVERMILL: a path, or a
# command found on PATH, such as the installed `quavermill`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
client=$here/accessible_tree.py
for tool in Xvfb openbox xdotool xprop import dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done

# shellcheck source=own_bus.sh
source "$here/own_bus.sh" "$@"

# shellcheck source=run_setup.sh
source "$here/run_setup.sh" "$@"
on_failure() {
  if [ -s "$work/stderr" ]; then tail -n 30 "$work/stderr"; fi
}
find_window() {
  { xdotool search --onlyvisible --name '^Quavermill Converter$' 2>/dev/null || true; } |
    head -n 1
}
has_window() { [ -n "$(find_window)" ]; }
shot() { import -window root "$artefacts/$1.png"; }

# What the reader finds once the program shows $1 windows, in the file tree.
read_tree() {
  /usr/bin/python3 "$client" tree QUAVMILL "$1" >"$work/tree" ||
    problem "the reader found no program with $1 windows"
}
# Window $1 of that tree, with all below it.
window_in_tree() { awk -v n="$1" '/^[^ ]/ { k++ } k == n' "$work/tree"; }
focused() { /usr/bin/python3 "$client" focus QUAVMILL 1; }
focus_is() { [ "$(focused)" = "$1" ]; }
# What was read ($2) is, line for line, the text on standard input.
reads_as() {
  diff -u /dev/stdin <(echo "$2") >"$work/diff" || problem "$1, as read:
$(cat "$work/diff")"
}

# Its sockets in a runtime directory of this run's own, so that a run beside it (the Wayland one,
# say) never meets them; a reader that asks before the bus answers is refused for good.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_accessibility_bus
start_x_server
start_window_manager

mkdir "$work/sounds" "$work/sounds/takes"
head -c 300 /dev/urandom >"$work/sounds/bell.raw"
head -c 200 /dev/urandom >"$work/sounds/drip.u8"

start_program() {
  : >"$work/stderr"
  (cd "$work/sounds" && exec env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$program" "$@" 2>"$work/stderr") &
  app=$!
  poll 100 has_window || fatal "no window appeared"
}
# The keys go to the window: the window manager has made it the active one.
activate() { xdotool windowactivate --sync "$(find_window)" 2>/dev/null || true; }
stop_program() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}

# Every control by the name beside it, inside the group boxes that frame it; the hidden rate field
# too, which a reader is told of once it shows; and the banner's lines, which the window paints.
# The client marks any object whose parent disowns it or counts it at another index.
window_reads() {
  read_tree 1 || return
  reads_as "the window" "$(window_in_tree 1)" <<EOF
dialog: Quavermill Converter
  push button: Ok
  push button: About...
  push button: Convert
  push button: Test
  push button: Exit
  panel: Sound File
    panel: File Name
      text: File Name
    panel: Files
      list: Files
        list item: bell.raw
        list item: drip.u8
    panel: Directories
      list: Directories
        list item: [..]
        list item: [takes]
  label: $work/sounds
  panel: Sample Rate
    radio button: 22000
    radio button: 11000
    radio button: 7330
    radio button: 5500
    radio button: Other
    text: Other rate
  label: Quavermill $series By Tobias Arkwell
EOF
}

# Tab goes through the controls that take it in the order the reader lists them, and round; at
# the start the window holds the focus itself.
tab_follows_the_tree() {
  local expected=("dialog: Quavermill Converter" "push button: Ok" "push button: About..."
    "push button: Exit" "text: File Name" "list: Files" "list: Directories" "push button: Ok")
  local tabs=0 want
  for want in "${expected[@]}"; do
    poll 20 focus_is "$want" ||
      problem "after $tabs Tabs the reader finds \"$(focused)\" focused, not \"$want\"" || return
    xdotool key Tab
    tabs=$((tabs + 1))
  done
}

# A reader's every question of the text fields' words, lines and characters is answered, the
# word at the end of "*.*" too, and the program answers on afterwards.
text_fields_answer() {
  timeout 20 /usr/bin/python3 "$client" words QUAVMILL 1 >"$work/words" ||
    problem "a question of a text field got no answer in 20 s" || return
  reads_as "the answers" "$(cat "$work/words")" <<EOF
File Name: 105 answers
Other rate: 42 answers
EOF
  timeout 10 /usr/bin/python3 "$client" focus QUAVMILL 1 >/dev/null ||
    problem "the program stopped answering after the questions of its text fields"
}

# A reader's toggle of a radio button is a click: Other is checked and its field shows, as the
# window does for a click; 22000 brings the standard rates back.
rate_field() { /usr/bin/python3 "$client" states QUAVMILL 1 "Other rate" | cut -d ' ' -f 2; }
rate_field_is() { [ "$(rate_field)" = "$1" ]; }
radio_toggles() {
  local name want
  for name in Other 22000; do
    /usr/bin/python3 "$client" toggle QUAVMILL 1 "$name" ||
      problem "the radio button $name could not be toggled" || return
    want=hidden
    [ "$name" = Other ] && want=showing
    poll 20 rate_field_is "$want" ||
      problem "after $name was toggled the rate field is $(rate_field), not $want" || return
  done
}

about_box_reads() {
  xdotool key alt+a
  read_tree 2 || return
  shot about
  reads_as "the About box" "$(window_in_tree 2 | sed -E 's/^(  label: )[0-9]+ Bytes/\1N Bytes/')" <<EOF
alert: Quavermill Converter
  image: Quavermill Converter
  label: By Tobias Arkwell
  label: Enhanced Mode
  push button: OK
  label: N Bytes Free
  label: Quavermill Converter $series
EOF
  xdotool key Return
}

# The box that tells of a start file that cannot be opened, over the window.
error_box_reads() {
  read_tree 2 || return
  shot error
  reads_as "the Error box" "$(window_in_tree 2)" <<EOF
alert: Error
  image: Error
  label: Unable to Open Sound File
  panel: 
    push button: OK
EOF
}

start_program
activate
shot window
check window_reads
check tab_follows_the_tree
check text_fields_answer
check radio_toggles
check about_box_reads
stop_program

start_program missing.raw
check error_box_reads
stop_program

report
