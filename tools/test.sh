#!/usr/bin/env bash
# Builds and runs every test (Debug, ASan/UBSan, Release), builds the
# benchmarks, runs the fuzz targets a minute each, then the README's play
# command under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh  # runs tools/setup.sh
for preset in debug asan release; do
  echo "== $preset"
  configure_preset "$preset"
  build_preset "$preset"
  ctest --preset "$preset" -j "$jobs"
done

echo "== benchmarks (built by the release preset; each must start, timings are not run)"
for bench in $(find build/release/bench -type f -executable -name '*_bench'); do
  "$bench" --benchmark_list_tests > /dev/null
done

echo "== screenshots (the gallery drawn again and compared with the committed pictures)"
bash tools/screenshots.sh --check > /dev/null
echo "== stage sheet (every stage drawn again and compared with docs/stages.png)"
bash tools/stage_sheet.sh --check > /dev/null

echo "== fuzz (each libFuzzer target for 60 s; any crash, leak or timeout fails)"
bash tools/fuzz.sh 60

echo "== play"
bash tests/window/run_play_command.sh build/release/tests/window/media_probe

# The browser build, played in headless Chromium (CI installs its toolchain).
if command -v emcc >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1; then
  echo "== browser"
  bash tools/web.sh --test
else
  echo "== browser: skipped (no web toolchain; bash tools/setup.sh --web installs it)"
fi
