#!/usr/bin/env bash
# scripts/fuzz and scripts/test check what they are given before they install or build anything: a
# copy of them in a tree of the test's own, whose scripts/install-deps, cmake, ctest and locale only
# say that they ran. What the caller's environment says to scripts/test (ZP_TEST_LOCALES=C bash
# scripts/test runs this too) is left out: each case names what it gives.
set -u
unset ZP_TEST_LOCALES BUILD_DIR CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL
src=${1:?usage: commands_test.sh path/to/source}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/tests/fuzz" "$work/bin"
cp "$src/scripts/fuzz" "$src/scripts/test" "$tree/scripts/"
cp "$src"/tests/fuzz/*.cmake "$tree/tests/fuzz/"
log="$work/ran"
fails=0

printf '#!/bin/sh\necho "install-deps $*" >>"%s"\n' "$log" >"$tree/scripts/install-deps"
printf '#!/bin/sh\necho "cmake $*" >>"%s"\n' "$log" >"$work/bin/cmake"
printf '#!/bin/sh\necho "ctest LANG=$LANG $*" >>"%s"\n' "$log" >"$work/bin/ctest"
# The installed locales are the lines of $LOCALES (`locale -a`). Any other call loads LC_ALL as the C
# library does: the name as written, but for its codeset's case and punctuation; one not there is told
# on the error stream.
cat >"$work/bin/locale" <<'SH'
#!/bin/bash
if [ "${1-}" = -a ]; then printf "%b\n" "$LOCALES"; exit 0; fi
name=${LC_ALL%%.*}
if [ "$name" != "$LC_ALL" ]; then
  codeset=${LC_ALL#*.}
  codeset=${codeset//[^[:alnum:]]/}
  name="$name.${codeset,,}"
fi
printf "%b\n" "$LOCALES" | grep -qxF -- "$name" ||
  echo "locale: Cannot set LC_ALL to default locale: No such file or directory" >&2
echo ANSI_X3.4-1968
SH
chmod +x "$work/bin/"* "$tree/scripts/install-deps"

# run NAME STATUS SCRIPT ARGS...: the script's output in $out, what ran in $ran.
run() {
  local name=$1 want=$2
  shift 2
  rm -f "$log"
  out=$(env PATH="$work/bin:$PATH" LOCALES="${LOCALES:-C\nC.utf8\nPOSIX\npt_BR.utf8}" bash "$@" 2>&1)
  status=$?
  ran=$(cat "$log" 2>/dev/null)
  if [ "$status" != "$want" ]; then echo "FAIL $name: status $status, expected $want"; echo "$out"; fails=1; fi
}
has() { grep -qF -- "$2" <<<"$out" || { echo "FAIL $1: no \"$2\" in:"; echo "$out"; fails=1; }; }
ran() { grep -qF -- "$2" <<<"$ran" || { echo "FAIL $1: \"$2\" did not run:"; echo "$ran"; fails=1; }; }
nothing_ran() { [ -z "$ran" ] || { echo "FAIL $1: ran before refusing:"; echo "$ran"; fails=1; }; }

# scripts/fuzz: what is no number of seconds, or no target, is told with the usage.
for args in "--help" "-h" "abc" "0" "-5" "00" "99999999999" "1.5" "60 nope" "60 brcode --help"; do
  run "fuzz $args" 2 "$tree/scripts/fuzz" $args
  has "fuzz $args" "usage: scripts/fuzz [SECONDS] [TARGET ...]"
  has "fuzz $args" "retorno_104_240"
  nothing_ran "fuzz $args"
done
run "fuzz 0" 2 "$tree/scripts/fuzz" 0
has "fuzz 0" "SECONDS must be from 1 to 2147483647, not 0"
run "fuzz 60 nope" 2 "$tree/scripts/fuzz" 60 nope
has "fuzz 60 nope" "no fuzz target is named 'nope'"

# Taken, it builds and fuzzes the targets named for the seconds given (60 by default).
mkdir -p "$tree/build-fuzz/tests/fuzz"
for t in brcode pix_reply; do
  printf '#!/bin/sh\necho "fuzz_%s $*" >>"%s"\necho "Done 500 runs in 3 second(s)"\n' "$t" "$log" \
    >"$tree/build-fuzz/tests/fuzz/fuzz_$t"
  chmod +x "$tree/build-fuzz/tests/fuzz/fuzz_$t"
done
run "fuzz 3 brcode pix_reply" 0 "$tree/scripts/fuzz" 3 brcode pix_reply
ran "fuzz 3" "install-deps --clang"
ran "fuzz 3" "cmake --build"
ran "fuzz 3" "fuzz_brcode -max_total_time=3 "
ran "fuzz 3" "fuzz_pix_reply -max_total_time=3 "
run "fuzz brcode" 0 "$tree/scripts/fuzz" brcode
ran "fuzz brcode" "fuzz_brcode -max_total_time=60 "

# scripts/test: a locale that is not installed is refused, naming the installed ones; pt_BR.UTF-8,
# which scripts/install-deps makes, only once that has run.
ZP_TEST_LOCALES="C xx_YY.UTF-8" run "test xx_YY" 2 "$tree/scripts/test"
has "test xx_YY" "locale not installed: xx_YY.UTF-8"
has "test xx_YY" "the installed ones are: C C.utf8 POSIX pt_BR.utf8"
nothing_ran "test xx_YY"
# Blanks name no locale: a run under none would try nothing and end with status 0.
for blank in " " "$(printf '\t')" "  $(printf '\t') "; do
  ZP_TEST_LOCALES="$blank" run "test blank locales" 2 "$tree/scripts/test"
  has "test blank locales" "ZP_TEST_LOCALES names no locale; the installed ones are: C C.utf8 POSIX pt_BR.utf8"
  nothing_ran "test blank locales"
done
LOCALES="C\nPOSIX" run "test without pt_BR" 1 "$tree/scripts/test"
ran "test without pt_BR" "install-deps"
has "test without pt_BR" "locale not installed: pt_BR.UTF-8"
grep -q '^cmake' <<<"$ran" && { echo "FAIL test without pt_BR: configured"; fails=1; }
ZP_TEST_LOCALES="pt_BR.utf8 C" run "test pt_BR.utf8" 0 "$tree/scripts/test"
ran "test pt_BR.utf8" "cmake --build"
ran "test pt_BR.utf8" "ctest LANG=pt_BR.utf8"
ran "test pt_BR.utf8" "ctest LANG=C"
# A build that registered no test is a failed run, not a green one.
ran "test pt_BR.utf8" "--no-tests=error"
# --build-only builds as the run would and runs no test.
run "test --build-only" 0 "$tree/scripts/test" --build-only
ran "test --build-only" "install-deps"
ran "test --build-only" "cmake --build"
grep -q '^ctest' <<<"$ran" && { echo "FAIL test --build-only: ran the tests"; fails=1; }
# A locale counts as installed when the C library loads it: a name in another case is none, though
# `locale -a` lists one that differs from it in case alone; pt_BR.UTF-8 before install-deps makes it
# under the spellings the C library takes for it only.
for loc in pt_br.utf-8 pt_br.utf8 PT_BR.UTF-8 pt_BR; do
  ZP_TEST_LOCALES="C $loc" run "test $loc" 2 "$tree/scripts/test"
  has "test $loc" "locale not installed: $loc;"
  nothing_ran "test $loc"
  LOCALES="C\nPOSIX" ZP_TEST_LOCALES="C $loc" run "test $loc before install-deps" 2 "$tree/scripts/test"
  nothing_ran "test $loc before install-deps"
done
for loc in pt_BR.UTF-8 pt_BR.utf8 pt_BR.UTF8; do
  LOCALES="C\nPOSIX" ZP_TEST_LOCALES="C $loc" run "test $loc before install-deps" 1 "$tree/scripts/test"
  ran "test $loc before install-deps" "install-deps"
  has "test $loc before install-deps" "locale not installed: $loc;"
done
# The list is read as words: '*' is no pattern of the checkout's files.
ZP_TEST_LOCALES="C *" run "test *" 2 "$tree/scripts/test"
has "test *" "locale not installed: *; the installed ones are: C C.utf8 POSIX pt_BR.utf8"
nothing_ran "test *"
exit $fails
