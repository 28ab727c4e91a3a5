#!/usr/bin/env bash
# Builds the game for the browser with Debian's emscripten package and writes
# the page's files, and nothing else, to build-web/page/: index.html (our
# page), skimmer.js, skimmer.wasm, skimmer.data (the data directory packed by
# src/framework/web/PackData.js, each distinct file once), the web app
# manifest, the icons and the service worker sw.js. Serve that folder with
# any static file server on this machine only, e.g.
#   python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/page
# and open http://127.0.0.1:8000/.
#
# The data is made by the native build (build/, target content). zlib and
# libpng are compiled from Debian's own source packages (apt-get source, which
# needs a deb-src line for this release; scripts/install-deps.sh adds one),
# once, into build-web/deps, because Emscripten's ports cannot be downloaded
# here. The race tool is built for Node too (build-web/cmake/tools/race), to
# check that a race runs the same in WebAssembly as natively.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The tests build into their own tree and take the data they already made.
out=${SKIMMER_WEB_OUT:-$root/build-web}
data=${SKIMMER_WEB_DATA_DIR:-}
deps=$out/deps
if ! command -v emcc >/dev/null || ! command -v emcmake >/dev/null; then
  echo "web.sh: emcc not found; install Debian's emscripten package (scripts/install-deps.sh)" >&2
  exit 1
fi
# The package's optimizer loads Debian's JavaScript modules, which a Node.js
# from elsewhere does not look for by itself.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

if [ -z "$data" ]; then
  echo "=== web.sh: the data (native build in build/)"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build build -j"$jobs" --target content >/dev/null
  data=$root/build/data
fi
if [ ! -d "$data/tracks" ]; then
  echo "web.sh: no game data in $data" >&2
  exit 1
fi

# Compiles the C files $4... of the unpacked source $2 with the flags $3 into
# $deps/prefix/lib/$1.
build_library() {
  local lib=$1 dir=$2 flags=$3
  shift 3
  local sources=()
  for f in "$@"; do sources+=("$dir/$f"); done
  rm -rf "$deps/obj/$lib"
  mkdir -p "$deps/obj/$lib"
  # One compiler run for the lot: each run of emcc costs seconds to start.
  (cd "$deps/obj/$lib" && emcc $deps_opt $flags -I"$dir" -I"$deps/prefix/include" -c "${sources[@]}")
  emar rcs "$deps/prefix/lib/$lib" "$deps/obj/$lib"/*.o
}

# The page only loads and writes a few pictures with them, once: optimised
# for size. A build with other flags is made again.
deps_opt=-Oz
if [ ! -f "$deps/prefix/lib/libpng.a" ] || [ "$(cat "$deps/prefix/flags" 2>/dev/null)" != "$deps_opt" ]; then
  echo "=== web.sh: zlib and libpng from Debian's sources (once)"
  rm -rf "$deps"
  mkdir -p "$deps/src" "$deps/prefix/lib" "$deps/prefix/include"
  if ! (cd "$deps/src" && apt-get source -qq zlib libpng1.6 >/dev/null 2>&1); then
    echo "web.sh: apt-get source zlib libpng1.6 failed; it needs a deb-src line for this Debian release" >&2
    echo "  (scripts/install-deps.sh adds one) and the dpkg-dev package" >&2
    rm -rf "$deps"
    exit 1
  fi
  zsrc=$(find "$deps/src" -maxdepth 1 -type d -name 'zlib-*' | head -1)
  psrc=$(find "$deps/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
  cp "$zsrc/zlib.h" "$zsrc/zconf.h" "$deps/prefix/include/"
  build_library libz.a "$zsrc" -DZ_HAVE_UNISTD_H adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
    infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  cp "$psrc/scripts/pnglibconf.h.prebuilt" "$psrc/pnglibconf.h"
  cp "$psrc/png.h" "$psrc/pngconf.h" "$psrc/pnglibconf.h" "$deps/prefix/include/"
  build_library libpng.a "$psrc" "" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c \
    pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
  echo "$deps_opt" > "$deps/prefix/flags"
fi

echo "=== web.sh: the game in WebAssembly (build-web/cmake)"
# Link-time optimisation takes a race frame from 1.6 to 1.4 times the native
# Release build's (skimmer_shot --time under Node); WebAssembly SIMD gained
# nothing measurable and is left off.
emcmake cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DSKIMMER_WERROR=ON -DSKIMMER_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-flto" -DCMAKE_EXE_LINKER_FLAGS="-flto" \
  "${launcher[@]}" \
  -DZLIB_INCLUDE_DIR="$deps/prefix/include" -DZLIB_LIBRARY="$deps/prefix/lib/libz.a" \
  -DPNG_PNG_INCLUDE_DIR="$deps/prefix/include" -DPNG_LIBRARY="$deps/prefix/lib/libpng.a" >/dev/null
cmake --build "$out/cmake" -j"$jobs" --target skimmer_web skimmer_race skimmer_shot

# The page's folder holds what the page loads and nothing more.
web=$root/src/framework/web
page=$out/page
icons=${SKIMMER_WEB_ICONS:-$(dirname "$data")/icons}
rm -rf "$page.new"
mkdir -p "$page.new"
cp "$out/cmake/src/framework/web/skimmer.js" "$out/cmake/src/framework/web/skimmer.wasm" "$web/manifest.webmanifest" \
  "$page.new/"
node "$web/PackData.js" "$data" "$page.new/skimmer.data"
for size in 32 128 256; do
  if [ ! -f "$icons/${size}x${size}/skimmer.png" ]; then
    echo "web.sh: no icon $icons/${size}x${size}/skimmer.png (the native build's content target makes it)" >&2
    exit 1
  fi
  cp "$icons/${size}x${size}/skimmer.png" "$page.new/icon-$size.png"
done
# The page learns the sizes for its progress bar; the service worker's
# version is the build's contents, so a new build replaces the cached one.
sizes=$(cd "$page.new" && printf '{"skimmer.js": %d, "skimmer.wasm": %d, "skimmer.data": %d}' \
  "$(stat -c %s skimmer.js)" "$(stat -c %s skimmer.wasm)" "$(stat -c %s skimmer.data)")
sed "s|^var SkimmerFiles = .* /\*SIZES\*/;|var SkimmerFiles = $sizes;|" "$web/index.html" >"$page.new/index.html"
version=$(cd "$page.new" && cat index.html skimmer.js skimmer.wasm skimmer.data manifest.webmanifest | sha256sum | cut -c1-16)
sed "s|^const Version = .* /\*VERSION\*/;|const Version = '$version';|" "$web/sw.js" >"$page.new/sw.js"
rm -rf "$page"
mv "$page.new" "$page"
echo "=== web.sh: $page (gzip -9 sizes in bytes)"
total=0
for f in index.html skimmer.js skimmer.wasm skimmer.data sw.js manifest.webmanifest icon-32.png icon-128.png icon-256.png; do
  raw=$(stat -c %s "$page/$f")
  packed=$(gzip -9c "$page/$f" | wc -c)
  total=$((total + packed))
  printf '  %-22s %8d %8d\n' "$f" "$raw" "$packed"
done
printf '  %-22s %17d\n' "all, gzipped" "$total"
