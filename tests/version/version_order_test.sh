#!/usr/bin/env bash
# The versions that scripts/version gives along a history made here, in order, each sorting above
# the one before it as dpkg --compare-versions orders them: a release, forty commits of one day
# whatever their hashes, a tree with edits, an entry being prepared, its release, a commit after
# it. Each commit's tarball (scripts/dist) unpacked elsewhere gives the same version without git.
# Every check runs even when an earlier one failed, so that one run tells all that is wrong.
# Usage: version_order_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
command -v git >/dev/null || { echo "no git here: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../e2e/counting.sh
source "$(dirname "$0")/../e2e/counting.sh"

export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=test \
  GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost
repo=$work/repo
release_date="Tue, 22 Dec 2026 10:00:00 +0000"

# A repository holding what scripts/version and scripts/dist need, its changelog at RELEASE.
make_repo() {
  rm -rf "$repo"
  mkdir -p "$repo/scripts" "$repo/debian"
  cp "$source_dir/scripts/version" "$source_dir/scripts/dist" "$repo/scripts/"
  add_entry "$1"
  git -C "$repo" init -q -b main
}
add_entry() {
  local earlier=
  [ ! -f "$repo/debian/changelog" ] || earlier=$(cat "$repo/debian/changelog")
  printf 'quavermill (%s) unstable; urgency=medium\n\n  * A change.\n\n -- test <test@localhost>  %s\n' \
    "$1" "$release_date" >"$repo/debian/changelog"
  [ -z "$earlier" ] || printf '\n%s\n' "$earlier" >>"$repo/debian/changelog"
}
# Commits all that changed, at the given time (the same for all forty of one day).
commit_at() {
  echo "$1 $RANDOM" >>"$repo/notes"
  git -C "$repo" add notes debian scripts
  GIT_COMMITTER_DATE=$1 git -C "$repo" commit -q -m "at $1"
}
short_hash() { git -C "$repo" rev-parse --short=7 HEAD; }

# The version of the tree, which must be as told, and which its tarball unpacked outside the
# repository gives too unless the tree holds edits or the row says "no tarball".
rows=()
labels=()
row() {
  local label=$1 expected=$2 version unpacked
  version=$("$repo/scripts/version")
  [ "$version" = "$expected" ] || problem "$label: $version, not $expected" || return
  if [[ $version != *+edited ]] && [ "${3:-}" != "no tarball" ]; then
    rm -rf "$work/unpacked"
    mkdir "$work/unpacked"
    tar -xzf "$repo/$(cd "$repo" && scripts/dist)" -C "$work/unpacked"
    unpacked=$("$work/unpacked/quavermill-$version/scripts/version")
    [ "$unpacked" = "$version" ] || problem "$label: its tarball is $unpacked" || return
  fi
  rows+=("$version")
  labels+=("$label")
}

history_of_two_releases() {
  make_repo 1.3
  commit_at 2026-12-22T10:00:00Z
  git -C "$repo" tag v1.3
  row "the commit tagged v1.3" 1.3 || return
  [ "$("$repo/scripts/version" --date)" = "$release_date" ] ||
    problem "the release's date is $("$repo/scripts/version" --date)" || return
  local n
  for n in $(seq 40); do
    commit_at 2026-12-25T23:30:00Z
    # A tarball of the first and the last is enough.
    if [ "$n" -eq 1 ] || [ "$n" -eq 40 ]; then
      row "commit $n of one day" "1.3+git.$n.$(short_hash)" || return
    else
      row "commit $n of one day" "1.3+git.$n.$(short_hash)" "no tarball" || return
    fi
  done
  # Its day is the one in UTC, not the committer's own.
  [ "$("$repo/scripts/version" --date)" = "Fri, 25 Dec 2026 23:30:00 +0000" ] ||
    problem "a snapshot's date is $("$repo/scripts/version" --date)" || return
  echo edit >>"$repo/notes"
  row "commit 40 with an edit not committed" "1.3+git.40.$(short_hash)+edited" || return
  [ "$(cd "$repo" && scripts/version --committed)" = "1.3+git.40.$(short_hash)" ] ||
    problem "--committed does not leave the edit aside" || return
  add_entry 1.4
  commit_at 2027-01-02T02:00:00+05:00
  row "the commit that writes 1.4's entry" "1.4~git.41.$(short_hash)" || return
  commit_at 2027-01-03T12:00:00Z
  row "a commit after it" "1.4~git.42.$(short_hash)" || return
  git -C "$repo" tag v1.4
  row "that commit tagged v1.4" 1.4 || return
  echo edit >>"$repo/notes"
  row "the release with an edit" "1.4+edited" || return
  commit_at 2027-01-04T12:00:00Z
  row "the commit after v1.4" "1.4+git.1.$(short_hash)" || return
}
check history_of_two_releases

versions_sort_in_order() {
  local i
  [ ${#rows[@]} -gt 1 ] || problem "no versions to order" || return
  for ((i = 1; i < ${#rows[@]}; i++)); do
    dpkg --compare-versions "${rows[i]}" gt "${rows[i - 1]}" ||
      problem "${labels[i]}, ${rows[i]}, does not sort above ${labels[i - 1]}, ${rows[i - 1]}" ||
      return
  done
}
check versions_sort_in_order

# Before any release tag, the first entry counts as released before the first commit, and sorts
# above the snapshots named by their day before it.
history_without_tags() {
  make_repo 1.3
  commit_at 2026-12-25T10:00:00Z
  local first
  first=$("$repo/scripts/version")
  [ "$first" = "1.3+git.1.$(short_hash)" ] || problem "an untagged first commit is $first" || return
  commit_at 2026-12-25T10:00:00Z
  [ "$("$repo/scripts/version")" = "1.3+git.2.$(short_hash)" ] ||
    problem "the commit after it is $("$repo/scripts/version")" || return
  dpkg --compare-versions "$("$repo/scripts/version")" gt "$first" || problem "they do not sort"
  # Snapshots were once named by their commit's day, whatever came after: each upgrades.
  dpkg --compare-versions "$first" gt "1.3+git20991231.ffffff0" ||
    problem "$first does not sort above a snapshot named by its day"
}
check history_without_tags

# A tree without git, even one inside another repository, is its changelog's release.
a_tree_without_git_is_the_release() {
  local copy=$repo/copy said
  mkdir -p "$copy"
  cp -R "$repo/scripts" "$repo/debian" "$copy/"
  said=$("$copy/scripts/version")
  [ "$said" = 1.3 ] || problem "a copy without git is $said"
}
check a_tree_without_git_is_the_release

report
