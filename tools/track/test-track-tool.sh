#!/usr/bin/env bash
# Checks skimmer_track as a track's author meets it: what check prints for a
# track that passes, and a build that fails after one that passed, which must
# not leave the old track for the game to race while the player's records
# beside it stay.
#   test-track-tool.sh TOOL DATA_DIR SOURCE_DIR
set -euo pipefail
tool=$1
data=$2
src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$tool" check "$src/content/tracks/Meadowlands.track" "$data")
[ "$out" = "$src/content/tracks/Meadowlands.track: passes: a lap of 543.6 cells, 11.5 turbo cells on the line with the most (at most 32)" ] ||
  fail "check printed: $out"

# Sources that cannot be one: a folder, a missing file, a huge file.
mkdir -p "$work/folder.track"
head -c 70000 /dev/zero | tr '\0' ';' >"$work/big.track"
for bad in "folder.track: cannot read the file (not a regular file)" "missing.track: cannot read the file" \
           "big.track: a track source has at most 65536 bytes"; do
  file=${bad%%:*}
  set +e
  said=$("$tool" check "$work/$file" 2>&1)
  status=$?
  set -e
  [ $status -eq 1 ] && [ "$said" = "$work/$bad" ] || fail "check $file: status $status, said: $said"
done

# A data directory of its own: the songs, no cars (the default car races).
mkdir -p "$work/data/music" "$work/src"
cp "$data"/music/*.mod.tag "$work/data/music/"
cp "$src/content/tracks/Meadowlands.track" "$work/src/Loop.track"
"$tool" build "$work/src/Loop.track" "$work/data" || fail "the shipped track does not build"
folder=$work/data/tracks/Loop
[ -f "$folder/track.trk" ] && [ -f "$folder/sky.png" ] || fail "build made no track"
echo records >"$folder/times.tag"
echo "bridge 1 2" >>"$work/src/Loop.track"
set +e
message=$("$tool" build "$work/src/Loop.track" "$work/data" 2>&1)
status=$?
set -e
[ $status -eq 1 ] || fail "a broken source built with status $status"
case $message in *"Loop.track:"*": unknown statement \"bridge\""*) ;; *) fail "the build said: $message" ;; esac
[ ! -e "$folder/track.trk" ] || fail "the old track is left to race"
ls "$folder" | grep -q png && fail "the old pictures are left: $(ls "$folder")"
[ "$(cat "$folder/times.tag")" = records ] || fail "the player's records went with the old build"
ls -a "$work/data/tracks" | grep -q '^\.Loop' && fail "the build left its staging folder"
echo "ok"
