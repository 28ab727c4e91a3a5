#!/usr/bin/env bash
# The generator writes a hull that the game's own loader reads back, and
# refuses arguments it cannot use.
set -euo pipefail
tool="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

out="$("$tool" "$dir/a.mesh")"
[ "$out" = "$dir/a.mesh: 130 vertices, 200 triangles" ] || { echo "default hull: $out"; exit 1; }
out="$("$tool" "$dir/b.mesh" 6 4 0.5 0.25 1.0)"
[ "$out" = "$dir/b.mesh: 33 vertices, 36 triangles" ] || { echo "small hull: $out"; exit 1; }
head -c 4 "$dir/b.mesh" | grep -q TAG1 || { echo "no tag file magic"; exit 1; }
for bad in "" "x.mesh 2 4" "x.mesh 10" "x.mesh 10 11 a b c" "x.mesh 10 1"; do
  if "$tool" $bad >/dev/null 2>&1; then echo "accepted: '$bad'"; exit 1; fi
done
if "$tool" "$dir/missing/dir/c.mesh" >/dev/null 2>&1; then echo "wrote into a missing directory"; exit 1; fi
echo "meshgen ok"
