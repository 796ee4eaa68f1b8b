#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through
# ctest; then, as a second step, builds the suite again with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer (float-to-int overflow
# included) in its own build folder and runs it once more. Any sanitizer
# report stops the test that caused it, and so fails the run.
# RUX_SANITIZERS=0 skips the second step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RUX_BUILD_DIR:-$root/build}
jobs=${RUX_JOBS:-$(nproc)}

# Runs the suite of the build folder $1. A test that fails is run again, up
# to three times, one at a time once the rest are done, so only a failure that
# repeats fails the run: a few tests run the real game against the clock of a
# busy machine. A real sanitizer report repeats and still fails the run.
run_suite() {
  (
    cd "$1"
    if ctest --output-on-failure -j "$jobs"; then
      exit 0
    fi
    local failed=Testing/Temporary/LastTestsFailed.log
    cp "$failed" failed-first.log
    echo "Running the tests that failed again, one at a time"
    local status=0
    ctest --output-on-failure --rerun-failed --repeat until-pass:3 -j 1 || status=$?
    # A test that failed first and passed on a rerun stays visible: the
    # reruns must not hide a test that is flaky.
    local still=/dev/null
    if [[ $status != 0 && -f $failed ]]; then still=$failed; fi
    local flaky
    flaky=$(cut -d: -f2- failed-first.log | grep -vxF -f <(cut -d: -f2- "$still") || true)
    if [[ -n $flaky ]]; then
      echo "Tests that failed and then passed on a rerun (flaky) in $1:"
      sed 's/^/  /' <<<"$flaky"
    fi
    exit $status
  )
}

bash "$root/tools/build.sh"
run_suite "$build"

if [[ "${RUX_SANITIZERS:-1}" == 0 ]]; then
  exit 0
fi
echo "Second step: the suite under AddressSanitizer and UndefinedBehaviorSanitizer (clang)"
sanitized=${RUX_SANITIZE_BUILD_DIR:-$root/build-asan}
# Warnings stay errors in the first build (g++); clang's own extra warnings
# must not stop the sanitizer run.
CC=clang CXX=clang++ cmake -S "$root" -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRUX_SANITIZE=address,undefined,float-cast-overflow -DRUX_WERROR=OFF -DRUX_CCACHE=ON \
  -DRUX_COMPRESS_DEBUG_SECTIONS=ON >/dev/null
cmake --build "$sanitized" -j "$jobs"
# LeakSanitizer's exit-time scan walks each thread's dynamic TLS as recorded
# by its __tls_get_addr hook; with Mesa's drivers loaded that record can hold a
# bogus range (seen: "DTLS 10 at 0xbfe-0x1800001d00"), and the scan's tracer
# dies on it ("Tracer caught signal 11") for the same test every time, by
# where the process happens to lay out its memory. Without the hook the scan
# still covers every stack, static TLS and heap block.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The leaks that tools/leak-suppressions.txt names (system libraries', never
# the game's) stay unreported, and unlisted at exit: the tests read the
# programs' last lines. The list is read from a copy any user can read, since
# some tests run the game as nobody and the tree may be closed to others; a
# list it cannot read aborts the program. A caller's LSAN_OPTIONS comes
# after, so it wins.
leaks=$(mktemp -d)
trap 'rm -rf "$leaks"' EXIT
chmod 755 "$leaks"
install -m 644 "$root/tools/leak-suppressions.txt" "$leaks/"
export LSAN_OPTIONS="suppressions='$leaks/leak-suppressions.txt':print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
run_suite "$sanitized"
