#!/usr/bin/env bash
# The gallery: docs/screens (one play through, below) and docs/menus
# (tools/menu_screenshots.sh), drawn by the headless driver from the Release
# build. The same seed and script give the same pictures.
#   tools/screenshots.sh           # redraws the gallery in place; look at what changed, then commit it
#   tools/screenshots.sh --check   # draws it in a scratch folder and compares it with the committed
#                                  # pictures; fails naming each that differs, a diff image beside it
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh
check_mode screenshots "$@"
diffs=build/gallery-diff

configure_preset release
build_preset release --target dalgona picture_diff > /dev/null
game=build/release/app/dalgona

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
save="$work/save"
mkdir -p "$save"
if (( check )); then
  out="$work/screens" menus="$work/menus"
else
  out=docs/screens menus=docs/menus
  rm -f "$out"/*.png "$menus"/*.png
fi
mkdir -p "$out" "$menus"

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
stage 0
frames 5
press
needle-to 0 -1.3
frames 24
needle-to 0.000 -1.300
frames 1
needle-to 0.039 -1.293
frames 1
needle-to 0.079 -1.284
frames 1
needle-to 0.117 -1.274
frames 1
needle-to 0.155 -1.263
frames 1
needle-to 0.193 -1.251
frames 1
needle-to 0.229 -1.238
frames 1
needle-to 0.266 -1.224
frames 1
needle-to 0.301 -1.208
frames 1
needle-to 0.336 -1.192
frames 1
needle-to 0.370 -1.175
frames 1
needle-to 0.404 -1.156
frames 1
needle-to 0.437 -1.137
frames 1
needle-to 0.468 -1.117
frames 1
needle-to 0.499 -1.096
frames 1
needle-to 0.530 -1.074
frames 1
needle-to 0.559 -1.051
frames 1
needle-to 0.588 -1.028
frames 1
needle-to 0.615 -1.004
frames 1
needle-to 0.642 -0.979
frames 1
needle-to 0.667 -0.953
frames 1
needle-to 0.692 -0.927
frames 1
needle-to 0.716 -0.900
frames 1
needle-to 0.739 -0.872
frames 1
needle-to 0.760 -0.844
frames 1
needle-to 0.781 -0.816
frames 1
needle-to 0.801 -0.787
frames 1
needle-to 0.819 -0.757
frames 1
needle-to 0.837 -0.728
frames 1
needle-to 0.853 -0.697
frames 1
needle-to 0.869 -0.667
frames 1
needle-to 0.885 -0.637
frames 1
needle-to 0.904 -0.610
frames 1
needle-to 0.922 -0.582
frames 1
needle-to 0.939 -0.553
frames 1
needle-to 0.956 -0.524
frames 1
needle-to 0.971 -0.495
frames 1
needle-to 0.986 -0.465
frames 1
needle-to 1.000 -0.435
frames 1
needle-to 1.012 -0.404
frames 1
needle-to 1.024 -0.373
frames 1
screenshot $out/near_miss.png
release
stage 3
frames 5
press
needle-to -2.2 -0.3
frames 24
needle-to -2.20 -0.30
frames 1
needle-to -2.10 -0.26
frames 1
needle-to -2.00 -0.22
frames 1
needle-to -1.90 -0.18
frames 1
needle-to -1.80 -0.14
frames 1
needle-to -1.70 -0.10
frames 1
needle-to -1.60 -0.06
frames 1
needle-to -1.50 -0.02
frames 1
needle-to -1.40 0.02
frames 1
needle-to -1.30 0.06
frames 1
needle-to -1.20 0.10
frames 1
needle-to -1.10 0.14
frames 1
needle-to -1.00 0.18
frames 1
needle-to -0.90 0.22
frames 1
needle-to -0.80 0.26
frames 1
needle-to -0.70 0.30
frames 1
needle-to -0.60 0.34
frames 1
needle-to -0.50 0.38
frames 1
needle-to -0.40 0.42
frames 1
needle-to -0.30 0.46
frames 1
needle-to -0.20 0.50
frames 1
needle-to -0.10 0.54
frames 1
screenshot $out/crack_mid_break.png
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
frames 6
screenshot $out/chest_box_opening.png
seconds 0.4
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
echo "$script" | "$game" --headless --seed 1 --save-dir "$save" > "$work/run.log"
if grep -q '"error"' "$work/run.log"; then
  echo "screenshots: the script failed:" >&2
  grep '"error"' "$work/run.log" >&2
  exit 1
fi
bash tools/menu_screenshots.sh "$game" "$menus" > "$work/menus.log"
if grep -q '"error"' "$work/menus.log"; then
  echo "screenshots: the menu script failed:" >&2
  grep '"error"' "$work/menus.log" >&2
  exit 1
fi

# A flat picture compresses to almost nothing; a drawn screen does not.
for f in "$out"/*.png "$menus"/*.png; do
  (( $(stat -c %s "$f") > 20000 )) || { echo "screenshots: $(basename "$f") is blank" >&2; exit 1; }
done

if (( ! check )); then
  ls "$out" "$menus"
  exit 0
fi

rm -rf "$diffs"
mkdir -p "$diffs"
failed=()
for dir in screens menus; do
  drawn="$work/$dir" committed="docs/$dir"
  names=$(ls "$committed" "$drawn" | grep '\.png$' | sort -u)
  for name in $names; do
    if [[ ! -f "$committed/$name" ]]; then
      echo "screenshots: $dir/$name is drawn but not committed" >&2
      failed+=("$dir/$name")
    elif [[ ! -f "$drawn/$name" ]]; then
      echo "screenshots: $dir/$name is committed but no longer drawn" >&2
      failed+=("$dir/$name")
    else
      if ! result=$(compare_picture "$committed/$name" "$drawn/$name" "$diffs/$dir-$name"); then
        echo "screenshots: $dir/$name differs: $result" >&2
        failed+=("$dir/$name")
      fi
    fi
  done
done
if (( ${#failed[@]} )); then
  echo "screenshots: ${#failed[@]} picture(s) differ from the committed gallery: ${failed[*]}" >&2
  echo "screenshots: the drawn pictures and diff images are in $diffs/; if the change is meant," \
       "look at them, run tools/screenshots.sh and commit the pictures" >&2
  exit 1
fi
echo "screenshots: the gallery matches the committed pictures"
