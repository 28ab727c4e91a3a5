#!/usr/bin/env bash
# Builds everything and runs every test twice: a plain optimised build, then a
# build under AddressSanitizer and UndefinedBehaviorSanitizer. Missing Debian
# packages are installed first. Ends with one summary line over both runs and
# a non-zero status if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
jobs=$(nproc)
passed=0
failed=0
status=0

# Builds the tree in $1 with the CMake options that follow, then runs its tests.
run_suite() {
  local dir=$1
  shift
  echo "=== $dir: configure and build"
  if ! cmake -S . -B "$dir" "$@" >/dev/null || ! cmake --build "$dir" -j"$jobs"; then
    echo "=== $dir: build FAILED"
    status=1
    failed=$((failed + 1))
    return
  fi
  echo "=== $dir: tests"
  local log="$dir/test-summary.log"
  (cd "$dir" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  # ctest ends with "N% tests passed, F tests failed out of T".
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$line" ]; then
    status=1
    failed=$((failed + 1))
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DSKIMMER_SANITIZE=ON -DSKIMMER_BENCH=OFF

# A few seconds of every fuzzing harness, each counted as one test
# (scripts/fuzz.sh runs them for longer).
echo "=== build-fuzz: short run of every harness"
fuzzlog=$(mktemp)
bash scripts/fuzz.sh 3 2>&1 | tee "$fuzzlog"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fuzz_ok=$(grep -cE ' executions .* ok$' "$fuzzlog" || true)
fuzz_bad=$(grep -cE 'FAILED' "$fuzzlog" || true)
rm -f "$fuzzlog"
# Each harness's line appears twice (as it runs and in the closing table).
passed=$((passed + fuzz_ok / 2))
failed=$((failed + (fuzz_bad + 1) / 2))

# Everything together, in the plain form CI reads.
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status
