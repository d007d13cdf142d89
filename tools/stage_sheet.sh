#!/usr/bin/env bash
# Draws every stage's start picture into one contact sheet, docs/stages.png,
# with the Release build.
#   tools/stage_sheet.sh           # redraws docs/stages.png
#   tools/stage_sheet.sh --check   # draws it in a scratch folder and compares it with the committed
#                                  # sheet; fails when they differ, with a diff image beside it
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: tools/stage_sheet.sh [--check]" >&2; exit 2 ;;
esac
# A channel off by this much (of 255) is rounding noise; anything more is a change.
tolerance=2
sheet=docs/stages.png

cmake --preset release > /dev/null
cmake --build --preset release -j "${JOBS:-6}" --target stage_sheet picture_diff > /dev/null

if (( ! check )); then
  build/release/app/stage_sheet "$sheet"
  echo "stage sheet: $sheet"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/release/app/stage_sheet "$work/stages.png"
[[ -f "$sheet" ]] || { echo "stage sheet: $sheet is not committed (run tools/stage_sheet.sh)" >&2; exit 1; }
mkdir -p build/gallery-diff
status=0
result=$(build/release/app/picture_diff --tolerance "$tolerance" "$sheet" "$work/stages.png" \
         build/gallery-diff/stages.png) || status=$?
if (( status != 0 )); then
  cp "$work/stages.png" build/gallery-diff/stages.drawn.png
  echo "stage sheet: $sheet differs from the stages: ${result:-could not be compared}" >&2
  echo "stage sheet: the drawn sheet and a diff image are in build/gallery-diff/; if the change is meant," \
       "look at them, run tools/stage_sheet.sh and commit the sheet" >&2
  exit 1
fi
echo "stage sheet: $sheet matches the stages"
