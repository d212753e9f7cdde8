#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
#   SANITIZE=1 ./test.sh   builds in build-asan with AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")"
dir=build
args=(-DQUORVANE_TESTS=ON)
[ "${WERROR:-0}" = "1" ] && args+=(-DQUORVANE_WERROR=ON)
if [ "${SANITIZE:-0}" = "1" ]; then
  dir=build-asan
  args+=(-DQUORVANE_SANITIZE=ON)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
fi
./setup.sh "$dir" "${args[@]}"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 1200
