#!/usr/bin/env bash
# Installs the Debian packages that are missing, configures the build folder
# ($RUX_BUILD_DIR, default build/) and builds the targets named as arguments,
# or everything (the game, its tests, benchmarks and fuzz targets) when none
# is named. Shared by the run command (the game only) and the test command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RUX_BUILD_DIR:-$root/build}
jobs=${RUX_JOBS:-$(nproc)}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
if [[ $# -gt 0 ]]; then targets=(--target "$@"); fi
cmake --build "$build" -j "$jobs" "${targets[@]}"
