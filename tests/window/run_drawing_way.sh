#!/usr/bin/env bash
# Which way the window draws under a virtual display, whose GL is a software
# one: by itself in software, with no GL library mapped into the process;
# with window.drawing=gl through GL, which maps one (so the check can fail).
# usage: run_drawing_way.sh DALGONA
set -euo pipefail
exe="$1"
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
echo "drawing way passed"
