#!/usr/bin/env bash
# Installs the Debian packages the game or the tests need, but only the ones
# that are missing, so that a second run costs nothing. Uses sudo when not run
# as root.
#
#   install-deps.sh game         what building and running the game needs
#   install-deps.sh [all]        that and everything the tests, benchmarks,
#                                fuzzers and package checks need
#   install-deps.sh --list SET   prints SET's packages, one a line
set -euo pipefail

# A compiler, CMake, and the libraries the game links (the content generators
# write PNG files through libpng).
game_packages=(
  g++ make cmake pkg-config
  libsdl1.2-dev libsdl-image1.2-dev zlib1g-dev libpng-dev
)

test_packages=(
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
  # fuzzing harnesses: clang and its libFuzzer runtime
  clang libclang-rt-dev
  # dpkg-shlibdeps works out the Debian package's dependencies, and CPack
  # asks file which of the package's files are programs
  dpkg-dev file
  # the package checks: Debian's own package and manual-page linters
  lintian mandoc
  # the browser build (scripts/web.sh) and its tests: the compiler, Node.js
  # to run the race tool and the test's driver, headless Chromium
  emscripten nodejs chromium
)

list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
fi
case "${1:-all}" in
  game) packages=("${game_packages[@]}") ;;
  all) packages=("${game_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh [--list] [game|all]" >&2
    exit 1
    ;;
esac
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# A user who is neither root nor has sudo gets the one line that does the
# work as root, and nothing is half done.
need_root() {
  if [ -n "$sudo" ] && ! command -v sudo >/dev/null; then
    echo "sudo is not installed; as root, run: $*" >&2
    exit 1
  fi
}

# The browser build compiles zlib and libpng from Debian's own sources
# (apt-get source), which needs a deb-src line for this release.
if [ "${1:-all}" = all ] && ! apt-cache showsrc zlib 2>/dev/null | grep -q '^Package:'; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ -n "$codename" ]; then
    need_root "bash scripts/install-deps.sh (it adds Debian's source packages for $codename)"
    echo "Adding Debian's source packages for $codename (for scripts/web.sh)"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" "$codename" | $sudo tee /etc/apt/sources.list.d/skimmer-deb-src.sources >/dev/null
    $sudo apt-get update -qq
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

need_root "apt-get install ${missing[*]}"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
