# shellcheck shell=bash
# Checks that are counted: each runs even when an earlier one failed, so that one run tells all
# that is wrong, and the run ends with the line "N passed, M failed". Sourced by the e2e scripts,
# which may define on_failure to show what helps after a failed check.
passed=0
failed=0
problem() {
  echo "FAIL: $*"
  return 1
}
on_failure() { :; }
check() {
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    on_failure
  fi
}
report() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
