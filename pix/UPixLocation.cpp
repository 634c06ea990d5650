#include "pix/UPixLocation.h"

#include "pix/PixCDCob.h"
#include "platform/pixpack/PixJSON.h"
#include "platform/rtl/SysUtils.h"

#include <charconv>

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
    const std::string nome = Trim(pixpack::TextoUtf8(Cob.CompradorNome));
    if (nome.empty())
        return d;
    d["nome"] = nome;
    const std::string doc = pixpack::OnlyNumber(Cob.CompradorDocumento);
    if (doc.empty())
        throw rtl::Exception("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
    d[doc.size() < 12 ? "cpf" : "cnpj"] = doc;
    return d;
}

// The QR data of a charge the PSP answered with. A charge without its copy-and-paste text and without a
// location gives no QR code: that is an error naming the charge, never a payload with an empty URL.
TDadosQrCode DaCobranca(TPixCDLoc& cli, const pixpack::TPIXCobCompleta& c, const std::string& txid) {
    TDadosQrCode r;
    r.QrCode = Trim(c.pixCopiaECola);
    if (r.QrCode.empty() && Trim(c.locLocation).empty())
        cli.DispararExcecao(EPixException("Cobrança " + txid + " sem location na resposta do PSP"));
    if (r.QrCode.empty())
        r.QrCode = cli.GerarQRCodeDinamico(c.locLocation);
    r.idLocation = rtl::IntToStr(c.locId);
    r.Location = c.locLocation;
    r.IdTX = txid;
    return r;
}

// "yyyy-mm-ddThh:nn:ss..." of a PSP's reply; the date alone is enough, a time that cannot be read is
// midnight, and a date that cannot be read is 0. Numbers out of range are refused, never wrapped.
rtl::TDateTime DataHoraRFC3339(const std::string& s) {
    int v[6] = {0, 0, 0, 0, 0, 0};
    const char* p = s.data();
    const char* const fim = s.data() + s.size();
    const char separadores[] = {'-', '-', 'T', ':', ':'};
    int lidos = 0;
    for (; lidos < 6; ++lidos) {
        if (lidos > 0) {
            if (p == fim || *p != separadores[lidos - 1]) break;
            ++p;
        }
        const auto [q, ec] = std::from_chars(p, fim, v[lidos]);
        if (ec != std::errc() || q - p > 9) break;
        p = q;
    }
    if (lidos < 3)
        return 0;
    rtl::TDateTime data = 0, hora = 0;
    if (!rtl::TryEncodeDate(v[0], v[1], v[2], data))
        return 0;
    rtl::TryEncodeTime(v[3], v[4], v[5], 0, hora);
    return data + hora;
}

// "status - title - detail" of a PSP's problem, the empty parts left out.
std::string TextoProblema(const pixpack::TPIXProblema& p) {
    std::string r = p.status ? std::to_string(p.status) : std::string();
    for (const std::string* t : {&p.title, &p.detail})
        if (!Trim(*t).empty())
            r += (r.empty() ? "" : " - ") + Trim(*t);
    return r;
}

// Whether a charge read back from the PSP was made for the title's amount and debtor.
bool MesmaCobranca(const pixpack::TPIXCobCompleta& c, const TCobranca& Cob) {
    try {
        if (pixpack::ValorPIXJSON(pixpack::LerValorPIX(c.valorOriginal)) != pixpack::ValorPIXJSON(Cob.ValorOriginal))
            return false;
    } catch (const EPixException&) {
        return false;
    }
    const std::string nome = Trim(pixpack::TextoUtf8(Cob.CompradorNome));
    const std::string cpf = pixpack::OnlyNumber(c.devedorCpf), cnpj = pixpack::OnlyNumber(c.devedorCnpj);
    if (nome.empty())
        return Trim(c.devedorNome).empty() && cpf.empty() && cnpj.empty();
    const std::string doc = pixpack::OnlyNumber(Cob.CompradorDocumento);
    return rtl::SameText(Trim(c.devedorNome), nome) && (doc.size() < 12 ? cpf == doc && cnpj.empty()
                                                                      : cnpj == doc && cpf.empty());
}

bool TemQrCode(const pixpack::TPIXCobCompleta& c) {
    return !Trim(c.pixCopiaECola).empty() || !Trim(c.locLocation).empty();
}

// What becomes of the stored charge QR_TXID, read back from the PSP, before a new one is made for the
// title. A charge that may still be paid is never left beside a new one: it is kept when it is active and
// made for the title's amount and debtor, and cancelled otherwise; when its state cannot be read (any
// failure but 404) it is cancelled too. A paid due-date charge stops the operation: the title is paid.
enum class Anterior { Livre, Manter, Cancelar };

Anterior DestinoDaAnterior(TPixCDLoc& cli, bool lida, const pixpack::TPIXProblema& problema,
                           const pixpack::TPIXCobCompleta& c, const TCobranca& Cob, bool vencimento) {
    if (!lida)
        return problema.status == 404 ? Anterior::Livre : Anterior::Cancelar;
    const boleto::TPIXStatusCobranca st = StatusCobranca(c.status);
    if (vencimento && st == boleto::stcCONCLUIDA)
        cli.DispararExcecao(EPixException("A cobrança " + Cob.QR_TXID + " já foi paga"));
    if (st != boleto::stcATIVA)
        return Anterior::Livre;
    return MesmaCobranca(c, Cob) ? Anterior::Manter : Anterior::Cancelar;
}

// The revision that cancels a charge; a cancellation that fails raises EPixException with the PSP's
// problem, so that no second charge is made while the first may still be paid.
void ExigirCancelamento(TPixCDLoc& cli, bool revisada, const std::string& txid,
                        const pixpack::TPIXProblema& p) {
    if (!revisada)
        cli.DispararExcecao(EPixException("Erro ao cancelar a cobrança " + txid + ": " + TextoProblema(p)));
}

const char* const kCancelada = "REMOVIDA_PELO_USUARIO_RECEBEDOR";

// The stored due-date charge QR_TXID before a new one is made: true when it is kept (its QR data in r).
bool ManterOuCancelarCobrancaVencimento(const TConfiguracaoPix& Cfg, const TCobranca& Cob, TDadosQrCode& r) {
    Pilha p(Cfg);
    if (!p.ok)
        return false;
    TPixEndPointCobV ep(&p.psp);
    const bool lida = ep.ConsultarCobranca(Cob.QR_TXID);
    const Anterior d = DestinoDaAnterior(p.cli, lida, ep.Problema, ep.CobVCompleta, Cob, true);
    if (d == Anterior::Manter && TemQrCode(ep.CobVCompleta)) {
        r = DaCobranca(p.cli, ep.CobVCompleta, Cob.QR_TXID);
        return true;
    }
    if (d == Anterior::Livre)
        return false;
    ep.Clear();
    ep.CobVRevisada = pixpack::GravarJSON(json{{"status", kCancelada}});
    ExigirCancelamento(p.cli, ep.RevisarCobranca(Cob.QR_TXID), Cob.QR_TXID, ep.Problema);
    return false;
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
    ep.CobVRevisada = pixpack::GravarJSON(json{{"status", "REMOVIDA_PELO_USUARIO_RECEBEDOR"}});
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
    // Fine, interest and discount only when their modality is set: the API has no modality 0.
    json valor = {{"original", pixpack::ValorPIXJSON(Cob.ValorOriginal)}};
    if (Cob.MultaModaliade != 0)
        valor["multa"] = {{"modalidade", Cob.MultaModaliade}, {"valorPerc", pixpack::ValorPIXJSON(Cob.MultaValorPerc)}};
    if (Cob.JurosModaliade != 0)
        valor["juros"] = {{"modalidade", Cob.JurosModaliade}, {"valorPerc", pixpack::ValorPIXJSON(Cob.JurosValorPerc)}};
    if (Cob.DescontoModaliade != 0) {
        json desconto = {{"modalidade", Cob.DescontoModaliade}};
        if (Cob.DescontoModaliade == 1 || Cob.DescontoModaliade == 2)
            desconto["descontoDataFixa"] = json::array(
                {{{"data", Data(Cob.Vencimento)}, {"valorPerc", pixpack::ValorPIXJSON(Cob.DescontoValorPerc)}}});
        else
            desconto["valorPerc"] = pixpack::ValorPIXJSON(Cob.DescontoValorPerc);
        valor["desconto"] = desconto;
    }
    b["valor"] = valor;
    ep.CobVSolicitada = pixpack::GravarJSON(b); // ASCII: the same bytes in any code page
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
    const std::string pedido = pixpack::GravarJSON(b);
    // The stored charge is reused only while it is active and made for the title's amount and debtor;
    // otherwise, while it may still be paid, it is cancelled before the new one is made.
    if (!Cob.QR_TXID.empty()) {
        const bool lida = ep.ConsultarCobrancaImediata(Cob.QR_TXID, 0);
        Anterior d = DestinoDaAnterior(p.cli, lida, ep.Problema, ep.CobCompleta, Cob, false);
        if (d == Anterior::Manter) {
            r = QrCodeCobrancaAtiva(Cfg, Cob, p.cli);
            if (r.QrCode.empty())
                d = Anterior::Cancelar; // no QR for it: replaced, never left payable beside the new one
        }
        if (d == Anterior::Cancelar) {
            ep.Clear();
            ep.CobRevisada = pixpack::GravarJSON(json{{"status", kCancelada}});
            ExigirCancelamento(p.cli, ep.RevisarCobrancaImediata(Cob.QR_TXID), Cob.QR_TXID, ep.Problema);
        }
    }
    if (r.QrCode.empty()) {
        ep.Clear();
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
    q.URL = Cob.QR_LOCATION; // the payload names the charge by its location; its label is "***"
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
    Devedor(cob); // a debtor without a document raises before any request
    if (!cob.QR_TXID.empty()) {
        // Kept when it still fits the title; a paid one, or a failed cancellation, raises with the stored id
        // untouched.
        TDadosQrCode mantida;
        if (ManterOuCancelarCobrancaVencimento(cfg, cob, mantida)) {
            T.EmissaoQrCode.TXID.clear();
            Copiar(mantida, T.QRCodePix);
            return T.QRCodePix;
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
    // The stored id is emptied once the call has answered: a failed cancellation of that charge raises
    // and leaves it in place.
    const TDadosQrCode r = CriarCobrancaImediataPix(cfg, cob);
    T.EmissaoQrCode.TXID.clear();
    Copiar(r, T.QRCodePix);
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
            if (cc) // the result's own charge object stays in place when none was read
                *res->CobCompleta = *cc;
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
