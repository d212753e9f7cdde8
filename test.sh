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
  # intercept_tls_get_addr=0: GCC 12's runtime takes a malloc'd dynamic TLS block (Mesa's) that lands
  # 16 bytes into a page for an old glibc layout and records a garbage range; the leak check at exit
  # then crashes scanning it ("Tracer caught signal 11") in about one drawn run in 256.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
fi
./setup.sh --with test "$dir" "${args[@]}"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 1200
