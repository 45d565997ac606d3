#!/bin/sh
# make dist-check, after make dist: the release's checks on the artefacts in dist/.
#   lintian       no tag at all on the Debian package(s), not even an informational one
#   hardening     hardening-check passes on the packaged programs and the Linux tarball's
#   reproducible  a fresh clone in another folder makes the same artefacts, byte for byte
# Ends with 1 when any check fails, after all have run.
set -u
top=$(git rev-parse --show-toplevel)
cd "$top"
status=0
work=$(mktemp -d "${TMPDIR:-/tmp}/vellix-dist-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== lintian"
# The tags come on standard output; standard error carries lintian's own notes (that it
# runs as root, say), shown but no failure.
tags=$(lintian --info --display-info --pedantic dist/*.deb) || status=1
if [ -n "$tags" ]; then
  echo "$tags"
  status=1
else
  echo "no tags"
fi

echo "== hardening-check"
mkdir "$work/deb" "$work/linux"
for deb in dist/*.deb; do dpkg-deb -x "$deb" "$work/deb"; done
tar -xzf dist/*-linux-x86_64.tar.gz -C "$work/linux"
# Control-flow protection needs every linked object marked for it; Debian's C start files
# (Scrt1.o, crti.o) are not, so it is not asked for.
for program in "$work"/deb/usr/bin/* "$work"/linux/*/vellix "$work"/linux/*/zxxfer; do
  echo "${program#"$work"/}:"
  report=$(hardening-check --nocfprotection "$program") || status=1
  echo "$report" | sed 1d
done

echo "== reproducible"
clone=$work/another/folder/vellix-zxxfer
git clone -q "$top" "$clone"
if (cd "$clone" && sh packaging/make_dist.sh >"$work/clone.log" 2>&1); then
  for file in dist/*; do
    if cmp -s "$file" "$clone/$file"; then
      echo "identical: $file"
    else
      echo "DIFFERENT: $file (diffoscope $file $clone/$file shows how)"
      status=1
    fi
  done
  [ "$(ls dist)" = "$(ls "$clone/dist")" ] || { echo "DIFFERENT: the lists of artefacts"; status=1; }
else
  tail -20 "$work/clone.log"
  status=1
fi
exit $status
