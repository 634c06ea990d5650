#!/usr/bin/env bash
# The configuration stops where libcurl runs its TLS on another library than OpenSSL, and goes on where it
# runs on OpenSSL: the check of platform/pixpack/CurlOpenSSL.cmake over the libcurl the build uses, and
# over another build of libcurl on this machine (GnuTLS, NSS); where there is none, a skip (77).
set -u
module=${1:?usage: curl_openssl_test.sh path/to/CurlOpenSSL.cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
outra=""
for nome in libcurl-gnutls.so.4 libcurl-nss.so.4; do
  outra=$(ldconfig -p 2>/dev/null | awk -v n="$nome" '$1 == n { print $NF; exit }')
  [ -n "$outra" ] && break
done

# configure LABEL CMAKE-LINES...: the status of a configuration that calls the check
configure() {
  local label=$1
  shift
  mkdir -p "$work/$label"
  {
    echo 'cmake_minimum_required(VERSION 3.25)'
    echo 'project(curl_check CXX)'
    echo "include($module)"
    printf '%s\n' "$@"
  } >"$work/$label/CMakeLists.txt"
  cmake -S "$work/$label" -B "$work/$label/build" >"$work/$label.log" 2>&1
}

fails=0
if ! configure openssl 'find_package(CURL REQUIRED)' 'zp_require_curl_openssl(CURL::libcurl)'; then
  echo "FAIL: the libcurl on OpenSSL was refused:"
  cat "$work/openssl.log"
  fails=1
fi
if [ -z "$outra" ]; then
  [ "$fails" = 0 ] && { echo "no libcurl on another TLS library here: its refusal not tried"; exit 77; }
  exit 1
fi
if configure outra 'find_package(CURL REQUIRED)' 'add_library(curl_outra SHARED IMPORTED)' \
  "set_target_properties(curl_outra PROPERTIES IMPORTED_LOCATION \"$outra\")" \
  'get_target_property(_inc CURL::libcurl INTERFACE_INCLUDE_DIRECTORIES)' \
  'if(_inc)' '  set_target_properties(curl_outra PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_inc}")' 'endif()' \
  'zp_require_curl_openssl(curl_outra)'; then
  echo "FAIL: $outra was taken:"
  cat "$work/outra.log"
  fails=1
elif ! grep -q "does not run its TLS on OpenSSL" "$work/outra.log"; then
  echo "FAIL: $outra refused without saying why:"
  cat "$work/outra.log"
  fails=1
fi
exit $fails
