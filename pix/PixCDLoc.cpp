#include "pix/PixCDLoc.h"

#include "platform/rtl/SysUtils.h"

#include <fstream>
#include <regex>

namespace pix {

using rtl::Trim;

namespace {
const char* const kSemPSP = "Componente PSP não atribuido";

std::string Juntar(const std::vector<std::string>& linhas) {
    std::string r;
    for (const auto& l : linhas)
        r += (r.empty() ? "" : "\n") + l;
    return r;
}

bool CabecalhoSecreto(const std::string& nome) {
    return rtl::SameText(nome, "Authorization") || rtl::SameText(nome, "x-sandbox-token");
}

// Header lines with the values of the token-bearing headers masked.
std::string HeadersParaLog(const std::vector<std::string>& linhas) {
    std::string r;
    for (const auto& l : linhas) {
        auto p = l.find(':');
        std::string linha = l;
        if (p != std::string::npos && CabecalhoSecreto(Trim(l.substr(0, p))))
            linha = l.substr(0, p + 1) + MascararSegredo(Trim(l.substr(p + 1)));
        r += (r.empty() ? "" : "\n") + linha;
    }
    return r;
}

// A body for the log: the value of client_secret in a form, and of the token and secret members of a JSON
// text, masked.
std::string CorpoParaLog(const std::string& corpo) {
    std::string r = corpo;
    if (auto p = r.find("client_secret="); p != std::string::npos) {
        p += 14;
        auto fim = r.find('&', p);
        const std::size_t n = fim == std::string::npos ? r.size() - p : fim - p;
        r.replace(p, n, MascararSegredo(r.substr(p, n)));
    }
    static const std::regex kMembro(R"re("(access_token|refresh_token|client_secret)"\s*:\s*"([^"\\]*)")re");
    std::string saida;
    auto ini = r.cbegin();
    std::smatch m;
    while (std::regex_search(ini, r.cend(), m, kMembro)) {
        saida.append(ini, m[2].first);
        saida += MascararSegredo(m[2].str());
        ini = m[2].second;
    }
    saida.append(ini, r.cend());
    return saida;
}

// A PEM text ("BEGIN" then a later "END") as the bytes of the Base64 between its marker lines.
bool DecodificarPEM(const std::string& s, std::string& der) {
    auto b = s.find("BEGIN");
    if (b == std::string::npos)
        return false;
    auto e = s.find("END", b + 5);
    if (e == std::string::npos)
        return false;
    auto ini = s.find('\n', b);
    auto fim = s.rfind('\n', e);
    if (ini == std::string::npos || fim == std::string::npos || fim <= ini)
        return false;
    der = pixpack::DecodeBase64(s.substr(ini + 1, fim - ini - 1));
    return true;
}

struct Origem {
    std::string esquema, autoridade;
};
Origem OrigemDe(const std::string& url) {
    auto p = url.find("://");
    if (p == std::string::npos)
        return {};
    auto fim = url.find_first_of("/?#", p + 3);
    return {rtl::LowerCase(url.substr(0, p)),
            rtl::LowerCase(url.substr(p + 3, fim == std::string::npos ? fim : fim - p - 3))};
}
} // namespace

std::string MascararSegredo(const std::string& s) {
    if (s.empty())
        return {};
    return s.substr(0, std::min<std::size_t>(4, s.size() / 4)) + "***";
}

// ---------------------------------------------------------------------------------------------------------
// TPixRecebedor

void TPixRecebedor::SetNome(const std::string& v) {
    std::string n = pixpack::CortarUtf8(pixpack::RemoverAcentos(Trim(v)), 25);
    if (n != Nome_)
        Nome_ = n;
}
void TPixRecebedor::SetCidade(const std::string& v) {
    std::string n = pixpack::CortarUtf8(pixpack::RemoverAcentos(Trim(v)), 15);
    if (n != Cidade_)
        Cidade_ = n;
}
void TPixRecebedor::SetUF(const std::string& v) {
    std::string n = Trim(v);
    if (n == UF_)
        return;
    if (!n.empty())
        pixpack::ValidarUF(n);
    UF_ = n;
}
void TPixRecebedor::SetCEP(const std::string& v) { CEP_ = pixpack::OnlyNumber(v); }
void TPixRecebedor::SetCodCategoriaComerciante(int v) {
    if (v == MCC_)
        return;
    if (v != 0 && (v < 100 || v > 9999))
        throw EPixException("MCC fora da Faixa, 0100-9999");
    MCC_ = v;
}
void TPixRecebedor::Clear() {
    Nome_.clear();
    Cidade_.clear();
    CEP_.clear();
    MCC_ = 0;
}
void TPixRecebedor::Assign(const TPixRecebedor& o) {
    Nome_ = o.Nome_;
    Cidade_ = o.Cidade_;
    CEP_ = o.CEP_;
    MCC_ = o.MCC_;
}

// ---------------------------------------------------------------------------------------------------------
// TQueryParams

std::string TQueryParams::AsURL() const {
    std::string r;
    for (int i = 0; i < Count(); ++i) {
        const std::string n = Names(i);
        if (n.empty())
            continue;
        r += (r.empty() ? "" : "&") + pixpack::EncodeURLElement(n) + "=" +
             pixpack::EncodeURLElement(ValueFromIndex(i));
    }
    return r;
}

void TQueryParams::SetAsURL(const std::string& s) {
    Clear();
    std::string t = Trim(s);
    if (!t.empty() && t[0] == '?')
        t.erase(0, 1);
    if (t.empty())
        return;
    std::size_t ini = 0;
    while (true) {
        auto p = t.find('&', ini);
        Add(pixpack::DecodeURL(t.substr(ini, p == std::string::npos ? p : p - ini)));
        if (p == std::string::npos)
            break;
        ini = p + 1;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TPixCDLoc

TPixCDLoc::TPixCDLoc(std::string AName) : Name(std::move(AName)) {}

TPixCDLoc::~TPixCDLoc() {
    if (PSP_)
        PSP_->PixCD_ = nullptr;
}

void TPixCDLoc::SetPSP(TPixCDPSP* psp) {
    if (psp == PSP_)
        return;
    RegistrarLog(psp ? std::string("Atribuindo PSP: ") + psp->ClassName() + ", Nome: " + psp->Name
                     : std::string("Atribuindo PSP: Nil"));
    if (PSP_)
        PSP_->PixCD_ = nullptr;
    if (psp && psp->PixCD_ && psp->PixCD_ != this)
        psp->PixCD_->PSP_ = nullptr;
    PSP_ = psp;
    PSPClasse_ = psp ? psp->ClassName() : "";
    if (psp)
        psp->PixCD_ = this;
}

void TPixCDLoc::RegistrarLog(const std::string& ALinha, int aNivelLog) {
    bool tratado = false;
    if (QuandoGravarLog)
        QuandoGravarLog(ALinha, tratado);
    if (tratado || NivelLog < aNivelLog || ArqLOG.empty())
        return;
    try {
        std::ofstream f(ArqLOG, std::ios::app | std::ios::binary);
        if (!f)
            return;
        f << rtl::Utf8ToWindows1252(rtl::FormatDateTime("dd/mm/yy hh:nn:ss:zzz", rtl::Now()) + " - " + ALinha)
          << "\r\n";
    } catch (...) {
        // the log never stops the client
    }
}

void TPixCDLoc::ChecarRecebedor() {
    std::string erros;
    if (Recebedor_.Nome().empty())
        erros += "Nome do Recebedor não informado\n";
    if (Recebedor_.Cidade().empty())
        erros += "Cidade do Recebedor não informada\n";
    if (!erros.empty())
        DispararExcecao(EPixException(erros));
}

std::string TPixCDLoc::GerarQRCodeEstatico(double Valor, const std::string& infoAdicional, const std::string& TxId) {
    if (!PSP_)
        DispararExcecao(EPixException(kSemPSP));
    return GerarQRCodeEstatico(PSP_->ChavePIX(), Valor, infoAdicional, TxId);
}

std::string TPixCDLoc::GerarQRCodeEstatico(const std::string& ChavePix, double Valor,
                                           const std::string& infoAdicional, const std::string& TxId) {
    RegistrarLog("GerarQRCodeEstatico( " + pixpack::FormatarValorPIX(Valor) + ", " + ChavePix + ", " +
                 infoAdicional + ", " + TxId + " )");
    std::string erros;
    if (Recebedor_.Nome().empty())
        erros += "Nome do Recebedor não informado\n";
    if (Recebedor_.Cidade().empty())
        erros += "Cidade do Recebedor não informada\n";
    if (Trim(ChavePix).empty())
        erros += "Chave Pix não informada\n";
    else if (pixpack::DetectarTipoChave(ChavePix) == pixpack::tchNenhuma)
        erros += "Chave Pix inválida\n";
    if (!erros.empty())
        DispararExcecao(EPixException(erros));
    pixpack::TPIXQRCodeEstatico q;
    q.MerchantName = Recebedor_.Nome();
    q.MerchantCity = Recebedor_.Cidade();
    q.PostalCode = Recebedor_.CEP();
    q.MerchantCategoryCode = Recebedor_.CodCategoriaComerciante();
    q.ChavePix = ChavePix;
    q.TransactionAmount = Valor;
    q.infoAdicional = infoAdicional;
    q.TxId = TxId;
    std::string r = q.AsString();
    RegistrarLog("   " + r);
    return r;
}

std::string TPixCDLoc::GerarQRCodeDinamico(const std::string& Location, const std::string& TxID, double Valor) {
    RegistrarLog("GerarQRCodeDinamico( " + Location + (TxID.empty() ? "" : ", " + TxID) +
                 (Valor > 0 ? ", " + pixpack::FormatarValorPIX(Valor) : "") + " )");
    ChecarRecebedor();
    pixpack::TPIXQRCodeDinamico q;
    q.MerchantName = Recebedor_.Nome();
    q.MerchantCity = Recebedor_.Cidade();
    q.PostalCode = Recebedor_.CEP();
    q.MerchantCategoryCode = Recebedor_.CodCategoriaComerciante();
    q.URL = Location;
    if (!TxID.empty())
        q.TxId = TxID;
    if (Valor != 0)
        q.TransactionAmount = Valor;
    std::string r = q.AsString();
    RegistrarLog("   " + r);
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Endpoints

TPixEndPoint::TPixEndPoint(TPixCDPSP* AOwner) : PSP_(AOwner) {
    if (!AOwner)
        throw EPixException(kSemPSP);
    Problema.IsBacen = AOwner->IsBacen;
}

TPixEndPointLoc::TPixEndPointLoc(TPixCDPSP* AOwner)
    : TPixEndPoint(AOwner), LocSolicitada(AOwner->IsBacen), LocCompleta(AOwner->IsBacen) {
    EndPoint = "/loc";
}

void TPixEndPointLoc::Clear() {
    TPixEndPoint::Clear();
    LocSolicitada.Clear();
    LocCompleta.Clear();
    CopiaECola.clear();
}

bool TPixEndPointLoc::CriarLocation(const std::string& TxId) {
    if (PSP_->NivelLog() >= 2)
        PSP_->RegistrarLog("CriarLocation( " + TxId + " )", 2);
    std::string corpo = Trim(LocSolicitada.AsJSON());
    std::string miolo;
    for (char c : corpo)
        if (c != '{' && c != '}')
            miolo += c;
    if (Trim(miolo).empty())
        corpo = "{\"tipoCob\" : \"cob\"}";
    PSP_->PrepararHTTP();
    PSP_->PrepararCorpo("POST", EndPoint, corpo);
    PSP_->Http.Document = rtl::Utf8ToWindows1252(corpo);
    PSP_->Http.MimeType = "application/json";
    Clear();
    std::string resposta;
    int codigo = 0;
    PSP_->AcessarEndPoint("POST", EndPoint, resposta, codigo);
    if (codigo != 201) {
        PSP_->TratarRetornoComErro(codigo, resposta, Problema);
        return false;
    }
    LocCompleta.SetAsJSON(resposta);
    TPixCDLoc* cli = PSP_->PixCD();
    if (CopiaECola.empty() && cli && !LocCompleta.location.empty() && !cli->Recebedor().Nome().empty() &&
        !cli->Recebedor().Cidade().empty()) {
        try {
            CopiaECola = cli->GerarQRCodeDinamico(LocCompleta.location);
        } catch (const std::exception&) {
            CopiaECola.clear();
        }
    }
    return true;
}

bool TPixEndPointLoc::ConsultarLocation(const std::string& idLocation) {
    if (idLocation.empty())
        return false;
    if (PSP_->NivelLog() >= 2)
        PSP_->RegistrarLog("ConsultarLocation( " + idLocation + " )", 2);
    Clear();
    PSP_->PrepararHTTP();
    PSP_->URLPathParams.Add(idLocation);
    std::string resposta;
    int codigo = 0;
    PSP_->AcessarEndPoint("GET", EndPoint, resposta, codigo);
    if (codigo != 200) {
        PSP_->TratarRetornoComErro(codigo, resposta, Problema);
        return false;
    }
    LocCompleta.SetAsJSON(resposta);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// TPixCDPSP

TPixCDPSP::TPixCDPSP(std::string AName) : Name(std::move(AName)) { epLoc = std::make_unique<TPixEndPointLoc>(this); }

TPixCDPSP::~TPixCDPSP() {
    if (PixCD_) {
        PixCD_->RegistrarLog("Removendo PSP: " + PixCD_->PSPClasse_ + ", Nome: " + Name);
        PixCD_->PSP_ = nullptr;
    }
}

void TPixCDPSP::SetPixCD(TPixCDLoc* c) {
    if (c == PixCD_)
        return;
    if (c)
        c->SetPSP(this);
    else if (PixCD_)
        PixCD_->SetPSP(nullptr);
}

void TPixCDPSP::SetChavePIX(const std::string& v) {
    if (v == ChavePIX_)
        return;
    TPIXTipoChave t = pixpack::DetectarTipoChave(v);
    if (t == pixpack::tchNenhuma)
        DispararExcecao(EPixException(rtl::Format("Chave Inválida: %s", {v})));
    ChavePIX_ = Trim(v);
    TipoChave_ = t;
}

void TPixCDPSP::RegistrarLog(const std::string& Linha, int Nivel) {
    if (PixCD_)
        PixCD_->RegistrarLog(Linha, Nivel);
}

int TPixCDPSP::NivelLog() const { return PixCD_ ? PixCD_->NivelLog : 1; }

TPixCDLoc& TPixCDPSP::ChecarPixCD() {
    if (!PixCD_)
        DispararExcecao(EPixException(kSemPSP));
    return *PixCD_;
}

std::string TPixCDPSP::ObterURLAmbiente(TPixCDAmbienteLoc) {
    DispararExcecao(
        EPixHttpException(rtl::Format("Método %s não implementado na Classe %s", {"ObterURLAmbiente", ClassName()})));
}

void TPixCDPSP::ConfigurarHTTP() {
    RegistrarLog("ConfigurarHTTP", 3);
    ConfigurarProxy();
    ConfigurarTimeOut();
}

void TPixCDPSP::ConfigurarProxy() {
    if (!PixCD_)
        return;
    RegistrarLog("ConfigurarProxy", 4);
    Http.ProxyHost = PixCD_->Proxy().Host;
    Http.ProxyPort = PixCD_->Proxy().Port;
    Http.ProxyUser = PixCD_->Proxy().User;
    Http.ProxyPass = PixCD_->Proxy().Pass;
}

void TPixCDPSP::ConfigurarTimeOut() {
    if (!PixCD_ || PixCD_->TimeOut == 0)
        return;
    RegistrarLog("ConfigurarTimeOut", 4);
    Http.Timeout = PixCD_->TimeOut;
    Http.ConnectTimeout = PixCD_->TimeOut;
}

void TPixCDPSP::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    RegistrarLog("ConfigurarHeaders( " + Method + ", " + AURL + " )", 3);
    Http.Headers.push_back("Accept-Encoding: gzip, compress, deflate");
}

void TPixCDPSP::ConfigurarAutenticacao(const std::string&, const std::string&) {
    if (!fpToken.empty())
        Http.Headers.insert(Http.Headers.begin(), "Authorization:Bearer " + fpToken);
}

void TPixCDPSP::ConfigurarParametrosPath(const std::string&, const std::string&) {}
void TPixCDPSP::ConfigurarParametrosQuery(const std::string&, const std::string&) {}
void TPixCDPSP::PrepararCorpo(const std::string&, const std::string&, std::string&) {}

void TPixCDPSP::LimparHTTP() {
    Http.Clear();
    URLPathParams.Clear();
    URLQueryParams.Clear();
    Http.UserName.clear();
    Http.Password.clear();
}

void TPixCDPSP::PrepararHTTP() {
    ChecarPixCD();
    VerificarAutenticacao();
    LimparHTTP();
}

std::string TPixCDPSP::CaminhoEndPoint(const std::string&, const std::string& EndPoint) { return Trim(EndPoint); }

std::string TPixCDPSP::CalcularURLEndPoint(const std::string& Method, const std::string& EndPoint) {
    std::string caminho = CaminhoEndPoint(Method, EndPoint);
    std::string base = ObterURLAmbiente(PixCD_ ? PixCD_->Ambiente : ambTeste);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::string url = base + caminho;
    ConfigurarParametrosPath(Method, EndPoint);
    ConfigurarParametrosQuery(Method, EndPoint);
    for (int i = 0; i < URLPathParams.Count(); ++i) {
        if (url.empty() || url.back() != '/')
            url += '/';
        std::string p = pixpack::EncodeURLElement(URLPathParams[i]);
        while (!p.empty() && p.back() == '/')
            p.pop_back();
        url += p;
    }
    const std::string q = URLQueryParams.AsURL();
    if (!q.empty())
        url += "?" + q;
    return url;
}

std::string TPixCDPSP::NomeEscopo(TPSPScope s) {
    static constexpr const char* kNomes[] = {"cob.write",      "cob.read",      "cobv.write",
                                             "cobv.read",      "lotecobv.write", "lotecobv.read",
                                             "pix.write",      "pix.read",      "webhook.write",
                                             "webhook.read",   "payloadlocation.write", "payloadlocation.read"};
    return kNomes[s];
}

bool TPixCDPSP::AcessarEndPoint(const std::string& Method, const std::string& EndPoint, std::string& Resposta,
                                int& ResultCode) {
    RegistrarLog("AcessarEndPoint( " + Method + ", " + EndPoint + " )", 2);
    ConfigurarAutenticacao(Method, EndPoint);
    std::string url = CalcularURLEndPoint(Method, EndPoint);
    std::string metodo = Method;
    TPixEndPoint* ep = epLoc.get();
    if (QuandoAcessarEndPoint) {
        const std::string url0 = url, metodo0 = metodo, corpo0 = Http.Document;
        QuandoAcessarEndPoint(ep, url, metodo);
        if (url != url0)
            RegistrarLog("  URL modificada: " + url0 + " -> " + url, 3);
        if (metodo != metodo0)
            RegistrarLog("  Method modificado: " + metodo0 + " -> " + metodo, 3);
        if (Http.Document != corpo0)
            RegistrarLog(NivelLog() >= 4 ? "  Body Original:\n" + CorpoParaLog(corpo0) : "  Body Modificado", 3);
    }
    bool ok = TransmitirHttp(metodo, url, Resposta, ResultCode);
    if (QuandoReceberRespostaEndPoint) {
        const int codigo0 = ResultCode;
        const std::string resp0 = Resposta;
        QuandoReceberRespostaEndPoint(ep, url, metodo, ResultCode, Resposta);
        if (ResultCode != codigo0)
            RegistrarLog("  ResultCode modificado: " + std::to_string(codigo0) + " -> " + std::to_string(ResultCode), 3);
        if (Resposta != resp0)
            RegistrarLog(NivelLog() >= 4 ? "  RespostaHttp Original:\n" + CorpoParaLog(resp0) : "  RespostaHTTP Modificada:",
                         3);
    }
    RegistrarLog("  ResultCode:" + std::to_string(ResultCode), 2);
    RegistrarLog("  RespostaHttp: " + CorpoParaLog(Resposta), 3);
    return ok;
}

void TPixCDPSP::LogRequisicao() {
    if (NivelLog() < 3)
        return;
    RegistrarLog("  Req.Headers:\n" + HeadersParaLog(Http.Headers), 3);
    RegistrarLog("  Req.Body:\n" + CorpoParaLog(Http.Document), 3);
    if (NivelLog() >= 4) {
        std::string itens;
        if (!Http.PFX.empty())
            itens += " PFX=" + MascararSegredo(Http.PFX);
        if (!Http.PrivateKey.empty())
            itens += " PrivateKey=" + MascararSegredo(Http.PrivateKey);
        if (!Http.Certificate.empty())
            itens += " Certificate";
        if (!Http.PrivateKeyFile.empty())
            itens += " PrivateKeyFile=" + Http.PrivateKeyFile;
        if (!Http.CertificateFile.empty())
            itens += " CertificateFile=" + Http.CertificateFile;
        RegistrarLog("  TLS:" + itens, 4);
    }
}

bool TPixCDPSP::EnviarUmaVez(std::string& Method, std::string& URL) {
    ConfigurarHTTP();
    ConfigurarHeaders(Method, URL);
    if (QuandoTransmitirHttp) {
        const std::string url0 = URL, metodo0 = Method, corpo0 = Http.Document;
        QuandoTransmitirHttp(URL, Method, Http.Headers, Http.Document);
        if (URL != url0)
            RegistrarLog("  URL modificada: " + url0 + " -> " + URL, 3);
        if (Method != metodo0)
            RegistrarLog("  Method modificado: " + metodo0 + " -> " + Method, 3);
        if (Http.Document != corpo0)
            RegistrarLog(NivelLog() >= 4 ? "  Body Original:\n" + CorpoParaLog(corpo0) : "  Body Modificado", 3);
    }
    LogRequisicao();
    Http.OutputStream.clear();
    bool ok = Http.HTTPMethod(Method, URL);
    RegistrarLog("  ResultCode: " + std::to_string(Http.ResultCode) + " - " + Http.ResultString, 2);
    if (NivelLog() >= 4) {
        RegistrarLog("  Sock.LastError: " + Http.LastError, 4);
        RegistrarLog("  Resp.Headers:\n" + Juntar(Http.ResponseHeaders), 4);
    }
    return ok;
}

bool TPixCDPSP::TransmitirHttp(const std::string& Method, const std::string& URL, std::string& Resposta,
                               int& ResultCode) {
    ChecarPixCD();
    RegistrarLog("TransmitirHttp( " + Method + ", " + URL + " )", 2);
    std::string url = URL, metodo = Method;
    std::vector<std::string> headers = Http.Headers;
    const std::string corpo = Http.Document, mime = Http.MimeType;
    const Origem origem = OrigemDe(url);

    bool ok = EnviarUmaVez(metodo, url);
    int redirecoes = 0;
    while (ok && redirecoes <= 10 &&
           (Http.ResultCode == 301 || Http.ResultCode == 302 || Http.ResultCode == 303 || Http.ResultCode == 307)) {
        ++redirecoes;
        RegistrarLog("  Redirect: " + std::to_string(redirecoes), 3);
        std::string alvo = Http.ResponseHeader("Location");
        if (auto p = alvo.find(';'); p != std::string::npos)
            alvo.erase(p);
        alvo = Trim(alvo);
        const std::string la = rtl::LowerCase(alvo);
        if (alvo.rfind("//", 0) == 0)
            url = (origem.esquema.empty() ? std::string("https") : OrigemDe(url).esquema) + ":" + alvo;
        else if (la.rfind("http://", 0) == 0 || la.rfind("https://", 0) == 0 || la.rfind("ftp://", 0) == 0)
            url = alvo;
        else if (la.rfind("www.", 0) == 0)
            url = "https://" + alvo;
        else if (!alvo.empty() && alvo[0] == '/') {
            // an absolute path replaces the whole path of the current URL
            const Origem o = OrigemDe(url);
            url = o.esquema + "://" + o.autoridade + alvo;
        } else {
            auto q = url.find_first_of("?#");
            std::string semQuery = q == std::string::npos ? url : url.substr(0, q);
            url = semQuery.substr(0, semQuery.rfind('/') + 1) + alvo;
        }
        const Origem nova = OrigemDe(url);
        const int codigo = Http.ResultCode;
        Http.Clear();
        Http.Headers = headers;
        if (nova.esquema != origem.esquema || nova.autoridade != origem.autoridade) {
            // the bearer token stays with the host it was issued for
            std::erase_if(Http.Headers, [](const std::string& h) {
                auto p = h.find(':');
                return p != std::string::npos && rtl::SameText(Trim(h.substr(0, p)), "Authorization");
            });
        }
        Http.Document = corpo;
        Http.MimeType = mime;
        if (codigo == 303)
            metodo = "GET";
        else if ((codigo == 301 || codigo == 302) && rtl::SameText(metodo, "POST"))
            metodo = "GET";
        ok = EnviarUmaVez(metodo, url);
    }
    std::string corpoResp = Http.OutputStream;
    const std::string enc = rtl::LowerCase(Http.ResponseHeader("Content-Encoding"));
    if (enc.find("gzip") != std::string::npos || enc.find("compress") != std::string::npos ||
        enc.find("deflate") != std::string::npos) {
        RegistrarLog("    Decompress Content", 3);
        corpoResp = pixpack::DecompressBody(corpoResp);
    }
    RegistrarLog("Resp.Body:\n" + CorpoParaLog(corpoResp), 3);
    ResultCode = Http.ResultCode;
    if (QuandoReceberRespostaHttp) {
        const int codigo0 = ResultCode;
        const std::string resp0 = corpoResp;
        QuandoReceberRespostaHttp(url, metodo, Http.ResponseHeaders, ResultCode, corpoResp);
        if (ResultCode != codigo0)
            RegistrarLog("  ResultCode modificado: " + std::to_string(codigo0) + " -> " + std::to_string(ResultCode), 3);
        if (corpoResp != resp0)
            RegistrarLog(NivelLog() >= 4 ? "  RespostaHttp Original:\n" + CorpoParaLog(resp0) : "  RespostaHTTP Modificada:",
                         3);
    }
    Resposta = corpoResp;
    RespostaHttp_ = corpoResp;
    Http.Headers = headers; // the next send builds its own
    return ok;
}

void TPixCDPSP::TratarRetornoComErro(int ResultCode, const std::string& Resposta, pixpack::TPIXProblema& Problema) {
    RegistrarLog("TratarRetornoComErro( " + std::to_string(ResultCode) + " )", 3);
    if (ResultCode == 401)
        Autenticado = false;
    Problema.Clear();
    const std::string r = Trim(Resposta);
    if (!r.empty()) {
        try {
            Problema.SetAsJSON(rtl::IsValidUtf8(r) ? r : rtl::Windows1252ToUtf8(r));
        } catch (const std::exception&) {
            Problema.Clear();
        }
    }
    if (r.empty() || Problema.detail.empty()) {
        if (Problema.status == 0)
            Problema.status = ResultCode;
        if (Problema.detail.empty())
            Problema.detail = Resposta;
        PreencherProblemaPadrao(Problema);
    }
}

void TPixCDPSP::PreencherProblemaPadrao(pixpack::TPIXProblema& Problema) {
    if (Problema.status == 0)
        Problema.status = Http.ResultCode;
    if (Problema.title.empty())
        Problema.title = Http.ResultString;
    if (Problema.detail.empty())
        Problema.detail = RespostaHttp_;
}

void TPixCDPSP::Clear() {
    Http.Clear();
    URLQueryParams.Clear();
    epLoc->Clear();
}

void TPixCDPSP::Autenticar() { Autenticado = true; }

void TPixCDPSP::VerificarValidadeToken() {
    if (ValidadeToken != 0 && rtl::Now() > ValidadeToken) {
        RegistrarLog("RenovarToken", 3);
        RenovarToken();
    }
}

void TPixCDPSP::RenovarToken() {
    Autenticar();
    if (OnDepoisAutenticar)
        OnDepoisAutenticar(fpToken, ValidadeToken);
}

void TPixCDPSP::VerificarAutenticacao() {
    if (!Autenticado && OnAntesAutenticar) {
        std::string token;
        rtl::TDateTime validade = 0;
        OnAntesAutenticar(token, validade);
        if (!token.empty() && validade != 0) {
            fpToken = token;
            ValidadeToken = validade;
            Autenticado = true;
            RegistrarLog("Efetuada autenticação manual\n - Token: " + MascararSegredo(token) +
                             "\n - Validade: " + rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", validade),
                         2);
        }
    }
    if (!Autenticado) {
        RegistrarLog("Autenticar", 3);
        Autenticar();
        if (OnDepoisAutenticar)
            OnDepoisAutenticar(fpToken, ValidadeToken);
    }
    VerificarValidadeToken();
}

// ---------------------------------------------------------------------------------------------------------
// TPSPCertificate

TPSPCertificate::TPSPCertificate(std::string AName) : TPixCDPSP(std::move(AName)) {}

bool TPSPCertificate::Gravar(Segredo& s, const std::string& v) {
    if (!s.chave.empty() && pixpack::StrCrypt(v, s.chave) == s.valor)
        return false;
    s.chave = rtl::FormatDateTime("hhnnsszzz", rtl::Now());
    s.valor = pixpack::StrCrypt(v, s.chave);
    return true;
}

std::string TPSPCertificate::Ler(const Segredo& s) { return pixpack::StrCrypt(s.valor, s.chave); }

std::string TPSPCertificate::ClientID() const { return Ler(ClientID_); }
void TPSPCertificate::SetClientID(const std::string& v) {
    if (Gravar(ClientID_, v))
        Autenticado = false;
}
std::string TPSPCertificate::ClientSecret() const { return Ler(ClientSecret_); }
void TPSPCertificate::SetClientSecret(const std::string& v) {
    if (Gravar(ClientSecret_, v))
        Autenticado = false;
}
std::string TPSPCertificate::SenhaPFX() const { return Ler(SenhaPFX_); }
void TPSPCertificate::SetSenhaPFX(const std::string& v) { Gravar(SenhaPFX_, v); }

void TPSPCertificate::SetArquivoCertificado(const std::string& v) {
    ArqCertificado_ = Trim(v);
    Certificado_.clear();
}
void TPSPCertificate::SetArquivoChavePrivada(const std::string& v) {
    ArqChavePrivada_ = Trim(v);
    ChavePrivada_.clear();
}
void TPSPCertificate::SetArquivoPFX(const std::string& v) {
    ArqPFX_ = Trim(v);
    PFX_.clear();
}
void TPSPCertificate::SetCertificado(const std::string& v) {
    Certificado_ = v;
    ArqCertificado_.clear();
}
void TPSPCertificate::SetChavePrivada(const std::string& v) {
    ChavePrivada_ = v;
    ArqChavePrivada_.clear();
}
void TPSPCertificate::SetPFX(const std::string& v) {
    PFX_ = v;
    ArqPFX_.clear();
}

bool TPSPCertificate::IncluirPFX(const std::string&, const std::string&) { return !PFX_.empty() || !ArqPFX_.empty(); }
bool TPSPCertificate::IncluirCertificado(const std::string&, const std::string&) {
    return !Certificado_.empty() || !ArqCertificado_.empty();
}
bool TPSPCertificate::IncluirChavePrivada(const std::string&, const std::string&) {
    return !ChavePrivada_.empty() || !ArqChavePrivada_.empty();
}

void TPSPCertificate::ConfigurarHeaders(const std::string& Method, const std::string& AURL) {
    TPixCDPSP::ConfigurarHeaders(Method, AURL);
    const std::string senha = SenhaPFX();
    if (IncluirPFX(Method, AURL)) {
        if (!PFX_.empty())
            Http.PFX = PFX_;
        else
            Http.PFXfile = ArqPFX_;
        if (!senha.empty())
            Http.KeyPassword = senha;
        return;
    }
    if (IncluirCertificado(Method, AURL)) {
        if (!Certificado_.empty()) {
            std::string der;
            Http.CertificateDER = DecodificarPEM(Certificado_, der);
            Http.Certificate = Http.CertificateDER ? der : Certificado_;
        } else
            Http.CertificateFile = ArqCertificado_;
    }
    if (IncluirChavePrivada(Method, AURL)) {
        if (!ChavePrivada_.empty()) {
            std::string der;
            Http.PrivateKeyDER = DecodificarPEM(ChavePrivada_, der);
            Http.PrivateKey = Http.PrivateKeyDER ? der : ChavePrivada_;
        } else
            Http.PrivateKeyFile = ArqChavePrivada_;
        if (!senha.empty())
            Http.KeyPassword = senha;
    }
}

} // namespace pix

RTL_UNIT(PixCDLoc, pixpack::InicializarHttp, pixpack::FinalizarHttp);
