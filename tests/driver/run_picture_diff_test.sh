#!/usr/bin/env bash
# The gallery check's comparison on real screens: the same frame drawn by
# two runs is the same picture; a held button (drawn darker and lower) is a change,
# found where the button is, with a diff image.
set -euo pipefail
game="$1" diff="$2"
source "$(dirname "$0")/../common/script_test.sh"

# Two runs of one seed reach the same frame, one with a finger held on SHOP
# (under the candy while the stage waits for its first press).
"$game" --headless --seed 1 --save-dir "$work/one" > "$work/run.log" <<SCRIPT
frames 6
screenshot $work/a.png
SCRIPT
"$game" --headless --seed 1 --save-dir "$work/two" >> "$work/run.log" <<SCRIPT
frames 6
screenshot $work/again.png
SCRIPT
"$game" --headless --seed 1 --save-dir "$work/three" >> "$work/run.log" <<SCRIPT
frames 5
press 155 225
frames 1
screenshot $work/held.png
SCRIPT
grep -q '"error"' "$work/run.log" && fail "script: $(cat "$work/run.log")"

"$diff" "$work/a.png" "$work/again.png" "$work/same-diff.png" || fail "one frame drawn twice differs"
[[ ! -e "$work/same-diff.png" ]] || fail "a diff image was written for equal pictures"

status=0
out=$("$diff" "$work/a.png" "$work/held.png" "$work/held-diff.png") || status=$?
(( status == 1 )) || fail "a held button is not a change (status $status: $out)"
[[ -s "$work/held-diff.png" ]] || fail "no diff image"
# "N pixels differ (by up to D of 255) in x X0-X1, y Y0-Y1 from the top; ..."
read -r x0 x1 y0 y1 < <(echo "$out" | sed -E 's/.* in x ([0-9]+)-([0-9]+), y ([0-9]+)-([0-9]+) from the top.*/\1 \2 \3 \4/')
# Around the press at (155, 1920 - 225 from the top), and no more than the button is.
(( x0 <= 155 && 155 <= x1 && y0 <= 1695 && 1695 <= y1 )) || fail "the change is not where the press was: $out"
(( x1 - x0 < 400 && y1 - y0 < 200 )) || fail "more than the button changed: $out"

# A tolerance above the whole change hides it; bad input is status 2, not a crash.
"$diff" --tolerance 255 "$work/a.png" "$work/held.png" "$work/x.png" || fail "tolerance 255 still differs"
status=0; "$diff" --tolerance 300 "$work/a.png" "$work/held.png" "$work/x.png" 2> /dev/null || status=$?
(( status == 2 )) || fail "tolerance 300 accepted (status $status)"
echo "not a picture" > "$work/bad.png"
status=0; "$diff" "$work/bad.png" "$work/a.png" "$work/x.png" 2> "$work/err" || status=$?
(( status == 2 )) && grep -q "bad.png" "$work/err" || fail "an unreadable picture is not named (status $status)"
echo "ok"
