#!/bin/sh
# Renders each manual page given with man (and groff, and mandoc where they are installed)
# and fails on any warning, on a page that renders empty, and on any byte outside ASCII:
# the pages are plain ASCII with roff escapes. Exits 77 (skipped) where man is missing.
set -u
if ! command -v man >/dev/null 2>&1; then
  echo "man is not installed: manual pages not checked (install man-db)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/man-check.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
high_byte=$(printf '[\200-\377]')
status=0

# Runs a renderer whose warnings go to standard error; any of them fails the page.
render() {
  what=$1
  shift
  "$@" >"$work/out" 2>"$work/err"
  code=$?
  if [ "$code" -ne 0 ] || [ -s "$work/err" ]; then
    echo "$page: $what (exit $code):"
    cat "$work/err"
    status=1
    return 1
  fi
  return 0
}

for page in "$@"; do
  if [ ! -f "$page" ]; then
    echo "$page: missing"
    status=1
    continue
  fi
  if LC_ALL=C grep -n "$high_byte" "$page"; then
    echo "$page: bytes outside ASCII (write them as roff escapes)"
    status=1
  fi
  # -ww: every groff warning, also the undefined macros and strings that "all" leaves out.
  if render "man -l" env LC_ALL=C MANROFFSEQ='' MANWIDTH=80 MANPAGER=cat PAGER=cat \
      man --warnings=w -E UTF-8 -l "$page"; then
    if ! grep -q '^NAME' "$work/out" || ! grep -q '^EXIT STATUS' "$work/out"; then
      echo "$page: the rendered page lacks its NAME or EXIT STATUS section"
      status=1
    fi
  fi
  if command -v groff >/dev/null 2>&1; then
    render "groff -man -ww -z" groff -man -ww -z "$page"
  fi
  # mandoc writes its findings to standard output: any of them, or a failing exit, fails.
  if command -v mandoc >/dev/null 2>&1; then
    mandoc -Tlint -W warning "$page" >"$work/out" 2>&1
    code=$?
    if [ "$code" -ne 0 ] || [ -s "$work/out" ]; then
      echo "$page: mandoc -Tlint (exit $code):"
      cat "$work/out"
      status=1
    fi
  fi
done
exit $status
