#pragma once
// HTTP client of the PIX pack over libcurl (OpenSSL). One request at a time; redirects are not followed here
// (the caller decides), TLS peers are always verified, bodies are taken as they arrive (no decoding).
#include "platform/pixpack/PixUtil.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace pixpack {

class THTTPSend {
public:
    THTTPSend();
    ~THTTPSend();
    THTTPSend(const THTTPSend&) = delete;
    THTTPSend& operator=(const THTTPSend&) = delete;

    // Request
    std::vector<std::string> Headers; // "Name: value" lines, sent in this order
    std::string Document;             // request body
    std::string MimeType = "text/html";
    std::string UserName, Password;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    // Time-outs in milliseconds; zero or negative means the default (every request is bounded by both).
    static constexpr int kTimeoutPadrao = 90000, kConnectTimeoutPadrao = 30000;
    int Timeout = kTimeoutPadrao;               // whole request
    int ConnectTimeout = kConnectTimeoutPadrao; // connection (TCP and TLS handshake)
    int TimeoutEfetivo() const { return Timeout > 0 ? Timeout : kTimeoutPadrao; }
    int ConnectTimeoutEfetivo() const {
        return ConnectTimeout > 0 ? std::min(ConnectTimeout, TimeoutEfetivo()) : kConnectTimeoutPadrao;
    }
    // Largest response taken in (body, and headers counted apart); beyond it the request fails.
    std::size_t MaxResponseSize = kTamanhoMaximoResposta;
    // TLS client material: files, or contents. A content marked DER is binary, else PEM (read by
    // OpenSSL's PEM readers: chains, parameter blocks, encrypted keys and text around the blocks). A file
    // is read by the file unit (rtl::ReadCredentialFile) when an https request is sent, its bytes taken
    // as a content is (PEM when it holds a PEM block, else DER); one that cannot be read fails the request
    // before anything is sent, LastError "Erro ao carregar <Certificado|Chave Privada|PFX|...>: <why>".
    // Then the pieces are opened once with OpenSSL, with KeyPassword, and checked (TMaterialTLS: the
    // client certificate out of its dates, a cipher OpenSSL cannot run...): one that does not open fails
    // the request the same way, no connection made. The objects opened are the ones the connection uses,
    // the chain sent whole; the PSP's refusal of the certificate in the handshake is told as
    // TMaterialTLS::Recusa tells it.
    std::string CertificateFile, PrivateKeyFile, PFXfile;
    std::string Certificate, PrivateKey, PFX;
    bool CertificateDER = false, PrivateKeyDER = false;
    std::string KeyPassword;
    // Trust anchors (PEM file, read as the files above are) for the peer check, in place of libcurl's
    // bundle file (the system's folder of anchors stays); empty uses the system store. The check itself is
    // never switched off.
    std::string CAFile;

    // Response
    int ResultCode = 0;
    std::string ResultString; // status text of the status line
    std::vector<std::string> ResponseHeaders;
    std::string OutputStream; // response body
    std::string LastError;    // transport error text; empty when the exchange ran
    // LastError tells of the TLS material alone, in the client's words: it could not be read or opened, or
    // libcurl would not take it (no request made), or the PSP refused the client certificate in the
    // handshake (TMaterialTLS::Recusa).
    bool CredentialError = false;

    // Empties request and response, TLS material and credentials; keeps proxy, time-outs, size limit and
    // CAFile.
    void Clear();
    // Sends one request. False (LastError set, ResultCode 0) when no HTTP exchange took place.
    bool HTTPMethod(const std::string& method, const std::string& url);

    // Value of the first response header named name (case-insensitive, without ':'); empty when none.
    std::string ResponseHeader(const std::string& name) const;
};

// Origin of an absolute URL (scheme and host in lower case, port explicit or the scheme's default), as
// libcurl reads it; empty scheme when the text is not an absolute URL.
struct TOrigemURL {
    std::string esquema, host;
    long porta = 0;
    bool operator==(const TOrigemURL&) const = default;
};
TOrigemURL OrigemURL(const std::string& url);

// libcurl's global state, taken at load and given back at unload (refcounted by libcurl). A client made
// without them still initializes libcurl once on first use.
void InicializarHttp();
void FinalizarHttp();

} // namespace pixpack
