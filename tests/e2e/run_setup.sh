# shellcheck shell=bash
# What every end-to-end run of the window sets up first, sourced with the script's arguments
# (QUAVERMILL ARTEFACT_DIR): the program to drive, a fresh artefact folder, a work folder removed
# with every process the run started, the counted checks, and the ends of a run. A script may
# define on_failure afterwards to show what helps after a failed check.
# QUAVERMILL_E2E_PROGRAM, when set, names the program to drive instead of QUAVERMILL: a path, or a
# command found on PATH, such as the installed `quavermill`.

# The program starts in the sounds folder: a relative name would no longer find it.
program=${QUAVERMILL_E2E_PROGRAM:-$1}
program=$(realpath "$(command -v "$program")") || { echo "FAIL: no program $program"; exit 1; }
artefacts=$2
echo "driving $program"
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
