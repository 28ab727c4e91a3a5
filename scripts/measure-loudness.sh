#!/usr/bin/env bash
# The loudness a player hears: the game played on the headless framework by
# skimmer_listen (the main menu 20 s, a race start with the accelerator held
# 30 s, the results 30 s), at the default volumes and with both at the top,
# measured with ffmpeg's EBU R128 meter. Prints a Markdown table: integrated
# loudness of the mono output and of the same output on two speakers, loudness
# range, and the true peak.
#   scripts/measure-loudness.sh [build-dir] [wav-dir]
# The WAV files are kept in wav-dir when it is given.
set -euo pipefail
build=${1:-build}
tool=$build/tools/listen/skimmer_listen
data=$build/data
work=${2:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
command -v ffmpeg >/dev/null || { echo "measure-loudness: ffmpeg is needed" >&2; exit 1; }
[ -x "$tool" ] && [ -d "$data/music" ] || { echo "measure-loudness: build the content and skimmer_listen first" >&2; exit 1; }

# Integrated loudness, loudness range and true peak of a file, through the
# channel layout given.
meter() {
  ffmpeg -nostats -hide_banner -i "$1" -af "$2ebur128=peak=true" -f null - 2>&1 |
    awk '/Integrated loudness:/{s=1} s&&/ I:/{i=$2} s&&/ LRA:/{r=$2} s&&/ Peak:/{p=$2} END{print i, r, p}'
}

echo "| Volumes | Screen | Mono LUFS | Two speakers LUFS | LRA LU | True peak dBFS |"
echo "|---|---|---|---|---|---|"
for volumes in default max; do
  "$tool" --data "$data" --out "$work/$volumes" --volumes "$volumes" --menu 20 --race 30 --results 30
  for screen in menu race results; do
    read -r mono range peak < <(meter "$work/$volumes-$screen.wav" "")
    read -r stereo _ _ < <(meter "$work/$volumes-$screen.wav" "pan=stereo|c0=c0|c1=c0,")
    echo "| $volumes | $screen | $mono | $stereo | $range | $peak |"
  done
done
