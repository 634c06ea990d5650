#include "pix/UPixLocation.h"

#include "pix/PixCDCob.h"
#include "platform/rtl/SysUtils.h"

#include <nlohmann/json.hpp>

namespace pix {

using nlohmann::json;
using rtl::Trim;

namespace {

bool Configurar(const TConfiguracaoPix& Cfg, TPixCDLoc& Cliente, TPixCDPSPItau& PSP) {
    Cliente.Recebedor().SetNome(Cfg.RecebedorNome);
    Cliente.Recebedor().SetCEP(Cfg.RecebedorCEP);
    Cliente.Recebedor().SetCidade(Cfg.RecebedorCidade);
    Cliente.Recebedor().SetUF(Cfg.RecebedorUF);
    bool r = false;
    if (Cfg.CodigoBanco == 341) {
        Cliente.SetPSP(&PSP);
        PSP.SetChavePIX(Cfg.ChavePIX);
        PSP.SetClientID(Cfg.ClientID);
        PSP.SetClientSecret(Cfg.ClientSecret);
        PSP.SetArquivoChavePrivada(Cfg.ArqChavePrivada);
        PSP.SetArquivoCertificado(Cfg.ArqCertificado);
        r = true;
    }
    Cliente.Ambiente = Cfg.Ambiente == 1 ? ambProducao : Cfg.Ambiente == 2 ? ambPreProducao : ambTeste;
    Cliente.TimeOut = Cfg.TimeOut;
    return r;
}

// Client and PSP of one call; the PSP is declared first so that it outlives the client's link to it.
struct Pilha {
    TPixCDPSPItau psp;
    TPixCDLoc cli;
    bool ok;
    explicit Pilha(const TConfiguracaoPix& c) : ok(Configurar(c, cli, psp)) {}
};

std::string Data(rtl::TDateTime d) { return rtl::FormatDateTime("yyyy-mm-dd", d); }

json Devedor(const TCobranca& Cob) {
    json d = json::object();
    const std::string nome = Trim(Cob.CompradorNome);
    if (nome.empty())
        return d;
    d["nome"] = nome;
    const std::string doc = pixpack::OnlyNumber(Cob.CompradorDocumento);
    if (doc.empty())
        throw rtl::Exception("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
    d[doc.size() < 12 ? "cpf" : "cnpj"] = doc;
    return d;
}

TDadosQrCode DaCobranca(TPixCDLoc& cli, const pixpack::TPIXCobCompleta& c, const std::string& txid) {
    TDadosQrCode r;
    r.QrCode = Trim(c.pixCopiaECola);
    if (r.QrCode.empty())
        r.QrCode = cli.GerarQRCodeDinamico(c.locLocation);
    r.idLocation = rtl::IntToStr(c.locId);
    r.Location = c.locLocation;
    r.IdTX = txid;
    return r;
}

rtl::TDateTime DataHoraRFC3339(const std::string& s) {
    int a, m, d, h = 0, n = 0, sec = 0;
    if (std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d", &a, &m, &d, &h, &n, &sec) < 3)
        return 0;
    rtl::TDateTime data = 0, hora = 0;
    if (!rtl::TryEncodeDate(a, m, d, data))
        return 0;
    rtl::TryEncodeTime(h, n, sec, 0, hora);
    return data + hora;
}

} // namespace

bool ConfigurarClientePix(const TConfiguracaoPix& Cfg, TPixCDLoc& Cliente, TPixCDPSPItau& PSP) {
    return Configurar(Cfg, Cliente, PSP);
}
bool ConfigurarClienteLocation(const TConfiguracaoPix& Cfg, TPixCDLoc& Cliente, TPixCDPSPItau& PSP) {
    return Configurar(Cfg, Cliente, PSP);
}

std::string NovoTxId() {
    std::string r;
    for (char c : pixpack::CriarGUID())
        if (c != '{' && c != '}' && c != '-')
            r += c;
    return r;
}

boleto::TPIXStatusCobranca StatusCobranca(const std::string& s) {
    const std::string u = rtl::UpperCase(Trim(s));
    if (u == "ATIVA")
        return boleto::stcATIVA;
    if (u == "CONCLUIDA")
        return boleto::stcCONCLUIDA;
    if (u == "REMOVIDA_PELO_USUARIO_RECEBEDOR")
        return boleto::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
    if (u == "REMOVIDA_PELO_PSP")
        return boleto::stcREMOVIDA_PELO_PSP;
    return boleto::stcNENHUM;
}

bool CancelarCobrancaVencimentoPix(TConfiguracaoPix Cfg, TCobranca Cob) {
    if (Cob.QR_TXID.empty())
        return true;
    Pilha p(Cfg);
    if (!p.ok)
        return false;
    TPixEndPointCobV ep(&p.psp);
    ep.Clear();
    ep.CobVRevisada = json{{"status", "REMOVIDA_PELO_USUARIO_RECEBEDOR"}}.dump();
    return ep.RevisarCobranca(Cob.QR_TXID);
}

TDadosQrCode CriarCobrancaVencimentoPix(TConfiguracaoPix Cfg, TCobranca Cob) {
    Pilha p(Cfg);
    if (!p.ok)
        return {};
    TPixEndPointCobV ep(&p.psp);
    ep.Clear();
    json b = {{"chave", p.psp.ChavePIX()},
              {"calendario", {{"dataDeVencimento", Data(Cob.Vencimento)},
                              {"validadeAposVencimento", Cob.DiasPagarAposVenc}}}};
    if (json d = Devedor(Cob); !d.empty())
        b["devedor"] = d;
    json desconto = {{"modalidade", Cob.DescontoModaliade}};
    if (Cob.DescontoModaliade == 1 || Cob.DescontoModaliade == 2)
        desconto["descontoDataFixa"] =
            json::array({{{"data", Data(Cob.Vencimento)}, {"valorPerc", pixpack::ValorPIXJSON(Cob.DescontoValorPerc)}}});
    else
        desconto["valorPerc"] = pixpack::ValorPIXJSON(Cob.DescontoValorPerc);
    b["valor"] = {{"original", pixpack::ValorPIXJSON(Cob.ValorOriginal)},
                  {"multa", {{"modalidade", Cob.MultaModaliade}, {"valorPerc", pixpack::ValorPIXJSON(Cob.MultaValorPerc)}}},
                  {"juros", {{"modalidade", Cob.JurosModaliade}, {"valorPerc", pixpack::ValorPIXJSON(Cob.JurosValorPerc)}}},
                  {"desconto", desconto}};
    ep.CobVSolicitada = b.dump(-1, ' ', true); // ASCII: the same bytes in any code page
    const std::string txid = NovoTxId();
    if (!ep.CriarCobranca(txid))
        return {};
    return DaCobranca(p.cli, ep.CobVCompleta, txid);
}

TDadosQrCode QrCodeCobrancaAtiva(TConfiguracaoPix, TCobranca Cob, TPixCDLoc& Cliente) {
    TDadosQrCode r;
    if (Cob.QR_TXID.empty() || Cob.QR_LOCATION.empty())
        return r;
    r.Location = Cob.QR_LOCATION;
    r.idLocation = Cob.QR_IDLOCATION;
    r.IdTX = Cob.QR_TXID;
    try {
        r.QrCode = Cliente.GerarQRCodeDinamico(Cob.QR_LOCATION, Cob.QR_TXID);
    } catch (const std::exception&) {
        r.QrCode.clear();
    }
    return r;
}

TDadosQrCode CriarCobrancaImediataPix(TConfiguracaoPix Cfg, TCobranca Cob) {
    TDadosQrCode r;
    Pilha p(Cfg);
    if (!p.ok)
        return r;
    TPixEndPointCob ep(&p.psp);
    ep.Clear();
    json b = {{"chave", p.psp.ChavePIX()},
              {"calendario", {{"expiracao", Cob.TempoExpiracao}}},
              {"solicitacaoPagador", ""}};
    if (json d = Devedor(Cob); !d.empty())
        b["devedor"] = d;
    b["valor"] = {{"original", pixpack::ValorPIXJSON(Cob.ValorOriginal)},
                  {"modalidadeAlteracao", Cob.AlterarValor ? 1 : 0}};
    const std::string pedido = b.dump(-1, ' ', true);
    if (!Cob.QR_TXID.empty() && ep.ConsultarCobrancaImediata(Cob.QR_TXID, 0) &&
        StatusCobranca(ep.CobCompleta.status) == boleto::stcATIVA)
        r = QrCodeCobrancaAtiva(Cfg, Cob, p.cli);
    if (r.QrCode.empty()) {
        ep.CobSolicitada = pedido;
        const std::string txid = NovoTxId();
        if (!ep.CriarCobrancaImediata(txid))
            return {};
        r = DaCobranca(p.cli, ep.CobCompleta, txid);
    }
    return r;
}

bool ConsultarPagamentoPix(TConfiguracaoPix Cfg, TCobranca Cob, TDadosPagamento& Pagamento,
                           TCobCompletaPtr& CobCompleta) {
    if (Cob.QR_TXID.empty())
        return true;
    Pilha p(Cfg);
    if (!p.ok)
        return false;
    TPixEndPointCob ep(&p.psp);
    if (!ep.ConsultarCobrancaImediata(Cob.QR_TXID, 0))
        return false;
    CobCompleta = TCobCompletaPtr(new pixpack::TPIXCobCompleta(ep.CobCompleta), pixpack::LiberarCobCompleta);
    Pagamento.Valor = 0;
    Pagamento.endToEndId.clear();
    Pagamento.Status = StatusCobranca(ep.CobCompleta.status);
    Pagamento.Retorno = ep.CobCompleta.AsJSON();
    if (Pagamento.Status == boleto::stcCONCLUIDA && !ep.CobCompleta.pix.empty()) {
        const auto& px = ep.CobCompleta.pix.front();
        Pagamento.Valor = px.valor;
        Pagamento.endToEndId = px.endToEndId;
        Pagamento.DataHora = DataHoraRFC3339(px.horario);
    }
    return true;
}

TDadosQrCode CriarLocationPix(TConfiguracaoPix Cfg, TCobranca) {
    Pilha p(Cfg);
    if (!p.ok)
        return {};
    auto& ep = *p.psp.epLoc;
    ep.LocSolicitada.Clear();
    if (!ep.CriarLocation(NovoTxId()))
        return {};
    TDadosQrCode r;
    r.QrCode = Trim(ep.CopiaECola);
    if (r.QrCode.empty())
        r.QrCode = p.cli.GerarQRCodeDinamico(ep.LocCompleta.location);
    r.idLocation = rtl::IntToStr(ep.LocCompleta.id);
    r.Location = ep.LocCompleta.location;
    r.IdTX = ep.LocCompleta.txId;
    return r;
}

TDadosQrCode ConsultarLocationPix(TConfiguracaoPix Cfg, TCobranca Cob) {
    Pilha p(Cfg);
    if (!p.ok)
        return {};
    auto& ep = *p.psp.epLoc;
    ep.LocSolicitada.Clear();
    if (!ep.ConsultarLocation(Cob.QR_IDLOCATION))
        return {};
    TDadosQrCode r;
    r.QrCode = p.cli.GerarQRCodeDinamico(ep.LocCompleta.location);
    r.idLocation = rtl::IntToStr(ep.LocCompleta.id);
    r.Location = ep.LocCompleta.location;
    r.IdTX = ep.LocCompleta.txId;
    return r;
}

TDadosQrCode MontarQrCodeLocation(TConfiguracaoPix Cfg, TCobranca Cob) {
    TDadosQrCode r;
    if (Cob.QR_IDLOCATION.empty() || Cob.QR_LOCATION.empty())
        return r;
    r.Location = Cob.QR_LOCATION;
    r.idLocation = Cob.QR_IDLOCATION;
    r.IdTX = Cob.QR_TXID;
    pixpack::TPIXQRCodeDinamico q;
    q.MerchantName = Cfg.RecebedorNome;
    q.MerchantCity = Cfg.RecebedorCidade;
    q.PostalCode = Cfg.RecebedorCEP;
    q.URL = Cob.QR_LOCATION;
    if (!Cob.QR_TXID.empty())
        q.TxId = Cob.QR_TXID;
    r.QrCode = q.AsString();
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// The title's operations

namespace {

void Preencher(const boleto::TEmissaoQrCode& e, TConfiguracaoPix& c, TCobranca& b) {
    c = TConfiguracaoPix{e.ChavePIX,  e.RecebedorNome, e.RecebedorCEP, e.RecebedorCidade, e.RecebedorUF,
                         e.Ambiente,  e.TimeOut,       e.CodigoBanco,  e.ClientID,        e.ClientSecret,
                         e.ArqChavePrivada, e.ArqCertificado};
    b = TCobranca{};
    b.CompradorDocumento = e.CompradorDocumento;
    b.CompradorNome = e.CompradorNome;
    b.Vencimento = e.Vencimento;
    b.DiasPagarAposVenc = e.DiasPagarAposVenc;
    b.ValorOriginal = e.ValorOriginal;
    b.MultaModaliade = e.MultaModaliade;
    b.MultaValorPerc = e.MultaValorPerc;
    b.JurosModaliade = e.JurosModaliade;
    b.JurosValorPerc = e.JurosValorPerc;
    b.DescontoModaliade = e.DescontoModaliade;
    b.DescontoValorPerc = e.DescontoValorPerc;
    b.TempoExpiracao = e.TempoExpiracao;
    b.AlterarValor = e.AlterarValor;
    b.QR_TXID = e.TXID;
    b.QR_IDLOCATION = e.idLocation;
    b.QR_LOCATION = e.Location;
}

void Copiar(const TDadosQrCode& d, boleto::TQrCodePIX& q) {
    q.idLocation = d.idLocation;
    q.Location = d.Location;
    q.QrCode = d.QrCode;
    q.IdTX = d.IdTX;
}

} // namespace

boleto::TQrCodePIX& GerarCobrancaPix(boleto::TcbTitulo& T) {
    if (T.EmissaoQrCode.Gerar != 1) {
        T.QRCodePix = {};
        return T.QRCodePix;
    }
    TConfiguracaoPix cfg;
    TCobranca cob;
    Preencher(T.EmissaoQrCode, cfg, cob);
    cob.TempoExpiracao = 0;
    cob.AlterarValor = false;
    cob.QR_IDLOCATION.clear();
    cob.QR_LOCATION.clear();
    if (!cob.QR_TXID.empty()) {
        try {
            CancelarCobrancaVencimentoPix(cfg, cob);
        } catch (const std::exception&) {
            // a charge that cannot be cancelled does not stop the new one
        }
    }
    T.EmissaoQrCode.TXID.clear();
    Copiar(CriarCobrancaVencimentoPix(cfg, cob), T.QRCodePix);
    return T.QRCodePix;
}

boleto::TQrCodePIX& GerarCobrancaImediataPix(boleto::TcbTitulo& T) {
    if (T.EmissaoQrCode.Gerar != 1) {
        T.QRCodePix = {};
        return T.QRCodePix;
    }
    TConfiguracaoPix cfg;
    TCobranca cob;
    Preencher(T.EmissaoQrCode, cfg, cob);
    T.QRCodePix.QrCode.clear();
    T.EmissaoQrCode.TXID.clear();
    Copiar(CriarCobrancaImediataPix(cfg, cob), T.QRCodePix);
    return T.QRCodePix;
}

boleto::TQrCodePIX& GerarLocationPix(boleto::TcbTitulo& T) {
    if (T.EmissaoQrCode.Gerar != 1) {
        T.QRCodePix = {};
        return T.QRCodePix;
    }
    TConfiguracaoPix cfg;
    TCobranca cob;
    Preencher(T.EmissaoQrCode, cfg, cob);
    T.QRCodePix.IdTX = T.EmissaoQrCode.TXID;
    if (!Trim(T.EmissaoQrCode.idLocation).empty()) {
        const TDadosQrCode r = MontarQrCodeLocation(cfg, cob);
        T.QRCodePix.QrCode = r.QrCode;
        T.QRCodePix.idLocation = r.idLocation;
        T.QRCodePix.Location = r.Location;
        if (!r.IdTX.empty())
            T.QRCodePix.IdTX = r.IdTX;
    } else {
        T.EmissaoQrCode.TXID.clear();
        Copiar(CriarLocationPix(cfg, cob), T.QRCodePix);
    }
    return T.QRCodePix;
}

boleto::TQrCodePIX& ConsultarLocation(boleto::TcbTitulo& T) {
    if (T.EmissaoQrCode.Gerar != 1)
        return T.QRCodePix;
    try {
        TConfiguracaoPix cfg;
        TCobranca cob;
        Preencher(T.EmissaoQrCode, cfg, cob);
        T.QRCodePix.QrCode.clear();
        int64_t id = 0;
        if (!rtl::TryStrToInt64(T.EmissaoQrCode.idLocation, id))
            return T.QRCodePix;
        if (id > 0) {
            T.EmissaoQrCode.TXID.clear();
            Copiar(ConsultarLocationPix(cfg, cob), T.QRCodePix);
        }
    } catch (const std::exception&) {
        // a failed read leaves what was filled so far
    }
    return T.QRCodePix;
}

std::unique_ptr<boleto::TConsultaImediata> ConsultarCobrancaImediataTXId(boleto::TcbTitulo& T) {
    auto res = std::make_unique<boleto::TConsultaImediata>();
    if (T.EmissaoQrCode.Gerar != 1)
        return res;
    try {
        TConfiguracaoPix cfg;
        TCobranca cob;
        Preencher(T.EmissaoQrCode, cfg, cob);
        T.QRCodePix.QrCode.clear();
        int64_t id = 0;
        if (!rtl::TryStrToInt64(T.EmissaoQrCode.idLocation, id))
            return res;
        TDadosQrCode loc;
        if (id > 0) {
            T.EmissaoQrCode.TXID.clear();
            loc = ConsultarLocationPix(cfg, cob);
            Copiar(loc, T.QRCodePix);
        }
        res->QrCodePIX = T.QRCodePix;
        res->ConsultaJson = loc.IdTX;
        if (!T.QRCodePix.IdTX.empty()) {
            cob.QR_TXID = T.QRCodePix.IdTX;
            T.EmissaoQrCode.TXID = T.QRCodePix.IdTX;
            TDadosPagamento pg;
            TCobCompletaPtr cc(nullptr, pixpack::LiberarCobCompleta);
            ConsultarPagamentoPix(cfg, cob, pg, cc);
            res->RetornoJson = cc ? cc->AsJSON() : std::string();
            res->CobCompleta = std::move(cc);
            res->DadosPagamento.endToEndId = pg.endToEndId;
            res->DadosPagamento.Valor = pg.Valor;
            res->DadosPagamento.DataHora = pg.DataHora;
            res->DadosPagamento.Status = pg.Status;
            res->DadosPagamento.Retorno = pg.Retorno;
        }
    } catch (const std::exception&) {
        // the result keeps what was filled before the failure
    }
    return res;
}

} // namespace pix
