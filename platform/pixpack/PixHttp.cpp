#include "platform/pixpack/PixHttp.h"

#include "platform/pixpack/PixOpenSSL.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace pixpack {

namespace {
std::once_flag g_curlInit;

// Bytes of the current response, for the size limit: the body, and the headers apart.
struct Recepcao {
    THTTPSend* http;
    std::size_t cabecalhos = 0;
    bool excedeu = false;
};

size_t EscreverCorpo(char* p, size_t n, size_t m, void* ud) {
    auto* r = static_cast<Recepcao*>(ud);
    if (r->http->OutputStream.size() + n * m > r->http->MaxResponseSize) {
        r->excedeu = true;
        return 0; // aborts the transfer
    }
    r->http->OutputStream.append(p, n * m);
    return n * m;
}

size_t EscreverCabecalho(char* p, size_t n, size_t m, void* ud) {
    auto* r = static_cast<Recepcao*>(ud);
    auto* h = r->http;
    r->cabecalhos += n * m;
    if (r->cabecalhos > h->MaxResponseSize) {
        r->excedeu = true;
        return 0;
    }
    std::string linha(p, n * m);
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n'))
        linha.pop_back();
    if (linha.rfind("HTTP/", 0) == 0) { // a new status line starts a new header block
        h->ResponseHeaders.clear();
        auto sp1 = linha.find(' ');
        auto sp2 = sp1 == std::string::npos ? sp1 : linha.find(' ', sp1 + 1);
        h->ResultString = sp2 == std::string::npos ? std::string() : rtl::Trim(linha.substr(sp2 + 1));
    } else if (!linha.empty())
        h->ResponseHeaders.push_back(linha);
    return n * m;
}

// TLS material named by a file: its bytes, read by the file unit (a regular file, bounded, a FIFO refused
// at once), for libcurl to take from memory. Wiped when it goes: libcurl keeps its own copy.
struct Material {
    std::string bytes;
    ~Material() { ::explicit_bzero(bytes.data(), bytes.size()); }
    // False with the failure told as "Erro ao carregar <what>: <the unit's message>".
    bool Ler(const std::string& arquivo, const char* oque, std::string& erro) {
        try {
            bytes = rtl::ReadCredentialFile(arquivo);
            return true;
        } catch (const rtl::EInOutError& e) {
            erro = std::string("Erro ao carregar ") + oque + ": " + e.Message;
            return false;
        }
    }
};
} // namespace

void InicializarHttp() { curl_global_init(CURL_GLOBAL_DEFAULT); }
void FinalizarHttp() { curl_global_cleanup(); }

THTTPSend::THTTPSend() { std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); }); }
THTTPSend::~THTTPSend() = default;

void THTTPSend::Clear() {
    Headers.clear();
    Document.clear();
    MimeType = "text/html";
    UserName.clear();
    Password.clear();
    CertificateFile.clear();
    PrivateKeyFile.clear();
    PFXfile.clear();
    Certificate.clear();
    PrivateKey.clear();
    PFX.clear();
    CertificateDER = PrivateKeyDER = false;
    KeyPassword.clear();
    ResultCode = 0;
    ResultString.clear();
    ResponseHeaders.clear();
    OutputStream.clear();
    LastError.clear();
}

std::string THTTPSend::ResponseHeader(const std::string& name) const {
    for (const auto& l : ResponseHeaders) {
        auto p = l.find(':');
        if (p != std::string::npos && rtl::SameText(rtl::Trim(l.substr(0, p)), name))
            return rtl::Trim(l.substr(p + 1));
    }
    return {};
}

bool THTTPSend::HTTPMethod(const std::string& method, const std::string& url) {
    ResultCode = 0;
    ResultString.clear();
    ResponseHeaders.clear();
    OutputStream.clear();
    LastError.clear();

    std::unique_ptr<CURL, void (*)(CURL*)> c(curl_easy_init(), curl_easy_cleanup);
    if (!c) {
        LastError = "curl_easy_init";
        return false;
    }
    CURL* h = c.get();
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Files of TLS material (those a content does not stand in for) are read for an https request before
    // anything is sent: one that cannot be read is told why. Plain http uses none.
    const bool tls = OrigemURL(url).esquema == "https";
    const bool porPFX = !PFX.empty() || !PFXfile.empty();
    Material ca, pfx, cert, chave;
    const struct {
        const std::string& arquivo;
        bool usado;
        const char* oque;
        Material& material;
    } arquivos[] = {
        {CAFile, true, "Certificados de Confiança (CA)", ca},
        {PFXfile, PFX.empty(), "PFX", pfx},
        {CertificateFile, !porPFX && Certificate.empty(), "Certificado", cert},
        {PrivateKeyFile, !porPFX && PrivateKey.empty(), "Chave Privada", chave},
    };
    for (const auto& a : arquivos)
        if (tls && a.usado && !a.arquivo.empty() && !a.material.Ler(a.arquivo, a.oque, LastError)) return false;
    // The material as libcurl gets it, each piece opened with OpenSSL as libcurl will open it before any
    // connection: one that does not open is told why, in the client's words, and nothing is sent.
    pixpack::TCredenciaisTLS material;
    auto peca = [](const std::string& conteudo, bool der, const std::string& arquivo, const Material& lido) {
        if (!conteudo.empty()) return pixpack::TCredenciaisTLS::Peca{true, conteudo, der, {}};
        if (!arquivo.empty()) return pixpack::TCredenciaisTLS::Peca{true, lido.bytes, !EhPEM(lido.bytes), arquivo};
        return pixpack::TCredenciaisTLS::Peca{};
    };
    if (tls) {
        material.ca = peca({}, false, CAFile, ca);
        material.ca.der = false; // read as PEM only
        if (porPFX)
            material.pfx = peca(PFX, true, PFXfile, pfx);
        else {
            material.certificado = peca(Certificate, CertificateDER, CertificateFile, cert);
            material.chave = peca(PrivateKey, PrivateKeyDER, PrivateKeyFile, chave);
        }
        material.senha = KeyPassword;
        if (std::string motivo = pixpack::MotivoCredenciaisTLS(material); !motivo.empty()) {
            LastError = std::move(motivo);
            return false;
        }
    }
    auto blob = [&](CURLoption op, const pixpack::TCredenciaisTLS::Peca& p) {
        curl_blob b{const_cast<char*>(p.bytes.data()), p.bytes.size(), CURL_BLOB_COPY};
        curl_easy_setopt(h, op, &b);
    };
    if (material.ca.usada)
        blob(CURLOPT_CAINFO_BLOB, material.ca);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeoutEfetivo()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutEfetivo()));
    Recepcao recepcao{this};
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxResponseSize));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, EscreverCorpo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &recepcao);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, EscreverCabecalho);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &recepcao);

    if (!ProxyHost.empty()) {
        std::string p = ProxyHost + (ProxyPort.empty() ? "" : ":" + ProxyPort);
        curl_easy_setopt(h, CURLOPT_PROXY, p.c_str());
        if (!ProxyUser.empty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
        }
    } else
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    if (!UserName.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, UserName.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, Password.c_str());
    }

    // TLS client material, contents or the bytes of the files named, as checked above
    if (material.pfx.usada) {
        curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "P12");
        blob(CURLOPT_SSLCERT_BLOB, material.pfx);
    }
    if (material.certificado.usada) {
        curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, material.certificado.der ? "DER" : "PEM");
        blob(CURLOPT_SSLCERT_BLOB, material.certificado);
    }
    if (material.chave.usada) {
        curl_easy_setopt(h, CURLOPT_SSLKEYTYPE, material.chave.der ? "DER" : "PEM");
        blob(CURLOPT_SSLKEY_BLOB, material.chave);
    }
    if (!KeyPassword.empty())
        curl_easy_setopt(h, CURLOPT_KEYPASSWD, KeyPassword.c_str());

    // Method and body
    const std::string m = rtl::UpperCase(method);
    const bool comCorpo = !Document.empty() || m == "POST" || m == "PUT" || m == "PATCH";
    if (m == "HEAD")
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    else if (comCorpo) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, Document.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Document.size()));
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
    } else if (m != "GET")
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());

    curl_slist* lista = nullptr;
    for (const auto& l : Headers)
        lista = curl_slist_append(lista, l.c_str());
    if (comCorpo)
        lista = curl_slist_append(lista, ("Content-Type: " + MimeType).c_str());
    lista = curl_slist_append(lista, "Expect:");
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> guarda(lista, curl_slist_free_all);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista);

    CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        if (recepcao.excedeu || rc == CURLE_FILESIZE_EXCEEDED)
            LastError = "Resposta excede o limite de " + std::to_string(MaxResponseSize) + " bytes";
        else
            LastError = erro[0] ? erro : curl_easy_strerror(rc);
        OutputStream.clear();
        ResultCode = 0;
        return false;
    }
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    ResultCode = static_cast<int>(code);
    return true;
}

TOrigemURL OrigemURL(const std::string& url) {
    TOrigemURL o;
    std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return o;
    auto parte = [&](CURLUPart p, unsigned flags) {
        char* v = nullptr;
        std::string r;
        if (curl_url_get(u.get(), p, &v, flags) == CURLUE_OK && v)
            r = v;
        curl_free(v);
        return r;
    };
    o.esquema = rtl::LowerCase(parte(CURLUPART_SCHEME, 0));
    o.host = rtl::LowerCase(parte(CURLUPART_HOST, 0));
    const std::string porta = parte(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    o.porta = porta.empty() ? 0 : std::strtol(porta.c_str(), nullptr, 10);
    return o;
}

} // namespace pixpack
