#!/usr/bin/env bash
# Measures the processor time the game takes while it sits in the main menu:
# starts it in a virtual X display of its own (Xvfb, on the first free display
# number), waits for the menu, then counts the game's user and system clock
# ticks in /proc/PID/stat over a stretch of seconds. Prints the ticks, the
# ticks a second the kernel counts, and the share of one core. IDLE_SECONDS
# sets the stretch (default 5). Arguments
# after the build directory go to the game (e.g. --fps 0, --scale 3). With
# SDL_AUDIODRIVER=dummy the menu's music is mixed as on a machine with sound.
#
# Usage: scripts/measure-idle.sh [build-dir] [game options...]
set -euo pipefail
build=${1:-build}
shift $(( $# > 0 ? 1 : 0 ))
game="$build/skimmer"
[ -x "$game" ] || { echo "no $game: build the skimmer target first" >&2; exit 1; }
[ -d "$build/data" ] || { echo "no $build/data: build the content target first" >&2; exit 1; }
seconds=${IDLE_SECONDS:-5}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x16 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
# The player's files go to a fresh home: nothing of a real player's is read.
HOME="$work" XDG_DATA_HOME="$work/share" DISPLAY="$display" \
  "$game" --data "$build/data" "$@" >"$work/game.log" 2>&1 &
game_pid=$!
pids+=("$game_pid")
sleep 3  # the loading screen and the main menu's first frames
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
[ -r "/proc/$game_pid/stat" ] || { echo "the game ended:" >&2; cat "$work/game.log" >&2; exit 1; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
# IDLE_SHOT=FILE.png keeps a picture of the screen, to see that it was the menu.
[ -z "${IDLE_SHOT:-}" ] || DISPLAY="$display" import -window root "$IDLE_SHOT"
hz=$(getconf CLK_TCK)
used=$((after - before))
echo "main menu: $used ticks in ${seconds} s at $hz a second: $((100 * used / (hz * seconds))) % of one core"
