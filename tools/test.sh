#!/usr/bin/env bash
# Builds and runs every test: the Debug build, then the ASan/UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
for preset in debug asan; do
  echo "== $preset"
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# The browser build, played in headless Chromium (CI installs its toolchain).
if command -v emcc >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1; then
  echo "== browser"
  bash tools/web.sh --test
else
  echo "== browser: skipped (no web toolchain; bash tools/setup.sh --web installs it)"
fi
