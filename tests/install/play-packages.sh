#!/usr/bin/env bash
# scripts/play.sh installs only what the game needs and builds only the game:
# its package set holds the compiler and the game's libraries and nothing the
# tests alone use, and a game-only configure needs none of the test libraries.
# Usage: play-packages.sh SOURCE_DIR WORK_DIR
set -uo pipefail
src=$1
work=$2
failures=0
fail() {
  echo "FAIL  $*"
  failures=$((failures + 1))
}

grep -qE '^bash scripts/install-deps.sh game$' "$src/scripts/play.sh" ||
  fail "play.sh does not install the game's package set alone"
grep -q -- '-DSKIMMER_GAME_ONLY=ON' "$src/scripts/play.sh" || fail "play.sh does not configure a game-only build"

game=$(bash "$src/scripts/install-deps.sh" --list game) || fail "no game package list"
all=$(bash "$src/scripts/install-deps.sh" --list all) || fail "no full package list"

# What the game cannot be built or run without.
for p in g++ cmake pkg-config libsdl1.2-dev libsdl-image1.2-dev zlib1g-dev libpng-dev; do
  grep -qxF "$p" <<<"$game" || fail "game packages lack $p"
done
# What only the tests, benchmarks, fuzzers and packaging use.
for p in libgtest-dev libbenchmark-dev python3 xvfb xdotool x11-utils libx11-dev imagemagick sox valgrind \
  libxmp-dev openmpt123 ccache clang libclang-rt-dev dpkg-dev file lintian mandoc; do
  grep -qxF "$p" <<<"$game" && fail "game packages hold the test-only $p"
  grep -qxF "$p" <<<"$all" || fail "the full set lacks $p"
done
# The full set is the game's and more.
while read -r p; do
  grep -qxF "$p" <<<"$all" || fail "the full set lacks the game's $p"
done <<<"$game"
bash "$src/scripts/install-deps.sh" --list tests >/dev/null 2>&1 && fail "an unknown set was accepted"

# A user who is not root and has no sudo, with a package missing: one line
# naming the apt-get install to run as root, status 1, nothing installed.
fake="$work.bin"
rm -rf "$fake"
mkdir -p "$fake"
printf '#!/bin/sh\necho 1000\n' >"$fake/id"
printf '#!/bin/sh\nexit 1\n' >"$fake/dpkg-query"
printf '#!/bin/sh\necho "apt-get ran" >&2; exit 0\n' >"$fake/apt-get"
chmod +x "$fake/id" "$fake/dpkg-query" "$fake/apt-get"
ln -s "$(command -v grep)" "$fake/grep"
nosudo=$(PATH="$fake" "$BASH" "$src/scripts/install-deps.sh" game 2>&1)
nosudo_status=$?
[ "$nosudo_status" -eq 1 ] || fail "without sudo install-deps.sh ends with $nosudo_status, not 1"
[ "$(wc -l <<<"$nosudo")" -eq 1 ] || fail "without sudo install-deps.sh says more than one line: $nosudo"
grep -q "as root, run: apt-get install g++ " <<<"$nosudo" || fail "without sudo the apt-get line is not given: $nosudo"
grep -q "apt-get ran" <<<"$nosudo" && fail "without sudo apt-get was still run"
rm -rf "$fake"

# A game-only configure must not look for a test library at all.
rm -rf "$work"
if ! cmake -S "$src" -B "$work" -DSKIMMER_GAME_ONLY=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON >"$work.log" 2>&1; then
  cat "$work.log"
  fail "a game-only build cannot be configured without the test libraries"
else
  targets=$(cmake --build "$work" --target help)
  for t in skimmer content skimmer_content skimmer_track skimmer_car; do
    grep -qE "^\.\.\. $t( |$)" <<<"$targets" || fail "a game-only build has no $t"
  done
  for t in skimmer_tests skimmer_host_tests skimmer_trackview skimmer_race skimmer_scene skimmer_modtool RenderBench; do
    grep -qE "^\.\.\. $t( |$)" <<<"$targets" && fail "a game-only build still builds $t"
  done
fi
rm -rf "$work" "$work.log"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "play.sh: game packages and game-only build ok"
