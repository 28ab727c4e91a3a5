#!/usr/bin/env bash
# Builds the libFuzzer harnesses (tests/fuzz) with clang in build-fuzz/ and runs
# each of them for a given time, one after another on one core:
#
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]     (default 60 s, every harness)
#
# Each harness starts from its seed corpus (valid files made by
# skimmer_fuzzseeds and the content build, in build-fuzz/seeds/NAME) and keeps
# what it finds in build-fuzz/corpus/NAME, so later runs go on from there. A
# run fails on a crash, a sanitizer report, an input taking over a second (ten
# for a track source, which is built whole), an
# allocation above 256 MB or a process above 1 GB; the input that did it is kept in
# build-fuzz/artifacts/NAME. Ends with one line per harness (executions, peak
# memory, result) and a non-zero status if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
harnesses=(TagFileFuzz MeshFuzz ClassicModuleFuzz PackedModuleFuzz WaveFuzz ImageConversionFuzz PngFuzz
           SettingsFuzz TrackFuzz RecordFuzz ProfileFuzz FontFuzz ChampionshipFuzz GhostFuzz ReplayFuzz
           AddOnTrackFuzz AddOnCarFuzz ChallengeFuzz)
[ $# -gt 0 ] && harnesses=("$@")

bash scripts/install-deps.sh || exit 1
dir=build-fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if ! CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKIMMER_FUZZ=ON \
       -DSKIMMER_BENCH=OFF "${launcher[@]}" >/dev/null ||
   ! cmake --build "$dir" -j"$(nproc)" --target fuzz_harnesses skimmer_fuzzseeds content >/dev/null; then
  echo "fuzz: build FAILED"
  exit 1
fi

# Seeds: our own tools' files, fresh every run.
rm -rf "$dir/seeds"
if ! "$dir/tools/fuzzseeds/skimmer_fuzzseeds" "$dir/seeds"; then
  echo "fuzz: seed corpora FAILED"
  exit 1
fi
shopt -s nullglob
for f in "$dir"/data/*.png "$dir"/data/fonts/*.png; do cp "$f" "$dir/seeds/PngFuzz/"; done
for f in "$dir"/data/sound/*.wav; do cp "$f" "$dir/seeds/WaveFuzz/"; done
for f in "$dir"/data/music/*.mod.tag; do cp "$f" "$dir/seeds/PackedModuleFuzz/"; done

# The harnesses write each input to a file for the game's loaders to read:
# memory-backed when the machine has it.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
status=0
summary=()
for name in "${harnesses[@]}"; do
  mkdir -p "$dir/corpus/$name" "$dir/artifacts/$name" "$dir/seeds/$name"
  log="$dir/artifacts/$name/last-run.log"
  # -close_fd_mask=3 keeps the game's own lines out of the log; libFuzzer and
  # the sanitizers still report on their own copy of standard error.
  # No single allocation may pass 256 MB. The process as a whole gets more:
  # AddressSanitizer holds up to 256 MB of freed blocks back to catch uses
  # after free, so a sound harness's resident size passes 256 MB by itself.
  # A track source that builds is compiled, checked and painted whole: under
  # the fuzzing instrumentation that takes about a second for a small track,
  # where the plain build takes a tenth.
  limit=1
  [ "$name" = AddOnTrackFuzz ] && limit=10
  "$dir/tests/fuzz/$name" -max_total_time="$seconds" -timeout="$limit" -malloc_limit_mb=256 -rss_limit_mb=1024 \
      -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$dir/artifacts/$name/" \
      "$dir/corpus/$name" "$dir/seeds/$name" >"$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  rss=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | grep -o '[0-9]*$')
  if [ $rc -eq 0 ]; then
    result=ok
  else
    result="FAILED (see $log)"
    status=1
  fi
  line=$(printf '%-20s %10s executions  peak %4s MB  %s' "$name" "${execs:-?}" "${rss:-?}" "$result")
  echo "$line"
  summary+=("$line")
done
echo "=== fuzz: ${seconds} s each"
printf '%s\n' "${summary[@]}"
exit $status
