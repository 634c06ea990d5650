/*
 * Tests the Itau PSP against a local test server that records every request it gets. The fixture
 * links a client and the PSP, points the PSP's authentication, production and sandbox hosts at
 * that server, and registers token and location handlers. Those handlers read the fixture's fields
 * at each request, so a test sets the fields before its call to shape the reply. The tests then
 * read back the recorded requests, the exceptions or the log to check the token flow, headers,
 * token lifetime, secret masking and certificate handling.
 */
#include "pix/PixCDPSPItau.h"

#include "tests/pix/PixTestServer.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace pix;

namespace {

struct Itau : ::testing::Test {
    PixTestServer srv;
    TPixCDLoc cli;
    TPixCDPSPItau psp;
    // Counts token requests; the generated token is named after this count, so the first reply
    // carries TOKEN1 and the second TOKEN2.
    int tokens = 0;
    // Raw JSON text of expires_in in seconds: "3600" becomes one hour, which is 1/24 of a
    // TDateTime day.
    std::string expiraEm = "3600";
    int tokenStatus = 200;
    std::string tokenCorpo; // empty: a good token reply
    int certStatus = 200;
    std::vector<std::string> cookies; // Set-Cookie values of the token reply
    bool ecoarFormulario = false;     // the token reply echoes the form it received in a header
    void SetUp() override {
        psp.HostAutenticacao = srv.Base() + "/auth";
        psp.HostPix = srv.Base() + "/pix";
        psp.HostSandbox = srv.Base() + "/sbx";
        cli.SetPSP(&psp);
        // Level 4 is the level at which the log tests expect the request and reply header lines.
        cli.NivelLog = 4;
        psp.SetClientID("cid-1");
        // The '/' and '&' make the form encoding visible: the token request body must carry them
        // as %2F and %26.
        psp.SetClientSecret("segredo/1&2");
        // One handler serves both token routes and reads tokenStatus, ecoarFormulario, cookies and
        // tokenCorpo at call time.
        auto token = [this](const httplib::Request& req, httplib::Response& res) {
            ++tokens;
            res.status = tokenStatus;
            if (ecoarFormulario)
                res.set_header("X-Recebido", req.body);
            for (const auto& c : cookies)
                res.set_header("Set-Cookie", c);
            // A custom body replaces only the generated one; the status, the echo header and the
            // cookies above still apply.
            if (!tokenCorpo.empty())
                return res.set_content(tokenCorpo, "application/json");
            // tokens has already been incremented, so this body holds the count that includes the
            // current request.
            res.set_content(R"({"access_token":"TOKEN)" + std::to_string(tokens) + R"(","expires_in":)" + expiraEm + "}",
                            "application/json");
        };
        // The sandbox token URL is HostSandbox plus /api/jwt, and the production one is
        // HostAutenticacao plus /as/token.oauth2.
        srv.svr.Post("/sbx/api/jwt", token);
        srv.svr.Post("/auth/as/token.oauth2", token);
        // Location 5 answers the same body under both the sandbox path and the production path.
        auto loc = [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"id":5,"location":"h/5"})", "application/json");
        };
        srv.svr.Get("/sbx/sandboxapi/pix_recebimentos_ext_v2/v2/loc/5", loc);
        srv.svr.Get("/pix/pix_recebimentos/v2/loc/5", loc);
    }
    // Needs at least one recorded request; it returns the most recent one.
    PedidoGravado Ultimo() { return srv.Pedidos().back(); }
};

} // namespace

TEST_F(Itau, TokenRequestIsAFormAndSandboxTokenHeaderFollowsIt) {
    // The default environment sends a token POST and then the location GET, which makes exactly
    // two requests.
    ASSERT_TRUE(psp.epLoc->ConsultarLocation("5"));
    auto p = srv.Pedidos();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].path, "/sbx/api/jwt");
    EXPECT_EQ(p[0].body, "grant_type=client_credentials&client_id=cid-1&client_secret=segredo%2F1%262");
    EXPECT_EQ(p[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(p[0].Header("x-sandbox-token"), ""); // no token yet
    EXPECT_EQ(p[0].Header("Authorization"), "");
    EXPECT_EQ(p[1].Header("x-sandbox-token"), "TOKEN1");
    EXPECT_EQ(p[1].Header("Authorization"), "Bearer TOKEN1");

    // In pre-production the location request is still answered, but it carries no x-sandbox-token.
    cli.Ambiente = ambPreProducao;
    ASSERT_TRUE(psp.epLoc->ConsultarLocation("5"));
    EXPECT_EQ(Ultimo().Header("x-sandbox-token"), "");
}

TEST_F(Itau, TokensAndSecretsNeverReachTheLog) {
    std::string log;
    cli.QuandoGravarLog = [&](const std::string& l, bool&) { log += l + "\n"; };
    tokenCorpo = R"({"access_token":"TOKEN-SECRETO-123","refresh_token":"REFRESH-456","expires_in":60})";
    ASSERT_TRUE(psp.epLoc->ConsultarLocation("5"));
    EXPECT_EQ(Ultimo().Header("x-sandbox-token"), "TOKEN-SECRETO-123");
    // The header name and the JSON member name do reach the log; only their values must be missing
    // from it.
    EXPECT_NE(log.find("x-sandbox-token:"), std::string::npos);
    EXPECT_NE(log.find("\"access_token\":\""), std::string::npos);
    for (const char* segredo : {"TOKEN-SECRETO-123", "REFRESH-456", "segredo/1", "segredo%2F1"})
        EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
    cli.QuandoGravarLog = nullptr; // log goes out of scope before the PSP's last line
}

// A whole exchange at the highest level into the log file: no secret reaches it, however the JSON escapes
// names and values, in request and reply headers and bodies.
TEST_F(Itau, FullExchangeAtTheHighestLevelLogsNoSecret) {
    // The process id keeps the file apart from other runs, and the remove clears any stale file
    // left from before.
    const std::string arq = ::testing::TempDir() + "pixitau_" + std::to_string(getpid()) + ".log";
    std::remove(arq.c_str());
    cli.ArqLOG = arq;
    // The secret holds its own "&client_secret=" part, so masking that stops at the first '&'
    // would leave the second part in the log.
    psp.SetClientSecret("SEGREDO-DO-CLIENTE&client_secret=SEGREDO-REPETIDO");
    // names and values with JSON escapes; the token itself holds an escaped quote; its tail has letters
    // that no port number, time or correlation id in the log can hold
    tokenCorpo = R"({"access\u005ftoken":"TOKEN-ESCAPADO\"-QXZWK","Refresh_Token":"REFRESH-\u0041BC","expires_in":60,)"
                 R"("aninhado":{"lista":[{"client_secret":"SEGREDO-ANINHADO"}]}})";
    // The cookie arrives as a Set-Cookie header on the token reply; the header name is logged but
    // its value is not.
    cookies = {"sessao=COOKIE-SECRETO; HttpOnly"};
    // Location 6 fails with 400 and puts a token inside the error body, so ConsultarLocation
    // returns false and the reply body is logged.
    srv.svr.Get("/sbx/sandboxapi/pix_recebimentos_ext_v2/v2/loc/6", [](const httplib::Request&, httplib::Response& res) {
        res.status = 400;
        res.set_content(R"({"detail":"x","access_token":"TOKEN-NA-RESPOSTA"})", "application/json");
    });
    ASSERT_TRUE(psp.epLoc->ConsultarLocation("5"));
    EXPECT_EQ(Ultimo().Header("x-sandbox-token"), "TOKEN-ESCAPADO\"-QXZWK");
    EXPECT_FALSE(psp.epLoc->ConsultarLocation("6"));
    std::ifstream f(arq, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string log = ss.str();
    EXPECT_NE(log.find("Resp.Headers:"), std::string::npos); // the level-4 lines are there
    EXPECT_NE(log.find("Set-Cookie:"), std::string::npos);
    // Partial strings such as "SEGREDO-DO" and "QXZWK" catch masking that removes only part of a
    // value.
    for (const char* segredo : {"SEGREDO-DO-CLIENTE", "SEGREDO-DO", "SEGREDO-REPETIDO", "SEGREDO-ANINHADO",
                                "TOKEN-ESCAPADO", "REFRESH-", "COOKIE-SECRETO", "TOKEN-NA-RESPOSTA", "QXZWK"})
        EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
    std::remove(arq.c_str());
}

// A PSP that echoes what it received, in reply headers and in bodies of any shape: none of the secrets the
// client holds reaches the log, as they were sent or escaped, whatever the field around them is called.
TEST_F(Itau, SecretsAPspEchoesNeverReachTheLog) {
    std::string log;
    cli.QuandoGravarLog = [&](const std::string& l, bool&) { log += l + "\n"; };
    const std::string segredo = "Segr3do/Cl1ente&VXZ", token = "TOKEN-ECO-QXZWK", refresh = "REFRESH-ECO-WKQZ";
    psp.SetClientSecret(segredo);
    psp.SetSenhaPFX("SenhaPFX-QWKZ");
    tokenCorpo = R"({"access_token":")" + token + R"(","refresh_token":")" + refresh + R"(","expires_in":60})";
    ecoarFormulario = true;
    const std::string basic = "Basic Y2lkLTE6U2VncjNkby9DbDFlbnRlJlZYWg=="; // "cid-1:" + segredo
    // Each body quotes the secrets in a different shape: JSON text, broken JSON, single quotes,
    // XML, key=value lines, a bare form, an echoed form and unicode escapes.
    std::vector<std::string> corpos = {
        R"({"detail":"Authorization recebido: Bearer TOKEN-ECO-QXZWK"})",          // a JSON text quoting it
        R"({"access\u005ftoken": "TOKEN-ECO-QXZWK", "client\u005fsecret": "Segr3do\/Cl1ente\u0026VXZ")", // broken
        R"({'client_secret': 'Segr3do/Cl1ente&VXZ', 'refresh_token': 'REFRESH-ECO-WKQZ'})",  // single quotes
        R"(<erro><client_secret>Segr3do/Cl1ente&amp;VXZ</client_secret><t>TOKEN-ECO-QXZWK</t></erro>)",
        "client_secret = \"Segr3do/Cl1ente&VXZ\"\ntoken = \"TOKEN-ECO-QXZWK\"",
        "client_secret=Segr3do/Cl1ente&VXZ&x=1", // a field that would end inside the value
        R"({"recebido":"grant_type=client_credentials&client_id=cid-1&client_secret=Segr3do%2FCl1ente%26VXZ"})",
        R"({"eco":"\u0054OKEN-ECO-QXZW\u004B ()" + basic + ")\"}",
    };
    // The handler captures caso by reference, so the loop index picks which body each request
    // gets.
    std::size_t caso = 0;
    // Each reply echoes the bearer and the sandbox token in headers and adds the Basic value of
    // the client credentials.
    srv.svr.Get("/sbx/sandboxapi/pix_recebimentos_ext_v2/v2/loc/7", [&](const httplib::Request& req, httplib::Response& res) {
        res.status = 400;
        res.set_header("X-Eco-Authorization", req.get_header_value("Authorization"));
        res.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\", token=\"" +
                                               req.get_header_value("x-sandbox-token") + "\"");
        res.set_header("X-Basic", basic);
        res.set_content(corpos[caso], "application/json");
    });
    for (caso = 0; caso < corpos.size(); ++caso) {
        EXPECT_FALSE(psp.epLoc->ConsultarLocation("7"));
        EXPECT_NE(psp.epLoc->Problema.detail, ""); // the problem itself keeps what the PSP said
    }
    // Masking applies to every line written through the client, so the PFX password set above must
    // vanish even from a direct call.
    cli.RegistrarLog("senha: SenhaPFX-QWKZ"); // any line, whoever writes it
    EXPECT_NE(log.find("X-Recebido:"), std::string::npos);
    EXPECT_NE(log.find("WWW-Authenticate:"), std::string::npos);
    EXPECT_NE(log.find("<erro><client_secret>"), std::string::npos); // the rest of the text as it came
    // The fragments include an escaped letter and pieces of the Basic value, so a partial or
    // encoded leak also fails.
    for (const char* parte : {"Cl1ente", "VXZ", "ECO-QXZW", "\\u004B", "ECO-WKQZ", "QWKZ", "U2VncjNk", "bnRlJlZYWg"})
        EXPECT_EQ(log.find(parte), std::string::npos) << parte << "\n" << log;
    cli.QuandoGravarLog = nullptr;
}

// "expires_in" as a number out of range, as text or absent: a lifetime within bounds or none at all.
TEST_F(Itau, TokenLifetimeOfAnyShape) {
    // A fixed clock lets ValidadeToken be compared exactly; for example, "3600" must give 46000.25
    // + 1/24.
    rtl::TDateTime agora = 46000.25;
    rtl::SetClock([&] { return agora; });
    // The cap is ten years, counted as 366 days each.
    constexpr double kDezAnos = 10.0 * 366;
    struct Caso {
        const char* expira; // the member's JSON, or nullptr when absent
        double dias;        // -1: no expiry known (ValidadeToken 0)
    } casos[] = {{"3600", 1.0 / 24},   {"\"3600\"", 1.0 / 24}, {"1e300", kDezAnos}, {"-1e300", 0},
                 {"-5", 0},            {"18446744073709551615", kDezAnos}, {"\"99999999999999999999999\"", kDezAnos},
                 {"\"uma hora\"", -1}, {"null", -1},          {"[1]", -1},        {nullptr, -1}};
    for (const auto& c : casos) {
        // Each case sends access_token TK, with expires_in either in the given JSON form or left
        // out.
        tokenCorpo = std::string(R"({"access_token":"TK")") + (c.expira ? std::string(",\"expires_in\":") + c.expira : "") + "}";
        // Clearing Autenticado forces a new token request for every case.
        psp.Autenticado = false;
        ASSERT_TRUE(psp.epLoc->ConsultarLocation("5")) << (c.expira ? c.expira : "absent");
        if (c.dias < 0)
            EXPECT_EQ(psp.ValidadeToken, 0) << c.expira;
        else
            EXPECT_NEAR(psp.ValidadeToken, agora + c.dias, 1e-6) << c.expira;
    }
    // Restores the real clock for the tests that follow.
    rtl::SetClock(nullptr);
}

TEST_F(Itau, TokenRequestWithoutReplyCarriesTheTransportReason) {
    // Nothing listens on port 1, so the token POST gets no HTTP reply and the message reports
    // status 0.
    psp.HostSandbox = "http://127.0.0.1:1";
    try {
        psp.epLoc->ConsultarLocation("5");
        FAIL();
    } catch (const EPixHttpException& e) {
        // Because the sandbox host was replaced, the URL is the new host plus /api/jwt, followed
        // by " - " and the transport reason.
        EXPECT_EQ(e.Message.rfind("Erro HTTP: 0, Metodo: POST, URL: http://127.0.0.1:1/api/jwt - ", 0), 0u) << e.Message;
        EXPECT_GT(e.Message.size(), 60u);
    }
}

TEST_F(Itau, CorrelationIdNewPerSendUnlessSet) {
    psp.epLoc->ConsultarLocation("5");
    psp.epLoc->ConsultarLocation("5");
    auto p = srv.Pedidos();
    // p[0] is the single token request; p[1] and p[2] are the two location requests, which reuse
    // the one-hour token.
    const std::string a = p[1].Header("x-correlationID"), b = p[2].Header("x-correlationID");
    EXPECT_EQ(a.size(), 38u);
    EXPECT_NE(a, b);
    // A set id is sent trimmed, and the same id is used on every send.
    psp.xCorrelationID = " fixo ";
    psp.epLoc->ConsultarLocation("5");
    EXPECT_EQ(Ultimo().Header("x-correlationID"), "fixo");
}

TEST_F(Itau, SandboxStatusCodeGoesAsQuery) {
    psp.SandboxStatusCode = "422";
    psp.epLoc->ConsultarLocation("5");
    // The sandbox status code goes on the location request as its query string.
    EXPECT_EQ(Ultimo().query, "status_code=422");
}

TEST_F(Itau, TokenLifetimeAndRenewal) {
    rtl::TDateTime agora = 46000.25;
    rtl::SetClock([&] { return agora; });
    // The token is fetched at 46000.25 and is valid until 46000.25 + 1/24.
    psp.epLoc->ConsultarLocation("5");
    EXPECT_NEAR(psp.ValidadeToken, agora + 1.0 / 24, 1e-9);
    // Half an hour later the token is still valid, so no new token request is made.
    agora += 0.5 / 24;
    psp.epLoc->ConsultarLocation("5");
    EXPECT_EQ(tokens, 1);
    // At 1.5 hours the token has expired, so the next call fetches TOKEN2 and sends it.
    agora += 1.0 / 24;
    psp.epLoc->ConsultarLocation("5");
    EXPECT_EQ(tokens, 2);
    EXPECT_EQ(Ultimo().Header("Authorization"), "Bearer TOKEN2");
    rtl::SetClock(nullptr);
}

TEST_F(Itau, TokenErrors) {
    tokenStatus = 400;
    tokenCorpo = "{}";
    // In production the token request goes to the authentication host, and a 400 reply becomes an
    // exception naming the status, the method and the URL.
    cli.Ambiente = ambProducao;
    try {
        psp.epLoc->ConsultarLocation("5");
        FAIL();
    } catch (const EPixHttpException& e) {
        EXPECT_EQ(e.Message, "Erro HTTP: 400, Metodo: POST, URL: " + srv.Base() + "/auth/as/token.oauth2");
    }
    cli.Ambiente = ambTeste;
    tokenStatus = 200;
    // A token made only of blanks counts as a failed authentication and leaves Autenticado false.
    tokenCorpo = R"({"access_token":"  "})";
    EXPECT_THROW(psp.epLoc->ConsultarLocation("5"), EPixHttpException);
    EXPECT_FALSE(psp.Autenticado);
}

TEST_F(Itau, ClientCertificateOnlyInProductionAndNotOnTheRequest) {
    // The files do not exist, which shows that these checks only decide whether to include the
    // certificate and never open the files.
    psp.SetArquivoCertificado("/nao/existe/cert.pem");
    psp.SetArquivoChavePrivada("/nao/existe/key.pem");
    // The test environment never includes the certificate; production includes it for the API and
    // for renewal but not for the certificate request.
    EXPECT_FALSE(psp.IncluirCertificado("GET", psp.ObterURLAmbiente(ambTeste)));
    cli.Ambiente = ambProducao;
    EXPECT_TRUE(psp.IncluirCertificado("GET", psp.ObterURLAmbiente(ambProducao) + "/loc"));
    EXPECT_TRUE(psp.IncluirChavePrivada("POST", psp.URLRenovacao()));
    EXPECT_FALSE(psp.IncluirCertificado("POST", psp.URLSolicitacao()));
    EXPECT_FALSE(psp.IncluirChavePrivada("POST", psp.URLSolicitacao()));
}

TEST_F(Itau, CsrRequiresItsFieldsInOrder) {
    // The name is set but the city is empty, so the city check is the one that fails first.
    cli.Recebedor().SetNome("Frigorifico");
    cli.Recebedor().SetCidade("");
    try {
        psp.GerarCertificadoCSR();
        FAIL();
    } catch (const EPSPException& e) {
        EXPECT_EQ(e.Message, "Propriedade PixCD.Recebedor.Cidade não atribuida");
    }
    cli.Recebedor().SetCidade("Cuiaba");
    // With the receiver fields filled, the next field checked is the application name in
    // DadosAutomacao.
    cli.Recebedor().SetUF("MT");
    try {
        psp.GerarCertificadoCSR();
        FAIL();
    } catch (const EPSPException& e) {
        EXPECT_EQ(e.Message, "Propriedade PixCD.DadosAutomacao.NomeAplicacao não atribuida");
    }
}

TEST_F(Itau, CertificateRequestSendsTheCsrWithTheTemporaryToken) {
    cli.Recebedor().SetNome("Frigorifico");
    cli.Recebedor().SetCidade("Cuiaba");
    cli.Recebedor().SetUF("MT");
    cli.DadosAutomacao().NomeAplicacao = "ERP";
    srv.svr.Post("/auth/seguranca/v1/certificado/solicitacao", [this](const httplib::Request& req, httplib::Response& res) {
        res.status = certStatus;
        if (certStatus != 200) // a refusal that echoes the token it was given
            return res.set_content("negado: " + req.get_header_value("Authorization"), "text/plain");
        res.set_content("-----BEGIN CERTIFICATE-----\nAAA\n-----END CERTIFICATE-----\n", "text/plain");
    });
    std::string log;
    cli.QuandoGravarLog = [&](const std::string& l, bool&) { log += l + "\n"; };
    cli.Ambiente = ambProducao;
    // In production the certificate request uses the temporary token as its bearer and makes no
    // token request.
    const std::string cert = psp.SolicitarCertificado("TEMP");
    EXPECT_NE(cert.find("BEGIN CERTIFICATE"), std::string::npos);
    auto p = Ultimo();
    EXPECT_EQ(tokens, 0); // production: the temporary token, no authentication
    EXPECT_EQ(p.Header("Authorization"), "Bearer TEMP");
    EXPECT_EQ(p.Header("Content-Type"), "text/plain");
    // The request body is a PEM CSR; its common name must be the client id, and it must verify
    // against its own public key.
    BIO* b = BIO_new_mem_buf(p.body.data(), static_cast<int>(p.body.size()));
    X509_REQ* req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
    ASSERT_NE(req, nullptr);
    char cn[64] = {};
    X509_NAME_get_text_by_NID(X509_REQ_get_subject_name(req), NID_commonName, cn, sizeof cn);
    EXPECT_STREQ(cn, "cid-1");
    EVP_PKEY* k = X509_REQ_get0_pubkey(req);
    EXPECT_EQ(X509_REQ_verify(req, k), 1);
    X509_REQ_free(req);
    BIO_free(b);

    // The refusal echoes the bearer it received; the log keeps the refusal text but none of the
    // temporary token.
    certStatus = 403;
    EXPECT_THROW(psp.SolicitarCertificado("TEMPORARIO-QXWZ"), EPixHttpException);
    EXPECT_NE(log.find("negado: "), std::string::npos);
    EXPECT_EQ(log.find("QXWZ"), std::string::npos) << log;
    cli.QuandoGravarLog = nullptr;
}

// A configured key file is the key of the CSR: one that cannot be read is an error, never a new key.
TEST_F(Itau, ConfiguredKeyFileMustBeRead) {
    cli.Recebedor().SetNome("Frigorifico");
    cli.Recebedor().SetCidade("Cuiaba");
    cli.Recebedor().SetUF("MT");
    cli.DadosAutomacao().NomeAplicacao = "ERP";
    const std::string arq = ::testing::TempDir() + "pixitau_key_" + std::to_string(getpid()) + ".pem";
    // A fresh unencrypted RSA key is written as PEM; the CSR must carry that same public key.
    EVP_PKEY* k = EVP_RSA_gen(2048);
    FILE* f = std::fopen(arq.c_str(), "wb");
    PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    psp.SetArquivoChavePrivada(arq);
    const std::string csr = psp.GerarCertificadoCSR();
    BIO* b = BIO_new_mem_buf(csr.data(), static_cast<int>(csr.size()));
    X509_REQ* req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(X509_REQ_get0_pubkey(req), k), 1); // signed with the configured key
    X509_REQ_free(req);
    BIO_free(b);
    EVP_PKEY_free(k);
    // After the remove, arq no longer exists, and the checks below expect the "does not exist"
    // reason for it.
    std::remove(arq.c_str());
    // Each told why, naming the file; a FIFO is refused at once, never waited on.
    const FifoArmadilha fifo(::testing::TempDir() + "pixitau_fifo_" + std::to_string(getpid()) + ".pem");
    const std::string texto = ::testing::TempDir() + "pixitau_texto_" + std::to_string(getpid()) + ".pem";
    std::ofstream(texto) << "não é uma chave\n";
    const std::string vazio = ::testing::TempDir() + "pixitau_vazio_" + std::to_string(getpid()) + ".pem";
    std::ofstream{vazio};
    // TempDir ends in a separator; dropping it gives the directory's own path, which is used as
    // the "folder" case.
    const std::string pasta = ::testing::TempDir().substr(0, ::testing::TempDir().size() - 1);
    const std::string lido = "Erro ao carregar Chave Privada: Não foi possível ler o arquivo \"";
    // Files that cannot be read share the "Não foi possível ler" prefix; files that can be read
    // but are empty or hold no key get their own reasons.
    const std::pair<std::string, std::string> ruins[] = {
        {arq, lido + arq + "\": o arquivo ou a pasta não existe."},
        {pasta, lido + pasta + "\": é uma pasta, não um arquivo comum."},
        {fifo.Caminho(), lido + fifo.Caminho() + "\": é um FIFO, não um arquivo comum."},
        {texto, "Erro ao carregar Chave Privada de \"" + texto + "\": não contém uma chave privada."},
        {vazio, "Erro ao carregar Chave Privada de \"" + vazio + "\": o arquivo está vazio."},
    };
    for (const auto& [ruim, motivo] : ruins) {
        psp.SetArquivoChavePrivada(ruim);
        try {
            psp.GerarCertificadoCSR();
            // ADD_FAILURE lets the loop go on through the remaining bad paths.
            ADD_FAILURE() << ruim;
        } catch (const EPixException& e) {
            EXPECT_EQ(e.Message, motivo);
        }
    }
    EXPECT_FALSE(fifo.Esperou());
    std::remove(texto.c_str());
    std::remove(vazio.c_str());
}

TEST_F(Itau, ProductionRenewalCarriesTheClientCertificateAndTheBearer) {
    cli.Recebedor().SetNome("Frigorifico");
    cli.Recebedor().SetCidade("Cuiaba");
    cli.Recebedor().SetUF("MT");
    cli.DadosAutomacao().NomeAplicacao = "ERP";
    // Production renewal authenticates normally, so here the token route is called once.
    cli.Ambiente = ambProducao;
    const std::string chave = ::testing::TempDir() + "pixitau_renova_" + std::to_string(getpid()) + ".pem";
    EVP_PKEY* k = EVP_RSA_gen(2048);
    FILE* f = std::fopen(chave.c_str(), "wb");
    PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    EVP_PKEY_free(k);
    psp.SetArquivoCertificado("/nao/existe/cert.pem");
    psp.SetArquivoChavePrivada(chave);
    int pedidos = 0;
    auto resposta = [&](const httplib::Request&, httplib::Response& res) {
        ++pedidos;
        res.set_content("CERT", "text/plain");
    };
    srv.svr.Post("/auth/seguranca/v1/certificado/renovacao", resposta);
    srv.svr.Post("/auth/seguranca/v1/certificado/solicitacao", resposta);
    // The certificate request leaves the HTTP client's certificate file empty.
    EXPECT_EQ(psp.SolicitarCertificado("TEMP"), "CERT");
    EXPECT_TRUE(psp.Http.CertificateFile.empty()); // not on the request of a certificate
    // Renewal sets both the certificate file and the configured key file on the HTTP client and
    // sends the bearer from the token request.
    EXPECT_EQ(psp.RenovarCertificado(), "CERT");
    EXPECT_EQ(psp.Http.CertificateFile, "/nao/existe/cert.pem");
    EXPECT_EQ(psp.Http.PrivateKeyFile, chave);
    std::remove(chave.c_str());
    EXPECT_EQ(Ultimo().Header("Authorization"), "Bearer TOKEN1");
    EXPECT_EQ(tokens, 1);
    EXPECT_EQ(pedidos, 2);
}

TEST(PixEndPoint, NeedsItsPSP) {
    try {
        // An endpoint built without a PSP throws right away from its constructor.
        TPixEndPointLoc ep(nullptr);
        FAIL();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Message, "Componente PSP não atribuido");
    }
}
