# bash completion for quorvane-config: subcommands, their options, the keys
# and values of set and get, and file names. It uses the bash-completion
# library (_init_completion, _filedir), which loads it.
_quorvane_config() {
  local cur prev words cword
  # KEY=VALUE is one word, whether or not '=' breaks words here.
  _init_completion -n = || return

  local commands="export import temp-import check get show set undo help"
  local globals="--module --store --log --help --version"
  local keys="enabled protocols max_disk_cache_size_mb database_path components"

  local i command=""
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --module | --store | --log | --into) ((i++)) ;;
      -*) ;;
      *) command=${words[i]} && break ;;
    esac
  done

  case $prev in
    --module | --store | --log | --into)
      _filedir
      return
      ;;
    --default)
      mapfile -t COMPREPLY < <(compgen -W "$keys" -- "$cur")
      return
      ;;
  esac
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$globals" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    fi
    return
  fi

  local options="--json"
  case $command in
    export) options="--replace --dry-run --into --json" ;;
    import) options="--dry-run --show --strict --json" ;;
    undo) options="--dry-run --json" ;;
    set) options="--dry-run --default --json" ;;
    help) options="" ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options $globals" -- "$cur")
    return
  fi

  case $command in
    help) mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur") ;;
    get) mapfile -t COMPREPLY < <(compgen -W "$keys" -- "$cur") ;;
    set)
      if [[ $cur == *=* ]]; then
        # Where '=' breaks words, the line replaces only what follows it.
        local key=${cur%%=*} values="" prefix=""
        [[ $COMP_WORDBREAKS == *=* ]] || prefix="$key="
        cur=${cur#*=}
        case $key in
          enabled) values="1 0 true false on off yes no" ;;
          protocols) values="all none http cifs mapi ftp" ;;
          components) values="8" ;;
          database_path)
            _filedir
            COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
            return
            ;;
        esac
        mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$values" -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -S = -W "$keys" -- "$cur")
        compopt -o nospace
      fi
      ;;
    show | undo) ;;
    *) _filedir ;;
  esac
}
complete -F _quorvane_config quorvane-config
