#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly) and serves it on 127.0.0.1.
#   tools/web.sh            install what is missing, build, serve (prints the URL)
#   tools/web.sh --test     build, then play it in headless Chromium with touch
#   tools/web.sh --port N   serve on port N (default 8080)
# The C libraries are built once into a cache outside the build tree
# (DALGONA_WEB_CACHE, default ~/.cache/dalgona-web).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=serve
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --test) mode=test ;;
    --port) port=$2; shift ;;
    *) echo "usage: tools/web.sh [--test] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

bash tools/setup.sh --web
cache=${DALGONA_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dalgona-web}
mkdir -p "$cache"
# Emscripten writes its cache as it builds; Debian's copy is read-only.
if [ ! -d "$cache/emcache/sysroot" ]; then
  rm -rf "$cache/emcache"
  cp -r /usr/share/emscripten/cache "$cache/emcache"
fi
export EM_CACHE=$cache/emcache EM_FROZEN_CACHE=
# Optimised links need acorn, which Debian ships outside node's default path.
export NODE_PATH=/usr/share/nodejs
export DALGONA_WEB_PREFIX=$cache/prefix

bash tools/web/build-libs.sh "$cache"
cmake --preset emscripten > /dev/null
cmake --build --preset emscripten -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target dalgona
out=build/emscripten/app

if [ "$mode" = test ]; then
  (cd tests/web && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --silent; })
  exec node tests/web/browser_test.mjs "$out" "$out/browser_test.png"
fi
exec node tools/web/serve.mjs "$out" "$port"
