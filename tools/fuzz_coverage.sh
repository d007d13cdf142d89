#!/usr/bin/env bash
# How much of the game the fuzz corpora reach: builds the libFuzzer targets
# with clang's source-based coverage (build/fuzz-cov), replays each target's
# committed corpus in tests/fuzz/corpus/ once, without fuzzing, and reports
# per file of FOLDER (default screens/) the regions, lines and branches run.
#   usage: tools/fuzz_coverage.sh [FOLDER] [TARGET...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-screens/}
shift || true
targets=("$@")
source tools/preset.sh
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(fuzz_targets | tr ' ' '\n')
out=build/fuzz-cov

configure_preset fuzz -B "$out" -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate"
cmake --build "$out" -j "$jobs" --target "${targets[@]/%/_fuzz}" > "$out/build.log" 2>&1 ||
  { tail -30 "$out/build.log"; exit 1; }

rm -rf "$out/profiles"
mkdir -p "$out/profiles"
export ASAN_OPTIONS="detect_leaks=0"
binaries=()
for t in "${targets[@]}"; do
  LLVM_PROFILE_FILE="$out/profiles/$t-%p.profraw" "$out/tests/fuzz/${t}_fuzz" -runs=0 \
    "tests/fuzz/corpus/$t" > "$out/$t.replay.log" 2>&1 || { tail -20 "$out/$t.replay.log"; exit 1; }
  binaries+=(-object "$out/tests/fuzz/${t}_fuzz")
done
llvm-profdata merge -sparse "$out"/profiles/*.profraw -o "$out/corpus.profdata"
# The first binary is named plainly, the others after -object.
llvm-cov report "${binaries[@]:1}" -instr-profile="$out/corpus.profdata" "$PWD/$folder" |
  sed "s|$PWD/||"
