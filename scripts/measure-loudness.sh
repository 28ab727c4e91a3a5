#!/usr/bin/env bash
# The loudness a player hears: the game played on the headless framework by
# skimmer_listen (the main menu 20 s, a race's first 30 s with the player's
# car driving itself, the results 30 s, and of those the 20 s after the jingle), at the
# default volumes and with both at the top,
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

# Integrated loudness, loudness range and true peak of a file from a second
# on, through the channel layout given. Silence measures as -70 LUFS.
meter() {
  ffmpeg -nostats -hide_banner -ss "$2" -i "$1" -af "$3ebur128=peak=true" -f null - 2>&1 |
    awk '/Integrated loudness:/{s=1} s&&/ I:/{i=$2} s&&/ LRA:/{r=$2} s&&/ Peak:/{p=$2} END{print i, r, p}'
}

echo "| Volumes | Screen | Mono LUFS | Two speakers LUFS | LRA LU | True peak dBFS |"
echo "|---|---|---|---|---|---|"
for volumes in default max; do
  "$tool" --data "$data" --out "$work/$volumes" --volumes "$volumes" --menu 20 --race 30 --results 30
  for part in menu:0 race:0 results:0 "results after the jingle:10"; do
    screen=${part%:*} from=${part##*:} file=$work/$volumes-${part%%[ :]*}.wav
    read -r mono range peak < <(meter "$file" "$from" "")
    read -r stereo _ _ < <(meter "$file" "$from" "pan=stereo|c0=c0|c1=c0,")
    echo "| $volumes | $screen | $mono | $stereo | $range | $peak |"
  done
done
