#!/bin/bash
# Asks the bash completion of both programs what a Tab offers at a few places of a command
# line, with bash-completion loaded as an interactive shell has it, in a directory of a few
# files. Exits 77 (skipped) where bash-completion is not installed.
set -u
loader=/usr/share/bash-completion/bash_completion
if [ ! -r "$loader" ]; then
  echo "bash-completion is not installed: the completion is not checked"
  exit 77
fi
# shellcheck disable=SC1090
source "$loader"
source "$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/completion-check.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch notes.txt MYMENU.EXE sales.exe other.dat
mkdir menus
status=0

# offers "LINE" WORDS...: a Tab at the end of LINE offers exactly WORDS (sorted).
offers() {
  local line=$1
  shift
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${COMP_WORDS[0]}" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  if [ "$got" != "$want" ]; then
    echo "'$line': offered [$got], wanted [$want]"
    status=1
  fi
}

offers "vellix --e" --edit --export --export=
offers "vellix --export n" notes.txt
offers "vellix --import " menus MYMENU.EXE notes.txt other.dat sales.exe
offers "vellix -" --edit --export --export= --import --import= --utf8 --help --version -h -V
offers "zxxfer --sh" --show --show=
offers "zxxfer --show o" other.dat
offers "zxxfer " MYMENU sales menus
offers "zxxfer M" MYMENU
offers "zxxfer m" menus
exit $status
