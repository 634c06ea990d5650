#!/usr/bin/env bash
# scripts/test --sanitize sees the sanitizers' reports of every process a test runs, those of a child
# whose failure the test expects among them: a copy of it in a tree of the test's own, whose project is
# built for real with the suite's sanitizer settings (tests/sanitize.cmake) and has one test that runs
# a program of its own, as the host's tests run erp-host. Its scripts/install-deps does nothing.
# What the caller's environment says to scripts/test or to the sanitizers is left out: each case names
# what it gives.
set -u
unset ZP_TEST_LOCALES BUILD_DIR CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
src=${1:?usage: sanitize_test.sh path/to/source}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/tests"
cp "$src/scripts/test" "$tree/scripts/"
cp "$src/tests/sanitize.cmake" "$src/tests/UbsanReport.cpp" "$src/tests/SanitizerOptions.cpp" "$tree/tests/"
cp -r "$src/scripts/sanitizer-suppressions" "$tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/install-deps"
fails=0

cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(reports CXX)
option(ZP_WERROR "" OFF)
include(tests/sanitize.cmake)
enable_testing()
add_executable(refuses refuses.cpp)
add_test(NAME expects COMMAND sh ${CMAKE_SOURCE_DIR}/expects.sh $<TARGET_FILE:refuses>)
CMAKE
# The test: the program, told $HOW, must end with status $WANT; where no WANT is given, with any
# status but 0 (as a test that only expects a run to be refused). Where SCRUB is set the program starts
# with an empty environment.
cat >"$tree/expects.sh" <<'SH2'
${SCRUB:+env -i} "$1" "$HOW"
status=$?
echo "status $status"
if [ -n "${WANT:-}" ]; then [ "$status" = "$WANT" ]; else [ "$status" != 0 ]; fi
SH2
# Refuses (status 1) after doing what it is told: leaving a block unreachable, overflowing a signed
# number, writing past a block, or nothing.
cat >"$tree/refuses.cpp" <<'CPP'
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// Blocks left unreachable: many, each one's address overwritten by the next, since the leak check takes
// any word of the stack for a pointer and the address of the last may linger there (under clang it does).
void* volatile lost;
__attribute__((noinline)) void Lose() {
    for (int i = 0; i < 64; ++i)
        lost = std::malloc(40);
    lost = nullptr;
}
int main(int, char** argv) {
    if (!std::strcmp(argv[1], "leak")) Lose();
    if (!std::strcmp(argv[1], "overflow")) {
        volatile int n = INT_MAX;
        std::printf("%d\n", n + 1);
    }
    if (!std::strcmp(argv[1], "overrun")) {
        volatile char* block = static_cast<char*>(std::malloc(8));
        block[8] = 1;
        std::free(const_cast<char*>(block));
    }
    return 1;
}
CPP

# run NAME STATUS VARIABLE=VALUE...: scripts/test --sanitize under the C locale; its output in $out.
run() {
  local name=$1 want=$2
  shift 2
  out=$(env ZP_TEST_LOCALES=C "$@" bash "$tree/scripts/test" --sanitize 2>&1)
  status=$?
  if [ "$status" != "$want" ]; then echo "FAIL $name: status $status, expected $want"; echo "$out"; fails=1; fi
}
has() { grep -qF -- "$2" <<<"$out" || { echo "FAIL $1: no \"$2\" in:"; echo "$out"; fails=1; }; }
hasnt() { ! grep -qF -- "$2" <<<"$out" || { echo "FAIL $1: \"$2\" in:"; echo "$out"; fails=1; }; }

# A report of the child the test expects to fail fails the run, the test passing: the run shows it.
# GCC's UBSan tells the write past the block before the address sanitizer would; clang's leaves it to
# the address sanitizer (the compiler is the one CMake takes, CXX's or c++).
overrun="UndefinedBehaviorSanitizer: insufficient-object-size"
if "${CXX:-c++}" --version 2>/dev/null | grep -q clang; then overrun="AddressSanitizer: heap-buffer-overflow"; fi
for c in "leak:ERROR: LeakSanitizer: detected memory leaks" "overrun:$overrun" \
  "overflow:UndefinedBehaviorSanitizer: signed-integer-overflow"; do
  how=${c%%:*}
  run "$how" 1 HOW="$how"
  has "$how" "tests passed, 0 tests failed"
  has "$how" "== sanitizer reports under LANG=C"
  has "$how" "${c#*:}"
done
# A report ends the process with the sanitizers' own status, not the refusal's the test wants.
for c in "leak:ERROR: LeakSanitizer: detected memory leaks" "overflow:runtime error: signed integer overflow"; do
  how=${c%%:*}
  run "$how, status 1 wanted" 1 HOW="$how" WANT=1
  has "$how, status 1 wanted" "status 86"
  has "$how, status 1 wanted" "${c#*:}"
done
# The same of a child started with an empty environment, which knows only the options built in.
for c in "leak:ERROR: LeakSanitizer: detected memory leaks" "overflow:UndefinedBehaviorSanitizer: signed-integer-overflow"; do
  how=${c%%:*}
  run "$how, empty environment" 1 HOW="$how" WANT=1 SCRUB=1
  has "$how, empty environment" "status 86"
  has "$how, empty environment" "== sanitizer reports under LANG=C"
  has "$how, empty environment" "${c#*:}"
done
# A refusal alone is no report; nor are those of the runs before.
run refusal 0 HOW=refuse WANT=1
hasnt refusal "sanitizer reports"
exit $fails
