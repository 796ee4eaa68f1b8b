#!/usr/bin/env bash
# The run command builds the game, its alert helper and the sample game, with
# all else an install takes (so that an install after it installs a whole
# tree), and nothing of the test suite, benchmarks or fuzz targets: a fresh
# build folder is configured without them, and one that the test command
# configured keeps them. tools/run.sh runs as
# it is, on a fresh build folder, with its build step made a touch run (make's
# -t: every file the build would make is touched in place of being built, so
# the whole dependency walk is real and takes a second); the files it made
# then show what a real build would have built. The program it starts is a
# stand-in that notes its arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build

fail() {
  echo "FAIL: $*"
  echo "--- what run.sh printed:"
  cat "$work/run.txt"
  exit 1
}

# cmake's build step becomes a touch run; configuring stays real.
real_cmake=$(command -v cmake)
# A touch run makes no folders: those of the files it touches are made here.
mkdir -p "$work/bin" "$build/src" "$build/dist/gz" "$build/dist/doc/docs"
cat >"$work/bin/cmake" <<EOF
#!/usr/bin/env bash
if [[ \${1:-} == --build ]]; then exec "$real_cmake" "\$@" -- -t; fi
exec "$real_cmake" "\$@"
EOF
cat >"$build/src/rux" <<EOF
#!/usr/bin/env bash
echo "\$*" >"$work/rux-arguments.txt"
EOF
chmod +x "$work/bin/cmake" "$build/src/rux"

# The Makefile generator that build.sh configures by default (make's -t);
# no display, so the run is headless.
if ! env -u DISPLAY -u WAYLAND_DISPLAY -u CMAKE_GENERATOR PATH="$work/bin:$PATH" RUX_BUILD_DIR="$build" RUX_JOBS=2 \
  bash "$root/tools/run.sh" >"$work/run.txt" 2>&1; then
  fail "run.sh failed"
fi
[[ -f $work/rux-arguments.txt ]] || fail "run.sh did not start the program"

# Before the build, its first lines say what it builds, how long a first
# build takes, what sets its parallelism and what starts the game afterwards.
first=$(head -n 4 "$work/run.txt")
grep -q "^Building Rux: the game ($build/src/rux), its helpers and the sample game; not the tests\.$" <<<"$first" ||
  fail "the first line does not say what is built"
grep -qE "^A first build takes about [0-9]+ minutes on [0-9]+ cores" <<<"$first" || fail "no first build's time"
grep -q "^It runs 2 compile jobs at once (RUX_JOBS=N sets how many" <<<"$first" || fail "RUX_JOBS is not said"
grep -q "^Once built, $build/src/rux starts the game without building" <<<"$first" ||
  fail "what starts the game afterwards is not said"
grep -q -- "--headless" "$work/rux-arguments.txt" || fail "the program was not started headless"

grep -qx 'BUILD_TESTING:BOOL=OFF' "$build/CMakeCache.txt" || fail "the fresh build folder was configured with the tests"

# What the game needs is built, and what an install takes.
for made in src/rux src/installed/rux src/rux-alert src/rux-movie src/rux-sound-probe tools/rux-builder sample_bundle.stamp icons.stamp dist/gz/rux.6.gz \
  dist/doc/README.md.gz \
  dist/gz/changelog.gz; do
  [[ -e $build/$made && $build/$made -nt $build/CMakeCache.txt ]] || fail "$made was not built"
done

# Nothing else is: every object compiled belongs to the game's layers, its
# programs, its movie decoder or the sample game's builder.
compiled=$(cd "$build" && find . -name '*.o' | sed -n 's|.*/CMakeFiles/\([^/]*\)\.dir/.*|\1|p' | sort -u)
others=$(grep -vxE 'rux|rux-installed|rux-alert|rux-movie|rux-sound-probe|rux_[a-z]+|rux_movie_(decoder|messages)|rux-builder|samplebuilder|assetwriter' <<<"$compiled" || true)
[[ -z $others ]] || fail "the run command builds more than the game:"$'\n'"$others"
echo "The run command builds only: $(tr '\n' ' ' <<<"$compiled")"

# A folder the test command configured keeps its tests.
"$real_cmake" -S "$root" -B "$build" -DBUILD_TESTING=ON >/dev/null
if ! env -u DISPLAY -u WAYLAND_DISPLAY -u CMAKE_GENERATOR PATH="$work/bin:$PATH" RUX_BUILD_DIR="$build" \
  bash "$root/tools/run.sh" >"$work/run.txt" 2>&1; then
  fail "run.sh failed in a folder configured with the tests"
fi
grep -qx 'BUILD_TESTING:BOOL=ON' "$build/CMakeCache.txt" || fail "the run command switched off the test command's tests"
