#!/usr/bin/env bash
# scripts/release in a repository made here: what it refuses (leaving the history as it was), and a
# release: its changelog entry by the maintainer named in DEBFULLNAME and DEBEMAIL, the metainfo's
# release, the commit and its tag, and the tarball that knows its version without git; then the
# release of an entry that was prepared beforehand.
# Every check runs even when an earlier one failed, so that one run tells all that is wrong.
# Usage: release_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
if ! command -v git >/dev/null || ! command -v dch >/dev/null; then
  echo "no git or no dch here: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../e2e/counting.sh
source "$(dirname "$0")/../e2e/counting.sh"

export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=test \
  GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost
export DEBFULLNAME="Ann Builder" DEBEMAIL=ann@example.org
repo=$work/repo
metainfo=resources/org.quavermill.Converter.metainfo.xml
mkdir -p "$repo/scripts" "$repo/debian" "$repo/resources"
cp "$source_dir"/scripts/{release,dist,version} "$repo/scripts/"
cp "$source_dir/$metainfo" "$repo/resources/"
printf 'quavermill (1.3) unstable; urgency=medium\n\n  * A release.\n\n -- test <test@localhost>  %s\n' \
  "Tue, 22 Dec 2026 10:00:00 +0000" >"$repo/debian/changelog"
sed -i 's|<release version=.*|<release version="1.3" date="2026-12-22"/>|' "$repo/$metainfo"
git -C "$repo" init -q -b main
git -C "$repo" add .
git -C "$repo" commit -q -m first
git -C "$repo" tag v1.3

history() { git -C "$repo" log --format='%H %s' && git -C "$repo" tag && git -C "$repo" status -s; }

# Each refusal: status 1, its reason, and the history, tags and tree as they were.
refusals() {
  local case version reason before said status
  while IFS='|' read -r case version reason; do
    before=$(history)
    status=0
    said=$(cd "$repo" && scripts/release "$version" 2>&1) || status=$?
    [ "$status" -eq 1 ] && [[ $said == *"$reason"* ]] ||
      problem "$case: status $status, said: $said" || return
    [ "$(history)" = "$before" ] || problem "$case changed the repository" || return
  done <<'CASES'
the release itself again|1.3|1.3 does not sort above the last release, 1.3
an earlier one|1.2.9|1.2.9 does not sort above the last release, 1.3
a snapshot of it|1.3~rc1|1.3~rc1 does not sort above the last release, 1.3
CASES
  echo edit >>"$repo/$metainfo"
  if said=$(cd "$repo" && scripts/release 1.4 2>&1); then problem "an edited tree was released"; fi
  [[ $said == *"changes that are not committed"* ]] || problem "an edited tree: $said" || return
  git -C "$repo" checkout -q -- "$metainfo"
}
check refusals

a_release() {
  local said unpacked
  # dch's notices on standard error are its own.
  said=$(cd "$repo" && scripts/release 1.4 2>"$work/release.err") ||
    problem "the release failed: $(cat "$work/release.err")" || return
  [ "$said" = build-dist/quavermill-1.4.tar.gz ] || problem "it printed: $said" || return
  [ "$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Version)" = 1.4 ] &&
    [ "$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Distribution)" = unstable ] &&
    [ "$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Maintainer)" = \
      "Ann Builder <ann@example.org>" ] ||
    problem "its entry: $(head -n 6 "$repo/debian/changelog")" || return
  grep -A1 '<releases>' "$repo/$metainfo" | grep -qxF \
    "    <release version=\"1.4\" date=\"$(date -u +%F)\"/>" ||
    problem "the metainfo's releases: $(grep -A2 '<releases>' "$repo/$metainfo")" || return
  [ "$(git -C "$repo" rev-parse "v1.4^{commit}")" = "$(git -C "$repo" rev-parse HEAD)" ] &&
    [ "$(git -C "$repo" log -1 --format=%s)" = "Release 1.4" ] &&
    [ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
    problem "the commit and the tag: $(git -C "$repo" log -2 --decorate --oneline)" || return
  mkdir "$work/unpacked"
  tar -xzf "$repo/$said" -C "$work/unpacked"
  unpacked=$("$work/unpacked/quavermill-1.4/scripts/version")
  [ "$unpacked" = 1.4 ] || problem "the tarball's version is $unpacked"
}
check a_release

# An entry written ahead of the release, as dch writes it, keeps what it says.
a_prepared_release() {
  local said
  (cd "$repo" && dch --newversion 1.5 --distribution UNRELEASED "Faster." >/dev/null 2>&1)
  git -C "$repo" commit -q -am "Begin 1.5"
  if said=$(cd "$repo" && scripts/release 1.6 2>&1); then problem "1.6 went over 1.5's entry"; fi
  [[ $said == *"the changelog's first entry, 1.5, is being prepared"* ]] ||
    problem "1.6 over 1.5's entry: $said" || return
  said=$(cd "$repo" && scripts/release 1.5 2>&1) || problem "1.5 failed: $said" || return
  [ "$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Distribution)" = unstable ] &&
    dpkg-parsechangelog -l "$repo/debian/changelog" -S Changes | grep -qF "Faster." &&
    [ "$(dpkg-parsechangelog -l "$repo/debian/changelog" --all --format rfc822 |
      grep -c '^Version: ')" -eq 3 ] ||
    problem "1.5's entry: $(head -n 8 "$repo/debian/changelog")" || return
  [ "$(grep -c '<release version="1.5"' "$repo/$metainfo")" -eq 1 ] ||
    problem "the metainfo: $(grep '<release ' "$repo/$metainfo")"
}
check a_prepared_release

report
