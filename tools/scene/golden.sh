#!/usr/bin/env bash
# Redraws every golden frame of tests/data/scene_golden.txt with the scene
# tool: writes each as OUTDIR/golden-N.png to look at, and prints the data file
# with the checksums as they are now (to replace the file once the pictures
# are judged right).
#
# Usage: tools/scene/golden.sh [build-dir] [outdir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
outdir=${2:-/tmp/skimmer-golden}
tool="$build/tools/scene/skimmer_scene"
[ -x "$tool" ] || { echo "no $tool: build the skimmer_scene target first" >&2; exit 1; }
mkdir -p "$outdir"
n=0
while IFS= read -r line; do
  if [[ -z "$line" || "$line" == \#* ]]; then
    echo "$line"
    continue
  fi
  read -r -a words <<<"$line"
  sum=$("$tool" "${words[@]:1}" --checksum --out "$outdir/golden-$n.png")
  echo "$sum ${words[*]:1}"
  n=$((n + 1))
done <"$root/tests/data/scene_golden.txt"
echo "pictures in $outdir" >&2
