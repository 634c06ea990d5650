// libcurl's curl_easy_setopt and curl_easy_getinfo as the TLS tests see them (PixTlsCurl.h). Written in C:
// there an enumeration is of an integer type of its own size, which the argument promotions leave as it is,
// so va_start may take the option's parameter (in C++ it is promoted, and that is undefined).
#define _GNU_SOURCE
#include "tests/pix/PixTlsCurl.h"

#include <curl/curl.h>

#include <dlfcn.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>

_Static_assert(sizeof(CURLoption) >= sizeof(int) && sizeof(CURLINFO) >= sizeof(int),
               "an enumeration narrower than int is promoted: va_start could not take it");

typedef CURLcode (*Setopt)(CURL*, CURLoption, ...);
typedef CURLcode (*Getinfo)(CURL*, CURLINFO, ...);
static Setopt setoptLibcurl;
static Getinfo getinfoLibcurl;
static atomic_int opcaoRecusada = -1;
static atomic_int outraBiblioteca = 0;

static pthread_once_t achado = PTHREAD_ONCE_INIT;

// libcurl's own definitions, found at the first call
static void AcharLibcurl(void) {
    *(void**)&setoptLibcurl = dlsym(RTLD_NEXT, "curl_easy_setopt");
    *(void**)&getinfoLibcurl = dlsym(RTLD_NEXT, "curl_easy_getinfo");
}

void RecusarOpcaoCurl(int opcao) { opcaoRecusada = opcao; }
void FingirOutraBibliotecaTLS(int sim) { outraBiblioteca = sim; }

#undef curl_easy_setopt
#undef curl_easy_getinfo
CURLcode curl_easy_setopt(CURL* h, CURLoption o, ...) {
    pthread_once(&achado, AcharLibcurl);
    if ((int)o == opcaoRecusada) return CURLE_UNKNOWN_OPTION;
    va_list ap;
    va_start(ap, o);
    CURLcode rc;
    // the argument's type by the option's range
    if (o < CURLOPTTYPE_OBJECTPOINT)
        rc = setoptLibcurl(h, o, va_arg(ap, long));
    else if (o >= CURLOPTTYPE_OFF_T && o < CURLOPTTYPE_BLOB)
        rc = setoptLibcurl(h, o, va_arg(ap, curl_off_t));
    else
        rc = setoptLibcurl(h, o, va_arg(ap, void*));
    va_end(ap);
    return rc;
}

CURLcode curl_easy_getinfo(CURL* h, CURLINFO i, ...) {
    pthread_once(&achado, AcharLibcurl);
    va_list ap;
    va_start(ap, i);
    void* p = va_arg(ap, void*); // every information is written through a pointer
    va_end(ap);
    if (outraBiblioteca && i == CURLINFO_TLS_SSL_PTR) {
        static struct curl_tlssessioninfo outra = {CURLSSLBACKEND_GNUTLS, NULL};
        *(struct curl_tlssessioninfo**)p = &outra;
        return CURLE_OK;
    }
    return getinfoLibcurl(h, i, p);
}
