#pragma once
// PIX operations of a title: due-date and immediate charges, payload locations and the query of a charge with
// its payment. Each routine builds its own client and PSP of bank 341 for one call and frees them at the
// end; only bank 341 is configured, any other bank code makes no request.
#include "boleto/cbCobranca.h"
#include "pix/PixCDPSPItau.h"

#include <memory>
#include <string>

namespace pix {

struct TConfiguracaoPix {
    std::string ChavePIX, RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
    int32_t Ambiente = 0; // 0 test, 1 production, 2 pre-production
    int32_t TimeOut = 0;
    double CodigoBanco = 0;
    std::string ClientID, ClientSecret, ArqChavePrivada, ArqCertificado;
};

struct TCobranca {
    std::string CompradorDocumento, CompradorNome;
    rtl::TDateTime Vencimento = 0;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0;
    int MultaModaliade = 0;
    double MultaValorPerc = 0;
    int JurosModaliade = 0;
    double JurosValorPerc = 0;
    int DescontoModaliade = 0;
    double DescontoValorPerc = 0;
    int TempoExpiracao = 0; // seconds
    bool AlterarValor = false;
    std::string QR_TXID, QR_IDLOCATION, QR_LOCATION;
};

struct TDadosQrCode {
    std::string idLocation, Location, QrCode, IdTX;
};

struct TDadosPagamento {
    std::string endToEndId;
    double Valor = 0;
    rtl::TDateTime DataHora = 0;
    boleto::TPIXStatusCobranca Status = boleto::stcNENHUM;
    std::string Retorno;
};

using TCobCompletaPtr = std::unique_ptr<pixpack::TPIXCobCompleta, void (*)(pixpack::TPIXCobCompleta*)>;

bool ConfigurarClientePix(const TConfiguracaoPix& Cfg, TPixCDLoc& Cliente, TPixCDPSPItau& PSP);
bool ConfigurarClienteLocation(const TConfiguracaoPix& Cfg, TPixCDLoc& Cliente, TPixCDPSPItau& PSP);

// True when there is nothing to cancel or the cancellation counts (the answer, or the charge read back after
// an answer without a body, shows it removed and lists no payment: ResultadoCancelamento).
bool CancelarCobrancaVencimentoPix(TConfiguracaoPix Cfg, TCobranca Cob);
TDadosQrCode CriarCobrancaVencimentoPix(TConfiguracaoPix Cfg, TCobranca Cob);
TDadosQrCode CriarCobrancaImediataPix(TConfiguracaoPix Cfg, TCobranca Cob);
TDadosQrCode QrCodeCobrancaAtiva(TConfiguracaoPix Cfg, TCobranca Cob, TPixCDLoc& Cliente);
bool ConsultarPagamentoPix(TConfiguracaoPix Cfg, TCobranca Cob, TDadosPagamento& Pagamento,
                           TCobCompletaPtr& CobCompleta);
// The payment the charge Lida, read from the PSP, reports, and the charge as handed to the caller
// (Entregue). Every decision reads Lida as the PSP sent it; what is handed on (Entregue, Retorno,
// endToEndId) is masked by the client (TextoSeguro), and Entregue is left empty when the masked charge is
// no longer a document. Status is the charge's "status"; a payment listed ("pix"), whatever that status,
// reports the charge paid (stcCONCLUIDA) with the sum of the amounts listed, each as written; the first
// payment gives endToEndId and DataHora ("horario"). A payment listed without an amount above 0 that reads
// (MotivoPagamentos) makes the charge no reply the client takes: EPixException (RespostaInvalida), with
// nothing filled in.
void LerPagamentoPix(const TPixCDLoc& Cliente, const pixpack::TPIXCobCompleta& Lida,
                     TDadosPagamento& Pagamento, pixpack::TPIXCobCompleta& Entregue);
TDadosQrCode CriarLocationPix(TConfiguracaoPix Cfg, TCobranca Cob);
TDadosQrCode ConsultarLocationPix(TConfiguracaoPix Cfg, TCobranca Cob);
TDadosQrCode MontarQrCodeLocation(TConfiguracaoPix Cfg, TCobranca Cob);

// A new transaction id: the 32 hexadecimal digits of a new GUID (empty when none can be made).
std::string NovoTxId();
// The status of a charge as the PSP writes it, read with accents, case and surrounding blanks set aside;
// stcNENHUM for any other text.
boleto::TPIXStatusCobranca StatusCobranca(const std::string& s);

// What becomes of a stored charge, read back from the PSP, before a new one is made for the title from the
// creation request pedido (JSON). A paid charge (CobrancaPaga) stops the operation; one in a removed state
// is gone; an active one that is the charge the title asks for (CobrancaConfere) and has not expired (at
// the runtime's clock), and whose copy-and-paste text, when it has one, is its own QR (a BR Code of its
// location and, where it writes one, of the request's amount) is kept; any other (active on other terms,
// expired or with another QR, a state not known or not given) is cancelled first. A charge the PSP has
// just created is held to the same rule: one that is not the charge asked for is an invalid reply naming
// the term, its QR never handed out, and it is cancelled as a stale one is. (The only revision sent is a
// cancellation, whose answer is read for its state: ResultadoCancelamento.)
enum class TDestinoCobranca { Livre, Manter, Cancelar, Paga };
TDestinoCobranca DestinoCobrancaArmazenada(const pixpack::TPIXCobCompleta& c, const std::string& pedido);
// Whether the charge c carries the terms the creation request pedido (JSON) asks for. Which terms they are,
// how each is read and what each means left out on either side are said once, in the term table of
// UPixLocation.cpp (kTermos); members of the request outside it are held as written.
bool CobrancaConfere(const pixpack::TPIXCobCompleta& c, const std::string& pedido);
// Whether the stored immediate charge c has expired at agora (seconds since 1970-01-01 UTC): its
// "calendario" "criacao" (a date-time; without a zone, UTC) plus its expiry, read as the term table reads
// it, is not after agora. A creation time that is missing or cannot be read, or an expiry that cannot be
// read, counts as expired; a due-date charge never.
bool CobrancaExpirada(const pixpack::TPIXCobCompleta& c, int64_t agora);
// Whether a charge's status is one of the two removed states.
bool CobrancaRemovida(const pixpack::TPIXCobCompleta& c);
// Whether a charge the PSP answered with is paid: a payment listed (in any shape), or concluded.
bool CobrancaPaga(const pixpack::TPIXCobCompleta& c);
// How the charge a cancellation answers with (or the one read back after an answer without a body) ends
// it: paid whatever its status, else cancelled when it is in a removed state; otherwise the cancellation
// does not count.
enum class TResultadoCancelamento { Cancelada, Paga, NaoConta };
TResultadoCancelamento ResultadoCancelamento(const pixpack::TPIXCobCompleta& c);

// The title's operations. They fill and return the title's own QRCodePix (the last returns a new result
// owned by the caller).
boleto::TQrCodePIX& GerarCobrancaPix(boleto::TcbTitulo& Titulo);
boleto::TQrCodePIX& GerarCobrancaImediataPix(boleto::TcbTitulo& Titulo);
boleto::TQrCodePIX& GerarLocationPix(boleto::TcbTitulo& Titulo);
boleto::TQrCodePIX& ConsultarLocation(boleto::TcbTitulo& Titulo);
std::unique_ptr<boleto::TConsultaImediata> ConsultarCobrancaImediataTXId(boleto::TcbTitulo& Titulo);

} // namespace pix
