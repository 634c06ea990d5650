#pragma once
// Private-key loading, certificate signing requests, and the check of a request's TLS client material, over
// OpenSSL.
#include <memory>
#include <string>
#include <string_view>

namespace pixpack {

// Whether bytes of TLS material are PEM text (a block's header in them); else they are taken as DER.
bool EhPEM(std::string_view bytes);

// The TLS material of one request as it was given: the trust anchors, then a PFX, or a certificate (a PEM
// chain or one DER certificate) with its private key (PEM, encrypted or not, or DER), and the password that
// opens the PFX or the key.
struct TCredenciaisTLS {
    struct Peca {
        bool usada = false;    // given for this request
        std::string_view bytes; // its bytes
        bool der = false;      // DER, else PEM (the trust anchors are always PEM)
        std::string arquivo;   // the file the bytes were read from; empty for a content given as such
    };
    Peca ca, pfx, certificado, chave;
    std::string senha;
};

// The material opened once, by OpenSSL, into the objects the connection uses: the client certificate, the
// rest of its chain and its key, and the trust anchors. Motivo says why it did not open, in Portuguese,
// before anything is sent; empty when every piece opened:
//  - the trust anchors as a PEM list that holds a certificate (or a revocation list);
//  - the PFX with the password, holding a certificate and its key;
//  - the certificate, with the rest of its chain where it is PEM;
//  - the key with the password, or, when none is given beside a certificate, from the certificate's own
//    PEM text. It must be the certificate's.
//  - the client certificate must be valid now (the runtime's clock, rtl::NowUTC), as the PSP checks it.
//    The rest of its chain is sent whole whatever its dates (a CA's bundle with an old root in it, an
//    expired copy of an intermediate the PSP holds renewed): the PSP judges it, and Recusa names one out
//    of its dates on the leaf's issuing path when the PSP refuses the certificate.
// The text is "Erro ao carregar <Certificados de Confiança (CA)|PFX|Certificado|Chave Privada>[ de
// "<file>"]: <why>.": "o arquivo está vazio", "a senha não abre o PFX", "não contém uma chave privada",
// "a chave privada não é a do certificado de "<file>"", "o certificado venceu em dd/mm/yyyy", "o
// certificado só vale a partir de dd/mm/yyyy", "a chave privada é cifrada com DES-CBC, uma cifra que o
// OpenSSL não lê" (the date in local time)...
// A cipher of OpenSSL 3's legacy provider (DES, RC2, the PBES1 schemes) is read only where the process
// itself loaded that provider: the module is a guest in its host's process and never loads it.
class TMaterialTLS {
public:
    explicit TMaterialTLS(const TCredenciaisTLS& c);
    ~TMaterialTLS();
    TMaterialTLS(const TMaterialTLS&) = delete;
    TMaterialTLS& operator=(const TMaterialTLS&) = delete;

    const std::string& Motivo() const { return motivo_; }
    bool TemCA() const;           // trust anchors were given (and opened)
    bool TemCertificado() const;  // a client certificate with its key (from the PFX or given apart)
    // Hands the objects to an OpenSSL SSL_CTX (libcurl's, from CURLOPT_SSL_CTX_FUNCTION): the trust
    // anchors added to its store, the certificate, its chain and its key set, and the handshake watched for
    // the peer's refusal of the certificate (Recusa). False when OpenSSL refuses one (the error queue left
    // empty).
    bool Aplicar(void* sslCtx) const;
    // After a connection made with Aplicar failed: why the peer refused the client certificate in the
    // handshake (the fatal alert it sent about it once it asked for it), "O PSP recusou o certificado de
    // cliente (<the alert>)[; causa provável: o certificado "<name>" da cadeia venceu em dd/mm/yyyy].".
    // Empty when no certificate was presented, or the peer said nothing of it: an alert it sent before it
    // asked for the certificate, or the client's own refusal of the peer (its certificate not trusted or
    // out of its dates), is the transport's to tell.
    std::string Recusa() const;

private:
    static void AoAlertar(const void* ssl, int onde, int valor);
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string motivo_;
};

// TMaterialTLS(c).Motivo().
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
