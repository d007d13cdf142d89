#!/usr/bin/env bash
# The game through its executable: determinism, the save across runs, the window.
# usage: run_game_tests.sh DALGONA [SECTION]
# Each section is its own ctest test (tests/driver/CMakeLists.txt), so they
# run side by side; with no section, all of them run one after another.
set -euo pipefail
exe="$1"
source "$(dirname "$0")/../common/script_test.sh"

cat > "$work/play.txt" <<'SCRIPT'
frames 1
dump
stage 1          # has a key
autoplay
frames 30
dump
SCRIPT

# --- same script and seed: same output, byte for byte
same_seed_same_output() {
  "$exe" --headless --seed 5 --save-dir "$work/a" --script "$work/play.txt" > "$work/a.out"
  "$exe" --headless --seed 5 --save-dir "$work/b" --script "$work/play.txt" > "$work/b.out"
  cmp -s "$work/a.out" "$work/b.out" || { diff "$work/a.out" "$work/b.out" | head; fail "same seed, different output"; }
}

# --- the save folder exists from the start; nothing changed, nothing written
save_folder_at_start_and_no_record_before_a_change() {
  printf 'frames 1\n' | "$exe" --headless --save-dir "$work/fresh" > /dev/null
  [ -d "$work/fresh/Data" ] || fail "no Data folder after start"
  [ ! -e "$work/fresh/Data/PlayerData" ] || fail "a record was written with nothing changed"
}

# --- the save across runs: written on the first change, loaded by the next
# run, and a damaged one kept aside
save_across_runs() {
  "$exe" --headless --seed 5 --save-dir "$work/runs" --script "$work/play.txt" > "$work/runs.out"
  [ -s "$work/runs/Data/PlayerData" ] || fail "no record after picking up a key"
  grep -q '"Result":"clear 3"' "$work/runs.out" || fail "stage 2 was not cleared"

  # A second run loads it.
  printf 'frames 1\ndump\n' | "$exe" --headless --save-dir "$work/runs" > "$work/again.out"
  grep -q '"Key":1' "$work/again.out" || { cat "$work/again.out"; fail "the key did not survive a restart"; }

  # A damaged save is kept aside and the game starts afresh.
  head -c 40 /dev/urandom > "$work/runs/Data/PlayerData"
  printf 'frames 1\ndump\n' | "$exe" --headless --save-dir "$work/runs" > "$work/damaged.out"
  ls "$work"/runs/Data/PlayerData.unreadable-* > /dev/null 2>&1 || fail "the unreadable save was not kept aside"
  grep -q '"Key":0' "$work/damaged.out" || fail "a damaged save did not start a new record"
}

# --- a bad settings file names the bad value and the game goes on
bad_settings_file_is_named_and_the_game_goes_on() {
  printf '{"ads": {"mode": 3}}' > "$work/settings.json"
  printf 'frames 1\ndump\n' | "$exe" --headless --config "$work/settings.json" --save-dir "$work/c" > "$work/s.out" 2> "$work/s.err"
  grep -q 'ads.mode' "$work/s.err" || { cat "$work/s.err"; fail "the bad setting was not named"; }
  grep -q '"frame":1' "$work/s.out" || fail "the game did not run after a bad settings file"
}

# --- every bad setting is named, from the file and from --set; the good ones apply
every_bad_setting_is_named() {
  local status out
  printf '%s' '{"platform": "windows", "ads": {"mode": "sometimes", "load_seconds": 1e400, "advert_seconds": 1},
                "save": {"dir": "/tmp/x\u0000y"}}' > "$work/bad.json"
  out=$(printf 'stage 0\nautoplay stray\nseconds 5\ntap FailPopup/AdPopup\nframes 2\ndump\nseconds 1.5\ndump\n' |
        "$exe" --headless --config "$work/bad.json" --save-dir "$work/bad" 2> "$work/bad.err")
  for said in '"platform" = "windows" is not one of "desktop", "android", "ios"' \
              '"ads.mode" = "sometimes" is not one of "ready", "skip", "none", "primary-none"' \
              '"ads.load_seconds" = 1e400 is not a number from 0 to 60' \
              '"save.dir" = "/tmp/x\u0000y" holds a NUL character'; do
    grep -qF -- "$said" "$work/bad.err" || { cat "$work/bad.err"; fail "not named: $said"; }
  done
  [ "$(wc -l < "$work/bad.err")" -eq 4 ] || { cat "$work/bad.err"; fail "expected one line per bad setting"; }
  [ -d "$work/bad/Data" ] || fail "the save did not go where --save-dir says"
  # The good value of the same file applies: the advert runs 1 s, not 5.
  has_advert() { jq -e '.Advert | type == "object"' > /dev/null <<< "$1"; }
  has_advert "$(sed -n 1p <<< "$out")" || fail "the advert did not show: $(sed -n 1p <<< "$out")"
  ! has_advert "$(sed -n 2p <<< "$out")" || fail "the advert ran past the second it was given"
  for bad in platform=windows ads.mode=sometimes ads.advert_seconds=1e400; do
    set +e
    printf 'frames 1\n' | "$exe" --headless --save-dir "$work/bad" --set "$bad" > /dev/null 2> "$work/set.err"
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "--set $bad ran on (status $status)"
    grep -qF "\"${bad%%=*}\" = \"${bad#*=}\"" "$work/set.err" || { cat "$work/set.err"; fail "--set $bad was not named"; }
  done
}

# --- no display: it says so and points at the headless driver
no_display_points_at_headless() {
  local status
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --save-dir "$work/n" --frames 1 > /dev/null 2> "$work/nodisplay.err"
  status=$?
  set -e
  [ "$status" -ne 0 ] || fail "without a display the window claimed to open"
  grep -q -- "--headless" "$work/nodisplay.err" || { cat "$work/nodisplay.err"; fail "no pointer to --headless"; }
}

# --- the real window, under a virtual display
window_draws_under_a_virtual_display() {
  SDL_AUDIODRIVER=dummy virtual_display "$exe" --save-dir "$work/w" --frames 30 --screenshot "$work/window.png"
  [ -s "$work/window.png" ] || fail "the window drew nothing"
}

# A stage jumped to in a window is painted while the frames go on, then
# loaded; headless the same script runs no frame for the painting, so its
# output stays the same however fast the painting is.
window_stage_jump_paints_while_the_frames_go_on() {
  printf 'frames 2\ndump\nstage 40\ndump\nstage special\ndump\n' > "$work/jump.txt"
  SDL_AUDIODRIVER=dummy virtual_display "$exe" --save-dir "$work/wj" --script "$work/jump.txt" --frames 600 \
    > "$work/window.out"
  "$exe" --headless --seed 1 --save-dir "$work/hj" --script "$work/jump.txt" > "$work/headless.out"
  for run in window headless; do
    read -r -a frames <<< "$(grep -o '"frame":[0-9]*' "$work/$run.out" | cut -d: -f2 | tr '\n' ' ')"
    [ "${#frames[@]}" -eq 3 ] || fail "$run: expected three dumps, got ${#frames[@]}"
    grep -o '"Index":[0-9]*,\|"Special":[a-z]*' "$work/$run.out" | tr -d '\n' > "$work/$run.stages"
    [ "$(cat "$work/$run.stages")" = '"Index":0,"Special":false"Index":40,"Special":false"Index":40,"Special":true' ] ||
      fail "$run: the stages loaded were $(cat "$work/$run.stages")"
    if [ $run = window ]; then
      [ "${frames[1]}" -gt "${frames[0]}" ] || fail "window: no frame ran while stage 40 was painted"
    else
      [ "${frames[1]}" -eq "${frames[0]}" ] && [ "${frames[2]}" -eq "${frames[1]}" ] ||
        fail "headless: frames ran while a stage was painted (${frames[*]})"
    fi
  done
}

if [ $# -gt 1 ]; then
  run_section "$2"
else
  same_seed_same_output
  save_folder_at_start_and_no_record_before_a_change
  save_across_runs
  bad_settings_file_is_named_and_the_game_goes_on
  every_bad_setting_is_named
  no_display_points_at_headless
  window_draws_under_a_virtual_display
  window_stage_jump_paints_while_the_frames_go_on
fi
echo "game driver checks passed"
