# Bash completion for vellix and zxxfer, installed under both names into
# share/bash-completion/completions/, where bash-completion loads it at the first Tab.

# vellix: the options, and files after --export, --import and --export=, --import=.
_vellix() {
  local cur prev words cword split
  _init_completion -s || return
  case $prev in
    --export | --import)
      _filedir
      return
      ;;
  esac
  $split && return
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--edit --export --export= --import --import= --utf8 --help
      --version -h -V' -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi
  _filedir
}
complete -F _vellix vellix

# zxxfer: the options, a file after --show, else the menus of the current directory
# (NAME.EXE given as NAME, as the prompt takes it).
_zxxfer() {
  local cur prev words cword split
  _init_completion -s || return
  case $prev in
    --show)
      _filedir
      return
      ;;
  esac
  $split && return
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--show --show= --help --version -h -V --' -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi
  local menu
  COMPREPLY=()
  for menu in "$cur"*.[eE][xX][eE]; do
    [[ -f $menu ]] && COMPREPLY+=("${menu%.*}")
  done
  _filedir -d
}
complete -F _zxxfer zxxfer
