#!/usr/bin/env bash
# Builds the game and its content (installing the missing Debian packages the
# game needs first; scripts/test.sh installs the rest) and starts it. The
# player's build lives in build-play/, apart from the test builds, and holds
# only the game and the generators of its content. The game looks every data
# file up as "../../data/NAME" relative to its working directory, so it is
# started in build-play/run/skimmer, two levels below build-play/, and reads
# its data from build-play/data. The window is as large as the desktop
# comfortably holds (--scale auto); arguments go to the game after it, so a
# --scale of their own wins.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh game
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f build-play/CMakeCache.txt ]; then
  cmake -S . -B build-play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKIMMER_GAME_ONLY=ON "${launcher[@]}" >/dev/null
fi
cmake --build build-play -j"$(nproc)"
mkdir -p build-play/data build-play/run/skimmer
cd build-play/run/skimmer
exec ../../skimmer --scale auto "$@"
