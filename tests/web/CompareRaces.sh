#!/usr/bin/env bash
# CompareRaces.sh NATIVE_RACE NODE WASM_RACE_JS DATA: races every track in
# DATA/tracks with both race tools and fails on any difference in what they
# print (every car's laps, times, rank and energy, and the race state's hash).
set -uo pipefail
native=$1 node=$2 wasm=$3 data=$4
status=0
count=0
for dir in "$data"/tracks/*/; do
  track=$(basename "$dir")
  args=(--data "$data" --track "$track" --cars 8 --pilot)
  want=$("$native" "${args[@]}" 2>&1)
  got=$("$node" "$wasm" "${args[@]}" 2>&1)
  if [ "$want" != "$got" ]; then
    echo "$track: the WebAssembly race differs"
    diff <(echo "$want") <(echo "$got") | cut -c1-300 | head -40
    status=1
  else
    echo "$track: $(tail -1 <<<"$want")"
  fi
  count=$((count + 1))
done
if [ "$count" -eq 0 ]; then
  echo "no tracks in $data/tracks"
  exit 1
fi
exit $status
