#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need, but only
# the ones that are missing, so that a second run costs nothing. Uses sudo when
# not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl1.2-dev libsdl-image1.2-dev zlib1g-dev libpng-dev
  libgtest-dev libbenchmark-dev
  python3
  # window tests: a virtual X server, synthetic key presses, Xlib for the
  # close-window helper, ImageMagick to grab and read the screen
  xvfb xdotool x11-utils libx11-dev imagemagick
  # loader tests: sox writes and decodes the test sounds
  sox
  valgrind
  # module playback checked against other players (tests only): libxmp for
  # the timeline test, openmpt123 for scripts/compare-playback.sh
  libxmp-dev openmpt123
  # the test builds cache their compiles
  ccache
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
