#!/usr/bin/env bash
# Counts the instructions of the real race frame with callgrind, whole and by
# part (bench/RaceFrameBench.cpp): frame, track (track = far + tiles), cars and
# hud, and the player's car alone, whole (car) and stippled as the time
# trial's ghost (ghost), at one screen size. Each count is that of the last call the benchmark
# makes, when the frames before have left the cars' faces in the order the
# game leaves them. One drawing thread. Unlike times, the counts are the same on every run.
#
# The race stands 10 s after the start; RACE_SECONDS=2 (1 to 600) counts the
# frame of another moment (2 s in, all eight cars are in view).
#
# Usage: [PARTS="car ghost"] [RACE_SECONDS=n] bench/callgrind_race.sh [build-dir] [WIDTH HEIGHT]
set -euo pipefail
build=${1:-build}
w=${2:-176}
h=${3:-208}
bench="$build/bench/RaceFrameBench"
[ -x "$bench" ] || { echo "no $bench: build the RaceFrameBench target first" >&2; exit 1; }
fn='(anonymous namespace)::RaceUnderWay::draw((anonymous namespace)::Part)'
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf "%-8s %12s\n" part instructions
for part in ${PARTS:-frame track far tiles cars hud car ghost}; do
  name="BM_RaceFrame/$part/$w/$h/1"
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.$part" \
    --toggle-collect="$fn" --dump-after="$fn" \
    "$bench" --benchmark_filter="^$name(/real_time)?\$" --benchmark_min_time=0 >"$out/log.$part" 2>&1
  # One dump per call; the last is taken.
  n=$(find "$out" -name "cg.$part.*" | wc -l)
  [ "$n" -ge 2 ] || { echo "no frame counted for $part:" >&2; cat "$out/log.$part" >&2; exit 1; }
  ir=$(grep -E "^summary:|^totals:" "$out/cg.$part.$n" | head -1 | awk '{print $2}')
  printf "%-8s %12d\n" "$part" "$ir"
done
