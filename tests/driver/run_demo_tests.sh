#!/usr/bin/env bash
# Drives the demo scene headless: the output is checked, and repeats exactly.
set -euo pipefail
exe="$1"
source "$(dirname "$0")/../common/script_test.sh"
sed "s#@SHOT@#$work/shot.png#" "$(dirname "$0")/demo_drag.txt" > "$work/script.txt"

"$exe" --headless --seed 7 --script "$work/script.txt" > "$work/a.txt"
"$exe" --headless --seed 7 --script "$work/script.txt" > "$work/b.txt"
cmp "$work/a.txt" "$work/b.txt" || { echo "same seed and script gave different output"; diff "$work/a.txt" "$work/b.txt"; exit 1; }

expect() { grep -qF -- "$1" "$work/a.txt" || { echo "missing: $1"; cat "$work/a.txt"; exit 1; }; }
expect '"Ball":{"x":0.0,"y":0.0}'
# 120 px right and 60 px down; the camera is fitted 10 units across the
# 1080 px width, so 108 px to the unit.
expect '"Ball":{"x":1.111,"y":-0.556}'
expect '"Presses":2'
expect '"Ticks":2'
expect '"controls":["Demo/CountButton"]'
expect '{"pressed":false,"tap":"Nowhere/Button","why":"no such control"}'
[ -s "$work/shot.png" ] || { echo "no screenshot"; exit 1; }
head -c 8 "$work/shot.png" | od -An -tx1 | grep -q "89 50 4e 47" || { echo "screenshot is not a PNG"; exit 1; }

# A malformed line in a file: an error naming the line, status 2, nothing run.
printf 'dump\nframes x\ndump\n' > "$work/bad.txt"
set +e
"$exe" --headless --script "$work/bad.txt" > "$work/bad.out"
status=$?
set -e
[ "$status" -eq 2 ] || { echo "bad script exited $status"; exit 1; }
[ "$(wc -l < "$work/bad.out")" -eq 1 ] || { echo "bad script ran something:"; cat "$work/bad.out"; exit 1; }
grep -q '"line":2' "$work/bad.out" || { cat "$work/bad.out"; exit 1; }

# On standard input the run stops at the bad line, after what came before.
set +e
printf 'dump\nwiggle\ndump\n' | "$exe" --headless > "$work/stdin.out"
status=$?
set -e
[ "$status" -eq 2 ] || { echo "stdin bad line exited $status"; exit 1; }
[ "$(wc -l < "$work/stdin.out")" -eq 2 ] || { cat "$work/stdin.out"; exit 1; }
grep -q '"error":"unknown command \\"wiggle\\"","line":2' "$work/stdin.out" || { cat "$work/stdin.out"; exit 1; }
echo "demo driver checks passed"
