#!/usr/bin/env bash
# Builds the game (Release) and opens it in a window. Extra options go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release > /dev/null
cmake --build --preset release -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target dalgona
exec ./build/release/app/dalgona "$@"
