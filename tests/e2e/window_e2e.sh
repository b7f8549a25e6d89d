#!/usr/bin/env bash
# The window on a real X server with a window manager, driven by keystrokes and mouse clicks as a
# person would: its frame, conversions from the keyboard and the mouse, the rates that ask first or
# are refused, picking and scrolling in the lists, the focus mark and a click below the entries,
# moving between directories, playing, filtering by a pattern, an error box, the start on a file
# (out of sight in its list, or one that is not there), the About box, and its end, also while
# Test plays. Before that, without a display: --help, --version, and the start that fails.
# Screenshots of each step are left in the artefact folder.
# Each scenario starts the program afresh in a fresh folder of sounds and ends it, so that none
# depends on what an earlier one left; every check runs even when an earlier one failed, so that
# one run tells all that is wrong.
# Usage: window_e2e.sh QUAVERMILL ARTEFACT_DIR
# QUAVERMILL_E2E_PROGRAM, when set, names the program to drive instead of QUAVERMILL: a path, or a
# command found on PATH, such as the installed `quavermill`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
alsa_config=$here/../alsa/capture_wav.conf
desktop_entry=$here/../../resources/org.quavermill.Converter.desktop
# shellcheck source=run_setup.sh
source "$here/run_setup.sh" "$@"
on_failure() {
  if [ -s "$work/stderr" ]; then tail -n 30 "$work/stderr"; fi
}
find_window() { { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | head -n 1; }
# The About box bears the main window's caption: it is the other window of that name.
find_about() {
  { xdotool search --onlyvisible --name '^Quavermill Converter$' 2>/dev/null || true; } |
    { grep -vx "$window" || true; } | head -n 1
}
has_about() { [ -n "$(find_about)" ]; }
has_no_about() { [ -z "$(find_about)" ]; }
has_window() { [ -n "$(find_window "$1")" ]; }
has_no_window() { [ -z "$(find_window "$1")" ]; }

# Coordinates are those of the control table: pixels of the client area.
click() { xdotool mousemove --sync $((origin_x + $1)) $((origin_y + $2)) click 1; }
# Often on a row just clicked, where --sync would wait for a motion that never comes; the server
# moves the pointer before it takes the clicks all the same.
double_click() {
  xdotool mousemove $((origin_x + $1)) $((origin_y + $2)) click --repeat 2 --delay 80 1
}
# import waits for ever for a window that has gone: a program that ended must fail the check.
shot() { timeout 20 import -window "$window" "$artefacts/$1.png"; }
frame_shot() { timeout 20 import -frame -window "$window" "$artefacts/$1.png"; }
# How many pixels differ between region $3 of shot $1 and region $4 (WxH+X+Y) of shot $2.
pixels_differing() {
  compare -metric AE "$artefacts/$1.png[$3]" "$artefacts/$2.png[$4]" null: 2>&1 |
    awk '{printf "%d", $1}'
}
# Whether region $2 of shot $1 holds any dark pixel, as text does.
has_ink() {
  [ "$(convert "$artefacts/$1.png" -crop "$2" +repage -colorspace gray \
    -format '%[fx:minima < 0.5]' info:)" -eq 1 ]
}
# Shoots $2 until region $3 is as in shot $1.
same_as() {
  shot "$2"
  [ "$(pixels_differing "$1" "$2" "$3" "$3")" -eq 0 ]
}
# Shoots $2 until more than $4 pixels of region $3 differ from shot $1.
changes_beyond() {
  shot "$2"
  [ "$(pixels_differing "$1" "$2" "$3" "$3")" -gt "$4" ]
}
# Which of the bits $2 a Motif hint field $1 grants.
granted() { if (($1 & 1)); then echo $((~$1 & $2)); else echo $(($1 & $2)); fi; }
# Types $1 into File Name after a click into it.
type_name() {
  click 170 65
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
}
# Alt and the letter $1, through the keyboard. xdotool sends keys to the focused window through the
# server and to any other straight to that window: a mnemonic that opens a box as its key goes down
# would send the key's release and Alt's past the server, which would hold Alt down for every
# later program.
mnemonic() {
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key "alt+$1"
}
# Types $1 into File Name after Alt+N brings the focus there.
type_name_by_keyboard() {
  xdotool key --window "$window" alt+n
  xdotool key --window "$window" ctrl+a
  xdotool type --window "$window" --delay 20 "$1"
}

# Runs the program with no display but what the given variables name, its output in out.
without_display() {
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" "${arguments[@]}" \
    >"$work/out" 2>"$work/err" || status=$?
  return "$status"
}

# Where the window cannot start, one line says why in Qt's words ($1), after the variables $2...,
# and the status is 1: no abort.
start_fails() {
  local expected=$1 status=0
  shift
  without_display "$@" || status=$?
  [ "$status" -eq 1 ] || problem "with ${*:-no display}, it ended with status $status" || return
  [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] ||
    problem "with ${*:-no display}, more than one line: $(cat "$work/out" "$work/err")" || return
  grep -qF "quavermill: cannot start the window: $expected" "$work/err" ||
    problem "with ${*:-no display}, it said: $(cat "$work/err")"
}
arguments=()
check start_fails "xcb: could not connect to display (DISPLAY is not set)"
check start_fails 'Could not find the Qt platform plugin "nonsense"' QT_QPA_PLATFORM=nonsense
no_server=99
while [ -e "/tmp/.X11-unix/X$no_server" ] || [ -e "/tmp/.X$no_server-lock" ]; do
  no_server=$((no_server + 1))
done
check start_fails "xcb: could not connect to display :$no_server" DISPLAY=":$no_server"
# Without Qt's Wayland plugin Qt says that there is none: either way Wayland is named.
mkdir -m 700 "$work/runtime"
check start_fails "wayland" QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$work/runtime" \
  WAYLAND_DISPLAY=absent

# --help and --version answer on standard output without any display, as GNU's tools do, the
# help within 79 columns; after --, --help is a FILE and the window is to start.
help_without_display() {
  arguments=(--help)
  without_display || problem "--help ended with status $?" || return
  [ "$(head -n 1 "$work/out")" = "Usage: quavermill [OPTION]... [FILE]" ] && [ ! -s "$work/err" ] ||
    problem "--help said: $(cat "$work/out" "$work/err")" || return
  ! awk 'length > 79 { found = 1 } END { exit !found }' "$work/out" ||
    problem "--help is wider than 79 columns"
}
version_without_display() {
  arguments=(--version)
  without_display || problem "--version ended with status $?" || return
  grep -q '^quavermill (Quavermill Converter) [0-9]' <(head -n 1 "$work/out") ||
    problem "--version said: $(cat "$work/out" "$work/err")"
}
help_after_dashes_is_a_file() {
  arguments=(-- --help)
  ! without_display || problem "-- --help started without a display" || return
  grep -q 'cannot start the window' "$work/err" || problem "-- --help said: $(cat "$work/err")"
}
check help_without_display
check version_without_display
check help_after_dashes_is_a_file
arguments=()

start_x_server
start_window_manager

# A fresh folder of sounds each time, with more directories than the directory list shows at once.
make_sounds() {
  rm -rf "$work/sounds" "$work/capture.wav"
  mkdir "$work/sounds"
  head -c 3000 /dev/urandom >"$work/sounds/bell.raw"
  head -c 2000 /dev/urandom >"$work/sounds/beep.u8"
  for n in $(seq -w 1 25); do mkdir "$work/sounds/take$n"; done
  mkdir "$work/sounds/sub"
  head -c 1500 /dev/urandom >"$work/sounds/sub/chirp.raw"
  head -c 2500 /dev/urandom >"$work/sounds/sub/drip.u8"
  # Beside the sounds, more files than Files shows at once.
  rm -rf "$work/kit"
  mkdir "$work/kit"
  for n in $(seq -w 1 30); do head -c 100 /dev/urandom >"$work/kit/snare$n.raw"; done
}

# Rows of the lists in client pixels: the first row's middle, and the pitch from one to the next.
row_y() { echo $((123 + 14 * ($1 - 1))); }
files_view=120x130+25+117
first_file=115x10+25+118
first_directory=110x10+183+118
later_files=120x110+25+133

# The lists have rows in them, and the next picture is the same: the window is drawn.
painted() {
  shot painted
  has_ink painted "$first_file" && has_ink painted "$first_directory" || return
  shot painted-again
  [ "$(compare -metric AE "$artefacts/painted.png" "$artefacts/painted-again.png" null: 2>&1 |
    awk '{printf "%d", $1}')" -eq 0 ]
}

# A fresh program in a fresh folder of sounds, given the arguments in the array of that name;
# whatever it plays lands in a WAVE file, byte for byte.
arguments=()
start_program() {
  make_sounds
  : >"$work/stderr"
  (cd "$work/sounds" && exec env QT_QPA_PLATFORM=xcb ALSA_CONFIG_PATH="$alsa_config" \
    QUAVERMILL_CAPTURE="$work/capture.wav" "$program" "${arguments[@]}" 2>"$work/stderr") &
  app=$!
  poll 100 has_window '^Quavermill Converter$' || problem "no window appeared" || return
  window=$(find_window '^Quavermill Converter$')
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  read -r origin_x origin_y < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
  poll 50 painted || problem "the window was not drawn"
}

# The next scenario's window must not be mistaken for this one's.
stop_program() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  app=
  poll 50 has_no_window '^Quavermill Converter$' || fatal "a window outlived its program"
}

# A window that can be neither resized nor maximized.
fixed_frame() {
  local actions hints min max
  frame_shot start
  actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS) || problem "no allowed actions" || return
  case "$actions" in
    *MAXIMIZE* | *RESIZE*) problem "the window manager may resize it: $actions" || return ;;
  esac
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  min=$(sed -n 's/.*minimum size: \(.*\)$/\1/p' <<<"$hints")
  max=$(sed -n 's/.*maximum size: \(.*\)$/\1/p' <<<"$hints")
  if [ -z "$min" ] || [ "$min" != "$max" ]; then problem "not of fixed size: $hints"; fi
}

# The desktop entry's StartupWMClass is the class the window bears: that is how a desktop ties
# the running window to its menu entry and icon.
window_class() {
  local class expected
  class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
  expected=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
  [[ -n $class && $class == "$expected" ]] ||
    problem "the window's class is '$class', the desktop entry's '$expected'"
}

# The window manager gets the icon at the sizes of a title bar and a taskbar as well, each from
# its own pixels, instead of scaling the one.
window_icon_sizes() {
  local sizes
  sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort | tr '\n' ' ')
  [ "$sizes" = "Icon (16 x 16) Icon (24 x 24) Icon (32 x 32) " ] ||
    problem "the window's icon comes in: ${sizes:-no size}"
}
scenario fixed_frame window_class window_icon_sizes

# Alt+N into the file name, type it, Alt+C converts at 22000.
keyboard_convert() {
  type_name_by_keyboard bell.raw
  mnemonic c
  converted BELL.WAV bell.raw || return
  frame_shot converted-by-keyboard
}
scenario keyboard_convert

# A click on 22000 takes the focus, a click into File Name brings it there, the name is typed,
# a click on Convert. While a button has the focus a bare letter acts as a mnemonic, but no
# letter of this name is one, so keys that miss the field press nothing.
mouse_convert() {
  click 376 42
  click 170 65
  xdotool key ctrl+a
  xdotool type --delay 20 "beep.u8"
  frame_shot typed-after-click
  click 379 167
  converted BEEP.WAV beep.u8 || return
  frame_shot converted-by-mouse
}
scenario mouse_convert

# A click on the second row of Files highlights that row and leaves the third as it was. The
# highlight fills the row: a focus frame alone would change far fewer than half its pixels.
file_row_click() {
  local row=115x10+25+132 next=115x10+25+146
  shot before-row-click
  click 60 137
  poll 30 changes_beyond before-row-click row-clicked "$row" 575 ||
    problem "the clicked row of Files was not highlighted" || return
  [ "$(pixels_differing before-row-click row-clicked "$next" "$next")" -eq 0 ] ||
    problem "a row of Files other than the clicked one changed"
}
scenario file_row_click

# Whether WAVE file $1 holds after its header exactly the bytes of $2.
holds_samples() { [ -f "$1" ] && cmp -s <(tail -c +45 "$1") "$2"; }

# A double-click on [sub] in Directories moves there: the Files list changes, and a name typed
# alone is found in sub and converted beside its source there.
into_directory() {
  # The shot that the way back up is held to must show Files with nothing picked, as the click on
  # [sub] leaves it: wait for that click to highlight its row.
  shot before-sub-click
  click 230 "$(row_y 2)"
  poll 30 changes_beyond before-sub-click sounds-listed 110x10+183+132 575 ||
    problem "a click on [sub] did not highlight it" || return
  double_click 230 "$(row_y 2)"
  poll 30 changes_beyond sounds-listed in-sub "$files_view" 0 ||
    problem "a double-click on [sub] did not change the Files list" || return
  click 170 65
  xdotool key ctrl+a
  xdotool type --delay 20 "drip.u8"
  click 379 167
  converted sub/DRIP.WAV sub/drip.u8 || return
  frame_shot converted-in-sub
}

# A double-click on [..], the first row of Directories away from /, goes back up: Files lists
# the first directory again, pixel for pixel.
up_directory() {
  double_click 230 "$(row_y 1)"
  poll 30 same_as sounds-listed back-up "$files_view" ||
    problem "a double-click on [..] did not list the files of the directory above again"
}
scenario into_directory up_directory

# After a double-click on [..] the focus is in Directories, with no current row: the first row
# bears the focus mark. A click on the third row takes the mark there: the first row is then as it
# is with the focus elsewhere, pixel for pixel.
focus_mark_after_directory_change() {
  local first_row=120x15+181+115 third_row=110x10+183+146
  shot before-up
  double_click 230 "$(row_y 1)"
  poll 30 changes_beyond before-up gone-up "$files_view" 0 ||
    problem "a double-click on [..] did not change the Files list" || return
  shot mark-on-first-row
  click 230 "$(row_y 3)"
  poll 30 changes_beyond mark-on-first-row third-row-clicked "$third_row" 575 ||
    problem "a click on the third row of Directories did not highlight it" || return
  click 170 65
  poll 30 changes_beyond mark-on-first-row focus-in-file-name "$first_row" 0 ||
    problem "the first row of Directories bore no focus mark to begin with" || return
  [ "$(pixels_differing third-row-clicked focus-in-file-name "$first_row" "$first_row")" -eq 0 ] ||
    problem "the first row of Directories kept a focus mark after a click on the third"
}
scenario focus_mark_after_directory_change

# A click on the first row of Files, beep.u8, puts that name into File Name and enables Convert,
# whose click writes the .WAV beside it. Convert starts disabled here: File Name holds a pattern.
pick_and_convert() {
  click 170 65
  xdotool key ctrl+a
  xdotool type --delay 20 "*.*"
  click 60 "$(row_y 1)"
  click 379 167
  converted BEEP.WAV beep.u8 || return
  frame_shot picked-and-converted
}
scenario pick_and_convert

# A click below the last entry of Files, with bell.raw picked, changes nothing in the window, and
# Alt+C still converts bell.raw.
click_below_last_entry() {
  shot before-pick
  click 60 "$(row_y 2)"
  poll 30 changes_beyond before-pick bell-picked 115x10+25+132 575 ||
    problem "a click on bell.raw did not highlight it" || return
  click 60 "$(row_y 6)"
  # Nothing comes of the click to wait for: give it the time a slow build takes to repaint.
  sleep 0.5
  shot clicked-below
  [ "$(compare -metric AE "$artefacts/bell-picked.png" "$artefacts/clicked-below.png" null: 2>&1 |
    awk '{printf "%d", $1}')" -eq 0 ] || problem "a click below the last entry changed the window" ||
    return
  mnemonic c
  converted BELL.WAV bell.raw
}
scenario click_below_last_entry

# A double-click on a file plays it at the chosen rate: the WAVE file that the sound device writes
# holds that rate and exactly the file's bytes.
double_click_plays() {
  local capture=$work/capture.wav raw=$work/sounds/beep.u8
  double_click 60 "$(row_y 1)"
  poll 100 holds_samples "$capture" "$raw" ||
    problem "a double-click on beep.u8 did not play exactly its bytes" || return
  rate_is "$capture" 22000 || problem "beep.u8 was not played at 22000"
}
scenario double_click_plays

# Ok with a pattern in File Name lists only what matches: beep.u8 stays the first row and no row
# follows it. Return does what Ok does: with *.* every file is listed again.
ok_filters() {
  shot sounds-listed
  click 170 65
  xdotool key ctrl+a
  xdotool type --delay 20 "*.u8"
  click 379 135
  poll 30 changes_beyond sounds-listed filtered "$later_files" 0 ||
    problem "Ok with *.u8 did not change the Files list" || return
  has_ink filtered "$first_file" || problem "Ok with *.u8 left no row in Files" || return
  [ "$(pixels_differing sounds-listed filtered "$first_file" "$first_file")" -eq 0 ] ||
    problem "the first row of Files is not beep.u8 after Ok with *.u8" || return
  ! has_ink filtered "$later_files" || problem "Ok with *.u8 left more than one row" || return
  click 170 65
  xdotool key ctrl+a
  xdotool type --delay 20 "*.*"
  xdotool key Return
  poll 30 same_as sounds-listed unfiltered "$files_view" ||
    problem "Return with *.* did not list every file again"
}
scenario ok_filters

# A click on the down arrow of the directory list's scroll bar moves its entries up by one row:
# what lay one row lower before now lies at the top. A click that picked a row instead would
# change the list without moving it. The list shrinks to whole rows, so the arrow is found in the
# picture: the lowest dark pixel of the scroll bar's middle column is its tip.
directory_scroll() {
  local view=110x100+183+117 tip pitch
  shot before-scroll
  tip=$(stream -map i -storage-type char -extract 1x60+307+204 "$artefacts/before-scroll.png" - |
    od -An -v -tu1 | tr -s ' ' '\n' | awk 'NF {if ($1 < 128) last = n; n++} END {print last}')
  [ -n "$tip" ] || problem "the directory list has no down arrow" || return
  click 307 $((204 + tip - 1))
  poll 30 changes_beyond before-scroll scrolled "$view" 0 ||
    problem "the directory list did not change" || return
  for pitch in $(seq 8 30); do
    if [ "$(pixels_differing before-scroll scrolled "110x100+183+$((117 + pitch))" "$view")" -eq 0 ]; then
      return 0
    fi
  done
  problem "the directory list changed but did not move up by one row"
}
scenario directory_scroll

# Converting a file that is not there opens a box captioned Error that asks the window manager
# for neither a minimize nor a maximize box, and is not maximizable; Return closes it, and nothing
# is written. openbox offers minimize to every dialog whatever the dialog asks, so the box is
# judged by its Motif hints there: in each field, bit 0 set means that the bits listed are the
# ones withheld.
error_box() {
  local box actions motif hint_flags functions decorations
  type_name_by_keyboard hiss.u8
  click 379 167
  poll 100 has_window '^Error$' || problem "no box captioned Error appeared" || return
  box=$(find_window '^Error$')
  sleep 0.5
  import -frame -window "$box" "$artefacts/error-box.png"
  actions=$(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS) || problem "no allowed actions" || return
  case "$actions" in
    *MAXIMIZE*) problem "the error box may be maximized: $actions" || return ;;
  esac
  motif=$(xprop -id "$box" _MOTIF_WM_HINTS)
  read -r hint_flags functions decorations < <(
    sed -n 's/.* = \(0x[0-9a-f]*\), \(0x[0-9a-f]*\), \(0x[0-9a-f]*\).*/\1 \2 \3/p' <<<"$motif")
  if ! ((${hint_flags:-0} & 1)) || [ "$(granted "$functions" 0x18)" -ne 0 ]; then
    problem "the error box asks to be minimizable or maximizable: $motif" || return
  fi
  if ! ((${hint_flags:-0} & 2)) || [ "$(granted "$decorations" 0x60)" -ne 0 ]; then
    problem "the error box asks for a minimize or maximize box: $motif" || return
  fi
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  poll 50 has_no_window '^Error$' || problem "Return did not close the error box" || return
  [ ! -e "$work/sounds/HISS.WAV" ] || problem "a missing source left HISS.WAV" || return
  frame_shot error-box-closed
}
scenario error_box

# Clicks Other and types the rate $1 into the field beside it.
type_rate() {
  click 366 95
  click 462 95
  xdotool type --delay 20 "$1"
}
# The box captioned $1 appears, takes the key $2 and closes.
answer_box() {
  local box
  poll 100 has_window "^$1\$" || problem "no box captioned $1 appeared" || return
  box=$(find_window "^$1\$")
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key "$2"
  poll 50 has_no_window "^$1\$" || problem "$2 did not close the box captioned $1"
}

# Started on a file in another directory, as a file manager starts it, the window is there with
# the file picked: Alt+C writes its .WAV beside it.
opened_on_file() {
  frame_shot opened-on-file
  mnemonic c
  converted sub/CHIRP.WAV sub/chirp.raw
}
arguments=("$work/sounds/sub/chirp.raw")
scenario opened_on_file

# How many pixels of region $2 of shot $1 have the blue of a highlighted row.
highlighted_pixels() {
  convert "$artefacts/$1.png" -crop "$2" +repage -fx '(b - r) > 0.25' \
    -format '%[fx:round(mean * w * h)]' info:
}
# Started on the twentieth of thirty files, with -- before it, the window shows that file's row
# picked, and Alt+C converts it.
opened_on_file_out_of_sight() {
  frame_shot opened-on-twentieth-file
  shot twentieth-file
  [ "$(highlighted_pixels twentieth-file "$files_view")" -gt 575 ] ||
    problem "the picked row of snare20.raw is not in view" || return
  mnemonic c
  poll 100 test -f "$work/kit/SNARE20.WAV" || problem "SNARE20.WAV was not written"
}
arguments=(-- "$work/kit/snare20.raw")
scenario opened_on_file_out_of_sight

# Given two files (-- between them too) or an option that is neither Qt's nor its own, it opens
# no window and says what is wrong in GNU's two lines, with the status of a usage error; the same
# with no display to reach, before Qt would fail to start.
usage_refused() {
  local reason=$1 status display
  shift
  for display in "$DISPLAY" ""; do
    status=0
    DISPLAY=$display QT_QPA_PLATFORM=xcb timeout 20 "$program" "$@" >"$work/out" 2>&1 ||
      status=$?
    [ "$status" -eq 2 ] || problem "given $* on '$display', it ended with status $status" || return
    printf "quavermill: %s\nTry 'quavermill --help' for more information.\n" "$reason" |
      diff - "$work/out" >/dev/null || problem "given $* on '$display', it said: $(cat "$work/out")" ||
      return
  done
}
check usage_refused "only one FILE can be opened" a.raw b.raw
check usage_refused "only one FILE can be opened" a.raw -- b.raw
check usage_refused "unknown option '-bogus'" -bogus a.raw
check usage_refused "unknown option '--bogus'" -style fusion --bogus

# Where a window is on the screen, and its size: X Y WIDTH HEIGHT.
placed_at() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
# Started on a file that is not there, the window says so in a box captioned Error, once, in the
# place over the window where Convert's box of the same message opens, and works as ever in the
# directory it was started in.
opened_on_missing_file() {
  local start_box
  poll 100 has_window '^Error$' || problem "no box captioned Error appeared" || return
  sleep 0.5
  start_box=$(placed_at "$(find_window '^Error$')")
  import -window root "$artefacts/opened-on-missing-file.png"
  answer_box Error Return || return
  # Nothing comes of a second box to wait for: give it the time a slow build takes to open one.
  sleep 1
  has_no_window '^Error$' || problem "the box captioned Error came again" || return
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  type_name_by_keyboard nowhere.raw
  click 379 167
  poll 100 has_window '^Error$' || problem "Convert of nowhere.raw opened no Error box" || return
  sleep 0.5
  [ "$(placed_at "$(find_window '^Error$')")" = "$start_box" ] ||
    problem "the start's box lay at $start_box, Convert's at $(placed_at "$(find_window '^Error$')")" ||
    return
  answer_box Error Return || return
  type_name_by_keyboard bell.raw
  mnemonic c
  converted BELL.WAV bell.raw
}
arguments=("$work/sounds/nowhere.raw")
scenario opened_on_missing_file
arguments=()

# A rate typed under Other that is none of the four asks first, in a box captioned Warning:
# Escape cancels and writes nothing; Return answers OK and converts at that rate. What Cancel
# might have written is there by the time the later conversion is.
typed_rate_warning() {
  type_rate 8000
  type_name beep.u8
  click 379 167
  answer_box Warning Escape || return
  type_name bell.raw
  click 379 167
  answer_box Warning Return || return
  converted BELL.WAV bell.raw || return
  rate_is "$work/sounds/BELL.WAV" 8000 || problem "BELL.WAV is not at 8000 samples a second" ||
    return
  [ ! -e "$work/sounds/BEEP.WAV" ] || problem "Cancel in the Warning box still converted beep.u8"
  frame_shot converted-at-typed-rate
}
scenario typed_rate_warning

# Keys typed together, as fast as the server takes them: each acts on what the one before left, so
# Alt+R has shown the Other field before Tab moves there, and the digits are its rate.
keys_at_once() {
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key --delay 0 alt+r Tab 8 0 0 0 alt+n ctrl+a
  xdotool type --delay 0 bell.raw
  xdotool key --delay 0 alt+c
  answer_box Warning Return || return
  converted BELL.WAV bell.raw || return
  rate_is "$work/sounds/BELL.WAV" 8000 || problem "keys typed at once did not type the rate 8000"
}
scenario keys_at_once

# A typed rate above 99999 is refused in a box captioned Error, and nothing is converted; 22000
# then converts as ever, and by then a conversion at the refused rate would be there too.
typed_rate_out_of_range() {
  type_rate 100000
  type_name bell.raw
  click 379 167
  answer_box Error Return || return
  click 376 42
  type_name beep.u8
  click 379 167
  converted BEEP.WAV beep.u8 || return
  [ ! -e "$work/sounds/BELL.WAV" ] || problem "bell.raw was converted at a rate out of range"
}
scenario typed_rate_out_of_range

# About... opens a modal box of the same caption, transient for the window; Escape leaves it
# open, Return closes it. Alt+A opens it again.
about_box() {
  local box transient
  click 471 135
  poll 50 has_about || problem "About... opened no box" || return
  box=$(find_about)
  transient=$(xprop -id "$box" WM_TRANSIENT_FOR | awk '{print $NF}')
  [ "$((transient))" -eq "$window" ] ||
    problem "the About box is not transient for the window: $transient" || return
  xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL ||
    problem "the About box is not modal: $(xprop -id "$box" _NET_WM_STATE)" || return
  sleep 0.5
  import -frame -window "$box" "$artefacts/about-box.png"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Escape
  # Nothing comes of Escape to wait for: give it the time a slow build takes to close a box.
  sleep 0.5
  has_about || problem "Escape closed the About box" || return
  xdotool key Return
  poll 50 has_no_about || problem "Return did not close the About box" || return
  mnemonic a
  poll 50 has_about || problem "Alt+A opened no About box" || return
  xdotool windowactivate --sync "$(find_about)" 2>/dev/null || true
  xdotool key Return
  poll 50 has_no_about || problem "Return did not close the About box opened by Alt+A"
}
scenario about_box

# Alt+X ends the program at once, with exit code 0.
exit_by_keyboard() {
  local status=0
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  # Through the keyboard, not to the window: the window goes as the key goes down, and xdotool,
  # left with no window to send the rest to, would leave Alt and X held for every later program.
  xdotool key alt+x
  poll 100 ended || problem "Alt+X did not end the program" || return
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || problem "exit code $status"
}
scenario exit_by_keyboard

# Test of long.raw, a minute long at 22000 samples a second, under way: its first samples have
# reached the sound device.
whole_long_capture=$((44 + 1320000))
capture_size() { stat -c %s "$work/capture.wav" 2>/dev/null || echo 0; }
capture_started() { [ "$(capture_size)" -gt 44 ]; }
start_long_test() {
  head -c 1320000 /dev/urandom >"$work/sounds/long.raw"
  type_name long.raw
  click 471 167
  poll 50 capture_started || problem "Test did not start playing long.raw"
}
# The device has been let go: the WAVE file's data size is filled in on its close.
capture_closed() {
  [ "$(od -An -tu4 -j40 -N4 "$work/capture.wav" | tr -d ' ')" -eq $(($(capture_size) - 44)) ]
}
# Ended within a second, with exit code 0, the sound cut short.
ends_at_once() {
  local status=0
  poll 10 ended || problem "$1 during Test did not end the program within a second" || return
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || problem "exit code $status after $1 during Test" || return
  [ "$(capture_size)" -lt "$whole_long_capture" ] ||
    problem "the whole of long.raw was played after $1"
}

# While Test plays, the window is drawn again after it was minimized and restored, a click on
# Convert does nothing, then or later, and Escape stops the sound short of its end; the window
# works as before afterwards.
escape_during_test() {
  shot before-long-test
  start_long_test || return
  click 379 167
  xdotool windowminimize --sync "$window" 2>/dev/null || true
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  poll 50 same_as before-long-test restored-while-playing "$files_view" ||
    problem "the window was not drawn again while Test played" || return
  frame_shot restored-while-playing-framed
  xdotool key Escape
  poll 30 capture_closed || problem "Escape did not stop the sound" || return
  [ "$(capture_size)" -lt "$whole_long_capture" ] ||
    problem "Escape let the whole of long.raw play" || return
  # Test returns as the device is let go; what follows must find it returned.
  sleep 0.3
  type_name bell.raw
  click 379 167
  converted BELL.WAV bell.raw || return
  [ ! -e "$work/sounds/LONG.WAV" ] || problem "a click on Convert while Test played converted"
}
scenario escape_during_test

# Closing the window in the title bar's way (Alt+F4 to the window manager) while Test plays.
close_during_test() {
  start_long_test || return
  frame_shot playing
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key alt+F4
  ends_at_once "closing the window"
}
scenario close_during_test

exit_during_test() {
  start_long_test || return
  click 425 199
  ends_at_once "a click on Exit"
}
scenario exit_during_test

report
