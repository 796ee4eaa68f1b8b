#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds
# everything in the build folder ($RUX_BUILD_DIR, default build/). Shared by
# the run and test commands.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RUX_BUILD_DIR:-$root/build}
jobs=${RUX_JOBS:-$(nproc)}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
