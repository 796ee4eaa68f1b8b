#!/usr/bin/env bash
# The run command builds the game, its alert helper and the sample game, and
# nothing of the test suite, benchmarks or fuzz targets. tools/run.sh runs as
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
mkdir -p "$work/bin" "$build/src"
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
if ! env -u DISPLAY -u WAYLAND_DISPLAY -u CMAKE_GENERATOR PATH="$work/bin:$PATH" RUX_BUILD_DIR="$build" \
  bash "$root/tools/run.sh" >"$work/run.txt" 2>&1; then
  fail "run.sh failed"
fi
[[ -f $work/rux-arguments.txt ]] || fail "run.sh did not start the program"
grep -q -- "--headless" "$work/rux-arguments.txt" || fail "the program was not started headless"

# What the game needs is built.
for made in src/rux src/rux-alert src/rux-movie tools/rux-builder sample_bundle.stamp; do
  [[ -e $build/$made && $build/$made -nt $build/CMakeCache.txt ]] || fail "$made was not built"
done

# Nothing else is: every object compiled belongs to the game's layers, its
# programs, its movie decoder or the sample game's builder.
compiled=$(cd "$build" && find . -name '*.o' | sed -n 's|.*/CMakeFiles/\([^/]*\)\.dir/.*|\1|p' | sort -u)
others=$(grep -vxE 'rux|rux-alert|rux-movie|rux_[a-z]+|rux_movie_(decoder|messages)|rux-builder|samplebuilder|assetwriter' <<<"$compiled" || true)
[[ -z $others ]] || fail "the run command builds more than the game:"$'\n'"$others"
echo "The run command builds only: $(tr '\n' ' ' <<<"$compiled")"
