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
// at once), for OpenSSL to open from memory. Wiped when it goes: the objects opened from it remain.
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
// libcurl's OpenSSL context of a new connection gets the material the check opened.
CURLcode AoPrepararTLS(CURL*, void* ctx, void* ud) {
    return static_cast<const TMaterialTLS*>(ud)->Aplicar(ctx) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}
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
    CredentialError = false;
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
    CredentialError = false;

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
        if (tls && a.usado && !a.arquivo.empty() && !a.material.Ler(a.arquivo, a.oque, LastError)) {
            CredentialError = true;
            return false;
        }
    // The material opened with OpenSSL once, before any connection: one piece that does not open is told
    // why, in the client's words, and nothing is sent. The objects it opened are the ones the connection
    // presents and trusts (handed to libcurl's OpenSSL context): no second reading by other rules.
    pixpack::TCredenciaisTLS pecas;
    auto peca = [](const std::string& conteudo, bool der, const std::string& arquivo, const Material& lido) {
        if (!conteudo.empty()) return pixpack::TCredenciaisTLS::Peca{true, conteudo, der, {}};
        if (!arquivo.empty()) return pixpack::TCredenciaisTLS::Peca{true, lido.bytes, !EhPEM(lido.bytes), arquivo};
        return pixpack::TCredenciaisTLS::Peca{};
    };
    if (tls) {
        pecas.ca = peca({}, false, CAFile, ca);
        pecas.ca.der = false; // read as PEM only
        if (porPFX)
            pecas.pfx = peca(PFX, true, PFXfile, pfx);
        else {
            pecas.certificado = peca(Certificate, CertificateDER, CertificateFile, cert);
            pecas.chave = peca(PrivateKey, PrivateKeyDER, PrivateKeyFile, chave);
        }
        pecas.senha = KeyPassword;
    }
    const pixpack::TMaterialTLS material(pecas);
    // the connection, and libcurl's OpenSSL context with it, closes before the material it was handed goes
    const struct Fechar {
        std::unique_ptr<CURL, void (*)(CURL*)>& c;
        ~Fechar() { c.reset(); }
    } fechar{c};
    if (!material.Motivo().empty()) {
        LastError = material.Motivo();
        CredentialError = true;
        return false;
    }
    // The peer's checks, and the material handed to libcurl's OpenSSL context. Each option libcurl refuses
    // fails the request before anything is sent: never a connection that checks less, or that goes
    // without the client certificate or the anchors given.
    const auto opcaoTLS = [&](const char* nome, CURLcode rc) {
        if (rc != CURLE_OK && LastError.empty())
            LastError = std::string("O libcurl recusou a opção TLS ") + nome + " (código " +
                        std::to_string(static_cast<int>(rc)) + "): a requisição não foi enviada";
    };
    opcaoTLS("CURLOPT_SSL_VERIFYPEER", curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    opcaoTLS("CURLOPT_SSL_VERIFYHOST", curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    if (material.TemCA() || material.TemCertificado()) {
        // the context handed over is OpenSSL's only where libcurl runs on OpenSSL (CMake refuses another
        // TLS library, but the one loaded may be another build, or one of several chosen at run time)
        curl_tlssessioninfo* tsi = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_TLS_SSL_PTR, &tsi) != CURLE_OK || !tsi ||
            tsi->backend != CURLSSLBACKEND_OPENSSL)
            LastError = "O libcurl carregado não usa o OpenSSL: o certificado de cliente e os certificados de "
                        "confiança informados não podem ser entregues à conexão; a requisição não foi enviada";
    }
    if (material.TemCA()) {
        // the list given stands where libcurl's bundle file would; its folder of the system's anchors is
        // kept, as it was when the list was handed over as bytes. Never cached: the store is this request's.
        opcaoTLS("CURLOPT_CAINFO", curl_easy_setopt(h, CURLOPT_CAINFO, static_cast<const char*>(nullptr)));
        opcaoTLS("CURLOPT_CA_CACHE_TIMEOUT", curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L));
    }
    if (material.TemCA() || material.TemCertificado()) {
        opcaoTLS("CURLOPT_SSL_CTX_FUNCTION", curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, AoPrepararTLS));
        opcaoTLS("CURLOPT_SSL_CTX_DATA", curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &material));
    }
    if (!LastError.empty()) {
        CredentialError = true;
        return false;
    }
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
        const std::string textoCurl = erro[0] ? erro : curl_easy_strerror(rc);
        // The connection closed first: libcurl reads what the peer sent before it goes, and under TLS 1.3 a
        // refusal of the client certificate arrives after the client's side of the handshake ended, maybe
        // not yet read when the transfer failed.
        c.reset();
        if (recepcao.excedeu || rc == CURLE_FILESIZE_EXCEEDED)
            LastError = "Resposta excede o limite de " + std::to_string(MaxResponseSize) + " bytes";
        else if (std::string recusa = material.Recusa(); !recusa.empty()) {
            // the PSP refused the client certificate: told as the material is, in the client's words
            LastError = std::move(recusa);
            CredentialError = true;
        } else
            LastError = textoCurl;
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
