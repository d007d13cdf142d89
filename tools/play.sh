#!/usr/bin/env bash
# Builds the game (Release) and opens it in a window. Extra options go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh  # runs tools/setup.sh
configure_preset release
build_preset release --target dalgona
exec ./build/release/app/dalgona "$@"
