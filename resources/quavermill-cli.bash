# bash completion for quavermill-cli
# Written with plain compgen, so that it also works where the bash-completion helpers are not
# loaded (sourced by hand).

_quavermill_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local options='--rate --signed --output --no-clobber'
  local i word command='' after_dashes=0

  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --) after_dashes=1 ;;
      convert | play) [ -z "$command" ] && command=$word ;;
    esac
  done

  # Bash splits --rate=8000 at the "=": the option is then the word before it.
  local option=$prev
  if [ "$cur" = = ]; then
    cur=''
  elif [ "$prev" = = ] && ((COMP_CWORD >= 2)); then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  if ((!after_dashes)); then
    case $option in
      --rate | -r)
        # The standard rates; any other from 1000 to 99999 may be typed.
        mapfile -t COMPREPLY < <(compgen -W '22000 11000 7330 5500' -- "$cur")
        return
        ;;
      --output | -o)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    esac
  fi

  if [ -z "$command" ]; then
    if ((COMP_CWORD == 1)); then
      mapfile -t COMPREPLY < <(compgen -W "convert play --help --version $options" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "convert play $options" -- "$cur")
    fi
    return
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
