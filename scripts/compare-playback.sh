#!/usr/bin/env bash
# Renders every classic module of the test data (scripts/fetch-test-data.sh)
# with the game's module tool and with openmpt123, and compares the two
# renderings: their durations must agree within one row of the song, and their
# loudness envelopes (RMS over half-second windows) must correlate. Prints one
# table row per module and exits 1 when any module fails.
#   compare-playback.sh [BUILD_DIR]     (default: build)
# openmpt123 is a test-only dependency (scripts/install-deps.sh).
set -euo pipefail
build=$(cd "${1:-"$(dirname "$0")/../build"}" && pwd)
tool=$build/tools/modtool/skimmer_modtool
modules=$build/testdata/modules
command -v openmpt123 >/dev/null || { echo "openmpt123 is missing: run scripts/install-deps.sh"; exit 1; }
[ -x "$tool" ] || { echo "$tool is missing: build skimmer_modtool"; exit 1; }
ls "$modules"/*.mod >/dev/null 2>&1 || { echo "no modules in $modules: run scripts/fetch-test-data.sh"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for module in "$modules"/*.mod; do
  name=$(basename "$module" .mod)
  # The tool plays classic 31-instrument modules only.
  "$tool" info "$module" >/dev/null 2>&1 || continue
  "$tool" render "$module" "$work/$name.ours.wav" --rate 22050 >"$work/$name.log"
  cp "$module" "$work/$name.mod"
  (cd "$work" && openmpt123 --quiet --render --subsong 0 --samplerate 22050 --channels 1 --filter 1 --no-float \
    "$name.mod" >/dev/null 2>&1)
  echo "$name"
done >"$work/names"

python3 - "$work" <<'PY'
import array, math, sys, wave, re
work = sys.argv[1]
names = open(f"{work}/names").read().split()

def samples(path):
    with wave.open(path) as w:
        data = array.array("h", w.readframes(w.getnframes()))
        return data, w.getframerate()

def envelope(data, rate):
    step = rate // 2
    out = []
    for i in range(0, len(data) - step + 1, step):
        out.append(math.sqrt(sum(v * v for v in data[i:i + step]) / step))
    return out

def correlation(a, b):
    n = min(len(a), len(b))
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = math.sqrt(sum((x - ma) ** 2 for x in a))
    vb = math.sqrt(sum((y - mb) ** 2 for y in b))
    return cov / (va * vb) if va and vb else 0.0

# openmpt123 writes 100 ms more than the song itself into every rendering, at
# any speed and tempo (measured on these modules: always 2205 frames at
# 22050 Hz), so that much is taken off its length before the comparison.
TAIL_SECONDS = 0.1

failed = 0
print(f"{'module':36} {'ours s':>8} {'openmpt s':>9} {'diff frames':>11} {'row frames':>10} {'length':>7} {'RMS corr':>8}")
for name in names:
    ours, rate = samples(f"{work}/{name}.ours.wav")
    theirs, _ = samples(f"{work}/{name}.mod.wav")
    row = int(re.search(r"rows of up to (\d+) frames", open(f"{work}/{name}.log").read()).group(1))
    diff = len(theirs) - round(TAIL_SECONDS * rate) - len(ours)
    length_ok = abs(diff) <= row
    r = correlation(envelope(ours, rate), envelope(theirs, rate))
    ok = length_ok and r >= 0.8
    failed += not ok
    print(f"{name:36} {len(ours) / rate:8.2f} {len(theirs) / rate:9.2f} {diff:11d} {row:10d} "
          f"{'ok' if length_ok else 'DIFFERS':>7} {r:8.3f}{'' if ok else '  FAIL'}")
sys.exit(1 if failed else 0)
PY
