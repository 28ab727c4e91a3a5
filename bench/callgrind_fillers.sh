#!/usr/bin/env bash
# Counts the instructions each span filler executes per pixel, with callgrind:
# one full-screen polygon per filler (bench/RenderBench.cpp, BM_Filler), the
# count taken over the rasterizer's entry points only, so it covers the edge
# walk and span set-up as well as the pixel loop. Unlike times, the counts are
# the same on every run.
#
# Usage: bench/callgrind_fillers.sh [build-dir] [WIDTH HEIGHT]
set -euo pipefail
build=${1:-build}
w=${2:-176}
h=${3:-208}
bench="$build/bench/RenderBench"
[ -x "$bench" ] || { echo "no $bench: build the RenderBench target first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pixels=$((w * (h - 1)))
printf "%-12s %12s %10s %12s\n" filler instructions pixels per_pixel
for filler in flat affine perspective tile; do
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.$filler" \
    --toggle-collect='Rasterizer::beginPolygon()' \
    --toggle-collect='Rasterizer::addVertex(ScreenVertex const*)' \
    --toggle-collect='Rasterizer::endPolygon()' \
    "$bench" --benchmark_filter="^BM_Filler/$filler/$w/$h\$" --benchmark_min_time=0 >"$out/log.$filler" 2>&1
  # One benchmark iteration draws the polygon once.
  grep -q " 1 per_pixel" "$out/log.$filler" || { echo "expected one iteration:" >&2; cat "$out/log.$filler" >&2; exit 1; }
  ir=$(grep -E "^summary:|^totals:" "$out/cg.$filler" | head -1 | awk '{print $2}')
  printf "%-12s %12d %10d %12s\n" "$filler" "$ir" "$pixels" "$(awk -v a="$ir" -v b="$pixels" 'BEGIN{printf "%.2f", a/b}')"
done
