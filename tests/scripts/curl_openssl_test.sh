#!/usr/bin/env bash
# The configuration stops where libcurl runs its TLS on another library than OpenSSL, and goes on where it
# runs on OpenSSL: the check of platform/pixpack/CurlOpenSSL.cmake over the libcurl the build uses, and
# over another build of libcurl on this machine (GnuTLS, NSS), given to a new build folder and to one
# that took the first (CURL_LIBRARY); where there is none, a skip (77). The refusal names the file.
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
# reconfigure LABEL NAME CMAKE-ARGS...: the status of configuring LABEL's build folder again, its output in
# NAME.log
reconfigure() {
  local label=$1 name=$2
  shift 2
  cmake -S "$work/$label" -B "$work/$label/build" "$@" >"$work/$name.log" 2>&1
}
# said NAME TEXT: whether NAME.log says TEXT, over the lines CMake breaks its messages into
said() {
  tr -s '\n ' '  ' <"$work/$1.log" | grep -qF -- "$2"
}
# refused NAME: NAME.log is a refusal of the other libcurl that says why and names its file
refused() {
  if ! said "$1" "does not run its TLS on OpenSSL" || ! said "$1" "$(basename "$outra")"; then
    echo "FAIL $1: $outra refused without saying why or naming it:"
    cat "$work/$1.log"
    fails=1
  fi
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
else
  refused outra
fi
# A build folder that took the libcurl on OpenSSL, given the other one: the answer kept for the first is
# not taken for it; given the first back, it goes on.
if reconfigure openssl found-again -DCURL_LIBRARY="$outra"; then
  echo "FAIL: $outra was taken by a build folder that had taken another libcurl:"
  cat "$work/found-again.log"
  fails=1
else
  refused found-again
fi
if ! reconfigure openssl back -UCURL_LIBRARY; then
  echo "FAIL: the libcurl on OpenSSL was refused once the other was no longer named:"
  cat "$work/back.log"
  fails=1
fi
exit $fails
