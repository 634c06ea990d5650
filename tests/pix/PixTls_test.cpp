// TLS of the PIX client against a local HTTPS server on 127.0.0.1 with certificates made here: the peer is
// always verified, and client certificates and keys given as contents are read exactly as files are
// (chains, EC keys after a parameters block, encrypted PKCS#8 keys, text around the PEM blocks).
#include "pix/PixCDLoc.h"

#include "tests/pix/PixTestServer.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace pix;

namespace {

std::string Pem(X509* x) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    char* p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    std::string r(p, static_cast<std::size_t>(n));
    BIO_free(b);
    return r;
}

template <class F> std::string PemDe(F escrever) {
    BIO* b = BIO_new(BIO_s_mem());
    escrever(b);
    char* p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    std::string r(p, static_cast<std::size_t>(n));
    BIO_free(b);
    return r;
}

// A certificate for key k, named cn, signed by the issuer (itself when none).
X509* Emitir(const char* cn, EVP_PKEY* k, X509* emissor, EVP_PKEY* chaveEmissor, bool ca) {
    static long serie = 100;
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), ++serie);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, k);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(x, X509_get_subject_name(emissor ? emissor : x));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, emissor ? emissor : x, x, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
    X509_sign(x, chaveEmissor ? chaveEmissor : k, EVP_sha256());
    return x;
}

// Root, intermediate and two client certificates (RSA and EC) issued by the intermediate; the server
// trusts only the root, so a client must send the intermediate along.
struct Cadeia {
    std::string raiz = ::testing::TempDir() + "pixtls_raiz_" + std::to_string(getpid()) + ".pem";
    std::string folhaRsa, chaveRsa, folhaEc, chaveEc, intermediaria;
    std::string arqFolha = ::testing::TempDir() + "pixtls_folha_" + std::to_string(getpid()) + ".pem";
    std::string arqChave = ::testing::TempDir() + "pixtls_chave_" + std::to_string(getpid()) + ".pem";
    Cadeia() {
        EVP_PKEY* kr = EVP_RSA_gen(2048);
        EVP_PKEY* ki = EVP_RSA_gen(2048);
        EVP_PKEY* kf = EVP_RSA_gen(2048);
        EVP_PKEY* ke = EVP_EC_gen("P-256");
        X509* r = Emitir("Raiz de teste", kr, nullptr, nullptr, true);
        X509* i = Emitir("Intermediaria de teste", ki, r, kr, true);
        X509* f = Emitir("cliente-rsa", kf, i, ki, false);
        X509* e = Emitir("cliente-ec", ke, i, ki, false);
        std::ofstream(raiz) << Pem(r);
        intermediaria = Pem(i);
        folhaRsa = Pem(f);
        folhaEc = Pem(e);
        chaveRsa = PemDe([&](BIO* b) { PEM_write_bio_PrivateKey(b, kf, nullptr, nullptr, 0, nullptr, nullptr); });
        // "EC PARAMETERS" block before a traditional "EC PRIVATE KEY"
        chaveEc = PemDe([&](BIO* b) {
            PEM_write_bio_Parameters(b, ke);
            PEM_write_bio_PrivateKey_traditional(b, ke, nullptr, nullptr, 0, nullptr, nullptr);
        });
        senhaPkcs8 = PemDe([&](BIO* b) {
            PEM_write_bio_PKCS8PrivateKey(b, kf, EVP_aes_256_cbc(), nullptr, 0, nullptr, const_cast<char*>("s3nh@"));
        });
        std::ofstream(arqFolha) << folhaRsa << intermediaria;
        std::ofstream(arqChave) << chaveRsa;
        STACK_OF(X509)* cadeia = sk_X509_new_null();
        sk_X509_push(cadeia, i);
        PKCS12* p12 = PKCS12_create("s3nh@", "cliente", kf, f, cadeia, 0, 0, 0, 0, 0);
        pfx = PemDe([&](BIO* b) { i2d_PKCS12_bio(b, p12); });
        PKCS12_free(p12);
        sk_X509_free(cadeia);
        folhaDer = PemDe([&](BIO* b) { i2d_X509_bio(b, f); });
        chaveDer = PemDe([&](BIO* b) { i2d_PrivateKey_bio(b, kf); });
        senhaTradicional = PemDe([&](BIO* b) {
            PEM_write_bio_PrivateKey_traditional(b, kf, EVP_aes_128_cbc(), nullptr, 0, nullptr,
                                                 const_cast<char*>("s3nh@"));
        });
        for (X509* x : {r, i, f, e})
            X509_free(x);
        for (EVP_PKEY* k : {kr, ki, kf, ke})
            EVP_PKEY_free(k);
    }
    ~Cadeia() {
        for (const auto& a : {raiz, arqFolha, arqChave})
            std::remove(a.c_str());
    }
    std::string senhaPkcs8; // the RSA client key, PKCS#8 encrypted with "s3nh@"
    std::string senhaTradicional; // the same in the traditional form ("Proc-Type: 4,ENCRYPTED")
    std::string pfx;        // the RSA client key, its certificate and the intermediate, with "s3nh@"
    std::string folhaDer, chaveDer; // the RSA client certificate and key in DER
};

// Files made for a test, removed at its end.
struct Arquivos {
    std::vector<std::string> nomes;
    std::string operator()(const std::string& nome, const std::string& bytes) {
        nomes.push_back(::testing::TempDir() + "pixtls_" + nome + "_" + std::to_string(getpid()));
        std::ofstream(nomes.back(), std::ios::binary) << bytes;
        return nomes.back();
    }
    ~Arquivos() {
        for (const auto& n : nomes)
            std::remove(n.c_str());
    }
};

class TPSPTls : public TPSPCertificate {
public:
    std::string base;
    std::string ObterURLAmbiente(TPixCDAmbienteLoc) override { return base; }
};

struct Servidor {
    httplib::SSLServer svr;
    std::thread th;
    int port;
    explicit Servidor(const char* caClientes)
        : svr(CertificadoTeste::Servidor().cert.c_str(), CertificadoTeste::Servidor().key.c_str(), caClientes) {
        svr.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("seguro", "text/plain"); });
        port = svr.bind_to_any_port("127.0.0.1");
        th = std::thread([this] { svr.listen_after_bind(); });
        while (!svr.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Servidor() {
        svr.stop();
        th.join();
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port); }
};

struct Tls : ::testing::Test {
    static inline Cadeia* c = nullptr;
    static void SetUpTestSuite() { c = new Cadeia; }
    static void TearDownTestSuite() {
        delete c;
        c = nullptr;
    }
};

} // namespace

TEST_F(Tls, UnknownPeerIsRefusedAndATrustedOneAccepted) {
    Servidor s(nullptr);
    pixpack::THTTPSend h;
    EXPECT_FALSE(h.HTTPMethod("GET", s.Url() + "/ok"));
    EXPECT_EQ(h.ResultCode, 0);
    EXPECT_FALSE(h.LastError.empty());
    h.CAFile = PixTestServer::CAFile();
    ASSERT_TRUE(h.HTTPMethod("GET", s.Url() + "/ok")) << h.LastError;
    EXPECT_EQ(h.ResultCode, 200);
    EXPECT_EQ(h.OutputStream, "seguro");
}

TEST_F(Tls, ClientCertificateAndKeyContentsReadAsFilesAre) {
    Servidor s(c->raiz.c_str());
    TPixCDLoc cli;
    TPSPTls psp;
    psp.base = s.Url();
    psp.Http.CAFile = PixTestServer::CAFile();
    cli.SetPSP(&psp);
    std::string resp;
    int code = 0;
    EXPECT_FALSE(psp.TransmitirHttp("GET", s.Url() + "/ok", resp, code)); // the server requires a certificate

    const std::string texto = "Bag Attributes\n    localKeyID: 01 00 00 00\nsubject=/CN=cliente\n";
    struct Caso {
        const char* nome;
        std::string cert, chave, senha;
        bool aceito;
    } casos[] = {
        {"chain with leading text", texto + c->folhaRsa + c->intermediaria, texto + c->chaveRsa, "", true},
        {"leaf without its intermediate", c->folhaRsa, c->chaveRsa, "", false},
        {"EC key after its parameters block", c->folhaEc + c->intermediaria, c->chaveEc, "", true},
        {"encrypted PKCS#8 key with its password", c->folhaRsa + c->intermediaria, c->senhaPkcs8, "s3nh@", true},
        {"encrypted PKCS#8 key, wrong password", c->folhaRsa + c->intermediaria, c->senhaPkcs8, "errada", false},
    };
    for (const auto& k : casos) {
        psp.SetCertificado(k.cert);
        psp.SetChavePrivada(k.chave);
        psp.SetSenhaPFX(k.senha);
        psp.LimparHTTP();
        EXPECT_EQ(psp.TransmitirHttp("GET", s.Url() + "/ok", resp, code), k.aceito) << k.nome << ": " << psp.Http.LastError;
        EXPECT_EQ(resp, k.aceito ? "seguro" : "") << k.nome;
    }

    psp.SetArquivoCertificado(c->arqFolha);
    psp.SetArquivoChavePrivada(c->arqChave);
    psp.SetSenhaPFX("");
    psp.LimparHTTP();
    ASSERT_TRUE(psp.TransmitirHttp("GET", s.Url() + "/ok", resp, code)) << psp.Http.LastError;
    EXPECT_EQ(code, 200);
}

// Files of TLS material are read by the file unit and handed to libcurl as bytes: one that cannot be read
// fails the request before anything is sent, saying which material, which file and why; a FIFO named as
// any of them is refused at once, never waited on.
TEST_F(Tls, TlsFilesThatCannotBeReadAreToldBeforeAnythingIsSent) {
    Servidor s(c->raiz.c_str());
    const FifoArmadilha fifo(::testing::TempDir() + "pixtls_fifo_" + std::to_string(getpid()) + ".pem");
    const std::string falta = ::testing::TempDir() + "pixtls_falta_" + std::to_string(getpid()) + ".pem";
    const std::string lido = ": Não foi possível ler o arquivo \"";
    const std::string comoFifo = "\": é um FIFO, não um arquivo comum.";
    const struct {
        const char* nome;
        std::string ca, cert, chave, erro;
    } casos[] = {
        {"key is a FIFO", PixTestServer::CAFile(), c->arqFolha, fifo.Caminho(),
         "Erro ao carregar Chave Privada" + lido + fifo.Caminho() + comoFifo},
        {"key missing", PixTestServer::CAFile(), c->arqFolha, falta,
         "Erro ao carregar Chave Privada" + lido + falta + "\": o arquivo ou a pasta não existe."},
        {"certificate is a FIFO", PixTestServer::CAFile(), fifo.Caminho(), c->arqChave,
         "Erro ao carregar Certificado" + lido + fifo.Caminho() + comoFifo},
        {"trust anchors are a FIFO", fifo.Caminho(), c->arqFolha, c->arqChave,
         "Erro ao carregar Certificados de Confiança (CA)" + lido + fifo.Caminho() + comoFifo},
        {"all read", PixTestServer::CAFile(), c->arqFolha, c->arqChave, ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        pixpack::THTTPSend h;
        h.CAFile = k.ca;
        h.CertificateFile = k.cert;
        h.PrivateKeyFile = k.chave;
        EXPECT_EQ(h.HTTPMethod("GET", s.Url() + "/ok"), k.erro.empty());
        EXPECT_EQ(h.LastError, k.erro);
        EXPECT_EQ(h.OutputStream, k.erro.empty() ? "seguro" : "");
    }
    EXPECT_FALSE(fifo.Esperou());
}

// Every piece of TLS material is opened with OpenSSL as libcurl will open it before anything is sent: a PFX
// the password does not open, a key file of 0 bytes, an empty CA file, a certificate named as the key, a key
// of another certificate... fail the request naming the file and why, in Portuguese, and no connection
// reaches the PSP; material that opens is sent and accepted.
TEST_F(Tls, TlsMaterialIsOpenedBeforeAnyConnectionAndToldInPortuguese) {
    Arquivos arq;
    const std::string pfx = arq("pfx", c->pfx), vazio = arq("vazio", ""), folha = c->arqFolha, chave = c->arqChave;
    const std::string cifrada = arq("cifrada", c->senhaPkcs8), tradicional = arq("tradicional", c->senhaTradicional);
    const std::string folhaEc = arq("folhaec", c->folhaEc + c->intermediaria);
    const std::string folhaDer = arq("folhader", c->folhaDer), chaveDer = arq("chaveder", c->chaveDer);
    const std::string juntos = arq("juntos", c->folhaRsa + c->intermediaria + c->chaveRsa);
    const std::string trocados = arq("trocados", c->folhaEc + c->intermediaria + c->chaveRsa);
    const std::string quebrada = arq("quebrada", c->folhaRsa + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    const std::string ca = PixTestServer::CAFile();
    const std::string de = "Erro ao carregar ";
    auto em = [](const std::string& a) { return " de \"" + a + "\": "; };
    const struct {
        const char* nome;
        std::string ca, pfx, cert, chave, senha, erro; // no error: the material is sent and accepted
    } casos[] = {
        {"PFX, wrong password", ca, pfx, "", "", "errada", de + "PFX" + em(pfx) + "a senha não abre o PFX."},
        {"PFX, no password", ca, pfx, "", "", "", de + "PFX" + em(pfx) + "o PFX pede uma senha, e nenhuma foi informada."},
        {"a certificate named as the PFX", ca, folha, "", "", "s3nh@", de + "PFX" + em(folha) + "não é um PFX (PKCS#12)."},
        {"PFX with its password", ca, pfx, "", "", "s3nh@", ""},
        {"key file of 0 bytes", ca, "", folha, vazio, "", de + "Chave Privada" + em(vazio) + "o arquivo está vazio."},
        {"the certificate named as the key", ca, "", folha, folha, "",
         de + "Chave Privada" + em(folha) + "não contém uma chave privada."},
        {"the key named as the certificate", ca, "", chave, chave, "",
         de + "Certificado" + em(chave) + "não contém um certificado."},
        {"encrypted key, wrong password", ca, "", folha, cifrada, "errada",
         de + "Chave Privada" + em(cifrada) + "a senha não abre a chave privada."},
        {"encrypted key, no password", ca, "", folha, tradicional, "",
         de + "Chave Privada" + em(tradicional) + "a chave privada é cifrada, e nenhuma senha foi informada."},
        {"encrypted key with its password", ca, "", folha, tradicional, "s3nh@", ""},
        {"the key of another certificate", ca, "", folhaEc, chave, "",
         de + "Chave Privada" + em(chave) + "a chave privada não é a do certificado de \"" + folhaEc + "\"."},
        {"no key, none in the certificate", ca, "", folha, "", "",
         de + "Chave Privada de \"" + folha + "\" (nenhuma foi informada à parte): não contém uma chave privada."},
        {"no key, the certificate's file holds it", ca, "", juntos, "", "", ""},
        {"no key, the certificate's file holds another", ca, "", trocados, "", "",
         de + "Chave Privada" + em(trocados) + "a chave privada não é a do certificado de \"" + trocados + "\"."},
        {"certificate and key in DER", ca, "", folhaDer, chaveDer, "", ""}, // the leaf alone: refused by the PSP
        {"a damaged block in the chain", ca, "", quebrada, chave, "",
         de + "Certificado" + em(quebrada) + "a cadeia de certificados está danificada depois do primeiro."},
        {"empty CA file", vazio, "", folha, chave, "",
         de + "Certificados de Confiança (CA)" + em(vazio) + "o arquivo está vazio."},
        {"a key named as the CA file", chave, "", folha, chave, "",
         de + "Certificados de Confiança (CA)" + em(chave) + "não contém um certificado em formato PEM."},
    };
    ScriptedServer psp; // counts every connection, TLS or not
    Servidor s(c->raiz.c_str());
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        auto pedir = [&](const std::string& base, int espera) {
            pixpack::THTTPSend h;
            h.CAFile = k.ca;
            h.PFXfile = k.pfx;
            h.CertificateFile = k.cert;
            h.PrivateKeyFile = k.chave;
            h.KeyPassword = k.senha;
            h.ConnectTimeout = espera;
            const bool ok = h.HTTPMethod("GET", base + "/ok");
            return std::pair{ok ? h.OutputStream : std::string(), h.LastError};
        };
        const int antes = psp.Conexoes();
        const auto [corpo, erro] = pedir("https://127.0.0.1:" + std::to_string(psp.port), 500);
        if (!k.erro.empty()) {
            EXPECT_EQ(erro, k.erro);
            EXPECT_EQ(psp.Conexoes(), antes) << "a connection was opened";
            continue;
        }
        EXPECT_EQ(psp.Conexoes(), antes + 1) << erro;
        const bool soFolha = k.cert == folhaDer; // DER holds one certificate: the intermediate is missing
        EXPECT_EQ(pedir(s.Url(), 0).first, soFolha ? "" : "seguro");
    }

    // The PSP's road, from files and from contents alike: the transport's reason, no connection.
    TPixCDLoc cli;
    TPSPTls p;
    p.base = "https://127.0.0.1:" + std::to_string(psp.port);
    p.Http.CAFile = ca;
    cli.SetPSP(&p);
    const int antes = psp.Conexoes();
    std::string resp;
    int code = 0;
    p.SetSenhaPFX("errada");
    for (const bool arquivo : {true, false}) {
        arquivo ? p.SetArquivoPFX(pfx) : p.SetPFX(c->pfx);
        p.LimparHTTP();
        EXPECT_FALSE(p.TransmitirHttp("GET", p.base + "/ok", resp, code));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(p.ErroTransporte(), de + "PFX" + (arquivo ? em(pfx) : std::string(": ")) + "a senha não abre o PFX.");
    }
    p.SetArquivoPFX("");
    p.SetCertificado(c->folhaRsa);
    p.SetArquivoChavePrivada(vazio);
    p.LimparHTTP();
    EXPECT_FALSE(p.TransmitirHttp("GET", p.base + "/ok", resp, code));
    EXPECT_EQ(p.ErroTransporte(), de + "Chave Privada" + em(vazio) + "o arquivo está vazio.");
    EXPECT_EQ(psp.Conexoes(), antes);
}
