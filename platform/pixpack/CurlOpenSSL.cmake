# zp_require_curl_openssl(<libcurl target>): stops the configuration unless that libcurl runs its TLS on
# OpenSSL. The PIX client hands its TLS material to libcurl's OpenSSL context (CURLOPT_SSL_CTX_FUNCTION):
# a libcurl on another TLS library would take it as that library's own, or connect without it. Asked of the
# library itself (the TLS library it reports in use), as a program built and run against it, which tells
# the library file it ran with and the TLS library that file reports.
# The answer is kept for the files the target names, each as its links resolve (libcurl.so is a link to
# one build of libcurl): another libcurl found (CURL_LIBRARY) or installed under the same name is asked
# again.
function(zp_require_curl_openssl target)
  set(files "")
  set(properties IMPORTED_LOCATION INTERFACE_LINK_LIBRARIES)
  get_target_property(configs ${target} IMPORTED_CONFIGURATIONS)
  if(configs)
    foreach(config IN LISTS configs)
      list(APPEND properties IMPORTED_LOCATION_${config})
    endforeach()
  endif()
  foreach(property IN LISTS properties)
    get_target_property(named ${target} ${property})
    if(NOT named)
      continue()
    endif()
    foreach(file IN LISTS named)
      if(EXISTS "${file}")
        file(REAL_PATH "${file}" file)
      endif()
      list(APPEND files "${file}")
    endforeach()
  endforeach()
  if(NOT "${files}" STREQUAL "${ZP_CURL_ON_OPENSSL_FOR}")
    unset(ZP_CURL_ON_OPENSSL CACHE)
  endif()
  if(DEFINED ZP_CURL_ON_OPENSSL)
    return()
  endif()

  message(CHECK_START "Checking that libcurl runs its TLS on OpenSSL")
  try_run(run compiled SOURCE_FROM_CONTENT curl_openssl.cpp [=[
#include <curl/curl.h>
#include <dlfcn.h>
#include <cstdio>
int main() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 2;
    // The file libcurl was loaded from: the one holding its own version data.
    const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
    Dl_info loaded{};
    if (dladdr(version, &loaded) && loaded.dli_fname) std::printf("file=%s\n", loaded.dli_fname);
    std::printf("tls=%s\n", version->ssl_version ? version->ssl_version : "no TLS library");
    CURL* h = curl_easy_init();
    curl_tlssessioninfo* tsi = nullptr;
    const bool openssl = h && curl_easy_getinfo(h, CURLINFO_TLS_SSL_PTR, &tsi) == CURLE_OK && tsi &&
                         tsi->backend == CURLSSLBACKEND_OPENSSL;
    curl_easy_cleanup(h);
    curl_global_cleanup();
    return openssl ? 0 : 1;
}
]=]
    NO_CACHE
    LINK_LIBRARIES ${target} ${CMAKE_DL_LIBS}
    CMAKE_FLAGS -DCMAKE_SKIP_RPATH:BOOL=${CMAKE_SKIP_RPATH}
    COMPILE_OUTPUT_VARIABLE compile_output
    RUN_OUTPUT_STDOUT_VARIABLE run_output)
  if(compiled AND "${run}" STREQUAL "0")
    message(CHECK_PASS "yes")
    set(ZP_CURL_ON_OPENSSL 1 CACHE INTERNAL "libcurl runs its TLS on OpenSSL")
    set(ZP_CURL_ON_OPENSSL_FOR "${files}" CACHE INTERNAL "The libcurl files ZP_CURL_ON_OPENSSL was found for")
    return()
  endif()
  message(CHECK_FAIL "no")
  unset(ZP_CURL_ON_OPENSSL CACHE) # asked again once another libcurl is installed
  file(APPEND ${CMAKE_BINARY_DIR}${CMAKE_FILES_DIRECTORY}/CMakeError.log
    "The check that libcurl runs its TLS on OpenSSL failed (${target}: ${files}); the build said:\n"
    "${compile_output}\n...and the program (status ${run}):\n${run_output}\n")
  # The file the program ran with; where it did not run, those the target names.
  list(JOIN files ", " file)
  if(run_output MATCHES "file=([^\n]*)")
    set(file "${CMAKE_MATCH_1}")
  endif()
  set(tls "")
  if(run_output MATCHES "tls=([^\n]*)")
    set(tls ", which reports ${CMAKE_MATCH_1}")
  endif()
  message(FATAL_ERROR "The libcurl found (${file}${tls}) does not run its TLS on OpenSSL; the PIX client "
    "needs libcurl built with OpenSSL as its TLS library (Debian, Ubuntu: libcurl4-openssl-dev)")
endfunction()
