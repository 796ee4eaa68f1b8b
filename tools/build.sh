#!/usr/bin/env bash
# Installs the Debian packages that are missing, configures the build folder
# ($RUX_BUILD_DIR, default build/) and builds.
#   build.sh --game        the game alone, all that an install takes (the run
#                          command's): only the game's packages, and a new
#                          build folder is configured without the tests
#                          (BUILD_TESTING=OFF); one configured with them
#                          keeps them.
#   build.sh --package     the same, with what `cpack -G DEB` runs installed
#                          too (a packager's).
#   build.sh [TARGET...]   the targets named, or everything (the game, its
#                          tests, benchmarks and fuzz targets) when none is
#                          named: every package, the tests switched on,
#                          warnings made errors (RUX_WERROR), compiles
#                          through ccache (RUX_CCACHE), and the debug
#                          sections compressed (RUX_COMPRESS_DEBUG_SECTIONS:
#                          the test programs are many and large).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RUX_BUILD_DIR:-$root/build}
jobs=${RUX_JOBS:-$(nproc)}

configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
if [[ ${1:-} == --game || ${1:-} == --package ]]; then
  bash "$root/tools/install-deps.sh" "${1#--}"
  # The run command shares the folder with the test command: it leaves a
  # configured folder's switch as it is.
  if [[ ! -f $build/CMakeCache.txt ]]; then configure+=(-DBUILD_TESTING=OFF); fi
  targets=(--target installable rux)
else
  bash "$root/tools/install-deps.sh" tests
  configure+=(-DBUILD_TESTING=ON -DRUX_WERROR=ON -DRUX_CCACHE=ON -DRUX_COMPRESS_DEBUG_SECTIONS=ON)
  if [[ $# -gt 0 ]]; then targets=(--target "$@"); fi
fi
cmake -S "$root" -B "$build" "${configure[@]}" >/dev/null
cmake --build "$build" -j "$jobs" "${targets[@]}"
