#!/usr/bin/env bash
# The menus through the executable, as a finger reaches them: open, swipe
# with press/drag/release, pick, mute.
set -euo pipefail
exe="$1"
source "$(dirname "$0")/../common/script_test.sh"
# The value of "key" in the part of a dump line after "screen".
field() { grep -o "\"$1\":{.*" | grep -o "\"$2\":[^,}]*" | head -1; }

cat > "$work/menus.txt" <<'SCRIPT'
frames 2
controls
tap Hud/ShopBtn
# A slow drag of half a page and more, held still, then let go: the next page.
press 540 985
drag -200 0
frames 1
drag -200 0
frames 1
drag -100 0
frames 12
release
frames 20
dump
# A quick flick back, a fifth of a page: the first page again.
press 540 985
drag 180 0
frames 1
release
frames 20
dump
tap ChooseSkin_Needle/TimerTab
dump
tap ChooseSkin_Needle/CloseBtn
tap Hud/StageBtn
tap SelectPopup/Boxes/1
dump
tap SelectPopup/Boxes/0
dump
tap Hud/OptionBtn
tap OptionUI/SoundBtn
dump
SCRIPT
"$exe" --headless --seed 2 --save-dir "$work/s" --script "$work/menus.txt" > "$work/out.txt"
mapfile -t lines < "$work/out.txt"
[ "${#lines[@]}" -eq 7 ] || { cat "$work/out.txt"; fail "expected 7 lines, got ${#lines[@]}"; }
grep -q '"Hud/ShopBtn"' <<< "${lines[0]}" && grep -q '"Hud/StageBtn"' <<< "${lines[0]}" && grep -q '"Hud/OptionBtn"' <<< "${lines[0]}" ||
  fail "the waiting play screen does not list the menu openers: ${lines[0]}"
[ "$(field ChooseSkin_Needle page <<< "${lines[1]}")" = '"page":1' ] || fail "a long slow drag did not turn the shop's page"
[ "$(field ChooseSkin_Needle page <<< "${lines[2]}")" = '"page":0' ] || fail "a quick flick did not turn the page back"
[ "$(field ChooseSkin_Needle tab <<< "${lines[3]}")" = '"tab":"timer"' ] || fail "the timer tab did not open"
grep -q '"SelectPopup"' <<< "${lines[4]}" || fail "a locked stage closed stage selection"
grep -q '"SelectPopup"' <<< "${lines[5]}" && fail "picking stage 1 left stage selection open"
grep -q '"StageText":"LEVEL\\n1"' <<< "${lines[5]}" || fail "stage 1 was not loaded"
[ "$(field OptionUI Sound <<< "${lines[6]}")" = '"Sound":"off"' ] || fail "the sound switch did not turn off"
grep -q '"SoundMuteFlag":true' <<< "${lines[6]}" || fail "the muted sound was not recorded"
echo "menu driver checks passed"
