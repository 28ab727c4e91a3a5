#!/usr/bin/env bash
# CompareRaces.sh NATIVE_RACE NODE WASM_RACE_JS DATA: races every track in
# DATA/tracks with both race tools and fails on any difference in what they
# print (every car's laps, times, rank and energy, and the race state's hash).
# Only the race output is compared: what either tool says on standard error
# (Node warns about its own environment, such as a certificate file it cannot
# read) is shown, never taken for a difference.
set -uo pipefail
native=$1 node=$2 wasm=$3 data=$4
status=0
count=0
for dir in "$data"/tracks/*/; do
  track=$(basename "$dir")
  args=(--data "$data" --track "$track" --cars 8 --pilot)
  errors=$(mktemp)
  want=$("$native" "${args[@]}" 2>"$errors")
  want_status=$?
  got=$("$node" "$wasm" "${args[@]}" 2>>"$errors")
  got_status=$?
  if [ -s "$errors" ]; then
    echo "$track: standard error of the race tools:"
    head -20 "$errors" | cut -c1-300 | sed 's/^/  /'
  fi
  rm -f "$errors"
  if [ "$want_status" -ne 0 ] || [ "$got_status" -ne 0 ] || [ -z "$want" ]; then
    echo "$track: a race tool failed (native $want_status, WebAssembly $got_status)"
    status=1
  elif [ "$want" != "$got" ]; then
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
