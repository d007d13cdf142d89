#!/usr/bin/env bash
# The README's play command, as a player runs it, under a virtual display:
# it must build, open the window, and show the game (not a blank screen).
# usage: run_play_command.sh MEDIA_PROBE
set -euo pipefail
probe="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$(dirname "$0")/../common/script_test.sh"

virtual_display "$root/tools/play.sh" --frames 180 --screenshot "$work/play.png" \
  --save-dir "$work/save" > "$work/out.txt" 2>&1 || { tail -20 "$work/out.txt"; fail "tools/play.sh did not run the game"; }
[ -s "$work/play.png" ] || { tail -20 "$work/out.txt"; fail "the window saved no screenshot"; }
stats=$("$probe" png "$work/play.png")
colours=$(sed -n 's/.*colours=\([0-9]*\).*/\1/p' <<< "$stats")
# A blank or single-fill window has a handful of colours; the game shows hundreds.
[ "${colours:-0}" -ge 64 ] || fail "the window looks blank ($stats)"
echo "play command passed ($stats)"
