#!/usr/bin/env bash
# scripts/install-deps against a package manager of the test's own (apt-get, dpkg-query, locale and id
# on PATH): it waits while another install holds the lock, and names the packages it could not install.
# What the caller's environment says to install-deps (a lock wait of its own, a clang build) is left
# out: each case names what it gives.
set -u
unset ZP_APT_LOCK_WAIT CC CXX
script=${1:?usage: install_deps_test.sh path/to/scripts/install-deps}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
fails=0

cat >"$work/bin/id" <<'SH'
#!/bin/sh
echo 0
SH
cat >"$work/bin/locale" <<'SH'
#!/bin/sh
echo pt_BR.utf8
SH
cat >"$work/bin/sleep" <<'SH'
#!/bin/sh
exit 0
SH
# Installed packages are lines of $STATE; $LOCKED holds how many more calls find the lock taken;
# packages named in $BROKEN cannot be had.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
pkg=$(eval echo "\${$#}")
grep -qxF "$pkg" "$STATE" 2>/dev/null && printf 'install ok installed'
exit 0
SH
cat >"$work/bin/apt-get" <<'SH'
#!/bin/bash
n=$(cat "$LOCKED" 2>/dev/null || echo 0)
if [ "$n" -gt 0 ]; then
  echo $((n - 1)) >"$LOCKED"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
pkgs=()
install=0
for a in "$@"; do
  case "$a" in
    install) install=1 ;;
    -*|update|DPkg::*) ;;
    *) pkgs+=("$a") ;;
  esac
done
[ "$install" = 1 ] || exit 0
for p in "${pkgs[@]}"; do
  if grep -qxF "$p" "$BROKEN" 2>/dev/null; then echo "E: Unable to locate package $p" >&2; exit 100; fi
done
printf '%s\n' "${pkgs[@]}" >>"$STATE"
SH
chmod +x "$work/bin/"*

all=$(sed -n '/^packages=(/,/^)/p' "$script" | sed 's/#.*//' | tr ' ' '\n' | grep -vE '^(packages=\(|\)|)$')
run() { # name expected-status locked-calls broken-packages
  printf '%s\n' "$all" | grep -vxF -e cups -e zbar-tools >"$work/state"
  echo "$3" >"$work/locked"
  printf '%s\n' $4 >"$work/broken"
  out=$(env PATH="$work/bin:$PATH" STATE="$work/state" LOCKED="$work/locked" BROKEN="$work/broken" \
    bash "$script" 2>&1)
  status=$?
  if [ "$status" != "$2" ]; then echo "FAIL $1: status $status, expected $2"; echo "$out"; fails=1; fi
}
has() { grep -qF -- "$2" <<<"$out" || { echo "FAIL $1: no \"$2\" in:"; echo "$out"; fails=1; }; }
installed() { grep -qxF "$2" "$work/state" || { echo "FAIL $1: $2 not installed"; fails=1; }; }

run lock-released 0 3 ""
has lock-released "waiting for it"
installed lock-released cups
installed lock-released zbar-tools

ZP_APT_LOCK_WAIT=0 run lock-held 1 1000 ""
has lock-held "still held by another install"
has lock-held "could not install: "
has lock-held " cups"
has lock-held " zbar-tools"
[ "$(grep -c 'still held' <<<"$out")" = 1 ] || { echo "FAIL lock-held: gave up more than once"; fails=1; }

run one-broken 1 0 "zbar-tools"
installed one-broken cups
has one-broken "could not install: zbar-tools"
grep -qF "could not install: cups" <<<"$out" && { echo "FAIL one-broken: cups named"; fails=1; }

exit $fails
