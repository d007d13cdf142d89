#!/usr/bin/env bash
# The save through the game's executable, with faults put in its way.
# usage: run_save_tests.sh DALGONA [SECTION [CASE]]
# Each section is its own ctest test (tests/driver/CMakeLists.txt), so they
# run side by side; with no section, all of them run one after another.
set -euo pipefail
exe="$1"
source "$(dirname "$0")/../common/script_test.sh"
chmod 755 "$work"  # the read-only case runs the game as another user when we are root
game_pid=""
trap '[ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
has() { grep -qF -- "$2" <<< "$1"; }

# Root writes into read-only folders, so as root the game runs as nobody there.
player=()
if [ "$(id -u)" -eq 0 ]; then player=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi

# A game that runs while the test changes the disk under it: `say` sends
# lines and returns the JSON line of the dump that ends them.
start_game() {
  coproc GAME { exec "$@" 2>/dev/null; }
  game_pid=$GAME_PID
}
say() {
  printf '%s\n' "$@" dump >&"${GAME[1]}"
  local line
  while IFS= read -r -t 300 line <&"${GAME[0]}"; do
    if has "$line" '"frame":'; then echo "$line"; return 0; fi
  done
  fail "the game stopped answering"
}
stop_game() {
  exec {GAME[1]}>&-
  wait "$game_pid" || fail "the game did not end cleanly"
  game_pid=""
}
record_of() { jq -S -c .Record <<< "$1"; }

# --- a save that cannot be written never strands the player
# FAULT: blocked, full or readonly
unwritable_save_never_strands_the_player() {
  local fault=$1 dir="$work/$1" old="$work/$1.old" run=("$exe") out held again
  if [ "$fault" = full ] && [ ! -e /dev/full ]; then echo "skip: no /dev/full"; return 0; fi
  printf 'stage 1\nautoplay\nframes 30\n' | "$exe" --headless --seed 3 --save-dir "$dir" > /dev/null
  cp "$dir/Data/PlayerData" "$old"
  case $fault in
    blocked) mkdir "$dir/Data/PlayerData.tmp" ;;  # a folder where the temporary file goes
    full) ln -s /dev/full "$dir/Data/PlayerData.tmp" ;;
    readonly)
      chown -R 65534:65534 "$dir" 2>/dev/null || true
      run=("${player[@]}" "$exe")
      chmod 555 "$dir/Data" ;;
    *) fail "no such fault: $fault" ;;
  esac
  start_game "${run[@]}" --headless --seed 3 --save-dir "$dir"
  out=$(say "stage 0" autoplay "frames 300")
  has "$out" '"ClearPopup"' || fail "$fault: the clear screen did not open: $out"
  has "$out" '"SaveNotice":true' || fail "$fault: no notice that the progress was not saved"
  has "$out" 'the next save tries again' || fail "$fault: the failed save was not logged"
  cmp -s "$old" "$dir/Data/PlayerData" || fail "$fault: the old file was touched"
  case $fault in
    blocked) rmdir "$dir/Data/PlayerData.tmp" ;;
    full) rm -f "$dir/Data/PlayerData.tmp" ;;  # a failed write removes its temporary file, here the link
    readonly) chmod 755 "$dir/Data" ;;
  esac
  out=$(say "tap ClearPopup/NextObj" "frames 3")  # the first save after the fault clears
  has "$out" '"SaveNotice":false' || fail "$fault: the notice stayed after a save succeeded: $out"
  has "$out" 'save: saved again' || fail "$fault: no line that saving works again"
  held=$(record_of "$out")
  stop_game
  again=$(printf 'dump\n' | "$exe" --headless --save-dir "$dir")
  [ "$(record_of "$again")" = "$held" ] || fail "$fault: the file does not hold the whole record: $held vs $(record_of "$again")"
}

# Where the first gem of stage index 2 lies ("X Y"), read from the stage itself.
stage2_gem() {
  mkdir -p "$work/where"
  printf 'stage 2\ndump\n' | "$exe" --headless --seed 3 --save-dir "$work/where" |
    jq -r '[.Items[] | select(.kind == "gem")][0] | "\(.x) \(.y)"'
}

# --- a held needle on a gem pays it once while saves fail
held_needle_pays_a_gem_once_while_saves_fail() {
  local dir="$work/gem" out gem
  gem=$(stage2_gem)
  mkdir -p "$dir/Data/PlayerData.tmp"
  out=$(printf 'stage 2\npress\nneedle-to %s\nframes 60\ndump\n' "$gem" | "$exe" --headless --seed 3 --save-dir "$dir")
  [ "$(jq '.Record.Gem' <<< "$out")" = 10 ] || fail "the gem paid $(jq '.Record.Gem' <<< "$out") gems"
  [ "$(jq '[.Items[] | select(.kind == "gem")] | length' <<< "$out")" = 1 ] || fail "the gem stayed on the candy"
}

# --- a save made in the last frame is on disk after a clean exit
last_frame_save_is_on_disk_after_exit() {
  local dir="$work/exit" out
  printf 'stage 2\npress\nneedle-to %s\nframes 16\n' "$(stage2_gem)" | "$exe" --headless --seed 3 --save-dir "$dir" > /dev/null
  out=$(printf 'dump\n' | "$exe" --headless --save-dir "$dir")
  [ "$(jq '.Record.Gem' <<< "$out")" = 10 ] || fail "the last save before the end was lost"
}

# --- a key or IV of the wrong length is named at start and the default kept
# SETTING: key (too short) or iv (empty)
bad_key_setting_is_named_and_the_default_kept() {
  local bad out
  case $1 in
    key) bad="save.key=short" ;;
    iv) bad="save.iv=" ;;
    *) fail "no such setting: $1" ;;
  esac
  local dir="$work/key-${bad%%=*}"
  printf 'stage 1\nautoplay\nframes 30\n' | "$exe" --headless --seed 3 --save-dir "$dir" --set "$bad" > /dev/null 2> "$work/key.err"
  grep -q "${bad%%=*} must be exactly 16 bytes" "$work/key.err" || { cat "$work/key.err"; fail "$bad was not named at start"; }
  ! grep -q "short" "$work/key.err" || fail "the key's value was shown"
  out=$(printf 'dump\n' | "$exe" --headless --save-dir "$dir")  # the default key
  [ "$(jq '.Record.Key' <<< "$out")" = 1 ] || fail "with $bad the record was not saved under the default key"
}

# --- two unreadable starts in a row keep both files
two_unreadable_starts_keep_both_files() {
  local dir="$work/twice" out1 out2 kept
  mkdir -p "$dir/Data"
  printf 'first damaged save.' > "$dir/Data/PlayerData"
  out1=$(printf 'dump\n' | "$exe" --headless --save-dir "$dir")
  sleep 0.01
  printf 'second damaged save' > "$dir/Data/PlayerData"
  out2=$(printf 'dump\n' | "$exe" --headless --save-dir "$dir")
  kept=("$dir"/Data/PlayerData.unreadable-*)
  [ "${#kept[@]}" -eq 2 ] || fail "expected two kept copies, found: ${kept[*]}"
  [ "$(cat "${kept[0]}")" = "first damaged save." ] || fail "the first kept copy was overwritten"
  [ "$(cat "${kept[1]}")" = "second damaged save" ] || fail "the second copy was not kept"
  has "$out1" "kept it as ${kept[0]}" || fail "the log did not say where the first copy went"
  has "$out2" "kept it as ${kept[1]}" || fail "the log did not say where the second copy went"
}

# --- keys spent on the chest room stay spent when the game ends in the room
spent_keys_stay_spent_after_quitting_in_the_room() {
  local dir="$work/keys" out
  # Stages 1, 4 and 7 each hide a key; no adverts, so nothing covers NEXT.
  out=$(printf '%s\n' "ads none" "stage 1" autoplay "seconds 4" "tap ClearPopup/NextObj" \
          "stage 4" autoplay "seconds 4" "tap ClearPopup/NextObj" "tap NewItemPopup/CloseBtn" \
          "stage 7" autoplay "seconds 4" "tap ClearPopup/NextObj" "frames 2" dump |
        "$exe" --headless --seed 3 --save-dir "$dir" 2>/dev/null | tail -n 1)
  has "$out" '"CHESTROOMPopup"' || fail "three keys did not open the chest room: $out"
  [ "$(jq '.Record.Key' <<< "$out")" = 0 ] || fail "the keys were not spent: $(jq -c .Record <<< "$out")"
  # The game ended with the room open and no box taken.
  out=$(printf '%s\n' "ads none" dump "stage 2" autoplay "seconds 4" "tap ClearPopup/NextObj" "frames 2" dump |
        "$exe" --headless --seed 3 --save-dir "$dir" 2>/dev/null)
  [ "$(head -n 1 <<< "$out" | jq '.Record.Key')" = 0 ] || fail "the spent keys came back: $(head -n 1 <<< "$out" | jq -c .Record)"
  has "$(tail -n 1 <<< "$out")" '"clear ' || fail "stage 2 was not cleared: $(tail -n 1 <<< "$out")"
  ! has "$(tail -n 1 <<< "$out")" '"CHESTROOMPopup"' || fail "the chest room opened again for the same keys"
}

# --- a mistyped key: the player is told where the save went, and once the
# right key is back the progress is too
mistyped_key_loses_nothing_once_corrected() {
  local dir="$work/mistyped" key=MyOwnSecretKey16 out held kept first
  out=$(printf '%s\n' "stage 1" autoplay "seconds 4" "tap ClearPopup/NextObj" "frames 2" dump |
        "$exe" --headless --seed 3 --save-dir "$dir" --set "save.key=$key" 2>/dev/null | tail -n 1)
  held=$(record_of "$out")
  [ "$(jq .Gem <<< "$held")" -gt 0 ] || fail "the first run earned nothing: $held"

  # One letter short: the default key is used, and the save cannot be read.
  out=$(printf '%s\n' "frames 1" dump "seconds 11" dump "stage 0" autoplay "seconds 4" "tap ClearPopup/NextObj" \
          "frames 2" dump | "$exe" --headless --seed 3 --save-dir "$dir" --set "save.key=${key:0:15}" 2> "$work/mistyped.err")
  grep -q 'save.key must be exactly 16 bytes' "$work/mistyped.err" || fail "the short key was not named"
  kept=("$dir"/Data/PlayerData.unreadable-*)
  [ "${#kept[@]}" -eq 1 ] || fail "expected one kept copy, found: ${kept[*]}"
  first=$(sed -n 1p <<< "$out")
  [ "$(jq '.Record.Gem' <<< "$first")" = 0 ] || fail "the unreadable save was not replaced by a fresh record"
  has "$(jq -c .LoadNotice <<< "$first")" "$(basename "${kept[0]}")" || fail "the notice does not name the copy: $(jq -c .LoadNotice <<< "$first")"
  has "$(jq -c .LoadNotice <<< "$first")" "in $dir/Data" || fail "the notice does not say where the copy is"
  has "$first" "wrong key" || fail "the log does not say why: $(jq -c .Log <<< "$first")"
  [ "$(sed -n 2p <<< "$out" | jq -c .LoadNotice)" = null ] || fail "the notice stayed on screen"
  [ "$(tail -n 1 <<< "$out" | jq '.Record.Gem')" -gt 0 ] || fail "the fresh record was not played on"

  # The right key again: the progress of the first run comes back, and the
  # fresh record made meanwhile is kept aside.
  out=$(printf 'frames 1\ndump\n' | "$exe" --headless --save-dir "$dir" --set "save.key=$key" 2>/dev/null)
  [ "$(record_of "$out")" = "$held" ] || fail "the progress did not come back: $(record_of "$out") vs $held"
  has "$(jq -c .LoadNotice <<< "$out")" "Restored your progress from $(basename "${kept[0]}")" ||
    fail "the notice does not say what was restored: $(jq -c .LoadNotice <<< "$out")"
  kept=("$dir"/Data/PlayerData.unreadable-*)
  [ "${#kept[@]}" -eq 1 ] || fail "the fresh record was not kept aside: ${kept[*]}"
  # And it stays: the next start reads the file and says nothing.
  out=$(printf 'frames 1\ndump\n' | "$exe" --headless --save-dir "$dir" --set "save.key=$key" 2>/dev/null)
  [ "$(record_of "$out")" = "$held" ] || fail "the restored progress did not stay"
  [ "$(jq -c .LoadNotice <<< "$out")" = null ] || fail "a readable save showed the notice"
}

if [ $# -gt 1 ]; then
  run_section "${@:2}"
else
  for fault in blocked full readonly; do unwritable_save_never_strands_the_player "$fault"; done
  held_needle_pays_a_gem_once_while_saves_fail
  last_frame_save_is_on_disk_after_exit
  for setting in key iv; do bad_key_setting_is_named_and_the_default_kept "$setting"; done
  two_unreadable_starts_keep_both_files
  spent_keys_stay_spent_after_quitting_in_the_room
  mistyped_key_loses_nothing_once_corrected
fi
echo "save checks passed"
