#!/usr/bin/env bash
# Builds the game (Release) and regenerates the gallery under docs/screens/
# through the headless driver: the same seed and script, the same pictures.
#   tools/screenshots.sh [--check]   # --check: also fail on a missing or blank picture
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screens
check=0
[[ "${1:-}" == "--check" ]] && check=1

cmake --preset release > /dev/null
cmake --build --preset release -j "${JOBS:-6}" --target dalgona > /dev/null
game=build/release/app/dalgona

save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
mkdir -p "$out"
rm -f "$out"/*.png

# One play through, from a fresh save: each `screenshot` names its picture.
# The gift plate is offered with the second gift needle, seven clears after
# the chest room here.
script=$(cat <<SCRIPT
frames 5
screenshot $out/menu_start.png
tap Hud/ShopBtn
seconds 1
screenshot $out/menu_shop.png
tap ChooseSkin_Needle/CloseBtn
tap Hud/StageBtn
seconds 1
screenshot $out/menu_stages.png
tap SelectPopup/CloseBtn
tap Hud/OptionBtn
seconds 0.5
screenshot $out/menu_options.png
tap Hud/OptionBtn
stage 4
frames 5
screenshot $out/stage_start.png
press
needle-to 0 1.65
frames 20
screenshot $out/needle_sinking.png
frames 10
needle-to 0.17 1.42
frames 2
needle-to 0.33 1.19
frames 2
needle-to 0.5 0.96
frames 2
needle-to 0.75 0.84
frames 2
needle-to 1.05 0.76
frames 2
needle-to 1.3 0.69
frames 2
needle-to 1.57 0.61
frames 2
needle-to 1.3 0.3
frames 2
screenshot $out/mid_carve.png
release
stage 2
autoplay stray
frames 8
screenshot $out/crack.png
seconds 4
screenshot $out/fail.png
tap FailPopup/RetryObj
seconds 0.5
tap Hud/BonusBtn
seconds 2
screenshot $out/bonus.png
tap BonusPopup/OutObj
stage special
frames 5
screenshot $out/special_candy.png
stage 1
autoplay
seconds 3
screenshot $out/clear.png
tap ClearPopup/AdsBtn
seconds 1
screenshot $out/advert.png
seconds 6
press 540 290
frames 1
screenshot $out/button_pressed.png
release
frames 2
stage 4
autoplay
seconds 5
tap ClearPopup/NextObj
seconds 7
screenshot $out/new_item.png
tap NewItemPopup/CloseBtn
stage 7
autoplay
seconds 5
tap ClearPopup/NextObj
seconds 7
screenshot $out/chest_room.png
tap CHESTROOMPopup/Boxes/0
seconds 0.5
tap CHESTROOMPopup/Boxes/4
seconds 0.5
tap CHESTROOMPopup/Boxes/8
seconds 2.5
screenshot $out/chest_room_open.png
tap CHESTROOMPopup/AdBtn
seconds 6
tap CHESTROOMPopup/Boxes/1
seconds 0.5
tap CHESTROOMPopup/Boxes/2
seconds 0.5
tap CHESTROOMPopup/Boxes/3
seconds 2.5
tap CHESTROOMPopup/AdBtn
seconds 6
tap CHESTROOMPopup/Boxes/5
seconds 0.5
tap CHESTROOMPopup/Boxes/6
seconds 0.5
tap CHESTROOMPopup/Boxes/7
seconds 2
screenshot $out/chest_prize.png
tap CHESTROOMPopup/NextBtn
seconds 2
tap NewItemPopup/CloseBtn
seconds 1
stage 8
autoplay
seconds 5
tap ClearPopup/NextObj
seconds 7
stage 9
autoplay
seconds 5
tap ClearPopup/NextObj
seconds 7
stage 10
autoplay
seconds 5
tap ClearPopup/NextObj
seconds 7
stage 11
autoplay
seconds 5
tap ClearPopup/NextObj
seconds 7
stage 12
autoplay
seconds 5
tap ClearPopup/NextObj
seconds 7
stage 13
autoplay
seconds 5
tap ClearPopup/NextObj
seconds 7
stage 14
autoplay
seconds 5
tap ClearPopup/NextObj
seconds 7
tap NewItemPopup/CloseBtn
seconds 2
screenshot $out/gift_plate.png
SCRIPT
)
echo "$script" | "$game" --headless --seed 1 --save-dir "$save" > "$save/run.log"

if (( check )); then
  # Every picture there, and none a single flat colour.
  expected=(menu_start menu_shop menu_stages menu_options stage_start needle_sinking mid_carve crack fail bonus
            special_candy clear advert button_pressed new_item chest_room chest_room_open chest_prize gift_plate)
  for name in "${expected[@]}"; do
    f="$out/$name.png"
    [[ -s "$f" ]] || { echo "screenshots: $f is missing" >&2; exit 1; }
    # A flat picture compresses to almost nothing; a drawn screen does not.
    (( $(stat -c %s "$f") > 20000 )) || { echo "screenshots: $f is blank" >&2; exit 1; }
  done
  grep -q '"error"' "$save/run.log" && { echo "screenshots: the script failed:" >&2; grep '"error"' "$save/run.log" >&2; exit 1; }
fi
ls "$out"
