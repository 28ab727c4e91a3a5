#!/usr/bin/env bash
# Builds everything (installing missing Debian packages first) and starts the
# game. The game looks every data file up as "../../data/NAME" relative to its
# working directory, so it is started in build/run/skimmer, two levels below
# build/, and reads its data from build/data. The window is as large as the
# desktop comfortably holds (--scale auto); arguments go to the game after it,
# so a --scale of their own wins.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p build/data build/run/skimmer
cd build/run/skimmer
exec ../../skimmer --scale auto "$@"
