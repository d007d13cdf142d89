# Sourced by the scripts in tools/ (from the repository's top folder).
# JOBS=N sets how many compile and test jobs run; by default every core.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# The presets build with what tools/setup.sh installs (Ninja among them), and
# a machine set up before one was added lacks it: every script that builds
# runs the setup first, once with the scripts it calls (quiet when all is there).
if [ -z "${DALGONA_SETUP_RAN:-}" ]; then
  bash tools/setup.sh
  export DALGONA_SETUP_RAN=1
fi

# configure_preset PRESET [CMAKE ARGS...]: `cmake --preset PRESET` into
# build/PRESET, or the folder a `-B DIR` among the arguments names. A folder
# that another generator made (older checkouts used Makefiles) stops CMake,
# so its cache is dropped and the folder configured afresh.
configure_preset() {
  local preset=$1 dir=build/$1 prev="" arg out
  for arg in "${@:2}"; do
    [ "$prev" = -B ] && dir=$arg
    prev=$arg
  done
  if ! out=$(cmake --preset "$@" 2>&1); then
    if ! grep -q 'Does not match the generator used previously' <<<"$out"; then
      echo "$out" >&2
      return 1
    fi
    echo "tools: $dir was made by another generator; configuring it afresh" >&2
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    out=$(cmake --preset "$@" 2>&1) || { echo "$out" >&2; return 1; }
  fi
}

# The libFuzzer targets, as tests/fuzz/CMakeLists.txt lists them.
fuzz_targets() { sed -n 's/^foreach(_t \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt; }

# build_preset PRESET [CMAKE --build ARGS...], with JOBS jobs.
build_preset() {
  cmake --build --preset "$1" -j "$jobs" "${@:2}"
}

# check_mode NAME ARG: sets `check` from a script's only option, --check.
check_mode() {
  check=0
  case "${2:-}" in
    --check) check=1 ;;
    "") ;;
    *) echo "usage: tools/$1.sh [--check]" >&2; exit 2 ;;
  esac
}

# compare_picture COMMITTED DRAWN DIFF: compares a drawn picture with the
# committed one, ignoring a channel off by 2 of 255 (rounding noise). On a
# difference it leaves DIFF (changed pixels in magenta) and the drawn picture
# beside it, prints what differs and returns 1.
compare_picture() {
  local status=0 result
  result=$(build/release/app/picture_diff --tolerance 2 "$1" "$2" "$3") || status=$?
  (( status == 0 )) && return 0
  cp "$2" "${3%.png}.drawn.png"
  echo "${result:-could not be compared}"
  return 1
}
