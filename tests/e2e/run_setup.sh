# shellcheck shell=bash
# What every end-to-end run of the window sets up first, sourced with the script's arguments
# (QUAVERMILL ARTEFACT_DIR): the program to drive, a fresh artefact folder, a work folder removed
# with every process the run started, the counted checks, scenarios and checks of a conversion,
# the servers, and the ends of a run. A script may define on_failure afterwards to show what helps
# after a failed check.
# QUAVERMILL_E2E_PROGRAM, when set, names the program to drive instead of QUAVERMILL: a path, or a
# command found on PATH, such as the installed `quavermill`.

# The program starts in the sounds folder: a relative name would no longer find it.
program=${QUAVERMILL_E2E_PROGRAM:-$1}
program=$(realpath "$(command -v "$program")") || { echo "FAIL: no program $program"; exit 1; }
artefacts=$2
echo "driving $program"
# The banner's and the About box's number: the release's first two, as the program says them.
# shellcheck disable=SC2034 # the scripts that source this read it
series=$("$program" --version | sed -nE '1s/.* ([0-9]+[.][0-9]+).*/\1/p')
mkdir -p "$artefacts"
# Pictures of an earlier run would pass for this one's.
rm -f "$artefacts"/*.png
work=$(mktemp -d)
cleanup() {
  # shellcheck disable=SC2046 # each process id is a word of its own, as kill takes them
  kill $(jobs -p) 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=counting.sh
source "$(dirname "${BASH_SOURCE[0]}")/counting.sh"
# A failure after which nothing more can be checked.
fatal() {
  echo "FAIL: $*"
  on_failure
  echo "$passed passed, $((failed + 1)) failed"
  exit 1
}
# Retries the command a tenth of a second apart, at most the given number of times: the program
# may run under a sanitizer and be slow, but a fault must still end the test.
poll() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
has_line() { [ "$(wc -l <"$1")" -ge 1 ]; }

# The program under test, once started: its process is app.
app=
ended() { ! kill -0 "$app" 2>/dev/null; }
# Runs checks on a program of their own, started for them by the script's start_program and
# ended after them by its stop_program.
scenario() {
  if start_program; then
    for check in "$@"; do check "$check"; done
  else
    failed=$((failed + $#))
  fi
  stop_program
}

# The WAVE file $1 was written from the samples $2, both named in the run's sounds folder.
converted() {
  local wav=$work/sounds/$1 raw=$work/sounds/$2
  poll 100 test -f "$wav" || problem "$1 was not written" || return
  [ "$(stat -c %s "$wav")" -eq $(($(stat -c %s "$raw") + 44)) ] ||
    problem "$1 is not 44 bytes longer than $2" || return
  [ "$(head -c 4 "$wav")" = "RIFF" ] || problem "$1 has no RIFF header" || return
  cmp -s <(tail -c +45 "$wav") "$raw" || problem "$1 does not hold the samples of $2"
}
# Whether WAVE file $1 is to be played at $2 samples a second.
rate_is() { [ "$(od -An -tu4 -j24 -N4 "$1" | tr -d ' ')" -eq "$2" ]; }
# bell.raw of the sounds folder was converted at 22000 samples a second, the rate checked at start.
bell_converted_at_start_rate() {
  converted BELL.WAV bell.raw || return
  rate_is "$work/sounds/BELL.WAV" 22000 || problem "BELL.WAV is not at 22000 samples a second"
}

# A private X server, its display in DISPLAY. It takes a free display itself and names it once it
# accepts connections. Left to its default it would reset whenever its last client left, hanging
# up on a client that connected in that moment: a window manager starting as a check's xprop left
# was refused ("Failed to open the display"), a few starts in a hundred on two busy cores.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 800x500x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  poll 100 has_line "$work/display" || fatal "Xvfb named no display"
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_window_manager() {
  openbox 2>/dev/null &
  poll 100 wm_running || fatal "openbox did not start"
}

# The accessibility bus (the script's bus_launcher) of this run's session bus; a reader that asks
# before it answers is refused for good.
bus_answers() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1
}
start_accessibility_bus() {
  # shellcheck disable=SC2154 # named by the script before it sources this, to skip without it
  "$bus_launcher" --launch-immediately 2>/dev/null &
  poll 100 bus_answers || fatal "the accessibility bus did not start"
}
