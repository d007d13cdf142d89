#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan/UBSan) and runs each for SECONDS
# (default 60) from its committed seed corpus in tests/fuzz/corpus/. Fails on
# any crash, leak, timeout or sanitizer report; the input that did it is kept
# in build/fuzz/findings/ with the run's log.
#   usage: tools/fuzz.sh [SECONDS] [TARGET...]
#   targets: those tests/fuzz/CMakeLists.txt lists (default: all)
# Reproduce one finding: build/fuzz/tests/fuzz/TARGET_fuzz FILE
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
source tools/preset.sh
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(fuzz_targets | tr ' ' '\n')

configure_preset fuzz
build_preset fuzz --target "${targets[@]/%/_fuzz}" > build/fuzz-build.log 2>&1 ||
  { tail -30 build/fuzz-build.log; exit 1; }

findings=build/fuzz/findings
mkdir -p "$findings"
# The save targets write a file per input: memory-backed when there is one.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
  local t=$1 fresh log
  fresh=$(mktemp -d)  # new inputs go here; the committed corpus is only read
  log="$findings/$t.log"
  local status=0 dict=() len=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  # Scripts: many lines, and a line may be long. Otherwise libFuzzer takes
  # the largest seed's size as the limit.
  case $t in driver_script | save_game) len=(-max_len=8192) ;; esac
  # One save_game input plays several whole stages under ASan: tens of seconds.
  local per_input=20
  [ "$t" = save_game ] && per_input=120
  build/fuzz/tests/fuzz/"${t}_fuzz" "${dict[@]}" "${len[@]}" -max_total_time="$seconds" -timeout="$per_input" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$t-" "$fresh" "tests/fuzz/corpus/$t" > "$log" 2>&1 || status=$?
  rm -rf "$fresh"
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || echo "?")
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $t FAILED after $runs inputs (log: $log)"
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" | head -20
    return 1
  fi
  echo "fuzz: $t ran $runs inputs in ${seconds}s, nothing found"
}

# Up to one target per core at a time; each runs its full time.
pids=()
names=()
failed=0
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
