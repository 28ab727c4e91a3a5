#!/usr/bin/env bash
# Levels of every song and effect against each other at the default volumes
# (music 40, effects 48 of 64, the engine at half the effects
# volume): each is played through the game's own mixer by the module tool at
# the mixer's unity gain (the game adds its own gain on top, the same for
# all) — songs whole, one pass; the jingle 6 s; effects once at the rate the
# game plays them; engine loops 5 s at top pitch — and measured with sox.
# Prints a Markdown table of peak and RMS in dB of the 16-bit output's full
# scale. What the player hears is measured by scripts/measure-loudness.sh.
#   scripts/measure-levels.sh [build-dir]
set -euo pipefail
build=${1:-build}
tool=$build/tools/modtool/skimmer_modtool
data=$build/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v sox >/dev/null || { echo "measure-levels: sox is needed" >&2; exit 1; }
[ -x "$tool" ] && [ -d "$data/music" ] || { echo "measure-levels: build the content and skimmer_modtool first" >&2; exit 1; }

row() {
  local name=$1 wav=$2
  sox "$wav" -n stats 2>&1 | awk -v n="$name" '/^Pk lev dB/{p=$4} /^RMS lev dB/{r=$4} /^Length s/{l=$3}
    END{printf "| %s | %.1f | %.1f | %.1f |\n", n, p, r, l}'
}

echo "| Sound | Peak dB | RMS dB | Seconds |"
echo "|---|---|---|---|"
for song in "$data"/music/*.mod.tag; do
  name=$(basename "$song" .mod.tag)
  seconds=()
  [ "$name" = results ] && seconds=(--seconds 6)
  "$tool" render "$song" "$work/$name.wav" --volume 40 "${seconds[@]}" >/dev/null
  row "music/$name" "$work/$name.wav"
done
"$tool" effect "$data/sound/damage.wav" "$work/damage.wav" --freq 8192 --volume 48 >/dev/null
row "sound/damage (8192 Hz)" "$work/damage.wav"
"$tool" effect "$data/sound/recharge.wav" "$work/recharge.wav" --freq 11025 --volume 48 >/dev/null
row "sound/recharge (11025 Hz)" "$work/recharge.wav"
for engine in "$data"/cars/*/engine.wav; do
  car=$(basename "$(dirname "$engine")")
  "$tool" effect "$engine" "$work/engine.wav" --freq 4000 --volume 24 --seconds 5 >/dev/null
  row "cars/$car engine" "$work/engine.wav"
done
