#!/usr/bin/env bash
# Holds every #include of the libraries to the way their dependencies point, which the build
# cannot do: each library exports the whole source root, so a wrong-way include compiles. An
# arrow allows all that it reaches, and only window_system/ and ui/ include Qt headers. A name
# without a folder is the including file's own neighbour and always allowed.
# Prints each line that breaks a rule as FILE:LINE: the include and the rule, and fails if any do.
# Usage: include_arrows.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

arrows=(
  ui:window_system window_system:names names:platform
  ui:engine engine:platform
  cli:names cli:engine
)
libraries=(platform engine names window_system ui cli)
qt_free=(platform engine names cli)

# What a library may include: itself and everything its arrows reach, in arrow order.
reach() {
  local from=$1 arrow found=" $1 "
  local pending=("$from")
  while [ ${#pending[@]} -gt 0 ]; do
    from=${pending[0]}
    pending=("${pending[@]:1}")
    for arrow in "${arrows[@]}"; do
      if [ "${arrow%%:*}" = "$from" ] && [[ $found != *" ${arrow#*:} "* ]]; then
        found+="${arrow#*:} "
        pending+=("${arrow#*:}")
      fi
    done
  done
  echo "$found"
}

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]*)[">]'
offences=0
for library in "${libraries[@]}"; do
  [ -d "$library" ] || continue
  allowed=$(reach "$library")
  qt_allowed=yes
  [[ " ${qt_free[*]} " == *" $library "* ]] && qt_allowed=no
  while IFS=: read -r file line text; do
    [[ $text =~ $include_pattern ]] || continue
    delimiter=${BASH_REMATCH[1]}
    name=${BASH_REMATCH[2]}
    rule=
    if [ "$delimiter" = '<' ]; then
      if [ $qt_allowed = no ] && [[ $name == Q* || $name == qt* || $name == q*.h ]]; then
        rule="$library/ includes no Qt header"
      fi
    elif [[ $name == */* && $allowed != *" ${name%%/*} "* ]]; then
      read -ra reachable <<<"$allowed"
      rule="$library/ may include only from $(printf '%s/ ' "${reachable[@]}")"
    fi
    if [ -n "$rule" ]; then
      echo "$file:$line: #include $delimiter$name${delimiter/</>}: ${rule% }"
      offences=$((offences + 1))
    fi
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include' "$library" |
    sort -t: -k1,1 -k2,2n)
done
if [ $offences -gt 0 ]; then
  arrow_list=$(printf '%s, ' "${arrows[@]/:/ -> }")
  echo "$offences include(s) against the arrows ${arrow_list%, }"
  exit 1
fi
