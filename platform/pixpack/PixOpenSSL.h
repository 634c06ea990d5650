#pragma once
// Private-key loading, certificate signing requests, and the check of a request's TLS client material, over
// OpenSSL.
#include <memory>
#include <string>
#include <string_view>

namespace pixpack {

// Whether bytes of TLS material are PEM text (a block's header in them); else they are taken as DER.
bool EhPEM(std::string_view bytes);

// The TLS material of one request as libcurl (over OpenSSL) takes it from memory: the trust anchors, then a
// PFX, or a certificate (a PEM chain or one DER certificate) with its private key (PEM, encrypted or not,
// or DER), and the password that opens the PFX or the key.
struct TCredenciaisTLS {
    struct Peca {
        bool usada = false;    // given for this request
        std::string_view bytes; // what libcurl gets
        bool der = false;      // DER, else PEM (the trust anchors are always PEM)
        std::string arquivo;   // the file the bytes were read from; empty for a content given as such
    };
    Peca ca, pfx, certificado, chave;
    std::string senha;
};
// Why the material would not open where libcurl opens it, told before anything is sent; empty when each
// piece opens. Each piece is opened with OpenSSL as libcurl opens it: the trust anchors as a PEM list that
// holds a certificate (or a revocation list); the PFX with the password, holding a certificate and its key;
// the certificate, with the rest of its chain where it is PEM; the key with the password, or, when none is
// given beside a certificate, from the certificate's own PEM text, as libcurl looks for it there. The key
// must be the certificate's (libcurl refuses any other). The text is "Erro ao carregar <Certificados de
// Confiança (CA)|PFX|Certificado|Chave Privada>[ de "<file>"]: <why>." in Portuguese: "o arquivo está
// vazio", "a senha não abre o PFX", "não contém uma chave privada", "a chave privada não é a do
// certificado de "<file>"", ...
std::string MotivoCredenciaisTLS(const TCredenciaisTLS& c);

enum TOpenSSLCredential { crePrivKey, crePubKey, creCertificate, crePFX, crePFXPassword };
enum TOpenSSLAlgorithm { algSHA256, algSHA512 };

class TOpenSSLUtils {
public:
    TOpenSSLUtils();
    ~TOpenSSLUtils();
    TOpenSSLUtils(const TOpenSSLUtils&) = delete;
    TOpenSSLUtils& operator=(const TOpenSSLUtils&) = delete;

    // The key file is read by the file unit (a regular file of at most rtl::kCredentialFileLimit bytes; a
    // FIFO refused at once) and its bytes (PEM, encrypted or not, or DER) opened as MotivoCredenciaisTLS
    // opens a key. EPixException "Erro ao carregar Chave Privada: <the unit's message>" when it cannot be
    // read, else that check's text when it holds no key the password opens (naming the file; from a
    // string, without a file).
    void LoadPrivateKeyFromFile(const std::string& path, const std::string& password = {});
    void LoadPrivateKeyFromString(const std::string& pem, const std::string& password = {});
    bool HasPrivateKey() const;
    // The loaded key as PEM (PKCS#8, unencrypted); empty when none.
    std::string PrivateKeyAsString() const;
    // A PEM certificate signing request signed with the loaded key (a new RSA 2048 key is generated when
    // none is loaded). Empty fields are left out of the subject.
    std::string CreateCertificateSignRequest(const std::string& CN, const std::string& O, const std::string& OU,
                                             const std::string& L, const std::string& ST, const std::string& C,
                                             const std::string& EMail, TOpenSSLAlgorithm alg);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace pixpack
