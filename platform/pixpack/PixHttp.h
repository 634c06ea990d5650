#pragma once
// HTTP client of the PIX pack over libcurl (OpenSSL). One request at a time; redirects are not followed here
// (the caller decides), TLS peers are always verified, bodies are taken as they arrive (no decoding).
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
    int Timeout = 90000;        // whole request, milliseconds; 0 = none
    int ConnectTimeout = 30000; // milliseconds; 0 = libcurl's own
    // TLS client material: files, or contents. A content marked DER is binary, else PEM.
    std::string CertificateFile, PrivateKeyFile, PFXfile;
    std::string Certificate, PrivateKey, PFX;
    bool CertificateDER = false, PrivateKeyDER = false;
    std::string KeyPassword;
    // Extra trust anchors (PEM file) for the peer check; empty uses the system store. The check itself is
    // never switched off.
    std::string CAFile;

    // Response
    int ResultCode = 0;
    std::string ResultString; // status text of the status line
    std::vector<std::string> ResponseHeaders;
    std::string OutputStream; // response body
    std::string LastError;    // transport error text; empty when the exchange ran

    // Empties request and response, TLS material and credentials; keeps proxy, time-outs and CAFile.
    void Clear();
    // Sends one request. False (LastError set, ResultCode 0) when no HTTP exchange took place.
    bool HTTPMethod(const std::string& method, const std::string& url);

    // Value of the first response header named name (case-insensitive, without ':'); empty when none.
    std::string ResponseHeader(const std::string& name) const;
};

// libcurl's global state, taken at load and given back at unload (refcounted by libcurl). A client made
// without them still initializes libcurl once on first use.
void InicializarHttp();
void FinalizarHttp();

} // namespace pixpack
