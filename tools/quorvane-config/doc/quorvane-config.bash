# bash completion for quorvane-config: subcommands, their options, the keys
# and values of set and get, and file names. It uses the bash-completion
# library (_init_completion, _filedir), which loads it.

# The keys that set --default takes: database_path, and those the store holds
# none of its own of, as the tool itself lists them (with the line's --store,
# --log and --module); all keys when the tool cannot tell.
_quorvane_config_default_keys() {
  local i value arguments=()
  for ((i = 1; i < cword - 1; i++)); do
    case ${words[i]} in
      --module | --store | --log)
        value=${words[i + 1]}
        [[ $value == "~/"* ]] && value=$HOME/${value#"~/"}
        arguments+=("${words[i]}" "$value")
        ;;
    esac
  done
  local listed key out="database_path"
  if ! listed=$(timeout 5 "${words[0]}" "${arguments[@]}" show --format=env 2>/dev/null); then
    printf "%s\n" "$keys"
    return
  fi
  for key in enabled protocols max_disk_cache_size_mb components; do
    [[ $'\n'$listed == *$'\n'$key=* ]] || out+=" $key"
  done
  printf "%s\n" "$out"
}

_quorvane_config() {
  local cur prev words cword
  # KEY=VALUE is one word, whether or not '=' breaks words here.
  _init_completion -n = || return

  local commands="export import temp-import check get show set undo help"
  local globals="--module --store --log -q --quiet --help --version"
  local keys="enabled protocols max_disk_cache_size_mb database_path components"

  local i command=""
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --module | --store | --log | --into | --format) ((i++)) ;;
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
      mapfile -t COMPREPLY < <(compgen -W "$(_quorvane_config_default_keys)" -- "$cur")
      return
      ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W "text env" -- "$cur")
      return
      ;;
  esac
  if [[ $cur == --format=* ]]; then
    local prefix="--format="
    [[ $COMP_WORDBREAKS == *=* ]] && prefix=""
    mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "text env" -- "${cur#--format=}")
    return
  fi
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
    import) options="--dry-run --show --strict --require-section --json" ;;
    undo) options="--dry-run --json" ;;
    set) options="--dry-run --default --json" ;;
    show) options="--format --json" ;;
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
          protocols)
            values="all none http cifs mapi ftp"
            # After a comma, the names not given yet, after what was typed.
            if [[ $cur == *,* ]]; then
              local given=",${cur%,*}," name
              prefix+=${cur%,*},
              cur=${cur##*,}
              values=""
              for name in http cifs mapi ftp; do
                [[ $given == *",$name,"* ]] || values+=" $name"
              done
            fi
            ;;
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
