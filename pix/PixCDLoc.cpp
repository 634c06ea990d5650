/*
 * Holds the Pix client (TPixCDLoc), the PSP base class (TPixCDPSP) with its HTTP pipeline, the
 * location endpoint, the PSP subclass that carries credentials, and the checks applied to replies.
 * Client and PSP point at each other, and SetPSP, SetPixCD and both destructors keep that link
 * one-to-one. A request runs PrepararHTTP (client check, authentication, clearing), then
 * AcessarEndPoint (auth header, URL, hooks), then TransmitirHttp (send, same-origin https
 * redirects, decompression, hooks) through EnviarUmaVez. Failures become a TPIXProblema in
 * TratarRetornoComErro. Log lines and error texts are masked against the PSP's secrets and the
 * proxy password.
 */
#include "pix/PixCDLoc.h"

#include "platform/pixpack/PixOpenSSL.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <array>
#include <climits>
#include <cstdio>

namespace pix {

using rtl::Trim;

namespace {
// The same message is raised when a client has no PSP and when a PSP has no client (ChecarPixCD,
// TPixEndPoint constructor).
const char* const kSemPSP = "Componente PSP não atribuido";

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TPixRecebedor

// Name and city are kept as the BR Code writes them.
void TPixRecebedor::SetNome(const std::string& v) {
    // Only the text returned by TextoCampoBRCode for the field's size is stored, so Nome() can
    // differ from the value that was set.
    std::string n = pixpack::TextoCampoBRCode(v, pixpack::kTamanhoNomeBRCode);
    if (n != Nome_)
        Nome_ = n;
}
void TPixRecebedor::SetCidade(const std::string& v) {
    std::string n = pixpack::TextoCampoBRCode(v, pixpack::kTamanhoCidadeBRCode);
    if (n != Cidade_)
        Cidade_ = n;
}
void TPixRecebedor::SetUF(const std::string& v) {
    std::string n = Trim(v);
    if (n == UF_)
        return;
    // An empty UF is stored without validation; a non-empty one must pass ValidarUF first, so a
    // failed check keeps the old UF.
    if (!n.empty())
        pixpack::ValidarUF(n);
    UF_ = n;
}
void TPixRecebedor::SetCEP(const std::string& v) { CEP_ = pixpack::OnlyNumber(v); }
// 0 means unset; any other value must lie in 100..9999, so 99 and 10000 raise while 100 passes.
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
    // Items with an empty name are skipped. Name and value are encoded and the pairs are joined
    // with '&', so ("revisao","1") alone gives "revisao=1".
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
    // Clearing comes first, so "", "?" or blanks leave no parameters. The text is split on '&' and
    // each piece is decoded before Add: "?a=1&b=2" adds "a=1" and "b=2", and "a=1&&b=2" also adds
    // an empty item.
    Clear();
    std::string t = Trim(s);
    if (!t.empty() && t[0] == '?')
        t.erase(0, 1);
    if (t.empty())
        return;
    std::size_t ini = 0;
    while (true) {
        auto p = t.find('&', ini);
        // For the last piece p is npos and substr takes the rest; otherwise it takes the p - ini
        // characters before the '&'.
        Add(pixpack::DecodeURL(t.substr(ini, p == std::string::npos ? p : p - ini)));
        if (p == std::string::npos)
            break;
        ini = p + 1;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TPixCDLoc

TPixCDLoc::TPixCDLoc(std::string AName) : Name(std::move(AName)) {}

// Clears the PSP's back link so the PSP no longer reaches a destroyed client.
TPixCDLoc::~TPixCDLoc() {
    if (PSP_)
        PSP_->PixCD_ = nullptr;
}

// Keeps the pair one-to-one: this client's old PSP loses its back link, and the new PSP's previous
// client loses its PSP. Example: client A holds P and client B calls SetPSP(P), so A's PSP becomes
// null and P->PixCD_ becomes B. The change is logged while the old PSP is still attached.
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

// A log handler alone turns logging on at every level; without one, NivelLog must reach the asked
// level and a log file must be set.
bool TPixCDLoc::LogAtivo(int aNivelLog) const {
    return QuandoGravarLog || (NivelLog >= aNivelLog && !ArqLOG.empty());
}

const TSegredos& TPixCDLoc::SegredosProxy() const {
    // the password is a field the caller may write at any time: learnt (once) when it is seen changed
    SegredosProxy_.Definir("proxy", Proxy_.Pass);
    return SegredosProxy_;
}

std::string TPixCDLoc::TextoSeguro(const std::string& texto, std::size_t mostrar) const {
    // Masks against the PSP's secrets when a PSP is attached and always against the proxy
    // password.
    return TSegredos::Mascarar(texto, {PSP_ ? &PSP_->Segredos() : nullptr, &SegredosProxy()}, mostrar);
}

bool TPixCDLoc::ContemSegredo(const std::string& texto) const {
    return TSegredos::Contem(texto, {PSP_ ? &PSP_->Segredos() : nullptr, &SegredosProxy()});
}

void TPixCDLoc::RegistrarLog(const std::string& ALinha, int aNivelLog) {
    // Masking happens before GravarLog, so the handler and the file only ever see the masked line.
    if (LogAtivo(aNivelLog)) GravarLog(TextoSeguro(ALinha), aNivelLog);
}

void TPixCDLoc::RegistrarCorpo(const std::string& prefixo, const std::string& corpo, int aNivelLog) {
    if (LogAtivo(aNivelLog)) GravarLog(prefixo + TextoSeguro(corpo), aNivelLog);
}

// The handler runs first, and setting tratado stops the file write. Level and file are checked
// again because LogAtivo also passes when only a handler is set.
void TPixCDLoc::GravarLog(const std::string& linhaMascarada, int aNivelLog) {
    bool tratado = false;
    if (QuandoGravarLog)
        QuandoGravarLog(linhaMascarada, tratado);
    if (tratado || NivelLog < aNivelLog || ArqLOG.empty())
        return;
    // The log never stops the client: a file that does not take the line is told once, until it takes one
    // again.
    try {
        const std::string linha =
            rtl::Utf8ToWindows1252(rtl::FormatDateTime("dd/mm/yy hh:nn:ss:zzz", rtl::Now()) + " - " +
                                   linhaMascarada) +
            "\r\n";
        rtl::AppendToFile(ArqLOG, linha.data(), linha.size());
        // A successful write resets the last failure, so the next failure is printed again.
        FalhaLog_.clear();
    } catch (const rtl::EWriteError& e) {
        // A failure is printed to stderr only when its message differs from the previous one;
        // other exception kinds are dropped silently.
        if (e.Message != FalhaLog_) std::fprintf(stderr, "%s\n", e.Message.c_str());
        FalhaLog_ = e.Message;
    } catch (...) {
    }
}

void TPixCDLoc::ChecarRecebedor() {
    // FaltasRecebedor returns the text of what is missing for name and city; an empty text means
    // both are usable.
    const std::string erros = pixpack::FaltasRecebedor(Recebedor_.Nome(), Recebedor_.Cidade());
    if (!erros.empty())
        DispararExcecao(EPixException(erros));
}

// This overload uses the PSP's key, so without a PSP it raises before anything is logged.
std::string TPixCDLoc::GerarQRCodeEstatico(double Valor, const std::string& infoAdicional, const std::string& TxId) {
    if (!PSP_)
        DispararExcecao(EPixException(kSemPSP));
    return GerarQRCodeEstatico(PSP_->ChavePIX(), Valor, infoAdicional, TxId);
}

std::string TPixCDLoc::GerarQRCodeEstatico(const std::string& ChavePix, double Valor,
                                           const std::string& infoAdicional, const std::string& TxId) {
    RegistrarLog("GerarQRCodeEstatico( " + pixpack::FormatarValorLog(Valor) + ", " + ChavePix + ", " +
                 infoAdicional + ", " + TxId + " )");
    // Errors are collected first, so a single exception lists every problem, such as a missing
    // name and an invalid key together.
    std::string erros = pixpack::FaltasRecebedor(Recebedor_.Nome(), Recebedor_.Cidade());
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
    std::string r;
    // An EPixException from building the payload is re-raised through DispararExcecao; other
    // exception types propagate as they are.
    try {
        r = q.AsString();
    } catch (const EPixException& e) {
        DispararExcecao(e);
    }
    RegistrarLog("   " + r);
    return r;
}

// Valor 0 leaves TransactionAmount unset. Any non-zero value is written into the payload, but only
// a positive one shows in the log line.
std::string TPixCDLoc::GerarQRCodeDinamico(const std::string& Location, const std::string& TxID, double Valor) {
    RegistrarLog("GerarQRCodeDinamico( " + Location + (TxID.empty() ? "" : ", " + TxID) +
                 (Valor > 0 ? ", " + pixpack::FormatarValorLog(Valor) : "") + " )");
    // The recipient is checked before the Location, so with both missing the recipient error is
    // the one raised.
    ChecarRecebedor();
    if (Trim(Location).empty())
        DispararExcecao(EPixException("URL do QRCode dinâmico não informada"));
    pixpack::TPIXQRCodeDinamico q;
    q.MerchantName = Recebedor_.Nome();
    q.MerchantCity = Recebedor_.Cidade();
    q.PostalCode = Recebedor_.CEP();
    q.MerchantCategoryCode = Recebedor_.CodCategoriaComerciante();
    q.URL = Location;
    // A payload that carries a location writes "***" as its reference label: the transaction id only goes
    // to the log.
    if (Valor != 0)
        q.TransactionAmount = Valor;
    std::string r;
    try {
        r = q.AsString();
    } catch (const EPixException& e) {
        DispararExcecao(e);
    }
    RegistrarLog("   " + r);
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Endpoints

TPixEndPoint::TPixEndPoint(TPixCDPSP* AOwner) : PSP_(AOwner) {
    // A null owner raises before anything else; IsBacen is copied once, here, into Problema.
    if (!AOwner)
        throw EPixException(kSemPSP);
    Problema.IsBacen = AOwner->IsBacen;
}

// Both location objects take the PSP's IsBacen at construction.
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
    // The level is checked before the log text is built; RegistrarLog would filter it anyway.
    if (PSP_->NivelLog() >= 2)
        PSP_->RegistrarLog("CriarLocation( " + TxId + " )", 2);
    // Braces are removed to see whether the request has any member: "{}" or "{ }" leaves nothing,
    // and the body becomes {"tipoCob" : "cob"}.
    std::string corpo = Trim(LocSolicitada.AsJSON());
    std::string miolo;
    for (char c : corpo)
        if (c != '{' && c != '}')
            miolo += c;
    if (Trim(miolo).empty())
        corpo = "{\"tipoCob\" : \"cob\"}";
    // PrepararHTTP runs before the document and mime type are set, because it clears Http.
    PSP_->PrepararHTTP();
    PSP_->PrepararCorpo("POST", EndPoint, corpo);
    PSP_->Http.Document = rtl::Utf8ToWindows1252(corpo);
    PSP_->Http.MimeType = "application/json";
    // Clear empties LocSolicitada, LocCompleta and CopiaECola after the body is already in
    // Http.Document, so the request still goes out but the caller's request object is consumed.
    Clear();
    std::string resposta;
    int codigo = 0;
    PSP_->AcessarEndPoint("POST", EndPoint, resposta, codigo);
    if (codigo != 201) {
        PSP_->TratarRetornoComErro(codigo, resposta, Problema);
        return false;
    }
    PSP_->Mascarando([&] { LocCompleta.SetAsJSON(resposta); });
    // No id was asked for, so the id comparison is skipped; only repeated members and secrets are
    // checked.
    ConferirResposta(*PSP_, LocCompleta, "");
    TPixCDLoc* cli = PSP_->PixCD();
    // The copy-and-paste payload is built only when the reply has a location and the client has a
    // recipient name and city. A build failure leaves CopiaECola empty, and the call still returns
    // true.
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
    // An empty id returns false with no request sent and without clearing earlier results.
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
    PSP_->Mascarando([&] { LocCompleta.SetAsJSON(resposta); });
    // The asked id is compared as a number when it parses as one, so "007" matches a reply id of
    // 7.
    ConferirResposta(*PSP_, LocCompleta, idLocation);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Replies about one charge or location

std::string TextoMostrado(const TPixCDPSP& psp, const std::string& s) {
    return psp.TextoSeguro(s, kTextoMostrado);
}
std::string TextoMostrado(const TPixCDLoc& cli, const std::string& s) {
    return cli.TextoSeguro(s, kTextoMostrado);
}

// ("Cobrança", "abc", "x") gives "Cobrança abc: resposta inválida do PSP (x)".
std::string RespostaInvalida(const std::string& objeto, const std::string& id, const std::string& motivo) {
    return objeto + " " + id + ": resposta inválida do PSP (" + motivo + ")";
}

std::string RespostaInvalida(const std::string& txid, const std::string& motivo) {
    return RespostaInvalida("Cobrança", txid, motivo);
}

namespace {

// What the reply check reads of a reply about one charge or location.
struct TRespostaLida {
    // Lowercase here, because the reasons embed it in a sentence.
    const char* objeto;          // "cobrança" or "location", as the reasons name it
    std::string pedido, nomeado; // the id asked and the one the reply names, alike written; empty: none
    // The reference points into the reply object, so a TRespostaLida must not outlive the reply it
    // was read from.
    const std::string& repetido;
    // These pointers also point into the reply; each text is searched for the client's secrets.
    std::array<std::pair<const char*, const std::string*>, 2> entregues; // members handed on as they are
};

// The first reason found wins: a repeated member first, then an id mismatch (only when both ids
// are present), then a secret in a handed-on member. An empty result means the reply passed.
std::string Motivo(const TPixCDPSP& psp, const TRespostaLida& r) {
    if (!r.repetido.empty()) return "o membro \"" + TextoMostrado(psp, r.repetido) + "\" aparece duas vezes";
    if (!r.nomeado.empty() && !r.pedido.empty() && r.nomeado != r.pedido)
        return std::string("a resposta é da ") + r.objeto + " " + TextoMostrado(psp, r.nomeado);
    for (const auto& [nome, texto] : r.entregues)
        if (psp.ContemSegredo(*texto))
            return std::string("o membro \"") + nome + "\" contém um segredo do cliente";
    return {};
}

TRespostaLida Lida(const pixpack::TPIXCobCompleta& c, const std::string& txid) {
    return {"cobrança",
            Trim(txid),
            Trim(c.txId),
            c.repetido,
            {{{"loc.location", &c.locLocation}, {"pixCopiaECola", &c.pixCopiaECola}}}};
}

// Numeric ids are compared in canonical form, so "0042" becomes "42", and a reply id of 0 counts
// as no id, which skips the mismatch check.
TRespostaLida Lida(const pixpack::TPIXLocationCompleta& l, const std::string& id) {
    int64_t n = 0;
    const std::string pedido = Trim(id);
    return {"location",
            rtl::TryStrToInt64(pedido, n) ? std::to_string(n) : pedido,
            l.id != 0 ? std::to_string(l.id) : std::string(),
            l.repetido,
            {{{"location", &l.location}, {"txid", &l.txId}}}};
}

// Payments are checked in order and the first failure is reported, numbered from 1. Each must be
// an object with a written, readable and non-zero value. The sum is guarded as centavos >
// INT64_MAX - soma, which cannot overflow because soma stays ≥ 0. Payments of 1050 and 250 give a
// total of 1300, which is written only on success.
template <class Quem>
std::string Pagamentos(const pixpack::TPIXCobCompleta& c, const Quem& quem, int64_t* total) {
    int64_t soma = 0;
    for (std::size_t i = 0; i < c.pix.size(); ++i) {
        const auto& p = c.pix[i];
        const std::string qual = "o pagamento " + std::to_string(i + 1) + " da lista \"pix\"";
        if (!p.objeto) return qual + " não é um objeto";
        if (rtl::Trim(p.valorEscrito).empty()) return qual + " não informa o valor";
        if (p.centavos < 0)
            return qual + " tem o valor ilegível \"" + TextoMostrado(quem, p.valorEscrito) + "\"";
        if (p.centavos == 0) return qual + " tem o valor zero";
        if (p.centavos > INT64_MAX - soma) return "a soma dos valores da lista \"pix\" não cabe em 64 bits";
        soma += p.centavos;
    }
    if (total) *total = soma;
    return {};
}

} // namespace

std::string MotivoPagamentos(const pixpack::TPIXCobCompleta& c, const TPixCDPSP& psp, int64_t* total) {
    return Pagamentos(c, psp, total);
}
std::string MotivoPagamentos(const pixpack::TPIXCobCompleta& c, const TPixCDLoc& cli, int64_t* total) {
    return Pagamentos(c, cli, total);
}

std::string MotivoRespostaInvalida(const pixpack::TPIXCobCompleta& c, const std::string& txid,
                                   const TPixCDPSP& psp) {
    // For a charge, the id, duplicate and secret checks come before the payment checks; a location
    // has no payment check.
    if (std::string m = Motivo(psp, Lida(c, txid)); !m.empty()) return m;
    return MotivoPagamentos(c, psp);
}

std::string MotivoRespostaInvalida(const pixpack::TPIXLocationCompleta& l, const std::string& id,
                                   const TPixCDPSP& psp) {
    return Motivo(psp, Lida(l, id));
}

void ConferirResposta(TPixCDPSP& psp, pixpack::TPIXCobCompleta& c, const std::string& txid) {
    if (const std::string motivo = MotivoRespostaInvalida(c, txid, psp); !motivo.empty()) {
        // The reply is cleared before raising, so the caller never keeps a rejected charge.
        c.Clear();
        psp.DispararExcecao(EPixException(RespostaInvalida(Trim(txid), motivo)));
    }
}

void ConferirResposta(TPixCDPSP& psp, pixpack::TPIXLocationCompleta& l, const std::string& id) {
    if (const std::string motivo = MotivoRespostaInvalida(l, id, psp); !motivo.empty()) {
        l.Clear();
        // An empty id comes from CriarLocation, and the message names it "nova".
        psp.DispararExcecao(
            EPixException(RespostaInvalida("Location", id.empty() ? std::string("nova") : id, motivo)));
    }
}

// ---------------------------------------------------------------------------------------------------------
// TPixCDPSP

TPixCDPSP::TPixCDPSP(std::string AName) : Name(std::move(AName)) { epLoc = std::make_unique<TPixEndPointLoc>(this); }

// The removal is logged through the client while the link still exists, and then the client's PSP
// is cleared.
TPixCDPSP::~TPixCDPSP() {
    if (PixCD_) {
        PixCD_->RegistrarLog("Removendo PSP: " + PixCD_->PSPClasse_ + ", Nome: " + Name);
        PixCD_->PSP_ = nullptr;
    }
}

// The link change is delegated to the client's SetPSP, so one routine keeps both sides consistent;
// passing null detaches the current client.
void TPixCDPSP::SetPixCD(TPixCDLoc* c) {
    if (c == PixCD_)
        return;
    if (c)
        c->SetPSP(this);
    else if (PixCD_)
        PixCD_->SetPSP(nullptr);
}

// The same value returns early, even if it would be invalid. The type is detected on the untrimmed
// value but the trimmed one is stored, and an invalid key raises and keeps the old key.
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

void TPixCDPSP::RegistrarCorpo(const std::string& prefixo, const std::string& corpo, int Nivel) {
    if (PixCD_) PixCD_->RegistrarCorpo(prefixo, corpo, Nivel);
}

std::string TPixCDPSP::TextoSeguro(const std::string& texto, std::size_t mostrar) const {
    // Without a client, only the PSP's own secrets are masked; the proxy password is not.
    return PixCD_ ? PixCD_->TextoSeguro(texto, mostrar) : Segredos_.Mascarar(texto, mostrar);
}

bool TPixCDPSP::ContemSegredo(const std::string& texto) const {
    return PixCD_ ? PixCD_->ContemSegredo(texto) : Segredos_.Contem(texto);
}

void TPixCDPSP::MascararProblema(pixpack::TPIXProblema& Problema) const {
    for (std::string* t : {&Problema.type, &Problema.title, &Problema.detail, &Problema.correlationId})
        *t = TextoSeguro(*t);
    for (auto& v : Problema.violacoes)
        for (std::string* t : {&v.razao, &v.propriedade, &v.valor})
            *t = TextoSeguro(*t);
}

void TPixCDPSP::DefinirToken(const std::string& v) {
    fpToken = v;
    Segredos_.Definir("token", v);
}

void TPixCDPSP::DefinirRefreshToken(const std::string& v) {
    fpRefreshToken = v;
    Segredos_.Definir("refresh_token", v);
}

void TPixCDPSP::LembrarSegredo(const std::string& s) {
    Segredos_.Lembrar(s);
}

void TPixCDPSP::DefinirSegredo(const std::string& nome, const std::vector<std::string>& valores) {
    Segredos_.Definir(nome, valores);
}

// Without a client, the level is 1.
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
    if (!PixCD_)
        return;
    // The response size limit is set even when TimeOut is 0 or negative; a limit of 0 or less
    // falls back to kTamanhoMaximoResposta.
    Http.MaxResponseSize = PixCD_->TamanhoMaximoResposta > 0 ? PixCD_->TamanhoMaximoResposta
                                                               : pixpack::kTamanhoMaximoResposta;
    if (PixCD_->TimeOut <= 0) // zero or negative: the HTTP client's own (finite) time-outs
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
    // The header is put first. TransmitirHttp saves Http.Headers after this point, so every
    // redirect sends the token again.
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

// The order is client check, then authentication (which may call handlers and set the token), then
// clearing, so nothing a request left in Http or the parameter lists carries over.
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

// Returns the name at position s in this list of 12 names.
std::string TPixCDPSP::NomeEscopo(TPSPScope s) {
    static constexpr const char* kNomes[] = {"cob.write",      "cob.read",      "cobv.write",
                                             "cobv.read",      "lotecobv.write", "lotecobv.read",
                                             "pix.write",      "pix.read",      "webhook.write",
                                             "webhook.read",   "payloadlocation.write", "payloadlocation.read"};
    return kNomes[s];
}

// The whole body sits in a function try block: any rtl::Exception from the steps below is rethrown
// as the same object with its Message masked.
bool TPixCDPSP::AcessarEndPoint(const std::string& Method, const std::string& EndPoint, std::string& Resposta,
                                int& ResultCode) try {
    RegistrarLog("AcessarEndPoint( " + Method + ", " + EndPoint + " )", 2);
    ConfigurarAutenticacao(Method, EndPoint);
    std::string url = CalcularURLEndPoint(Method, EndPoint);
    std::string metodo = Method;
    TPixEndPoint* ep = epLoc.get();
    if (QuandoAcessarEndPoint) {
        // Snapshots are taken so changes made by the hook can be logged. The body is compared
        // through Http.Document, because the hook may edit Http directly.
        const std::string url0 = url, metodo0 = metodo, corpo0 = Http.Document;
        QuandoAcessarEndPoint(ep, url, metodo);
        if (url != url0)
            RegistrarLog("  URL modificada: " + url0 + " -> " + url, 3);
        if (metodo != metodo0)
            RegistrarLog("  Method modificado: " + metodo0 + " -> " + metodo, 3);
        if (Http.Document != corpo0 && LogAtivo(3)) {
            if (NivelLog() >= 4)
                RegistrarCorpo("  Body Original:\n", corpo0, 3);
            else
                RegistrarLog("  Body Modificado", 3);
        }
    }
    // The method and URL sent are the ones the hook may have changed.
    bool ok = TransmitirHttp(metodo, url, Resposta, ResultCode);
    if (QuandoReceberRespostaEndPoint) {
        const int codigo0 = ResultCode;
        const std::string resp0 = Resposta;
        QuandoReceberRespostaEndPoint(ep, url, metodo, ResultCode, Resposta);
        if (ResultCode != codigo0)
            RegistrarLog("  ResultCode modificado: " + std::to_string(codigo0) + " -> " + std::to_string(ResultCode), 3);
        if (Resposta != resp0 && LogAtivo(3)) {
            if (NivelLog() >= 4)
                RegistrarCorpo("  RespostaHttp Original:\n", resp0, 3);
            else
                RegistrarLog("  RespostaHTTP Modificada:", 3);
        }
    }
    RegistrarLog("  ResultCode:" + std::to_string(ResultCode), 2);
    if (LogAtivo(3)) RegistrarCorpo("  RespostaHttp: ", Resposta, 3);
    return ok;
} catch (rtl::Exception& e) {
    // an error of any layer below goes on to the caller with its message masked
    e.Message = TextoSeguro(e.Message);
    throw;
}

// At level 3 the request headers and body are logged. At level 4 the TLS items are added: PFX and
// key masked, the certificate only named, and file paths shown.
void TPixCDPSP::LogRequisicao() {
    if (!LogAtivo(3))
        return;
    RegistrarLog("  Req.Headers:\n" + CabecalhosParaLog(Http.Headers), 3);
    RegistrarCorpo("  Req.Body:\n", Http.Document, 3);
    if (LogAtivo(4)) {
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

// Proxy, time-outs and headers are set on every send, including each redirect, because
// TransmitirHttp clears Http between sends.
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
        if (Http.Document != corpo0 && LogAtivo(3)) {
            if (NivelLog() >= 4)
                RegistrarCorpo("  Body Original:\n", corpo0, 3);
            else
                RegistrarLog("  Body Modificado", 3);
        }
    }
    LogRequisicao();
    // The output is cleared so a response body is not appended to the previous one.
    Http.OutputStream.clear();
    bool ok = Http.HTTPMethod(Method, URL);
    RegistrarLog("  ResultCode: " + std::to_string(Http.ResultCode) + " - " + Http.ResultString, 2);
    if (LogAtivo(4)) {
        RegistrarLog("  Sock.LastError: " + Http.LastError, 4);
        RegistrarLog("  Resp.Headers:\n" + CabecalhosParaLog(Http.ResponseHeaders), 4);
    }
    return ok;
}

namespace {
// The target of a redirect, read from its Location value against the current URL: an absolute URL (or
// "//host..." in the current scheme, or "www..." over https) replaces it; a path beginning with a single
// "/" replaces the current path; anything else is appended after the current path's last "/".
std::string AlvoRedirecionamento(const std::string& atual, std::string alvo) {
    if (auto p = alvo.find(';'); p != std::string::npos)
        alvo.erase(p);
    alvo = Trim(alvo);
    const std::string la = rtl::LowerCase(alvo);
    const auto fimEsquema = atual.find("://");
    const std::string esquema = fimEsquema == std::string::npos ? std::string("https") : atual.substr(0, fimEsquema);
    if (alvo.rfind("//", 0) == 0)
        return esquema + ":" + alvo;
    if (la.rfind("http://", 0) == 0 || la.rfind("https://", 0) == 0 || la.rfind("ftp://", 0) == 0)
        return alvo;
    if (la.rfind("www.", 0) == 0)
        return "https://" + alvo;
    // When the current URL has no scheme, a "/path" target falls through to the relative rule.
    if (!alvo.empty() && alvo[0] == '/' && fimEsquema != std::string::npos) {
        const auto fimAutoridade = atual.find_first_of("/?#", fimEsquema + 3);
        return atual.substr(0, fimAutoridade) + alvo;
    }
    auto q = atual.find_first_of("?#");
    const std::string semQuery = q == std::string::npos ? atual : atual.substr(0, q);
    return semQuery.substr(0, semQuery.rfind('/') + 1) + alvo;
}
} // namespace

bool TPixCDPSP::TransmitirHttp(const std::string& Method, const std::string& URL, std::string& Resposta,
                               int& ResultCode) {
    ChecarPixCD();
    RegistrarLog("TransmitirHttp( " + Method + ", " + URL + " )", 2);
    // Headers, body and mime type are saved because each redirect re-sends after Http.Clear.
    std::string url = URL, metodo = Method;
    std::vector<std::string> headers = Http.Headers;
    const std::string corpo = Http.Document, mime = Http.MimeType;

    bool ok = EnviarUmaVez(metodo, url);
    int redirecoes = 0;
    // The count is checked before the increment, so up to 11 redirects are followed; after that,
    // or for other codes such as 308, the 3xx answer is returned as it is.
    while (ok && redirecoes <= 10 &&
           (Http.ResultCode == 301 || Http.ResultCode == 302 || Http.ResultCode == 303 || Http.ResultCode == 307)) {
        ++redirecoes;
        RegistrarLog("  Redirect: " + std::to_string(redirecoes), 3);
        const std::string alvo = AlvoRedirecionamento(url, Http.ResponseHeader("Location"));
        // The request carries the token, the client secret, the sandbox token and the client certificate:
        // it goes again only to the same origin, over https.
        const pixpack::TOrigemURL de = pixpack::OrigemURL(url), para = pixpack::OrigemURL(alvo);
        // The chain stops unless the target is https and has the same origin as the current URL.
        // The transport error is set and ok becomes false, so callers report it as a failed
        // transfer.
        if (para.esquema != "https" || !(de == para)) {
            const std::string motivo = "Redirecionamento não seguido: " + alvo + " não é da origem https de " + url;
            RegistrarLog("  " + motivo, 2);
            Http.Clear();
            Http.LastError = motivo;
            ok = false;
            break;
        }
        url = alvo;
        const int codigo = Http.ResultCode;
        Http.Clear();
        Http.Headers = headers;
        Http.Document = corpo;
        Http.MimeType = mime;
        // A 303 always becomes GET; a 301 or 302 turns only POST into GET; a 307 keeps the method.
        // The saved body is restored in every case.
        if (codigo == 303)
            metodo = "GET";
        else if ((codigo == 301 || codigo == 302) && rtl::SameText(metodo, "POST"))
            metodo = "GET";
        ok = EnviarUmaVez(metodo, url);
    }
    std::string corpoResp = Http.OutputStream;
    const std::string enc = rtl::LowerCase(Http.ResponseHeader("Content-Encoding"));
    // Decompression runs only after a successful send and is limited to MaxResponseSize. On
    // failure the code is set to 0 with LastError filled, so ErroTransporte and MensagemErroHttp
    // report it as a transport failure.
    if (ok && (enc.find("gzip") != std::string::npos || enc.find("compress") != std::string::npos ||
               enc.find("deflate") != std::string::npos)) {
        RegistrarLog("    Decompress Content", 3);
        try {
            corpoResp = pixpack::DecompressBody(corpoResp, Http.MaxResponseSize);
        } catch (const EPixException& e) {
            // too large once inflated: the call fails as a transfer beyond the limit does
            RegistrarLog("  " + e.Message, 2);
            Http.LastError = e.Message;
            Http.ResultCode = 0;
            Http.OutputStream.clear();
            corpoResp.clear();
            ok = false;
        }
    }
    if (LogAtivo(3)) RegistrarCorpo("Resp.Body:\n", corpoResp, 3);
    ResultCode = Http.ResultCode;
    if (QuandoReceberRespostaHttp) {
        const int codigo0 = ResultCode;
        const std::string resp0 = corpoResp;
        QuandoReceberRespostaHttp(url, metodo, Http.ResponseHeaders, ResultCode, corpoResp);
        if (ResultCode != codigo0)
            RegistrarLog("  ResultCode modificado: " + std::to_string(codigo0) + " -> " + std::to_string(ResultCode), 3);
        if (corpoResp != resp0 && LogAtivo(3)) {
            if (NivelLog() >= 4)
                RegistrarCorpo("  RespostaHttp Original:\n", resp0, 3);
            else
                RegistrarLog("  RespostaHTTP Modificada:", 3);
        }
    }
    Resposta = corpoResp;
    // Kept so PreencherProblemaPadrao can use the last body as detail.
    RespostaHttp_ = corpoResp;
    Http.Headers = headers; // the next send builds its own
    return ok;
}

// There is a transport error only when no HTTP code came back; a 500 gives an empty text even if
// LastError is set.
std::string TPixCDPSP::ErroTransporte() const { return Http.ResultCode == 0 ? Http.LastError : std::string(); }

std::string TPixCDPSP::MensagemErroHttp(int ResultCode, const std::string& Method, const std::string& URL) const {
    // TLS material that does not open (no request made), or that the PSP refused in the handshake: its
    // text says all
    if (ResultCode == 0 && Http.CredentialError) return ErroTransporte();
    std::string m = rtl::Format("Erro HTTP: %d, Metodo: %s, URL: %s", {ResultCode, Method, URL});
    if (const std::string t = ErroTransporte(); ResultCode == 0 && !t.empty())
        m += " - " + t;
    return m;
}

void TPixCDPSP::TratarRetornoComErro(int ResultCode, const std::string& Resposta, pixpack::TPIXProblema& Problema) {
    RegistrarLog("TratarRetornoComErro( " + std::to_string(ResultCode) + " )", 3);
    // A 401 forces a fresh authentication at the next PrepararHTTP.
    if (ResultCode == 401)
        Autenticado = false;
    Problema.Clear();
    const std::string r = Trim(Resposta);
    if (!r.empty()) {
        try {
            Problema.SetAsJSON(pixpack::TextoUtf8(r));
            // DaAPI holds only when the JSON's status equals the HTTP code and it has a title or a
            // type. An unreadable body clears Problema and the defaults below fill it.
            Problema.DaAPI = Problema.status == ResultCode && !(Problema.title.empty() && Problema.type.empty());
        } catch (const std::exception&) {
            Problema.Clear();
        }
    }
    // When the body is empty or has no detail, the status comes from the code, the detail becomes
    // the raw body, and the title is filled by PreencherProblemaPadrao.
    if (r.empty() || Problema.detail.empty()) {
        if (Problema.status == 0)
            Problema.status = ResultCode;
        if (Problema.detail.empty())
            Problema.detail = pixpack::TextoUtf8(Resposta); // as a JSON body is read: in UTF-8
        PreencherProblemaPadrao(Problema);
    }
    // what the PSP said goes on to the caller (error texts, the error window): never with a secret in it
    MascararProblema(Problema);
}

// The title is the transport text when there was no exchange, otherwise the HTTP status text. With
// a credential error the title stays empty so the transport text in detail stands alone. The
// detail is the transport text, otherwise the last body.
void TPixCDPSP::PreencherProblemaPadrao(pixpack::TPIXProblema& Problema) {
    if (Problema.status == 0)
        Problema.status = Http.ResultCode;
    // No HTTP exchange (refused connection, TLS failure, time-out, truncated or oversized transfer,
    // redirect not followed): the transport's own reason; TLS material that does not open, or that the PSP
    // refused in the handshake, its text alone.
    const std::string transporte = ErroTransporte();
    if (Problema.title.empty() && !Http.CredentialError)
        Problema.title = transporte.empty() ? Http.ResultString : std::string("Erro de comunicação com o PSP");
    if (Problema.detail.empty())
        Problema.detail = transporte.empty() ? RespostaHttp_ : transporte;
}

void TPixCDPSP::Clear() {
    Http.Clear();
    URLQueryParams.Clear();
    epLoc->Clear();
}

void TPixCDPSP::Autenticar() { Autenticado = true; }

// A ValidadeToken of 0 means no known expiry, so no renewal is done.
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

// The handler may supply a token, but both token and expiry are needed to use it; otherwise
// Autenticar runs. The expiry check comes last, so a supplied token that has already expired is
// renewed at once.
void TPixCDPSP::VerificarAutenticacao() {
    if (!Autenticado && OnAntesAutenticar) {
        std::string token;
        rtl::TDateTime validade = 0;
        OnAntesAutenticar(token, validade);
        if (!token.empty() && validade != 0) {
            DefinirToken(token);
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

// Returns false when the value is unchanged, found by encrypting v with the stored key and
// comparing. A change gets a new key from the time of day and is stored encrypted. Ler applies
// StrCrypt with the same key to read it back.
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
    // A new client id or secret drops authentication and refreshes the masked secrets; a new PFX
    // password only refreshes the secrets.
    if (Gravar(ClientID_, v)) {
        Autenticado = false;
        AprenderCredenciais();
    }
}
std::string TPSPCertificate::ClientSecret() const { return Ler(ClientSecret_); }
void TPSPCertificate::SetClientSecret(const std::string& v) {
    if (Gravar(ClientSecret_, v)) {
        Autenticado = false;
        AprenderCredenciais();
    }
}
std::string TPSPCertificate::SenhaPFX() const { return Ler(SenhaPFX_); }
void TPSPCertificate::SetSenhaPFX(const std::string& v) {
    if (Gravar(SenhaPFX_, v)) AprenderCredenciais();
}

// File and inline content exclude each other: setting one clears the other.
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

// Registers the client secret, the PFX password, and two Base64 forms of "id:secret" (plain and
// URL-encoded) so Basic credentials are masked in logs. An empty secret registers no Basic forms.
void TPSPCertificate::AprenderCredenciais() {
    const std::string id = ClientID(), segredo = ClientSecret();
    DefinirSegredo("client_secret", {segredo});
    DefinirSegredo("senha_pfx", {SenhaPFX()});
    DefinirSegredo("basic", segredo.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{
                                                  pixpack::EncodeBase64(id + ":" + segredo),
                                                  pixpack::EncodeBase64(pixpack::EncodeURLElement(id) + ":" +
                                                                        pixpack::EncodeURLElement(segredo))});
}

bool TPSPCertificate::IncluirPFX(const std::string&, const std::string&) { return !PFX_.empty() || !ArqPFX_.empty(); }
bool TPSPCertificate::IncluirCertificado(const std::string&, const std::string&) {
    return !Certificado_.empty() || !ArqCertificado_.empty();
}
bool TPSPCertificate::IncluirChavePrivada(const std::string&, const std::string&) {
    return !ChavePrivada_.empty() || !ArqChavePrivada_.empty();
}

// A PFX takes precedence, and with one present no separate certificate or key is set. Inline
// content is preferred over a file, the DER flag is set when the content is not PEM, and the
// password goes with the PFX or the private key.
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
            Http.Certificate = Certificado_;
            Http.CertificateDER = !pixpack::EhPEM(Certificado_);
        } else
            Http.CertificateFile = ArqCertificado_;
    }
    if (IncluirChavePrivada(Method, AURL)) {
        if (!ChavePrivada_.empty()) {
            Http.PrivateKey = ChavePrivada_;
            Http.PrivateKeyDER = !pixpack::EhPEM(ChavePrivada_);
        } else
            Http.PrivateKeyFile = ArqChavePrivada_;
        if (!senha.empty())
            Http.KeyPassword = senha;
    }
}

} // namespace pix

// The unit registers the HTTP layer's initialise and finalise routines.
RTL_UNIT(PixCDLoc, pixpack::InicializarHttp, pixpack::FinalizarHttp);
