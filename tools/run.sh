#!/usr/bin/env bash
# Installs what is missing, builds the game (not its tests), and starts it on
# the sample game.
# With a display it opens a window; with none (no DISPLAY or WAYLAND_DISPLAY)
# it runs headless and says what ran and where its frames went. Arguments are
# passed on to rux (see: build/src/rux --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RUX_BUILD_DIR:-$root/build}
jobs=${RUX_JOBS:-$(nproc)}
# The program as the player may type it: relative to the folder run.sh was
# started in, where the build lies inside it.
program=$build/src/rux
program=${program#"$PWD/"}

# Said before anything else: a first build takes minutes, and make's
# percentages alone tell a new player nothing of that.
echo "Building Rux: the game ($program), its helpers and the sample game; not the tests."
# Measured: some 20 minutes of compiler time in all, shared among the jobs.
echo "A first build takes about 10 minutes on 2 cores, 5 on 4; a later one only rebuilds what changed."
echo "It runs $jobs compile jobs at once (RUX_JOBS=N sets how many; the default is one per core)."
echo "Once built, $program starts the game without building (--help lists its options)."

# The game, its helpers, the sample game and the rest of what an install
# takes: the tests, benchmarks and fuzz targets are the test command's to
# build.
bash "$root/tools/build.sh" --game

# Where the build writes the sample game, which the built program finds
# beside its own folder.
bundle=$build/bundle
args=()
if [[ ! -f "$bundle/Media/project.pgame" ]]; then
  echo "The sample game is not in $bundle: starting on an empty game folder (the game will say its data is missing)."
  mkdir -p "$build/empty-bundle"
  args+=(--bundle "$build/empty-bundle")
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Starting Rux in a window: close it (or press Ctrl+C here) to quit."
  exec "$build/src/rux" "${args[@]}" "$@"
fi
frames=${RUX_FRAMES_DIR:-$build/run-frames}
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running Rux headless for 600 frames (10 seconds of"
echo "game time), writing every 60th frame as a PNG to $frames."
exec "$build/src/rux" --headless --frames 600 --screenshot "$frames@60" "${args[@]}" "$@"
