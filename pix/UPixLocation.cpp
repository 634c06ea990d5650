#include "pix/UPixLocation.h"

#include "pix/PixCDCob.h"
#include "platform/pixpack/PixJSON.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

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

// The date-times of a PSP's replies: 'T', 't' or a blank before the time, an offset also as "+hhmm", a leap
// second.
constexpr rtl::TIsoRules kDataHoraPix{.TimeSeparators = "Tt ", .CompactZone = true, .LeapSecond = true};

// The time of a payment as the PSP writes it, in local time: one with a zone is the moment it names, one
// without is taken as written; a time that cannot be read is midnight of its date, and a date that cannot
// be read is 0. Whole seconds.
rtl::TDateTime DataHoraRFC3339(const std::string& texto) {
    const std::string t = Trim(texto);
    const std::string_view s = t;
    rtl::TIsoDateTime x;
    if (!rtl::TryReadIsoDateTime(s, x, kDataHoraPix) && !rtl::TryReadIsoDateTime(s.substr(0, 10), x))
        return 0;
    x.MSec = 0;
    return x.HasZone ? rtl::UTCToLocal(x.AsUTC()) : x.AsWritten();
}

// "status - title - detail" of a PSP's problem, the empty parts left out.
std::string TextoProblema(const pixpack::TPIXProblema& p) {
    std::string r = p.status ? std::to_string(p.status) : std::string();
    for (const std::string* t : {&p.title, &p.detail})
        if (!Trim(*t).empty())
            r += (r.empty() ? "" : " - ") + Trim(*t);
    return r;
}

// The creation requests of the two kinds of charge, as the title asks for them.
json PedidoVencimento(const std::string& chave, const TCobranca& Cob) {
    json b = {
        {"chave", chave},
        {"calendario",
         {{"dataDeVencimento", Data(Cob.Vencimento)}, {"validadeAposVencimento", Cob.DiasPagarAposVenc}}}};
    if (json d = Devedor(Cob); !d.empty()) b["devedor"] = d;
    // Fine, interest and discount only when their modality is set: the API has no modality 0.
    json valor = {{"original", pixpack::ValorPIXJSON(Cob.ValorOriginal)}};
    if (Cob.MultaModaliade != 0)
        valor["multa"] = {{"modalidade", Cob.MultaModaliade},
                          {"valorPerc", pixpack::ValorPIXJSON(Cob.MultaValorPerc)}};
    if (Cob.JurosModaliade != 0)
        valor["juros"] = {{"modalidade", Cob.JurosModaliade},
                          {"valorPerc", pixpack::ValorPIXJSON(Cob.JurosValorPerc)}};
    if (Cob.DescontoModaliade != 0) {
        json desconto = {{"modalidade", Cob.DescontoModaliade}};
        if (Cob.DescontoModaliade == 1 || Cob.DescontoModaliade == 2)
            desconto["descontoDataFixa"] =
                json::array({{{"data", Data(Cob.Vencimento)},
                              {"valorPerc", pixpack::ValorPIXJSON(Cob.DescontoValorPerc)}}});
        else
            desconto["valorPerc"] = pixpack::ValorPIXJSON(Cob.DescontoValorPerc);
        valor["desconto"] = desconto;
    }
    b["valor"] = valor;
    return b;
}

json PedidoImediata(const std::string& chave, const TCobranca& Cob) {
    json b = {{"chave", chave}};
    // An expiry of 0 is none set: the API's default applies.
    if (Cob.TempoExpiracao != 0) b["calendario"] = {{"expiracao", Cob.TempoExpiracao}};
    b["solicitacaoPagador"] = "";
    if (json d = Devedor(Cob); !d.empty()) b["devedor"] = d;
    b["valor"] = {{"original", pixpack::ValorPIXJSON(Cob.ValorOriginal)},
                  {"modalidadeAlteracao", Cob.AlterarValor ? 1 : 0}};
    return b;
}

// ---------------------------------------------------------------------------------------------------------
// The terms of a charge, compared between the creation request the title asks for and a charge the PSP
// answers with: one it keeps or has just created. Each term is read by its kind and says what it means left
// out (absent, null or an empty text), on either side:
//  - none: there is no such term (no fine, no discount, no debtor); a charge holding one the request leaves
//    out is not the charge asked for;
//  - the API's default: the default, wherever it is left out;
//  - the PSP's to choose: not compared where the request leaves it out (the charge keeps what the PSP gave
//    it); where the request sets it and the charge leaves it out, the API's default where it gives one.
// A term that cannot be read never matches. A block (the debtor, the fine, interest, rebate or discount, the
// withdrawal, the additional information) is read member by member: a member that is null, an empty text
// or an empty block is left out, as if the PSP had not written it, so that {"saque":null,"troco":null} is
// no withdrawal at all. Members of a request not named here are compared as written (their members left
// out alike), so that nothing a request sets goes unchecked.

enum class Ausente { Nenhum, Padrao, DoPSP };

enum class Tipo {
    Texto,       // trimmed text; empty is absent
    SemCaixa,    // the same, letters in either case
    Nome,        // a person's name: its letters and digits, folded (NomeComparavel); a name of signs alone
                 // as a word (TextoComparavel), which no name of letters reads as
    Digitos,     // the digits of a text (a document written with points and hyphen)
    Inteiro,     // a whole number, as a JSON number or text: 30, 30.0 and "30" are the same
    Valor,       // a decimal amount, as a JSON number or text: "2", "2.0" and "2.00" are the same
    Data,        // a date "yyyy-mm-dd", also written with a time and a zone after it
    Encargo,     // a fine, interest or rebate: "modalidade" and "valorPerc"; one of value 0 charges nothing
    Desconto,    // "modalidade" with "valorPerc" or "descontoDataFixa"; entries of value 0 give nothing
    ComoEscrito, // any JSON as written, its members left out set aside (SemAusentes); nothing left is absent
};

struct Termo {
    const char* caminho;
    Tipo tipo;
    Ausente ausente;
    const char* padrao = nullptr; // the API's default, in canonical form
};

constexpr Termo kTermos[] = {
    {"/chave", Tipo::SemCaixa, Ausente::Nenhum},
    {"/calendario/dataDeVencimento", Tipo::Data, Ausente::Nenhum},
    {"/calendario/validadeAposVencimento", Tipo::Inteiro, Ausente::DoPSP, "30"},
    {"/calendario/expiracao", Tipo::Inteiro, Ausente::DoPSP, "86400"},
    // who pays: a charge naming a debtor, or a document of one, that the request does not is another's
    {"/devedor/nome", Tipo::Nome, Ausente::Nenhum},
    {"/devedor/cpf", Tipo::Digitos, Ausente::Nenhum},
    {"/devedor/cnpj", Tipo::Digitos, Ausente::Nenhum},
    // texts that do not change what is paid
    {"/solicitacaoPagador", Tipo::Texto, Ausente::DoPSP},
    {"/infoAdicionais", Tipo::ComoEscrito, Ausente::DoPSP},
    // what is paid
    {"/valor/original", Tipo::Valor, Ausente::Nenhum},
    {"/valor/modalidadeAlteracao", Tipo::Inteiro, Ausente::Padrao, "0"},
    {"/valor/retirada", Tipo::ComoEscrito, Ausente::Nenhum},
    {"/valor/multa", Tipo::Encargo, Ausente::Nenhum},
    {"/valor/juros", Tipo::Encargo, Ausente::Nenhum},
    {"/valor/abatimento", Tipo::Encargo, Ausente::Nenhum},
    {"/valor/desconto", Tipo::Desconto, Ausente::Nenhum},
};

// A term as read: absent, a value in its canonical form, or unreadable (equal to nothing, not even itself).
struct Lido {
    enum { Ausente, Presente, Ilegivel } estado = Ausente;
    std::string valor;
    bool operator==(const Lido& o) const {
        return estado != Ilegivel && estado == o.estado && valor == o.valor;
    }
};

const Lido kIlegivel{Lido::Ilegivel, {}};

// The term of the table at a path.
const Termo& TermoEm(std::string_view caminho) {
    for (const Termo& t : kTermos)
        if (caminho == t.caminho) return t;
    throw std::logic_error("no term " + std::string(caminho));
}

// A value as written with what it leaves out set aside at every depth: the members of an object that are
// null, an empty text, or an object or list with nothing left; a list keeps its entries in their places.
// Null when nothing is left.
json SemAusentes(const json& v) {
    if (v.is_object()) {
        json r = json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            if (json m = SemAusentes(it.value()); !m.is_null()) r[it.key()] = std::move(m);
        return r.empty() ? json() : r;
    }
    if (v.is_array()) {
        json r = json::array();
        for (const json& e : v)
            r.push_back(SemAusentes(e));
        return r.empty() ? json() : r;
    }
    return v.is_string() && v.get_ref<const std::string&>().empty() ? json() : v;
}

// The member at a path of object names ("/valor/multa/modalidade"): null when it, or an object on the way, is
// absent or null; *ilegivel when something on the way is not an object.
const json* Membro(const json& j, std::string_view caminho, bool& ilegivel) {
    const json* v = &j;
    while (!caminho.empty()) {
        caminho.remove_prefix(1);
        const std::string_view nome = caminho.substr(0, caminho.find('/'));
        caminho.remove_prefix(nome.size());
        if (v->is_null()) return nullptr;
        if (!v->is_object()) {
            ilegivel = true;
            return nullptr;
        }
        const auto it = v->find(nome);
        if (it == v->end()) return nullptr;
        v = &*it;
    }
    return v->is_null() ? nullptr : v;
}

// "0012.340" -> "12.34": a decimal without sign or exponent, leading and trailing zeros dropped; empty when
// the text is no such number.
std::string DecimalCanonico(std::string_view t) {
    const std::size_t ponto = t.find('.');
    std::string_view inteira = t.substr(0, ponto), fracao = ponto == t.npos ? "" : t.substr(ponto + 1);
    auto digitos = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if ((inteira.empty() && fracao.empty()) || !digitos(inteira) || !digitos(fracao)) return {};
    while (!inteira.empty() && inteira.front() == '0')
        inteira.remove_prefix(1);
    while (!fracao.empty() && fracao.back() == '0')
        fracao.remove_suffix(1);
    return (inteira.empty() ? "0" : std::string(inteira)) + (fracao.empty() ? "" : "." + std::string(fracao));
}

// The date of a text "yyyy-mm-dd", with a time and a zone after it or not (taken as written); empty when it
// is no such date.
std::string DataCanonica(std::string_view t) {
    rtl::TIsoDateTime x;
    return rtl::TryReadIsoDateTime(t, x, kDataHoraPix) ? std::string(t.substr(0, 10)) : std::string();
}

// The instant of a creation time, a date with its time, in seconds since 1970-01-01 UTC; one without a zone
// is UTC. False when the text is no such date-time.
bool InstanteCriacao(std::string_view t, int64_t& r) {
    rtl::TIsoRules regras = kDataHoraPix;
    regras.TimeRequired = true;
    rtl::TIsoDateTime x;
    if (!rtl::TryReadIsoDateTime(t, x, regras)) return false;
    r = rtl::DateTimeToUnix(x.AsUTC());
    return true;
}

Lido LerTermo(const json* v, Tipo tipo, const char* padrao = nullptr);

// The fixed-date discounts of a list, each entry's "data" and "valorPerc" in order; entries of value 0 give
// nothing and are left out. Absent when none is left.
Lido LerDatasFixas(const json& v) {
    if (!v.is_array()) return kIlegivel;
    Lido r;
    for (const json& e : v) {
        bool ilegivel = false;
        const Lido data = LerTermo(Membro(e, "/data", ilegivel), Tipo::Data);
        const Lido perc = LerTermo(Membro(e, "/valorPerc", ilegivel), Tipo::Valor);
        if (ilegivel || !e.is_object() || data.estado != Lido::Presente || perc.estado != Lido::Presente)
            return kIlegivel;
        if (perc.valor == "0") continue;
        r.estado = Lido::Presente;
        r.valor += data.valor + "=" + perc.valor + ";";
    }
    return r;
}

// A fine, interest, rebate or discount as read: its modality with the values it charges or gives; absent
// when there is none above 0, unreadable when a member cannot be read or its modality is missing.
Lido LerEncargo(const json& v, Tipo tipo) {
    if (!v.is_object()) return kIlegivel;
    bool ilegivel = false;
    const Lido modalidade = LerTermo(Membro(v, "/modalidade", ilegivel), Tipo::Inteiro);
    const Lido valor = LerTermo(Membro(v, "/valorPerc", ilegivel), Tipo::Valor);
    const json* lista = tipo == Tipo::Desconto ? Membro(v, "/descontoDataFixa", ilegivel) : nullptr;
    const Lido datas = lista ? LerDatasFixas(*lista) : Lido{};
    if (ilegivel || modalidade.estado == Lido::Ilegivel || valor.estado == Lido::Ilegivel ||
        datas.estado == Lido::Ilegivel)
        return kIlegivel;
    std::string dado;
    if (valor.estado == Lido::Presente && valor.valor != "0") dado += "v=" + valor.valor + ";";
    if (datas.estado == Lido::Presente) dado += "d=" + datas.valor;
    if (dado.empty()) return {};
    if (modalidade.estado != Lido::Presente) return kIlegivel;
    return {Lido::Presente, "m=" + modalidade.valor + ";" + dado};
}

Lido LerTermo(const json* v, Tipo tipo, const char* padrao) {
    if (!v) return padrao ? Lido{Lido::Presente, padrao} : Lido{};
    if (tipo == Tipo::Encargo || tipo == Tipo::Desconto) return LerEncargo(*v, tipo);
    if (tipo == Tipo::ComoEscrito) {
        const json c = SemAusentes(*v);
        return c.is_null() ? Lido{} : Lido{Lido::Presente, c.dump()};
    }
    if (tipo == Tipo::Inteiro && v->is_number_integer()) return {Lido::Presente, v->dump()};
    if (tipo == Tipo::Inteiro && v->is_number()) {
        const std::string d = DecimalCanonico(v->dump());
        return d.empty() || d.find('.') != d.npos ? kIlegivel : Lido{Lido::Presente, d};
    }
    if (tipo == Tipo::Valor && v->is_number()) {
        const std::string d = DecimalCanonico(v->dump());
        return d.empty() ? kIlegivel : Lido{Lido::Presente, d};
    }
    if (!v->is_string()) return kIlegivel;
    const std::string t = Trim(v->get<std::string>());
    if (t.empty()) return padrao ? Lido{Lido::Presente, padrao} : Lido{};
    switch (tipo) {
    case Tipo::SemCaixa:
        return {Lido::Presente, rtl::AnsiUpperCase(t)};
    case Tipo::Nome: {
        std::string n = pixpack::NomeComparavel(t);
        if (n.empty()) n = pixpack::TextoComparavel(t);
        return n.empty() ? Lido{} : Lido{Lido::Presente, n};
    }
    case Tipo::Digitos: {
        const std::string d = pixpack::OnlyNumber(t);
        return d.empty() ? kIlegivel : Lido{Lido::Presente, d};
    }
    case Tipo::Inteiro: {
        const std::string d = DecimalCanonico(t);
        return d.empty() || d.find('.') != d.npos ? kIlegivel : Lido{Lido::Presente, d};
    }
    case Tipo::Valor: {
        const std::string d = DecimalCanonico(t);
        return d.empty() ? kIlegivel : Lido{Lido::Presente, d};
    }
    case Tipo::Data: {
        const std::string d = DataCanonica(t);
        return d.empty() ? kIlegivel : Lido{Lido::Presente, d};
    }
    default:
        return {Lido::Presente, t};
    }
}

// Whether a path is a term of the table or a member inside one.
bool NaTabela(const std::string& caminho) {
    for (const Termo& t : kTermos)
        if (caminho == t.caminho || caminho.rfind(std::string(t.caminho) + "/", 0) == 0) return true;
    return false;
}

// The first member of the request outside the table that the charge does not hold as written (what either
// leaves out set aside, SemAusentes); empty when there is none.
std::string DemaisMembrosDiferentes(const json& pedido, const std::string& caminho, const json& cobranca) {
    if (NaTabela(caminho)) return {};
    if (pedido.is_object()) {
        for (auto it = pedido.begin(); it != pedido.end(); ++it)
            if (std::string d = DemaisMembrosDiferentes(it.value(), caminho + "/" + it.key(), cobranca);
                !d.empty())
                return d;
        return {};
    }
    const json pedida = SemAusentes(pedido);
    if (pedida.is_null()) return {}; // left out: nothing asked
    bool ilegivel = false;
    const json* v = Membro(cobranca, caminho, ilegivel);
    return !ilegivel && v && SemAusentes(*v) == pedida ? std::string() : caminho;
}

// The first term, or member of the request outside the table, where the charge cobranca is not the one the
// request pedido asks for, as "valor.original"; empty when it is that charge.
std::string TermoDiferente(const json& cobranca, const json& pedido) {
    for (const Termo& t : kTermos) {
        bool ilegivel = false;
        const Lido a = LerTermo(Membro(pedido, t.caminho, ilegivel), t.tipo,
                                t.ausente == Ausente::Padrao ? t.padrao : nullptr);
        if (!ilegivel && a.estado == Lido::Ausente && t.ausente == Ausente::DoPSP) continue;
        const Lido b = LerTermo(Membro(cobranca, t.caminho, ilegivel), t.tipo,
                                t.ausente == Ausente::Nenhum ? nullptr : t.padrao);
        if (ilegivel || !(a == b)) return t.caminho;
    }
    return DemaisMembrosDiferentes(pedido, "", cobranca);
}

bool Removida(boleto::TPIXStatusCobranca st) {
    return st == boleto::stcREMOVIDA_PELO_USUARIO_RECEBEDOR || st == boleto::stcREMOVIDA_PELO_PSP;
}

// Why the copy-and-paste text of charge c is not that charge's own QR, for the title's creation request
// pedido: empty when it is, or when there is none. Its own is a BR Code that names the charge's location
// and, where it writes an amount, the amount of the request.
std::string QrAlheio(const pixpack::TPIXCobCompleta& c, const json& pedido) {
    const std::string q = Trim(c.pixCopiaECola);
    if (q.empty()) return {};
    pixpack::TBRCodeLido lido;
    if (!pixpack::LerBRCode(q, lido)) return "o pixCopiaECola não é um BR Code: " + pixpack::MotivoNaoBRCode(q);
    if (Trim(lido.URL).empty()) return "o pixCopiaECola é um BR Code estático";
    if (Trim(lido.URL) != Trim(c.locLocation)) return "o pixCopiaECola é de outra location";
    if (!lido.Valor.empty()) {
        bool ilegivel = false;
        const Lido valor = LerTermo(Membro(pedido, "/valor/original", ilegivel), Tipo::Valor);
        if (ilegivel || valor.estado != Lido::Presente || DecimalCanonico(lido.Valor) != valor.valor)
            return "o pixCopiaECola é de outro valor";
    }
    return {};
}

// "/valor/original" -> "valor.original", as the reasons name a member.
std::string NomeMembro(std::string caminho) {
    if (!caminho.empty() && caminho[0] == '/') caminho.erase(0, 1);
    std::replace(caminho.begin(), caminho.end(), '/', '.');
    return caminho;
}

// Why the charge c the PSP answered with is not the one the title's creation request pedido asks for:
// the first term where it differs (TermoDiferente), or a copy-and-paste text that is not its own QR
// (QrAlheio); empty when it is that charge.
std::string MotivoCobrancaAlheia(const pixpack::TPIXCobCompleta& c, const json& pedido) {
    json cobranca;
    try {
        cobranca = pixpack::LerJSON(c.AsJSON());
    } catch (const EPixException& e) {
        return e.Message;
    }
    if (const std::string t = TermoDiferente(cobranca, pedido); !t.empty())
        return "a cobrança difere do pedido em \"" + NomeMembro(t) + "\"";
    return QrAlheio(c, pedido);
}

// The QR data of a charge the PSP answered with that is the one asked for (MotivoCobrancaAlheia): its
// copy-and-paste text, else, without one, a BR Code for its location. A charge without either gives no QR
// code: an error naming the charge, never a payload with an empty URL.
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

const char* const kCancelada = "REMOVIDA_PELO_USUARIO_RECEBEDOR";

// The two charge endpoints, seen alike by the reading and the cancellation of a stored charge.
bool Consultar(TPixEndPointCob& ep, const std::string& txid) {
    return ep.ConsultarCobrancaImediata(txid, 0);
}
bool Consultar(TPixEndPointCobV& ep, const std::string& txid) {
    return ep.ConsultarCobranca(txid, 0);
}
const pixpack::TPIXCobCompleta& Lida(const TPixEndPointCob& ep) {
    return ep.CobCompleta;
}
const pixpack::TPIXCobCompleta& Lida(const TPixEndPointCobV& ep) {
    return ep.CobVCompleta;
}
bool Revisar(TPixEndPointCob& ep, const std::string& txid, const std::string& corpo) {
    ep.Clear();
    ep.CobRevisada = corpo;
    return ep.RevisarCobrancaImediata(txid);
}
bool Revisar(TPixEndPointCobV& ep, const std::string& txid, const std::string& corpo) {
    ep.Clear();
    ep.CobVRevisada = corpo;
    return ep.RevisarCobranca(txid);
}

// What a charge the PSP answered with says of its state, for the message of a cancellation that does not
// count.
std::string StatusMostrado(const TPixCDLoc& cli, const std::string& origem, const pixpack::TPIXCobCompleta& c) {
    const std::string st = Trim(c.status);
    if (st.empty()) return origem + " não mostra o status da cobrança";
    return origem + " mostra o status \"" + TextoMostrado(cli, st) + "\"";
}

// How a cancellation ends: the charge removed (empty reason), paid, or neither (the reason).
struct Cancelamento {
    bool paga = false;
    std::string motivo;
};

Cancelamento PelaResposta(const TPixCDLoc& cli, const std::string& origem, const pixpack::TPIXCobCompleta& c) {
    switch (ResultadoCancelamento(c)) {
    case TResultadoCancelamento::Paga:
        return {true, {}};
    case TResultadoCancelamento::Cancelada:
        return {};
    default:
        return {false, StatusMostrado(cli, origem, c)};
    }
}

// Cancels the stored charge txid, as ResultadoCancelamento reads the answer, or, for an answer without a
// body, the charge read back. Authentication and transport errors pass through.
template <class EP> Cancelamento Cancelar(const TPixCDLoc& cli, EP& ep, const std::string& txid) {
    try {
        if (!Revisar(ep, txid, pixpack::GravarJSON(json{{"status", kCancelada}})))
            return {false, TextoProblema(ep.Problema)};
        if (!ep.RespostaSemCorpo) return PelaResposta(cli, "a resposta", Lida(ep));
        if (!Consultar(ep, txid))
            return {false, "a cobrança não pôde ser lida de volta: " + TextoProblema(ep.Problema)};
        return PelaResposta(cli, "a cobrança lida de volta", Lida(ep));
    } catch (const pixpack::EPixHttpException&) {
        throw;
    } catch (const pixpack::EPSPException&) {
        throw;
    } catch (const EPixException& e) {
        return {false, e.Message}; // an answer that cannot be read
    }
}

// A paid charge stops the operation: the title is paid.
[[noreturn]] void JaPaga(TPixCDLoc& cli, const std::string& txid) {
    cli.DispararExcecao(EPixException("A cobrança " + txid + " já foi paga"));
}

// Reads the stored charge txid and says what becomes of it before a new one is made from pedido. A charge
// the PSP does not know (404 with the API's problem document) is gone; one whose read fails with any other
// answer (also a 404 of a page that is no such document) is cancelled; a reply the client cannot read at
// all, or one about another charge, stops the operation with its error, the stored id kept. A paid one
// stops the operation: the title is paid.
template <class EP>
TDestinoCobranca DestinoDaAnterior(TPixCDLoc& cli, EP& ep, const std::string& txid, const json& pedido) {
    TDestinoCobranca d = TDestinoCobranca::Cancelar;
    if (Consultar(ep, txid))
        d = DestinoCobrancaArmazenada(Lida(ep), pixpack::GravarJSON(pedido));
    else if (ep.Problema.status == 404 && ep.Problema.DaAPI)
        d = TDestinoCobranca::Livre;
    if (d == TDestinoCobranca::Paga) JaPaga(cli, txid);
    return d;
}

// A cancellation that does not count raises EPixException with its reason, so that no second charge is
// made while the first may still be paid; one that shows the charge paid stops as paid.
template <class EP> void ExigirCancelamento(TPixCDLoc& cli, EP& ep, const std::string& txid) {
    const Cancelamento c = Cancelar(cli, ep, txid);
    if (c.paga) JaPaga(cli, txid);
    if (!c.motivo.empty())
        cli.DispararExcecao(EPixException("Erro ao cancelar a cobrança " + txid + ": " + c.motivo));
}

// The QR data of the charge txid the PSP has just created with the request pedido (DaCobranca). One that
// is not the charge asked for (MotivoCobrancaAlheia: another amount, a fine the request lacks, a QR that
// is not its own) is an invalid reply naming why: its QR is never handed out, and it is cancelled as a
// stale charge is (ExigirCancelamento), a cancellation that does not count told with it.
template <class EP>
TDadosQrCode DaCobrancaCriada(TPixCDLoc& cli, EP& ep, const std::string& txid, const json& pedido) {
    const std::string motivo = MotivoCobrancaAlheia(Lida(ep), pedido);
    if (motivo.empty()) return DaCobranca(cli, Lida(ep), txid);
    std::string erro = RespostaInvalida(txid, motivo);
    try {
        ExigirCancelamento(cli, ep, txid);
    } catch (const EPixException& e) {
        erro += "; " + e.Message;
    }
    cli.DispararExcecao(EPixException(erro));
}

// The stored due-date charge QR_TXID before a new one is made: true when it is kept (its QR data in r).
bool ManterOuCancelarCobrancaVencimento(const TConfiguracaoPix& Cfg, const TCobranca& Cob, TDadosQrCode& r) {
    Pilha p(Cfg);
    if (!p.ok)
        return false;
    TPixEndPointCobV ep(&p.psp);
    const json pedido = PedidoVencimento(p.psp.ChavePIX(), Cob);
    const TDestinoCobranca d = DestinoDaAnterior(p.cli, ep, Cob.QR_TXID, pedido);
    // one kept has its own QR or none; without one it needs its location
    if (d == TDestinoCobranca::Manter && !Trim(ep.CobVCompleta.locLocation).empty()) {
        r = DaCobranca(p.cli, ep.CobVCompleta, Cob.QR_TXID);
        return true;
    }
    if (d != TDestinoCobranca::Livre)
        ExigirCancelamento(p.cli, ep, Cob.QR_TXID); // also one kept but without a QR: replaced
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
    // read with accents and case set aside: "CONCLUÍDA" and "concluida" are CONCLUIDA
    const std::string u = pixpack::TextoComparavel(s);
    if (u == "ATIVA") return boleto::stcATIVA;
    if (u == "CONCLUIDA") return boleto::stcCONCLUIDA;
    if (u == "REMOVIDA_PELO_USUARIO_RECEBEDOR") return boleto::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
    if (u == "REMOVIDA_PELO_PSP") return boleto::stcREMOVIDA_PELO_PSP;
    return boleto::stcNENHUM;
}

bool CobrancaConfere(const pixpack::TPIXCobCompleta& c, const std::string& pedido) {
    try {
        return TermoDiferente(pixpack::LerJSON(c.AsJSON()), pixpack::LerJSON(pedido)).empty();
    } catch (const EPixException&) {
        return false;
    }
}

bool CobrancaRemovida(const pixpack::TPIXCobCompleta& c) {
    return Removida(StatusCobranca(c.status));
}

bool CobrancaPaga(const pixpack::TPIXCobCompleta& c) {
    return c.pixListado || StatusCobranca(c.status) == boleto::stcCONCLUIDA;
}

TResultadoCancelamento ResultadoCancelamento(const pixpack::TPIXCobCompleta& c) {
    if (CobrancaPaga(c)) return TResultadoCancelamento::Paga;
    return CobrancaRemovida(c) ? TResultadoCancelamento::Cancelada : TResultadoCancelamento::NaoConta;
}

TDestinoCobranca DestinoCobrancaArmazenada(const pixpack::TPIXCobCompleta& c, const std::string& pedido) {
    if (CobrancaPaga(c)) return TDestinoCobranca::Paga;
    const boleto::TPIXStatusCobranca st = StatusCobranca(c.status);
    if (Removida(st)) return TDestinoCobranca::Livre;
    json p;
    try {
        p = pixpack::LerJSON(pedido);
    } catch (const EPixException&) {
        return TDestinoCobranca::Cancelar;
    }
    if (st != boleto::stcATIVA || !MotivoCobrancaAlheia(c, p).empty() ||
        CobrancaExpirada(c, rtl::DateTimeToUnix(rtl::NowUTC())))
        return TDestinoCobranca::Cancelar;
    return TDestinoCobranca::Manter;
}

bool CobrancaExpirada(const pixpack::TPIXCobCompleta& c, int64_t agora) {
    json j;
    try {
        j = pixpack::LerJSON(c.AsJSON());
    } catch (const EPixException&) {
        return true;
    }
    bool ilegivel = false;
    if (Membro(j, "/calendario/dataDeVencimento", ilegivel) || ilegivel) return ilegivel;
    const json* criacao = Membro(j, "/calendario/criacao", ilegivel);
    if (!criacao) return true; // no creation time: nothing tells that it is still valid
    int64_t inicio = 0, segundos = 0;
    if (!criacao->is_string() || !InstanteCriacao(Trim(criacao->get<std::string>()), inicio)) return true;
    const Termo& termo = TermoEm("/calendario/expiracao");
    const Lido expiracao = LerTermo(Membro(j, termo.caminho, ilegivel), termo.tipo, termo.padrao);
    if (ilegivel || expiracao.estado != Lido::Presente) return true;
    const std::string& e = expiracao.valor;
    const auto [fim, ec] = std::from_chars(e.data(), e.data() + e.size(), segundos);
    if (ec == std::errc::result_out_of_range && e[0] != '-') return false; // beyond any time to come
    if (ec != std::errc() || fim != e.data() + e.size()) return true;
    return agora - inicio >= segundos;
}

bool CancelarCobrancaVencimentoPix(TConfiguracaoPix Cfg, TCobranca Cob) {
    if (Cob.QR_TXID.empty())
        return true;
    Pilha p(Cfg);
    if (!p.ok)
        return false;
    TPixEndPointCobV ep(&p.psp);
    const Cancelamento c = Cancelar(p.cli, ep, Cob.QR_TXID);
    return !c.paga && c.motivo.empty();
}

TDadosQrCode CriarCobrancaVencimentoPix(TConfiguracaoPix Cfg, TCobranca Cob) {
    Pilha p(Cfg);
    if (!p.ok)
        return {};
    TPixEndPointCobV ep(&p.psp);
    ep.Clear();
    const json b = PedidoVencimento(p.psp.ChavePIX(), Cob);
    ep.CobVSolicitada = pixpack::GravarJSON(b); // ASCII: the same bytes in any code page
    const std::string txid = NovoTxId();
    if (!ep.CriarCobranca(txid))
        return {};
    return DaCobrancaCriada(p.cli, ep, txid, b);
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
    const json pedido = PedidoImediata(p.psp.ChavePIX(), Cob);
    // The stored charge is reused only while it is active and is the charge the title asks for; otherwise,
    // while it may still be paid, it is cancelled before the new one is made, and a paid one stops here.
    if (!Cob.QR_TXID.empty()) {
        TDestinoCobranca d = DestinoDaAnterior(p.cli, ep, Cob.QR_TXID, pedido);
        if (d == TDestinoCobranca::Manter) {
            // the QR of the charge as read: its own location, whatever the title stored
            TCobranca lida = Cob;
            lida.QR_LOCATION = Trim(ep.CobCompleta.locLocation);
            lida.QR_IDLOCATION = rtl::IntToStr(ep.CobCompleta.locId);
            r = QrCodeCobrancaAtiva(Cfg, lida, p.cli);
            if (r.QrCode.empty())
                d = TDestinoCobranca::Cancelar; // no location or no QR for it: replaced, never left payable
                                                // beside the new one
        }
        if (d == TDestinoCobranca::Cancelar) ExigirCancelamento(p.cli, ep, Cob.QR_TXID);
    }
    if (r.QrCode.empty()) {
        ep.Clear();
        ep.CobSolicitada = pixpack::GravarJSON(pedido);
        const std::string txid = NovoTxId();
        if (!ep.CriarCobrancaImediata(txid))
            return {};
        r = DaCobrancaCriada(p.cli, ep, txid, pedido);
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
    CobCompleta = TCobCompletaPtr(new pixpack::TPIXCobCompleta(), pixpack::LiberarCobCompleta);
    LerPagamentoPix(p.cli, ep.CobCompleta, Pagamento, *CobCompleta);
    return true;
}

void LerPagamentoPix(const TPixCDLoc& Cliente, const pixpack::TPIXCobCompleta& Lida,
                     TDadosPagamento& Pagamento, pixpack::TPIXCobCompleta& Entregue) {
    const pixpack::TPIXCobCompleta& c = Lida;
    int64_t centavos = 0;
    if (const std::string motivo = MotivoPagamentos(c, Cliente, &centavos); !motivo.empty())
        throw EPixException(RespostaInvalida(TextoMostrado(Cliente, c.txId), motivo));
    try {
        Entregue.SetAsJSON(Cliente.TextoSeguro(c.AsJSON()));
    } catch (const EPixException&) {
        // masked only as text (a secret written across members): nothing of it is handed on
        Entregue.Clear();
    }
    Pagamento.Valor = 0;
    Pagamento.endToEndId.clear();
    Pagamento.Status = StatusCobranca(c.status);
    Pagamento.Retorno = Entregue.AsJSON();
    if (!c.pixListado) return;
    Pagamento.Status = boleto::stcCONCLUIDA;
    Pagamento.Valor = static_cast<double>(centavos) / 100.0; // the sum of the payments listed
    if (c.pix.empty()) return;
    Pagamento.endToEndId = Cliente.TextoSeguro(c.pix.front().endToEndId);
    Pagamento.DataHora = DataHoraRFC3339(c.pix.front().horario);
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
    if (T.EmissaoQrCode->Gerar != 1) {
        *T.QRCodePix = {};
        return *T.QRCodePix;
    }
    TConfiguracaoPix cfg;
    TCobranca cob;
    Preencher(*T.EmissaoQrCode, cfg, cob);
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
            T.EmissaoQrCode->TXID.clear();
            Copiar(mantida, *T.QRCodePix);
            return *T.QRCodePix;
        }
    }
    T.EmissaoQrCode->TXID.clear();
    Copiar(CriarCobrancaVencimentoPix(cfg, cob), *T.QRCodePix);
    return *T.QRCodePix;
}

boleto::TQrCodePIX& GerarCobrancaImediataPix(boleto::TcbTitulo& T) {
    if (T.EmissaoQrCode->Gerar != 1) {
        *T.QRCodePix = {};
        return *T.QRCodePix;
    }
    TConfiguracaoPix cfg;
    TCobranca cob;
    Preencher(*T.EmissaoQrCode, cfg, cob);
    T.QRCodePix->QrCode.clear();
    // The stored id is emptied once the call has answered: a paid charge, or a cancellation of it that does
    // not count, raises and leaves it in place.
    const TDadosQrCode r = CriarCobrancaImediataPix(cfg, cob);
    T.EmissaoQrCode->TXID.clear();
    Copiar(r, *T.QRCodePix);
    return *T.QRCodePix;
}

boleto::TQrCodePIX& GerarLocationPix(boleto::TcbTitulo& T) {
    if (T.EmissaoQrCode->Gerar != 1) {
        *T.QRCodePix = {};
        return *T.QRCodePix;
    }
    TConfiguracaoPix cfg;
    TCobranca cob;
    Preencher(*T.EmissaoQrCode, cfg, cob);
    T.QRCodePix->IdTX = T.EmissaoQrCode->TXID;
    if (!Trim(T.EmissaoQrCode->idLocation).empty()) {
        const TDadosQrCode r = MontarQrCodeLocation(cfg, cob);
        T.QRCodePix->QrCode = r.QrCode;
        T.QRCodePix->idLocation = r.idLocation;
        T.QRCodePix->Location = r.Location;
        if (!r.IdTX.empty())
            T.QRCodePix->IdTX = r.IdTX;
    } else {
        T.EmissaoQrCode->TXID.clear();
        Copiar(CriarLocationPix(cfg, cob), *T.QRCodePix);
    }
    return *T.QRCodePix;
}

boleto::TQrCodePIX& ConsultarLocation(boleto::TcbTitulo& T) {
    if (T.EmissaoQrCode->Gerar != 1)
        return *T.QRCodePix;
    try {
        TConfiguracaoPix cfg;
        TCobranca cob;
        Preencher(*T.EmissaoQrCode, cfg, cob);
        T.QRCodePix->QrCode.clear();
        int64_t id = 0;
        if (!rtl::TryStrToInt64(T.EmissaoQrCode->idLocation, id))
            return *T.QRCodePix;
        if (id > 0) {
            T.EmissaoQrCode->TXID.clear();
            Copiar(ConsultarLocationPix(cfg, cob), *T.QRCodePix);
        }
    } catch (const std::exception&) {
        // a failed read leaves what was filled so far
    }
    return *T.QRCodePix;
}

std::unique_ptr<boleto::TConsultaImediata> ConsultarCobrancaImediataTXId(boleto::TcbTitulo& T) {
    auto res = std::make_unique<boleto::TConsultaImediata>();
    if (T.EmissaoQrCode->Gerar != 1)
        return res;
    try {
        TConfiguracaoPix cfg;
        TCobranca cob;
        Preencher(*T.EmissaoQrCode, cfg, cob);
        T.QRCodePix->QrCode.clear();
        int64_t id = 0;
        if (!rtl::TryStrToInt64(T.EmissaoQrCode->idLocation, id))
            return res;
        TDadosQrCode loc;
        if (id > 0) {
            T.EmissaoQrCode->TXID.clear();
            loc = ConsultarLocationPix(cfg, cob);
            Copiar(loc, *T.QRCodePix);
        }
        res->QrCodePIX = *T.QRCodePix;
        res->ConsultaJson = loc.IdTX;
        if (!T.QRCodePix->IdTX.empty()) {
            cob.QR_TXID = T.QRCodePix->IdTX;
            T.EmissaoQrCode->TXID = T.QRCodePix->IdTX;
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
