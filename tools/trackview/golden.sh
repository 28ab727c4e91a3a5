#!/bin/bash
# Prints tests/data/track_golden.txt for the tracks in a built data
# directory, drawing each start view into OUTDIR to look at first:
#   tools/trackview/golden.sh [build-dir] [outdir] > tests/data/track_golden.txt
set -euo pipefail
build=${1:-build}
out=${2:-$build/previews}
mkdir -p "$out"
echo "# Start view of every shipped track (skimmer_trackview): NAME CHECKSUM"
for dir in "$build"/data/tracks/*/; do
  "$build"/tools/trackview/skimmer_trackview "$build/data" "$(basename "$dir")" "$out"
done
