#pragma once
// The module's client for the payload-location service of a PIX payment-service provider (PSP): the client
// (environment, receiver, proxy, time-out, log, BR Code payloads), the abstract PSP (HTTP transport,
// authentication state, URL building, events, error replies), the PSP with client credentials and TLS
// client certificate, and the payload-location endpoint every PSP owns.
#include "pix/PixSegredos.h"
#include "platform/pixpack/PixBRCode.h"
#include "platform/pixpack/PixHttp.h"
#include "platform/pixpack/PixSchemas.h"
#include "platform/pixpack/PixUtil.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Units.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pix {

using pixpack::EPixException;
using pixpack::EPixHttpException;
using pixpack::EPSPException;
using pixpack::TPIXTipoChave;

enum TPixCDAmbienteLoc { ambTeste, ambProducao, ambPreProducao };
enum TPIXAPIVersion { ver262 };

enum TPSPScope {
    scCobWrite,
    scCobRead,
    scCobVWrite,
    scCobVRead,
    scLoteCobVWrite,
    scLoteCobVRead,
    scPixWrite,
    scPixRead,
    scWebhookWrite,
    scWebhookRead,
    scPayloadLocationWrite,
    scPayloadLocationRead
};
using TPSPScopes = uint32_t; // one bit per TPSPScope
constexpr TPSPScopes ScopeBit(TPSPScope s) { return TPSPScopes{1} << s; }

class TPixCDLoc;
class TPixCDPSP;

// Receiver of the payments, as written into BR Code payloads.
class TPixRecebedor {
public:
    const std::string& Nome() const { return Nome_; }
    void SetNome(const std::string& v); // as the BR Code writes it: printable ASCII, trimmed, 25 bytes
    const std::string& Cidade() const { return Cidade_; }
    void SetCidade(const std::string& v); // the same, 15 bytes
    const std::string& UF() const { return UF_; }
    void SetUF(const std::string& v);      // trimmed; a non-empty value must be a state code
    const std::string& CEP() const { return CEP_; }
    void SetCEP(const std::string& v);     // digits only
    int CodCategoriaComerciante() const { return MCC_; }
    void SetCodCategoriaComerciante(int v); // 0 or 100..9999, else "MCC fora da Faixa, 0100-9999"
    void Clear();                          // UF stays
    void Assign(const TPixRecebedor& o);   // Nome, Cidade, CEP, category

private:
    std::string Nome_, Cidade_, UF_, CEP_;
    int MCC_ = 0;
};

struct TPixDadosAutomacao {
    std::string NomeSoftwareHouse, CNPJSoftwareHouse, NomeAplicacao, VersaoAplicacao;
    void Clear() { *this = TPixDadosAutomacao{}; }
    void Assign(const TPixDadosAutomacao& o) { *this = o; }
};

struct THttpProxy {
    std::string Host, Port, User, Pass;
    void Clear() { *this = THttpProxy{}; }
    void Assign(const THttpProxy& o) { *this = o; }
};

// URL query parameters: name=value lines.
class TQueryParams : public rtl::TStringList {
public:
    std::string AsURL() const;           // name=value pairs URL-encoded, joined with '&'
    void SetAsURL(const std::string& s); // one leading '?' dropped, decoded, split at '&'
};

// ---------------------------------------------------------------------------------------------------------

class TPixCDLoc {
public:
    explicit TPixCDLoc(std::string Name = "PixCDLoc");
    virtual ~TPixCDLoc();
    TPixCDLoc(const TPixCDLoc&) = delete;
    TPixCDLoc& operator=(const TPixCDLoc&) = delete;

    std::string Name;
    TPixRecebedor& Recebedor() { return Recebedor_; }
    void SetRecebedor(const TPixRecebedor& r) { Recebedor_.Assign(r); }
    TPixDadosAutomacao& DadosAutomacao() { return DadosAutomacao_; }
    void SetDadosAutomacao(const TPixDadosAutomacao& d) { DadosAutomacao_.Assign(d); }
    THttpProxy& Proxy() { return Proxy_; }
    void SetProxy(const THttpProxy& p) { Proxy_.Assign(p); }
    int TimeOut = 90000; // milliseconds; zero or negative leaves the HTTP client's own (finite) time-outs
    // Largest reply taken in, before and after decompression; beyond it the call fails. Zero or negative
    // means the default.
    std::size_t TamanhoMaximoResposta = pixpack::kTamanhoMaximoResposta;
    TPixCDAmbienteLoc Ambiente = ambTeste;
    std::string ArqLOG;
    uint8_t NivelLog = 1;
    // Sees every log line first; setting the flag keeps the line out of the file.
    std::function<void(const std::string& Linha, bool& Tratado)> QuandoGravarLog;

    TPixCDPSP* PSP() const { return PSP_; }
    void SetPSP(TPixCDPSP* psp);

    // The line goes to QuandoGravarLog, then (unless handled) to the file ArqLOG when NivelLog reaches
    // aNivelLog; both see it masked (TextoSeguro), whatever the PSP echoed. The file unit appends it to the
    // file (rtl::AppendToFile: a regular file only, never through a symbolic link, made with mode 0600).
    // A line the file does not take never stops the client: the failure is told on the standard error
    // stream, naming the file and why, once until the file takes a line again.
    void RegistrarLog(const std::string& ALinha, int aNivelLog = 1);
    // A request or reply body logged as RegistrarLog logs a line: prefixo (the client's own words) and the
    // body masked (TextoSeguro: a JSON document stays one). Masked only when the line would be seen.
    void RegistrarCorpo(const std::string& prefixo, const std::string& corpo, int aNivelLog);
    // Whether a line of that level would be seen by anyone: lines that cost work are built only then.
    bool LogAtivo(int aNivelLog) const;

    std::string GerarQRCodeEstatico(double Valor, const std::string& infoAdicional = {},
                                    const std::string& TxId = {});
    std::string GerarQRCodeEstatico(const std::string& ChavePix, double Valor, const std::string& infoAdicional,
                                    const std::string& TxId);
    std::string GerarQRCodeDinamico(const std::string& Location, const std::string& TxID = {}, double Valor = 0);

    // A text as it leaves the client (a log line, an exception's message, a problem's texts, a reply
    // handed to the caller), masked by the one entry (TSegredos::Mascarar) with the secrets the PSP holds
    // and the proxy password, and cut to mostrar characters after that.
    std::string TextoSeguro(const std::string& texto, std::size_t mostrar = kTextoInteiro) const;
    // Whether one of those secrets stands in texto (TSegredos::Contem).
    bool ContemSegredo(const std::string& texto) const;
    // Logs the exception at level 1 and throws it, its message masked (TextoSeguro).
    template <class E> [[noreturn]] void DispararExcecao(const E& e) {
        E c(e);
        c.Message = TextoSeguro(e.Message);
        RegistrarLog(std::string(c.ClassName()) + ": " + c.Message);
        throw c;
    }

private:
    friend class TPixCDPSP;
    void ChecarRecebedor();
    void GravarLog(const std::string& linhaMascarada, int aNivelLog);
    const TSegredos& SegredosProxy() const; // the proxy password, learnt when it changed
    TPixRecebedor Recebedor_;
    TPixDadosAutomacao DadosAutomacao_;
    THttpProxy Proxy_;
    TPixCDPSP* PSP_ = nullptr;
    std::string PSPClasse_; // class name of the linked PSP, for the log line of its destruction
    mutable TSegredos SegredosProxy_;
    std::string FalhaLog_; // the log file's failure told last
};

// ---------------------------------------------------------------------------------------------------------

class TPixEndPoint {
public:
    explicit TPixEndPoint(TPixCDPSP* AOwner);
    virtual ~TPixEndPoint() = default;
    pixpack::TPIXProblema Problema;
    std::string EndPoint;
    virtual void Clear() { Problema.Clear(); }

protected:
    TPixCDPSP* PSP_;
};

class TPixEndPointLoc : public TPixEndPoint {
public:
    explicit TPixEndPointLoc(TPixCDPSP* AOwner);
    pixpack::TPIXLocationCobSolicitada LocSolicitada;
    pixpack::TPIXLocationCompleta LocCompleta;
    std::string CopiaECola;
    void Clear() override;
    // POST "/loc"; True on 201. TxId only goes to the log.
    bool CriarLocation(const std::string& TxId);
    // GET "/loc/<id>"; True on 200. An empty id sends nothing and answers False.
    bool ConsultarLocation(const std::string& idLocation);
    // Both refuse a reply that is no answer about the location asked for (ConferirResposta).
};

// ---------------------------------------------------------------------------------------------------------

class TPixCDPSP {
public:
    explicit TPixCDPSP(std::string Name = "PSP");
    virtual ~TPixCDPSP();
    TPixCDPSP(const TPixCDPSP&) = delete;
    TPixCDPSP& operator=(const TPixCDPSP&) = delete;

    virtual const char* ClassName() const { return "TPixCDPSP"; }
    std::string Name;

    TPixCDLoc* PixCD() const { return PixCD_; }
    void SetPixCD(TPixCDLoc* c);
    const std::string& ChavePIX() const { return ChavePIX_; }
    void SetChavePIX(const std::string& v); // detects the type; none raises "Chave Inválida: %s"
    TPIXTipoChave TipoChave() const { return TipoChave_; }
    TPSPScopes Scopes = ScopeBit(scCobWrite) | ScopeBit(scCobRead) | ScopeBit(scPixWrite) | ScopeBit(scPixRead);

    std::function<void(std::string& URL, std::string& Method, const std::vector<std::string>& Headers,
                       std::string& Body)>
        QuandoTransmitirHttp;
    std::function<void(const std::string& URL, const std::string& Method, const std::vector<std::string>& Headers,
                       int& ResultCode, std::string& Body)>
        QuandoReceberRespostaHttp;
    std::function<void(std::string& Token, rtl::TDateTime& Validade)> OnAntesAutenticar;
    std::function<void(const std::string& Token, rtl::TDateTime Validade)> OnDepoisAutenticar;

    bool Autenticado = false;
    rtl::TDateTime ValidadeToken = 0;
    std::unique_ptr<TPixEndPointLoc> epLoc;
    pixpack::THTTPSend Http;
    bool IsBacen = true;
    TPIXAPIVersion APIVersion = ver262;
    const std::string& Token() const { return fpToken; }

    // Slots, in the order of the original virtual table.
    virtual std::string ObterURLAmbiente(TPixCDAmbienteLoc Ambiente);
    virtual void ConfigurarHTTP();
    virtual void ConfigurarProxy();
    virtual void ConfigurarTimeOut();
    virtual void ConfigurarHeaders(const std::string& Method, const std::string& AURL);
    virtual void ConfigurarAutenticacao(const std::string& Method, const std::string& EndPoint);
    virtual void ConfigurarParametrosPath(const std::string& Method, const std::string& EndPoint);
    virtual void ConfigurarParametrosQuery(const std::string& Method, const std::string& EndPoint);
    virtual void PrepararCorpo(const std::string& Method, const std::string& EndPoint, std::string& Body);
    virtual void LimparHTTP();
    virtual void PrepararHTTP();
    virtual bool AcessarEndPoint(const std::string& Method, const std::string& EndPoint, std::string& Resposta,
                                 int& ResultCode);
    virtual std::string CalcularURLEndPoint(const std::string& Method, const std::string& EndPoint);
    virtual std::string CaminhoEndPoint(const std::string& Method, const std::string& EndPoint);
    virtual std::string NomeEscopo(TPSPScope s);
    virtual bool TransmitirHttp(const std::string& Method, const std::string& URL, std::string& Resposta,
                                int& ResultCode);
    virtual void TratarRetornoComErro(int ResultCode, const std::string& Resposta, pixpack::TPIXProblema& Problema);
    virtual void PreencherProblemaPadrao(pixpack::TPIXProblema& Problema);
    virtual void Clear();
    virtual void Autenticar();
    virtual void VerificarValidadeToken();
    virtual void RenovarToken();
    virtual void VerificarAutenticacao();

    void RegistrarLog(const std::string& Linha, int Nivel = 1);
    void RegistrarCorpo(const std::string& prefixo, const std::string& corpo, int Nivel);
    // The secret values this PSP holds (the token, the refresh token, those remembered, and those of its
    // subclasses), learnt as each is set.
    const TSegredos& Segredos() const { return Segredos_; }
    bool LogAtivo(int Nivel) const { return PixCD_ && PixCD_->LogAtivo(Nivel); }
    int NivelLog() const; // the client's level; 1 without a client
    // The reason of the last failed exchange when no HTTP reply came (ResultCode 0): libcurl's text, the
    // size limit or a redirect not followed; empty otherwise.
    std::string ErroTransporte() const;
    // "Erro HTTP: %d, Metodo: %s, URL: %s", followed by the transport's reason when no reply came; the text
    // of TLS material that could not be read or opened (no request was made), or that the PSP refused in the
    // handshake, alone.
    std::string MensagemErroHttp(int ResultCode, const std::string& Method, const std::string& URL) const;
    TPixCDLoc& ChecarPixCD(); // the linked client, or "Componente PSP não atribuido"
    // TPixCDLoc::TextoSeguro with the client's secrets when one is linked, else with this PSP's own.
    std::string TextoSeguro(const std::string& texto, std::size_t mostrar = kTextoInteiro) const;
    bool ContemSegredo(const std::string& texto) const; // the same secrets
    // The problem's texts masked by TextoSeguro (TratarRetornoComErro does it for every error reply).
    void MascararProblema(pixpack::TPIXProblema& Problema) const;
    template <class E> [[noreturn]] void DispararExcecao(const E& e) {
        E c(e);
        c.Message = TextoSeguro(e.Message);
        RegistrarLog(std::string(c.ClassName()) + ": " + c.Message);
        throw c;
    }
    // f(); an exception of this system that passes through goes on with its message masked (TextoSeguro).
    template <class F> decltype(auto) Mascarando(F&& f) const {
        try {
            return f();
        } catch (rtl::Exception& e) {
            e.Message = TextoSeguro(e.Message);
            throw;
        }
    }

    rtl::TStringList URLPathParams;
    TQueryParams URLQueryParams;

protected:
    // The tokens, learnt as secrets as they are set.
    void DefinirToken(const std::string& v);
    void DefinirRefreshToken(const std::string& v);
    // A secret sent once (a temporary token, say), masked for the PSP's life.
    void LembrarSegredo(const std::string& s);
    // A secret of a subclass, held under its name (TSegredos::Definir).
    void DefinirSegredo(const std::string& nome, const std::vector<std::string>& valores);
    std::function<void(TPixEndPoint* EP, std::string& URL, std::string& Method)> QuandoAcessarEndPoint;
    std::function<void(TPixEndPoint* EP, const std::string& URL, const std::string& Method, int& ResultCode,
                       std::string& Resposta)>
        QuandoReceberRespostaEndPoint;

private:
    friend class TPixCDLoc;
    bool EnviarUmaVez(std::string& Method, std::string& URL);
    void LogRequisicao();
    TPixCDLoc* PixCD_ = nullptr;
    std::string RespostaHttp_; // decoded body of the last reply
    std::string ChavePIX_;
    TPIXTipoChave TipoChave_ = pixpack::tchNenhuma;
    std::string fpToken, fpRefreshToken;
    TSegredos Segredos_;
};

// A PSP with client credentials and a TLS client certificate (files or contents).
class TPSPCertificate : public TPixCDPSP {
public:
    explicit TPSPCertificate(std::string Name = "PSP");
    const char* ClassName() const override { return "TPSPCertificate"; }

    std::string ClientID() const;
    void SetClientID(const std::string& v);
    std::string ClientSecret() const;
    void SetClientSecret(const std::string& v);
    std::string SenhaPFX() const;
    void SetSenhaPFX(const std::string& v);

    const std::string& ArquivoCertificado() const { return ArqCertificado_; }
    void SetArquivoCertificado(const std::string& v);
    const std::string& ArquivoChavePrivada() const { return ArqChavePrivada_; }
    void SetArquivoChavePrivada(const std::string& v);
    const std::string& ArquivoPFX() const { return ArqPFX_; }
    void SetArquivoPFX(const std::string& v);
    const std::string& Certificado() const { return Certificado_; }
    void SetCertificado(const std::string& v);
    const std::string& ChavePrivada() const { return ChavePrivada_; }
    void SetChavePrivada(const std::string& v);
    const std::string& PFX() const { return PFX_; }
    void SetPFX(const std::string& v);

    void ConfigurarHeaders(const std::string& Method, const std::string& AURL) override;
    virtual bool IncluirPFX(const std::string& Method, const std::string& AURL);
    virtual bool IncluirCertificado(const std::string& Method, const std::string& AURL);
    virtual bool IncluirChavePrivada(const std::string& Method, const std::string& AURL);

private:
    struct Segredo {
        std::string chave, valor; // valor scrambled with chave
    };
    // True when the stored value changed.
    static bool Gravar(Segredo& s, const std::string& v);
    // Learns, besides the tokens, the client secret, the PFX password and the Basic credentials
    // "id:secret" (plain and form-encoded) in Base64.
    void AprenderCredenciais();
    static std::string Ler(const Segredo& s);
    Segredo ClientID_, ClientSecret_, SenhaPFX_;
    std::string ArqCertificado_, ArqChavePrivada_, ArqPFX_, Certificado_, ChavePrivada_, PFX_;
};

// ---------------------------------------------------------------------------------------------------------
// Replies about one charge or location. The client decides only on a reply about what it asked for, and
// hands on as they are only members that hold none of its secrets.

// A text of a reply as a message quotes it: masked by the one entry, then trimmed and cut to 40 characters
// (TextoSeguro with kTextoMostrado).
std::string TextoMostrado(const TPixCDPSP& psp, const std::string& s);
std::string TextoMostrado(const TPixCDLoc& cli, const std::string& s);
// "<objeto> <id>: resposta inválida do PSP (<motivo>)": a reply the client refuses to decide on; objeto
// is "Cobrança" or "Location".
std::string RespostaInvalida(const std::string& objeto, const std::string& id, const std::string& motivo);
// The same about the charge txid: "Cobrança <txid>: resposta inválida do PSP (<motivo>)".
std::string RespostaInvalida(const std::string& txid, const std::string& motivo);
// Why a reply read in answer to a request about one charge (its txid) or one location (its id; empty for a
// new one) is no answer the client may take; empty when it is one. In this order: a member written twice
// in one object; another charge or location (a reply that names none names no other; location ids are
// compared as numbers); a secret the client knows (TPixCDPSP::ContemSegredo) in a member it hands on as it
// is: a location's "location" and "txid", a charge's "loc" "location" and "pixCopiaECola"; for a charge,
// a payment listed without an amount it could be reported paid with (MotivoPagamentos).
std::string MotivoRespostaInvalida(const pixpack::TPIXCobCompleta& c, const std::string& txid,
                                   const TPixCDPSP& psp);
std::string MotivoRespostaInvalida(const pixpack::TPIXLocationCompleta& l, const std::string& id,
                                   const TPixCDPSP& psp);
// Why the payments the charge c lists are not amounts the client may report as paid; empty when they are (or
// none is listed): each entry listed ("pix" an array, or one value) an object whose "valor" is an amount
// above 0 as written (LerCentavosPIX), their sum within 64 bits. The payment is named by its place in the
// list, its amount quoted as TextoMostrado shows it. total, when given, gets the sum in cents.
std::string MotivoPagamentos(const pixpack::TPIXCobCompleta& c, const TPixCDPSP& psp, int64_t* total = nullptr);
std::string MotivoPagamentos(const pixpack::TPIXCobCompleta& c, const TPixCDLoc& cli, int64_t* total = nullptr);
// When MotivoRespostaInvalida gives a reason: the record cleared, and EPixException (RespostaInvalida)
// raised through the PSP (logged, masked).
void ConferirResposta(TPixCDPSP& psp, pixpack::TPIXCobCompleta& c, const std::string& txid);
void ConferirResposta(TPixCDPSP& psp, pixpack::TPIXLocationCompleta& l, const std::string& id);

} // namespace pix

// Load and unload: the HTTP layer's global state.
RTL_DECLARE_UNIT(PixCDLoc);
