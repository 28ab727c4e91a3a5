#!/usr/bin/env bash
# Builds and tests the tree three times, warnings being errors in each:
#   build/       plain optimised build, every test, each benchmark once; with
#                Debian's emscripten package also the browser build and its
#                tests in headless Chromium (tests/web)
#   build-asan/  AddressSanitizer and UndefinedBehaviorSanitizer, every test
#   build-tsan/  ThreadSanitizer, the threaded tests only, building only
#                their runner (skimmer_thread_tests)
#   build-fuzz/  a three-second run of every fuzzing harness (scripts/fuzz.sh)
# A threaded test is a unit test whose suite or name contains "Thread" (such
# as MixerThreadTest): tests/CMakeLists.txt puts the file holding it in
# skimmer_thread_tests, whose tests carry the label "threaded"; name new ones
# so and they join the ThreadSanitizer run by themselves.
# Missing Debian packages are installed first. Ends with one summary line over
# all runs, "total: N passed, N failed, N skipped", and a non-zero status if
# anything failed. Skipped tests are counted apart, never as passed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
jobs=$(nproc)
threaded='-R Thread -L threaded'
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
passed=0
failed=0
skipped=0
status=0

# Builds in $1 the target $2 (everything when empty), runs the tests that the
# ctest options in $3 select (all when empty) and adds them to the totals; the
# CMake options follow.
run_suite() {
  local dir=$1 target=$2 filter=$3
  shift 3
  local only=()
  [ -z "$target" ] || only=(--target "$target")
  echo "=== $dir: configure and build${target:+ $target}"
  if ! cmake -S . -B "$dir" -DSKIMMER_WERROR=ON "${launcher[@]}" "$@" >/dev/null ||
    ! cmake --build "$dir" -j"$jobs" "${only[@]}"; then
    echo "=== $dir: build FAILED"
    status=1
    failed=$((failed + 1))
    return
  fi
  echo "=== $dir: tests${filter:+ selected by '$filter'}"
  local log="$dir/test-summary.log"
  local select=()
  [ -z "$filter" ] || read -ra select <<<"$filter"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "${select[@]}") 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  # ctest ends with "N% tests passed, F tests failed out of T", counting
  # skipped tests as passed; they are listed after it as "(Skipped)".
  local line total bad skips
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$line" ]; then
    echo "=== $dir: no test summary (no tests matched?)"
    status=1
    failed=$((failed + 1))
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  skips=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
  passed=$((passed + total - bad - skips))
  failed=$((failed + bad))
  skipped=$((skipped + skips))
}

run_suite build "" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan "" "" -DCMAKE_BUILD_TYPE=Debug -DSKIMMER_SANITIZE=ON -DSKIMMER_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_suite build-tsan skimmer_thread_tests "$threaded" -DCMAKE_BUILD_TYPE=Debug -DSKIMMER_TSAN=ON -DSKIMMER_BENCH=OFF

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

# All runs together, in the plain form CI reads.
echo "total: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || status=1
exit $status
