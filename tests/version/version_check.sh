#!/usr/bin/env bash
# The version stands in debian/changelog alone: both programs' --version give its first entry, the
# manual pages and the metainfo's releases agree with its releases. scripts/version names a commit
# after a release as a snapshot that sorts above that release and below the next, and the release
# only at the commit tagged with it, alike in a checkout, in a tarball that git archive made and in
# a copy without git, wherever it lies.
# Every check runs even when an earlier one failed, so that one run tells all that is wrong.
# Usage: version_check.sh SOURCE_DIR QUAVERMILL_CLI QUAVERMILL
set -euo pipefail
source_dir=$1
cli=$2
window=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../e2e/counting.sh
source "$(dirname "$0")/../e2e/counting.sh"

changelog=$source_dir/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
# Each release with its day, newest first; a snapshot's entry (scripts/package) is no release.
releases=$(dpkg-parsechangelog -l "$changelog" --all --format rfc822 |
  awk '/^Version: /{v=$2} /^Date: /{sub(/^Date: /, ""); print v "\t" $0}' | grep -v '+git' |
  while IFS=$'\t' read -r release day; do echo "$release $(date -u -d "$day" +%F)"; done)
release=$(head -n 1 <<<"$releases" | cut -d' ' -f1)

programs_tell_the_changelog() {
  local program said
  for program in "$cli" "$window"; do
    said=$("$program" --version | head -n 1) || problem "$program --version failed" || return
    [ "$said" = "$(basename "$program") (Quavermill Converter) $version" ] ||
      problem "$program --version said '$said', the changelog $version" || return
  done
}
check programs_tell_the_changelog

manuals_tell_the_release() {
  local page told
  for page in resources/quavermill.1 cli/quavermill-cli.1; do
    told=$(sed -nE '1s/^\.TH .* "Quavermill Converter ([^"]*)".*/\1/p' "$source_dir/$page")
    [ "$told" = "$release" ] ||
      problem "$page's .TH gives '$told', the changelog's release $release" || return
  done
}
check manuals_tell_the_release

metainfo_lists_the_releases() {
  local listed
  listed=$(sed -nE 's|^ *<release version="([^"]*)" date="([^"]*)"/>$|\1 \2|p' \
    "$source_dir/resources/org.quavermill.Converter.metainfo.xml")
  [ "$listed" = "$releases" ] ||
    problem "the metainfo lists: ${listed//$'\n'/; }. The changelog: ${releases//$'\n'/; }"
}
check metainfo_lists_the_releases

# What scripts/version needs of a tree, in a repository of its own with commits at given times, and
# a release of its own.
tree_release=1.3.1
tree_release_date="Tue, 22 Dec 2026 10:00:00 +0000"
if command -v git >/dev/null; then
  export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=test \
    GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost
  repo=$work/repo
  mkdir -p "$repo/scripts" "$repo/debian"
  # As git holds it: a tree that git archive made holds its own commit in place of the format.
  format=$(sed -n "s/^format='\(.*\)'$/\1/p" "$source_dir/scripts/version")
  sed "s/^archived=.*/archived='\$Format:$format\$'/" "$source_dir/scripts/version" \
    >"$repo/scripts/version"
  chmod +x "$repo/scripts/version"
  printf 'quavermill (%s) unstable; urgency=medium\n\n  * A release.\n\n -- test <test@localhost>  %s\n' \
    "$tree_release" "$tree_release_date" >"$repo/debian/changelog"
  cp "$source_dir/.gitattributes" "$repo/"
  git -C "$repo" init -q -b main
  git -C "$repo" add .
  GIT_COMMITTER_DATE=2026-12-25T23:30:00Z git -C "$repo" commit -q -m first
fi
commit_on() {
  echo "$1" >>"$repo/debian/changelog.notes"
  git -C "$repo" add debian/changelog.notes
  GIT_COMMITTER_DATE=$1 git -C "$repo" commit -q -m "on $1"
}
# The version of the repository's HEAD as scripts/version gives it there, and from a tarball of it
# unpacked inside the repository, where the repository is not the tarball's.
version_of_head() {
  local here there
  here=$("$repo/scripts/version")
  rm -rf "$repo/unpacked"
  mkdir "$repo/unpacked"
  git -C "$repo" archive HEAD | tar -x -m -C "$repo/unpacked"
  there=$("$repo/unpacked/scripts/version")
  [ "$here" = "$there" ] || problem "the checkout is $here, its tarball $there" >&2 || return
  echo "$here"
}
sorts() {
  dpkg --compare-versions "$1" "$2" "$3" || problem "$1 does not sort $2 $3"
}

snapshots_follow_their_release() {
  [ -n "${repo:-}" ] || { echo "no git here: snapshots not checked"; return; }
  local first second hash
  first=$(version_of_head) || return
  hash=$(git -C "$repo" rev-parse --short=7 HEAD)
  [ "$first" = "$tree_release+git20261225.$hash" ] ||
    problem "an untagged commit of 2026-12-25 23:30 UTC, $hash, is $first" || return
  [ "$("$repo/scripts/version" --date)" = "Fri, 25 Dec 2026 23:30:00 +0000" ] ||
    problem "its date is $("$repo/scripts/version" --date)" || return
  # Its day is the one in UTC, the day before the committer's own.
  commit_on 2027-01-02T02:00:00+05:00
  second=$(version_of_head) || return
  [[ $second == "$tree_release+git20270101."* ]] || problem "a later commit is $second" || return
  sorts "$first" gt "$tree_release" && sorts "$second" gt "$first" && sorts "$second" lt 1.3.2
}
check snapshots_follow_their_release

a_tagged_commit_is_the_release() {
  [ -n "${repo:-}" ] || return 0
  local tagged after
  git -C "$repo" tag "v$tree_release"
  tagged=$(version_of_head) || return
  [ "$tagged" = "$tree_release" ] || problem "the commit tagged v$tree_release is $tagged" || return
  [ "$("$repo/scripts/version" --date)" = "$tree_release_date" ] ||
    problem "the release's date is $("$repo/scripts/version" --date)" || return
  commit_on 2027-01-03T12:00:00Z
  after=$(version_of_head) || return
  [[ $after == "$tree_release+git20270103."* ]] || problem "the commit after the tag is $after"
}
check a_tagged_commit_is_the_release

# A tree that came without git, even one inside another repository, is its changelog's release.
a_tree_without_git_is_the_release() {
  [ -n "${repo:-}" ] || return 0
  local copy=$repo/copy said
  mkdir -p "$copy"
  cp -R "$repo/scripts" "$repo/debian" "$copy/"
  said=$("$copy/scripts/version")
  [ "$said" = "$tree_release" ] || problem "a copy without git is $said"
}
check a_tree_without_git_is_the_release

report
