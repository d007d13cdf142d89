#!/usr/bin/env bash
# Which way the window draws under a virtual display, whose GL is a software
# one: by itself in software, with no GL library mapped into the process;
# with window.drawing=gl through GL, which maps one (so the check can fail).
# What the software window shows is the headless picture of the same frame.
# usage: run_drawing_way.sh DALGONA MEDIA_PROBE
set -euo pipefail
exe="$1"
probe="$2"
source "$(dirname "$0")/../common/script_test.sh"
gl_libraries='libLLVM|libgallium|swrast_dri|libGLX_mesa|libGL\.so|libEGL'

# run_window NAME [ARGS...]: the window for up to 10 s; $work/NAME.maps holds
# its mappings once it has drawn a second of frames, $work/NAME.err its log.
run_window() {
  local name="$1"
  shift
  virtual_display bash -c '
    exe="$1" maps="$2" err="$3"
    shift 3
    "$exe" --seed 1 --frames 600 --log "$@" 2> "$err" > /dev/null &
    pid=$!
    for _ in $(seq 100); do
      grep -q "frames a second" "$err" 2> /dev/null && break
      sleep 0.1
    done
    cat "/proc/$pid/maps" > "$maps" 2> /dev/null || true
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  ' _ "$exe" "$work/$name.maps" "$work/$name.err" --save-dir "$work/$name" "$@"
  [ -s "$work/$name.maps" ] || { tail "$work/$name.err"; fail "$name: the window did not run"; }
}

run_window auto
grep -q "window: drawing in software" "$work/auto.err" || { cat "$work/auto.err"; fail "auto: not drawn in software"; }
if grep -E -q "$gl_libraries" "$work/auto.maps"; then
  grep -E "$gl_libraries" "$work/auto.maps" | head -3
  fail "auto: a GL library is mapped although the window draws in software"
fi

run_window gl --set window.drawing=gl
grep -q "window: drawing through GL" "$work/gl.err" || { cat "$work/gl.err"; fail "gl: not drawn through GL"; }
grep -E -q "$gl_libraries" "$work/gl.maps" || fail "gl: no GL library is mapped"
# The shop over the waiting game after 91 frames, in the window and headless
# (drawn at twice the window's size); and the game before the shop opened.
printf 'frames 30\ntap Hud/ShopBtn\nframes 60\n' > "$work/shop.txt"
virtual_display "$exe" --seed 1 --save-dir "$work/w" --script "$work/shop.txt" --frames 91 \
  --screenshot "$work/window.png" > /dev/null 2>&1 || fail "the shop: the window did not run"
{ cat "$work/shop.txt"; echo "screenshot $work/headless.png"; } > "$work/shop-headless.txt"
printf 'frames 30\nscreenshot %s\n' "$work/before.png" > "$work/before.txt"
"$exe" --headless --seed 1 --save-dir "$work/h" --script "$work/shop-headless.txt" > /dev/null
"$exe" --headless --seed 1 --save-dir "$work/b" --script "$work/before.txt" > /dev/null
difference() { "$probe" halved "$work/window.png" "$1" | sed -n 's/mean_difference=//p'; }
same=$(difference "$work/headless.png")
other=$(difference "$work/before.png")
# Pictures made at the window's size and labels drawn at its pixels differ a
# little from the big picture averaged (about 1.5); another screen differs a lot.
awk -v d="$same" 'BEGIN { exit !(d < 4) }' || fail "the window's shop differs from the headless one by $same"
awk -v d="$other" 'BEGIN { exit !(d > 20) }' || fail "the check cannot tell another screen ($other)"
echo "drawing way passed (the shop differs from the headless picture by $same, from another screen by $other)"
