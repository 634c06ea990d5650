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

    // The key file is read by the file unit (a regular file of at most rtl::kCredentialFileLimit bytes; a
    // FIFO refused at once) and its PEM text handed to OpenSSL. EPixException "Erro ao carregar Chave
    // Privada: <why>" naming the file when it cannot be read or holds no key the password opens; from a
    // string, "Erro ao carregar Chave Privada".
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
