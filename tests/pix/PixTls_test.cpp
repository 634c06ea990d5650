// TLS of the PIX client against a local HTTPS server on 127.0.0.1 with certificates made here: the peer is
// always verified, and client certificates and keys given as contents are read exactly as files are
// (chains, EC keys after a parameters block, encrypted PKCS#8 keys, text around the PEM blocks); material
// the PSP must refuse (the client certificate out of its dates) or OpenSSL cannot read (legacy ciphers) is
// told before any connection, the rest of the chain is the PSP's to judge, and its refusal is told.
#include "pix/PixCDLoc.h"
#include "pix/UPixLocation.h"
#include "platform/pixpack/PixOpenSSL.h"
#include "platform/rtl/DateTime.h"

#include "tests/pix/PixTestServer.h"
#include "tests/pix/PixTlsCurl.h"
#include "tests/pix/TituloTeste.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace pix;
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

// A certificate for key k, named cn, signed by the issuer (itself when none); valid from a minute ago for an
// hour, or between the UTC times given ("YYYYMMDDHHMMSSZ"); a server's for the address ip where one is given.
X509* Emitir(const char* cn, EVP_PKEY* k, X509* emissor, EVP_PKEY* chaveEmissor, bool ca,
             const char* de = nullptr, const char* ate = nullptr, const char* ip = nullptr) {
    static long serie = 100;
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), ++serie);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    if (de) ASN1_TIME_set_string_X509(X509_getm_notBefore(x), de);
    if (ate) ASN1_TIME_set_string_X509(X509_getm_notAfter(x), ate);
    X509_set_pubkey(x, k);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(x, X509_get_subject_name(emissor ? emissor : x));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, emissor ? emissor : x, x, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
    if (ip) {
        e = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, (std::string("IP:") + ip).c_str());
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    }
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
        // a PFX of the RSA client key with "s3nh@": the leaf and the rest of its chain
        auto pfxDe = [&](X509* folha, std::initializer_list<X509*> resto) {
            STACK_OF(X509)* cadeia = sk_X509_new_null();
            for (X509* x : resto)
                sk_X509_push(cadeia, x);
            PKCS12* p12 = PKCS12_create("s3nh@", "cliente", kf, folha, cadeia, 0, 0, 0, 0, 0);
            std::string der = PemDe([&](BIO* b) { i2d_PKCS12_bio(b, p12); });
            PKCS12_free(p12);
            sk_X509_free(cadeia);
            return der;
        };
        pfx = pfxDe(f, {i});
        raizPem = Pem(r);
        // a CA's bundle of old kept a root out of its dates; a copy of the intermediate (its name and key)
        // that went out of its dates when the CA renewed it
        X509* rv = Emitir("Raiz antiga", kr, nullptr, nullptr, true, "20150101120000Z", "20250101120000Z");
        raizVencida = Pem(rv);
        pfxRaizVencida = pfxDe(f, {i, rv});
        X509_free(rv);
        X509* crv = Emitir("Raiz de teste", kr, nullptr, nullptr, true, "20150101120000Z", "20250202120000Z");
        copiaRaizVencida = Pem(crv);
        X509_free(crv);
        X509* cv = Emitir("Intermediaria de teste", ki, r, kr, true, "20240101120000Z", "20250312120000Z");
        copiaVencida = Pem(cv);
        X509_free(cv);
        folhaDer = PemDe([&](BIO* b) { i2d_X509_bio(b, f); });
        chaveDer = PemDe([&](BIO* b) { i2d_PrivateKey_bio(b, kf); });
        senhaTradicional = PemDe([&](BIO* b) {
            PEM_write_bio_PrivateKey_traditional(b, kf, EVP_aes_128_cbc(), nullptr, 0, nullptr,
                                                 const_cast<char*>("s3nh@"));
        });
        // Dated certificates of the RSA client key, read against a clock set to 01/06/2026
        auto emitir = [&](const char* cn, X509* emissor, EVP_PKEY* ke_, const char* de, const char* ate) {
            X509* x = Emitir(cn, kf, emissor, ke_, false, de, ate);
            std::string pem = Pem(x);
            X509_free(x);
            return pem;
        };
        X509* id = Emitir("Intermediaria datada", ki, r, kr, true, "20250101120000Z", "20300101120000Z");
        interDatada = Pem(id);
        vencida = emitir("cliente-vencido", id, ki, "20260101120000Z", "20260312120000Z");
        madrugada = emitir("cliente-vencido-de-madrugada", id, ki, "20260101120000Z", "20260312010000Z");
        futura = emitir("cliente-futuro", id, ki, "20260901120000Z", "20270901120000Z");
        datada = emitir("cliente-datado", id, ki, "20260101120000Z", "20270101120000Z");
        X509* iv = Emitir("Intermediaria vencida", ki, r, kr, true, "20250101120000Z", "20260312120000Z");
        interVencida = Pem(iv);
        daVencida = emitir("cliente-da-vencida", iv, ki, "20260101120000Z", "20270101120000Z");
        X509_free(iv);
        pfxVencido = pfxDe(LerCertificado(vencida).get(), {id});
        pfxFuturo = pfxDe(LerCertificado(futura).get(), {id});
        X509_free(id);
        // a password with a NUL byte in it: read by its length, never as a C string
        chaveSenhaNul = PemDe([&](BIO* b) {
            PEM_write_bio_PKCS8PrivateKey(b, kf, EVP_aes_256_cbc(), const_cast<char*>(kSenhaNul.data()),
                                          static_cast<int>(kSenhaNul.size()), nullptr, nullptr);
        });
        // PSP certificates for 127.0.0.1 the client refuses: one of a CA it does not trust (a TLS-inspecting
        // proxy's, a homologation host's private CA), and one of the CA it trusts out of its dates
        EVP_PKEY* kp = EVP_EC_gen("P-256");
        std::ofstream(pspChave) << PemDe(
            [&](BIO* b) { PEM_write_bio_PrivateKey(b, kp, nullptr, nullptr, 0, nullptr, nullptr); });
        X509* ac = Emitir("AC de inspecao", kp, nullptr, nullptr, true);
        X509* inspecionado = Emitir("psp-inspecionado", kp, ac, kp, false, nullptr, nullptr, "127.0.0.1");
        std::ofstream(pspOutraAC) << Pem(inspecionado);
        BIO* b = BIO_new_file(CertificadoTeste::Servidor().cert.c_str(), "r");
        Certificado acConfiavel(PEM_read_bio_X509(b, nullptr, nullptr, nullptr), X509_free);
        BIO_free(b);
        b = BIO_new_file(CertificadoTeste::Servidor().key.c_str(), "r");
        EVP_PKEY* kc = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
        BIO_free(b);
        X509* pv = Emitir("psp-vencido", kp, acConfiavel.get(), kc, false, "20200101120000Z",
                          "20210101120000Z", "127.0.0.1");
        std::ofstream(pspVencido) << Pem(pv);
        for (X509* x : {r, i, f, e, ac, inspecionado, pv})
            X509_free(x);
        for (EVP_PKEY* k : {kr, ki, kf, ke, kp, kc})
            EVP_PKEY_free(k);
    }
    using Certificado = std::unique_ptr<X509, decltype(&X509_free)>;
    static Certificado LerCertificado(const std::string& pem) {
        BIO* b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        Certificado x(PEM_read_bio_X509(b, nullptr, nullptr, nullptr), X509_free);
        BIO_free(b);
        return x;
    }
    static inline const std::string kSenhaNul{"s3\0nh@", 6};
    // the RSA client key's certificates issued by an intermediate of fixed dates: out of date on
    // 01/06/2026 (until 12/03/2026 at noon UTC, or at 01:00 UTC, the 11th in Brasília), not yet valid (from
    // 01/09/2026), or valid then; and one issued by an intermediate out of date
    std::string interDatada, vencida, madrugada, futura, datada, interVencida, daVencida;
    std::string pfxVencido, pfxFuturo; // PFX of the first two with "s3nh@"
    std::string chaveSenhaNul;         // the RSA client key, PKCS#8 with kSenhaNul
    // the PSP certificates the client refuses, as files, and their key
    std::string pspOutraAC = ::testing::TempDir() + "pixtls_pspoutraac_" + std::to_string(getpid()) + ".pem";
    std::string pspVencido = ::testing::TempDir() + "pixtls_pspvencido_" + std::to_string(getpid()) + ".pem";
    std::string pspChave = ::testing::TempDir() + "pixtls_pspchave_" + std::to_string(getpid()) + ".pem";
    ~Cadeia() {
        for (const auto& a : {raiz, arqFolha, arqChave, pspOutraAC, pspVencido, pspChave})
            std::remove(a.c_str());
    }
    std::string senhaPkcs8; // the RSA client key, PKCS#8 encrypted with "s3nh@"
    std::string senhaTradicional; // the same in the traditional form ("Proc-Type: 4,ENCRYPTED")
    std::string pfx;        // the RSA client key, its certificate and the intermediate, with "s3nh@"
    std::string folhaDer, chaveDer; // the RSA client certificate and key in DER
    std::string raizPem;            // the root the servers trust
    // Out of their dates by any clock from 2025 on: a spare root ("Raiz antiga"), a PFX of the RSA client
    // key with the intermediate and that root ("s3nh@"), a copy of the intermediate, the same name and
    // key, out of date since 12/03/2025 at noon UTC, and one of the root since 02/02/2025 at noon UTC
    std::string raizVencida, pfxRaizVencida, copiaVencida, copiaRaizVencida;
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

// How a Servidor speaks TLS: the one version it speaks (TLS1_2_VERSION, TLS1_3_VERSION; 0 any), its
// certificate and key (the process's, which PixTestServer::CAFile trusts, when none), and a fatal alert it
// answers the client's hello with, before it asks for anything (0 none).
struct Modo {
    int versao = 0;
    const std::string* cert = nullptr;
    const std::string* chave = nullptr;
    int alertaAoSaudar = 0;
};

struct Servidor {
    httplib::SSLServer svr;
    std::thread th;
    int port;
    int alertaAoSaudar;
    explicit Servidor(const char* caClientes, Modo modo = {})
        : svr((modo.cert ? *modo.cert : CertificadoTeste::Servidor().cert).c_str(),
              (modo.chave ? *modo.chave : CertificadoTeste::Servidor().key).c_str(), caClientes),
          alertaAoSaudar(modo.alertaAoSaudar) {
        SSL_CTX* ctx = svr.ssl_context();
        if (modo.versao) {
            SSL_CTX_set_min_proto_version(ctx, modo.versao);
            SSL_CTX_set_max_proto_version(ctx, modo.versao);
        }
        if (alertaAoSaudar)
            SSL_CTX_set_client_hello_cb(
                ctx,
                [](SSL*, int* alerta, void* eu) {
                    *alerta = static_cast<Servidor*>(eu)->alertaAoSaudar;
                    return SSL_CLIENT_HELLO_ERROR;
                },
                this);
        svr.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("seguro", "text/plain"); });
        // the names of the certificates the client sent after its own, in order, separated by ";"
        svr.Get("/cadeia", [](const httplib::Request& q, httplib::Response& r) {
            std::string nomes;
            STACK_OF(X509)* cadeia = q.ssl ? SSL_get_peer_cert_chain(q.ssl) : nullptr;
            for (int i = 0; i < (cadeia ? sk_X509_num(cadeia) : 0); ++i) {
                char cn[128] = {};
                X509_NAME_get_text_by_NID(X509_get_subject_name(sk_X509_value(cadeia, i)), NID_commonName, cn, sizeof cn);
                nomes += (nomes.empty() ? "" : ";") + std::string(cn);
            }
            r.set_content(nomes, "text/plain");
        });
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

// A list of anchors given takes nothing from the checks: a peer its list does not hold is refused, and so
// is a trusted peer reached by a name its certificate does not bear.
TEST_F(Tls, AListOfAnchorsGivenKeepsPeerAndHostVerified) {
    Servidor s(nullptr);
    const std::string porta = std::to_string(s.port);
    const struct {
        const char* nome;
        std::string ca, url;
        bool aceito;
    } casos[] = {
        {"anchors that do not hold the peer's", c->raiz, "https://127.0.0.1:" + porta, false},
        {"the peer's anchor, another name", PixTestServer::CAFile(), "https://localhost:" + porta, false},
        {"the peer's anchor and name", PixTestServer::CAFile(), "https://127.0.0.1:" + porta, true},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        pixpack::THTTPSend h;
        h.CAFile = k.ca;
        EXPECT_EQ(h.HTTPMethod("GET", k.url + "/ok"), k.aceito) << h.LastError;
        EXPECT_EQ(h.OutputStream, k.aceito ? "seguro" : "");
    }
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

namespace {
// What a PSP's roads tell of a request that fails, made with the certificate and key files to the server at
// base: its requests' error text (MensagemErroHttp of a GET of /ok), and an endpoint's problem.
struct PeloPSP {
    std::string mensagem, titulo, detalhe;
    PeloPSP(const std::string& base, const std::string& cert, const std::string& chave) {
        TPixCDLoc cli;
        TPSPTls p;
        p.base = base;
        p.Http.CAFile = PixTestServer::CAFile();
        cli.SetPSP(&p);
        p.SetArquivoCertificado(cert);
        p.SetArquivoChavePrivada(chave);
        std::string resp;
        int code = 0;
        EXPECT_FALSE(p.TransmitirHttp("GET", base + "/ok", resp, code));
        mensagem = p.MensagemErroHttp(code, "GET", base + "/ok");
        EXPECT_FALSE(p.epLoc->ConsultarLocation("1"));
        titulo = p.epLoc->Problema.title;
        detalhe = p.epLoc->Problema.detail;
    }
};

// The runtime's local time that of Brasília (UTC-3) for the life of the object.
struct Fuso {
    Fuso() { rtl::SetZone([](rtl::TDateTime) { return -180; }); }
    ~Fuso() { rtl::SetZone(nullptr); }
};

// The clock of the runtime at 01/06/2026 09:00 in Brasília for the life of the object.
struct Relogio {
    Fuso fuso;
    Relogio() { rtl::SetClock([] { return rtl::EncodeDate(2026, 6, 1) + rtl::EncodeTime(9, 0, 0, 0); }); }
    ~Relogio() { rtl::SetClock(nullptr); }
};

// The request of a case, sent to base: its error text (empty when it went).
struct Pedido {
    std::string pfx, cert, chave, senha, certConteudo;
    Pedido(std::string pfx_, std::string cert_, std::string chave_, std::string senha_ = {}, std::string conteudo = {})
        : pfx(std::move(pfx_)), cert(std::move(cert_)), chave(std::move(chave_)), senha(std::move(senha_)),
          certConteudo(std::move(conteudo)) {}
    // the body answered to path goes to corpo
    std::string operator()(const std::string& base, int espera = 500, const char* caminho = "/ok",
                           std::string* corpo = nullptr) const {
        pixpack::THTTPSend h;
        h.CAFile = PixTestServer::CAFile();
        h.PFXfile = pfx;
        h.CertificateFile = cert;
        h.Certificate = certConteudo;
        h.PrivateKeyFile = chave;
        h.KeyPassword = senha;
        h.ConnectTimeout = espera;
        const bool ok = h.HTTPMethod("GET", base + caminho);
        if (corpo) *corpo = h.OutputStream;
        return ok ? std::string() : h.LastError;
    }
};
} // namespace

// A client certificate the PSP would refuse for its dates (out of date, not yet valid), given apart or in a
// PFX, is told before any connection with its date in local time, read by the runtime's clock; one valid
// by that clock is sent even where the machine's clock says otherwise, and so is one whose intermediate is
// out of date (the PSP judges the rest of the chain).
TEST_F(Tls, CertificateOutOfItsDatesIsToldBeforeAnyConnection) {
    const Relogio relogio;
    Arquivos arq;
    const std::string chave = c->arqChave, de = "Erro ao carregar ";
    const std::string vencida = arq("vencida", c->vencida + c->interDatada);
    const std::string madrugada = arq("madrugada", c->madrugada + c->interDatada);
    const std::string futura = arq("futura", c->futura + c->interDatada);
    const std::string daVencida = arq("davencida", c->daVencida + c->interVencida);
    const std::string pfxVencido = arq("pfxvencido", c->pfxVencido), pfxFuturo = arq("pfxfuturo", c->pfxFuturo);
    const std::string datada = arq("datada", c->datada + c->interDatada);
    const struct {
        const char* nome;
        Pedido pedido;
        std::string erro; // none: the request goes
    } casos[] = {
        {"out of date", {"", vencida, chave}, de + "Certificado de \"" + vencida + "\": o certificado venceu em 12/03/2026."},
        {"out of date at 01:00 UTC, the day before in local time", {"", madrugada, chave},
         de + "Certificado de \"" + madrugada + "\": o certificado venceu em 11/03/2026."},
        {"not yet valid", {"", futura, chave},
         de + "Certificado de \"" + futura + "\": o certificado só vale a partir de 01/09/2026."},
        {"given as content", {"", "", chave, "", c->vencida}, de + "Certificado: o certificado venceu em 12/03/2026."},
        {"its intermediate out of date", {"", daVencida, chave}, ""},
        {"PFX out of date", {pfxVencido, "", "", "s3nh@"},
         de + "PFX de \"" + pfxVencido + "\": o certificado do PFX venceu em 12/03/2026."},
        {"PFX not yet valid", {pfxFuturo, "", "", "s3nh@"},
         de + "PFX de \"" + pfxFuturo + "\": o certificado do PFX só vale a partir de 01/09/2026."},
        {"valid by the runtime's clock", {"", datada, chave}, ""},
    };
    ScriptedServer psp;
    const std::string base = "https://127.0.0.1:" + std::to_string(psp.port);
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const int antes = psp.Conexoes();
        const std::string erro = k.pedido(base);
        if (k.erro.empty()) {
            EXPECT_EQ(psp.Conexoes(), antes + 1) << erro;
            continue;
        }
        EXPECT_EQ(erro, k.erro);
        EXPECT_EQ(psp.Conexoes(), antes) << "a connection was opened";
    }
}

// The rest of the chain is sent whole, whatever its dates, for the PSP to judge: a CA's bundle with an old
// root in it, a PFX exported with the CA's certificates, the leaf with an expired copy of its intermediate
// where the PSP holds the renewed one. Where the PSP refuses the certificate, the request fails after
// connecting, told in Portuguese on every road that tells the transport's error, naming a certificate of
// the chain out of its dates on the leaf's issuing path as the likely cause where there is one (a spare
// root the leaf does not chain to is none), under TLS 1.2 and 1.3 alike.
TEST_F(Tls, ChainOutOfItsDatesIsSentWholeForThePSPToJudge) {
    const Fuso fuso;
    Arquivos arq;
    const std::string chave = c->arqChave, raiz = c->raiz;
    const std::string raizEInter = arq("raizinter", c->raizPem + c->intermediaria);
    const std::string comRaizVelha = arq("raizvelha", c->folhaRsa + c->intermediaria + c->raizVencida);
    const std::string pfxRaizVelha = arq("pfxraizvelha", c->pfxRaizVencida);
    const std::string comCopiaVencida = arq("copiavencida", c->folhaRsa + c->copiaVencida);
    const std::string soFolha = arq("sofolha", c->folhaRsa);
    const std::string comCopiaDaRaiz = arq("copiaraiz", c->folhaRsa + c->intermediaria + c->copiaRaizVencida);
    const std::string recusa = "O PSP recusou o certificado de cliente (certificado fora da validade); causa "
                               "provável: o certificado \"Intermediaria de teste\" da cadeia venceu em 12/03/2025.";
    const std::string desconhecido = "O PSP recusou o certificado de cliente (emissor desconhecido)";
    const std::string outra = PixTestServer::CAFile(); // a PSP that trusts neither root
    const struct {
        const char* nome;
        std::string confia; // the server's anchors of client certificates
        Pedido pedido;
        std::string recebida, erro; // what the server got after the client's certificate; why it failed
    } casos[] = {
        {"a bundle with an expired root", raiz, {"", comRaizVelha, chave}, "Intermediaria de teste;Raiz antiga", ""},
        {"a PFX with an expired root", raiz, {pfxRaizVelha, "", "", "s3nh@"}, "Intermediaria de teste;Raiz antiga", ""},
        {"an expired copy of the intermediate, the PSP holds the valid one", raizEInter, {"", comCopiaVencida, chave},
         "Intermediaria de teste", ""},
        {"an expired copy of the intermediate, the PSP trusts only the root", raiz, {"", comCopiaVencida, chave}, "",
         recusa},
        {"the leaf without its intermediate", raiz, {"", soFolha, chave}, "", desconhecido + "."},
        {"a bundle with an expired root, the PSP trusts neither root", outra, {"", comRaizVelha, chave}, "",
         desconhecido + "."},
        {"a PFX with an expired root, the PSP trusts neither root", outra, {pfxRaizVelha, "", "", "s3nh@"}, "",
         desconhecido + "."},
        {"an expired copy of the root the intermediate chains to, the PSP trusts neither root", outra,
         {"", comCopiaDaRaiz, chave}, "",
         desconhecido + "; causa provável: o certificado \"Raiz de teste\" da cadeia venceu em 02/02/2025."},
    };
    for (const int versao : {TLS1_2_VERSION, TLS1_3_VERSION})
        for (const auto& k : casos) {
            SCOPED_TRACE(std::string(k.nome) + (versao == TLS1_2_VERSION ? ", TLS 1.2" : ", TLS 1.3"));
            Servidor s(k.confia.c_str(), {.versao = versao});
            std::string corpo;
            EXPECT_EQ(k.pedido(s.Url(), 0, "/cadeia", &corpo), k.erro);
            EXPECT_EQ(corpo, k.recebida);
        }

    // the PSP's roads: its requests' error text, and an endpoint's problem
    Servidor s(raiz.c_str());
    const PeloPSP psp(s.Url(), comCopiaVencida, chave);
    EXPECT_EQ(psp.mensagem, recusa);
    EXPECT_EQ(psp.titulo, "");
    EXPECT_EQ(psp.detalhe, recusa);
}

// A PSP whose certificate the client does not trust (a TLS-inspecting proxy's, a homologation host's private
// CA) or that is out of its dates is refused by the client, not the PSP refusing the client certificate
// presented: told in libcurl's words within the module's message, under TLS 1.2 (where the client refuses
// before the PSP asked for a certificate) and 1.3 (after it asked), on every road that tells the
// transport's error, and never as a fault of the client's credentials.
TEST_F(Tls, APSPCertificateTheClientRefusesIsToldInLibcurlsWords) {
    const struct {
        const char* nome;
        const std::string& cert;
        std::string erro;
    } certificados[] = {
        {"of a CA the client does not trust", c->pspOutraAC,
         "SSL certificate problem: unable to get local issuer certificate"},
        {"out of its dates", c->pspVencido, "SSL certificate problem: certificate has expired"},
    };
    for (const auto& k : certificados)
        for (const int versao : {TLS1_2_VERSION, TLS1_3_VERSION}) {
            SCOPED_TRACE(std::string(k.nome) + (versao == TLS1_2_VERSION ? ", TLS 1.2" : ", TLS 1.3"));
            Servidor s(c->raiz.c_str(), {.versao = versao, .cert = &k.cert, .chave = &c->pspChave});
            pixpack::THTTPSend h;
            h.CAFile = PixTestServer::CAFile();
            h.CertificateFile = c->arqFolha;
            h.PrivateKeyFile = c->arqChave;
            EXPECT_FALSE(h.HTTPMethod("GET", s.Url() + "/ok"));
            EXPECT_EQ(h.LastError, k.erro);
            EXPECT_FALSE(h.CredentialError);

            // the PSP's roads: its requests' error text, and an endpoint's problem
            const PeloPSP psp(s.Url(), c->arqFolha, c->arqChave);
            EXPECT_EQ(psp.mensagem, "Erro HTTP: 0, Metodo: GET, URL: " + s.Url() + "/ok - " + k.erro);
            EXPECT_EQ(psp.titulo, "Erro de comunicação com o PSP");
            EXPECT_EQ(psp.detalhe, k.erro);
        }
}

// The title's charge in production, at a PSP whose certificate the system's anchors do not hold, with the
// title's certificate presented: the client's refusal, told as the operation tells a transport's error.
TEST_F(Tls, TheTitlesChargeTellsAPSPCertificateTheClientRefusesInLibcurlsWords) {
    for (const int versao : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        SCOPED_TRACE(versao == TLS1_2_VERSION ? "TLS 1.2" : "TLS 1.3");
        Servidor s(c->raiz.c_str(), {.versao = versao, .cert = &c->pspOutraAC, .chave = &c->pspChave});
        setenv("PIX341_HOST_AUTENTICACAO", s.Url().c_str(), 1);
        setenv("PIX341_HOST_PIX", s.Url().c_str(), 1);
        boleto::TcbTitulo t;
        TituloDeTeste(t, "sec");
        t.EmissaoQrCode->Ambiente = 1;
        t.EmissaoQrCode->ArqCertificado = c->arqFolha;
        t.EmissaoQrCode->ArqChavePrivada = c->arqChave;
        std::string erro;
        try {
            GerarCobrancaPix(t);
        } catch (const EPixException& x) {
            erro = x.Message;
        }
        unsetenv("PIX341_HOST_AUTENTICACAO");
        unsetenv("PIX341_HOST_PIX");
        EXPECT_EQ(erro,
                  "Erro HTTP: 0, Metodo: POST, URL: " + s.Url() +
                      "/as/token.oauth2 - SSL certificate problem: unable to get local issuer certificate");
    }
}

// A fatal alert the PSP answers the client's hello with, before it asked for a certificate (a gateway that
// refuses the client's address), says nothing of the client certificate: told in libcurl's words as it is
// without one, under TLS 1.2 and 1.3, and never as a fault of the client's credentials.
TEST_F(Tls, AnAlertThePSPSendsBeforeAskingForACertificateIsNoRefusalOfIt) {
    const struct {
        int alerta;
        const char* texto; // OpenSSL's name of the alert received
    } alertas[] = {{SSL_AD_ACCESS_DENIED, "alert access denied"}, {SSL_AD_UNKNOWN_CA, "alert unknown ca"}};
    for (const auto& k : alertas)
        for (const int versao : {TLS1_2_VERSION, TLS1_3_VERSION}) {
            SCOPED_TRACE(std::string(k.texto) + (versao == TLS1_2_VERSION ? ", TLS 1.2" : ", TLS 1.3"));
            Servidor s(c->raiz.c_str(), {.versao = versao, .alertaAoSaudar = k.alerta});
            const auto pedir = [&](bool certificado) {
                pixpack::THTTPSend h;
                h.CAFile = PixTestServer::CAFile();
                if (certificado) {
                    h.CertificateFile = c->arqFolha;
                    h.PrivateKeyFile = c->arqChave;
                }
                EXPECT_FALSE(h.HTTPMethod("GET", s.Url() + "/ok"));
                EXPECT_FALSE(h.CredentialError) << h.LastError;
                return h.LastError;
            };
            const std::string semCertificado = pedir(false);
            EXPECT_NE(semCertificado.find(k.texto), std::string::npos) << semCertificado;
            EXPECT_EQ(pedir(true), semCertificado);
        }
}

// Keys made by older tools in ciphers of OpenSSL 3's legacy provider (DES, RC2, PBES1), as the openssl
// command writes them with that provider: told as a cipher OpenSSL cannot read, with the right password
// or a wrong one, never as the password's fault, and nothing sent; the same for a PFX opened by its
// password. The module never
// loads that provider into its host's process.
TEST_F(Tls, KeyInACipherOpenSSLCannotReadIsToldSoNeverAsAWrongPassword) {
    Arquivos arq;
    const std::string clara = arq("clara", c->chaveRsa), folhas = arq("folhas", c->folhaRsa + c->intermediaria);
    const std::string legado = " -provider legacy -provider default -passout pass:s3nh@";
    const struct {
        const char* nome;
        std::string comando; // writes the file named last
        const char* marca;   // what the file holds when the command made what was asked
        const char* cifra;
        bool pfx;
    } casos[] = {
        {"PKCS#8 PBE-MD5-DES", "openssl pkcs8 -topk8 -v1 PBE-MD5-DES -in " + clara + legado, "ENCRYPTED PRIVATE KEY",
         "PBE-MD5-DES", false},
        {"PKCS#8 PBE-SHA1-RC2-40", "openssl pkcs8 -topk8 -v1 PBE-SHA1-RC2-40 -in " + clara + legado,
         "ENCRYPTED PRIVATE KEY", "PBE-SHA1-RC2-40", false},
        {"PKCS#8 PBES2 DES-CBC", "openssl pkcs8 -topk8 -v2 des -in " + clara + legado, "ENCRYPTED PRIVATE KEY",
         "DES-CBC", false},
        {"traditional DES-CBC", "openssl rsa -traditional -des -in " + clara + legado, "DEK-Info: DES-CBC", "DES-CBC",
         false},
        {"PFX of RC2-40 parts", "openssl pkcs12 -export -certpbe PBE-SHA1-RC2-40 -in " + folhas + " -inkey " + clara + legado,
         nullptr, "PBE-SHA1-RC2-40", true},
        {"PFX of a PBE-MD5-DES key", "openssl pkcs12 -export -certpbe NONE -keypbe PBE-MD5-DES -in " + folhas + " -inkey " + clara + legado,
         nullptr, "PBE-MD5-DES", true},
    };
    ScriptedServer psp;
    const std::string base = "https://127.0.0.1:" + std::to_string(psp.port);
    std::string naoFeitas; // rows the openssl command could not write: the case is a skip
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const std::string saida = arq(std::string("legada") + std::to_string(&k - casos), "");
        const bool feito = std::system((k.comando + " -out " + saida + " 2>/dev/null").c_str()) == 0;
        std::ifstream ler(saida, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(ler)), std::istreambuf_iterator<char>());
        if (!feito || bytes.empty() || (k.marca && bytes.find(k.marca) == std::string::npos)) {
            naoFeitas += (naoFeitas.empty() ? "" : ", ") + std::string(k.nome);
            continue;
        }
        const std::string erro = "Erro ao carregar " + std::string(k.pfx ? "PFX" : "Chave Privada") + " de \"" + saida +
                                 "\": " + (k.pfx ? "o PFX é cifrado" : "a chave privada é cifrada") + " com " +
                                 k.cifra + ", uma cifra que o OpenSSL não lê.";
        for (const char* senha : {"s3nh@", "errada"}) {
            SCOPED_TRACE(senha);
            const int antes = psp.Conexoes();
            const Pedido pedido = k.pfx ? Pedido{saida, "", "", senha} : Pedido{"", folhas, saida, senha};
            // a PFX's password is checked apart from its ciphers (its MAC): a wrong one is told as such
            const bool senhaDoPFX = k.pfx && senha != std::string_view("s3nh@");
            EXPECT_EQ(pedido(base), senhaDoPFX ? "Erro ao carregar PFX de \"" + saida + "\": a senha não abre o PFX." : erro);
            EXPECT_EQ(psp.Conexoes(), antes) << "a connection was opened";
        }
        if (k.pfx) continue;
        pixpack::TOpenSSLUtils ssl; // the key as the certificate request reads it
        try {
            ssl.LoadPrivateKeyFromFile(saida, "s3nh@");
            ADD_FAILURE() << "read";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message, erro);
        }
    }
    EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    EXPECT_EQ(des, nullptr) << "the legacy provider was loaded into the process";
    EVP_CIPHER_free(des);
    if (!naoFeitas.empty()) GTEST_SKIP() << "rows the openssl command cannot write here, not tried: " << naoFeitas;
}

// What the check opened is what the connection presents: a key whose password holds a NUL byte opens by the
// password's length and is sent as opened, and the PSP accepts it. Where it is not, the check and the
// connection would disagree and a connection be made with a key that cannot be used.
TEST_F(Tls, TheMaterialCheckedIsTheMaterialSent) {
    Servidor s(c->raiz.c_str());
    Arquivos arq;
    const std::string chave = arq("senhanul", c->chaveSenhaNul);
    EXPECT_EQ(Pedido({"", c->arqFolha, chave, Cadeia::kSenhaNul})(s.Url(), 0), "");
    EXPECT_EQ(Pedido({"", c->arqFolha, chave, "s3"})(s.Url(), 0),
              "Erro ao carregar Chave Privada de \"" + chave + "\": a senha não abre a chave privada.");
}

// A TLS option libcurl refuses, or a libcurl whose TLS runs on another library, fails the request before any
// connection, saying so: never a connection that checks the peer less, or goes without the client
// certificate or the anchors given.
TEST_F(Tls, ATlsSettingLibcurlRefusesFailsTheRequestBeforeAnyConnection) {
    const std::string naoEnviada = "): a requisição não foi enviada";
    const std::string recusada = "O libcurl recusou a opção TLS ";
    const struct {
        const char* nome;
        int opcao;
        bool outra;
    } casos[] = {
        {"CURLOPT_SSL_CTX_FUNCTION", CURLOPT_SSL_CTX_FUNCTION, false},
        {"CURLOPT_SSL_CTX_DATA", CURLOPT_SSL_CTX_DATA, false},
        {"CURLOPT_CAINFO", CURLOPT_CAINFO, false},
        {"CURLOPT_CA_CACHE_TIMEOUT", CURLOPT_CA_CACHE_TIMEOUT, false},
        {"CURLOPT_SSL_VERIFYPEER", CURLOPT_SSL_VERIFYPEER, false},
        {"CURLOPT_SSL_VERIFYHOST", CURLOPT_SSL_VERIFYHOST, false},
        {"another TLS library", -1, true},
    };
    ScriptedServer psp;
    const std::string base = "https://127.0.0.1:" + std::to_string(psp.port);
    const auto pedir = [&](pixpack::THTTPSend& h) { // the anchors and a client certificate
        h.CAFile = PixTestServer::CAFile();
        h.CertificateFile = c->arqFolha;
        h.PrivateKeyFile = c->arqChave;
        h.ConnectTimeout = 500;
        return h.HTTPMethod("GET", base + "/ok");
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        RecusarOpcaoCurl(k.opcao);
        FingirOutraBibliotecaTLS(k.outra);
        pixpack::THTTPSend h;
        const int antes = psp.Conexoes();
        EXPECT_FALSE(pedir(h));
        RecusarOpcaoCurl(-1);
        FingirOutraBibliotecaTLS(0);
        EXPECT_EQ(h.LastError, k.outra ? "O libcurl carregado não usa o OpenSSL: o certificado de cliente e os "
                                         "certificados de confiança informados não podem ser entregues à conexão; "
                                         "a requisição não foi enviada"
                                       : recusada + k.nome + " (código 48" + naoEnviada);
        EXPECT_TRUE(h.CredentialError);
        EXPECT_EQ(psp.Conexoes(), antes) << "a connection was opened";
    }
    pixpack::THTTPSend h; // libcurl takes each: the request goes (and fails there, not a TLS server)
    EXPECT_FALSE(pedir(h));
    EXPECT_FALSE(h.CredentialError) << h.LastError;
    EXPECT_EQ(psp.Conexoes(), 1);
}

// A credential's text stands alone on the roads of an endpoint's problem and of the PSP's own requests:
// no request was made, so nothing is said of one.
TEST_F(Tls, CredentialTextStandsAlone) {
    ScriptedServer servidor;
    TPixCDLoc cli;
    TPSPTls p;
    p.base = "https://127.0.0.1:" + std::to_string(servidor.port);
    p.Http.CAFile = PixTestServer::CAFile();
    cli.SetPSP(&p);
    p.SetPFX(c->pfx);
    p.SetSenhaPFX("errada");
    EXPECT_FALSE(p.epLoc->ConsultarLocation("1"));
    EXPECT_EQ(p.epLoc->Problema.title, "");
    EXPECT_EQ(p.epLoc->Problema.detail, "Erro ao carregar PFX: a senha não abre o PFX.");
    EXPECT_EQ(p.MensagemErroHttp(0, "POST", p.base), "Erro ao carregar PFX: a senha não abre o PFX.");
    EXPECT_EQ(servidor.Conexoes(), 0);
}
