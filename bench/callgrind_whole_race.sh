#!/usr/bin/env bash
# Counts the instructions of one whole race run headless by the race tool
# (default: five laps, eight computer cars, Longhaul), with callgrind, and
# prints them with the steps raced, the instructions a step and the state
# hash (which must not move with a change meant only to make it cheaper).
# Unlike times, the count is the same on every run. Count a Release build.
#
# Usage: bench/callgrind_whole_race.sh [build-dir] [TRACK] [skimmer_race options...]
set -euo pipefail
build=${1:-build}
track=${2:-Longhaul}
shift $(( $# > 2 ? 2 : $# ))
race="$build/tools/race/skimmer_race"
[ -x "$race" ] || { echo "no $race: build the skimmer_race target first" >&2; exit 1; }
[ -d "$build/data/tracks/$track" ] || { echo "no track $track in $build/data: build the content target" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
  "$race" --data "$build/data" --track "$track" --cars 8 --laps 5 "$@" >"$out/race" 2>"$out/log" || {
  echo "the race did not finish:" >&2
  cat "$out/race" "$out/log" >&2
  exit 1
}
ir=$(grep -E "^summary:|^totals:" "$out/cg" | head -1 | awk '{print $2}')
line=$(tail -1 "$out/race")
steps=$(echo "$line" | awk '{print $2}')
printf "%s: %d instructions, %s steps, %d a step; %s\n" "$track" "$ir" "$steps" $((ir / steps)) "$line"
