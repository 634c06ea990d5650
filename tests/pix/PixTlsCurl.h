#pragma once
// libcurl's option and information calls as the TLS tests see them (PixTlsCurl.c): this program's own
// definitions stand before libcurl's and hand every call to it, save what the tests set here.
#ifdef __cplusplus
extern "C" {
#endif
// The option numbered opcao is refused as a libcurl without it refuses it (CURLE_UNKNOWN_OPTION); -1
// refuses none.
void RecusarOpcaoCurl(int opcao);
// Nonzero: libcurl tells its TLS runs on another library than OpenSSL (CURLINFO_TLS_SSL_PTR).
void FingirOutraBibliotecaTLS(int sim);
#ifdef __cplusplus
}
#endif
