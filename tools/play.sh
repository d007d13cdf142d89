#!/usr/bin/env bash
# Builds the game (Release) and opens it in a window. Extra options go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
source tools/preset.sh
configure_preset release
build_preset release --target dalgona
exec ./build/release/app/dalgona "$@"
