#include "pix/PixCDLoc.h"

#include "tests/pix/PixTestServer.h"

#include "platform/rtl/SysUtils.h"

#include "tests/Unprivileged.h"
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace pix;

namespace {

// A PSP whose base URL is a local test server.
class TPSPTeste : public TPSPCertificate {
public:
    explicit TPSPTeste(std::string b) : TPSPCertificate("PSPTeste"), base(std::move(b)) {}
    const char* ClassName() const override { return "TPSPTeste"; }
    std::string ObterURLAmbiente(TPixCDAmbienteLoc) override { return base + "/api/v2/"; }
    void Autenticar() override {
        DefinirToken("tok-abcdefghijklmnop");
        Autenticado = true;
    }
    std::string base;
};

// The PSP's origin is HTTPS, as every real one; outro is a second HTTPS origin, plano a plain-HTTP one.
struct Fixture : ::testing::Test {
    PixTestServer srv{true};
    std::vector<std::string> log; // before the client: the PSP logs its unlinking when destroyed
    TPixCDLoc cli;
    TPSPTeste psp{srv.Base()};
    void SetUp() override {
        cli.NivelLog = 4;
        cli.QuandoGravarLog = [this](const std::string& l, bool&) { log.push_back(l); };
        cli.SetPSP(&psp);
        cli.Recebedor().SetNome("Frigorifico Teste");
        cli.Recebedor().SetCidade("Cuiaba");
        psp.Http.CAFile = PixTestServer::CAFile();
    }
    std::string Log() const {
        std::string r;
        for (const auto& l : log)
            r += l + "\n";
        return r;
    }
    int Enviar(const std::string& metodo, const std::string& url, std::string& resp) {
        int code = 0;
        psp.TransmitirHttp(metodo, url, resp, code);
        return code;
    }
};

} // namespace

TEST(PixRecebedor, FieldRules) {
    TPixRecebedor r;
    r.SetNome("  Frigorífico Açougue Central do Brasil  ");
    EXPECT_EQ(r.Nome(), "Frigorifico Acougue Centr");
    r.SetCidade("São José dos Campos - SP");
    EXPECT_EQ(r.Cidade(), "Sao Jose dos Ca");
    r.SetNome("Açougue D’Ávila Nº 1 ª € Ltda"); // kept as the payload writes it
    EXPECT_EQ(r.Nome(), "Acougue D'Avila No 1 a  L");
    r.SetCEP("78.000-000");
    EXPECT_EQ(r.CEP(), "78000000");
    EXPECT_NO_THROW(r.SetCodCategoriaComerciante(0));
    EXPECT_NO_THROW(r.SetCodCategoriaComerciante(100));
    EXPECT_NO_THROW(r.SetCodCategoriaComerciante(9999));
    for (int mcc : {50, 99, 10000})
        try {
            r.SetCodCategoriaComerciante(mcc);
            ADD_FAILURE() << mcc;
        } catch (const EPixException& e) {
            EXPECT_EQ(e.Message, "MCC fora da Faixa, 0100-9999");
        }
    EXPECT_THROW(r.SetUF("ZZ"), EPixException);
    r.SetUF(" MT ");
    r.Clear();
    EXPECT_EQ(r.UF(), "MT");
    EXPECT_TRUE(r.Nome().empty());
    EXPECT_EQ(r.CodCategoriaComerciante(), 0);
}

TEST(PixQueryParams, AsUrlBothWays) {
    TQueryParams q;
    q.Add("a=1 2");
    q.Add("semnome");
    q.Add("b=x&y");
    EXPECT_EQ(q.AsURL(), "a=1%202&b=x%26y");
    q.SetAsURL(" ?c=3&d=%C3%A9 ");
    ASSERT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Values("d"), "é");
}

TEST(PixLink, BothSidesStayInStepAndForgetTheDestroyed) {
    std::vector<std::string> log;
    TPixCDLoc a, b;
    a.QuandoGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
    {
        TPSPCertificate p("P1");
        p.SetPixCD(&a);
        EXPECT_EQ(a.PSP(), &p);
        b.SetPSP(&p); // moves to b: a forgets it
        EXPECT_EQ(a.PSP(), nullptr);
        EXPECT_EQ(p.PixCD(), &b);
        p.SetPixCD(&a);
        EXPECT_EQ(b.PSP(), nullptr);
    }
    EXPECT_EQ(a.PSP(), nullptr);
    EXPECT_EQ(log.front(), "Atribuindo PSP: TPSPCertificate, Nome: P1");
    EXPECT_EQ(log.back(), "Removendo PSP: TPSPCertificate, Nome: P1");
    auto p2 = std::make_unique<TPSPCertificate>("P2");
    {
        TPixCDLoc c;
        c.SetPSP(p2.get());
    }
    EXPECT_EQ(p2->PixCD(), nullptr);
}

TEST(PixLog, LevelsHandlerAndFile) {
    TPixCDLoc c;
    c.NivelLog = 0;
    const std::string arq = ::testing::TempDir() + "pixlog_test_" + std::to_string(getpid()) + ".log";
    std::remove(arq.c_str());
    c.ArqLOG = arq;
    c.RegistrarLog("nada");
    EXPECT_FALSE(std::ifstream(arq).good());
    std::vector<std::string> vistas;
    c.ArqLOG.clear();
    c.QuandoGravarLog = [&](const std::string& l, bool& t) {
        vistas.push_back(l);
        t = l == "tratada";
    };
    c.RegistrarLog("nivel 4", 4);
    EXPECT_EQ(vistas.size(), 1u); // the handler sees every line whatever the level
    c.ArqLOG = arq;
    c.NivelLog = 2;
    c.RegistrarLog("tratada");
    c.RegistrarLog("Ação", 2);
    c.RegistrarLog("acima", 3);
    std::ifstream f(arq, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string s = ss.str();
    EXPECT_EQ(s.find("tratada"), std::string::npos);
    EXPECT_EQ(s.find("acima"), std::string::npos);
    ASSERT_GE(s.size(), 30u);
    EXPECT_EQ(s.substr(s.size() - 9), std::string(" - A\xE7\xE3o\r\n"));
    EXPECT_EQ(s[2], '/');
    EXPECT_EQ(s[17], ':'); // dd/mm/yy hh:nn:ss:zzz
}

TEST(PixCredenciais, ScrambledAndWriteOfTheSameValueKeepsTheState) {
    TPSPCertificate p;
    p.SetClientID("meu-client-id");
    EXPECT_EQ(p.ClientID(), "meu-client-id");
    p.Autenticado = true;
    p.SetClientID("meu-client-id");
    EXPECT_TRUE(p.Autenticado);
    p.SetClientSecret("s3cr3t");
    EXPECT_FALSE(p.Autenticado);
    EXPECT_EQ(p.ClientSecret(), "s3cr3t");
    p.SetArquivoCertificado(" /tmp/c.pem ");
    EXPECT_EQ(p.ArquivoCertificado(), "/tmp/c.pem");
    p.SetCertificado("PEM");
    EXPECT_TRUE(p.ArquivoCertificado().empty());
    p.SetArquivoCertificado("/x");
    EXPECT_TRUE(p.Certificado().empty());
}

TEST(PixChavePSP, DetectsTypeOrRaises) {
    TPSPCertificate p;
    p.SetChavePIX(" 52998224725 ");
    EXPECT_EQ(p.ChavePIX(), "52998224725");
    EXPECT_EQ(p.TipoChave(), pixpack::tchCPF);
    try {
        p.SetChavePIX("abc");
        FAIL();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Message, "Chave Inválida: abc");
    }
}

TEST(PixBRCodeCliente, MissingReceiverDataAreCollected) {
    TPixCDLoc c;
    try {
        c.GerarQRCodeEstatico("x", 1, "", "");
        FAIL();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Message,
                  "Nome do Recebedor não informado\nCidade do Recebedor não informada\nChave Pix inválida\n");
    }
    EXPECT_THROW(c.GerarQRCodeEstatico(1.0), EPixException); // no PSP
    c.Recebedor().SetNome("A");
    c.Recebedor().SetCidade("B");
    const std::string s = c.GerarQRCodeDinamico("h/loc/1", "", 0);
    EXPECT_NE(s.find("2507h/loc/1"), std::string::npos);
    EXPECT_EQ(s.find("5303986" "54"), std::string::npos);
    // with a location the reference label is "***", whatever transaction id is given
    EXPECT_NE(c.GerarQRCodeDinamico("h/loc/1", "TX123").find("62070503***6304"), std::string::npos);
    EXPECT_THROW(c.GerarQRCodeDinamico(" "), EPixException); // no payload with an empty URL
    // names in the ERP's single-byte code page are read as such
    c.Recebedor().SetNome("Frigor\xED" "fico S\xE3o Jo\xE3o");
    c.Recebedor().SetCidade("Goi\xE2" "nia");
    EXPECT_EQ(c.Recebedor().Nome(), "Frigorifico Sao Joao");
    EXPECT_EQ(c.Recebedor().Cidade(), "Goiania");
}

TEST_F(Fixture, RedirectsFollowedUpToElevenTimes) {
    srv.svr.Get(R"(/r/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        int n = std::stoi(req.matches[1]);
        if (n == 0) {
            res.set_content("fim", "text/plain");
            return;
        }
        res.status = 302;
        res.set_header("Location", std::to_string(n - 1));
    });
    std::string resp;
    EXPECT_EQ(Enviar("GET", srv.Base() + "/r/11", resp), 200);
    EXPECT_EQ(resp, "fim");
    EXPECT_EQ(Enviar("GET", srv.Base() + "/r/12", resp), 302);
    EXPECT_EQ(srv.Pedidos().back().path, "/r/1");
}

TEST_F(Fixture, RedirectMethodRulesKeepTheBody) {
    srv.svr.Post("/p302", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/destino");
    });
    srv.svr.Post("/p307", [](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", "destino;x=1");
    });
    auto eco = [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.method, "text/plain"); };
    srv.svr.Get("/destino", eco);
    srv.svr.Post("/destino", eco);
    std::string resp;
    psp.Http.Document = "{\"a\":1}";
    EXPECT_EQ(Enviar("POST", srv.Base() + "/p302", resp), 200);
    EXPECT_EQ(resp, "GET");
    EXPECT_EQ(psp.Http.Document, "{\"a\":1}"); // the body text is kept for the GET
    psp.Http.Document = "{\"b\":2}";
    EXPECT_EQ(Enviar("POST", srv.Base() + "/p307", resp), 200);
    EXPECT_EQ(resp, "POST");
    EXPECT_EQ(srv.Pedidos().back().body, "{\"b\":2}");
}

TEST_F(Fixture, AbsolutePathRedirectReplacesThePathAndKeepsTheToken) {
    srv.svr.Get("/a/b/c", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/x/y;jsessionid=1");
    });
    srv.svr.Get("/x/y", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    std::string resp;
    psp.Http.Headers.push_back("Authorization:Bearer tok");
    EXPECT_EQ(Enviar("GET", srv.Base() + "/a/b/c", resp), 200);
    EXPECT_EQ(srv.Pedidos().back().path, "/x/y");
    EXPECT_EQ(srv.Pedidos().back().Header("Authorization"), "Bearer tok");
}

// The request holds the bearer token, the client secret of a token request and the client certificate:
// a redirect to any other origin, or down to plain HTTP, is not followed, and the call fails saying so.
TEST_F(Fixture, RedirectToAnotherOriginOrToHttpIsNotFollowed) {
    PixTestServer outro{true}, plano;
    auto destino = [](const httplib::Request&, httplib::Response& res) { res.set_content("aqui", "text/plain"); };
    outro.svr.Post("/token", destino);
    plano.svr.Post("/token", destino);
    const std::string porta = std::to_string(srv.port);
    const std::string alvos[] = {
        outro.Base() + "/token",                       // another port
        plano.Base() + "/token",                       // plain HTTP
        "http://127.0.0.1:" + porta + "/token",        // same host and port, down to HTTP
        "//localhost:" + porta + "/token",             // another host name
        "https://localhost:" + porta + "/token",
        "www.example.com/token",
        "ftp://127.0.0.1:" + porta + "/token",
    };
    std::string alvo;
    srv.svr.Post("/login", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", alvo);
    });
    for (const auto& a : alvos) {
        alvo = a;
        psp.Http.Headers = {"Authorization:Bearer tok"};
        psp.Http.Document = "grant_type=client_credentials&client_id=id&client_secret=SEGREDO";
        std::string resp;
        int code = -1;
        EXPECT_FALSE(psp.TransmitirHttp("POST", srv.Base() + "/login", resp, code)) << a;
        EXPECT_EQ(code, 0) << a;
        EXPECT_NE(psp.ErroTransporte().find("Redirecionamento não seguido"), std::string::npos) << a;
    }
    EXPECT_TRUE(outro.Pedidos().empty());
    EXPECT_TRUE(plano.Pedidos().empty());
    EXPECT_EQ(srv.Pedidos().size(), std::size(alvos)); // only the first request of each call

    // through an endpoint, the refusal is the call's problem
    srv.svr.Get("/api/v2/loc/3", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", outro.Base() + "/api/v2/loc/3");
    });
    EXPECT_FALSE(psp.epLoc->ConsultarLocation("3"));
    EXPECT_EQ(psp.epLoc->Problema.status, 0);
    EXPECT_NE(psp.epLoc->Problema.detail.find(outro.Base()), std::string::npos);
}

TEST_F(Fixture, GzipBodyDecodedAndHeadersNotAccumulated) {
    srv.svr.Get("/gz", [](const httplib::Request&, httplib::Response& res) {
        const std::string plain = "{\"ok\":true}";
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string out(256, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
        z.avail_in = static_cast<uInt>(plain.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(out.size() - z.avail_out);
        deflateEnd(&z);
        res.set_header("Content-Encoding", "gzip");
        res.set_content(out, "application/octet-stream");
    });
    std::string resp;
    EXPECT_EQ(Enviar("GET", srv.Base() + "/gz", resp), 200);
    EXPECT_EQ(resp, "{\"ok\":true}");
    EXPECT_EQ(srv.Pedidos().back().Header("Accept-Encoding"), "gzip, compress, deflate");
    EXPECT_EQ(Enviar("GET", srv.Base() + "/gz", resp), 200);
    EXPECT_EQ(srv.Pedidos().back().headers.count("Accept-Encoding"), 1u);
}

namespace {
std::string Gzip(const std::string& plain) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}
} // namespace

// Every failure without an HTTP reply reaches the caller with the transport's own reason in the problem.
TEST_F(Fixture, TransportFailuresCarryTheirReason) {
    ScriptedServer roteiro;
    PixTestServer plano;
    cli.TamanhoMaximoResposta = 64 * 1024;
    srv.svr.Get("/api/v2/loc/grande", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(100 * 1024, 'x'), "text/plain");
    });
    srv.svr.Get("/api/v2/loc/bomba", [](const httplib::Request&, httplib::Response& res) {
        // 190 KB on the wire would be 1 GB inflated; here 1 MiB of zeros against a 64 KiB limit
        res.set_header("Content-Encoding", "gzip");
        res.set_content(Gzip(std::string(1 << 20, '\0')), "application/octet-stream"); // not compressed again
    });
    struct Caso {
        const char* nome;
        std::string base;
        std::string id;
        std::function<void()> preparar;
        const char* motivo; // a piece of the expected reason
    } casos[] = {
        {"refused", "http://127.0.0.1:1", "1", [] {}, "onnect"},
        {"truncated", roteiro.Base(), "1",
         [&] { roteiro.Roteiro({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"id\":1"}); }, "transfer closed"},
        {"time-out", roteiro.Base(), "1",
         [&] {
             roteiro.Roteiro({"", true});
             cli.TimeOut = 300;
         },
         "timed out"},
        {"tls untrusted", srv.Base(), "1", [&] { psp.Http.CAFile.clear(); }, "SSL"},
        {"tls to plain http", "https://127.0.0.1:" + std::to_string(plano.port), "1", [] {}, "SSL"},
        {"oversized body", srv.Base(), "grande", [] {}, "excede o limite de 65536 bytes"},
        {"oversized once inflated", srv.Base(), "bomba", [] {}, "descompactada excede o limite de 65536 bytes"},
    };
    for (auto& c : casos) {
        psp.base = c.base;
        psp.Http.CAFile = PixTestServer::CAFile();
        cli.TimeOut = 10000;
        c.preparar();
        SCOPED_TRACE(c.nome);
        EXPECT_FALSE(psp.epLoc->ConsultarLocation(c.id)) << c.nome;
        const auto& p = psp.epLoc->Problema;
        EXPECT_EQ(p.status, 0) << c.nome;
        EXPECT_EQ(p.title, "Erro de comunicação com o PSP") << c.nome;
        EXPECT_NE(p.detail.find(c.motivo), std::string::npos) << c.nome << ": " << p.detail;
    }
}

TEST(PixTimeOut, ZeroOrNegativeMeansTheFiniteDefault) {
    TPixCDLoc c;
    TPSPCertificate p;
    c.SetPSP(&p);
    for (int t : {0, -1, -90000}) {
        c.TimeOut = t;
        p.Http.Timeout = t;
        p.Http.ConnectTimeout = t;
        p.ConfigurarTimeOut();
        EXPECT_EQ(p.Http.TimeoutEfetivo(), pixpack::THTTPSend::kTimeoutPadrao) << t;
        EXPECT_EQ(p.Http.ConnectTimeoutEfetivo(), pixpack::THTTPSend::kConnectTimeoutPadrao) << t;
    }
    c.TimeOut = 500;
    p.ConfigurarTimeOut();
    EXPECT_EQ(p.Http.TimeoutEfetivo(), 500);
    EXPECT_EQ(p.Http.ConnectTimeoutEfetivo(), 500);
}

// Replies that once crashed or exhausted the client: secrets of 100,000 characters through the log masking
// at the highest level, and JSON nested 50,000 levels deep as a success and as an error reply.
TEST_F(Fixture, HugeSecretsAndDeepJsonGiveClearResults) {
    const std::string token(100000, 'T'), segredo(100000, 'S');
    const std::string profundo = std::string(50000, '[') + std::string(50000, ']');
    srv.svr.Post("/api/v2/loc", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content("{\"id\":1,\"x\":" + profundo + "}", "application/json");
    });
    srv.svr.Get("/api/v2/loc/9", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(profundo, "application/json");
    });
    srv.svr.Get("/api/v2/loc/10", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"access_token\":\"" + token + "\",\"client_secret\":\"" + segredo + "\"}",
                        "application/json");
    });
    psp.QuandoTransmitirHttp = [&](std::string&, std::string&, const std::vector<std::string>&, std::string& b) {
        if (b.empty())
            b = "client_secret=" + segredo + "&access_token=" + token;
    };
    try {
        psp.epLoc->CriarLocation("");
        ADD_FAILURE();
    } catch (const EPixException& e) {
        EXPECT_NE(e.Message.find("aninhamento"), std::string::npos) << e.Message;
    }
    EXPECT_FALSE(psp.epLoc->ConsultarLocation("9"));
    EXPECT_EQ(psp.epLoc->Problema.status, 404);
    EXPECT_EQ(psp.epLoc->Problema.detail.size(), profundo.size());
    EXPECT_TRUE(psp.epLoc->ConsultarLocation("10"));
    EXPECT_EQ(Log().find(std::string(50, 'T')), std::string::npos);
    EXPECT_EQ(Log().find(std::string(50, 'S')), std::string::npos);
}

namespace {
// A folder of the log tests' own, made anew.
std::string PastaDeLog(const std::string& nome) {
    const std::string dir = ::testing::TempDir() + nome + "_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    return dir;
}
} // namespace

// The log file is appended as a regular file only, never through a symbolic link, and made readable by
// its owner only.
TEST(PixLog, FileOpenedSafely) {
    const std::string dir = PastaDeLog("pixlog");
    TPixCDLoc c;
    c.NivelLog = 1;
    c.ArqLOG = dir + "/pix.log";
    c.RegistrarLog("um");
    c.RegistrarLog("dois");
    struct stat st {};
    ASSERT_EQ(::stat(c.ArqLOG.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream f(c.ArqLOG, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_NE(ss.str().find(" - um\r\n"), std::string::npos);
    EXPECT_NE(ss.str().find(" - dois\r\n"), std::string::npos);

    const std::string alvo = dir + "/alvo", link = dir + "/link.log", fifo = dir + "/fifo.log";
    { std::ofstream(alvo) << "original"; }
    std::filesystem::create_symlink(alvo, link);
    c.ArqLOG = link;
    c.RegistrarLog("pelo link");
    std::ifstream a(alvo);
    std::string conteudo((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    EXPECT_EQ(conteudo, "original");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    c.ArqLOG = fifo;
    c.RegistrarLog("pela fila"); // returns at once: no reader, and a FIFO is refused anyway
    c.ArqLOG = "/dev/null";
    c.RegistrarLog("num dispositivo");
    std::filesystem::remove_all(dir);
}

// A log file that does not take a line never stops the client: the failure is told on the standard error
// stream in the file unit's words, naming the file, once until the file takes a line again.
TEST(PixLog, AFileThatDoesNotTakeTheLineIsToldOnce) {
    const std::string dir = PastaDeLog("pixlog_falha");
    TPixCDLoc c;
    c.NivelLog = 1;
    c.ArqLOG = dir + "/falta/pix.log";
    const std::string falta = "A pasta \"" + dir + "/falta\" não existe.\n";
    const auto dito = [&](const std::vector<std::string>& linhas) {
        ::testing::internal::CaptureStderr();
        for (const std::string& l : linhas)
            c.RegistrarLog(l);
        return ::testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(dito({"um", "dois"}), falta);
    std::filesystem::create_directory(dir + "/falta");
    EXPECT_EQ(dito({"três"}), "");
    std::filesystem::remove_all(dir + "/falta");
    EXPECT_EQ(dito({"quatro", "cinco"}), falta);
    const std::string link = dir + "/link.log";
    std::filesystem::create_symlink(dir + "/alvo", link);
    c.ArqLOG = link;
    EXPECT_EQ(dito({"seis"}),
              "\"" + link + "\" não é um arquivo comum: informe o nome do arquivo a gravar.\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/alvo"));

    // A log the user may not write, in a folder they may: the file is the cause, and is named (checked as a
    // user without privileges, whom its mode stops).
    const std::string somenteLeitura = dir + "/leitura.log";
    { std::ofstream(somenteLeitura) << "antigo"; }
    ::chmod(somenteLeitura.c_str(), 0444);
    ::chmod(dir.c_str(), 0777);
    c.ArqLOG = somenteLeitura;
    const std::optional<std::string> semPermissao = zp_test::AsUnprivileged([&] {
        return dito({"sete", "oito"});
    });
    std::filesystem::remove_all(dir);
    if (!semPermissao) GTEST_SKIP() << "cannot act as an unprivileged user here";
    EXPECT_EQ(*semPermissao, "Sem permissão para gravar o arquivo \"" + somenteLeitura + "\".\n");
}

TEST_F(Fixture, SecretsMaskedInTheLog) {
    srv.svr.Post("/token", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "x/y"); });
    psp.Http.Headers.push_back("Authorization:Bearer tok-abcdefghijklmnop");
    psp.Http.Document = "grant_type=client_credentials&client_id=id&client_secret=SEGREDO-MUITO-LONGO&x=1";
    std::string resp;
    Enviar("POST", srv.Base() + "/token", resp);
    EXPECT_EQ(srv.Pedidos().back().body, psp.Http.Document); // sent in full
    const std::string l = Log();
    EXPECT_EQ(l.find("SEGREDO-MUITO-LONGO"), std::string::npos);
    EXPECT_EQ(l.find("tok-abcdefghijklmnop"), std::string::npos);
    EXPECT_NE(l.find("client_secret="), std::string::npos);
    EXPECT_NE(l.find("&x=1"), std::string::npos);
}

// A log line is masked as a text handed to the caller is: a redirect not followed to a target that carries a
// token shows it in neither the log nor the call's problem.
TEST_F(Fixture, LogLinesMaskedAsTextsHandedToTheCaller) {
    srv.svr.Get("/api/v2/loc/3", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "https://outro.example/loc/3?access_token=VAZADO-QWERTY&x=1");
    });
    EXPECT_FALSE(psp.epLoc->ConsultarLocation("3"));
    EXPECT_NE(psp.epLoc->Problema.detail.find("outro.example/loc/3?access_token=VAZ***&x=1"),
              std::string::npos)
        << psp.epLoc->Problema.detail;
    const std::string l = Log();
    EXPECT_NE(l.find("Redirecionamento não seguido: https://outro.example/loc/3?access_token=VAZ***&x=1"),
              std::string::npos)
        << l;
    EXPECT_EQ(l.find("VAZADO"), std::string::npos) << l;
}

// Bodies that are not JSON documents: the values of the secret names masked whatever the text around them.
TEST(PixLog, SecretNamesMaskedInBodiesOfAnyShape) {
    struct Caso {
        const char *corpo, *esperado;
    } casos[] = {
        {"grant_type=client_credentials&client_secret=S3GR3D0-LONGO&x=1",
         "grant_type=client_credentials&client_secret=S3G***&x=1"},
        {"client_secret = \"S3GR3D0-LONGO\"\nx = 1", "client_secret = \"S3G***\"\nx = 1"},
        {"{'access_token': 'TOKEN-QWERTY', 'x': 1}", "{'access_token': 'TOK***', 'x': 1}"},
        {"<r><refresh_token>REFRESH-QWERTY</refresh_token>\n  <x>1</x></r>",
         "<r><refresh_token>REF***</refresh_token>\n  <x>1</x></r>"},
        {R"({"access\u005ftoken": "TOKEN-QWERTY", "x")", R"({"access\u005ftoken": "TOK***", "x")"},
        {"client%5Fsecret=S3GR3D0%2DLONGO&x=1", "client%5Fsecret=S3G***&x=1"},
        {R"({"Access_Token" : "a\"b-QWERTY", )", R"({"Access_Token" : "a***", )"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TSegredos().Mascarar(c.corpo), c.esperado) << c.corpo;
}

// The secrets the client holds, short or long, however a PSP wrote them back: a short one (a certificate
// password "1234", a proxy password "x") only where it stands as a whole value, never inside an amount or a
// key; a long one wherever it stands, also broken across two lines, with blanks of both writings, encoded
// twice, in the ERP's code page; the Base64 of either on its own. A secret of blanks only is none.
TEST(PixLog, KnownSecretsShortOrLongMaskedWithoutCorruptingTheRest) {
    struct Caso {
        std::vector<std::string> segredos;
        const char *texto, *esperado;
    } casos[] = {
        {{"1234", "x"},
         R"({"valor":1234.56,"chave":"12345678000190","senha":"1234","proxy":"x","max x":2})",
         R"({"valor":1234.56,"chave":"12345678000190","senha":"1***","proxy":"***","max x":2})"},
        {{"1234"},
         "pfx=1234&valor=1234.56\r\nX-Senha: 1234\r\n<s>1234</s>",
         "pfx=1***&valor=1234.56\r\nX-Senha: 1***\r\n<s>1***</s>"},
        {{"1234"},
         "Authorization: Basic MTIzNA==\r\nX: QMTIzNA==",
         "Authorization: Basic ***\r\nX: QMTIzNA=="},
        {{"SEGREDO-LONGO-9"}, "eco: SEGREDO-\r\n  LONGO-9.", "eco: SEG***."},
        {{"SEGREDO-LONGO-9"}, "eco U0VHUkVETy1MT05HTy05 fim", "eco *** fim"},
        {{"uma senha longa"}, "s=uma+senha%20longa&t=uma%2520senha%2Blonga", "s=uma***&t=uma***"},
        {{"Ação-Secreta-99"}, "eco: A\xE7\xE3o-Secreta-99.", "eco: A***."},
        {{"Ação-Secreta-99"}, "eco: Ação-Secreta-99.", "eco: A***."},
        {{"   "}, R"({"a":"   ","b":"x  y"})", R"({"a":"   ","b":"x  y"})"},
        {{" ", "", "\t\r\n", "x"}, R"({"a":" ","b":"x  y","c":"x"})", R"({"a":" ","b":"x  y","c":"***"})"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TSegredos(c.segredos).MascararConhecidos(c.texto), c.esperado) << c.texto;
}

TEST_F(Fixture, LocationCreatedWithTheDefaultBodyAndItsPayload) {
    srv.svr.Post("/api/v2/loc", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content(R"({"id":7,"location":"pix.example.com/qr/v2/7","tipoCob":"cob"})", "application/json");
    });
    ASSERT_TRUE(psp.epLoc->CriarLocation("TX1"));
    const auto p = srv.Pedidos().back();
    EXPECT_EQ(p.body, "{\"tipoCob\" : \"cob\"}");
    EXPECT_EQ(p.Header("Content-Type"), "application/json");
    EXPECT_EQ(p.Header("Authorization"), "Bearer tok-abcdefghijklmnop");
    EXPECT_EQ(psp.epLoc->LocCompleta.id, 7);
    EXPECT_EQ(psp.epLoc->CopiaECola, cli.GerarQRCodeDinamico("pix.example.com/qr/v2/7"));
    EXPECT_NE(Log().find("CriarLocation( TX1 )"), std::string::npos);
}

TEST_F(Fixture, LocationWithoutUrlHasNoPayload) {
    srv.svr.Post("/api/v2/loc", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content(R"({"id":8})", "application/json");
    });
    EXPECT_TRUE(psp.epLoc->CriarLocation(""));
    EXPECT_TRUE(psp.epLoc->CopiaECola.empty());
}

TEST_F(Fixture, LocationReadByIdAndEmptyIdSendsNothing) {
    srv.svr.Get("/api/v2/loc/12", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":12,"location":"h/12","txid":"T12"})", "application/json");
    });
    EXPECT_FALSE(psp.epLoc->ConsultarLocation(""));
    EXPECT_TRUE(srv.Pedidos().empty());
    ASSERT_TRUE(psp.epLoc->ConsultarLocation("12"));
    EXPECT_EQ(psp.epLoc->LocCompleta.txId, "T12");
    EXPECT_EQ(srv.Pedidos().back().path, "/api/v2/loc/12");
}

// A location reply about another location, or one that writes a member twice, is no answer about the one
// asked for.
TEST_F(Fixture, LocationReplyAboutAnotherOneIsRefused) {
    srv.svr.Get("/api/v2/loc/12", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":13,"location":"h/13"})", "application/json");
    });
    srv.svr.Get("/api/v2/loc/14", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":14,"location":"h/14","location":"h/99"})", "application/json");
    });
    srv.svr.Post("/api/v2/loc", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content(R"({"id":7,"id":8,"location":"h/7"})", "application/json");
    });
    const std::pair<std::function<bool()>, const char*> casos[] = {
        {[&] { return psp.epLoc->ConsultarLocation("12"); },
         "Location 12: resposta inválida do PSP (a resposta é da location 13)"},
        {[&] { return psp.epLoc->ConsultarLocation("14"); },
         "Location 14: resposta inválida do PSP (o membro \"location\" aparece duas vezes)"},
        {[&] { return psp.epLoc->CriarLocation("TX"); },
         "Location nova: resposta inválida do PSP (o membro \"id\" aparece duas vezes)"},
    };
    for (const auto& [chamada, erro] : casos) {
        try {
            chamada();
            ADD_FAILURE() << erro;
        } catch (const EPixException& e) {
            EXPECT_EQ(e.Message, erro);
        }
        EXPECT_TRUE(psp.epLoc->LocCompleta.location.empty()) << erro;
        EXPECT_TRUE(psp.epLoc->CopiaECola.empty()) << erro;
    }
}

TEST_F(Fixture, ErrorRepliesBecomeProblems) {
    srv.svr.Get("/api/v2/loc/404", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(R"({"title":"Nao encontrado","status":404,"detail":"Location inexistente"})", "application/json");
    });
    srv.svr.Get("/api/v2/loc/500", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    srv.svr.Get("/api/v2/loc/401", [](const httplib::Request&, httplib::Response& res) {
        res.status = 401;
        res.set_content("nao autorizado", "text/plain");
    });
    EXPECT_FALSE(psp.epLoc->ConsultarLocation("404"));
    EXPECT_EQ(psp.epLoc->Problema.detail, "Location inexistente");
    EXPECT_FALSE(psp.epLoc->ConsultarLocation("500"));
    EXPECT_EQ(psp.epLoc->Problema.status, 500);
    EXPECT_EQ(psp.epLoc->Problema.title, "Internal Server Error");
    EXPECT_EQ(psp.epLoc->Problema.detail, "");
    EXPECT_TRUE(psp.Autenticado);
    EXPECT_FALSE(psp.epLoc->ConsultarLocation("401"));
    EXPECT_FALSE(psp.Autenticado);
    EXPECT_EQ(psp.epLoc->Problema.detail, "nao autorizado");
    EXPECT_EQ(psp.epLoc->Problema.status, 401);
}

TEST_F(Fixture, ManualTokenAndExpiryRenewal) {
    srv.svr.Get("/api/v2/loc/1", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "a/b"); });
    rtl::TDateTime agora = 45000.5;
    rtl::SetClock([&] { return agora; });
    psp.OnAntesAutenticar = [&](std::string& t, rtl::TDateTime& v) {
        t = "manual-token-123456";
        v = agora + 1.0 / 24;
    };
    int depois = 0;
    psp.OnDepoisAutenticar = [&](const std::string&, rtl::TDateTime) { ++depois; };
    psp.epLoc->ConsultarLocation("1");
    EXPECT_EQ(srv.Pedidos().back().Header("Authorization"), "Bearer manual-token-123456");
    EXPECT_EQ(depois, 0);
    EXPECT_EQ(Log().find("manual-token-123456"), std::string::npos);
    agora += 2.0 / 24; // past the validity: renewed through Autenticar
    psp.epLoc->ConsultarLocation("1");
    EXPECT_EQ(srv.Pedidos().back().Header("Authorization"), "Bearer tok-abcdefghijklmnop");
    EXPECT_EQ(depois, 1);
    rtl::SetClock(nullptr);
}

TEST(PixPSPBase, NoClientOrNoUrlRaise) {
    TPixCDPSP p;
    std::string r;
    int c;
    EXPECT_THROW(p.TransmitirHttp("GET", "http://127.0.0.1:1/", r, c), EPixException);
    TPixCDLoc cli;
    cli.SetPSP(&p);
    try {
        p.CalcularURLEndPoint("GET", "/loc");
        FAIL();
    } catch (const EPixHttpException& e) {
        EXPECT_EQ(e.Message, "Método ObterURLAmbiente não implementado na Classe TPixCDPSP");
    }
}

TEST_F(Fixture, SendEventSeesTheBuiltHeadersAndMayChangeTheUrl) {
    srv.svr.Get("/outro", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    std::vector<std::string> vistos;
    psp.QuandoTransmitirHttp = [&](std::string& url, std::string&, const std::vector<std::string>& h, std::string&) {
        vistos = h;
        url = srv.Base() + "/outro";
    };
    int respostas = 0;
    psp.QuandoReceberRespostaHttp = [&](const std::string&, const std::string&, const std::vector<std::string>&,
                                        int& code, std::string& body) {
        ++respostas;
        EXPECT_EQ(body, "x");
        code = 299;
    };
    std::string resp;
    EXPECT_EQ(Enviar("GET", srv.Base() + "/nada", resp), 299);
    EXPECT_EQ(srv.Pedidos().back().path, "/outro");
    EXPECT_EQ(vistos, std::vector<std::string>{"Accept-Encoding: gzip, compress, deflate"});
    EXPECT_EQ(respostas, 1);
    EXPECT_NE(Log().find("  URL modificada: " + srv.Base() + "/nada -> " + srv.Base() + "/outro"), std::string::npos);
    EXPECT_NE(Log().find("  ResultCode modificado: 200 -> 299"), std::string::npos);
}
