# bash completion for quavermill-cli
# Written with plain compgen, so that it also works where the bash-completion helpers are not
# loaded (sourced by hand).

_quavermill_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local i after_dashes=0

  # The command comes first, or --help or --version alone; nothing else is taken there.
  if ((COMP_CWORD == 1)); then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W 'convert play' -- "$cur")
    fi
    return
  fi
  local command=${COMP_WORDS[1]} options='--rate --signed' flags=s
  case $command in
    convert) options+=' --output --no-clobber --verbose --dry-run --stdout --jobs --progress' flags+=nvc ;;
    play) ;;
    *) return ;;
  esac
  options+=' --help'
  for ((i = 2; i < COMP_CWORD; i++)); do
    local word=${COMP_WORDS[i]}
    if [ "$word" = -- ]; then after_dashes=1; fi
    # After --help or --version (or what stands for them) the command only prints.
    if ((!after_dashes)) && [[ $word =~ ^(--h(e(lp?)?)?|--vers(i(on?)?)?|-[$flags]*h.*)$ ]]; then
      return
    fi
  done

  # Bash splits --rate=8000 at the "=": the option is then the word before it.
  local option=$prev
  if [ "$cur" = = ]; then
    cur=''
  elif [ "$prev" = = ] && ((COMP_CWORD >= 2)); then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  # The standard rates; any other from 1000 to 99999 may be typed.
  local rates='22000 11000 7330 5500'
  if ((!after_dashes)); then
    # A rate, as the word after -r (or a bundle that ends in it), or in the same word: -r7, -sr.
    if [[ $option =~ ^(--r(a(te?)?)?|-[$flags]*r)$ ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$rates" -- "$cur")
      return
    fi
    if [[ $cur =~ ^(-[$flags]*r)([0-9]*)$ ]]; then
      mapfile -t COMPREPLY < <(compgen -P "${BASH_REMATCH[1]}" -W "$rates" -- "${BASH_REMATCH[2]}")
      return
    fi
    # Any number of jobs from 1 may be typed; none is offered.
    if [[ $command = convert && $option =~ ^(--j(o(bs?)?)?|-[$flags]*j)$ ]]; then
      COMPREPLY=()
      return
    fi
    if [[ $command = convert && $option =~ ^(--o(u(t(p(ut?)?)?)?)?|-[$flags]*o)$ ]]; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
    fi
  fi

  if ((!after_dashes)) && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options --" -- "$cur")
    return
  fi
  # Any file may hold samples, whatever its name: the shell's own file names complete.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _quavermill_cli quavermill-cli
