#!/usr/bin/env bash
# A case whose need is missing is a skip, and a failure of the run where the run requires what it
# needs (ZP_TESTS_NEED_X=1, ZP_TESTS_NEED_PRINT=1, ZP_TESTS_NEED_OFFICE=1), as CTest reports them:
# GoogleTest cases registered as the suite registers its own (NeedsProbe.cpp), and X tests registered
# by zp_x_test over a program one of whose cases skips under X, and where no virtual X server can be run.
set -u
probe=${1:?usage: needs_test.sh path/to/needs_probe path/to/tests}
tests=${2:?usage: needs_test.sh path/to/needs_probe path/to/tests}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/proj" "$work/bin" "$work/nox"
fails=0

# A virtual X server that is there: xvfb-run runs the program as it is.
cat >"$work/bin/xvfb-run" <<'SH'
#!/bin/sh
[ "$1" = -a ] && shift
exec "$@"
SH
printf '#!/bin/sh\nexit 0\n' >"$work/bin/Xvfb"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xauth"
# Where none is: the tools under-x.sh uses, and no xvfb-run.
for tool in sh grep; do ln -s "$(command -v "$tool")" "$work/nox/$tool"; done
# A test program whose one case skips.
cat >"$work/bin/skips" <<'SH'
#!/bin/sh
echo "[==========] Running 1 test from 1 test suite."
echo "[ RUN      ] Probe.Case"
echo "[  SKIPPED ] Probe.Case (0 ms)"
echo "[==========] 1 test from 1 test suite ran. (0 ms total)"
echo "[  PASSED  ] 0 tests."
echo "[  SKIPPED ] 1 test, listed below:"
echo "[  SKIPPED ] Probe.Case"
SH
chmod +x "$work/bin/"*

cat >"$work/proj/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(needs NONE)
enable_testing()
include(GoogleTest)
include($tests/under-x.cmake)
add_executable(probe IMPORTED)
set_target_properties(probe PROPERTIES IMPORTED_LOCATION "$probe")
add_executable(skips IMPORTED)
set_target_properties(skips PROPERTIES IMPORTED_LOCATION "$work/bin/skips")
gtest_discover_tests(probe DISCOVERY_MODE PRE_TEST)
zp_x_test(x.skips TARGET skips FILTER Probe.* LABEL x)
zp_x_test(x.noserver TARGET skips FILTER Probe.* LABEL x)
set_tests_properties(x.noserver PROPERTIES ENVIRONMENT "PATH=$work/nox")
CMAKE
if ! cmake -S "$work/proj" -B "$work/build" >"$work/cmake.log" 2>&1; then
  cat "$work/cmake.log"
  exit 1
fi

ctest_bin=$(command -v ctest)
# run NAME STATUS(0 or failed) SKIPPED-TESTS FAILED-TESTS [VARIABLE=VALUE ...]
run() {
  local name=$1 want=$2 skipped=$3 failed=$4
  shift 4
  out=$(env -u ZP_TESTS_NEED_X -u ZP_TESTS_NEED_PRINT -u ZP_TESTS_NEED_OFFICE "$@" PATH="$work/bin:$PATH" \
    "$ctest_bin" --test-dir "$work/build" 2>&1)
  status=$?
  if { [ "$want" = 0 ] && [ "$status" != 0 ]; } || { [ "$want" = failed ] && [ "$status" = 0 ]; }; then
    echo "FAIL $name: ctest status $status"
    echo "$out"
    fails=1
  fi
  for t in $skipped; do
    grep -qE "Test +#[0-9]+: $t \.*\**Skipped" <<<"$out" || { echo "FAIL $name: $t not skipped:"; echo "$out"; fails=1; }
  done
  for t in $failed; do
    grep -qE "Test +#[0-9]+: $t \.*\**Failed" <<<"$out" || { echo "FAIL $name: $t did not fail:"; echo "$out"; fails=1; }
  done
}

all="Needs.PrintSpoolerMissing Needs.XServerMissing Needs.OfficeSuiteMissing x.skips x.noserver"
run none 0 "$all" ""
run need-x failed "Needs.PrintSpoolerMissing Needs.OfficeSuiteMissing" "Needs.XServerMissing x.skips x.noserver" \
  ZP_TESTS_NEED_X=1
run need-print failed "Needs.XServerMissing Needs.OfficeSuiteMissing x.skips x.noserver" "Needs.PrintSpoolerMissing" \
  ZP_TESTS_NEED_PRINT=1
run need-office failed "Needs.PrintSpoolerMissing Needs.XServerMissing x.skips x.noserver" "Needs.OfficeSuiteMissing" \
  ZP_TESTS_NEED_OFFICE=1
run need-all failed "" "$all" ZP_TESTS_NEED_X=1 ZP_TESTS_NEED_PRINT=1 ZP_TESTS_NEED_OFFICE=1
run need-off 0 "$all" "" ZP_TESTS_NEED_X=0 ZP_TESTS_NEED_PRINT=0 ZP_TESTS_NEED_OFFICE=0
exit $fails
