#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RUX_BUILD_DIR:-$root/build}
jobs=${RUX_JOBS:-$(nproc)}

bash "$root/tools/build.sh"
cd "$build"
ctest --output-on-failure -j "$jobs"
