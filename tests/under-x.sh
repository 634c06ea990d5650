#!/bin/sh
# under-x.sh PROGRAM ARGS...: runs a test program under a virtual X server of its own (xvfb-run), for
# the cases that need what only X has (the primary selection). Where no virtual X server can be run
# the test says it is skipped and why; with ZP_TESTS_NEED_X=1 (scripts/test, which installs it) that
# is a failure instead, as is a case that skips under X: a run of the whole suite never drops them.
need=${ZP_TESTS_NEED_X:-0}
missing=""
for tool in xvfb-run Xvfb xauth; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  echo "under-x.sh: no virtual X server here (missing:$missing); scripts/install-deps installs it"
  if [ "$need" = 1 ]; then exit 1; fi
  echo "[  SKIPPED ] no virtual X server"
  exit 0
fi
out=$(xvfb-run -a "$@" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || exit "$status"
if printf '%s\n' "$out" | grep -q '^\[==========\] Running 0 tests'; then
  echo "under-x.sh: no test matched" >&2
  exit 1
fi
if [ "$need" = 1 ] && printf '%s\n' "$out" | grep -qF '[  SKIPPED ]'; then
  echo "under-x.sh: a case was skipped under X" >&2
  exit 1
fi
exit 0
