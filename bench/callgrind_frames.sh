#!/usr/bin/env bash
# Counts the instructions of one whole frame with callgrind: the ground frame
# and the frame with 8 cars of bench/RenderBench.cpp (BM_Frame), at one screen
# size. The count covers World::render of the third frame the benchmark draws
# (the first two are its set-up), when the faces are already in the order the
# frames before left them, as in the game. Unlike times, the counts are the
# same on every run.
#
# Usage: bench/callgrind_frames.sh [build-dir] [WIDTH HEIGHT]
set -euo pipefail
build=${1:-build}
w=${2:-176}
h=${3:-208}
bench="$build/bench/RenderBench"
[ -x "$bench" ] || { echo "no $bench: build the RenderBench target first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf "%-8s %12s\n" frame instructions
for frame in ground cars; do
  # One dump after every frame; only World::render is counted.
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.$frame" \
    --toggle-collect='World::render()' --dump-after='World::render()' \
    "$bench" --benchmark_filter="^BM_Frame/$frame/$w/$h\$" --benchmark_min_time=0 >"$out/log.$frame" 2>&1
  [ -f "$out/cg.$frame.3" ] || { echo "expected three frames:" >&2; cat "$out/log.$frame" >&2; exit 1; }
  ir=$(grep -E "^summary:|^totals:" "$out/cg.$frame.3" | head -1 | awk '{print $2}')
  printf "%-8s %12d\n" "$frame" "$ir"
done
