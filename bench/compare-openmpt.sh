#!/usr/bin/env bash
# Times the module tool against openmpt123, side by side in one run, each
# rendering whole songs to WAV files as one process: the classic modules of
# testdata/modules (fetched by scripts/fetch-test-data.sh), at 22050 Hz mono
# with openmpt123's cheapest interpolation. Not a test: it prints a table.
#
#   bench/compare-openmpt.sh [BUILD_DIR] [RUNS]
#
# For each song it takes the best of RUNS runs (default 3) of processor time
# (user + system) and compares seconds of music rendered per processor second,
# since the two programs find slightly different ends for the same song.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
tool=$build/tools/modtool/skimmer_modtool
data=$build/testdata/modules

command -v openmpt123 >/dev/null || { echo "openmpt123 is not installed (Debian package openmpt123)"; exit 1; }
[ -x "$tool" ] || { echo "build the module tool first: cmake --build $build --target skimmer_modtool"; exit 1; }
[ -f "$data/.done" ] || bash "$root/scripts/fetch-test-data.sh" "$build/testdata" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the processor seconds (user + system, to the millisecond) of the
# best of $runs runs of the command.
best_cpu() {
  local best="" t TIMEFORMAT="%3U %3S"
  for _ in $(seq "$runs"); do
    { time "$@" >/dev/null 2>&1 </dev/null; } 2>"$work/time"
    t=$(awk '{ printf "%.3f", $1 + $2 }' "$work/time")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

# Seconds of audio in a WAV file, from its data size and format.
wav_seconds() { soxi -D "$1" 2>/dev/null; }

printf "%-32s %9s %9s %9s %9s %8s\n" song "ours s" "ours cpu" "mpt s" "mpt cpu" "speed-up"
total_ours=0 total_mpt=0 audio_ours=0 audio_mpt=0
for mod in "$data"/*.mod; do
  name=$(basename "$mod" .mod)
  "$tool" info "$mod" >/dev/null 2>&1 || continue  # not a classic module
  cp "$mod" "$work/$name.mod"
  ours_cpu=$(best_cpu "$tool" render "$work/$name.mod" "$work/$name.ours.wav" --rate 22050)
  mpt_cpu=$(best_cpu openmpt123 --render --samplerate 22050 --channels 1 --filter 1 --force "$work/$name.mod")
  ours_s=$(wav_seconds "$work/$name.ours.wav")
  mpt_s=$(wav_seconds "$work/$name.mod.wav")
  speedup=$(awk -v os="$ours_s" -v oc="$ours_cpu" -v ms="$mpt_s" -v mc="$mpt_cpu" \
    'BEGIN { if (oc < 0.001) oc = 0.001; printf "%.1f", (os / oc) / (ms / mc) }')
  printf "%-32s %9.2f %9.3f %9.2f %9.3f %7sx\n" "$name" "$ours_s" "$ours_cpu" "$mpt_s" "$mpt_cpu" "$speedup"
  read -r total_ours total_mpt audio_ours audio_mpt < <(awk -v a="$total_ours" -v b="$ours_cpu" -v c="$total_mpt" \
    -v d="$mpt_cpu" -v e="$audio_ours" -v f="$ours_s" -v g="$audio_mpt" -v h="$mpt_s" \
    'BEGIN { print a + b, c + d, e + f, g + h }')
  rm -f "$work/$name".*
done
awk -v oc="$total_ours" -v mc="$total_mpt" -v os="$audio_ours" -v ms="$audio_mpt" 'BEGIN {
  printf "all songs: ours %.0f s of music in %.3f s of processor time (%.0fx real time), openmpt123 %.0f s in %.3f s (%.0fx): %.1fx faster\n",
    os, oc, os / oc, ms, mc, ms / mc, (os / oc) / (ms / mc) }'
