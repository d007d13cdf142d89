#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly) and serves it on 127.0.0.1.
#   tools/web.sh                  install what is missing, build, serve (prints the URL)
#   tools/web.sh --test           build, then test the server and play the game in headless Chromium
#   tools/web.sh --bench          build, then time loading over an emulated phone link (bench/web)
#   tools/web.sh --port N         serve on port N (default 8080)
#   tools/web.sh --host ADDRESS   listen on ADDRESS (default 127.0.0.1; 0.0.0.0 for a phone on the same network)
# JOBS=N sets how many compile jobs run. The C libraries are built once into
# a cache outside the build tree (DALGONA_WEB_CACHE, default ~/.cache/dalgona-web).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: tools/web.sh [--test | --bench] [--port N] [--host ADDRESS]" >&2; exit 2; }
mode=serve
serve_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --test) mode=test ;;
    --bench) mode=bench ;;
    --port|--host)
      [ $# -ge 2 ] && [ -n "$2" ] || { echo "web: $1 needs a value" >&2; usage; }
      if [ "$1" = --port ] && ! [[ "$2" =~ ^[0-9]{1,5}$ && "$2" -le 65535 ]]; then
        echo "web: --port takes a number from 0 to 65535, not \"$2\"" >&2; exit 2
      fi
      serve_args+=("$1" "$2"); shift ;;
    *) usage ;;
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

source tools/preset.sh
export JOBS=$jobs
bash tools/web/build-libs.sh "$cache"
configure_preset emscripten
build_preset emscripten --target dalgona dalgona_icons
site=build/emscripten/site
node tools/web/package.mjs build/emscripten/app "$site"

if [ "$mode" != serve ]; then
  (cd tests/web && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --silent; })
fi
if [ "$mode" = test ]; then
  node tests/web/server_test.mjs "$site"
  exec node tests/web/browser_test.mjs "$site" build/emscripten/browser_test.png
fi
[ "$mode" = bench ] && exec node bench/web/load_bench.mjs "$site"
exec node tools/web/serve.mjs "$site" "${serve_args[@]}"
