#!/usr/bin/env bash
# The window with the Orca screen reader running, as a blind user meets it: Orca speaks the window
# soon after it opens, in a directory of a few files as in one of 100,000, and again when
# the window is active once more after a message box; moving by words in either text field
# (Ctrl+Left, Ctrl+Right), where Orca asks for the word at the caret, leaves the program answering;
# the row that the keys make current in a list is read, at the far end of a long list too.
# What Orca says goes to its debug log, in a home and runtime directory of this run's own; nothing
# is heard. Skipped (status 77) where Orca or the tools it needs are missing, or where another Orca
# of this user runs already (Orca refuses to start beside it).
# Usage: orca_e2e.sh QUAVERMILL ARTEFACT_DIR
# QUAVERMILL_E2E_PROGRAM, when set, names the program to drive instead of QUAVERMILL.
# QUAVERMILL_E2E_MANY_FILES, when set, is the numbers of files of the large directories, each run
# in turn ("10000 100000").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
client=$here/accessible_tree.py
for tool in Xvfb openbox xdotool xprop dbus-run-session dbus-send orca timeout; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
# Orca will not start beside another of the same user, and must not replace one that is a
# person's own.
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "SKIP: another Orca of this user is running"
  exit 77
fi

# shellcheck source=own_bus.sh
source "$here/own_bus.sh" "$@"

# shellcheck source=run_setup.sh
source "$here/run_setup.sh" "$@"
orca_log=$work/orca.log
on_failure() {
  if [ -s "$work/stderr" ]; then tail -n 20 "$work/stderr"; fi
  if [ -s "$orca_log" ]; then grep "SPEECH OUTPUT" "$orca_log" | tail -n 10 || true; fi
}
find_window() {
  { xdotool search --onlyvisible --name '^Quavermill Converter$' 2>/dev/null || true; } |
    head -n 1
}
has_window() { [ -n "$(find_window)" ]; }
shot() { import -window root "$artefacts/$1.png"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Orca's settings and whatever else it keeps are this run's, never the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"
start_accessibility_bus
start_x_server
start_window_manager

# No speech server: Orca still writes every utterance to its debug log, which is all this reads.
/usr/bin/python3 "$here/orca_logging.py" --debug-file "$orca_log" --user-prefs "$work/orca-prefs" --disable speech,braille \
  >"$work/orca.out" 2>&1 &
orca_started() { grep -q "ORCA: Startup complete" "$orca_log" 2>/dev/null; }
if ! poll 300 orca_started; then
  cp "$orca_log" "$artefacts/" 2>/dev/null || true
  echo "SKIP: Orca did not start here: $(tail -n 3 "$work/orca.out")"
  exit 77
fi

many=${QUAVERMILL_E2E_MANY_FILES:-10000 100000}
# A stalled program left Orca silent for 7 s and more at 10,000 files, for good at 100,000; a
# window that answers is announced in well under a second. The bound lies far from both, so that
# a busy machine does not fail a program that answers.
bound_ms=5000
mkdir "$work/few"
head -c 300 /dev/urandom >"$work/few/bell.raw"
for i in $(seq 2 10); do : >"$work/few/take$i.raw"; done
for count in $many; do
  mkdir "$work/$count"
  (cd "$work/$count" && seq -f "take%06g.raw" "$count" | xargs touch)
done

# The utterances that Orca has logged since line $1 of its log.
spoken_since() { tail -n "+$(($1 + 1))" "$orca_log" | grep -o "SPEECH OUTPUT: '.*'" || true; }
log_lines() { wc -l <"$orca_log"; }
# Waits, from the time $2 (in ms) and the log line $3, until Orca names the window; prints the
# milliseconds it took, or nothing after 30 s.
announced_after() {
  local text=$1 since=$2 from=$3
  while [ $(($(now_ms) - since)) -lt 30000 ]; do
    if spoken_since "$from" | grep -q "$text"; then
      echo $(($(now_ms) - since))
      return 0
    fi
    sleep 0.05
  done
}
# The window is announced within the bound after whatever happened at $2 (ms), log line $3.
window_announced() {
  local what=$1 taken
  taken=$(announced_after "Quavermill Converter dialog" "$2" "$3")
  [ -n "$taken" ] || problem "Orca said nothing of the window in 30 s $what" || return
  echo "Orca announced the window $taken ms $what"
  [ "$taken" -le "$bound_ms" ] || problem "Orca took $taken ms to announce the window $what"
}

start_program() {
  local directory=$1
  shift
  : >"$work/stderr"
  from=$(log_lines)
  since=$(now_ms)
  (cd "$directory" && exec env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$program" "$@" 2>"$work/stderr") &
  app=$!
  poll 100 has_window || fatal "no window appeared"
  xdotool windowactivate --sync "$(find_window)" 2>/dev/null || true
}
stop_program() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
# A question through the accessibility bus is answered: the program is not stalled.
answers() { timeout 10 /usr/bin/python3 "$client" focus QUAVMILL 1 >/dev/null; }

# A program that Alt+X left running is ended, or the run would wait for it for good.
ends_on_alt_x() {
  xdotool key alt+x
  if poll 50 ended; then
    wait "$app" 2>/dev/null || true
    return 0
  fi
  stop_program
  problem "Alt+X did not end the program"
}

# Said since log line $1, in one line.
said_since() { spoken_since "$1" | tr '\n' ' '; }
# With the window, Orca reads its banner.
banner_read() {
  said_since "$from" | grep -q "Quavermill $series By Tobias Arkwell" ||
    problem "Orca did not read the banner: $(said_since "$from")"
}
# Orca says $3 within $2 seconds of the key $1; $4 says what is wrong where it does not.
says_after_key() {
  local start
  start=$(log_lines)
  xdotool key "$1"
  sleep "$2"
  said_since "$start" | grep -q "$3" || problem "$4: $(said_since "$start")"
}
# Into the File Name field from outside its group boxes, Orca names the group that holds it.
group_named() {
  says_after_key alt+n 1 "Sound File panel" "Orca did not name the Sound File group"
}
# The About box is read out whole as it opens, its two-word mode line too.
about_box_read() {
  says_after_key alt+a 2 "Enhanced Mode" "Orca did not read the About box's mode line"
  xdotool key Return
  sleep 1
}

# Moves by words through the field that has the focus, both ways and past both ends.
words_both_ways() {
  xdotool key End
  for _ in 1 2 3 4; do xdotool key ctrl+Left; done
  for _ in 1 2 3 4; do xdotool key ctrl+Right; done
  sleep 1
}
file_name_words() {
  xdotool key alt+n
  words_both_ways
  answers || problem "the program stopped answering after Ctrl+Left and Ctrl+Right in File Name"
}
# Alt+R checks Other and shows its field, which comes next in Tab's order.
to_rate_field() {
  xdotool key alt+r
  sleep 0.3
  xdotool key Tab
}
other_rate_words() {
  to_rate_field
  xdotool type 12345
  words_both_ways
  answers || problem "the program stopped answering after Ctrl+Left and Ctrl+Right in Other rate"
}

# Alt+F takes the focus to the Files list of directory $1; there End and then Up make the last rows
# current, far below those that were in view, and Orca reads each as it becomes current.
row_read() { spoken_since "$from" | grep -q "$1"; }
list_rows_read() {
  local rows last before
  rows=$(cd "$1" && printf '%s\n' * | LC_ALL=C sort | tail -n 2)
  before=$(head -n 1 <<<"$rows")
  last=$(tail -n 1 <<<"$rows")
  xdotool key alt+f
  sleep 0.3
  from=$(log_lines)
  xdotool key End
  poll 50 row_read "$last" || problem "Orca did not read $last, made current by End" || return
  from=$(log_lines)
  xdotool key Up
  poll 50 row_read "$before" || problem "Orca did not read $before, made current by Up"
}

# A letter in the rate field brings a message box; once it is answered, the window is active
# again and announced again.
box_read() { spoken_since "$from" | grep -q "Only numbers are allowed"; }
message_box_and_back() {
  from=$(log_lines)
  to_rate_field
  xdotool type a
  poll 50 box_read ||
    problem "Orca did not read the message box" || return
  shot message_box
  local since
  from=$(log_lines)
  since=$(now_ms)
  xdotool key Return
  window_announced "after the message box" "$since" "$from"
}

start_program "$work/few"
check window_announced "after its start with 10 files" "$since" "$from"
shot few
check banner_read
check about_box_read
check group_named
check file_name_words
check other_rate_words
check message_box_and_back
check ends_on_alt_x

for count in $many; do
  start_program "$work/$count"
  check window_announced "after its start with $count files" "$since" "$from"
  shot "files-$count"
  check list_rows_read "$work/$count"
  check message_box_and_back
  check ends_on_alt_x
done

# What Orca said, and why, for whoever reads the artefacts.
cp "$orca_log" "$artefacts/"
report
