#!/usr/bin/env bash
# Checks skimmer_modtool end to end on real modules (fetched into the build's
# testdata by scripts/fetch-test-data.sh): packing, rendering both forms to the
# same audio, WAV layouts sox reads back, whole-song length, and refusals.
#   test-modtool.sh TOOL TESTDATA_DIR
set -euo pipefail
tool=$1
song=$2/modules/tecnoballz.mod
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Usage errors and unreadable input.
set +e
"$tool" >/dev/null 2>&1; [ $? -eq 2 ] || fail "no arguments should be a usage error"
"$tool" render "$song" "$work/x.wav" --bits 12 >/dev/null 2>&1; [ $? -eq 2 ] || fail "--bits 12 accepted"
"$tool" render "$song" "$work/x.wav" --seconds -1 >/dev/null 2>&1; [ $? -eq 2 ] || fail "negative length accepted"
"$tool" render "$song" "$work/x.wav" --volume >/dev/null 2>&1; [ $? -eq 2 ] || fail "an option without its value accepted"
"$tool" render "$song" "$work/x.wav" --freq 8000 >/dev/null 2>&1; [ $? -eq 2 ] || fail "an effect's option accepted by render"
"$tool" render "$work/missing.mod" "$work/x.wav" >/dev/null 2>&1; [ $? -eq 1 ] || fail "missing module accepted"
head -c 3000 /dev/urandom >"$work/noise.mod"
"$tool" render "$work/noise.mod" "$work/x.wav" >/dev/null 2>&1; [ $? -eq 1 ] || fail "random bytes accepted as a module"
"$tool" pack "$song" "$work/no/such/dir/x.mod.tag" >/dev/null 2>&1; [ $? -eq 1 ] || fail "unwritable output accepted"
set -e

# The packed form plays exactly like the module it came from.
"$tool" pack "$song" "$work/song.mod.tag" >/dev/null
"$tool" render "$song" "$work/classic.wav" --seconds 10 >/dev/null
"$tool" render "$work/song.mod.tag" "$work/packed.wav" --seconds 10 >/dev/null
cmp -s "$work/classic.wav" "$work/packed.wav" || fail "packed and classic forms render differently"

# WAV layouts as sox reads them.
[ "$(soxi -r "$work/classic.wav")" = 22050 ] || fail "rate"
[ "$(soxi -c "$work/classic.wav")" = 1 ] || fail "channels"
[ "$(soxi -b "$work/classic.wav")" = 16 ] || fail "bits"
[ "$(soxi -s "$work/classic.wav")" = 220500 ] || fail "10 s should be 220500 frames, not $(soxi -s "$work/classic.wav")"
"$tool" render "$song" "$work/eight.wav" --rate 44100 --bits 8 --seconds 2 >/dev/null
[ "$(soxi -r "$work/eight.wav")" = 44100 ] || fail "8-bit rate"
[ "$(soxi -b "$work/eight.wav")" = 8 ] || fail "8-bit bits"
[ "$(soxi -s "$work/eight.wav")" = 88200 ] || fail "8-bit length"

# Music, not silence or noise: a loud enough signal that never reaches full
# scale (four channels at most reach a quarter of it), centred on zero.
stats=$(sox "$work/classic.wav" -n stats 2>&1)
rms=$(awk '/RMS lev dB/ { print $4 }' <<<"$stats")
peak=$(awk '/Pk lev dB/ { print $4 }' <<<"$stats")
dc=$(awk '/DC offset/ { print $3 }' <<<"$stats")
awk -v r="$rms" -v p="$peak" -v d="$dc" 'BEGIN { exit !(r > -40 && p < -12 && p > -30 && d < 0.01 && d > -0.01) }' ||
  fail "levels: RMS $rms dB, peak $peak dB, DC $dc"
# 8-bit output is the same music, 12 dB up: the sum is shifted by 8 into a
# 7-bit range instead of by 2 into a 15-bit one.
peak8=$(sox "$work/eight.wav" -n stats 2>&1 | awk '/Pk lev dB/ { print $4 }')
awk -v a="$peak" -v b="$peak8" 'BEGIN { d = b - a - 12; exit !(d < 1.5 && d > -1.5) }' || fail "8-bit peak $peak8 vs $peak"

# The whole song: it ends where its order list starts over, after 192.58 s
# (openmpt123 gives the same length to the frame).
"$tool" render "$song" "$work/whole.wav" >/dev/null
[ "$(soxi -s "$work/whole.wav")" = 4246389 ] || fail "whole song is $(soxi -s "$work/whole.wav") frames"
# A sound on the effect channel: once it lasts as long as the sound at the
# rate it is played at (to the next 256-frame buffer), looped as long as
# asked; a quarter of the volume is 12 dB down. No rate is a usage error, an
# unreadable sound an error.
sox -n -r 8192 -b 8 -e unsigned-integer -c 1 "$work/beep.wav" synth 0.5 sine 440 vol 0.8
"$tool" effect "$work/beep.wav" "$work/once.wav" --freq 8192 >/dev/null
frames=$(soxi -s "$work/once.wav")
[ "$frames" -ge 11025 ] && [ "$frames" -le 11281 ] || fail "a 0.5 s sound played once gave $frames frames"
"$tool" effect "$work/beep.wav" "$work/loop.wav" --freq 4096 --seconds 2 --volume 16 >/dev/null
[ "$(soxi -s "$work/loop.wav")" = 44100 ] || fail "a 2 s loop gave $(soxi -s "$work/loop.wav") frames"
full=$(sox "$work/once.wav" -n stats 2>&1 | awk '/Pk lev dB/ { print $4 }')
quarter=$(sox "$work/loop.wav" -n stats 2>&1 | awk '/Pk lev dB/ { print $4 }')
awk -v a="$full" -v b="$quarter" 'BEGIN { d = a - b - 12; exit !(d < 0.5 && d > -0.5) }' ||
  fail "volume 16 peaks at $quarter dB against $full dB at 64"
set +e
"$tool" effect "$work/beep.wav" "$work/x.wav" >/dev/null 2>&1; [ $? -eq 2 ] || fail "effect without --freq accepted"
"$tool" effect "$work/beep.wav" "$work/x.wav" --freq 8000 --seconds 0 >/dev/null 2>&1; [ $? -eq 2 ] || fail "a looped effect of no length accepted"
"$tool" effect "$work/beep.wav" "$work/x.wav" --freq 8000 --bits 8 >/dev/null 2>&1; [ $? -eq 2 ] || fail "render's --bits accepted by effect"
"$tool" effect "$work/noise.mod" "$work/x.wav" --freq 8000 >/dev/null 2>&1; [ $? -eq 1 ] || fail "a module accepted as a sound"
set -e
echo "module tool checks passed"
