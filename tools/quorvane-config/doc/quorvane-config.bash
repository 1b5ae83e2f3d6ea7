# bash completion for quorvane-config: subcommands, their options, the keys
# and values of set and get, and files.
_quorvane_config() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="export import temp-import check get show set undo help"
  local globals="--module --store --log --help --version"
  local keys="enabled protocols max_disk_cache_size_mb database_path components"
  COMPREPLY=()

  local i command=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --module | --store | --log) ((i++)) ;;
      -*) ;;
      *) command=${COMP_WORDS[i]} && break ;;
    esac
  done

  case $prev in
    --module | --store | --log | --into)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
  esac
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$globals" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
    return
  fi

  local options="--json"
  case $command in
    export) options="--replace --into --json" ;;
    import) options="--dry-run --show --json" ;;
    undo) options="--dry-run --json" ;;
    help) options="" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options $globals" -- "$cur"))
    return
  fi

  case $command in
    help) COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
    get) COMPREPLY=($(compgen -W "$keys" -- "$cur")) ;;
    set)
      # The word as typed, whether or not '=' breaks words here.
      local line=${COMP_LINE:0:COMP_POINT}
      local word=${line##*[[:space:]]}
      if [[ $word == *=* ]]; then
        local key=${word%%=*} value=${word#*=} prefix=""
        [[ $COMP_WORDBREAKS == *=* ]] || prefix="$key="
        local values=""
        case $key in
          enabled) values="1 0 true false on off yes no" ;;
          protocols) values="all none http cifs mapi ftp" ;;
          components) values="8" ;;
          database_path)
            COMPREPLY=($(compgen -P "$prefix" -f -- "$value"))
            return
            ;;
        esac
        COMPREPLY=($(compgen -P "$prefix" -W "$values" -- "$value"))
      else
        COMPREPLY=($(compgen -S = -W "$keys" -- "$cur"))
        compopt -o nospace 2>/dev/null
      fi
      ;;
    show | undo) ;;
    *) COMPREPLY=($(compgen -f -- "$cur")) ;;
  esac
}
complete -o filenames -F _quorvane_config quorvane-config
