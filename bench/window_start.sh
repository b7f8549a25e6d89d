#!/usr/bin/env bash
# The time from starting the window program to its window being mapped, on a private X server with
# a window manager: in a directory of 10 files and in one of 100,000 (the start lists both), beside
# a bare Qt window's. Prints the median of several runs, and the fastest and slowest.
#
# Usage: bench/window_start.sh [BUILD_DIR] [RUNS]   (defaults: build-release, 9)
# The directories are made once, under $QUAVERMILL_BENCH_DIR (default: BUILD_DIR/bench-data).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-release}")
runs=${2:-9}

cmake --build "$build" -j "$(nproc)" --target quavermill bare_window window_mapped >/dev/null
program="$build/ui/quavermill"
bare="$build/bench/bare_window"
timer="$build/bench/window_mapped"

data=$(realpath -m "${QUAVERMILL_BENCH_DIR:-$build/bench-data}")
make_directory() { # COUNT
  local dir="$data/window-start-$1"
  if [ ! -e "$dir.done" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    # Mixed case and two extensions, so that sorting and matching have work to do.
    (cd "$dir" && seq 0 $(($1 - 1)) |
      awk '{ printf "%s-%d.%s\n", ($1 % 3 ? "Take" : "take"), ($1 * 7919) % '"$1"', ($1 % 2 ? "raw" : "WAV") }' |
      xargs touch)
    touch "$dir.done"
  fi
  echo "$dir"
}
small=$(make_directory 10)
large=$(make_directory 100000)

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# The server takes a free display itself and names it once it accepts connections.
Xvfb -displayfd 3 -screen 0 800x500x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb named no display" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
openbox >/dev/null 2>&1 &
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 100); do wm_running && break; sleep 0.1; done
wm_running || { echo "openbox did not start" >&2; exit 1; }

cases=(bare small large)
declare -A label=([bare]="bare Qt window" [small]="quavermill, 10 files"
  [large]="quavermill, 100,000 files")
declare -A dir=([bare]="$small" [small]="$small" [large]="$large")
declare -A command=([bare]="$bare" [small]="$program" [large]="$program")

measure() { # CASE
  (cd "${dir[$1]}" && "$timer" "${command[$1]}" 2>>"$work/stderr") ||
    { echo "no window for ${label[$1]}:" >&2; cat "$work/stderr" >&2; exit 1; }
}

# A first round warms the caches and is not counted; the rounds interleave the cases so that a
# slow spell of the machine falls on all of them alike.
for name in "${cases[@]}"; do measure "$name" >/dev/null; done
for _ in $(seq "$runs"); do
  for name in "${cases[@]}"; do measure "$name" >>"$work/$name"; done
done

printf 'window mapped after start, ms (median of %d; fastest-slowest)\n' "$runs"
for name in "${cases[@]}"; do
  sort -n "$work/$name" >"$work/$name.sorted"
  median=$(awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }' \
    "$work/$name.sorted")
  printf '  %-28s %7.1f   (%s-%s)\n' "${label[$name]}" "$median" \
    "$(head -n 1 "$work/$name.sorted")" "$(tail -n 1 "$work/$name.sorted")"
done
