#!/usr/bin/env bash
# What `cmake --install` lays down, as a desktop and a shell find it: both programs, a desktop
# entry and metainfo that their validators pass, the icon as the window bears it at every size,
# manual pages that fit a terminal and list what --help lists, GNU's --help and --version, no
# placeholder address, and a completion that bash-completion loads by the command's name.
# Every check runs even when an earlier one failed, so that one run tells all that is wrong.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR   (the build installed into a prefix of its own)
#        install_check.sh --installed PACKAGE SOURCE_DIR   (what the Debian package put in /usr)
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$1" = --installed ]; then
  package=$2
  source_dir=$3
  prefix=/usr
else
  build=$1
  source_dir=$2
  prefix=$work/prefix
fi
app_id=org.quavermill.Converter
share=$prefix/share

# shellcheck source=counting.sh
source "$(dirname "$0")/counting.sh"

if [ -n "${build:-}" ]; then
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; echo "0 passed, 1 failed"; exit 1; }
fi
# Every file installed, and nothing else that lies in the prefix.
installed_files() {
  if [ -n "${build:-}" ]; then
    find "$prefix" -type f
  else
    dpkg-query -L "$package" | while IFS= read -r file; do [ ! -f "$file" ] || echo "$file"; done
  fi
}
# A package's manual pages are compressed.
manual_page() {
  local page=$share/man/man1/$1.1
  if [ -f "$page.gz" ]; then echo "$page.gz"; else echo "$page"; fi
}

programs_run() {
  local version
  version=$("$prefix/bin/quavermill-cli" --version) || problem "quavermill-cli --version failed" ||
    return
  # GNU's form: the program, its package and version; the copyright; the licence.
  [[ $(sed -n 1p <<<"$version") == "quavermill-cli (Quavermill Converter) "[0-9]* ]] &&
    [[ $(sed -n 2p <<<"$version") == "Copyright (C) "[0-9]*" the Quavermill Converter"* ]] &&
    [[ $(sed -n 3p <<<"$version") == "License MIT: "* ]] ||
    problem "quavermill-cli --version said: $version" || return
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
  # A file manager opens a WAVE file with the window, handing it the one file by its path.
  grep -qx 'Exec=quavermill %f' "$entry" ||
    problem "the entry does not pass the one file: $(grep ^Exec= "$entry")" || return
  grep -qx 'MimeType=audio/x-wav;audio/wav;' "$entry" ||
    problem "the entry opens other types than WAVE: $(grep ^MimeType= "$entry")" || return
  grep -qx "Icon=$app_id" "$entry" || problem "the entry names another icon than $app_id"
}
check desktop_entry_valid

metainfo_valid() {
  local metainfo=$share/metainfo/$app_id.metainfo.xml out
  [ -f "$metainfo" ] || problem "no $metainfo" || return
  out=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) ||
    problem "appstreamcli validate: $out" || return
  grep -q '<project_license>MIT</project_license>' "$metainfo" ||
    problem "the metainfo does not give the licence" || return
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    problem "the metainfo does not launch the desktop entry"
}
check metainfo_valid

# Each rendering holds the window's own icon, every pixel of it scaled to a square of equal size;
# the small sizes come from the same picture drawn again at 16 and 24 pixels.
icons_are_the_window_icon() {
  local size png drawing
  for size in 16 24 32 48 64 128 256; do
    case $size in
      16) drawing=appicon_l_16.xpm ;;
      24 | 48) drawing=appicon_l_24.xpm ;;
      *) drawing=appicon_l.xpm ;;
    esac
    png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$png" ] || problem "no $png" || return
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] ||
      problem "$png is not ${size}x${size}" || return
    convert "$source_dir/resources/$drawing" -scale "${size}x${size}" "$work/expected.png"
    [ "$(compare -metric AE "$png" "$work/expected.png" null: 2>&1)" = 0 ] ||
      problem "$png is not the window's icon" || return
  done
  [ -f "$share/icons/hicolor/scalable/apps/$app_id.svg" ] || problem "no scalable icon"
}
check icons_are_the_window_icon

# Both pages render within 80 columns with the sections a reader looks for.
manuals_fit_a_terminal() {
  local name sections page text width section window_text
  for name in quavermill quavermill-cli; do
    sections='NAME SYNOPSIS DESCRIPTION'
    [ "$name" = quavermill ] || sections+=' OPTIONS EXIT_STATUS EXAMPLES'
    page=$(manual_page "$name")
    [ -f "$page" ] || problem "no $page" || return
    text=$(MANWIDTH=80 man -l "$page" 2>&1) || problem "man cannot render $page: $text" || return
    if [ "$name" = quavermill ]; then window_text=$text; fi
    width=$(LC_ALL=C.UTF-8 wc -L <<<"$text")
    [ "$width" -le 80 ] || problem "$name(1) is $width columns wide" || return
    for section in $sections; do
      grep -qx "${section//_/ }" <<<"$text" || problem "$name(1) has no ${section//_/ }" || return
    done
  done
  grep -q 'Alt+C' <<<"$window_text" ||
    problem "quavermill(1) does not give the keys"
}
check manuals_fit_a_terminal

# The options that --help lists and those that the manual's OPTIONS lists are the same.
manual_lists_what_help_lists() {
  local help_options page_options
  help_options=$("$prefix/bin/quavermill-cli" --help |
    sed -nE 's/^ {2,6}(-[^ ].*[^ ]) {2,}.*/\1/p' | sort)
  page_options=$(MANWIDTH=200 man -l "$(manual_page quavermill-cli)" |
    sed -n '/^OPTIONS$/,/^[A-Z]/p' | sed -nE 's/^ {7}(-.*)$/\1/p' | sort)
  [ -n "$help_options" ] || problem "--help lists no options" || return
  [ "$help_options" = "$page_options" ] ||
    problem "--help lists: ${help_options//$'\n'/; }. The manual lists: ${page_options//$'\n'/; }"
}
check manual_lists_what_help_lists

# GNU's --help: within 79 columns, and it ends with where to read more.
help_fits_and_points_on() {
  local help width
  help=$("$prefix/bin/quavermill-cli" --help) || problem "quavermill-cli --help failed" || return
  width=$(LC_ALL=C.UTF-8 wc -L <<<"$help")
  [ "$width" -le 79 ] || problem "--help is $width columns wide" || return
  [[ $(tail -n 1 <<<"$help") == *"man quavermill-cli"* ]] ||
    problem "--help ends with: $(tail -n 1 <<<"$help")"
}
check help_fits_and_points_on

# A placeholder address is nobody's: none may be left in anything installed.
no_placeholder_address() {
  local found
  found=$(installed_files | xargs -d '\n' grep -lI -e '\.example\b' || true)
  [ -z "$found" ] || problem "placeholder addresses in: $found"
}
check no_placeholder_address

# bash-completion finds the completion by the command's name under the data directories, and it
# offers only what the parser takes: the commands first, and after play none of convert's options.
completion_loads() {
  local loader=/usr/share/bash-completion/bash_completion out
  [ -f "$share/bash-completion/completions/quavermill-cli" ] || problem "no completion" || return
  out=$(XDG_DATA_DIRS=$share bash --norc --noprofile -c '
    source "$1"
    __load_completion quavermill-cli || exit 3
    offers() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
      _quavermill_cli; echo "${COMPREPLY[*]}"; }
    offers quavermill-cli ""; offers quavermill-cli convert --r; offers quavermill-cli convert --
    offers quavermill-cli play --' _ "$loader" 2>&1) ||
    problem "bash-completion did not load a completion for quavermill-cli: $out" || return
  local expected=$'convert play\n--rate\n--rate --signed --output --no-clobber --verbose'
  expected+=' --dry-run --stdout --jobs --progress'
  [ "$out" = "$expected"$' --help --\n--rate --signed --help --' ] ||
    problem "the completion offered: $out"
}
check completion_loads

report
