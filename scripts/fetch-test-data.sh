#!/usr/bin/env bash
# Makes the sound files the loader tests read, in the directory given
# (default build/testdata):
#   package/  the WAV files of the Debian package sound-icons, fetched with
#             apt-get download (third-party files: never committed)
#   modules/  the classic modules of the Debian package tecnoballz-data, for
#             the module tests (third-party files too)
#   sox/      WAV files written by sox in the layouts real tools produce
# and next to every WAV the samples sox itself decodes from it: NAME.s16 (signed
# 16-bit, machine order) and, for 8-bit files, NAME.s8 (signed 8-bit).
set -euo pipefail
out=${1:-"$(dirname "$0")/../build/testdata"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# Copies the files of Debian package $1 whose names match $3 into $out/$2,
# once: the .done mark is written only after a complete copy. A subshell, so
# that its scratch directory goes however the function ends, failures included.
fetch_package() (
  package=$1
  dest=$out/$2
  pattern=$3
  if [ -f "$dest/.done" ]; then exit 0; fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # A fresh machine may not have the package lists yet.
  if ! (cd "$work" && apt-get download "$package" >/dev/null 2>&1); then
    $sudo apt-get update -qq
    (cd "$work" && apt-get download "$package" >/dev/null)
  fi
  dpkg-deb -x "$work/$package"_*.deb "$work/root"
  rm -rf "$dest"
  mkdir -p "$dest"
  find "$work/root" -type f -name "$pattern" -exec cp {} "$dest/" \;
  touch "$dest/.done"
)

fetch_package sound-icons package '*.wav'
fetch_package tecnoballz-data modules '*.mod'

rm -rf "$out/sox"
mkdir -p "$out/sox"
cd "$out/sox"
sox -n -r 22050 -b 8 -c 1 u8-mono.wav synth 0.25 sine 440 vol 0.9
sox -n -r 11025 -b 8 -c 2 u8-stereo.wav synth 0.2 sine 300 square 500 vol 0.7
sox -n -r 22050 -b 16 -c 1 s16-mono.wav synth 0.3 sine 200-2000 vol 0.99
sox -n -r 44100 -b 16 -c 2 s16-stereo.wav synth 0.2 sine 440 sawtooth 110 vol 0.8
# Three channels: sox writes the extensible format chunk (40 bytes) and a fact chunk.
sox -n -r 8000 -b 16 -c 3 s16-three.wav synth 0.2 sine 300 sine 600 sine 900
# Formats the game does not read: floating point and mu-law give no sound at all,
# 24-bit integer PCM gives silence of the right length.
sox -n -r 8000 -e floating-point -b 32 f32.wav synth 0.1 sine 440
sox -n -r 8000 -e mu-law -b 8 ulaw.wav synth 0.1 sine 440
sox -n -r 8000 -b 24 s24.wav synth 0.1 sine 440

for dir in "$out/package" "$out/sox"; do
  for f in "$dir"/*.wav; do
    base=${f%.wav}
    sox "$f" -t raw -e signed-integer -b 16 "$base.s16" 2>/dev/null || true
    if [ "$(soxi -b "$f")" = 8 ]; then
      sox "$f" -t raw -e signed-integer -b 8 "$base.s8"
    fi
  done
done
echo "test data ready in $out: $(ls "$out/package"/*.wav | wc -l) package files, $(ls "$out/modules"/*.mod | wc -l) modules, $(ls "$out/sox"/*.wav | wc -l) sox files"
