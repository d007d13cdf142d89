#!/usr/bin/env bash
# Builds the C libraries the browser build links (SDL2, freetype, SDL2_ttf,
# libcrypto) from Debian's source packages into a cache outside the build
# tree, once. Emscripten's own SDL2 port would download SDL at build time,
# which this machine cannot do.
# Usage: build-libs.sh CACHE_DIR   (prints nothing when the cache is complete)
set -euo pipefail
cache=$1
here=$(cd "$(dirname "$0")" && pwd)
prefix=$cache/prefix
stamp=$prefix/.complete-4
[ -f "$stamp" ] && exit 0

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$cache/src" "$cache/build" "$prefix/lib" "$prefix/include"
log=$cache/build.log
: > "$log"
step() { echo "web: $*"; }
fail() { echo "web: failed; the last lines of $log:" >&2; tail -20 "$log" >&2; exit 1; }
trap fail ERR

# Source packages through a private list, so the system's apt setup is untouched.
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts"
echo "deb-src http://deb.debian.org/debian bookworm main" > "$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Debug::NoLocking=1")
if ! ls "$cache/src"/libsdl2_*.orig.tar.* >/dev/null 2>&1; then
  step "fetching the library sources (Debian source packages)"
  apt-get "${apt_opts[@]}" update -qq >>"$log" 2>&1
  (cd "$cache/src" && apt-get "${apt_opts[@]}" source --download-only -qq libsdl2 libsdl2-ttf freetype openssl zlib libpng1.6 >>"$log" 2>&1)
fi
unpack() {  # unpack PACKAGE_GLOB DIR_GLOB
  local dir
  dir=$(ls -d "$cache/src"/$2 2>/dev/null | head -1 || true)
  if [ -z "$dir" ]; then
    tar -C "$cache/src" -xf "$(ls "$cache/src"/$1 | grep -v ft2 | head -1)"
    dir=$(ls -d "$cache/src"/$2 | head -1)
  fi
  echo "$dir"
}
sdl_src=$(unpack 'libsdl2_*.orig.tar.*' 'SDL2-2*')
ttf_src=$(unpack 'libsdl2-ttf_*.orig.tar.*' 'SDL2_ttf-*')
ft_src=$(unpack 'freetype_*.orig.tar.*' 'freetype-2*')
ssl_src=$(unpack 'openssl_*.orig.tar.*' 'openssl-3*')
zlib_src=$(unpack 'zlib_*.orig.tar.*' 'zlib-1*')
png_src=$(unpack 'libpng1.6_*.orig.tar.*' 'libpng-1.6*')

step "building SDL2 (a minute)"
mkdir -p "$cache/build/sdl2"
(cd "$cache/build/sdl2" &&
  emcmake cmake -C "$here/sdl2-checks.cmake" "$sdl_src" -DCMAKE_BUILD_TYPE=Release \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
    `# What the page does not use stays out of the download: the page plays its own sound.` \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF \
    -DSDL_OFFSCREEN=OFF -DSDL_DUMMYAUDIO=OFF -DSDL_DISKAUDIO=OFF &&
  make -j "$jobs" install) >>"$log" 2>&1

step "building zlib and libpng"
mkdir -p "$cache/build/zlib" "$cache/build/png"
# Debian's zlib source lacks files its CMake list names; its C files build plainly.
[ -f "$zlib_src/zconf.h" ] || cp "$zlib_src/zconf.h.included" "$zlib_src/zconf.h"
(cd "$cache/build/zlib" &&
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$zlib_src/$f.c" -o "$f.o" || exit 1
  done &&
  rm -f "$prefix/lib/libz.a" && emar rcs "$prefix/lib/libz.a" ./*.o &&
  cp "$zlib_src/zlib.h" "$zlib_src/zconf.h" "$prefix/include/") >>"$log" 2>&1
(cd "$cache/build/png" &&
  emcmake cmake "$png_src" -DCMAKE_BUILD_TYPE=Release -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DCMAKE_INSTALL_PREFIX="$prefix" &&
  make -j "$jobs" install) >>"$log" 2>&1

# freetype uses our zlib: its bundled copy would clash with it at link time.
# Only the TrueType modules are registered, so the linker leaves the rest out.
step "building freetype"
mkdir -p "$cache/build/freetype"
cp "$here/ftmodule.h" "$ft_src/include/freetype/config/ftmodule.h"
(cd "$cache/build/freetype" &&
  emcmake cmake "$ft_src" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DFT_REQUIRE_ZLIB=TRUE -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
    -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE -DCMAKE_INSTALL_PREFIX="$prefix" &&
  make -j "$jobs" install) >>"$log" 2>&1

step "building SDL2_ttf"
emcc -O2 -c "$ttf_src/SDL_ttf.c" -I"$prefix/include/SDL2" -I"$prefix/include/freetype2" \
  -o "$cache/build/SDL_ttf.o" >>"$log" 2>&1
rm -f "$prefix/lib/libSDL2_ttf.a"
emar rcs "$prefix/lib/libSDL2_ttf.a" "$cache/build/SDL_ttf.o"
cp "$ttf_src/SDL_ttf.h" "$prefix/include/SDL2/"

step "building libcrypto (a few minutes)"
# The save needs AES and little else; the other algorithms stay out.
ssl_options=(linux-generic32 no-asm no-threads no-shared no-dso no-engine no-sock no-tests no-async
             no-afalgeng no-ui-console no-autoload-config no-module no-legacy no-deprecated
             no-ec no-dh no-dsa no-sm2 no-sm3 no-sm4 no-aria no-bf no-camellia no-cast no-des no-idea
             no-md4 no-mdc2 no-rc2 no-rc4 no-rmd160 no-seed no-whirlpool no-blake2 no-chacha no-poly1305
             no-siphash no-siv no-scrypt no-cms no-ct no-ocsp no-ts no-srp no-comp no-ocb no-cmac)
(cd "$ssl_src" &&
  # Other options leave objects built for them behind: those go first.
  { [ -f Makefile ] && [ "$(cat .dalgona-options 2>/dev/null)" = "${ssl_options[*]}" ] ||
    { { [ ! -f Makefile ] || make clean; } &&
      CC=emcc AR=emar RANLIB=emranlib ./Configure "${ssl_options[@]}" && echo "${ssl_options[*]}" > .dalgona-options; }; } &&
  make -j "$jobs" build_generated libcrypto.a) >>"$log" 2>&1
cp "$ssl_src/libcrypto.a" "$prefix/lib/"
rm -rf "$prefix/include/openssl"
cp -r "$ssl_src/include/openssl" "$prefix/include/"

# Header-only libraries come from the Debian packages, without the rest of /usr/include.
mkdir -p "$prefix/headers"
ln -sfn /usr/include/nlohmann "$prefix/headers/nlohmann"
ln -sfn /usr/include/boost "$prefix/headers/boost"

touch "$stamp"
step "libraries ready in $prefix"
