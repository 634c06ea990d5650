# zp_require_curl_openssl(<libcurl target>): stops the configuration unless that libcurl runs its TLS on
# OpenSSL. The PIX client hands its TLS material to libcurl's OpenSSL context (CURLOPT_SSL_CTX_FUNCTION):
# a libcurl on another TLS library would take it as that library's own, or connect without it. Asked of the
# library itself (the TLS library it reports in use), as a program built and run against it.
function(zp_require_curl_openssl target)
  include(CheckCXXSourceRuns)
  set(CMAKE_REQUIRED_LIBRARIES ${target})
  check_cxx_source_runs([=[
#include <curl/curl.h>
int main() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 2;
    CURL* h = curl_easy_init();
    curl_tlssessioninfo* tsi = nullptr;
    const bool openssl = h && curl_easy_getinfo(h, CURLINFO_TLS_SSL_PTR, &tsi) == CURLE_OK && tsi &&
                         tsi->backend == CURLSSLBACKEND_OPENSSL;
    curl_easy_cleanup(h);
    curl_global_cleanup();
    return openssl ? 0 : 1;
}
]=] ZP_CURL_ON_OPENSSL)
  if(NOT ZP_CURL_ON_OPENSSL)
    unset(ZP_CURL_ON_OPENSSL CACHE) # asked again once another libcurl is installed
    message(FATAL_ERROR "The libcurl found (${target}) does not run its TLS on OpenSSL; the PIX client "
      "needs libcurl built with OpenSSL as its TLS library (Debian, Ubuntu: libcurl4-openssl-dev)")
  endif()
endfunction()
