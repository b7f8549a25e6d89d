#!/usr/bin/env bash
# The include check on trees of one file each: includes that go the wrong way, sideways, up a
# relative path or to a Qt header where none may be must fail it and name the file, the line and
# the rule; those that follow an arrow, go through several, stay in their folder or sit outside
# the libraries must pass it silently.
# Usage: include_arrows_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../e2e/counting.sh
source "$here/../e2e/counting.sh"

# Runs the check over a tree of FILE, whose second line is INCLUDE; an EXPECTED line must be the
# first it prints on failing, and none means it must pass without a word.
held_to() {
  local file=$1 include=$2 expected=$3 tree output status=0
  tree=$(mktemp -d "$work/tree.XXXX")
  mkdir -p "$tree/$(dirname "$file")"
  printf '// a source\n%s\n' "$include" >"$tree/$file"
  output=$("$here/include_arrows.sh" "$tree" 2>&1) || status=$?
  if [ -z "$expected" ]; then
    if [ $status -ne 0 ] || [ -n "$output" ]; then
      problem "$file with $include: status $status, said: $output"
    fi
  elif [ $status -eq 0 ] || [ "$(head -n 1 <<<"$output")" != "$expected" ]; then
    problem "$file with $include: status $status, said: $output"
  fi
}

check held_to engine/wave_header.cpp '#include "names/sample_rate_rule.h"' \
  'engine/wave_header.cpp:2: #include "names/sample_rate_rule.h": engine/ may include only from engine/ platform/'
check held_to window_system/controls.cpp '#include "ui/control_ids.h"' \
  'window_system/controls.cpp:2: #include "ui/control_ids.h": window_system/ may include only from window_system/ names/ platform/'
check held_to platform/files/file_calls.h '#include "engine/wave_header.h"' \
  'platform/files/file_calls.h:2: #include "engine/wave_header.h": platform/ may include only from platform/'
check held_to names/paths.cpp '  #  include "engine/wave_header.h"' \
  'names/paths.cpp:2: #include "engine/wave_header.h": names/ may include only from names/ platform/'
check held_to cli/main.cpp '#include "window_system/controls.h"' \
  'cli/main.cpp:2: #include "window_system/controls.h": cli/ may include only from cli/ names/ engine/ platform/'
check held_to platform/directories/case_path.cpp '#include "../names/paths.h"' \
  'platform/directories/case_path.cpp:2: #include "../names/paths.h": platform/ may include only from platform/'
check held_to names/wildcard.h '#include <QString>' \
  'names/wildcard.h:2: #include <QString>: names/ includes no Qt header'
check held_to engine/sound_image.cpp '#include <qglobal.h>' \
  'engine/sound_image.cpp:2: #include <qglobal.h>: engine/ includes no Qt header'
check held_to cli/batch.cpp '#include <QtCore/QString>' \
  'cli/batch.cpp:2: #include <QtCore/QString>: cli/ includes no Qt header'

check held_to engine/wave_header.cpp '#include "platform/files/unique_fd.h"' ''
check held_to cli/batch.cpp '#include "platform/files/unique_fd.h"' ''
check held_to ui/main_window.cpp '#include "engine/wave_header.h"' ''
check held_to ui/main_window.cpp '#include "platform/directories/case_path.h"' ''
check held_to window_system/controls.cpp '#include <QWidget>' ''
check held_to engine/wave_header.cpp '#include "wave_layout.h"' ''
check held_to platform/directories/directory_snapshot.cpp '#include <queue>' ''
check held_to tests/main_window_test.cpp '#include "ui/main_window.h"' ''
check held_to bench/listing_bench.cpp '#include <QWidget>' ''

# Every offence is told, not only the first.
every_offence_told() {
  local tree=$work/several output
  mkdir -p "$tree/engine" "$tree/window_system"
  printf '#include "names/paths.h"\n#include <QString>\n' >"$tree/engine/x.cpp"
  printf '#include "ui/control_ids.h"\n' >"$tree/window_system/y.cpp"
  output=$("$here/include_arrows.sh" "$tree") && problem "the check passed" && return 1
  [ "$(grep -c ': #include ' <<<"$output")" -eq 3 ] || problem "not three offences: $output" || return
  grep -q '^3 include(s) against the arrows ui -> window_system, ' <<<"$output" ||
    problem "no count of them: $output"
}
check every_offence_told

report
