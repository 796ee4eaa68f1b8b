#!/usr/bin/env bash
# Builds the Debian package twice, as the README says (`tools/build.sh
# --package`, then `cpack -G DEB` in the build folder), from copies of this
# tree in two folders at different depths, the second build and its cpack
# under umask 077, both with the same SOURCE_DATE_EPOCH and no compiler
# cache, and compares the two packages byte for byte. With --ccache, two more
# builds through ccache (a cache of their own, in the work folder), the
# second at yet another depth and mostly from the first one's cache hits,
# are compared with the first package too. Where two packages differ,
# diffoscope (where installed) says how. Each build compiles the whole game,
# about 6 to 11 minutes with 3 compile jobs on a shared 8-core machine
# (RUX_JOBS sets the jobs); the second build through ccache about 2.
#   check-reproducible.sh [--ccache] [--keep]
#     --keep   leave the work folder (its path is printed) in place
# SOURCE_DATE_EPOCH defaults to the date of the changelog's latest entry;
# RUX_REPRO_DIR names the work folder (default: a new temporary one).
# Exit status 0 when all the packages are the same bytes, 1 when not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

ccache=false
keep=false
for arg; do
  case $arg in
    --ccache) ccache=true ;;
    --keep) keep=true ;;
    *) echo "usage: $0 [--ccache] [--keep]" >&2; exit 2 ;;
  esac
done

bash "$root/tools/install-deps.sh" package
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$root/dist/changelog" -STimestamp)
fi
export SOURCE_DATE_EPOCH
# Nothing of the environment chooses a compiler launcher behind the
# project's back.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

work=${RUX_REPRO_DIR:-$(mktemp -d)}
mkdir -p "$work"
if ! $keep; then trap 'rm -rf "$work"' EXIT; fi
echo "Work folder: $work; SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"

# The tree as it is checked out, with its uncommitted changes: the files git
# tracks and the new ones it does not ignore; no build folder.
(cd "$root" && git ls-files -z --cached --others --exclude-standard) >"$work/files"

# build NAME FOLDER UMASK CCACHE_DIR: a copy of the tree in FOLDER, built and
# packaged under UMASK (through ccache in CCACHE_DIR unless it is empty);
# its package copied to $work/NAME.deb.
build() {
  local name=$1 folder=$2 mask=$3 cache=$4
  local start=$SECONDS
  mkdir -p "$folder"
  # (A tracked file deleted in the working tree is left out.)
  (cd "$root" && tar --null --ignore-failed-read -T "$work/files" -cf - 2>/dev/null) | tar -xf - -C "$folder"
  (
    umask "$mask"
    if [[ -n $cache ]]; then
      export CCACHE_DIR=$cache
      cmake -S "$folder" -B "$folder/build" -DBUILD_TESTING=OFF -DRUX_CCACHE=ON >/dev/null
    fi
    bash "$folder/tools/build.sh" --package >"$work/$name.log" 2>&1
    cd "$folder/build" && cpack -G DEB >>"$work/$name.log" 2>&1
  ) || { echo "$name: the build failed; its output:"; tail -n 30 "$work/$name.log"; exit 1; }
  cp "$folder"/build/*.deb "$work/$name.deb"
  local through="no compiler cache"
  if [[ -n $cache ]]; then through="ccache in $cache"; fi
  echo "$name: built and packaged in $((SECONDS - start)) s in $folder (umask $mask, $through)"
}

# same NAME: whether $work/NAME.deb is the first package's bytes; says why not.
same() {
  if cmp "$work/first.deb" "$work/$1.deb"; then
    echo "$1: the same bytes as first ($(sha256sum <"$work/$1.deb" | cut -c1-16)...)"
    return 0
  fi
  if command -v diffoscope >/dev/null; then
    diffoscope --text "$work/$1-diffoscope.txt" "$work/first.deb" "$work/$1.deb" >/dev/null || true
    head -n 200 "$work/$1-diffoscope.txt"
    echo "(all of diffoscope's report: $work/$1-diffoscope.txt)"
  fi
  return 1
}

build first "$work/a/rux" 022 ""
build second "$work/b/c/d/rux" 077 ""
names=(second)
if $ccache; then
  build cached "$work/e/rux" 022 "$work/ccache"
  build cached-again "$work/f/g/h/i/rux" 077 "$work/ccache"
  CCACHE_DIR=$work/ccache ccache --show-stats | grep -iE '^ *(hits|misses)' || true
  names+=(cached cached-again)
fi

echo "The package built under umask 077, as dpkg-deb lists it:"
dpkg-deb -c "$work/second.deb"

status=0
for name in "${names[@]}"; do
  same "$name" || status=1
done
exit $status
