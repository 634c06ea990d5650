// Texts the client hands its caller (exception messages, the problem of an error reply) carry no secret,
// whatever a PSP echoes of the request it refused.
#include "pix/PixCDCob.h"
#include "pix/UPixLocation.h"

#include "tests/pix/PixTestServer.h"
#include "tests/pix/TituloTeste.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

using namespace pix;

namespace {

const std::string kBase = "/sandboxapi/pix_recebimentos_ext_v2/v2";
const std::string kToken = "TOKEN-ECO-QXZWK", kSegredo = "sec"; // a short secret among them

// A PSP that refuses every cancellation and every read of a location with a problem quoting the request:
// its bearer token, the client secret of the token request it saw, and the credentials in Base64.
struct Eco : ::testing::Test {
    PixTestServer srv;
    boleto::TcbTitulo t;
    std::string formulario; // the token request's body as the PSP received it
    std::string token = kToken;
    bool patchMostraToken = false; // the PATCH answers 200 with the bearer token as the charge's status
    static std::string Problema(const httplib::Request& req, const std::string& formulario) {
        const std::string eco = "request Authorization: " + req.get_header_value("Authorization") +
                                "; client_secret=" + kSegredo + "; form " + formulario;
        return nlohmann::json{
            {"title", "Forbidden " + req.get_header_value("x-sandbox-token")},
            {"status", 403},
            {"detail", eco},
            {"violacoes", {{{"razao", "senha=" + kSegredo + " recusada"}, {"propriedade", "s"}}}}}
            .dump();
    }
    void SetUp() override {
        setenv("PIX341_HOST_SANDBOX", srv.Base().c_str(), 1);
        TituloDeTeste(t, kSegredo);
        t.EmissaoQrCode->ValorOriginal = 10;
        t.EmissaoQrCode->TXID = "VELHO";
        srv.svr.Post("/api/jwt", [this](const httplib::Request& req, httplib::Response& res) {
            formulario = req.body;
            res.set_content(R"({"access_token":")" + token + R"(","expires_in":3600})", "application/json");
        });
        for (const char* ep : {"/cob/", "/cobv/"}) {
            srv.svr.Get(kBase + ep + R"((\w+))", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(R"({"txid":"VELHO","status":"ATIVA","valor":{"original":"99.00"},)"
                                R"("loc":{"id":66,"location":"h/66"}})",
                                "application/json");
            });
            srv.svr.Patch(kBase + ep + R"((\w+))",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              if (patchMostraToken) {
                                  res.set_content(nlohmann::json{{"txid", "VELHO"}, {"status", token}}.dump(),
                                                  "application/json");
                                  return;
                              }
                              res.status = 403;
                              res.set_content(Problema(req, formulario), "application/json");
                          });
        }
    }
    void TearDown() override { unsetenv("PIX341_HOST_SANDBOX"); }
    static void SemSegredo(const std::string& texto) {
        for (const std::string& s : {kToken, std::string("ECO-QXZWK"), std::string("=sec"),
                                     std::string("sec;"), std::string("sec "), std::string("Y2lkOnNlYw")})
            EXPECT_EQ(texto.find(s), std::string::npos) << s << " in: " << texto;
    }
};

} // namespace

// The cancellation of a stored charge refused with a problem quoting the request: the error the title
// operation raises names the charge and the PSP's answer, with the token and the secret masked.
TEST_F(Eco, RefusedCancellationRaisesWithoutTheSecrets) {
    for (auto operacao : {&GerarCobrancaPix, &GerarCobrancaImediataPix}) {
        t.EmissaoQrCode->TXID = "VELHO";
        std::string erro;
        try {
            operacao(t);
        } catch (const EPixException& e) {
            erro = e.Message;
        }
        EXPECT_EQ(erro.rfind("Erro ao cancelar a cobrança VELHO: 403 - Forbidden", 0), 0u) << erro;
        EXPECT_NE(erro.find("request Authorization: Bearer "), std::string::npos) << erro;
        EXPECT_NE(erro.find("client_secret="), std::string::npos) << erro;
        SemSegredo(erro);
    }
}

// The problem of an error reply, as the endpoint keeps it for its caller, and every exception the client
// raises or lets through: masked as the log is.
TEST_F(Eco, ProblemAndExceptionsMaskedAsTheLog) {
    TPixCDLoc cli;
    TPixCDPSPItau psp;
    cli.SetPSP(&psp);
    psp.SetClientID("cid");
    psp.SetClientSecret(kSegredo);
    TPixEndPointCobV ep(&psp);
    ep.CobVRevisada = R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})";
    ASSERT_FALSE(ep.RevisarCobranca("VELHO"));
    EXPECT_EQ(ep.Problema.status, 403);
    EXPECT_EQ(ep.Problema.title, "Forbidden TOK***");
    EXPECT_NE(ep.Problema.detail.find(
                  "client_secret=***; form grant_type=client_credentials&client_id=cid&client_secret=***"),
              std::string::npos)
        << ep.Problema.detail;
    ASSERT_EQ(ep.Problema.violacoes.size(), 1u);
    EXPECT_EQ(ep.Problema.violacoes[0].razao, "senha=*** recusada");
    SemSegredo(ep.Problema.title + ep.Problema.detail + ep.Problema.violacoes[0].razao);

    // raised by the client itself, or by a layer below it on the way through
    try {
        psp.DispararExcecao(EPixException("Falha com Bearer " + kToken + " e client_secret=" + kSegredo));
        ADD_FAILURE();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Message, "Falha com Bearer TOK*** e client_secret=***");
    }
    psp.QuandoTransmitirHttp = [](std::string&, std::string&, const std::vector<std::string>&, std::string&) {
        throw EPixException("recusado: senha=" + kSegredo);
    };
    try {
        ep.ConsultarCobranca("VELHO");
        ADD_FAILURE();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Message, "recusado: senha=***");
    }
}

// A status quoted in the error of a cancellation is masked before it is cut: a long token echoed as the
// charge's status shows none of itself.
TEST_F(Eco, EchoedStatusMaskedBeforeItIsCut) {
    token = "TOKEN-" + std::string(58, 'Q');
    patchMostraToken = true;
    std::string erro;
    try {
        GerarCobrancaImediataPix(t);
    } catch (const EPixException& e) {
        erro = e.Message;
    }
    EXPECT_EQ(erro, "Erro ao cancelar a cobrança VELHO: a resposta mostra o status \"TOKE***\"");
    EXPECT_EQ(erro.find("TOKEN-QQ"), std::string::npos);
}

// An error reply that is no JSON document goes into the problem with the secrets masked in every form the
// client knows, the ERP's code page among them; a proxy password of blanks leaves the text as it was.
TEST(TextoSeguro, ErrorBodyThatIsNoJsonMaskedInTheCodePage) {
    TPixCDLoc cli;
    TPixCDPSPItau psp;
    cli.SetPSP(&psp);
    psp.SetClientSecret("Segredo-Ação-Longo");
    cli.Proxy().Pass = "   ";
    pixpack::TPIXProblema p;
    psp.TratarRetornoComErro(403, "recusado: " + rtl::Utf8ToWindows1252("Segredo-Ação-Longo") + "   fim", p);
    EXPECT_EQ(p.detail, "recusado: Segr***   fim");
    EXPECT_FALSE(p.DaAPI);
    psp.TratarRetornoComErro(404, R"({"title":"Nao encontrada","status":404})", p);
    EXPECT_TRUE(p.DaAPI);
}
