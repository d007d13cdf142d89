#!/usr/bin/env bash
# The driver fuzz target's seeds and dictionary against the game itself:
# every control the seeds bring on screen is in the dictionary and pressed by
# some seed, the seeds reach every screen, and each fits the target's frame
# budget (or the fuzzer would cut it short).
# usage: run_fuzz_seed_tests.sh DALGONA FUZZ_FOLDER
set -euo pipefail
exe="$1"
fuzz="$2"
source "$(dirname "$0")/../common/script_test.sh"

dict="$fuzz/driver_script.dict"
budget=$(sed -n 's/.*kFramesPerInput = \([0-9]*\);.*/\1/p' "$fuzz/driver_script_fuzz.cpp")
[ -n "$budget" ] || fail "no frame budget in driver_script_fuzz.cpp"
in_dict() { grep -qxF "\"$1\"" "$dict"; }

: > "$work/listed"
: > "$work/tapped"
for seed in "$fuzz"/corpus/driver_script/*; do
  # As the target runs it (its advert length, no screenshots), with the
  # controls listed after every line.
  awk '/^[ \t]*screenshot/ { print ""; next } { print; print "controls" } END { print "dump" }' "$seed" > "$work/script"
  "$exe" --headless --seed 1 --save-dir "$work/save-$(basename "$seed")" --set ads.advert_seconds=0.5 \
    --script "$work/script" 2>/dev/null > "$work/out" || fail "$(basename "$seed") did not run"
  jq -r '.controls[]?' "$work/out" >> "$work/listed"
  frames=$(tail -n 1 "$work/out" | jq .frame)
  [ "$frames" -le "$budget" ] || fail "$(basename "$seed") runs $frames frames, past the target's $budget"
  sed -n 's/^tap \([^ #]*\).*/\1/p' "$seed" >> "$work/tapped"
done
sort -u -o "$work/listed" "$work/listed"

# A numbered control (Boxes/3, Boxes/3/Lock) is in the dictionary whole or
# as its parts around the number; any number of it counts as pressed.
numbered='^(.*/)[0-9]+(/.*)?$'
shape() { sed -E 's|/[0-9]+(/\|$)|/N\1|g'; }
sort -u <(shape < "$work/tapped") > "$work/tapped.shape"
while IFS= read -r control; do
  if in_dict "$control"; then
    :
  elif [[ $control =~ $numbered ]]; then
    in_dict "${BASH_REMATCH[1]}" || fail "$control: \"${BASH_REMATCH[1]}\" is not in the dictionary"
    [ -z "${BASH_REMATCH[2]}" ] || in_dict "${BASH_REMATCH[2]}" || fail "$control: \"${BASH_REMATCH[2]}\" is not in the dictionary"
  else
    in_dict "$control" || fail "$control is not in the dictionary"
  fi
  grep -qxF "$(shape <<< "$control")" "$work/tapped.shape" || fail "no seed presses $control"
done < "$work/listed"

# Every screen; the gift plate comes with the second gift needle, ten clears
# in, which the save_game seeds reach from a record.
for screen in Hud OptionUI ChooseSkin_Needle SelectPopup ClearPopup FailPopup BonusPopup CHESTROOMPopup \
              NewItemPopup GameSystem; do
  grep -q "^$screen/" "$work/listed" || fail "no seed reaches $screen"
done
echo "fuzz seeds: $(wc -l < "$work/listed") controls, all in the dictionary and pressed"
