#include "platform/pixpack/PixOpenSSL.h"

#include "platform/pixpack/PixUtil.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>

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
struct LiberarCadeia {
    void operator()(STACK_OF(X509) * c) const { sk_X509_pop_free(c, X509_free); }
};
using Cadeia = std::unique_ptr<STACK_OF(X509), LiberarCadeia>;
struct LiberarInfos {
    void operator()(STACK_OF(X509_INFO) * l) const { sk_X509_INFO_pop_free(l, X509_INFO_free); }
};
using Infos = std::unique_ptr<STACK_OF(X509_INFO), LiberarInfos>;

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

std::string NomeObjeto(const ASN1_OBJECT* o) {
    if (const int nid = OBJ_obj2nid(o); nid != NID_undef) return OBJ_nid2sn(nid);
    char txt[128] = {};
    OBJ_obj2txt(txt, sizeof txt, o, 1);
    return txt;
}

// The name of the cipher of a password-based scheme (PKCS#5 or PKCS#12, as in an encrypted PKCS#8 key or a
// PFX's encrypted parts) when the process's OpenSSL cannot run it, whatever the password; empty when it
// can. A scheme is tried with an empty password: the password is checked only by the decryption after it.
std::string CifraIlegivel(const X509_ALGOR* alg) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cc(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const bool ok = cc && EVP_PBE_CipherInit_ex(alg->algorithm, "", 0, alg->parameter, cc.get(), 0, nullptr, nullptr);
    ERR_clear_error();
    if (ok) return {};
    // PBES2 names its cipher inside its parameters
    if (OBJ_obj2nid(alg->algorithm) == NID_pbes2)
        if (auto* p2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), alg->parameter))) {
            std::string nome = NomeObjeto(p2->encryption->algorithm);
            PBE2PARAM_free(p2);
            return nome;
        }
    return NomeObjeto(alg->algorithm);
}

// The cipher an encrypted PEM key block in bytes names when the process's OpenSSL has none for it: DES,
// RC2 and the PBES1 schemes of older tools live in OpenSSL 3's legacy provider (see TMaterialTLS). Empty
// when every encrypted key block's cipher can be run.
std::string CifraIlegivelDaChave(std::string_view bytes) {
    Bio b = Memoria(bytes);
    std::string cifra;
    char* nome = nullptr;
    char* cabecalho = nullptr;
    unsigned char* dados = nullptr;
    long n = 0;
    while (b && cifra.empty() && PEM_read_bio(b.get(), &nome, &cabecalho, &dados, &n) == 1) {
        const std::string_view bloco = nome;
        if (bloco == PEM_STRING_PKCS8) {
            const unsigned char* p = dados;
            if (X509_SIG* sig = d2i_X509_SIG(nullptr, &p, n)) {
                const X509_ALGOR* alg = nullptr;
                X509_SIG_get0(sig, &alg, nullptr);
                cifra = CifraIlegivel(alg);
                X509_SIG_free(sig);
            }
        } else if (bloco.ends_with("PRIVATE KEY") && std::string_view(cabecalho).find("ENCRYPTED") != std::string_view::npos) {
            // "DEK-Info: <cipher>,<iv>": a name OpenSSL does not know, or one it knows but cannot fetch
            EVP_CIPHER_INFO info;
            if (PEM_get_EVP_CIPHER_INFO(cabecalho, &info) != 1) {
                const std::string_view h = cabecalho;
                const auto i = h.find("DEK-Info:");
                cifra = i == std::string_view::npos ? std::string("?")
                                                    : rtl::Trim(h.substr(i + 9, h.find_first_of(",\r\n", i) - i - 9));
            } else if (EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, EVP_CIPHER_get0_name(info.cipher), nullptr))
                EVP_CIPHER_free(c);
            else
                cifra = EVP_CIPHER_get0_name(info.cipher);
        }
        OPENSSL_free(nome);
        OPENSSL_free(cabecalho);
        OPENSSL_free(dados);
        nome = cabecalho = nullptr;
        dados = nullptr;
    }
    ERR_clear_error();
    return cifra;
}

// "<what> é cifrad<a|o> com <cipher>, uma cifra que o OpenSSL não lê"
std::string CifraQueNaoSeLe(const char* cifrado, const std::string& cifra) {
    return std::string(cifrado) + " com " + cifra + ", uma cifra que o OpenSSL não lê";
}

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
    // a cipher that cannot be run fails whatever the password: never told as the password's fault
    const std::string cifra = cifrada ? CifraIlegivelDaChave(bytes) : std::string();
    if (!cifra.empty())
        motivo = CifraQueNaoSeLe("a chave privada é cifrada", cifra);
    else if (cifrada)
        motivo = senha.empty() ? "a chave privada é cifrada, e nenhuma senha foi informada"
                               : "a senha não abre a chave privada";
    else if (bloco)
        motivo = "a chave privada está danificada";
    else
        motivo = "não contém uma chave privada";
    return k;
}

// The certificate as libcurl reads it: one DER certificate, or the first of a PEM chain with the rest of it
// (every further block a certificate, kept in resto), or null with why.
Certificado AbrirCertificado(std::string_view bytes, bool der, Cadeia& resto, std::string& motivo) {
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
    resto.reset(sk_X509_new_null());
    if (!der) {
        while (X509* seguinte = PEM_read_bio_X509(b.get(), nullptr, Senha, &vazia))
            if (!resto || !sk_X509_push(resto.get(), seguinte)) X509_free(seguinte);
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

// The trust anchors as libcurl reads them (a PEM list with a certificate or a revocation list in it), or
// null with why.
Infos AbrirCA(std::string_view bytes, std::string& motivo) {
    Bio b = Memoria(bytes);
    std::string vazia;
    Infos lista(b ? PEM_X509_INFO_read_bio(b.get(), nullptr, Senha, &vazia) : nullptr);
    ERR_clear_error();
    if (!lista) {
        motivo = "um dos certificados está danificado";
        return lista;
    }
    int n = 0;
    for (int i = 0; i < sk_X509_INFO_num(lista.get()); ++i) {
        const X509_INFO* x = sk_X509_INFO_value(lista.get(), i);
        n += (x->x509 != nullptr) + (x->crl != nullptr);
    }
    if (n == 0) {
        motivo = "não contém um certificado em formato PEM";
        lista.reset();
    }
    return lista;
}

// The cipher of the first encrypted part of a PFX that the process's OpenSSL cannot run: an encrypted part,
// or a key bag of a plain part (those inside an encrypted part are out of reach when it cannot be opened);
// empty when none.
std::string CifraIlegivelDoPFX(PKCS12* p12) {
    STACK_OF(PKCS7)* partes = PKCS12_unpack_authsafes(p12);
    std::string cifra;
    for (int i = 0; cifra.empty() && i < sk_PKCS7_num(partes); ++i) {
        PKCS7* p7 = sk_PKCS7_value(partes, i);
        if (OBJ_obj2nid(p7->type) == NID_pkcs7_encrypted) {
            cifra = CifraIlegivel(p7->d.encrypted->enc_data->algorithm);
            continue;
        }
        STACK_OF(PKCS12_SAFEBAG)* sacos = PKCS12_unpack_p7data(p7);
        for (int j = 0; cifra.empty() && j < sk_PKCS12_SAFEBAG_num(sacos); ++j)
            if (const X509_SIG* sig = PKCS12_SAFEBAG_get0_pkcs8(sk_PKCS12_SAFEBAG_value(sacos, j))) {
                const X509_ALGOR* alg = nullptr;
                X509_SIG_get0(sig, &alg, nullptr);
                cifra = CifraIlegivel(alg);
            }
        sk_PKCS12_SAFEBAG_pop_free(sacos, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(partes, PKCS7_free);
    ERR_clear_error();
    return cifra;
}

// The PFX opened as libcurl opens it (with the password, a certificate and its key in it), or empty with
// why.
std::string AbrirPFX(std::string_view bytes, const std::string& senha, Certificado& cert, Chave& chave,
                     Cadeia& resto) {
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
    chave.reset(k);
    cert.reset(x);
    resto.reset(ca ? ca : sk_X509_new_null());
    if (!aberto) {
        if (const std::string cifra = CifraIlegivelDoPFX(p12.get()); !cifra.empty())
            return CifraQueNaoSeLe("o PFX é cifrado", cifra);
        return "o PFX não se abre (uma cifra que o OpenSSL não lê, ou o arquivo danificado)";
    }
    if (!cert) return "o PFX não contém um certificado";
    if (!chave) return "o PFX não contém uma chave privada";
    const bool par = X509_check_private_key(cert.get(), chave.get()) == 1;
    ERR_clear_error();
    return par ? std::string() : "a chave privada do PFX não é a do seu certificado";
}

// An ASN.1 time as the runtime's serial, in UTC; false when it does not read.
bool Momento(const ASN1_TIME* t, rtl::TDateTime& utc) {
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return false;
    rtl::TDateTime dia = 0, hora = 0;
    if (!rtl::TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, dia) ||
        !rtl::TryEncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0, hora))
        return false;
    utc = dia + hora;
    return true;
}

std::string Data(rtl::TDateTime utc) {
    return rtl::FormatDateTime("dd/mm/yyyy", rtl::UTCToLocal(utc), rtl::TFormatSettings{});
}

// "o certificado "<name>" da cadeia": a certificate of the chain sent after the client's, by its subject's
// common name (the whole subject when it has none).
std::string DaCadeia(const X509* x) {
    char nome[256] = {};
    X509_NAME* sujeito = X509_get_subject_name(x);
    if (X509_NAME_get_text_by_NID(sujeito, NID_commonName, nome, sizeof nome) <= 0)
        X509_NAME_oneline(sujeito, nome, sizeof nome);
    return std::string("o certificado \"") + nome + "\" da cadeia";
}

// Why the certificate x (told as qual) is out of its dates now, by the runtime's clock; empty when it is
// valid now.
std::string MotivoValidade(const X509* x, const std::string& qual) {
    const rtl::TDateTime agora = rtl::NowUTC();
    rtl::TDateTime de = 0, ate = 0;
    if (!Momento(X509_get0_notBefore(x), de) || !Momento(X509_get0_notAfter(x), ate))
        return qual + " tem datas de validade que não se leem";
    if (agora < de) return qual + " só vale a partir de " + Data(de);
    if (agora > ate) return qual + " venceu em " + Data(ate);
    return {};
}

// The first certificate out of its dates on the leaf's issuing path through the rest of its chain (the
// leaf's issuer, that one's issuer, and so on, as OpenSSL tells an issuer), told as MotivoValidade tells
// it; empty when each is valid now. Such a one is sent all the same: the PSP may hold a valid copy of it (a
// renewed intermediate); it is the likely cause when the PSP refuses the client certificate. One the leaf
// does not chain to (a spare root of a CA's bundle) is never the cause.
std::string ForaDaValidadeNaCadeia(X509* folha, const STACK_OF(X509) * resto) {
    const int n = resto ? sk_X509_num(resto) : 0;
    X509* atual = folha;
    // each step goes one issuer up: a chain that names its issuers in a ring ends in n steps
    for (int passo = 0; atual && passo < n && X509_check_issued(atual, atual) != X509_V_OK; ++passo) {
        X509* emissor = nullptr;
        for (int i = 0; !emissor && i < n; ++i)
            if (X509* x = sk_X509_value(resto, i); x != atual && X509_check_issued(x, atual) == X509_V_OK)
                emissor = x;
        if (emissor)
            if (std::string m = MotivoValidade(emissor, DaCadeia(emissor)); !m.empty()) return m;
        atual = emissor;
    }
    return {};
}

// A fatal alert the peer sends about the client certificate it was given, in the client's words; null for
// any other alert.
const char* AlertaDeCertificado(int alerta) {
    switch (alerta) {
    case SSL_AD_BAD_CERTIFICATE: return "certificado inválido";
    case SSL_AD_UNSUPPORTED_CERTIFICATE: return "tipo de certificado não aceito";
    case SSL_AD_CERTIFICATE_REVOKED: return "certificado revogado";
    case SSL_AD_CERTIFICATE_EXPIRED: return "certificado fora da validade";
    case SSL_AD_CERTIFICATE_UNKNOWN: return "certificado não aceito";
    case SSL_AD_UNKNOWN_CA: return "emissor desconhecido";
    case SSL_AD_ACCESS_DENIED: return "acesso negado";
    default: return nullptr;
    }
}

// " de "<file>"" for a piece read from a file; empty for a content.
std::string De(const TCredenciaisTLS::Peca& p) { return p.arquivo.empty() ? std::string() : " de \"" + p.arquivo + "\""; }

std::string Falha(const char* oque, const TCredenciaisTLS::Peca& p, const std::string& motivo) {
    return std::string("Erro ao carregar ") + oque + De(p) + ": " + motivo + ".";
}

const char* const kErroChave = "Erro ao carregar Chave Privada";
} // namespace

bool EhPEM(std::string_view bytes) { return bytes.find("-----BEGIN ") != std::string_view::npos; }

struct TMaterialTLS::Impl {
    Infos ca;
    Certificado certificado{nullptr, X509_free};
    Cadeia resto;
    Chave chave{nullptr, EVP_PKEY_free};
    std::string cadeiaForaDaValidade; // ForaDaValidadeNaCadeia of the leaf and the rest of its chain
    bool pedido = false;              // the peer asked for the client certificate (a CertificateRequest)
    int alerta = -1;                  // the fatal alert the peer sent once it asked for it (AoAlertar)

    // Opens the pieces in order, each as libcurl would, then checks the dates of the certificates that
    // opened; why the first one that fails.
    std::string Abrir(const TCredenciaisTLS& c) {
        const struct {
            const char* oque;
            const TCredenciaisTLS::Peca& peca;
        } pecas[] = {{"Certificados de Confiança (CA)", c.ca}, {"PFX", c.pfx}, {"Certificado", c.certificado},
                     {"Chave Privada", c.chave}};
        for (const auto& [oque, p] : pecas)
            if (p.usada && p.bytes.empty() && !p.arquivo.empty()) return Falha(oque, p, "o arquivo está vazio");
        std::string motivo;
        if (c.ca.usada && !(ca = AbrirCA(c.ca.bytes, motivo))) return Falha(pecas[0].oque, c.ca, motivo);
        if (c.pfx.usada) {
            motivo = AbrirPFX(c.pfx.bytes, c.senha, certificado, chave, resto);
            if (motivo.empty()) motivo = MotivoValidade(certificado.get(), "o certificado do PFX");
            cadeiaForaDaValidade = ForaDaValidadeNaCadeia(certificado.get(), resto.get());
            return motivo.empty() ? std::string() : Falha("PFX", c.pfx, motivo);
        }
        if (c.certificado.usada) {
            if (!(certificado = AbrirCertificado(c.certificado.bytes, c.certificado.der, resto, motivo)))
                return Falha("Certificado", c.certificado, motivo);
        }
        if (c.chave.usada) {
            if (!(chave = AbrirChave(c.chave.bytes, c.chave.der, c.senha, motivo)))
                return Falha("Chave Privada", c.chave, motivo);
        } else if (certificado) {
            // no key given: libcurl looks for it in the certificate's text, as PEM
            if (!(chave = AbrirChave(c.certificado.bytes, false, c.senha, motivo)))
                return std::string(kErroChave) +
                       (c.certificado.arquivo.empty() ? " do certificado" : De(c.certificado)) +
                       " (nenhuma foi informada à parte): " + motivo + ".";
        }
        if (certificado && chave) {
            const bool par = X509_check_private_key(certificado.get(), chave.get()) == 1;
            ERR_clear_error();
            if (!par)
                return Falha("Chave Privada", c.chave.usada ? c.chave : c.certificado,
                             "a chave privada não é a do certificado" +
                                 (c.certificado.arquivo.empty() ? std::string(" informado") : De(c.certificado)));
        }
        // what the PSP must refuse: the client certificate out of its dates
        if (certificado && !(motivo = MotivoValidade(certificado.get(), "o certificado")).empty())
            return Falha("Certificado", c.certificado, motivo);
        if (certificado) cadeiaForaDaValidade = ForaDaValidadeNaCadeia(certificado.get(), resto.get());
        return {};
    }
};

TMaterialTLS::TMaterialTLS(const TCredenciaisTLS& c) : d_(std::make_unique<Impl>()) {
    motivo_ = d_->Abrir(c);
    if (!motivo_.empty()) d_ = std::make_unique<Impl>(); // nothing of it is used
}
TMaterialTLS::~TMaterialTLS() = default;

namespace {
// The slot of an SSL_CTX that holds the material applied to it, for AoAlertar.
int IndiceMaterial() {
    static const int indice = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return indice;
}
} // namespace

// OpenSSL's word on the handshake of a connection made of the material: a fatal alert the peer sent (read,
// not one the client sent: both are told as SSL_CB_ALERT) once it asked for the client certificate is
// kept. One before it asked, or the client's own (the peer's certificate refused), says nothing of the
// client certificate.
void TMaterialTLS::AoAlertar(const void* ssl, int onde, int valor) {
    if ((onde & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (valor >> 8) != SSL3_AL_FATAL) return;
    const SSL_CTX* ctx = SSL_get_SSL_CTX(static_cast<const SSL*>(ssl));
    auto* d = static_cast<Impl*>(ctx ? SSL_CTX_get_ex_data(ctx, IndiceMaterial()) : nullptr);
    if (d && d->pedido) d->alerta = valor & 0xff;
}

std::string TMaterialTLS::Recusa() const {
    const char* porque = TemCertificado() ? AlertaDeCertificado(d_->alerta) : nullptr;
    if (!porque) return {};
    std::string m = std::string("O PSP recusou o certificado de cliente (") + porque + ")";
    if (!d_->cadeiaForaDaValidade.empty()) m += "; causa provável: " + d_->cadeiaForaDaValidade;
    return m + ".";
}

bool TMaterialTLS::TemCA() const { return d_->ca != nullptr; }
bool TMaterialTLS::TemCertificado() const { return d_->certificado && d_->chave; }

bool TMaterialTLS::Aplicar(void* sslCtx) const {
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    bool ok = true;
    if (d_->ca) {
        // added to the store libcurl set up (the system's folder of anchors stays in it, as it did)
        X509_STORE* store = SSL_CTX_get_cert_store(ctx);
        for (int i = 0; ok && i < sk_X509_INFO_num(d_->ca.get()); ++i) {
            const X509_INFO* x = sk_X509_INFO_value(d_->ca.get(), i);
            ok = (!x->x509 || X509_STORE_add_cert(store, x->x509) == 1) && (!x->crl || X509_STORE_add_crl(store, x->crl) == 1);
        }
    }
    // the certificate with the rest of its chain, each one as given: OpenSSL sends a chain set as it is,
    // building none of its own from the store
    if (ok && TemCertificado())
        ok = SSL_CTX_use_certificate(ctx, d_->certificado.get()) == 1 && SSL_CTX_set1_chain(ctx, d_->resto.get()) == 1 &&
             SSL_CTX_use_PrivateKey(ctx, d_->chave.get()) == 1 && SSL_CTX_check_private_key(ctx) == 1;
    // the peer's refusal of the certificate, for Recusa: OpenSSL calls the certificate callback of a client
    // when the peer asked for its certificate (TLS 1.2 and 1.3 alike), and the information callback with
    // each alert
    if (ok && TemCertificado()) {
        d_->pedido = false;
        d_->alerta = -1;
        ok = IndiceMaterial() >= 0 && SSL_CTX_set_ex_data(ctx, IndiceMaterial(), d_.get()) == 1;
        SSL_CTX_set_cert_cb(
            ctx,
            [](SSL*, void* d) {
                static_cast<Impl*>(d)->pedido = true;
                return 1;
            },
            d_.get());
        SSL_CTX_set_info_callback(ctx, [](const SSL* s, int onde, int valor) { AoAlertar(s, onde, valor); });
    }
    ERR_clear_error();
    return ok;
}

std::string MotivoCredenciaisTLS(const TCredenciaisTLS& c) { return TMaterialTLS(c).Motivo(); }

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
