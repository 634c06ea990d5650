// TLS of the PIX client against a local HTTPS server on 127.0.0.1 with a certificate made here: the peer is
// always verified, and the client certificate given as PEM contents reaches a server that requires one.
#include "pix/PixCDLoc.h"

#include <httplib.h>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace pix;

namespace {

std::string Ler(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
struct Certificado {
    // one pair per process: the cases may run in parallel processes
    std::string cert = ::testing::TempDir() + "pixtls_cert_" + std::to_string(getpid()) + ".pem";
    std::string key = ::testing::TempDir() + "pixtls_key_" + std::to_string(getpid()) + ".pem";
    Certificado() {
        EVP_PKEY* k = EVP_RSA_gen(2048);
        X509* x = X509_new();
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, k);
        X509_NAME* n = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                   0);
        X509_set_issuer_name(x, n);
        X509V3_CTX ctx;
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        for (auto [nid, v] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "CA:TRUE"}}) {
            X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, v);
            X509_add_ext(x, e, -1);
            X509_EXTENSION_free(e);
        }
        X509_sign(x, k, EVP_sha256());
        FILE* f = std::fopen(cert.c_str(), "wb");
        PEM_write_X509(f, x);
        std::fclose(f);
        f = std::fopen(key.c_str(), "wb");
        PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        X509_free(x);
        EVP_PKEY_free(k);
    }
    ~Certificado() {
        std::remove(cert.c_str());
        std::remove(key.c_str());
    }
};

class TPSPTls : public TPSPCertificate {
public:
    std::string base;
    std::string ObterURLAmbiente(TPixCDAmbienteLoc) override { return base; }
};

struct Tls : ::testing::Test {
    static inline Certificado* c = nullptr;
    static void SetUpTestSuite() { c = new Certificado; }
    static void TearDownTestSuite() {
        delete c;
        c = nullptr;
    }
};

struct Servidor {
    httplib::SSLServer svr;
    std::thread th;
    int port;
    Servidor(const Certificado& c, bool exigeCliente)
        : svr(c.cert.c_str(), c.key.c_str(), exigeCliente ? c.cert.c_str() : nullptr) {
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

} // namespace

TEST_F(Tls, UnknownPeerIsRefusedAndATrustedOneAccepted) {
    Servidor s(*c, false);
    pixpack::THTTPSend h;
    EXPECT_FALSE(h.HTTPMethod("GET", s.Url() + "/ok"));
    EXPECT_EQ(h.ResultCode, 0);
    EXPECT_FALSE(h.LastError.empty());
    h.CAFile = c->cert;
    ASSERT_TRUE(h.HTTPMethod("GET", s.Url() + "/ok")) << h.LastError;
    EXPECT_EQ(h.ResultCode, 200);
    EXPECT_EQ(h.OutputStream, "seguro");
}

TEST_F(Tls, ClientCertificateFromPemContentsOrFiles) {
    Servidor s(*c, true);
    TPixCDLoc cli;
    TPSPTls psp;
    psp.base = s.Url();
    psp.Http.CAFile = c->cert;
    cli.SetPSP(&psp);
    std::string resp;
    int code = 0;
    EXPECT_FALSE(psp.TransmitirHttp("GET", s.Url() + "/ok", resp, code)); // the server requires a certificate

    psp.SetCertificado(Ler(c->cert));
    psp.SetChavePrivada(Ler(c->key));
    ASSERT_TRUE(psp.TransmitirHttp("GET", s.Url() + "/ok", resp, code)) << psp.Http.LastError;
    EXPECT_TRUE(psp.Http.CertificateDER); // PEM handed over as its decoded bytes
    EXPECT_EQ(resp, "seguro");

    psp.SetArquivoCertificado(c->cert);
    psp.SetArquivoChavePrivada(c->key);
    psp.LimparHTTP();
    ASSERT_TRUE(psp.TransmitirHttp("GET", s.Url() + "/ok", resp, code)) << psp.Http.LastError;
    EXPECT_EQ(code, 200);
}
