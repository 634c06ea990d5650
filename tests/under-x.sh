#!/bin/sh
# under-x.sh PROGRAM ARGS...: runs a test program under a virtual X server of its own (xvfb-run), for
# the cases that need what only X has (the primary selection). Where no virtual X server can be run,
# or a case skips under X, the test says so and ends with status 77, which CTest reports as a skip
# (zp_x_test); with ZP_TESTS_NEED_X=1 (scripts/test, which installs it) either is a failure instead
# (status 1): a run of the whole suite never drops them.
need=${ZP_TESTS_NEED_X:-0}
skip() {
  if [ "$need" = 1 ]; then
    echo "under-x.sh: $1, and ZP_TESTS_NEED_X=1 makes that a failure" >&2
    exit 1
  fi
  echo "under-x.sh: skipped: $1"
  exit 77
}
missing=""
for tool in xvfb-run Xvfb xauth; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -z "$missing" ] || skip "no virtual X server here (missing:$missing; scripts/install-deps installs it)"
out=$(xvfb-run -a "$@" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || exit "$status"
if printf '%s\n' "$out" | grep -q '^\[==========\] Running 0 tests'; then
  echo "under-x.sh: no test matched" >&2
  exit 1
fi
if printf '%s\n' "$out" | grep -qF '[  SKIPPED ]'; then
  skip "a case was skipped under X"
fi
exit 0
