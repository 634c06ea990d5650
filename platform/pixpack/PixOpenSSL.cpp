#include "platform/pixpack/PixOpenSSL.h"

#include "platform/pixpack/PixUtil.h"
#include "platform/rtl/Files.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>

namespace pixpack {

struct TOpenSSLUtils::Impl {
    EVP_PKEY* key = nullptr;
    ~Impl() { EVP_PKEY_free(key); }
    void Set(EVP_PKEY* k) {
        EVP_PKEY_free(key);
        key = k;
    }
};

namespace {
int Senha(char* buf, int size, int, void* ud) {
    const auto* s = static_cast<const std::string*>(ud);
    int n = static_cast<int>(std::min<std::size_t>(s->size(), static_cast<std::size_t>(size)));
    std::copy(s->data(), s->data() + n, buf);
    return n;
}
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Chave = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificado = std::unique_ptr<X509, decltype(&X509_free)>;

Bio Memoria(std::string_view bytes) {
    return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())), BIO_free);
}

// The password as OpenSSL's readers take it, wiped when it goes.
struct SenhaLida {
    std::string texto;
    explicit SenhaLida(const std::string& s) : texto(s) {}
    ~SenhaLida() { OPENSSL_cleanse(texto.data(), texto.size()); }
    SenhaLida(const SenhaLida&) = delete;
    SenhaLida& operator=(const SenhaLida&) = delete;
};

// The private key in bytes as libcurl reads it (PEM, encrypted or not, with the password; or DER), or null
// with why it is none. The error queue is left empty.
Chave AbrirChave(std::string_view bytes, bool der, const std::string& senha, std::string& motivo) {
    Chave k(nullptr, EVP_PKEY_free);
    if (Bio b = Memoria(bytes); b) {
        SenhaLida pw(senha);
        k.reset(der ? d2i_PrivateKey_bio(b.get(), nullptr) : PEM_read_bio_PrivateKey(b.get(), nullptr, Senha, &pw.texto));
    }
    ERR_clear_error();
    if (k) return k;
    // "PRIVATE KEY", "RSA PRIVATE KEY", "EC PRIVATE KEY", "ENCRYPTED PRIVATE KEY"...
    const bool bloco = !der && bytes.find("PRIVATE KEY-----") != std::string_view::npos;
    const bool cifrada = bloco && (bytes.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos ||
                                   bytes.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos);
    if (cifrada)
        motivo = senha.empty() ? "a chave privada é cifrada, e nenhuma senha foi informada"
                               : "a senha não abre a chave privada";
    else if (bloco)
        motivo = "a chave privada está danificada";
    else
        motivo = "não contém uma chave privada";
    return k;
}

// The certificate as libcurl reads it: one DER certificate, or the first of a PEM chain with the rest of it
// (every further block a certificate), or null with why.
Certificado AbrirCertificado(std::string_view bytes, bool der, std::string& motivo) {
    Certificado x(nullptr, X509_free);
    Bio b = Memoria(bytes);
    if (!b) {
        motivo = "não contém um certificado";
        return x;
    }
    std::string vazia;
    x.reset(der ? d2i_X509_bio(b.get(), nullptr) : PEM_read_bio_X509_AUX(b.get(), nullptr, Senha, &vazia));
    if (!x) {
        ERR_clear_error();
        motivo = "não contém um certificado";
        return x;
    }
    if (!der) {
        while (X509* resto = PEM_read_bio_X509(b.get(), nullptr, Senha, &vazia))
            X509_free(resto);
        const unsigned long e = ERR_peek_last_error();
        const bool fim = ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_NO_START_LINE;
        ERR_clear_error();
        if (!fim) {
            motivo = "a cadeia de certificados está danificada depois do primeiro";
            x.reset();
        }
    }
    return x;
}

// Why the trust anchors do not read as libcurl reads them (a PEM list with a certificate or a revocation
// list in it); empty when they do.
std::string MotivoCA(std::string_view bytes) {
    Bio b = Memoria(bytes);
    std::string vazia;
    STACK_OF(X509_INFO)* lista = b ? PEM_X509_INFO_read_bio(b.get(), nullptr, Senha, &vazia) : nullptr;
    ERR_clear_error();
    if (!lista) return "um dos certificados está danificado";
    int n = 0;
    for (int i = 0; i < sk_X509_INFO_num(lista); ++i) {
        const X509_INFO* x = sk_X509_INFO_value(lista, i);
        n += (x->x509 != nullptr) + (x->crl != nullptr);
    }
    sk_X509_INFO_pop_free(lista, X509_INFO_free);
    return n > 0 ? std::string() : "não contém um certificado em formato PEM";
}

// Why the PFX does not open as libcurl opens it (with the password, a certificate and its key in it); empty
// when it does.
std::string MotivoPFX(std::string_view bytes, const std::string& senha) {
    Bio b = Memoria(bytes);
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(b ? d2i_PKCS12_bio(b.get(), nullptr) : nullptr, PKCS12_free);
    ERR_clear_error();
    if (!p12) return "não é um PFX (PKCS#12)";
    SenhaLida pw(senha);
    // libcurl hands no password when none is set: OpenSSL then tries none and the empty one
    const char* s = senha.empty() ? nullptr : pw.texto.c_str();
    if (PKCS12_mac_present(p12.get()) &&
        !(s ? PKCS12_verify_mac(p12.get(), s, -1)
            : PKCS12_verify_mac(p12.get(), nullptr, 0) || PKCS12_verify_mac(p12.get(), "", 0))) {
        ERR_clear_error();
        return senha.empty() ? "o PFX pede uma senha, e nenhuma foi informada" : "a senha não abre o PFX";
    }
    EVP_PKEY* k = nullptr;
    X509* x = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const bool aberto = PKCS12_parse(p12.get(), s, &k, &x, &ca) == 1;
    ERR_clear_error();
    Chave chave(k, EVP_PKEY_free);
    Certificado cert(x, X509_free);
    sk_X509_pop_free(ca, X509_free);
    if (!aberto) return "o PFX não se abre (uma cifra que o OpenSSL não lê, ou o arquivo danificado)";
    if (!cert) return "o PFX não contém um certificado";
    if (!chave) return "o PFX não contém uma chave privada";
    const bool par = X509_check_private_key(cert.get(), chave.get()) == 1;
    ERR_clear_error();
    return par ? std::string() : "a chave privada do PFX não é a do seu certificado";
}

// " de "<file>"" for a piece read from a file; empty for a content.
std::string De(const TCredenciaisTLS::Peca& p) { return p.arquivo.empty() ? std::string() : " de \"" + p.arquivo + "\""; }

std::string Falha(const char* oque, const TCredenciaisTLS::Peca& p, const std::string& motivo) {
    return std::string("Erro ao carregar ") + oque + De(p) + ": " + motivo + ".";
}

const char* const kErroChave = "Erro ao carregar Chave Privada";
} // namespace

bool EhPEM(std::string_view bytes) { return bytes.find("-----BEGIN ") != std::string_view::npos; }

std::string MotivoCredenciaisTLS(const TCredenciaisTLS& c) {
    const struct {
        const char* oque;
        const TCredenciaisTLS::Peca& peca;
    } pecas[] = {{"Certificados de Confiança (CA)", c.ca}, {"PFX", c.pfx}, {"Certificado", c.certificado},
                 {"Chave Privada", c.chave}};
    for (const auto& [oque, p] : pecas)
        if (p.usada && p.bytes.empty() && !p.arquivo.empty()) return Falha(oque, p, "o arquivo está vazio");
    std::string motivo;
    if (c.ca.usada && !(motivo = MotivoCA(c.ca.bytes)).empty()) return Falha(pecas[0].oque, c.ca, motivo);
    if (c.pfx.usada) {
        motivo = MotivoPFX(c.pfx.bytes, c.senha);
        return motivo.empty() ? std::string() : Falha("PFX", c.pfx, motivo);
    }
    Certificado cert(nullptr, X509_free);
    if (c.certificado.usada && !(cert = AbrirCertificado(c.certificado.bytes, c.certificado.der, motivo)))
        return Falha("Certificado", c.certificado, motivo);
    Chave chave(nullptr, EVP_PKEY_free);
    if (c.chave.usada) {
        if (!(chave = AbrirChave(c.chave.bytes, c.chave.der, c.senha, motivo)))
            return Falha("Chave Privada", c.chave, motivo);
    } else if (cert) {
        // no key given: libcurl looks for it in the certificate's text, as PEM
        if (!(chave = AbrirChave(c.certificado.bytes, false, c.senha, motivo)))
            return std::string(kErroChave) + (c.certificado.arquivo.empty() ? " do certificado" : De(c.certificado)) +
                   " (nenhuma foi informada à parte): " + motivo + ".";
    }
    if (cert && chave) {
        const bool par = X509_check_private_key(cert.get(), chave.get()) == 1;
        ERR_clear_error();
        if (!par)
            return Falha("Chave Privada", c.chave.usada ? c.chave : c.certificado,
                         "a chave privada não é a do certificado" +
                             (c.certificado.arquivo.empty() ? std::string(" informado") : De(c.certificado)));
    }
    return {};
}

TOpenSSLUtils::TOpenSSLUtils() : d_(std::make_unique<Impl>()) {}
TOpenSSLUtils::~TOpenSSLUtils() = default;

void TOpenSSLUtils::LoadPrivateKeyFromFile(const std::string& path, const std::string& password) {
    // Read by the file unit (a regular file, bounded, a FIFO refused at once) and handed to OpenSSL as
    // bytes: OpenSSL never opens the path.
    std::string bytes;
    try {
        bytes = rtl::ReadCredentialFile(path);
    } catch (const rtl::EInOutError& e) {
        throw EPixException(std::string(kErroChave) + ": " + e.Message);
    }
    TCredenciaisTLS::Peca p{true, bytes, !EhPEM(bytes), path};
    std::string motivo = bytes.empty() ? "o arquivo está vazio" : std::string();
    Chave k = bytes.empty() ? Chave(nullptr, EVP_PKEY_free) : AbrirChave(bytes, p.der, password, motivo);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    if (!k) throw EPixException(Falha("Chave Privada", p, motivo));
    d_->Set(k.release());
}

void TOpenSSLUtils::LoadPrivateKeyFromString(const std::string& bytes, const std::string& password) {
    std::string motivo;
    Chave k = AbrirChave(bytes, !EhPEM(bytes), password, motivo);
    if (!k) throw EPixException(Falha("Chave Privada", {}, motivo));
    d_->Set(k.release());
}

bool TOpenSSLUtils::HasPrivateKey() const { return d_->key != nullptr; }

std::string TOpenSSLUtils::PrivateKeyAsString() const {
    if (!d_->key)
        return {};
    Bio b(BIO_new(BIO_s_mem()), BIO_free);
    if (!b || PEM_write_bio_PrivateKey(b.get(), d_->key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char* p = nullptr;
    long n = BIO_get_mem_data(b.get(), &p);
    return std::string(p, static_cast<std::size_t>(n));
}

std::string TOpenSSLUtils::CreateCertificateSignRequest(const std::string& CN, const std::string& O,
                                                        const std::string& OU, const std::string& L,
                                                        const std::string& ST, const std::string& C,
                                                        const std::string& EMail, TOpenSSLAlgorithm alg) {
    if (!d_->key) {
        EVP_PKEY* k = EVP_RSA_gen(2048);
        if (!k)
            throw EPixException("Erro ao gerar Chave Privada");
        d_->Set(k);
    }
    std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> req(X509_REQ_new(), X509_REQ_free);
    X509_REQ_set_version(req.get(), 0);
    X509_NAME* nome = X509_REQ_get_subject_name(req.get());
    auto add = [&](const char* campo, const std::string& v) {
        if (!v.empty())
            X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(v.c_str()),
                                       -1, -1, 0);
    };
    add("C", C);
    add("ST", ST);
    add("L", L);
    add("O", O);
    add("OU", OU);
    add("CN", CN);
    add("emailAddress", EMail);
    X509_REQ_set_pubkey(req.get(), d_->key);
    if (X509_REQ_sign(req.get(), d_->key, alg == algSHA512 ? EVP_sha512() : EVP_sha256()) <= 0)
        throw EPixException("Erro ao assinar o CSR");
    Bio b(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509_REQ(b.get(), req.get());
    char* p = nullptr;
    long n = BIO_get_mem_data(b.get(), &p);
    return std::string(p, static_cast<std::size_t>(n));
}

} // namespace pixpack
