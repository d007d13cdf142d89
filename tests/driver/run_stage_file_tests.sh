#!/usr/bin/env bash
# A designer's stages file through the executable: a bad one is refused
# before the game starts, naming the stage and the reason; a good one is
# played, with a save of its own.
# usage: run_stage_file_tests.sh DALGONA [SECTION]
set -euo pipefail
exe="$1"
source "$(dirname "$0")/../common/script_test.sh"

special='"special": {"shape": "circle", "size": 1.3, "line": 0.1, "margin": 0.3}'
square='{"name": "box", "path": "M .2 .2 H .8 V .8 H .2 Z", "size": 1.5, "line": 0.1, "margin": 0.25}'

# --- each bad file: exit status 1, one line naming the file, the stage and
# why, nothing played and no save folder made
bad_file_is_refused_before_the_game_starts() {
  mkdir -p "$work/dir"
  printf '{"stages": [%s, {"name": "bow", "path": "M .2 .2 L .8 .8 L .8 .2 L .2 .8 Z"}], %s}' "$square" "$special" > "$work/crossing.json"
  printf '{"stages": [%s], %s' "$square" "$special" > "$work/cut-short.json"
  printf '{"stages": [{"shape": "star", "points": 1e30}], %s}' "$special" > "$work/star.json"
  printf '{"stages": [%s], "deep": [[[[[[[[[[[[1]]]]]]]]]]]], %s}' "$square" "$special" > "$work/deep.json"
  printf '{"stages": [%s]}' "$square" > "$work/no-special.json"
  printf '{"stages": [%s], %s}' "${square%\}}, \"key\": 1e39}" "$special" > "$work/key.json"
  { printf '{"stages": [%s' "$square"; for _ in $(seq 1000); do printf ', %s' "$square"; done; printf '], %s}' "$special"; } > "$work/many.json"
  head -c 1100000 /dev/zero | tr '\0' ' ' > "$work/large.json"
  local cases=(
    "crossing.json|stage 2 (bow): the outline crosses itself near"
    "cut-short.json|the stage file is not a JSON object"
    "star.json|stage 1: shape parameter \"points\" must be a whole number from 3 to 48"
    "deep.json|the stage file nests deeper than 8 levels"
    "no-special.json|the stage file needs a \"special\" stage"
    "key.json|stage 1 (box): \"key\" is too large a number"
    "many.json|the stage file holds more than 1000 stages"
    "large.json|larger than 1 MB, too large for a stages file"
    "missing.json|no such file"
    "dir|not a plain file"
  )
  for c in "${cases[@]}"; do
    local file="$work/${c%%|*}" says="${c#*|}" status=0
    printf 'frames 1\ndump\n' | "$exe" --headless --stages "$file" --save-dir "$work/save" > "$work/out" 2> "$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "$file: exit status $status, not 1"
    grep -qF "dalgona: the stages cannot be played: $file: $says" "$work/err" || { cat "$work/err"; fail "$file: not refused with \"$says\""; }
    [ "$(wc -l < "$work/err")" -eq 1 ] || { cat "$work/err"; fail "$file: more than the one line"; }
    [ ! -s "$work/out" ] || { head -3 "$work/out"; fail "$file: the game ran"; }
    [ ! -e "$work/save" ] || fail "$file: a save folder was made"
  done
}

# --- a good file is what the game plays: its stages only, cleared as any,
# and the progress kept beside it, never in the player's save
good_file_is_played_with_a_save_of_its_own() {
  local ring='{"shape": "circle", "size": 1.2, "line": 0.09, "margin": 0.3, "key": 90}'
  printf '{"stages": [%s, %s, {"name": "kite", "path": "M .5 .1 L .85 .45 L .5 .9 L .15 .45 Z", "size": 1.8}], %s}' \
    "$ring" "$square" "$special" > "$work/mine.json"
  local player="$(dirname "$exe")/Data/PlayerData" before=none
  [ -e "$player" ] && before=$(cksum < "$player")
  printf '%s\n' "stage 3" "stage 2" autoplay "frames 30" dump > "$work/play.txt"
  "$exe" --headless --seed 3 --stages "$work/mine.json" --script "$work/play.txt" > "$work/out" 2> "$work/err"
  grep -q '"error":"there are only 3 stages"' "$work/out" || { cat "$work/out"; fail "the file's three stages were not the ones in play"; }
  grep -q '"Result":"clear 3"' "$work/out" || { tail -3 "$work/out"; fail "the kite was not cleared"; }
  grep -qF "dalgona: playing the 3 stages of $work/mine.json; the save is kept in $work/mine.json.save" "$work/err" ||
    { cat "$work/err"; fail "no word of where the save is kept"; }
  [ -s "$work/mine.json.save/Data/PlayerData" ] || fail "the clear was not saved beside the stages file"
  local after=none
  [ -e "$player" ] && after=$(cksum < "$player")
  [ "$before" = "$after" ] || fail "the player's own save was touched"
}

# --- told to use the player's own save folder (by the settings or by the
# option), a stages file still keeps its progress apart: the player's ten
# clears survive a file of one stage being cleared and NEXT pressed
player_folder_is_never_the_stages_files() {
  local player="$work/player" clears='"StageClearDatas":[true,true,true,true,true,true,true,true,true,true]'
  printf '%s\n' "stage 9" autoplay "frames 900" "tap ClearPopup/NextObj" dump > "$work/ten.txt"
  "$exe" --headless --seed 1 --save-dir "$player" --script "$work/ten.txt" > "$work/out" 2> "$work/err"
  grep -qF "$clears" "$work/out" || { tail -1 "$work/out"; fail "the player's ten clears were not made"; }
  local before
  before=$(cksum < "$player/Data/PlayerData")
  printf '{"stages": [%s], %s}' "$square" "$special" > "$work/mine.json"
  printf '{"save": {"dir": "%s"}}' "$player" > "$work/cfg.json"
  printf '%s\n' "stage 0" autoplay "frames 900" "tap ClearPopup/NextObj" dump > "$work/one.txt"
  local ways=("--config $work/cfg.json" "--save-dir $player")
  for way in "${ways[@]}"; do
    # shellcheck disable=SC2086 # the way is two words
    "$exe" --headless --seed 1 $way --stages "$work/mine.json" --script "$work/one.txt" > "$work/out" 2> "$work/err"
    grep -q '"Result":"clear' "$work/out" || { tail -1 "$work/out"; fail "$way: the file's stage was not cleared"; }
    grep -qF '"StageClearDatas":[true]' "$work/out" || { tail -1 "$work/out"; fail "$way: the file's own record is not the one in play"; }
    [ "$(cksum < "$player/Data/PlayerData")" = "$before" ] || fail "$way: the player's save was written"
    [ -s "$player/mine.json.save/Data/PlayerData" ] || fail "$way: the file's clear was not saved in a folder of its own"
    grep -qF "the save is kept in $player/mine.json.save" "$work/err" || { cat "$work/err"; fail "$way: no word of where the save is kept"; }
  done
  printf 'dump\n' | "$exe" --headless --save-dir "$player" > "$work/out" 2> "$work/err"
  grep -qF "$clears" "$work/out" || { tail -1 "$work/out"; fail "the player's ten clears were lost"; }
}

if [ $# -gt 1 ]; then
  run_section "$2"
else
  bad_file_is_refused_before_the_game_starts
  good_file_is_played_with_a_save_of_its_own
  player_folder_is_never_the_stages_files
fi
echo "stage file tests passed"
