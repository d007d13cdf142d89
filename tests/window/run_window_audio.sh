#!/usr/bin/env bash
# The real window's sound, written by SDL's disk driver under a virtual
# display: the music from the start, and the break sound at the crack.
# Without a sound device the game plays on silent and says so once.
# usage: run_window_audio.sh DALGONA MEDIA_PROBE [SECTION]
# Each section is its own ctest test (tests/window/CMakeLists.txt), so they
# run side by side; with no section, both run one after another.
set -euo pipefail
exe="$1"
probe="$2"
source "$(dirname "$0")/../common/script_test.sh"
window() { virtual_display "$exe" --seed 1 "$@"; }
stat_of() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p"; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# --- the music from the start, and the break sound at the crack
music_and_the_break_at_the_crack() {
  local crack played before after begun start music onset broke
  # One second of play, then a cut straight across the candy, one frame and a
  # dump at a time, so the crack's frame is known with the sound position at it.
  # The first dump gives the sound position when the game started (the music
  # starts with the first frame; the device may have played silence before it).
  {
    echo "frames 1"
    echo "dump"
    echo "frames 59"
    echo "press"
    echo "needle-to -2.2 0.05"
    echo "frames 30"
    for i in $(seq 0 44); do
      awk -v i="$i" 'BEGIN { printf "needle-to %.2f 0.05\nframes 1\ndump\n", -2.2 + i * 0.1 }'
    done
    echo "frames 30"
  } > "$work/crack.txt"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
    window --save-dir "$work/a" --script "$work/crack.txt" --frames 240 > "$work/out.txt" 2> "$work/err.txt" ||
    { tail "$work/err.txt"; fail "the window did not run"; }
  # The frame the candy cracked, the frame the break was played in (the game
  # hears a cut's break one frame later), and the sound position at the dumps
  # before and after that frame.
  read -r crack played before after < <(awk '
    { match($0, /"AudioSample":[0-9]+/); a = substr($0, RSTART + 14, RLENGTH - 14)
      match($0, /"frame":[0-9]+/); f = substr($0, RSTART + 8, RLENGTH - 8)
      if (crack == "" && $0 ~ /"Broken":true/) crack = f
      if ($0 ~ /"Sounds":\[[^]]*"break"/) { print crack, f, prev, a; exit }
      prev = a }' "$work/out.txt") || fail "the cut across did not crack the candy and play the break"
  [ -n "$after" ] || fail "no sound position in the dumps"

  begun=$(head -1 "$work/out.txt" | sed -n 's/.*"AudioSample":\([0-9]*\).*/\1/p')
  [ -n "$begun" ] || fail "no sound position at the start"
  start=$("$probe" audio "$work/sound.raw" "$begun" $((begun + 4410)))
  music=$("$probe" audio "$work/sound.raw" $((begun + 4410)) $((begun + 44100)))
  # The music has loud moments of its own: the loud stretch is looked for
  # from the crack's frame on, and must stand well over the music alone.
  onset=$("$probe" onset "$work/sound.raw" 0.15 $((before - 128)) | stat_of onset)
  broke=$("$probe" audio "$work/sound.raw" "$onset" $((onset + 8820)))
  echo "the game started at sample $begun; its first 0.1 s: $start"
  echo "0.1 s to 1 s: $music"
  echo "cracked in frame $crack, break played in frame $played (sound position $before..$after)"
  echo "first loud sound at sample $onset; the 0.2 s from there: $broke"
  at_least "$(stat_of rms <<< "$start")" 0.003 || fail "the music does not start with the game"
  at_least "$(stat_of rms <<< "$music")" 0.005 || fail "no music in the first second"
  [ "$onset" -ge 0 ] || fail "no break sound in the written samples after the crack"
  [ $((played - crack)) -le 1 ] || fail "the break was played $((played - crack)) frames after the crack"
  # Heard within one device buffer (1024 samples) of that frame. The onset is
  # the start of the first loud stretch of 128 samples, so the sound itself
  # begins up to 128 samples later.
  [ $((onset + 128)) -ge "$before" ] && [ "$onset" -le $((after + 1024)) ] || fail "the break sound is not at the crack"
  at_least "$(stat_of rms <<< "$broke")" 0.05 || fail "the break sound is too quiet"
  # Over the music's level alone, by a margin its own loudest 0.2 s never
  # reaches (about 1.55 times its level): the break lands on a louder or a
  # quieter stretch of it each run, so twice its level held by a hair only.
  at_least "$(stat_of rms <<< "$broke")" "$(awk -v r="$(stat_of rms <<< "$music")" 'BEGIN { print 1.7 * r }')" ||
    fail "the break does not stand out of the music alone (1.7 times its level)"
}

# --- no sound device: one line says so, and the game plays on
no_sound_device_plays_on_silent() {
  SDL_AUDIODRIVER=nonexistent window --save-dir "$work/b" --frames 30 --screenshot "$work/silent.png" \
    > /dev/null 2> "$work/silent.err" || { cat "$work/silent.err"; fail "without sound the window did not run"; }
  [ -s "$work/silent.png" ] || fail "without sound the window drew nothing"
  [ "$(grep -c 'sound' "$work/silent.err")" -eq 1 ] || { cat "$work/silent.err"; fail "not one line about the missing sound"; }
}

if [ $# -gt 2 ]; then
  run_section "$3"
else
  music_and_the_break_at_the_crack
  no_sound_device_plays_on_silent
fi
echo "window audio checks passed"
