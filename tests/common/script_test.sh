# Sourced by the end-to-end test scripts: a scratch folder `work`, removed at
# exit; `fail MESSAGE`; a virtual display; and one named section run alone.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# virtual_display COMMAND...: runs COMMAND under a phone-shaped virtual X
# display. The display libraries keep a few allocations to exit; only our
# leaks matter.
virtual_display() {
  command -v xvfb-run > /dev/null || fail "xvfb-run is missing (run tools/setup.sh)"
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" xvfb-run -a -s "-screen 0 720x1280x24" "$@"
}

# run_section NAME [ARGS...]: one section (ctest runs each as a test of its
# own, side by side); a name that is no section fails.
run_section() {
  declare -F "$1" > /dev/null || fail "no such section: $1"
  "$@"
}
