#!/usr/bin/env bash
# Builds the content target in a fresh build tree, as on a new machine, and
# checks that every data file is there and nothing half-made is.
set -euo pipefail
src=$1; dir=$2; cxx=$3; cc=$4
rm -rf "$dir"
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$src} CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKIMMER_BENCH=OFF \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" "${launcher[@]}" >/dev/null
cmake --build "$dir" --target content -j2 >/dev/null
cd "$dir/data"
for f in fonts/default.png fonts/big.png logo.png reddot.png bluedot.png sound/damage.wav sound/recharge.wav \
         sound/engine-example.wav music/menu.mod.tag music/results.mod.tag \
         music/meadow.mod.tag music/desert.mod.tag music/night.mod.tag music/snow.mod.tag music/industrial.mod.tag; do
  [ -s "$f" ] || { echo "missing: $f"; exit 1; }
done
[ -z "$(find . -name '*.part')" ] || { echo "temporary files left"; exit 1; }
# A second build has nothing to do for the data.
touch_before=$(stat -c %Y music/menu.mod.tag)
cmake --build "$dir" --target content -j2 | grep -q 'content:' && { echo "rebuilt unchanged content"; exit 1; }
[ "$(stat -c %Y music/menu.mod.tag)" = "$touch_before" ]
rm -rf "$dir"
echo ok
