#!/usr/bin/env bash
# Draws every stage's start picture into one contact sheet, docs/stages.png,
# with the Release build.
#   tools/stage_sheet.sh           # redraws docs/stages.png
#   tools/stage_sheet.sh --check   # draws it in a scratch folder and compares it with the committed
#                                  # sheet; fails when they differ, with a diff image beside it
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh
check_mode stage_sheet "$@"
sheet=docs/stages.png

configure_preset release
build_preset release --target stage_sheet picture_diff > /dev/null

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
if ! result=$(compare_picture "$sheet" "$work/stages.png" build/gallery-diff/stages.png); then
  echo "stage sheet: $sheet differs from the stages: $result" >&2
  echo "stage sheet: the drawn sheet and a diff image are in build/gallery-diff/; if the change is meant," \
       "look at them, run tools/stage_sheet.sh and commit the sheet" >&2
  exit 1
fi
echo "stage sheet: $sheet matches the stages"
