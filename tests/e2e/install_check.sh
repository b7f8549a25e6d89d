#!/usr/bin/env bash
# What `cmake --install` lays down, as a desktop and a shell find it: both programs, a desktop
# entry and metainfo that their validators pass, the icon as the window bears it, a manual that
# says what --help says, and a completion that bash-completion loads by the command's name.
# Every check runs even when an earlier one failed, so that one run tells all that is wrong.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
app_id=org.quavermill.Converter
share=$prefix/share

# shellcheck source=counting.sh
source "$(dirname "$0")/counting.sh"

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" ||
  { cat "$prefix/install.log"; echo "0 passed, 1 failed"; exit 1; }

programs_run() {
  local version
  version=$("$prefix/bin/quavermill-cli" --version) || problem "quavermill-cli --version failed" ||
    return
  [[ $version == "quavermill-cli "* ]] || problem "quavermill-cli --version said: $version" || return
  [ -x "$prefix/bin/quavermill" ] || problem "no bin/quavermill"
}
check programs_run

# Clean means not even a hint.
desktop_entry_valid() {
  local entry=$share/applications/$app_id.desktop out
  [ -f "$entry" ] || problem "no $entry" || return
  out=$(desktop-file-validate "$entry" 2>&1) || problem "desktop-file-validate: $out" || return
  [ -z "$out" ] || problem "desktop-file-validate: $out" || return
  grep -qx 'Categories=AudioVideo;Audio;' "$entry" || problem "not in AudioVideo;Audio;" || return
  # The window takes no arguments: a file manager must not offer to open files with it.
  ! grep -q '^Exec=.*%' "$entry" || problem "the entry passes arguments: $(grep ^Exec= "$entry")" ||
    return
  grep -qx "Icon=$app_id" "$entry" || problem "the entry names another icon than $app_id"
}
check desktop_entry_valid

metainfo_valid() {
  local metainfo=$share/metainfo/$app_id.metainfo.xml out
  [ -f "$metainfo" ] || problem "no $metainfo" || return
  out=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) ||
    problem "appstreamcli validate: $out" || return
  grep -q '<caption>The Quavermill Converter window</caption>' "$metainfo" ||
    problem "the screenshot lacks the README's caption" || return
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    problem "the metainfo does not launch the desktop entry"
}
check metainfo_valid

# Each rendering holds the window's own icon, every pixel of it scaled to a square of equal size.
icons_are_the_window_icon() {
  local size png
  for size in 32 64 128; do
    png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$png" ] || problem "no $png" || return
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] ||
      problem "$png is not ${size}x${size}" || return
    convert "$source_dir/resources/appicon_l.xpm" -scale "${size}x${size}" "$prefix/expected.png"
    [ "$(compare -metric AE "$png" "$prefix/expected.png" null: 2>&1)" = 0 ] ||
      problem "$png is not the window's icon" || return
  done
  [ -f "$share/icons/hicolor/scalable/apps/$app_id.svg" ] || problem "no scalable icon"
}
check icons_are_the_window_icon

# The manual renders, and holds every line of --help.
manual_says_what_help_says() {
  local page=$share/man/man1/quavermill-cli.1 text line
  [ -f "$page" ] || problem "no $page" || return
  text=$(MANWIDTH=200 man -l "$page" 2>&1) || problem "man cannot render $page: $text" || return
  grep -q '^NAME' <<<"$text" || problem "the manual has no NAME: $text" || return
  while IFS= read -r line; do
    line=$(sed -E 's/^[Uu]sage:[[:space:]]*//; s/^[[:space:]]+//; s/[[:space:]]+$//' <<<"$line")
    [ -z "$line" ] && continue
    grep -qF -- "$line" <<<"$text" || problem "the manual lacks this line of --help: $line" || return
  done < <("$prefix/bin/quavermill-cli" --help)
}
check manual_says_what_help_says

# bash-completion finds the completion by the command's name under the data directories, and it
# offers the commands and the options.
completion_loads() {
  local loader=/usr/share/bash-completion/bash_completion out
  [ -f "$share/bash-completion/completions/quavermill-cli" ] || problem "no completion" || return
  out=$(XDG_DATA_DIRS=$share bash --norc --noprofile -c '
    source "$1"
    __load_completion quavermill-cli || exit 3
    offers() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
      _quavermill_cli; echo "${COMPREPLY[*]}"; }
    offers quavermill-cli ""; offers quavermill-cli convert --r' _ "$loader" 2>&1) ||
    problem "bash-completion did not load a completion for quavermill-cli: $out" || return
  [ "$out" = $'convert play --help --version --rate --signed --output --no-clobber\n--rate' ] ||
    problem "the completion offered: $out"
}
check completion_loads

report
