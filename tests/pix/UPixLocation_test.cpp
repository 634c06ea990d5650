#include "pix/UPixLocation.h"

#include "tests/pix/PixTestServer.h"
#include "tests/pix/TituloTeste.h"

#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <mutex>

using namespace pix;
using nlohmann::json;

namespace {

const std::string kBase = "/sandboxapi/pix_recebimentos_ext_v2/v2";

// The BR Code of a location, as a PSP hands it for a charge it created, with the amount given or none.
std::string BRCodeDe(const std::string& location, double valor = 0) {
    pixpack::TPIXQRCodeDinamico q;
    q.MerchantName = "Frigorifico Teste";
    q.MerchantCity = "Cuiaba";
    q.URL = location;
    q.TransactionAmount = valor;
    return q.AsString();
}

// The time segundos from the runtime's now, as a PSP writes a creation time: UTC, or with the offset given
// (minutes).
std::string Instante(int64_t segundos, int desvioMinutos = 0) {
    const std::time_t t = rtl::DateTimeToUnix(rtl::NowUTC()) + segundos + desvioMinutos * 60;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[40];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S", &tm);
    if (desvioMinutos == 0) return std::string(b) + ".123Z";
    char z[16];
    const int m = desvioMinutos < 0 ? -desvioMinutos : desvioMinutos;
    std::snprintf(z, sizeof z, "%c%02d:%02d", desvioMinutos < 0 ? '-' : '+', m / 60, m % 60);
    return b + std::string(z);
}

// A PSP of bank 341 on 127.0.0.1, in the ERP's zone (three hours behind UTC) at a moment of the runtime's
// clock far from the machine's. The charges it holds are kept by path ("cob/ID", "cobv/ID"): a PUT stores
// the request as the charge with its creation time (an immediate one with the BR Code of its location, or
// copiaECola when set, which a due-date one gets too), a GET reads it back (or answers corpoGet as it is,
// when set), a PATCH revises its status, adds extraPatch to the charge and answers as patch says. An
// immediate charge it does not hold reads as the knobs statusCob, valorCob, horario and extraCob say.
// extraPut is written over each charge it creates, extraLoc over each location it answers.
struct Operacoes : ::testing::Test {
    PixTestServer srv;
    boleto::TcbTitulo t;
    std::string statusCob = "ATIVA";
    std::string valorCob = "10.01";
    std::string horario = "2026-12-20T10:30:15.123Z";
    int statusGet = 200;   // answer of a GET of a charge, for both kinds
    int statusPatch = 200; // answer of a PATCH, for both kinds; other than 2xx: refused with a problem
    int statusGetAposPatch = 200;
    enum class Patch { Cobranca, Ignorada, Corpo, SemCorpo, SemCorpoIgnorada } patch = Patch::Cobranca;
    std::string corpoPatch; // the answer of Patch::Corpo
    std::string corpoGet;   // when set, the answer of every GET of a charge, as it is
    json copiaECola;        // when set, the "pixCopiaECola" of a created immediate charge
    json extraCob = json::object();
    json extraPut = json::object();
    json extraLoc = json::object();
    json extraPatch = json::object();
    bool semLocation = false;
    std::map<std::string, json> cobs;
    std::mutex m;
    bool patchFeito = false;

    void Armazenar(const std::string& chave, json c) {
        std::lock_guard<std::mutex> g(m);
        cobs[chave] = std::move(c);
    }
    void Responder(const std::string& chave, httplib::Response& res) {
        res.status = 404;
        res.set_content(R"({"title":"Cobrança não encontrada","status":404})", "application/json");
        if (auto it = cobs.find(chave); it != cobs.end()) {
            res.status = 200;
            res.set_content(it->second.dump(), "application/json");
        }
    }
    void SetUp() override {
        rtl::SetZone([](rtl::TDateTime) { return -180; });
        rtl::SetClock([] { return rtl::EncodeDate(2031, 3, 10) + rtl::EncodeTime(9, 0, 0, 0); });
        setenv("PIX341_HOST_SANDBOX", srv.Base().c_str(), 1);
        TituloDeTeste(t, "sec");
        t.EmissaoQrCode->RecebedorCEP = "78000-000";
        t.EmissaoQrCode->ValorOriginal = 10.005;
        t.EmissaoQrCode->TempoExpiracao = 3600;
        srv.svr.Post("/api/jwt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"access_token":"TK","expires_in":3600})", "application/json");
        });
        for (const std::string tipo : {"cob", "cobv"}) {
            const std::string rota = kBase + "/" + tipo + R"(/(\w+))";
            srv.svr.Put(rota, [this, tipo](const httplib::Request& req, httplib::Response& res) {
                const std::string id = req.matches[1];
                json c = json::parse(req.body);
                c["txid"] = id;
                c["status"] = "ATIVA";
                c["calendario"]["criacao"] = Instante(0);
                if (!semLocation)
                    c["loc"] = tipo == "cob" ? json{{"id", 77}, {"location", "h/cob/77"}}
                                             : json{{"id", 88}, {"location", "h/cobv/88"}};
                if (tipo == "cob" || !copiaECola.is_null())
                    c["pixCopiaECola"] =
                        copiaECola.is_null() ? json(" " + BRCodeDe(semLocation ? "x" : "h/cob/77") + " ") : copiaECola;
                c.update(extraPut);
                Armazenar(tipo + "/" + id, c);
                res.status = 201;
                res.set_content(c.dump(), "application/json");
            });
            srv.svr.Get(rota, [this, tipo](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard<std::mutex> g(m);
                const std::string chave = tipo + "/" + std::string(req.matches[1]);
                res.status = patchFeito ? statusGetAposPatch : statusGet;
                if (!corpoGet.empty())
                    res.set_content(corpoGet, corpoGet[0] == '<' ? "text/html" : "application/json");
                else if (res.status != 200)
                    res.set_content(R"({"title":"Indisponível","status":)" + std::to_string(res.status) + "}",
                                    "application/json");
                else if (tipo == "cobv" || cobs.count(chave))
                    Responder(chave, res);
                else {
                    json c{{"txid", std::string(req.matches[1])},
                           {"status", statusCob},
                           {"valor", {{"original", valorCob}}},
                           {"pix", json::array({{{"endToEndId", "E123"}, {"valor", "10.01"}, {"horario", horario}}})}};
                    c.update(extraCob);
                    res.set_content(c.dump(), "application/json");
                }
            });
            srv.svr.Patch(rota, [this, tipo](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard<std::mutex> g(m);
                const std::string chave = tipo + "/" + std::string(req.matches[1]);
                patchFeito = true;
                if (statusPatch < 200 || statusPatch > 299) {
                    res.status = statusPatch;
                    res.set_content(R"({"title":"Erro","status":)" + std::to_string(statusPatch) +
                                        R"(,"detail":"Recusada"})",
                                    "application/json");
                    return;
                }
                if (patch != Patch::Ignorada && patch != Patch::SemCorpoIgnorada && cobs.count(chave)) {
                    cobs[chave]["status"] = json::parse(req.body)["status"];
                    cobs[chave].update(extraPatch);
                }
                Responder(chave, res);
                res.status = statusPatch;
                if (patch == Patch::Corpo)
                    res.set_content(corpoPatch, "application/json");
                else if (patch == Patch::SemCorpo || patch == Patch::SemCorpoIgnorada)
                    res.body.clear();
            });
        }
        srv.svr.Post(kBase + "/loc", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            json l = json::parse(R"({"id":12,"location":"h/loc/12","txid":"TXLOC"})");
            l.update(extraLoc);
            res.set_content(l.dump(), "application/json");
        });
        srv.svr.Get(kBase + R"(/loc/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            json l{{"id", std::stoll(std::string(req.matches[1]))},
                   {"location", "h/loc/" + std::string(req.matches[1])},
                   {"txid", "TXDALOC"}};
            l.update(extraLoc);
            res.set_content(l.dump(), "application/json");
        });
    }
    void TearDown() override {
        unsetenv("PIX341_HOST_SANDBOX");
        rtl::SetClock(nullptr);
        rtl::SetZone(nullptr);
    }
    // Requests other than the token's.
    std::vector<PedidoGravado> Chamadas() {
        std::vector<PedidoGravado> r;
        for (auto& p : srv.Pedidos())
            if (p.path != "/api/jwt")
                r.push_back(p);
        return r;
    }

    // One call of the title's due-date or immediate operation with the stored charge ANTIGO: the methods it
    // sent, in order, and the message it raised.
    struct Resultado {
        std::string metodos, erro;
    };
    Resultado ComAnterior(bool vencimento) {
        const std::size_t antes = Chamadas().size();
        {
            std::lock_guard<std::mutex> g(m);
            patchFeito = false;
        }
        t.EmissaoQrCode->TXID = "ANTIGO";
        t.EmissaoQrCode->idLocation = "5";
        t.EmissaoQrCode->Location = "h/cob/5";
        *t.QRCodePix = {};
        Resultado r;
        try {
            vencimento ? GerarCobrancaPix(t) : GerarCobrancaImediataPix(t);
        } catch (const EPixException& e) {
            r.erro = e.Message;
        }
        const auto ch = Chamadas();
        for (std::size_t i = antes; i < ch.size(); ++i) {
            r.metodos += (r.metodos.empty() ? "" : " ") + ch[i].method;
            if (ch[i].method == "PATCH") {
                EXPECT_EQ(ch[i].path, kBase + (vencimento ? "/cobv/ANTIGO" : "/cob/ANTIGO"));
                EXPECT_EQ(json::parse(ch[i].body), (json{{"status", "REMOVIDA_PELO_USUARIO_RECEBEDOR"}}));
            }
        }
        return r;
    }
    // The configuration and the stored charge ANTIGO for the routines that take them.
    TConfiguracaoPix Configuracao() const {
        return {t.EmissaoQrCode->ChavePIX, "Frigorifico Teste", "78000000", "Cuiaba", "MT", 0, 0, 341, "cid", "sec",
                "", ""};
    }
    static TCobranca CobrancaAntiga() {
        TCobranca cob;
        cob.QR_TXID = "ANTIGO";
        return cob;
    }
    // The stored charge ANTIGO active on other terms than the title's: one to be cancelled.
    void ArmazenarParaCancelar(bool vencimento) {
        json anterior = AnteriorDoTitulo(vencimento);
        anterior["valor"]["original"] = "99.00";
        Armazenar(std::string(vencimento ? "cobv" : "cob") + "/ANTIGO", anterior);
    }
    // The charge with one member (a JSON pointer) set to valor (a JSON text), or taken away when valor
    // is null.
    static json ComMembro(json cobranca, const char* membro, const char* valor) {
        const json::json_pointer ptr(membro);
        if (valor)
            cobranca[ptr] = json::parse(valor);
        else
            cobranca[ptr.parent_pointer()].erase(ptr.back());
        return cobranca;
    }
    // The charge ANTIGO as the PSP holds it for the title of SetUp, as it writes it back: amounts, dates and
    // modalities in the PSP's own spelling, members the request does not set beside them.
    static json AnteriorDoTitulo(bool vencimento) {
        if (vencimento)
            return json::parse(
                R"({"txid":"ANTIGO","revisao":0,"status":"ATIVA","chave":"fulano@example.com.br",
                "calendario":{"criacao":"2026-12-01T10:00:00Z","dataDeVencimento":"2026-12-31",
                              "validadeAposVencimento":0},
                "recebedor":{"nome":"Frigorifico Teste","cnpj":"11222333000181"},
                "valor":{"original":"10.01"},"loc":{"id":66,"location":"h/cobv/66","tipoCob":"cobv"}})");
        json c = json::parse(R"({"txid":"ANTIGO","revisao":0,"status":"ATIVA","chave":"fulano@example.com.br",
            "calendario":{"expiracao":3600},"solicitacaoPagador":"",
            "valor":{"original":"10.01","modalidadeAlteracao":0},"loc":{"id":5,"location":"h/cob/5"}})");
        c["calendario"]["criacao"] = Instante(-60);
        return c;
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
        t.EmissaoQrCode->CompradorNome = c.nome;
        t.EmissaoQrCode->CompradorDocumento = c.doc;
        auto& q = GerarCobrancaImediataPix(t);
        auto b = json::parse(Chamadas().back().body);
        EXPECT_EQ(b["devedor"][c.campo], c.digitos);
        EXPECT_EQ(b["devedor"]["nome"], "Comprador João"); // UTF-8 JSON, whatever the code page
        EXPECT_EQ(b["valor"]["original"], "10.01");         // exactly two decimals
        EXPECT_EQ(b["chave"], "fulano@example.com.br");
        ASSERT_EQ(q.IdTX.size(), 32u);
        EXPECT_EQ(Chamadas().back().path, kBase + "/cob/" + q.IdTX);
        EXPECT_EQ(q.QrCode, BRCodeDe("h/cob/77")); // the PSP's own, trimmed
        EXPECT_EQ(q.idLocation, "77");
        EXPECT_EQ(q.Location, "h/cob/77");
    }
}

// The charge a PSP creates names the debtor as it writes names: with another apostrophe, upper-cased by
// Unicode, its letters in ASCII. It is the title's charge, and the title has its QR; a charge naming
// another person is refused.
TEST_F(Operacoes, CreatedChargeNamesTheDebtorAsThePSPWritesIt) {
    const struct {
        const char *titulo, *psp;
        bool aceita;
    } casos[] = {
        {"Maria D\u2019\u00C1vila", "MARIA D'AVILA", true},
        {"Maria D'\u00C1vila", "Maria D\u2019\u00C1vila", true},
        {"Jo\u00E3o Sant'Anna", "JOAO SANT\u2019ANNA", true},
        {"Hans Strau\u00DF", "HANS STRAUSS", true},
        {"Pawe\u0142 Micha\u0142owski", "PAWE\u0141 MICHA\u0141OWSKI", true},
        {"Pawe\u0142 Micha\u0142owski", "PAWEL MICHALOWSKI", true},
        {"S\u00F8ren \u00C6r\u00F8", "SOREN AERO", true},
        {"Maria D\u2019\u00C1vila", "MARIA D AVILA", true}, // the apostrophe as a blank, or left out
        {"Maria D'\u00C1vila", "MARIA DAVILA", true},
        {"Ana Souza-Lima", "ANA SOUZA LIMA", true},
        {"Maria D\"\u00C1vila", "Maria D`Avila", true},
        {"Maria D\u2019\u00C1vila", "MARIA D'AVILA FILHO", false},
        {"Ana Souza-Lima", "ANA SOUSA LIMA", false},
        {"Ana Souza-Lima", "ANA LIMA", false},
        {"Joao da Silva", "JOAQUIM DA SILVA", false},
    };
    t.EmissaoQrCode->CompradorDocumento = "529.982.247-25";
    for (const auto& c : casos) {
        t.EmissaoQrCode->CompradorNome = c.titulo;
        *t.QRCodePix = {};
        extraPut = {{"devedor", {{"nome", c.psp}, {"cpf", "52998224725"}}}};
        std::string erro;
        try {
            GerarCobrancaImediataPix(t);
        } catch (const EPixException& e) {
            erro = e.Message;
        }
        EXPECT_EQ(erro.empty(), c.aceita) << c.titulo << " / " << c.psp << ": " << erro;
        EXPECT_EQ(t.QRCodePix->IdTX.size(), c.aceita ? 32u : 0u) << c.titulo << " / " << c.psp;
    }
}

TEST_F(Operacoes, DebtorNameWithoutDocumentRaisesBeforeAnyRequest) {
    t.EmissaoQrCode->CompradorNome = "Comprador";
    t.EmissaoQrCode->CompradorDocumento = "-.-";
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
    Armazenar("cob/ANTIGO", AnteriorDoTitulo(false));
    t.EmissaoQrCode->TXID = "ANTIGO";
    t.EmissaoQrCode->idLocation = "5";
    t.EmissaoQrCode->Location = "h/cob/5";
    auto q = GerarCobrancaImediataPix(t);
    auto c = Chamadas();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].method, "GET");
    EXPECT_EQ(c[0].query, "revisao=0");
    EXPECT_EQ(q.IdTX, "ANTIGO");
    EXPECT_EQ(q.idLocation, "5");
    EXPECT_NE(q.QrCode.find("2507h/cob/5"), std::string::npos);
    EXPECT_NE(q.QrCode.find("62070503***"), std::string::npos);
    EXPECT_TRUE(t.EmissaoQrCode->TXID.empty());
}

TEST_F(Operacoes, DueDateChargeReplacesAStoredOneThatNoLongerFits) {
    Armazenar("cobv/VELHO", {{"status", "ATIVA"}, {"valor", {{"original", "99.00"}}}});
    t.EmissaoQrCode->TXID = "VELHO";
    t.EmissaoQrCode->DiasPagarAposVenc = 30;
    t.EmissaoQrCode->MultaModaliade = 2;
    t.EmissaoQrCode->MultaValorPerc = 2;
    t.EmissaoQrCode->JurosModaliade = 0; // no modality: the block is left out
    t.EmissaoQrCode->JurosValorPerc = 0.033;
    t.EmissaoQrCode->DescontoModaliade = 1;
    t.EmissaoQrCode->DescontoValorPerc = 1.5;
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

    Armazenar("cobv/VELHO", {{"status", "ATIVA"}, {"valor", {{"original", "99.00"}}}});
    t.EmissaoQrCode->TXID = "VELHO";
    t.EmissaoQrCode->MultaModaliade = t.EmissaoQrCode->DescontoModaliade = 0;
    GerarCobrancaPix(t);
    EXPECT_EQ(json::parse(Chamadas().back().body)["valor"], (json{{"original", "10.01"}}));
}

// What becomes of the stored charge ANTIGO, by the state the PSP reads back, in both flows: a paid one stops
// the operation (a payment listed, or concluded), one plainly gone is left, an active one that fits is kept,
// and every other is cancelled before a new one is made (a refused cancellation stops with the stored id
// kept). A reply listing a payment without its amount is none the client takes: it stops, the id kept.
TEST_F(Operacoes, StoredChargeByItsState) {
    const char* const pago = R"([{"endToEndId":"E1","valor":"10.01","horario":"2026-12-20T10:00:00Z"}])";
    struct Caso {
        const char* nome;
        int get;
        const char* status; // nullptr: no status member
        const char* pix;    // the "pix" member (JSON); nullptr: none
        int patch;
        const char* chamadas;
        const char* erro; // "" none; "paga"; "cancelar"; "invalida": a payment listed without its amount
    } casos[] = {
        {"active and fitting: kept", 200, "ATIVA", nullptr, 200, "GET", ""},
        {"concluded", 200, "CONCLUIDA", nullptr, 200, "GET", "paga"},
        {"concluded with its accent", 200, "CONCLUÍDA", nullptr, 200, "GET", "paga"},
        {"concluded in lower case", 200, " concluida ", nullptr, 200, "GET", "paga"},
        {"no status, a payment listed", 200, nullptr, pago, 200, "GET", "paga"},
        {"active, a payment listed", 200, "ATIVA", pago, 200, "GET", "paga"},
        {"active, a payment as an object", 200, "ATIVA", R"({"endToEndId":"E1","valor":"10.01"})", 200, "GET",
         "paga"},
        {"active, payments as texts", 200, "ATIVA", R"(["E1"])", 200, "GET", "invalida"},
        {"active, a payment as null", 200, "ATIVA", "[null]", 200, "GET", "invalida"},
        {"removed, a payment as a text", 200, "REMOVIDA_PELO_PSP", R"("E1")", 200, "GET", "invalida"},
        {"active, a payment without its amount", 200, "ATIVA", R"([{"endToEndId":"E1"}])", 200, "GET", "invalida"},
        {"active, an empty list of payments", 200, "ATIVA", "[]", 200, "GET", ""},
        {"active, payments null", 200, "ATIVA", "null", 200, "GET", ""},
        {"removed by the receiver", 200, "REMOVIDA_PELO_USUARIO_RECEBEDOR", nullptr, 200, "GET PUT", ""},
        {"removed by the PSP", 200, "REMOVIDA_PELO_PSP", nullptr, 200, "GET PUT", ""},
        {"a state the client does not know", 200, "PAGA", nullptr, 200, "GET PATCH PUT", ""},
        {"no status and no payment", 200, nullptr, nullptr, 200, "GET PATCH PUT", ""},
        {"empty status", 200, "", nullptr, 200, "GET PATCH PUT", ""},
        {"unknown state, cancellation refused", 200, "PAGA", nullptr, 422, "GET PATCH", "cancelar"},
        {"unknown to the PSP", 404, "", nullptr, 200, "GET PUT", ""},
        {"state cannot be read", 503, "", nullptr, 200, "GET PATCH PUT", ""},
        {"state cannot be read, cancellation refused", 503, "", nullptr, 500, "GET PATCH", "cancelar"},
    };
    for (const bool vencimento : {true, false})
        for (const auto& c : casos) {
            const std::string nome = std::string(vencimento ? "cobv: " : "cob: ") + c.nome;
            json anterior = AnteriorDoTitulo(vencimento);
            if (c.status)
                anterior["status"] = c.status;
            else
                anterior.erase("status");
            if (c.pix) anterior["pix"] = json::parse(c.pix);
            Armazenar(std::string(vencimento ? "cobv" : "cob") + "/ANTIGO", anterior);
            statusGet = c.get;
            statusPatch = c.patch;
            const auto r = ComAnterior(vencimento);
            EXPECT_EQ(r.metodos, c.chamadas) << nome;
            const std::string erro = c.erro;
            if (erro == "paga")
                EXPECT_EQ(r.erro, "A cobrança ANTIGO já foi paga") << nome;
            else if (erro == "invalida")
                EXPECT_EQ(r.erro.rfind(R"(Cobrança ANTIGO: resposta inválida do PSP (o pagamento 1 da lista "pix")", 0),
                          0u)
                    << nome << ": " << r.erro;
            else if (erro == "cancelar")
                EXPECT_EQ(r.erro.rfind("Erro ao cancelar a cobrança ANTIGO: " + std::to_string(c.patch), 0),
                          0u)
                    << nome << ": " << r.erro;
            else
                EXPECT_EQ(r.erro, "") << nome;
            if (!erro.empty()) {
                EXPECT_EQ(t.EmissaoQrCode->TXID, "ANTIGO")
                    << nome; // still there to be read or cancelled later
                EXPECT_TRUE(t.QRCodePix->IdTX.empty()) << nome;
            } else if (std::string(c.chamadas) == "GET") {
                EXPECT_EQ(t.QRCodePix->IdTX, "ANTIGO") << nome;
                EXPECT_EQ(t.QRCodePix->idLocation, vencimento ? "66" : "5") << nome;
            } else {
                EXPECT_EQ(t.QRCodePix->IdTX.size(), 32u) << nome;
                EXPECT_EQ(t.QRCodePix->idLocation, vencimento ? "88" : "77") << nome;
                EXPECT_TRUE(t.EmissaoQrCode->TXID.empty()) << nome;
            }
        }
}

// A stored active due-date charge is kept only when it is the charge the title asks for: each row changes
// one member of the charge the PSP holds for the title, or waives terms of the title. Rows that only write a
// term in another spelling, or leave it out at the API's default, keep it; a fine, interest, rebate or
// discount the title does not send is none, and a charge still holding one is replaced.
TEST_F(Operacoes, DueDateChargeKeptOnlyOnItsOwnTerms) {
    auto& e = *t.EmissaoQrCode;
    e.CompradorNome = "Comprador João";
    e.CompradorDocumento = "529.982.247-25";
    e.DiasPagarAposVenc = 30;
    e.MultaModaliade = 2;
    e.MultaValorPerc = 2;
    e.JurosModaliade = 1;
    e.JurosValorPerc = 0.033;
    e.DescontoModaliade = 1;
    e.DescontoValorPerc = 1.5;
    json titulo = AnteriorDoTitulo(true);
    titulo["calendario"]["validadeAposVencimento"] = 30;
    titulo["devedor"] = {{"nome", "Comprador João"}, {"cpf", "52998224725"}, {"logradouro", "Rua 1"}};
    titulo["valor"] = json::parse(R"({"original":"10.01","multa":{"modalidade":"2","valorPerc":"2.00"},
        "juros":{"modalidade":"1","valorPerc":"0.03"},
        "desconto":{"modalidade":"1","descontoDataFixa":[{"data":"2026-12-31","valorPerc":"1.50"}]}})");
    enum Dispensa { Nada = 0, Multa = 1, Juros = 2, Desconto = 4 }; // terms the title waives (modality 0)
    struct Caso {
        const char* membro; // JSON pointer into the stored charge
        const char* valor;  // JSON; nullptr removes the member
        bool mantida;
        int dispensa = Nada;
    } casos[] = {
        {"/status", R"("ATIVA")", true},
        {"/calendario/dataDeVencimento", R"("2026-12-20")", false},
        {"/calendario/dataDeVencimento", R"("2026-12-31T00:00:00")", true},
        {"/calendario/dataDeVencimento", R"("2026-12-31T00:00:00-03:00")", true},
        {"/calendario/dataDeVencimento", R"("2026-12-31T10:20:30.5Z")", true},
        {"/calendario/dataDeVencimento", R"("2026-12-30T21:00:00-03:00")", false},
        {"/calendario/dataDeVencimento", R"("2026-12-31T")", false},
        {"/calendario/dataDeVencimento", R"("2026-12-31 tarde")", false},
        {"/calendario/dataDeVencimento", R"("2026-02-31")", false},
        {"/calendario/validadeAposVencimento", "10", false},
        {"/calendario/validadeAposVencimento", nullptr, true}, // the API's default, 30
        {"/calendario/validadeAposVencimento", "30.0", true},
        {"/calendario/validadeAposVencimento", "30.5", false},
        {"/calendario/validadeAposVencimento", R"("30")", true},
        {"/chave", R"("outro@example.com.br")", false},
        {"/chave", R"("FULANO@example.com.br")", true},
        {"/devedor/cpf", R"("11144477735")", false},
        {"/devedor/cpf", R"("529.982.247-25")", true},
        {"/devedor/cnpj", R"("11222333000181")", false}, // a second document: another debtor
        {"/devedor/nome", R"("Outro Comprador")", false},
        {"/devedor/nome", R"("Comprador Joana")", false},
        {"/devedor/nome", R"("COMPRADOR JOÃO")", true},
        {"/devedor/nome", R"("COMPRADOR JOAO")", true},
        {"/devedor/nome", R"(" comprador \t  joão\u00A0")", true},
        {"/devedor/nome", R"("COMPRADOR JOA\u0303O")", true},        // decomposed
        {"/devedor/nome", R"("Comprador\u202FJoa\u0303o\u2007")", true}, // and a narrow no-break space
        {"/devedor", nullptr, false},
        {"/valor/original", R"("10.00")", false},
        {"/valor/original", "10.01", true},
        {"/valor/original", R"("10.010")", true},
        {"/valor/original", R"("abc")", false},
        {"/valor/multa/modalidade", R"("1")", false},
        {"/valor/multa/modalidade", "2", true},
        {"/valor/multa/valorPerc", R"("2.50")", false},
        {"/valor/multa", nullptr, false},
        {"/valor/juros/valorPerc", R"("0.04")", false},
        {"/valor/juros", nullptr, false},
        {"/valor/desconto/modalidade", R"("2")", false},
        {"/valor/desconto/descontoDataFixa/0/data", R"("2026-12-20")", false},
        {"/valor/desconto/descontoDataFixa/0/data", R"("2026-12-31T00:00:00Z")", true},
        {"/valor/desconto/descontoDataFixa/0/valorPerc", R"("1.00")", false},
        {"/valor/desconto/descontoDataFixa/1", R"({"data":"2026-12-25","valorPerc":"0.50"})", false},
        {"/valor/desconto/valorPerc", R"("1.50")", false},
        {"/valor/desconto/valorPerc", R"("0.00")", true},
        {"/valor/abatimento", R"({"modalidade":"1","valorPerc":"5.00"})", false},
        {"/valor/abatimento", R"({"modalidade":"1","valorPerc":"0"})", true}, // rebates nothing
        {"/valor/abatimento", "{}", true},
        {"/valor/retirada", R"({"saque":{"valor":"5.00"}})", false},
        {"/valor/retirada", R"({"saque":null,"troco":null})", true}, // no withdrawal
        {"/valor/retirada", R"({"saque":{"valor":null},"troco":{}})", true},
        {"/valor", R"("10.01")", false},
        // terms the title no longer sends
        {"/status", R"("ATIVA")", false, Multa},
        {"/status", R"("ATIVA")", false, Juros},
        {"/status", R"("ATIVA")", false, Desconto},
        {"/status", R"("ATIVA")", false, Multa | Juros | Desconto},
        {"/valor/multa", nullptr, true, Multa},
        {"/valor/multa", R"({"modalidade":"2","valorPerc":"0.00"})", true, Multa}, // a fine of nothing
        {"/valor/multa", R"({"modalidade":"0","valorPerc":"2.00"})", false, Multa},
        {"/valor/juros", nullptr, true, Juros},
        {"/valor/juros", "null", true, Juros},
        {"/valor/desconto/descontoDataFixa/0/valorPerc", R"("0.00")", true, Desconto},
        {"/valor/desconto", nullptr, true, Desconto},
    };
    for (const auto& c : casos) {
        const std::string nome = std::string(c.membro) + " = " + (c.valor ? c.valor : "(absent)") +
                                 (c.dispensa ? ", waived " + std::to_string(c.dispensa) : "");
        e.MultaModaliade = c.dispensa & Multa ? 0 : 2;
        e.JurosModaliade = c.dispensa & Juros ? 0 : 1;
        e.DescontoModaliade = c.dispensa & Desconto ? 0 : 1;
        const json anterior = ComMembro(titulo, c.membro, c.valor);
        Armazenar("cobv/ANTIGO", anterior);
        const auto r = ComAnterior(true);
        EXPECT_EQ(r.erro, "") << nome;
        EXPECT_EQ(r.metodos, c.mantida ? "GET" : "GET PATCH PUT") << nome;
        EXPECT_EQ(t.QRCodePix->IdTX.size(), c.mantida ? 6u : 32u) << nome;
    }
    // the charge made in its place carries the title's terms: read back, it is kept
    for (const int dispensa : {0, Multa | Juros | Desconto}) {
        e.MultaModaliade = dispensa ? 0 : 2;
        e.JurosModaliade = dispensa ? 0 : 1;
        e.DescontoModaliade = dispensa ? 0 : 1;
        Armazenar("cobv/ANTIGO", titulo);
        EXPECT_EQ(ComAnterior(true).metodos, dispensa ? "GET PATCH PUT" : "GET");
    }
    const std::string nova = t.QRCodePix->IdTX;
    ASSERT_EQ(nova.size(), 32u);
    t.EmissaoQrCode->TXID = nova;
    GerarCobrancaPix(t);
    EXPECT_EQ(Chamadas().back().method, "GET");
    EXPECT_EQ(t.QRCodePix->IdTX, nova);
}

// The same for a stored active immediate charge and the terms of its request, for a title that asks for an
// expiry and a change of the amount and for one that asks for the API's defaults (86400 seconds, no change).
TEST_F(Operacoes, ImmediateChargeKeptOnlyOnItsOwnTerms) {
    struct Caso {
        int expiracao;
        bool alterar;
        const char* membro;
        const char* valor;
        bool mantida;
    } casos[] = {
        {3600, true, "/status", R"("ATIVA")", true},
        {3600, true, "/solicitacaoPagador", nullptr, true},
        {3600, true, "/calendario/expiracao", "86400", false},
        {3600, true, "/calendario/expiracao", nullptr, false},
        {3600, true, "/calendario/expiracao", "3600.0", true},
        {3600, true, "/chave", R"("11222333000181")", false},
        {3600, true, "/valor/modalidadeAlteracao", "0", false},
        {3600, true, "/valor/modalidadeAlteracao", nullptr, false},
        {3600, true, "/valor/modalidadeAlteracao", "1.0", true},
        {3600, true, "/valor/original", R"("10.00")", false},
        {3600, true, "/devedor", R"({"nome":"Outro Comprador","cpf":"52998224725"})", false}, // none sent
        {3600, true, "/valor/retirada", R"({"troco":{"valor":"5.00","modalidadeAlteracao":0}})", false},
        {3600, true, "/infoAdicionais", R"([{"nome":"Lote","valor":"12"}])", true},
        {3600, true, "/solicitacaoPagador", R"("Pague hoje")", true},                      // sent empty
        {86400, false, "/calendario/expiracao", nullptr, true},
        {86400, false, "/calendario/expiracao", R"("86400")", true},
        {86400, false, "/valor/modalidadeAlteracao", nullptr, true},
        {86400, false, "/valor/modalidadeAlteracao", "1", false},
    };
    for (const auto& c : casos) {
        const std::string nome = std::to_string(c.expiracao) + (c.alterar ? " alterar " : " ") + c.membro +
                                 " = " + (c.valor ? c.valor : "(absent)");
        t.EmissaoQrCode->TempoExpiracao = c.expiracao;
        t.EmissaoQrCode->AlterarValor = c.alterar;
        json titulo = AnteriorDoTitulo(false);
        titulo["calendario"]["expiracao"] = c.expiracao;
        titulo["valor"]["modalidadeAlteracao"] = c.alterar ? 1 : 0;
        const json anterior = ComMembro(titulo, c.membro, c.valor);
        Armazenar("cob/ANTIGO", anterior);
        const auto r = ComAnterior(false);
        EXPECT_EQ(r.erro, "") << nome;
        EXPECT_EQ(r.metodos, c.mantida ? "GET" : "GET PATCH PUT") << nome;
    }
}

// A cancellation counts only when its answer shows the charge removed; an answer without a body is
// confirmed by reading the charge back. A payment listed in either, whatever the status beside it, or a
// concluded charge, stops the flow as paid, and the routine that only cancels does not count it. Anything
// else stops with the stored id kept.
TEST_F(Operacoes, CancellationCountsOnlyWhenTheAnswerShowsIt) {
    const char* const paga = "(paga)";
    const json pago = {{"pix", json::array({{{"endToEndId", "E1"}, {"valor", "10.01"}}})}};
    struct Caso {
        const char* nome;
        int codigo;
        Patch patch;
        const char* corpo;
        int getDepois;
        const char* chamadas;
        const char* erro; // after "Erro ao cancelar a cobrança ANTIGO: "; nullptr: cancelled; paga: paid
        json extra = json::object(); // added to the charge by the PATCH
    } casos[] = {
        {"removed, a payment listed", 200, Patch::Cobranca, "", 200, "GET PATCH", paga, pago},
        {"removed, a payment as a text", 200, Patch::Corpo,
         R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR","pix":"E1"})", 200, "GET PATCH",
         R"(Cobrança ANTIGO: resposta inválida do PSP (o pagamento 1 da lista "pix" não é um objeto))"},
        {"no body, read back removed with a payment", 204, Patch::SemCorpo, "", 200, "GET PATCH GET", paga, pago},
        {"concluded", 200, Patch::Corpo, R"({"status":"CONCLUIDA"})", 200, "GET PATCH", paga},
        {"the charge removed", 200, Patch::Cobranca, "", 200, "GET PATCH PUT", nullptr},
        {"removed by the PSP", 200, Patch::Corpo, R"({"status":"REMOVIDA_PELO_PSP"})", 200, "GET PATCH PUT",
         nullptr},
        {"still active", 200, Patch::Ignorada, "", 200, "GET PATCH", R"(a resposta mostra o status "ATIVA")"},
        {"no status", 200, Patch::Corpo, "{}", 200, "GET PATCH",
         "a resposta não mostra o status da cobrança"},
        {"a status not known", 200, Patch::Corpo, R"({"status":"CANCELADA"})", 200, "GET PATCH",
         R"(a resposta mostra o status "CANCELADA")"},
        {"no body, read back removed", 204, Patch::SemCorpo, "", 200, "GET PATCH GET PUT", nullptr},
        {"200 without body, read back removed", 200, Patch::SemCorpo, "", 200, "GET PATCH GET PUT", nullptr},
        {"no body, read back active", 204, Patch::SemCorpoIgnorada, "", 200, "GET PATCH GET",
         R"(a cobrança lida de volta mostra o status "ATIVA")"},
        {"no body, cannot be read back", 204, Patch::SemCorpo, "", 503, "GET PATCH GET",
         "a cobrança não pôde ser lida de volta: 503 - Indisponível"},
        {"a body that is not JSON", 200, Patch::Corpo, "ok", 200, "GET PATCH", "JSON inválido"},
        {"refused", 422, Patch::Cobranca, "", 200, "GET PATCH", "422 - Erro - Recusada"},
    };
    for (const bool vencimento : {true, false})
        for (const auto& c : casos) {
            const std::string nome = std::string(vencimento ? "cobv: " : "cob: ") + c.nome;
            ArmazenarParaCancelar(vencimento);
            statusPatch = c.codigo;
            patch = c.patch;
            corpoPatch = c.corpo;
            statusGetAposPatch = c.getDepois;
            extraPatch = c.extra;
            const auto r = ComAnterior(vencimento);
            EXPECT_EQ(r.metodos, c.chamadas) << nome;
            if (!c.erro) {
                EXPECT_EQ(r.erro, "") << nome;
                EXPECT_EQ(t.QRCodePix->IdTX.size(), 32u) << nome;
                continue;
            }
            if (c.erro == paga && vencimento) {
                ArmazenarParaCancelar(true);
                EXPECT_FALSE(CancelarCobrancaVencimentoPix(Configuracao(), CobrancaAntiga())) << nome;
            }
            const std::string inicio = c.erro == paga ? "A cobrança ANTIGO já foi paga"
                                                      : "Erro ao cancelar a cobrança ANTIGO: " + std::string(c.erro);
            EXPECT_EQ(r.erro.substr(0, inicio.size()), inicio) << nome;
            EXPECT_EQ(t.EmissaoQrCode->TXID, "ANTIGO") << nome;
            EXPECT_TRUE(t.QRCodePix->IdTX.empty()) << nome;
        }

    // the routine that only cancels answers by the same rule
    for (const auto& [p, cancelada] : {std::pair{Patch::Ignorada, false},
                                       {Patch::SemCorpoIgnorada, false},
                                       {Patch::Cobranca, true},
                                       {Patch::SemCorpo, true}}) {
        Armazenar("cobv/ANTIGO", AnteriorDoTitulo(true));
        statusPatch = p == Patch::SemCorpo || p == Patch::SemCorpoIgnorada ? 204 : 200;
        patch = p;
        EXPECT_EQ(CancelarCobrancaVencimentoPix(Configuracao(), CobrancaAntiga()), cancelada) << static_cast<int>(p);
    }
}

// A title that sets no expiry sends none, so the API's default applies: the charge made is kept on the
// title's next call, and so is one the PSP writes at the default.
TEST_F(Operacoes, ImmediateChargeWithoutExpirySendsNone) {
    t.EmissaoQrCode->TempoExpiracao = 0;
    const std::string feita = GerarCobrancaImediataPix(t).IdTX;
    const json pedido = json::parse(Chamadas().back().body);
    EXPECT_FALSE(pedido.contains("calendario")) << pedido;
    EXPECT_EQ(pedido["chave"], "fulano@example.com.br");
    t.EmissaoQrCode->TXID = feita;
    EXPECT_EQ(GerarCobrancaImediataPix(t).IdTX, feita);
    EXPECT_EQ(Chamadas().back().method, "GET");

    json anterior = AnteriorDoTitulo(false);
    anterior["calendario"]["expiracao"] = 86400;
    Armazenar("cob/ANTIGO", anterior);
    EXPECT_EQ(ComAnterior(false).metodos, "GET");
}

// A charge made without the terms the title leaves out keeps those the PSP gives it (an expiry of its own, a
// request to the payer): the title's next call keeps it, its QR the one the payer holds.
TEST_F(Operacoes, ChargeKeepsTheTermsThePspGaveIt) {
    t.EmissaoQrCode->TempoExpiracao = 0;
    extraPut = {{"calendario", {{"criacao", Instante(0)}, {"expiracao", 3600}}},
                {"solicitacaoPagador", "Pagamento do lote"}};
    const boleto::TQrCodePIX feita = GerarCobrancaImediataPix(t);
    EXPECT_FALSE(json::parse(Chamadas().back().body).contains("calendario"));
    t.EmissaoQrCode->TXID = feita.IdTX;
    const boleto::TQrCodePIX depois = GerarCobrancaImediataPix(t);
    EXPECT_EQ(Chamadas().back().method, "GET");
    EXPECT_EQ(depois.IdTX, feita.IdTX);
    EXPECT_EQ(depois.Location, feita.Location);
    EXPECT_EQ(depois.idLocation, feita.idLocation);
    // past the PSP's own expiry it is replaced all the same
    extraPut = json::object();
    json vencida = AnteriorDoTitulo(false);
    vencida["calendario"]["criacao"] = Instante(-3700);
    Armazenar("cob/ANTIGO", vencida);
    EXPECT_EQ(ComAnterior(false).metodos, "GET PATCH PUT");
}

// A charge the PSP creates is the one asked for by the same rule as a stored one: one on other terms (an
// amount of its own behind a copy-and-paste text of its own location without an amount, a fine the title
// does not send) is an invalid reply naming the term, its QR never handed out, and it is cancelled as a
// stale charge is; a cancellation that does not count is told with it.
TEST_F(Operacoes, CreatedChargeOnOtherTermsIsRefusedAndCancelled) {
    t.EmissaoQrCode->ValorOriginal = 10.50;
    t.EmissaoQrCode->CompradorNome = "Jose\u0301\u202Fda Silva"; // as a web form wrote it
    t.EmissaoQrCode->CompradorDocumento = "529.982.247-25";
    struct Caso {
        const char* nome;
        json extra; // written over the charge created
        int patch;
        const char* erro; // after "Cobrança <txid>: resposta inválida do PSP ("; nullptr: handed out
    } casos[] = {
        {"its own terms", json::object(), 200, nullptr},
        {"the amount written as a number", {{"valor", {{"original", 10.5}}}}, 200, nullptr},
        {"the debtor's name precomposed, in upper case",
         {{"devedor", {{"nome", "JOS\u00C9 DA SILVA"}, {"cpf", "52998224725"}}}}, 200, nullptr},
        {"a withdrawal written with null members",
         {{"valor", {{"original", "10.50"}, {"retirada", {{"saque", nullptr}, {"troco", nullptr}}}}}}, 200, nullptr},
        {"another amount", {{"valor", {{"original", "999.99"}}}}, 200,
         R"(a cobrança difere do pedido em "valor.original"))"},
        {"a fine the title does not send",
         {{"valor", {{"original", "10.50"}, {"multa", {{"modalidade", 2}, {"valorPerc", "2.00"}}}}}}, 200,
         R"(a cobrança difere do pedido em "valor.multa"))"},
        {"another debtor", {{"devedor", {{"nome", "Outro"}, {"cpf", "52998224725"}}}}, 200,
         R"(a cobrança difere do pedido em "devedor.nome"))"},
        {"another amount, its cancellation refused", {{"valor", {{"original", "999.99"}}}}, 422,
         R"(a cobrança difere do pedido em "valor.original"); Erro ao cancelar a cobrança )"},
    };
    for (const bool vencimento : {true, false})
        for (const auto& c : casos) {
            const std::string nome = std::string(vencimento ? "cobv: " : "cob: ") + c.nome;
            const std::string location = vencimento ? "h/cobv/88" : "h/cob/77";
            copiaECola = BRCodeDe(location); // its own location, no amount
            extraPut = c.extra;
            statusPatch = c.patch;
            t.EmissaoQrCode->TXID.clear();
            *t.QRCodePix = {};
            const std::size_t antes = Chamadas().size();
            std::string erro;
            try {
                vencimento ? GerarCobrancaPix(t) : GerarCobrancaImediataPix(t);
            } catch (const EPixException& e) {
                erro = e.Message;
            }
            const auto ch = Chamadas();
            ASSERT_GT(ch.size(), antes) << nome;
            ASSERT_EQ(ch[antes].method, "PUT") << nome;
            const std::string txid = ch[antes].path.substr(ch[antes].path.rfind('/') + 1);
            if (!c.erro) {
                EXPECT_EQ(erro, "") << nome;
                EXPECT_EQ(ch.size(), antes + 1) << nome;
                EXPECT_EQ(t.QRCodePix->QrCode, copiaECola.get<std::string>()) << nome;
                continue;
            }
            EXPECT_EQ(erro.rfind("Cobrança " + txid + ": resposta inválida do PSP (" + c.erro, 0), 0u)
                << nome << ": " << erro;
            EXPECT_TRUE(t.QRCodePix->QrCode.empty()) << nome;
            EXPECT_TRUE(t.QRCodePix->IdTX.empty()) << nome;
            ASSERT_EQ(ch.size(), antes + 2) << nome;
            EXPECT_EQ(ch[antes + 1].method + " " + ch[antes + 1].path,
                      "PATCH " + kBase + (vencimento ? "/cobv/" : "/cob/") + txid)
                << nome;
            EXPECT_EQ(json::parse(ch[antes + 1].body), (json{{"status", "REMOVIDA_PELO_USUARIO_RECEBEDOR"}})) << nome;
            std::lock_guard<std::mutex> g(m);
            EXPECT_EQ(cobs[(vencimento ? "cobv/" : "cob/") + txid]["status"],
                      c.patch == 200 ? "REMOVIDA_PELO_USUARIO_RECEBEDOR" : "ATIVA")
                << nome;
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
    EXPECT_TRUE(t.QRCodePix->QrCode.empty());
}

// A term either side leaves out means what the API says: none (a fine, a discount, a debtor), the API's
// default (the change of the amount), or, where the request leaves it out, whatever the PSP gave the
// charge (its expiry, its validity after the due date, a request to the payer).
TEST(PixTermos, TermsLeftOutMeanWhatTheApiSays) {
    struct Caso {
        const char *pedido, *armazenada;
        bool confere;
    } casos[] = {
        {R"({"calendario":{"expiracao":86400}})", R"({"calendario":{}})", true},
        {R"({"calendario":{"expiracao":3600}})", R"({"calendario":{}})", false},
        {R"({"calendario":{"expiracao":86400}})", R"({"calendario":{"expiracao":3600}})", false},
        {R"({"calendario":{}})", R"({"calendario":{"expiracao":86400}})", true},
        {R"({})", R"({"calendario":{"expiracao":"86400"}})", true},
        {R"({})", R"({"calendario":{"expiracao":3600}})", true},
        {R"({"chave":"a@b.com.br"})", R"({"chave":"A@B.com.br","calendario":{"expiracao":"3600"},"valor":{}})", true},
        {R"({"chave":"a@b.com.br"})", R"({"chave":"A@B.com.br","calendario":"3600"})", false},
        {R"({"chave":"a@b.com.br"})", R"({"chave":"A@B.com.br","devedor":[]})", false},
        {R"({"chave":"a@b.com.br"})", R"({"chave":"A@B.com.br","valor":{"abatimento":"x"}})", false},
        {R"({"valor":{"original":"1.00"}})", R"({"valor":{"original":"1.00","multa":{"modalidade":2,"valorPerc":"2.00"}}})",
         false},
        {R"({"valor":{"original":"1.00"}})", R"({"valor":{"original":"1.00","juros":{"modalidade":1,"valorPerc":1}}})",
         false},
        {R"({"valor":{"original":"1.00"}})", R"({"valor":{"original":"1.00","desconto":{"modalidade":3,"valorPerc":"5.00"}}})",
         false},
        {R"({"valor":{"original":"1.00"}})",
         R"({"valor":{"original":"1.00","multa":{"modalidade":2,"valorPerc":"0.00"},"juros":{"modalidade":1,"valorPerc":0},
             "desconto":{"modalidade":1,"descontoDataFixa":[{"data":"2025-03-01","valorPerc":"0"}]}}})",
         true},
        {R"({"valor":{"original":"1.00","multa":{"modalidade":2,"valorPerc":"2.00"}}})",
         R"({"valor":{"original":"1.00","multa":{"valorPerc":"2.00"}}})", false},
        {R"({"devedor":{"nome":"José da Conceição","cpf":"52998224725"}})",
         R"({"devedor":{"nome":"JOSE  DA CONCEICAO","cpf":"52998224725"}})", true},
        {R"({"devedor":{"nome":"José da Conceição","cpf":"52998224725"}})",
         R"({"devedor":{"nome":"JOSE DA CONCEICAO FILHO","cpf":"52998224725"}})", false},
        {R"({"devedor":{"nome":"José da Conceição","cpf":"52998224725"}})",
         R"({"devedor":{"nome":"JOSEDA CONCEICAO","cpf":"52998224725"}})", true}, // blanks set aside
        {R"({"devedor":{"nome":"José da Conceição","cpf":"52998224725"}})",
         R"({"devedor":{"nome":"JOSE DE CONCEICAO","cpf":"52998224725"}})", false},
        {R"({})", R"({"devedor":{"nome":"A","cpf":"52998224725"}})", false},
        {R"({"solicitacaoPagador":""})", R"({"solicitacaoPagador":"Pague hoje"})", true},
        {R"({"solicitacaoPagador":"Pague"})", R"({"solicitacaoPagador":"Pague hoje"})", false},
        {R"({"devedor":{"nome":"A","cpf":"52998224725"}})", R"({"devedor":{"nome":"A","cpf":"52998224725",
            "cnpj":"11222333000181"}})", false},
        {R"({"devedor":{"nome":"A","cpf":"52998224725"}})", R"({"devedor":{"nome":"A"}})", false},
        {R"({"valor":{"original":"1.00"}})", R"({"valor":{"original":1,"modalidadeAlteracao":0}})", true},
        {R"({"valor":{"original":"1.00"}})", R"({"valor":{"original":1,"modalidadeAlteracao":1}})", false},
        {R"({"valor":{"original":"1.00","modalidadeAlteracao":0}})", R"({"valor":{"original":"1.00"}})", true},
        {R"({"valor":{"original":"1.00","modalidadeAlteracao":1}})", R"({"valor":{"original":"1.00"}})", false},
        {R"({"valor":{"original":"1.00"}})", R"({"valor":{}})", false},
        // a name in any Unicode form, its words apart by any Unicode blank, on either side
        {R"({"devedor":{"nome":"José da Conceição","cpf":"52998224725"}})",
         R"({"devedor":{"nome":"Jose\u0301\u202Fda\u3000Conceic\u0327a\u0303o","cpf":"52998224725"}})", true},
        {R"({"devedor":{"nome":"Jose\u0301\u202Fda Conceic\u0327a\u0303o","cpf":"52998224725"}})",
         R"({"devedor":{"nome":"JOSÉ DA CONCEIÇÃO","cpf":"52998224725"}})", true},
        {R"({"devedor":{"nome":"Jose\u0301\u202Fda Conceic\u0327a\u0303o","cpf":"52998224725"}})",
         R"({"devedor":{"nome":"JOSÉDA CONCEIÇÃO","cpf":"52998224725"}})", true},
        // a member of a block written null is left out, in every block and outside the table
        {R"({"valor":{"original":"1.00"}})", R"({"valor":{"original":"1.00","retirada":{"saque":null,"troco":null}}})",
         true},
        {R"({"valor":{"original":"1.00"}})",
         R"({"valor":{"original":"1.00","retirada":{"saque":null,"troco":{"valor":"2.00"}}}})", false},
        {R"({"valor":{"original":"1.00"}})",
         R"({"valor":{"original":"1.00","multa":{"modalidade":null,"valorPerc":null},"juros":{"valorPerc":null},
             "abatimento":{"modalidade":null},"desconto":{"modalidade":null,"descontoDataFixa":null}}})",
         true},
        {R"({"devedor":{"nome":"A","cpf":"52998224725"}})",
         R"({"devedor":{"nome":"A","cpf":"52998224725","cnpj":null,"email":null}})", true},
        {R"({"infoAdicionais":[{"nome":"Lote","valor":"12"}]})",
         R"({"infoAdicionais":[{"nome":"Lote","valor":"12","detalhe":null}]})", true},
        {R"({"chave":"a@b.com.br","loc":{"id":null}})", R"({"chave":"a@b.com.br"})", true},
        {R"({"chave":"a@b.com.br","loc":{"tipoCob":"cob","id":null}})", R"({"chave":"a@b.com.br","loc":{"tipoCob":"cob"}})",
         true},
        {R"({"calendario":{"dataDeVencimento":"2025-03-01"}})",
         R"({"calendario":{"dataDeVencimento":"2025-03-01T00:00:00Z","validadeAposVencimento":10}})", true},
        {R"({"calendario":{"dataDeVencimento":"2025-03-01","validadeAposVencimento":30}})",
         R"({"calendario":{"dataDeVencimento":"2025-03-01"}})", true},
        {R"({"calendario":{"dataDeVencimento":"2025-03-01","validadeAposVencimento":0}})",
         R"({"calendario":{"dataDeVencimento":"2025-03-01"}})", false},
    };
    for (const auto& c : casos) {
        pixpack::TPIXCobCompleta a;
        a.SetAsJSON(c.armazenada);
        EXPECT_EQ(CobrancaConfere(a, c.pedido), c.confere) << c.pedido << " / " << c.armazenada;
    }
}

// A stored active immediate charge past its creation time plus its expiry (86400 when left out) is no
// charge a bank pays: it is cancelled and a new one made, by the runtime's clock. A creation time without a
// zone is UTC, whatever the local zone; one that is missing or cannot be read counts as expired.
TEST_F(Operacoes, ImmediateChargePastItsExpiryIsReplaced) {
    struct Caso {
        std::optional<std::string> criacao; // nullopt: left out
        const char* expiracao;              // JSON; nullptr: left out
        int tempoTitulo;
        bool mantida;
    } casos[] = {
        {Instante(-60), "3600", 3600, true},
        {Instante(-60).substr(0, 19), "3600", 3600, true},
        {Instante(-7200).substr(0, 19), "3600", 3600, false},
        {std::nullopt, "3600", 3600, false},
        {std::nullopt, nullptr, 86400, false},
        {Instante(-3500, -180), "3600", 3600, true},
        {Instante(-3700), "3600", 3600, false},
        {Instante(-3700, -180), "3600", 3600, false},
        {Instante(-3700, 330), "3600", 3600, false},
        {Instante(-80000), nullptr, 86400, true},
        {Instante(-90000), nullptr, 86400, false},
        {Instante(-90000), R"("86400")", 86400, false},
        {"2026-13-01T10:00:00Z", "3600", 3600, false},
        {"ontem", "3600", 3600, false},
    };
    for (const auto& c : casos) {
        const std::string nome = c.criacao.value_or("(absent)") + " + " + (c.expiracao ? c.expiracao : "(absent)");
        t.EmissaoQrCode->TempoExpiracao = c.tempoTitulo;
        json anterior = AnteriorDoTitulo(false);
        if (c.criacao)
            anterior["calendario"]["criacao"] = *c.criacao;
        else
            anterior["calendario"].erase("criacao");
        if (c.expiracao)
            anterior["calendario"]["expiracao"] = json::parse(c.expiracao);
        else
            anterior["calendario"].erase("expiracao");
        Armazenar("cob/ANTIGO", anterior);
        const auto r = ComAnterior(false);
        EXPECT_EQ(r.erro, "") << nome;
        EXPECT_EQ(r.metodos, c.mantida ? "GET" : "GET PATCH PUT") << nome;
    }
}

// A stored immediate charge kept gets the QR of its own location as the PSP reads it back, whatever the
// title stored; one read back without a location is replaced.
TEST_F(Operacoes, KeptImmediateChargeQrFromItsOwnLocation) {
    json anterior = AnteriorDoTitulo(false);
    anterior["loc"] = {{"id", 6}, {"location", "h/cob/6"}};
    Armazenar("cob/ANTIGO", anterior);
    auto r = ComAnterior(false); // the title stored location 5, "h/cob/5"
    EXPECT_EQ(r.metodos, "GET");
    EXPECT_EQ(t.QRCodePix->idLocation, "6");
    EXPECT_EQ(t.QRCodePix->Location, "h/cob/6");
    EXPECT_NE(t.QRCodePix->QrCode.find("2507h/cob/6"), std::string::npos) << t.QRCodePix->QrCode;
    EXPECT_EQ(t.QRCodePix->QrCode.find("h/cob/5"), std::string::npos);

    for (const char* semLoc : {"null", R"({"id":5})", R"({"id":5,"location":" "})"}) {
        anterior["loc"] = json::parse(semLoc);
        Armazenar("cob/ANTIGO", anterior);
        r = ComAnterior(false);
        EXPECT_EQ(r.metodos, "GET PATCH PUT") << semLoc;
        EXPECT_EQ(t.QRCodePix->IdTX.size(), 32u) << semLoc;
    }
}

// A reply about another charge, or one that writes a member the client decides on twice, is no state of
// the charge asked for: refused, the stored id kept. So is a 404 that is not the API's problem document.
TEST_F(Operacoes, ReplyAboutAnotherChargeIsRefused) {
    struct Caso {
        const char* nome;
        int get;
        const char* corpoGet;   // nullptr: the stored charge
        const char* corpoPatch; // nullptr: the charge revised
        int patch;
        const char* chamadas;
        const char* erro; // the start of the error; nullptr: none
    } casos[] = {
        {"a read about another charge", 200,
         R"({"txid":"OUTRO","status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})", nullptr, 200, "GET",
         "Cobrança ANTIGO: resposta inválida do PSP (a resposta é da cobrança OUTRO)"},
        {"status twice", 200,
         R"({"txid":"ANTIGO","status":"ATIVA","status":"REMOVIDA_PELO_PSP"})", nullptr, 200, "GET",
         "Cobrança ANTIGO: resposta inválida do PSP (o membro \"status\" aparece duas vezes)"},
        {"txid twice", 200, R"({"txid":"OUTRO","txid":"ANTIGO","status":"REMOVIDA_PELO_PSP"})", nullptr, 200,
         "GET", "Cobrança ANTIGO: resposta inválida"},
        {"pix twice", 200, R"({"txid":"ANTIGO","status":"REMOVIDA_PELO_PSP","pix":[{"valor":"1.00"}],"pix":[]})",
         nullptr, 200, "GET", "Cobrança ANTIGO: resposta inválida"},
        {"an amount twice", 200,
         R"({"txid":"ANTIGO","status":"REMOVIDA_PELO_PSP","valor":{"original":"1.00","original":"2.00"}})",
         nullptr, 200, "GET", "Cobrança ANTIGO: resposta inválida"},
        {"calendario twice", 200,
         R"({"txid":"ANTIGO","status":"REMOVIDA_PELO_PSP","calendario":{},"calendario":{}})", nullptr, 200,
         "GET", "Cobrança ANTIGO: resposta inválida"},
        {"a cancellation answered for another charge", 200, nullptr,
         R"({"txid":"OUTRO","status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})", 200, "GET PATCH",
         "Erro ao cancelar a cobrança ANTIGO: Cobrança ANTIGO: resposta inválida do PSP (a resposta é da "
         "cobrança OUTRO)"},
        {"a cancellation answered with its status twice", 200, nullptr,
         R"({"txid":"ANTIGO","status":"ATIVA","status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})", 200, "GET PATCH",
         "Erro ao cancelar a cobrança ANTIGO: Cobrança ANTIGO: resposta inválida"},
        {"a cancellation answered without a txid", 200, nullptr, R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})",
         200, "GET PATCH PUT", nullptr},
        {"a 404 page of a gateway, its cancellation refused alike", 404, "<html><body>Not Found</body></html>",
         nullptr, 404, "GET PATCH", "Erro ao cancelar a cobrança ANTIGO: 404"},
        {"a 404 page of a gateway, the charge then cancelled", 404, "<html><body>Not Found</body></html>",
         R"({"txid":"ANTIGO","status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})", 200, "GET PATCH PUT", nullptr},
        {"a 404 without a body", 404, " ", nullptr, 404, "GET PATCH", "Erro ao cancelar a cobrança ANTIGO: 404"},
        {"a 404 problem of another status", 404, R"({"title":"Erro","status":500})", nullptr, 404, "GET PATCH",
         "Erro ao cancelar a cobrança ANTIGO: 404"},
        {"the API's 404 problem", 404, R"({"title":"Cobrança não encontrada","status":404})", nullptr, 200,
         "GET PUT", nullptr},
    };
    for (const bool vencimento : {true, false})
        for (const auto& c : casos) {
            const std::string nome = std::string(vencimento ? "cobv: " : "cob: ") + c.nome;
            ArmazenarParaCancelar(vencimento);
            statusGet = c.get;
            corpoGet = c.corpoGet ? c.corpoGet : "";
            patch = c.corpoPatch ? Patch::Corpo : Patch::Cobranca;
            corpoPatch = c.corpoPatch ? c.corpoPatch : "";
            statusPatch = c.patch;
            const auto r = ComAnterior(vencimento);
            corpoGet.clear(); // the new charge's own read stays as stored
            EXPECT_EQ(r.metodos, c.chamadas) << nome;
            if (!c.erro) {
                EXPECT_EQ(r.erro, "") << nome;
                EXPECT_EQ(t.QRCodePix->IdTX.size(), 32u) << nome;
                continue;
            }
            EXPECT_EQ(r.erro.rfind(c.erro, 0), 0u) << nome << ": " << r.erro;
            EXPECT_EQ(t.EmissaoQrCode->TXID, "ANTIGO") << nome;
            EXPECT_TRUE(t.QRCodePix->IdTX.empty()) << nome;
        }
}

// A charge created with a copy-and-paste text that a payer's app cannot read is a failure, never a QR, and
// the message says why: also a code that writes its amount twice, whichever of the two a payer's app reads.
TEST_F(Operacoes, CreatedChargeWhoseCopyAndPasteIsNoBRCodeIsAFailure) {
    std::string crcErrado = BRCodeDe("h/cob/77");
    crcErrado.back() = crcErrado.back() == '0' ? '1' : '0';
    std::string doisValores = BRCodeDe("h/cob/77", 999.99);
    doisValores.insert(doisValores.find("5406999.99") + 10, "540510.01");
    doisValores.resize(doisValores.size() - 4);
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", pixpack::Crc16CcittFalse(doisValores));
    doisValores += crc;
    // the charge's own location in field 26 and a second PIX account naming another in 27
    std::string duasContas = BRCodeDe("h/cob/77");
    const std::string outraConta = pixpack::EmvCampo("00", "br.gov.bcb.pix") + pixpack::EmvCampo("25", "h/cob/78");
    duasContas.insert(duasContas.find("5204"), pixpack::EmvCampo("27", outraConta));
    duasContas.resize(duasContas.size() - 4);
    std::snprintf(crc, sizeof crc, "%04X", pixpack::Crc16CcittFalse(duasContas));
    duasContas += crc;
    const std::pair<json, const char*> casos[] = {
        {json("N/A"), "a cadeia de campos se rompe na posição 1"},
        {json(duasContas), "os campos 26 e 27 são ambos contas PIX (00 \"br.gov.bcb.pix\")"},
        {json(12345), "a cadeia de campos se rompe na posição 1"},
        {json("<html><body>Erro</body></html>"), "a cadeia de campos se rompe na posição 1"},
        {json(crcErrado), "o CRC do campo 63 não confere"},
        {json(doisValores), "o campo 54 aparece duas vezes"},
    };
    for (const auto& [copia, motivo] : casos) {
        copiaECola = copia;
        t.EmissaoQrCode->TXID.clear();
        *t.QRCodePix = {};
        try {
            GerarCobrancaImediataPix(t);
            ADD_FAILURE() << copia;
        } catch (const EPixException& e) {
            EXPECT_NE(e.Message.find(std::string("resposta inválida do PSP (o pixCopiaECola não é um BR Code: ") +
                                     motivo + ")"),
                      std::string::npos)
                << e.Message;
        }
        EXPECT_TRUE(t.QRCodePix->QrCode.empty()) << copia;
    }
    // a stored charge that carries one is cancelled and replaced
    json anterior = AnteriorDoTitulo(false);
    anterior["pixCopiaECola"] = doisValores;
    anterior["loc"]["location"] = "h/cob/77";
    Armazenar("cob/ANTIGO", anterior);
    copiaECola = nullptr;
    const auto r = ComAnterior(false);
    EXPECT_EQ(r.erro, "");
    EXPECT_EQ(r.metodos, "GET PATCH PUT");
}

// The QR handed out is the charge's own: a copy-and-paste text of another location, of another amount
// than the title's, or a static code is an error for a charge just made, and a stored charge that carries
// one is cancelled and replaced. Its own, with the title's amount or none, is handed out as it is.
TEST_F(Operacoes, OnlyTheChargesOwnQrIsHandedOut) {
    pixpack::TPIXQRCodeEstatico estatico;
    estatico.MerchantName = "Frigorifico Teste";
    estatico.MerchantCity = "Cuiaba";
    estatico.ChavePix = "fulano@example.com.br";
    estatico.TransactionAmount = 10.01;
    struct Caso {
        const char* nome;
        std::string (*codigo)(const std::string& location, const std::string& estatico);
        const char* erro; // after "resposta inválida do PSP ("; nullptr: its own
    } casos[] = {
        {"its own", [](const std::string& l, const std::string&) { return BRCodeDe(l); }, nullptr},
        {"its own with the title's amount", [](const std::string& l, const std::string&) { return BRCodeDe(l, 10.01); },
         nullptr},
        {"another location", [](const std::string& l, const std::string&) { return BRCodeDe(l + "9"); },
         "o pixCopiaECola é de outra location)"},
        {"another amount", [](const std::string& l, const std::string&) { return BRCodeDe(l, 10.02); },
         "o pixCopiaECola é de outro valor)"},
        {"a static code", [](const std::string&, const std::string& e) { return e; },
         "o pixCopiaECola é um BR Code estático)"},
    };
    for (const bool vencimento : {true, false})
        for (const auto& c : casos) {
            const std::string nome = std::string(vencimento ? "cobv: " : "cob: ") + c.nome;
            // made now
            copiaECola = c.codigo(vencimento ? "h/cobv/88" : "h/cob/77", estatico.AsString());
            t.EmissaoQrCode->TXID.clear();
            *t.QRCodePix = {};
            std::string erro;
            try {
                vencimento ? GerarCobrancaPix(t) : GerarCobrancaImediataPix(t);
            } catch (const EPixException& e) {
                erro = e.Message;
            }
            if (c.erro) {
                EXPECT_NE(erro.find(std::string("resposta inválida do PSP (") + c.erro), std::string::npos)
                    << nome << ": " << erro;
                EXPECT_TRUE(t.QRCodePix->QrCode.empty()) << nome;
            } else {
                EXPECT_EQ(erro, "") << nome;
                EXPECT_EQ(t.QRCodePix->QrCode, copiaECola.get<std::string>()) << nome;
            }
            // stored before
            json anterior = AnteriorDoTitulo(vencimento);
            anterior["pixCopiaECola"] = c.codigo(vencimento ? "h/cobv/66" : "h/cob/5", estatico.AsString());
            Armazenar(std::string(vencimento ? "cobv" : "cob") + "/ANTIGO", anterior);
            copiaECola = nullptr;
            const auto r = ComAnterior(vencimento);
            EXPECT_EQ(r.erro, "") << nome;
            EXPECT_EQ(r.metodos, c.erro ? "GET PATCH PUT" : "GET") << nome;
            if (!c.erro && vencimento) {
                EXPECT_EQ(t.QRCodePix->QrCode, anterior["pixCopiaECola"]) << nome;
            }
        }
}

// The QR of a stored location is built locally with the receiver's name and city: one that writes no text
// once taken to ASCII is refused as the client refuses it.
TEST_F(Operacoes, LocationQrWithoutNameOrCityIsRefused) {
    t.EmissaoQrCode->idLocation = "9";
    t.EmissaoQrCode->Location = "h/loc/9";
    for (const auto& [nome, cidade, erro] :
         {std::tuple{"\u2605\u2605", "Cuiaba", "Nome do Recebedor não informado\n"},
          std::tuple{"Frigorifico", "\u2713 ", "Cidade do Recebedor não informada\n"}}) {
        t.EmissaoQrCode->RecebedorNome = nome;
        t.EmissaoQrCode->RecebedorCidade = cidade;
        try {
            GerarLocationPix(t);
            ADD_FAILURE() << nome;
        } catch (const EPixException& e) {
            EXPECT_EQ(e.Message, erro);
        }
    }
    EXPECT_TRUE(srv.Pedidos().empty());
}

TEST_F(Operacoes, LocationFromStoredIdMakesNoRequestElseOneIsCreated) {
    t.EmissaoQrCode->idLocation = "9";
    t.EmissaoQrCode->Location = "h/loc/9";
    t.EmissaoQrCode->TXID = "TX9";
    auto q = GerarLocationPix(t);
    EXPECT_TRUE(srv.Pedidos().empty());
    EXPECT_EQ(q.IdTX, "TX9");
    EXPECT_EQ(q.idLocation, "9");
    EXPECT_NE(q.QrCode.find("2507h/loc/9"), std::string::npos);

    t.EmissaoQrCode->idLocation = " ";
    q = GerarLocationPix(t);
    EXPECT_EQ(Chamadas().back().body, "{\"tipoCob\" : \"cob\"}");
    EXPECT_EQ(q.idLocation, "12");
    EXPECT_EQ(q.Location, "h/loc/12");
    EXPECT_EQ(q.IdTX, "TXLOC");
    EXPECT_NE(q.QrCode.find("2508h/loc/12"), std::string::npos);
    EXPECT_TRUE(t.EmissaoQrCode->TXID.empty());
}

TEST_F(Operacoes, LocationReadOnlyForAPositiveNumericId) {
    for (const char* id : {"0", "abc", ""}) {
        t.QRCodePix->QrCode = "antigo";
        t.EmissaoQrCode->idLocation = id;
        ConsultarLocation(t);
        EXPECT_TRUE(t.QRCodePix->QrCode.empty()) << id;
    }
    EXPECT_TRUE(srv.Pedidos().empty());
    t.EmissaoQrCode->idLocation = "12";
    auto& q = ConsultarLocation(t);
    EXPECT_EQ(Chamadas().back().path, kBase + "/loc/12");
    EXPECT_EQ(q.IdTX, "TXDALOC");
    EXPECT_NE(q.QrCode.find("h/loc/12"), std::string::npos);
}

TEST_F(Operacoes, QueryOfAnImmediateChargeWithItsPayment) {
    statusCob = "CONCLUIDA";
    t.EmissaoQrCode->idLocation = "12";
    auto r = ConsultarCobrancaImediataTXId(t);
    EXPECT_EQ(r->QrCodePIX.idLocation, "12");
    EXPECT_EQ(r->ConsultaJson, "TXDALOC");
    EXPECT_EQ(Chamadas().back().path, kBase + "/cob/TXDALOC");
    EXPECT_EQ(t.EmissaoQrCode->TXID, "TXDALOC");
    ASSERT_NE(r->CobCompleta, nullptr);
    EXPECT_EQ(r->CobCompleta->txId, "TXDALOC");
    EXPECT_EQ(r->DadosPagamento.Status, boleto::stcCONCLUIDA);
    EXPECT_EQ(r->DadosPagamento.endToEndId, "E123");
    EXPECT_DOUBLE_EQ(r->DadosPagamento.Valor, 10.01);
    // 10:30:15.123 UTC is 07:30:15 in the ERP's zone
    EXPECT_NEAR(r->DadosPagamento.DataHora, rtl::EncodeDate(2026, 12, 20) + rtl::EncodeTime(7, 30, 15, 0), 1e-9);
    EXPECT_NE(r->RetornoJson.find("E123"), std::string::npos);

    // The payment's time as the PSP writes it, in local time: the moment a zone names, a time without one as
    // written; whatever it sends, a date that cannot be read is 0.
    const struct {
        const char* horario;
        double esperado;
    } horarios[] = {
        {"2026-12-20T01:30:15-02:00", rtl::EncodeDate(2026, 12, 20) + rtl::EncodeTime(0, 30, 15, 0)},
        {"2026-12-20T01:00:00Z", rtl::EncodeDate(2026, 12, 19) + rtl::EncodeTime(22, 0, 0, 0)},
        {"2026-12-20T10:30:15", rtl::EncodeDate(2026, 12, 20) + rtl::EncodeTime(10, 30, 15, 0)},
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

    statusCob = "ATIVA"; // an active charge without a payment listed reports none
    extraCob = {{"pix", nullptr}};
    r = ConsultarCobrancaImediataTXId(t);
    EXPECT_EQ(r->DadosPagamento.Status, boleto::stcATIVA);
    EXPECT_TRUE(r->DadosPagamento.endToEndId.empty());
    EXPECT_EQ(r->DadosPagamento.Valor, 0);
}

// The charge read back is handed on without the secrets the PSP echoed in it: its JSON, the payment's
// reply and the charge object the result owns.
TEST_F(Operacoes, QueriedChargeHandedOnWithoutEchoedSecrets) {
    statusCob = "CONCLUIDA";
    extraCob = {{"eco", {{"token", "TK"}, {"segredo", "sec"}}}, {"client_secret", "sec"}, {"access_token", "TK"}};
    t.EmissaoQrCode->idLocation = "12";
    auto r = ConsultarCobrancaImediataTXId(t);
    ASSERT_NE(r->CobCompleta, nullptr);
    for (const std::string& texto : {r->RetornoJson, r->DadosPagamento.Retorno, r->CobCompleta->AsJSON()}) {
        EXPECT_NE(texto.find("E123"), std::string::npos) << texto;
        for (const char* s : {"\"TK\"", "\"sec\""})
            EXPECT_EQ(texto.find(s), std::string::npos) << s << " in: " << texto;
    }
    EXPECT_EQ(r->CobCompleta->txId, "TXDALOC");
    EXPECT_EQ(r->DadosPagamento.endToEndId, "E123");
}

// A charge listing payments is paid, whatever its status word, and is reported with the sum of the amounts
// listed, each read as written, never with the charge's own. A payment listed without an amount above 0
// that reads makes the reply one the client does not take, naming the payment.
TEST_F(Operacoes, ListedPaymentsReportedPaidWithTheirSum) {
    struct Caso {
        const char* status;
        const char* pix;    // the reply's "pix" (JSON)
        double valor;       // the amount reported, when taken
        const char* motivo; // nullptr: taken; else the reason it is refused
    } casos[] = {
        {"ATIVA", R"([{"endToEndId":"E1","valor":"10.01","horario":"2026-12-20T10:30:15Z"}])", 10.01, nullptr},
        {"REMOVIDA_PELO_PSP", R"({"endToEndId":"E1","valor":"5.50"})", 5.5, nullptr},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":"4.00"},{"endToEndId":"E2","valor":"6.50"}])", 10.5, nullptr},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":4},{"endToEndId":"E2","valor":6.5}])", 10.5, nullptr},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":" 0.1"},{"endToEndId":"E2","valor":"0.2 "}])", 0.3, nullptr},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":"9999999999.99"}])", 9999999999.99, nullptr},
        {"CONCLUIDA", R"(["E1"])", 0, R"(o pagamento 1 da lista "pix" não é um objeto)"},
        {"", R"("E1")", 0, R"(o pagamento 1 da lista "pix" não é um objeto)"},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":"1.00"},null])", 0,
         R"(o pagamento 2 da lista "pix" não é um objeto)"},
        {"CONCLUIDA", R"([{"endToEndId":"E1"}])", 0, R"(o pagamento 1 da lista "pix" não informa o valor)"},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":null}])", 0, R"(o pagamento 1 da lista "pix" não informa o valor)"},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":"4.00"},{"endToEndId":"E2","valor":"12,00"}])", 0,
         R"(o pagamento 2 da lista "pix" tem o valor ilegível "12,00")"},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":"abc"}])", 0, R"(o pagamento 1 da lista "pix" tem o valor ilegível "abc")"},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":"-1.00"}])", 0,
         R"(o pagamento 1 da lista "pix" tem o valor ilegível "-1.00")"},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":"1.005"}])", 0,
         R"(o pagamento 1 da lista "pix" tem o valor ilegível "1.005")"},
        {"CONCLUIDA", R"([{"endToEndId":"E1","valor":"0.00"}])", 0, R"(o pagamento 1 da lista "pix" tem o valor zero)"},
    };
    valorCob = "12.34";
    for (const auto& c : casos) {
        statusCob = c.status;
        extraCob = {{"pix", json::parse(c.pix)}};
        TCobranca cob;
        cob.QR_TXID = "TXPAGO";
        TDadosPagamento pg;
        pg.Valor = -1;
        TCobCompletaPtr cc(nullptr, pixpack::LiberarCobCompleta);
        std::string erro;
        try {
            EXPECT_TRUE(ConsultarPagamentoPix(Configuracao(), cob, pg, cc)) << c.pix;
        } catch (const EPixException& e) {
            erro = e.Message;
        }
        if (c.motivo) {
            EXPECT_EQ(erro, std::string("Cobrança TXPAGO: resposta inválida do PSP (") + c.motivo + ")") << c.pix;
            EXPECT_EQ(pg.Valor, -1) << c.pix;
            EXPECT_EQ(cc, nullptr) << c.pix;
            continue;
        }
        EXPECT_EQ(erro, "") << c.pix;
        EXPECT_EQ(pg.Status, boleto::stcCONCLUIDA) << c.status << " " << c.pix;
        EXPECT_DOUBLE_EQ(pg.Valor, c.valor) << c.status << " " << c.pix;
        EXPECT_EQ(pg.endToEndId, "E1") << c.pix;
    }
    // the title's query hands on no payment from a reply it refuses
    t.EmissaoQrCode->idLocation = "12";
    extraCob = {{"pix", json::parse(R"([{"endToEndId":"E1"}])")}};
    auto r = ConsultarCobrancaImediataTXId(t);
    EXPECT_EQ(r->DadosPagamento.Valor, 0);
    EXPECT_EQ(r->DadosPagamento.Status, boleto::stcNENHUM);
    EXPECT_TRUE(r->RetornoJson.empty());
    // concluded without any payment listed: nothing to write off
    statusCob = "CONCLUIDA";
    for (const char* nenhum : {"null", "[]", "{}", "\" \""}) {
        extraCob = {{"pix", json::parse(nenhum)}};
        r = ConsultarCobrancaImediataTXId(t);
        EXPECT_EQ(r->DadosPagamento.Status, boleto::stcCONCLUIDA) << nenhum;
        EXPECT_EQ(r->DadosPagamento.Valor, 0) << nenhum;
    }
}

// The client decides on the charge as the PSP sent it: a client secret that is the status word, the
// amount, a member's name, or a number of the reply changes nothing of the payment reported; what is
// handed on has the secret masked.
TEST_F(Operacoes, PaymentReadAsThePspSentItWhateverTheSecret) {
    struct Caso {
        const char* segredo;
        json extra;
    } casos[] = {
        {"10.01", json::object()}, {"CONCLUIDA", json::object()},
        {"pix", json::object()},   {"status", json::object()},
        {"valor", json::object()}, {"1234", {{"loc", {{"id", 1234}, {"location", "h/cob/1234"}}}}},
    };
    statusCob = "CONCLUIDA";
    t.EmissaoQrCode->idLocation = "12";
    for (const auto& c : casos) {
        t.EmissaoQrCode->ClientSecret = c.segredo;
        extraCob = c.extra;
        const auto r = ConsultarCobrancaImediataTXId(t);
        EXPECT_EQ(r->DadosPagamento.Status, boleto::stcCONCLUIDA) << c.segredo;
        EXPECT_DOUBLE_EQ(r->DadosPagamento.Valor, 10.01) << c.segredo;
        EXPECT_EQ(r->DadosPagamento.endToEndId, "E123") << c.segredo;
        // 10:30:15 UTC in the ERP's zone
        EXPECT_NEAR(r->DadosPagamento.DataHora,
                    rtl::EncodeDate(2026, 12, 20) + rtl::EncodeTime(7, 30, 15, 0), 1e-9)
            << c.segredo;
        ASSERT_NE(r->CobCompleta, nullptr);
        for (const std::string& texto : {r->RetornoJson, r->DadosPagamento.Retorno}) {
            EXPECT_TRUE(json::accept(texto)) << texto;
            EXPECT_EQ(texto.find("\"" + std::string(c.segredo) + "\""), std::string::npos) << texto;
        }
    }
    // the payment's own id is a text handed on: masked when it is the secret
    t.EmissaoQrCode->ClientSecret = "E123";
    extraCob = json::object();
    const auto r = ConsultarCobrancaImediataTXId(t);
    EXPECT_EQ(r->DadosPagamento.Status, boleto::stcCONCLUIDA);
    EXPECT_DOUBLE_EQ(r->DadosPagamento.Valor, 10.01);
    EXPECT_EQ(r->DadosPagamento.endToEndId, "E***");
}

// A location URL or a txid the client would hand on as it is (the QR text, Location, IdTX) that holds a
// secret of the client makes the reply invalid: refused, never handed on, masked or not.
TEST_F(Operacoes, ReplyHandingOnASecretIsRefused) {
    const std::string segredo = "SEGREDO-DO-CLIENTE-42";
    t.EmissaoQrCode->ClientSecret = segredo;
    auto semSegredo = [&](const boleto::TQrCodePIX& q, const std::string& erro, const std::string& nome) {
        for (const std::string& s : {q.QrCode, q.Location, q.IdTX, q.idLocation, erro})
            EXPECT_EQ(s.find("CLIENTE-42"), std::string::npos) << nome << ": " << s;
    };
    struct Caso {
        const char* nome;
        json extraLoc, extraPut, copiaECola;
        const char* erro;
    } casos[] = {
        {"a new location's URL",
         {{"location", "h/loc/" + segredo}},
         json::object(),
         nullptr,
         "Location nova: resposta inválida do PSP (o membro \"location\" contém um segredo do cliente)"},
        {"a new location's txid",
         {{"txid", segredo}},
         json::object(),
         nullptr,
         "Location nova: resposta inválida do PSP (o membro \"txid\" contém um segredo do cliente)"},
        {"a charge's copy and paste", json::object(), json::object(), BRCodeDe("h/cob/77/" + segredo),
         "resposta inválida do PSP (o membro \"pixCopiaECola\" contém um segredo do cliente)"},
        {"a charge's location",
         json::object(),
         {{"loc", {{"id", 77}, {"location", "h/cob/" + segredo}}}},
         nullptr,
         "resposta inválida do PSP (o membro \"loc.location\" contém um segredo do cliente)"},
    };
    for (const auto& c : casos) {
        extraLoc = c.extraLoc;
        extraPut = c.extraPut;
        copiaECola = c.copiaECola;
        t.EmissaoQrCode->idLocation.clear();
        t.EmissaoQrCode->TXID.clear();
        *t.QRCodePix = {};
        std::string erro;
        try {
            c.extraLoc.empty() ? GerarCobrancaImediataPix(t) : GerarLocationPix(t);
        } catch (const EPixException& e) {
            erro = e.Message;
        }
        EXPECT_NE(erro.find(c.erro), std::string::npos) << c.nome << ": " << erro;
        EXPECT_TRUE(t.QRCodePix->QrCode.empty()) << c.nome;
        semSegredo(*t.QRCodePix, erro, c.nome);
    }
    // a location read back: the title's operation swallows the error and hands on nothing of it
    for (const json& extra : {json{{"location", "h/loc/" + segredo}}, json{{"txid", segredo}}}) {
        extraLoc = extra;
        t.EmissaoQrCode->idLocation = "12";
        *t.QRCodePix = {};
        semSegredo(ConsultarLocation(t), "", extra.dump());
        EXPECT_TRUE(t.QRCodePix->Location.empty()) << extra;
        EXPECT_TRUE(t.QRCodePix->IdTX.empty()) << extra;
    }
}

// In production the title's certificate and key go with every request: a key file of 0 bytes, or the
// certificate named as the key, stops the operation before anything reaches the PSP, told in Portuguese
// by that text alone.
TEST_F(Operacoes, ProductionCredentialsThatDoNotOpenReachNoPsp) {
    ScriptedServer psp;
    const std::string host = "https://127.0.0.1:" + std::to_string(psp.port);
    setenv("PIX341_HOST_AUTENTICACAO", host.c_str(), 1);
    setenv("PIX341_HOST_PIX", host.c_str(), 1);
    const std::string vazio = ::testing::TempDir() + "pixop_vazio_" + std::to_string(getpid());
    std::ofstream{vazio};
    const std::string cert = CertificadoTeste::Servidor().cert;
    auto& e = *t.EmissaoQrCode;
    e.Ambiente = 1;
    e.ArqCertificado = cert;
    for (const auto& [chave, motivo] :
         {std::pair{vazio, "o arquivo está vazio."}, std::pair{cert, "não contém uma chave privada."}}) {
        e.ArqChavePrivada = chave;
        std::string erro;
        try {
            GerarCobrancaPix(t);
        } catch (const EPixException& x) {
            erro = x.Message;
        }
        // the credential's text alone: no request was made, so nothing is said of one
        EXPECT_EQ(erro, "Erro ao carregar Chave Privada de \"" + chave + "\": " + motivo);
        EXPECT_TRUE(t.QRCodePix->QrCode.empty());
    }
    EXPECT_EQ(psp.Conexoes(), 0);
    EXPECT_TRUE(srv.Pedidos().empty());
    std::remove(vazio.c_str());
    unsetenv("PIX341_HOST_AUTENTICACAO");
    unsetenv("PIX341_HOST_PIX");
}

TEST_F(Operacoes, OtherBankMakesNoRequestAndClearsTheResult) {
    t.EmissaoQrCode->CodigoBanco = 237;
    t.EmissaoQrCode->TXID = "X";
    auto ops = {&GerarCobrancaPix, &GerarCobrancaImediataPix, &GerarLocationPix, &ConsultarLocation};
    for (auto op : ops) {
        *t.QRCodePix = {"1", "h/1", "qr", "X"};
        t.EmissaoQrCode->idLocation = "";
        auto& q = op(t);
        EXPECT_TRUE(q.QrCode.empty());
        if (op != &ConsultarLocation) {
            EXPECT_TRUE(q.idLocation.empty());
            EXPECT_TRUE(q.IdTX.empty());
        }
    }
    t.EmissaoQrCode->idLocation = "12";
    auto r = ConsultarCobrancaImediataTXId(t);
    ASSERT_NE(r->CobCompleta, nullptr); // the result's objects exist whatever happened
    EXPECT_TRUE(r->CobCompleta->txId.empty());
    EXPECT_TRUE(srv.Pedidos().empty());
    EXPECT_NE(boleto::TConsultaImediata().CobCompleta, nullptr);
}

TEST_F(Operacoes, NotGeneratingClearsTheResult) {
    t.EmissaoQrCode->Gerar = 0;
    *t.QRCodePix = {"1", "h/1", "qr", "X"};
    EXPECT_TRUE(GerarLocationPix(t).Location.empty());
    *t.QRCodePix = {"1", "h/1", "qr", "X"};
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
