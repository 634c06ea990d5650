/*
 * Implements the PSP for bank 341. Host settings read from environment variables become base URLs,
 * chosen by whether the PixCD environment is production. The request hooks add correlation and
 * sandbox headers and a simulated status code, and send the TLS client certificate only in
 * production and never to the certificate request URL. Autenticar posts client credentials to the
 * token URL and stores the token, the refresh token and an expiry taken from expires_in.
 * SolicitarCertificado and RenovarCertificado build a CSR from ClientID and receiver data and POST
 * it as plain text through Enviar, which reports any status other than 200 as an error.
 */
#include "pix/PixCDPSPItau.h"

#include "platform/rtl/SysUtils.h"

#include "platform/pixpack/PixJSON.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace pix {

using rtl::Trim;

namespace {
std::string Host(const char* var) {
    const char* v = std::getenv(var);
    return v ? Trim(v) : std::string();
}
// Lifetime of a token in seconds from "expires_in": a finite number, or a text of digits, limited to
// ten years; a negative number counts as 0. Nothing for any other value.
std::optional<double> SegundosValidade(const nlohmann::json& v) {
    // Ten years of 366 days: 316,224,000 seconds.
    constexpr double kMaximo = 10.0 * 366 * 86400;
    double s;
    if (v.is_number_integer() || v.is_number_unsigned() || v.is_number_float()) {
        s = v.get<double>();
        if (!std::isfinite(s))
            return std::nullopt;
    } else if (v.is_string()) {
        const std::string t = Trim(v.get<std::string>());
        uint64_t n = 0;
        // from_chars into an unsigned value takes digits only: "3600" gives 3600, while "-5" and
        // "12a" give nothing. Digits beyond uint64 report result_out_of_range, and that is read as
        // the maximum.
        auto r = std::from_chars(t.data(), t.data() + t.size(), n);
        if (t.empty() || r.ptr != t.data() + t.size() || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
            return std::nullopt;
        s = r.ec == std::errc() ? static_cast<double>(n) : kMaximo;
    } else
        return std::nullopt;
    // The clamp turns -30 into 0 and 1e12 into kMaximo.
    return std::clamp(s, 0.0, kMaximo);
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

// With no PixCD attached this is false, so the sandbox URLs are used.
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

// The URL follows the Ambiente argument, not Producao().
std::string TPixCDPSPItau::ObterURLAmbiente(TPixCDAmbienteLoc Ambiente) {
    return Ambiente == ambProducao ? ComEsquema(HostPix) + "/pix_recebimentos/v2"
                                   : ComEsquema(HostSandbox) + "/sandboxapi/pix_recebimentos_ext_v2/v2";
}

void TPixCDPSPItau::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    TPSPCertificate::ConfigurarHeaders(Method, AURL);
    std::string id = Trim(xCorrelationID);
    // The configured ID is trimmed first, so an ID made only of blanks also gets a fresh GUID.
    if (id.empty())
        id = pixpack::CriarGUID();
    if (!id.empty())
        Http.Headers.push_back("x-correlationID: " + id);
    // The sandbox token header goes out only when Ambiente is ambTeste and a token is set.
    if (PixCD() && PixCD()->Ambiente == ambTeste && !Token().empty())
        Http.Headers.push_back("x-sandbox-token: " + Token());
}

void TPixCDPSPItau::ConfigurarParametrosQuery(const std::string& Method, const std::string& EndPoint) {
    TPSPCertificate::ConfigurarParametrosQuery(Method, EndPoint);
    // The simulated status is added only when set, after the base class has filled the query.
    if (!SandboxStatusCode.empty())
        URLQueryParams.SetValue("status_code", SandboxStatusCode);
}

bool TPixCDPSPItau::IncluirCertificado(const std::string& Method, const std::string& AURL) {
    // This is true only when the base class allows it, the environment is production, and the URL
    // does not contain "/solicitacao".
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
    // The form body is sent converted to Windows-1252.
    Http.Document = rtl::Utf8ToWindows1252(q.AsURL());
    Http.MimeType = "application/x-www-form-urlencoded";
    const std::string url = URLToken();
    std::string resp;
    int codigo = 0;
    TransmitirHttp("POST", url, resp, codigo);
    if (codigo != 200)
        DispararExcecao(EPixHttpException(MensagemErroHttp(codigo, "POST", url)));
    std::string token, refresh;
    std::optional<double> expira;
    try {
        const nlohmann::json j = pixpack::LerJSON(resp);
        if (j.is_object()) {
            if (auto it = j.find("access_token"); it != j.end() && it->is_string())
                token = it->get<std::string>();
            if (auto it = j.find("refresh_token"); it != j.end() && it->is_string())
                refresh = it->get<std::string>();
            if (auto it = j.find("expires_in"); it != j.end())
                expira = SegundosValidade(*it);
        }
    } catch (const EPixException&) {
        token.clear();
    }
    if (Trim(token).empty())
        DispararExcecao(EPixHttpException("Erro de Autenticação"));
    DefinirToken(Trim(token));
    DefinirRefreshToken(refresh);
    // Without a usable lifetime the token has no known expiry: it is used until the PSP answers 401.
    ValidadeToken = expira ? rtl::Now() + *expira / 86400.0 : 0;
    Autenticado = true;
}

std::string TPixCDPSPItau::CarregarChavePrivada() {
    // A configured key file must be read (a missing or unreadable one is an error, never a reason to make
    // a new key); a new key is made by the CSR only when no key is configured at all.
    if (!ArquivoChavePrivada().empty())
        SSL_.LoadPrivateKeyFromFile(ArquivoChavePrivada(), SenhaPFX());
    else if (!ChavePrivada().empty())
        SSL_.LoadPrivateKeyFromString(ChavePrivada(), SenhaPFX());
    else if (QuandoNecessitarCredenciais) {
        std::string r;
        // A blank answer from the callback loads no key, and the result is then whatever SSL_
        // holds.
        QuandoNecessitarCredenciais(pixpack::crePrivKey, r);
        if (!Trim(r).empty())
            SSL_.LoadPrivateKeyFromString(Trim(r));
    }
    return SSL_.PrivateKeyAsString();
}

std::string TPixCDPSPItau::GerarCertificadoCSR() {
    // ChecarPixCD supplies the PixCD whose receiver and application data make the CSR subject.
    TPixCDLoc& c = ChecarPixCD();
    CarregarChavePrivada();
    const std::pair<std::string, std::string> exigidos[] = {
        {"ClientID", Trim(ClientID())},
        {"PixCD.Recebedor.Nome", Trim(c.Recebedor().Nome())},
        {"PixCD.Recebedor.Cidade", Trim(c.Recebedor().Cidade())},
        {"PixCD.Recebedor.UF", Trim(c.Recebedor().UF())},
        {"PixCD.DadosAutomacao.NomeAplicacao", Trim(c.DadosAutomacao().NomeAplicacao)}};
    // The first blank value raises an error that names its property, before any CSR is built.
    for (const auto& [nome, valor] : exigidos)
        if (valor.empty())
            DispararExcecao(EPSPException(rtl::Format("Propriedade %s não atribuida", {nome})));
    // The subject uses the country "BR" and an empty extra field, and the request is signed with
    // SHA-512.
    return SSL_.CreateCertificateSignRequest(Trim(ClientID()), Trim(c.Recebedor().Nome()),
                                             Trim(c.DadosAutomacao().NomeAplicacao), Trim(c.Recebedor().Cidade()),
                                             Trim(c.Recebedor().UF()), "BR", "", pixpack::algSHA512);
}

std::string TPixCDPSPItau::Enviar(const std::string& URL) {
    std::string resp;
    int codigo = 0;
    TransmitirHttp("POST", URL, resp, codigo);
    if (codigo != 200)
        DispararExcecao(EPixHttpException(MensagemErroHttp(codigo, "POST", URL)));
    return resp;
}

std::string TPixCDPSPItau::SolicitarCertificado(const std::string& TokenTemporario) {
    ChecarPixCD();
    // Outside production a token must exist first, since it becomes the bearer when no temporary
    // token is given.
    if (!Producao())
        VerificarAutenticacao();
    const std::string url = URLSolicitacao();
    const std::string csr = GerarCertificadoCSR();
    LimparHTTP();
    // A non-blank temporary token takes precedence over the stored token.
    const std::string bearer = Trim(TokenTemporario).empty() ? Token() : Trim(TokenTemporario);
    LembrarSegredo(bearer);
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
    // Renewal goes through the normal preparation and authentication, while a request sets only
    // its bearer header by hand.
    PrepararHTTP();
    ConfigurarAutenticacao("POST", "/renovacao");
    Http.Document = rtl::Utf8ToWindows1252(csr);
    Http.MimeType = "text/plain";
    return Enviar(url);
}

} // namespace pix
