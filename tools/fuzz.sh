#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang):
#
#   bash tools/fuzz.sh TARGET SECONDS
#
# Builds build-fuzz, writes the seeds our writers make, and fuzzes from them
# and the stored corpus (fuzz/corpus/TARGET) into build-fuzz/corpus/TARGET.
# An input that fails is written to build-fuzz/findings/TARGET/; once the
# fault is mended, copy it into fuzz/corpus/TARGET/ so every test run replays
# it. Without arguments the targets are listed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RUX_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${RUX_JOBS:-$(nproc)}

bash "$root/tools/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUX_FUZZ=ON \
  -DRUX_SANITIZE=address,undefined,float-cast-overflow -DRUX_WERROR=OFF -DRUX_CCACHE=ON -DRUX_COMPRESS_DEBUG_SECTIONS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target rux_fuzz fuzz_seeds

if [[ $# -ne 2 ]]; then
  echo "usage: bash tools/fuzz.sh TARGET SECONDS" >&2
  RUX_FUZZ_TARGET= "$build/fuzz/rux_fuzz" -runs=0 2>&1 | grep "RUX_FUZZ_TARGET" >&2 || true
  exit 2
fi
target=$1
seconds=$2

rm -rf "$build/seeds"
"$build/fuzz/fuzz_seeds" "$build/seeds"
work="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$work" "$findings"
inputs=("$work" "$build/seeds/$target")
[[ -d "$root/fuzz/corpus/$target" ]] && inputs+=("$root/fuzz/corpus/$target")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
RUX_FUZZ_TARGET=$target "$build/fuzz/rux_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$findings/" -print_final_stats=1 "${inputs[@]}"
