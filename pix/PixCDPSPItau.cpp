#include "pix/PixCDPSPItau.h"

#include "platform/rtl/SysUtils.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace pix {

using rtl::Trim;

namespace {
std::string Host(const char* var) {
    const char* v = std::getenv(var);
    return v ? Trim(v) : std::string();
}
std::string ComEsquema(std::string h) {
    while (!h.empty() && h.back() == '/')
        h.pop_back();
    if (h.find("://") == std::string::npos)
        h = "https://" + h;
    return h;
}
} // namespace

TPixCDPSPItau::TPixCDPSPItau(std::string AName)
    : TPSPCertificate(std::move(AName)), HostAutenticacao(Host("PIX341_HOST_AUTENTICACAO")),
      HostPix(Host("PIX341_HOST_PIX")), HostSandbox(Host("PIX341_HOST_SANDBOX")) {}

bool TPixCDPSPItau::Producao() const { return PixCD() && PixCD()->Ambiente == ambProducao; }

std::string TPixCDPSPItau::URLToken() const {
    return Producao() ? ComEsquema(HostAutenticacao) + "/as/token.oauth2" : ComEsquema(HostSandbox) + "/api/jwt";
}
std::string TPixCDPSPItau::URLSolicitacao() const {
    return Producao() ? ComEsquema(HostAutenticacao) + "/seguranca/v1/certificado/solicitacao"
                      : ComEsquema(HostSandbox) + "/sandboxapi/seguranca/v1/certificado/solicitacao";
}
std::string TPixCDPSPItau::URLRenovacao() const {
    return Producao() ? ComEsquema(HostAutenticacao) + "/seguranca/v1/certificado/renovacao"
                      : ComEsquema(HostSandbox) + "/sandboxapi/seguranca/v1/certificado/renovacao";
}

std::string TPixCDPSPItau::ObterURLAmbiente(TPixCDAmbienteLoc Ambiente) {
    return Ambiente == ambProducao ? ComEsquema(HostPix) + "/pix_recebimentos/v2"
                                   : ComEsquema(HostSandbox) + "/sandboxapi/pix_recebimentos_ext_v2/v2";
}

void TPixCDPSPItau::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    TPSPCertificate::ConfigurarHeaders(Method, AURL);
    std::string id = Trim(xCorrelationID);
    if (id.empty())
        id = pixpack::CriarGUID();
    if (!id.empty())
        Http.Headers.push_back("x-correlationID: " + id);
    if (PixCD() && PixCD()->Ambiente == ambTeste && !fpToken.empty())
        Http.Headers.push_back("x-sandbox-token: " + fpToken);
}

void TPixCDPSPItau::ConfigurarParametrosQuery(const std::string& Method, const std::string& EndPoint) {
    TPSPCertificate::ConfigurarParametrosQuery(Method, EndPoint);
    if (!SandboxStatusCode.empty())
        URLQueryParams.SetValue("status_code", SandboxStatusCode);
}

bool TPixCDPSPItau::IncluirCertificado(const std::string& Method, const std::string& AURL) {
    return TPSPCertificate::IncluirCertificado(Method, AURL) && Producao() &&
           AURL.find("/solicitacao") == std::string::npos;
}

bool TPixCDPSPItau::IncluirChavePrivada(const std::string& Method, const std::string& AURL) {
    return TPSPCertificate::IncluirChavePrivada(Method, AURL) && Producao() &&
           AURL.find("/solicitacao") == std::string::npos;
}

void TPixCDPSPItau::Autenticar() {
    LimparHTTP();
    TQueryParams q;
    q.Add("grant_type=client_credentials");
    q.Add("client_id=" + ClientID());
    q.Add("client_secret=" + ClientSecret());
    Http.Document = rtl::Utf8ToWindows1252(q.AsURL());
    Http.MimeType = "application/x-www-form-urlencoded";
    const std::string url = URLToken();
    std::string resp;
    int codigo = 0;
    TransmitirHttp("POST", url, resp, codigo);
    if (codigo != 200)
        DispararExcecao(EPixHttpException(
            rtl::Format("Erro HTTP: %d, Metodo: %s, URL: %s", {codigo, std::string("POST"), url})));
    std::string token, refresh;
    int64_t expira = 0;
    try {
        auto j = nlohmann::json::parse(resp);
        if (j.is_object()) {
            if (j.contains("access_token") && j["access_token"].is_string())
                token = j["access_token"].get<std::string>();
            if (j.contains("refresh_token") && j["refresh_token"].is_string())
                refresh = j["refresh_token"].get<std::string>();
            if (j.contains("expires_in") && j["expires_in"].is_number())
                expira = j["expires_in"].get<int64_t>();
        }
    } catch (const nlohmann::json::exception&) {
        token.clear();
    }
    if (Trim(token).empty())
        DispararExcecao(EPixHttpException("Erro de Autenticação"));
    fpToken = Trim(token);
    fpRefreshToken = refresh;
    ValidadeToken = rtl::Now() + static_cast<double>(expira) * 1000.0 / 86400000.0;
    Autenticado = true;
}

std::string TPixCDPSPItau::CarregarChavePrivada() {
    if (!ArquivoChavePrivada().empty() && std::filesystem::exists(ArquivoChavePrivada()))
        SSL_.LoadPrivateKeyFromFile(ArquivoChavePrivada(), SenhaPFX());
    else if (!ChavePrivada().empty())
        SSL_.LoadPrivateKeyFromString(ChavePrivada(), SenhaPFX());
    else if (QuandoNecessitarCredenciais) {
        std::string r;
        QuandoNecessitarCredenciais(pixpack::crePrivKey, r);
        if (!Trim(r).empty())
            SSL_.LoadPrivateKeyFromString(Trim(r));
    }
    return SSL_.PrivateKeyAsString();
}

std::string TPixCDPSPItau::GerarCertificadoCSR() {
    TPixCDLoc& c = ChecarPixCD();
    CarregarChavePrivada();
    const std::pair<std::string, std::string> exigidos[] = {
        {"ClientID", Trim(ClientID())},
        {"PixCD.Recebedor.Nome", Trim(c.Recebedor().Nome())},
        {"PixCD.Recebedor.Cidade", Trim(c.Recebedor().Cidade())},
        {"PixCD.Recebedor.UF", Trim(c.Recebedor().UF())},
        {"PixCD.DadosAutomacao.NomeAplicacao", Trim(c.DadosAutomacao().NomeAplicacao)}};
    for (const auto& [nome, valor] : exigidos)
        if (valor.empty())
            DispararExcecao(EPSPException(rtl::Format("Propriedade %s não atribuida", {nome})));
    return SSL_.CreateCertificateSignRequest(Trim(ClientID()), Trim(c.Recebedor().Nome()),
                                             Trim(c.DadosAutomacao().NomeAplicacao), Trim(c.Recebedor().Cidade()),
                                             Trim(c.Recebedor().UF()), "BR", "", pixpack::algSHA512);
}

std::string TPixCDPSPItau::Enviar(const std::string& URL) {
    std::string resp;
    int codigo = 0;
    TransmitirHttp("POST", URL, resp, codigo);
    if (codigo != 200)
        DispararExcecao(EPixHttpException(
            rtl::Format("Erro HTTP: %d, Metodo: %s, URL: %s", {codigo, std::string("POST"), URL})));
    return resp;
}

std::string TPixCDPSPItau::SolicitarCertificado(const std::string& TokenTemporario) {
    ChecarPixCD();
    if (!Producao())
        VerificarAutenticacao();
    const std::string url = URLSolicitacao();
    const std::string csr = GerarCertificadoCSR();
    LimparHTTP();
    const std::string bearer = Trim(TokenTemporario).empty() ? fpToken : Trim(TokenTemporario);
    if (!bearer.empty())
        Http.Headers.insert(Http.Headers.begin(), "Authorization:Bearer " + bearer);
    Http.Document = rtl::Utf8ToWindows1252(csr);
    Http.MimeType = "text/plain";
    return Enviar(url);
}

std::string TPixCDPSPItau::RenovarCertificado() {
    ChecarPixCD();
    if (!Producao())
        VerificarAutenticacao();
    const std::string url = URLRenovacao();
    const std::string csr = GerarCertificadoCSR();
    LimparHTTP();
    PrepararHTTP();
    ConfigurarAutenticacao("POST", "/renovacao");
    Http.Document = rtl::Utf8ToWindows1252(csr);
    Http.MimeType = "text/plain";
    return Enviar(url);
}

} // namespace pix
