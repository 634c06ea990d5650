#pragma once
// Private-key loading and certificate signing requests over OpenSSL.
#include <memory>
#include <string>

namespace pixpack {

enum TOpenSSLCredential { crePrivKey, crePubKey, creCertificate, crePFX, crePFXPassword };
enum TOpenSSLAlgorithm { algSHA256, algSHA512 };

class TOpenSSLUtils {
public:
    TOpenSSLUtils();
    ~TOpenSSLUtils();
    TOpenSSLUtils(const TOpenSSLUtils&) = delete;
    TOpenSSLUtils& operator=(const TOpenSSLUtils&) = delete;

    // Raise EPixException "Erro ao carregar Chave Privada" when the key cannot be read.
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
