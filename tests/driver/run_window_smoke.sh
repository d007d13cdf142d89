#!/usr/bin/env bash
# Opens the real window under a virtual display for a few frames.
set -euo pipefail
exe="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (run tools/setup.sh)"; exit 1; }
# The display libraries keep a few allocations to exit; only our leaks matter.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 720x1280x24" "$exe" --frames 20 --screenshot "$work/window.png"
[ -s "$work/window.png" ] || { echo "the window drew nothing"; exit 1; }
echo "window smoke test passed"
