#!/usr/bin/env bash
# The version stands in debian/changelog alone: both programs' --version and the manual pages that
# the build made give its first entry (the pages its day too), the metainfo's releases agree with
# its releases (version_order_test.sh holds scripts/version to the order of versions along a
# history).
# Every check runs even when an earlier one failed, so that one run tells all that is wrong.
# Usage: version_check.sh SOURCE_DIR QUAVERMILL_CLI QUAVERMILL MANUAL_PAGE...
set -euo pipefail
source_dir=$1
cli=$2
window=$3
pages=("${@:4}")
# shellcheck source=../e2e/counting.sh
source "$(dirname "$0")/../e2e/counting.sh"

changelog=$source_dir/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
# Each release with its day, newest first; a snapshot's entry (scripts/package) is no release, nor
# one being prepared (UNRELEASED, as dch writes it).
releases=$(dpkg-parsechangelog -l "$changelog" --all --format rfc822 |
  awk '/^Version: /{v=$2} /^Distribution: /{d=$2}
    /^Date: /{sub(/^Date: /, ""); if (d != "UNRELEASED") print v "\t" $0}' |
  grep -vE '[+~]git|\+edited' |
  while IFS=$'\t' read -r release day; do echo "$release $(date -u -d "$day" +%F)"; done)

programs_tell_the_changelog() {
  local program said
  for program in "$cli" "$window"; do
    said=$("$program" --version | head -n 1) || problem "$program --version failed" || return
    [ "$said" = "$(basename "$program") (Quavermill Converter) $version" ] ||
      problem "$program --version said '$said', the changelog $version" || return
  done
}
check programs_tell_the_changelog

manuals_tell_the_changelog() {
  local page told day
  day=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)
  for page in "${pages[@]}"; do
    told=$(head -n 1 "$page")
    [[ $told == ".TH "*" 1 $day \"Quavermill Converter $version\" \"User Commands\"" ]] ||
      problem "$page begins '$told', the changelog's entry is $version of $day" || return
  done
}
check manuals_tell_the_changelog

metainfo_lists_the_releases() {
  local listed
  listed=$(sed -nE 's|^ *<release version="([^"]*)" date="([^"]*)"/>$|\1 \2|p' \
    "$source_dir/resources/org.quavermill.Converter.metainfo.xml")
  [ "$listed" = "$releases" ] ||
    problem "the metainfo lists: ${listed//$'\n'/; }. The changelog: ${releases//$'\n'/; }"
}
check metainfo_lists_the_releases

report
