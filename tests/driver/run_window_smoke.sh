#!/usr/bin/env bash
# Opens the real window under a virtual display for a few frames.
set -euo pipefail
exe="$1"
source "$(dirname "$0")/../common/script_test.sh"
SDL_AUDIODRIVER=dummy virtual_display "$exe" --frames 20 --screenshot "$work/window.png"
[ -s "$work/window.png" ] || fail "the window drew nothing"
echo "window smoke test passed"
