#!/usr/bin/env bash
# Pictures of the menus for the README: plays a few stages and buys a plate
# through the headless driver (Release build), then shoots each menu.
#   tools/menu_screenshots.sh [build/release/app/dalgona] [docs/menus]
set -euo pipefail
exe="${1:-build/release/app/dalgona}"
out="${2:-docs/menus}"
mkdir -p "$out"
save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
cat > "$save/shots.txt" <<SCRIPT
frames 2
# Three stages cleared: stars on the first cells, the fourth open, the rest locked.
autoplay
seconds 8
tap ClearPopup/NextObj
seconds 2
tap NewItemPopup/CloseBtn
autoplay
seconds 8
tap ClearPopup/NextObj
seconds 2
tap NewItemPopup/CloseBtn
autoplay
seconds 8
tap ClearPopup/NextObj
seconds 2
tap NewItemPopup/CloseBtn
# Gems from the bonus offer, then a plate bought with them.
tap Hud/BonusBtn
seconds 0.6
tap BonusPopup/AdBtn
seconds 1.5
tap Hud/ShopBtn
tap ChooseSkin_Needle/GemBtn
tap NewItemPopup/CloseBtn
frames 30
screenshot $out/shop-plates.png
tap ChooseSkin_Needle/NeedleTab
frames 30
screenshot $out/shop-needles.png
tap ChooseSkin_Needle/TimerTab
frames 30
screenshot $out/shop-timers.png
tap ChooseSkin_Needle/CloseBtn
tap Hud/StageBtn
frames 30
screenshot $out/stages.png
tap SelectPopup/CloseBtn
tap Hud/OptionBtn
tap OptionUI/VibrationBtn
frames 2
screenshot $out/options.png
SCRIPT
"$exe" --headless --seed 3 --save-dir "$save" --set ads.advert_seconds=0.5 --script "$save/shots.txt" | grep -v "^{\"frame\"" || true
