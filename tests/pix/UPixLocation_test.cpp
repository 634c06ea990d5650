#include "pix/UPixLocation.h"

#include "tests/pix/PixTestServer.h"

#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <limits>

using namespace pix;
using nlohmann::json;

namespace {

const std::string kBase = "/sandboxapi/pix_recebimentos_ext_v2/v2";

struct Operacoes : ::testing::Test {
    PixTestServer srv;
    boleto::TcbTitulo t;
    std::string statusCob = "ATIVA";
    std::string valorCob = "10.01";
    std::string horario = "2026-12-20T10:30:15.123Z";
    int statusPatch = 200;
    int statusGetCob = 200, statusPatchCob = 200;
    int statusGetCobV = 200;
    std::string statusCobV = "ATIVA", valorCobV = "99.00";
    bool semLocation = false;
    void SetUp() override {
        setenv("PIX341_HOST_SANDBOX", srv.Base().c_str(), 1);
        auto& e = t.EmissaoQrCode;
        e.Gerar = 1;
        e.ChavePIX = "fulano@example.com.br";
        e.RecebedorNome = "Frigorifico Teste";
        e.RecebedorCidade = "Cuiaba";
        e.RecebedorCEP = "78000-000";
        e.RecebedorUF = "MT";
        e.CodigoBanco = 341;
        e.ClientID = "cid";
        e.ClientSecret = "sec";
        e.ValorOriginal = 10.005;
        e.Vencimento = rtl::EncodeDate(2026, 12, 31);
        srv.svr.Post("/api/jwt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"TK","expires_in":3600})", "application/json");
        });
        srv.svr.Put(kBase + R"(/cob/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_content(json{{"txid", std::string(req.matches[1])},
                                 {"status", "ATIVA"},
                                 {"loc", {{"id", 77}, {"location", "h/cob/77"}}},
                                 {"pixCopiaECola", " COPIA-" + std::string(req.matches[1]) + " "}}
                                .dump(),
                            "application/json");
        });
        srv.svr.Get(kBase + R"(/cob/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            res.status = statusGetCob;
            res.set_content(json{{"txid", std::string(req.matches[1])},
                                 {"status", statusCob},
                                 {"valor", {{"original", valorCob}}},
                                 {"pix", json::array({{{"endToEndId", "E123"},
                                                       {"valor", "10.01"},
                                                       {"horario", horario}}})}}
                                .dump(),
                            "application/json");
        });
        srv.svr.Patch(kBase + R"(/cob/(\w+))", [this](const httplib::Request&, httplib::Response& res) {
            res.status = statusPatchCob;
            res.set_content(statusPatchCob == 200 ? "{}" : R"({"title":"Erro","status":422,"detail":"Recusada"})",
                            "application/json");
        });
        srv.svr.Put(kBase + R"(/cobv/(\w+))", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(semLocation ? R"({"status":"ATIVA"})"
                                        : R"({"status":"ATIVA","loc":{"id":88,"location":"h/cobv/88"}})",
                            "application/json");
        });
        srv.svr.Get(kBase + R"(/cobv/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            res.status = statusGetCobV;
            res.set_content(json{{"txid", std::string(req.matches[1])},
                                 {"status", statusCobV},
                                 {"valor", {{"original", valorCobV}}},
                                 {"loc", {{"id", 66}, {"location", "h/cobv/66"}}}}
                                .dump(),
                            "application/json");
        });
        srv.svr.Patch(kBase + R"(/cobv/(\w+))", [this](const httplib::Request&, httplib::Response& res) {
            res.status = statusPatch;
            res.set_content(statusPatch == 200 ? "{}" : R"({"title":"Erro","status":500,"detail":"Falha interna"})",
                            "application/json");
        });
        srv.svr.Post(kBase + "/loc", [](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(R"({"id":12,"location":"h/loc/12","txid":"TXLOC"})", "application/json");
        });
        srv.svr.Get(kBase + R"(/loc/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(json{{"id", std::stoll(std::string(req.matches[1]))},
                                 {"location", "h/loc/" + std::string(req.matches[1])},
                                 {"txid", "TXDALOC"}}
                                .dump(),
                            "application/json");
        });
    }
    void TearDown() override { unsetenv("PIX341_HOST_SANDBOX"); }
    // Requests other than the token's.
    std::vector<PedidoGravado> Chamadas() {
        std::vector<PedidoGravado> r;
        for (auto& p : srv.Pedidos())
            if (p.path != "/api/jwt")
                r.push_back(p);
        return r;
    }
};

} // namespace

TEST_F(Operacoes, ImmediateChargeDebtorAndAmount) {
    struct Caso {
        const char* doc;
        const char* campo;
        const char* digitos;
        const char* nome;
    } casos[] = {{"529.982.247-25", "cpf", "52998224725", " Comprador João "},
                 {"11.222.333/0001-81", "cnpj", "11222333000181", " Comprador Jo\xE3o "}}; // UTF-8 or the ERP's code page
    for (const auto& c : casos) {
        t.EmissaoQrCode.CompradorNome = c.nome;
        t.EmissaoQrCode.CompradorDocumento = c.doc;
        auto& q = GerarCobrancaImediataPix(t);
        auto b = json::parse(Chamadas().back().body);
        EXPECT_EQ(b["devedor"][c.campo], c.digitos);
        EXPECT_EQ(b["devedor"]["nome"], "Comprador João"); // UTF-8 JSON, whatever the code page
        EXPECT_EQ(b["valor"]["original"], "10.01");         // exactly two decimals
        EXPECT_EQ(b["chave"], "fulano@example.com.br");
        ASSERT_EQ(q.IdTX.size(), 32u);
        EXPECT_EQ(Chamadas().back().path, kBase + "/cob/" + q.IdTX);
        EXPECT_EQ(q.QrCode, "COPIA-" + q.IdTX);
        EXPECT_EQ(q.idLocation, "77");
        EXPECT_EQ(q.Location, "h/cob/77");
    }
}

TEST_F(Operacoes, DebtorNameWithoutDocumentRaisesBeforeAnyRequest) {
    t.EmissaoQrCode.CompradorNome = "Comprador";
    t.EmissaoQrCode.CompradorDocumento = "-.-";
    for (auto op : {&GerarCobrancaImediataPix, &GerarCobrancaPix}) {
        try {
            op(t);
            ADD_FAILURE();
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message, "Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
        }
    }
    EXPECT_TRUE(Chamadas().empty());
}

TEST_F(Operacoes, StoredActiveChargeFittingTheTitleIsReused) {
    t.EmissaoQrCode.TXID = "ANTIGO";
    t.EmissaoQrCode.idLocation = "5";
    t.EmissaoQrCode.Location = "h/cob/5";
    auto q = GerarCobrancaImediataPix(t);
    auto c = Chamadas();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].method, "GET");
    EXPECT_EQ(c[0].query, "revisao=0");
    EXPECT_EQ(q.IdTX, "ANTIGO");
    EXPECT_EQ(q.idLocation, "5");
    EXPECT_NE(q.QrCode.find("2507h/cob/5"), std::string::npos);
    EXPECT_NE(q.QrCode.find("62070503***"), std::string::npos);
    EXPECT_TRUE(t.EmissaoQrCode.TXID.empty());
}

// What happens to the stored immediate charge ANTIGO, by what the PSP says of it: one that may still be
// paid is cancelled before a new one is made, and a refused cancellation stops with the stored id kept.
TEST_F(Operacoes, ImmediateChargeReplacedOnlyOnceTheStoredOneCannotBePaid) {
    struct Caso {
        const char* nome;
        int get;
        const char *status, *valor, *devedor;
        int patch;
        const char* chamadas; // methods sent, in order
        bool falha;
    } casos[] = {
        {"concluded: replaced", 200, "CONCLUIDA", "10.01", "", 200, "GET PUT", false},
        {"removed: replaced", 200, "REMOVIDA_PELO_PSP", "10.01", "", 200, "GET PUT", false},
        {"active for another amount: cancelled", 200, "ATIVA", "10.00", "", 200, "GET PATCH PUT", false},
        {"active for another debtor: cancelled", 200, "ATIVA", "10.01", "Outro Comprador", 200, "GET PATCH PUT", false},
        {"unknown to the PSP", 404, "", "", "", 200, "GET PUT", false},
        {"state unknown: cancelled", 503, "", "", "", 200, "GET PATCH PUT", false},
        {"cancellation refused: stops", 200, "ATIVA", "10.00", "", 422, "GET PATCH", true},
    };
    for (const auto& c : casos) {
        const std::size_t antes = Chamadas().size();
        statusGetCob = c.get;
        statusCob = c.status;
        valorCob = c.valor;
        statusPatchCob = c.patch;
        t.EmissaoQrCode.CompradorNome = c.devedor;
        t.EmissaoQrCode.CompradorDocumento = "52998224725";
        t.EmissaoQrCode.TXID = "ANTIGO";
        t.EmissaoQrCode.idLocation = "5";
        t.EmissaoQrCode.Location = "h/cob/5";
        t.QRCodePix = {};
        std::string erro;
        try {
            GerarCobrancaImediataPix(t);
        } catch (const EPixException& e) {
            erro = e.Message;
        }
        std::string metodos;
        const auto ch = Chamadas();
        for (std::size_t i = antes; i < ch.size(); ++i) {
            metodos += (metodos.empty() ? "" : " ") + ch[i].method;
            if (ch[i].method == "PATCH") {
                EXPECT_EQ(ch[i].path, kBase + "/cob/ANTIGO") << c.nome;
                EXPECT_EQ(json::parse(ch[i].body), (json{{"status", "REMOVIDA_PELO_USUARIO_RECEBEDOR"}})) << c.nome;
            }
        }
        EXPECT_EQ(metodos, c.chamadas) << c.nome;
        if (c.falha) {
            EXPECT_EQ(erro, "Erro ao cancelar a cobrança ANTIGO: 422 - Erro - Recusada") << c.nome;
            EXPECT_EQ(t.EmissaoQrCode.TXID, "ANTIGO") << c.nome; // still there to be cancelled later
            EXPECT_TRUE(t.QRCodePix.IdTX.empty()) << c.nome;
        } else {
            EXPECT_EQ(erro, "") << c.nome;
            EXPECT_EQ(t.QRCodePix.IdTX.size(), 32u) << c.nome;
            EXPECT_EQ(t.QRCodePix.idLocation, "77") << c.nome;
            EXPECT_TRUE(t.EmissaoQrCode.TXID.empty()) << c.nome;
        }
    }
}

TEST_F(Operacoes, DueDateChargeReplacesAStoredOneThatNoLongerFits) {
    t.EmissaoQrCode.TXID = "VELHO";
    t.EmissaoQrCode.DiasPagarAposVenc = 30;
    t.EmissaoQrCode.MultaModaliade = 2;
    t.EmissaoQrCode.MultaValorPerc = 2;
    t.EmissaoQrCode.JurosModaliade = 0; // no modality: the block is left out
    t.EmissaoQrCode.JurosValorPerc = 0.033;
    t.EmissaoQrCode.DescontoModaliade = 1;
    t.EmissaoQrCode.DescontoValorPerc = 1.5;
    auto& q = GerarCobrancaPix(t);
    auto c = Chamadas();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].method + " " + c[0].path, "GET " + kBase + "/cobv/VELHO");
    EXPECT_EQ(c[1].method + " " + c[1].path, "PATCH " + kBase + "/cobv/VELHO");
    EXPECT_EQ(json::parse(c[1].body)["status"], "REMOVIDA_PELO_USUARIO_RECEBEDOR");
    auto b = json::parse(c[2].body);
    EXPECT_EQ(b["calendario"]["dataDeVencimento"], "2026-12-31");
    EXPECT_EQ(b["calendario"]["validadeAposVencimento"], 30);
    EXPECT_EQ(b["valor"]["original"], "10.01");
    EXPECT_EQ(b["valor"]["multa"], (json{{"modalidade", 2}, {"valorPerc", "2.00"}}));
    EXPECT_FALSE(b["valor"].contains("juros"));
    EXPECT_EQ(b["valor"]["desconto"]["descontoDataFixa"][0], (json{{"data", "2026-12-31"}, {"valorPerc", "1.50"}}));
    EXPECT_FALSE(b["valor"]["desconto"].contains("valorPerc"));
    EXPECT_EQ(b.count("devedor"), 0u);
    // no copy-and-paste text in the reply: the payload is built from its location
    EXPECT_NE(q.QrCode.find("h/cobv/88"), std::string::npos);
    EXPECT_EQ(q.idLocation, "88");
    EXPECT_EQ(c[2].path, kBase + "/cobv/" + q.IdTX);

    t.EmissaoQrCode.TXID = "VELHO";
    t.EmissaoQrCode.MultaModaliade = t.EmissaoQrCode.DescontoModaliade = 0;
    GerarCobrancaPix(t);
    EXPECT_EQ(json::parse(Chamadas().back().body)["valor"], (json{{"original", "10.01"}}));
}

// What happens to the stored charge VELHO, by what the PSP says of it.
TEST_F(Operacoes, DueDateChargeKeptCancelledOrLeftByItsState) {
    struct Caso {
        const char* nome;
        int get;
        const char *status, *valor;
        int patch;
        const char* chamadas; // methods sent, in order
        bool falha;
    } casos[] = {
        {"active and fitting: kept", 200, "ATIVA", "10.01", 200, "GET", false},
        {"active for another amount: cancelled", 200, "ATIVA", "10.00", 200, "GET PATCH PUT", false},
        {"concluded: paid, stops", 200, "CONCLUIDA", "10.01", 200, "GET", true},
        {"removed: nothing to cancel", 200, "REMOVIDA_PELO_USUARIO_RECEBEDOR", "10.00", 200, "GET PUT", false},
        {"unknown to the PSP", 404, "", "", 200, "GET PUT", false},
        {"state unknown: cancelled", 503, "", "", 200, "GET PATCH PUT", false},
        {"cancellation refused: stops", 200, "ATIVA", "10.00", 500, "GET PATCH", true},
    };
    for (const auto& c : casos) {
        const std::size_t antes = Chamadas().size();
        statusGetCobV = c.get;
        statusCobV = c.status;
        valorCobV = c.valor;
        statusPatch = c.patch;
        t.EmissaoQrCode.TXID = "VELHO";
        t.QRCodePix = {};
        std::string erro;
        try {
            GerarCobrancaPix(t);
        } catch (const EPixException& e) {
            erro = e.Message;
        }
        std::string metodos;
        const auto ch = Chamadas();
        for (std::size_t i = antes; i < ch.size(); ++i)
            metodos += (metodos.empty() ? "" : " ") + ch[i].method;
        EXPECT_EQ(metodos, c.chamadas) << c.nome;
        if (c.falha) {
            EXPECT_EQ(erro, std::string(c.status) == "CONCLUIDA" ? "A cobrança VELHO já foi paga"
                                                                  : "Erro ao cancelar a cobrança VELHO: 500 - Erro - Falha interna")
                << c.nome;
            EXPECT_EQ(t.EmissaoQrCode.TXID, "VELHO") << c.nome; // still there to be cancelled later
            EXPECT_TRUE(t.QRCodePix.IdTX.empty()) << c.nome;
        } else {
            EXPECT_EQ(erro, "") << c.nome;
            EXPECT_FALSE(t.QRCodePix.QrCode.empty()) << c.nome;
        }
        if (std::string(c.chamadas) == "GET" && !c.falha) {
            EXPECT_EQ(t.QRCodePix.IdTX, "VELHO");
            EXPECT_EQ(t.QRCodePix.idLocation, "66");
            EXPECT_NE(t.QRCodePix.QrCode.find("h/cobv/66"), std::string::npos);
        }
    }
}

TEST_F(Operacoes, CreatedChargeWithoutLocationIsAFailure) {
    semLocation = true;
    try {
        GerarCobrancaPix(t);
        FAIL();
    } catch (const EPixException& e) {
        EXPECT_NE(e.Message.find("sem location"), std::string::npos) << e.Message;
    }
    EXPECT_TRUE(t.QRCodePix.QrCode.empty());
}

TEST_F(Operacoes, LocationFromStoredIdMakesNoRequestElseOneIsCreated) {
    t.EmissaoQrCode.idLocation = "9";
    t.EmissaoQrCode.Location = "h/loc/9";
    t.EmissaoQrCode.TXID = "TX9";
    auto q = GerarLocationPix(t);
    EXPECT_TRUE(srv.Pedidos().empty());
    EXPECT_EQ(q.IdTX, "TX9");
    EXPECT_EQ(q.idLocation, "9");
    EXPECT_NE(q.QrCode.find("2507h/loc/9"), std::string::npos);

    t.EmissaoQrCode.idLocation = " ";
    q = GerarLocationPix(t);
    EXPECT_EQ(Chamadas().back().body, "{\"tipoCob\" : \"cob\"}");
    EXPECT_EQ(q.idLocation, "12");
    EXPECT_EQ(q.Location, "h/loc/12");
    EXPECT_EQ(q.IdTX, "TXLOC");
    EXPECT_NE(q.QrCode.find("2508h/loc/12"), std::string::npos);
    EXPECT_TRUE(t.EmissaoQrCode.TXID.empty());
}

TEST_F(Operacoes, LocationReadOnlyForAPositiveNumericId) {
    for (const char* id : {"0", "abc", ""}) {
        t.QRCodePix.QrCode = "antigo";
        t.EmissaoQrCode.idLocation = id;
        ConsultarLocation(t);
        EXPECT_TRUE(t.QRCodePix.QrCode.empty()) << id;
    }
    EXPECT_TRUE(srv.Pedidos().empty());
    t.EmissaoQrCode.idLocation = "12";
    auto& q = ConsultarLocation(t);
    EXPECT_EQ(Chamadas().back().path, kBase + "/loc/12");
    EXPECT_EQ(q.IdTX, "TXDALOC");
    EXPECT_NE(q.QrCode.find("h/loc/12"), std::string::npos);
}

TEST_F(Operacoes, QueryOfAnImmediateChargeWithItsPayment) {
    statusCob = "CONCLUIDA";
    t.EmissaoQrCode.idLocation = "12";
    auto r = ConsultarCobrancaImediataTXId(t);
    EXPECT_EQ(r->QrCodePIX.idLocation, "12");
    EXPECT_EQ(r->ConsultaJson, "TXDALOC");
    EXPECT_EQ(Chamadas().back().path, kBase + "/cob/TXDALOC");
    EXPECT_EQ(t.EmissaoQrCode.TXID, "TXDALOC");
    ASSERT_NE(r->CobCompleta, nullptr);
    EXPECT_EQ(r->CobCompleta->txId, "TXDALOC");
    EXPECT_EQ(r->DadosPagamento.Status, boleto::stcCONCLUIDA);
    EXPECT_EQ(r->DadosPagamento.endToEndId, "E123");
    EXPECT_DOUBLE_EQ(r->DadosPagamento.Valor, 10.01);
    EXPECT_NEAR(r->DadosPagamento.DataHora, rtl::EncodeDate(2026, 12, 20) + rtl::EncodeTime(10, 30, 15, 0), 1e-9);
    EXPECT_NE(r->RetornoJson.find("E123"), std::string::npos);

    // The payment's time as the PSP writes it; whatever it sends, a date that cannot be read is 0.
    const struct {
        const char* horario;
        double esperado;
    } horarios[] = {
        {"2026-12-20", rtl::EncodeDate(2026, 12, 20)},
        {"2026-12-20T10:30", rtl::EncodeDate(2026, 12, 20) + rtl::EncodeTime(10, 30, 0, 0)},
        {"2026-12-20T25:30:00Z", rtl::EncodeDate(2026, 12, 20)},
        {"2026-02-30T10:30:00Z", 0},
        {"99999999999999999999-12-20T10:30:15Z", 0},
        {"2026-12-99999999999999999999", 0},
        {"2026-12-20T99999999999999999999:00:00", rtl::EncodeDate(2026, 12, 20)},
        {"", 0},
        {"20/12/2026", 0},
    };
    for (const auto& h : horarios) {
        horario = h.horario;
        r = ConsultarCobrancaImediataTXId(t);
        EXPECT_NEAR(r->DadosPagamento.DataHora, h.esperado, 1e-9) << h.horario;
    }

    statusCob = "ATIVA"; // an active charge reports no payment
    r = ConsultarCobrancaImediataTXId(t);
    EXPECT_EQ(r->DadosPagamento.Status, boleto::stcATIVA);
    EXPECT_TRUE(r->DadosPagamento.endToEndId.empty());
}

TEST_F(Operacoes, OtherBankMakesNoRequestAndClearsTheResult) {
    t.EmissaoQrCode.CodigoBanco = 237;
    t.EmissaoQrCode.TXID = "X";
    auto ops = {&GerarCobrancaPix, &GerarCobrancaImediataPix, &GerarLocationPix, &ConsultarLocation};
    for (auto op : ops) {
        t.QRCodePix = {"1", "h/1", "qr", "X"};
        t.EmissaoQrCode.idLocation = "";
        auto& q = op(t);
        EXPECT_TRUE(q.QrCode.empty());
        if (op != &ConsultarLocation) {
            EXPECT_TRUE(q.idLocation.empty());
            EXPECT_TRUE(q.IdTX.empty());
        }
    }
    t.EmissaoQrCode.idLocation = "12";
    auto r = ConsultarCobrancaImediataTXId(t);
    ASSERT_NE(r->CobCompleta, nullptr); // the result's objects exist whatever happened
    EXPECT_TRUE(r->CobCompleta->txId.empty());
    EXPECT_TRUE(srv.Pedidos().empty());
    EXPECT_NE(boleto::TConsultaImediata().CobCompleta, nullptr);
}

TEST_F(Operacoes, NotGeneratingClearsTheResult) {
    t.EmissaoQrCode.Gerar = 0;
    t.QRCodePix = {"1", "h/1", "qr", "X"};
    EXPECT_TRUE(GerarLocationPix(t).Location.empty());
    t.QRCodePix = {"1", "h/1", "qr", "X"};
    EXPECT_EQ(ConsultarLocation(t).QrCode, "qr");
    EXPECT_TRUE(srv.Pedidos().empty());
}

TEST(PixTxId, ThirtyTwoHexDigitsEachTimeNew) {
    const std::string a = NovoTxId(), b = NovoTxId();
    ASSERT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(a, b);
}

// Charge amounts as the API's pattern \d{1,10}\.\d{2} wants them, and read back with a point.
TEST(PixValor, ExactlyTwoDecimalsBothWays) {
    struct Caso {
        double v;
        const char* texto; // nullptr: refused
    } casos[] = {{10, "10.00"}, {10.005, "10.01"}, {0.12345, "0.12"}, {0.033, "0.03"}, {0, "0.00"},
                 {9999999999.99, "9999999999.99"}, {1e10, nullptr}, {-1, nullptr},
                 {std::numeric_limits<double>::quiet_NaN(), nullptr}};
    for (const auto& c : casos) {
        if (c.texto)
            EXPECT_EQ(pixpack::ValorPIXJSON(c.v), c.texto) << c.v;
        else
            EXPECT_THROW(pixpack::ValorPIXJSON(c.v), EPixException) << c.v;
    }
    EXPECT_DOUBLE_EQ(pixpack::LerValorPIX("10.01"), 10.01);
    EXPECT_DOUBLE_EQ(pixpack::LerValorPIX(" 7.5 "), 7.5);
    for (const char* t : {"10,01", "abc", "", "1e400", "nan"})
        EXPECT_EQ(pixpack::LerValorPIX(t), 0) << t;
}
