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

# Both runs together, in the plain form CI reads.
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status
