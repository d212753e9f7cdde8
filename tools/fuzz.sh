#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# their own build folder and runs each one for a bounded time, all at once, from the seed corpora
# in tests/fuzz/corpus/<target>/. Prints one line per target: runs, coverage, findings.
#
#   tools/fuzz.sh [seconds]          seconds per target (default 60)
#   FUZZ_TARGETS="json_parse" tools/fuzz.sh 300
#   FUZZ_BUILD_DIR=/tmp/fuzz tools/fuzz.sh
#
# New inputs the fuzzers find go to <build>/corpus/<target>/ (the seeds stay as they are); an input
# that breaks a target goes to <build>/findings/<target>/ and the script exits with status 1.
# Replay one with: <build>/fuzz_<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: tools/fuzz.sh [seconds per target]" >&2
  exit 2
fi
dir=${FUZZ_BUILD_DIR:-build-fuzz}
targets=${FUZZ_TARGETS:-"store_decode json_parse translate_format script_parse"}

# The libraries' headers, clang and the fuzzing runtime of that clang.
./setup.sh --only build,fuzz

CC=clang CXX=clang++ cmake -S tools/fuzz -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" >"$dir/build.log" 2>&1 || { tail -40 "$dir/build.log" >&2; exit 2; }

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

pids=()
for t in $targets; do
  [ -x "$dir/fuzz_$t" ] || { echo "tools/fuzz.sh: no target $t" >&2; exit 2; }
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t" "$dir/logs"
  "$dir/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/$t/" \
    "$dir/corpus/$t" "tests/fuzz/corpus/$t" >"$dir/logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

printf '%-18s %12s %10s %8s %10s  %s\n' target runs runs/s cov corpus findings
for t in $targets; do
  log="$dir/logs/$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  corpus=$(find "$dir/corpus/$t" -type f | wc -l)
  found=$(find "$dir/findings/$t" -type f | wc -l)
  what="none"
  if [ "$found" -gt 0 ]; then
    what="$found in $dir/findings/$t/ ($(grep -m1 -o 'ERROR: [A-Za-z]*Sanitizer: [a-z-]*\|property broken: .*\|ERROR: libFuzzer: [a-z-]*' "$log" || echo 'see log'))"
    status=1
  fi
  printf '%-18s %12s %10s %8s %10s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "${cov:-?}" "$corpus" "$what"
done
echo "(logs in $dir/logs/, ${seconds} s per target)"
exit $status
