#!/usr/bin/env bash
# The shell tool's completion, sourced into this bash as a user's shell sources it, asked what it
# offers for the words typed so far, in a directory of one file and one directory.
# Usage: cli_completion_test.sh COMPLETION
set -euo pipefail
completion=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch bell.raw
mkdir out

# shellcheck source=e2e/counting.sh
source "$here/e2e/counting.sh"
# shellcheck source=/dev/null
source "$completion"

# What the completion offers, sorted, for the words, the last being the one completed.
offers() {
  COMP_WORDS=(quavermill-cli "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quavermill_cli
  if ((${#COMPREPLY[@]})); then printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '; fi
}

# EXPECTED (space-separated, sorted) for the words after it.
offered() {
  local expected=$1 got
  shift
  got=$(offers "$@")
  [ "$got" = "$expected" ] || problem "after '$*' it offered '$got', not '$expected'"
}

rates='-r11000 -r22000 -r5500 -r7330'
check offered 'convert play' ''
check offered '--help --version' --
check offered '-r7330' convert -r7
check offered "$rates" convert -r
check offered "${rates//-r/-sr}" convert -sr
check offered '-snr5500' convert -snr5
check offered '-sr11000' play -sr1
check offered '' play -nr
check offered '11000 22000 5500 7330' convert -s -r ''
check offered '11000 22000 5500 7330' play -sr ''
check offered '11000' convert --rate = 1
check offered '7330' convert --ra 7
check offered 'out' convert -o ''
check offered 'out' convert -vo ''
check offered '--dry-run' convert --d
check offered '--stdout' convert --st
check offered '--progress' convert --pr
check offered '' play --pr
check offered '' play --st
check offered '--jobs' convert --j
check offered '' convert -j ''
check offered '' convert --jobs = ''
check offered '' play --j
check offered '11000' convert -cr 1
check offered '--help' play --h
check offered '-- --help --rate --signed' play -
check offered 'bell.raw out' convert -r7330 ''
# The command only prints after --help or --version: nothing more is offered.
check offered '' convert --help ''
check offered '' convert --help -
check offered '' convert --he -
check offered '' play -h ''
check offered '' convert -svh -r
check offered '' convert --vers ''
check offered '' play --version -
# A FILE named --help is a file.
check offered 'bell.raw out' convert -- --help ''
report
