#!/bin/sh
# make dist: the release artefacts of the committed tree (HEAD) in dist/, each built from
# the source tarball unpacked afresh, so that nothing of a working build gets in:
#   vellix-zxxfer-VERSION.tar.gz                 the source (git archive: no build folder, no .git)
#   vellix-zxxfer_VERSION_ARCH.deb               the Debian package (dpkg-buildpackage from debian/)
#   vellix-zxxfer-VERSION-linux-x86_64.tar.gz    both programs stripped, the manual pages,
#                                                README.md, LICENSE, NEWS
#   vellix-zxxfer-VERSION-windows-x86_64.zip     both .exe (Release, stripped), README.txt and
#                                                LICENSE.txt with CR LF line ends
#   SHA256SUMS
# The same commit gives the same bytes in any folder: every time is the last commit's
# (SOURCE_DATE_EPOCH), archive members are sorted with fixed owners and modes, and the
# compilers map the build paths away.
set -eu
top=$(git rev-parse --show-toplevel)
cd "$top"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
version=$(sed -n 's/^project(vellix_zxxfer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "make dist: no VERSION in CMakeLists.txt's project()" >&2; exit 1; }
name=vellix-zxxfer-$version
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "make dist: uncommitted changes are not in the artefacts (they are made from HEAD)" >&2
fi

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C
umask 022

out=$top/dist
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/vellix-dist.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Members in name order, owned by root, with the commit's time and plain modes.
tar_sorted() {
  archive=$1
  shift
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    --mode='u+rwX,go+rX,go-w' --format=gnu -cf - "$@" | gzip -9n >"$archive"
}

echo "== source tarball"
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name.tar.gz"
mkdir "$work/src"
tar -xzf "$out/$name.tar.gz" -C "$work/src"
src=$work/src/$name

echo "== Linux programs"
cmake -S "$src" -B "$work/linux" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/linux" -j "$jobs" --target vellix zxxfer stamp_record >"$work/linux.log" 2>&1 ||
  { tail -40 "$work/linux.log" >&2; exit 1; }
linux=$work/stage/$name-linux-x86_64
mkdir -p "$linux"
for program in vellix zxxfer; do
  # The ELF program keeps its record's file position when stripped.
  strip -o "$linux/$program" "$work/linux/$program"
  cp "$src/man/$program.1" "$linux/"
done
cp "$src/README.md" "$src/LICENSE" "$src/NEWS" "$linux/"
find "$linux" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$work/stage" && tar_sorted "$out/$name-linux-x86_64.tar.gz" "$name-linux-x86_64")

echo "== Windows programs"
cmake -S "$src" -B "$work/windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DHOST_STAMP_RECORD="$work/linux/viewer/stamp_record" >/dev/null
cmake --build "$work/windows" -j "$jobs" --target vellix zxxfer >"$work/windows.log" 2>&1 ||
  { tail -40 "$work/windows.log" >&2; exit 1; }
windows=$work/stage/$name-windows-x86_64
mkdir -p "$windows"
for program in vellix zxxfer; do
  # strip moves vellix.exe's record before its stored position; the first update finds it
  # by its second search and stores the new position.
  x86_64-w64-mingw32-strip -o "$windows/$program.exe" "$work/windows/$program.exe"
done
sed 's/$/\r/' "$src/README.md" >"$windows/README.txt"
sed 's/$/\r/' "$src/LICENSE" >"$windows/LICENSE.txt"
find "$windows" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$windows" && zip -q -X -9 "$out/$name-windows-x86_64.zip" \
  LICENSE.txt README.txt vellix.exe zxxfer.exe)

echo "== Debian package"
cp -R "$src" "$work/deb"
(cd "$work/deb" && dpkg-buildpackage -b -us -uc -j"$jobs" >"$work/dpkg-buildpackage.log" 2>&1) || {
  tail -40 "$work/dpkg-buildpackage.log" >&2
  exit 1
}
cp "$work"/*.deb "$out/"

# The builds give no warning.
if grep -h -A3 'warning:' "$work/linux.log" "$work/windows.log" "$work/dpkg-buildpackage.log" >&2; then
  echo "make dist: the builds above warned" >&2
  exit 1
fi

(cd "$out" && sha256sum -- *.tar.gz *.deb *.zip >SHA256SUMS)
echo "== in dist/:"
(cd "$out" && ls -l)
