#include "platform/pixpack/PixOpenSSL.h"

#include "platform/pixpack/PixUtil.h"
#include "platform/rtl/Files.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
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

const char* const kErroChave = "Erro ao carregar Chave Privada";

// The key in PEM text (encrypted with the password or not); null when it holds none the password opens.
EVP_PKEY* LerChave(const std::string& pem, const std::string& password) {
    Bio b(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    std::string pw = password;
    EVP_PKEY* k = b ? PEM_read_bio_PrivateKey(b.get(), nullptr, Senha, &pw) : nullptr;
    OPENSSL_cleanse(pw.data(), pw.size());
    ERR_clear_error();
    return k;
}
} // namespace

TOpenSSLUtils::TOpenSSLUtils() : d_(std::make_unique<Impl>()) {}
TOpenSSLUtils::~TOpenSSLUtils() = default;

void TOpenSSLUtils::LoadPrivateKeyFromFile(const std::string& path, const std::string& password) {
    // Read by the file unit (a regular file, bounded, a FIFO refused at once) and handed to OpenSSL as
    // bytes: OpenSSL never opens the path.
    std::string pem;
    try {
        pem = rtl::ReadCredentialFile(path);
    } catch (const rtl::EInOutError& e) {
        throw EPixException(std::string(kErroChave) + ": " + e.Message);
    }
    EVP_PKEY* k = LerChave(pem, password);
    OPENSSL_cleanse(pem.data(), pem.size());
    if (!k)
        throw EPixException(std::string(kErroChave) + ": o arquivo \"" + path +
                            "\" não tem uma chave privada em formato PEM, ou a senha informada não a abre.");
    d_->Set(k);
}

void TOpenSSLUtils::LoadPrivateKeyFromString(const std::string& pem, const std::string& password) {
    EVP_PKEY* k = LerChave(pem, password);
    if (!k)
        throw EPixException(kErroChave);
    d_->Set(k);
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
