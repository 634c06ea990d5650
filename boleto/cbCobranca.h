#pragma once
// Boleto engine: the slip (title) with its payee, payer and account, the list of titles, the remittance or
// return file, the bar-code holder, the PIX records a title carries, the bank-class registry with its
// dispatcher, and the shared digit and field routines.
//
// Engine data is text: codes, numbers and check digits are texts formatted to fixed widths where they are
// used; amounts are rtl::Currency; dates are rtl::TDateTime. Copies are explicit (Assign), never C++ copies.
//
// Writing a bank file (boleto/cbCob<code>.h/.cpp, class TcbBanco<code>)
// ---------------------------------------------------------------------
// A bank class derives from TcbClasseBanco, holds no data and publishes its operations in a table of named
// methods. The engine never names a bank class: it looks the class up as "TcbBanco" + code and the
// operation by its name (GetNomeBanco, GetCampoLivreCodigoBarra, CalcularDigitoNossoNumero, FormatarBoleto,
// LerRetorno, GerarRemessa, DataJuliano), so each bank file lists only what it has.
//
//     // cbCob341.h
//     class TcbBanco341 final : public boleto::TcbClasseBanco {
//     public:
//         std::string GetNomeBanco();
//         std::string GetCampoLivreCodigoBarra(const boleto::TcbTitulo& ATitulo);
//         std::string CalcularDigitoNossoNumero(const boleto::TcbTitulo& ATitulo);
//         void FormatarBoleto(const boleto::TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
//                             std::string& ANossoNumero, std::string& ACarteira,
//                             std::string& AEspecieDocumento, std::string& AUsoBanco);
//         bool LerRetorno(boleto::TcbCobranca& ACobranca, rtl::TStringList& Retorno);
//         bool GerarRemessa(boleto::TcbCobranca& ACobranca, rtl::TStringList& Remessa);
//         const boleto::TcbTabelaMetodos& Metodos() const override;
//     };
//     RTL_DECLARE_UNIT(cbCob341);
//
//     // cbCob341.cpp
//     const boleto::TcbTabelaMetodos& TcbBanco341::Metodos() const {
//         static const boleto::TcbTabelaMetodos tabela{
//             boleto::Publicar("GetNomeBanco", &TcbBanco341::GetNomeBanco),
//             boleto::Publicar("GetCampoLivreCodigoBarra", &TcbBanco341::GetCampoLivreCodigoBarra),
//             // ... one line per operation the bank has
//         };
//         return tabela;
//     }
//     static void Inicializar() { boleto::RegistrarBanco<TcbBanco341>("TcbBanco341"); }
//     RTL_UNIT(cbCob341, Inicializar, nullptr);
//
// The module's unit table lists the bank units in their registration order; nothing unregisters them.
// Operations may be member functions (const or not) or static functions; their signatures must be exactly
// those of TcbMetodo's alternatives (Publicar refuses others at compile time). A bank that refuses
// remittance or return calls RecusarRemessa / RecusarRetorno; one that declines returns false.
#include "platform/rtl/Classes.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Utf8.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace pixpack {
class TPIXCobCompleta; // the PIX client's complete-charge record
void LiberarCobCompleta(TPIXCobCompleta* c);
} // namespace pixpack

namespace boleto {

// ---------------------------------------------------------------------------------------------------------
// Enumerations (ordinal values from 0, in declaration order)

enum TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum TAceiteDocumento { adSim, adNao };
enum TImprimeComprovanteEntrega { aSim, aNao };
enum TImprimeFichaRegistro { tSim, tNao };
enum TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TLayoutArquivo { laCNAB240, laCNAB400, laOutro };
enum TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum TEspecieDocumento {
    edAluguel,
    edApoliceSeguro,
    edCheque,
    edContrato,
    edContribuicaoConfederativa,
    edCosseguros,
    edDividaAtivaEstado,
    edDividaAtivaMunicipio,
    edDividaAtivaUniao,
    edDuplicataMercantil,
    edDuplicataMercantialIndicacao,
    edDuplicataRural,
    edDuplicataServico,
    edDuplicataServicoIndicacao,
    edFatura,
    edLetraCambio,
    edMensalidadeEscolar,
    edNotaCreditoComercial,
    edNotaCreditoExportacao,
    edNotaCreditoIndustrial,
    edNotaCreditoRural,
    edNotaDebito,
    edNotaPromissoria,
    edNotaPromissoriaRural,
    edNotaSeguro,
    edOutros,
    edParcelaConsorcio,
    edRecibo,
    edTriplicataMercantil,
    edTriplicataServico,
    edWarrant
};

// Remittance commands (0 to 13), then return occurrences (14 to 70).
enum TTipoOcorrencia {
    toRemessaRegistrar,
    toRemessaBaixar,
    toRemessaDebitarEmConta,
    toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento,
    toRemessaConcederDesconto,
    toRemessaCancelarDesconto,
    toRemessaAlterarVencimento,
    toRemessaProtestar,
    toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros,
    toRemessaAlterarNomeEnderecoSacado,
    toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias,
    toRetornoRegistroConfirmado,
    toRetornoRegistroRecusado,
    toRetornoComandoRecusado,
    toRetornoLiquidado,
    toRetornoLiquidadoEmCartorio,
    toRetornoLiquidadoParcialmente,
    toRetornoLiquidadoSaldoRestante,
    toRetornoLiquidadoSemRegistro,
    toRetornoLiquidadoPorConta,
    toRetornoBaixaSolicitada,
    toRetornoBaixado,
    toRetornoBaixadoPorDevolucao,
    toRetornoBaixadoFrancoPagamento,
    toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar,
    toRetornoBaixaOuLiquidacaoEstornada,
    toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento,
    toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento,
    toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto,
    toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto,
    toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados,
    toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento,
    toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada,
    toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar,
    toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto,
    toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente,
    toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado,
    toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
    toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio,
    toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros,
    toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido,
    toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado,
    toRetornoDespesasProtesto,
    toRetornoDespesasSustacaoProtesto,
    toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor,
    toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado,
    toRetornoDebitoTarifas,
    toRetornoAcertoDepositaria,
    toRetornoOutrasOcorrencias
};

// Status of a PIX charge as the PIX client reports it.
enum TPIXStatusCobranca {
    stcNENHUM,
    stcATIVA,
    stcCONCLUIDA,
    stcREMOVIDA_PELO_USUARIO_RECEBEDOR,
    stcREMOVIDA_PELO_PSP
};

// A short text that keeps at most N characters (code points) of whatever is written to it.
template <std::size_t N> class TTextoCurto {
public:
    TTextoCurto() = default;
    TTextoCurto(const std::string& s) : v_(Cortar(s)) {}
    TTextoCurto(const char* s) : v_(Cortar(s)) {}
    TTextoCurto& operator=(const std::string& s) {
        v_ = Cortar(s);
        return *this;
    }
    TTextoCurto& operator=(const char* s) { return *this = std::string(s); }
    operator const std::string&() const { return v_; }
    const std::string& str() const { return v_; }
    bool operator==(const TTextoCurto&) const = default;
    bool operator==(const std::string& s) const { return v_ == s; }
    bool operator==(const char* s) const { return v_ == s; }

private:
    static std::string Cortar(const std::string& s) { return s.substr(0, rtl::Utf8Prefix(s, N)); }
    std::string v_;
};
// A text of the slip that most titles keep as built (a return fills none of them): 8 bytes, its own text
// made when first written; until then it reads as Padrao::Texto() (empty without a Padrao).
struct TSemPadrao {
    static const std::string& Texto() {
        static const std::string vazio;
        return vazio;
    }
};
template <class Padrao = TSemPadrao> class TTextoRaro {
public:
    TTextoRaro() = default;
    TTextoRaro(const TTextoRaro& outro) : p_(outro.p_ ? std::make_unique<std::string>(*outro.p_) : nullptr) {}
    TTextoRaro& operator=(const TTextoRaro& outro) {
        if (this != &outro) p_ = outro.p_ ? std::make_unique<std::string>(*outro.p_) : nullptr;
        return *this;
    }
    TTextoRaro& operator=(std::string s) {
        if (p_)
            *p_ = std::move(s);
        else
            p_ = std::make_unique<std::string>(std::move(s));
        return *this;
    }
    TTextoRaro& operator=(const char* s) { return *this = std::string(s); }
    operator const std::string&() const { return str(); }
    const std::string& str() const { return p_ ? *p_ : Padrao::Texto(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }
    void clear() { *this = std::string(); }
    bool operator==(const TTextoRaro& o) const { return str() == o.str(); }
    bool operator==(const std::string& s) const { return str() == s; }
    bool operator==(const char* s) const { return str() == s; }
    friend std::string operator+(const std::string& a, const TTextoRaro& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const TTextoRaro& b) { return a + b.str(); }
    friend std::string operator+(const TTextoRaro& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const TTextoRaro& a, const char* b) { return a.str() + b; }
    friend std::ostream& operator<<(std::ostream& o, const TTextoRaro& t) { return o << t.str(); }

private:
    std::unique_ptr<std::string> p_;
};
struct TLocalPagamentoPadrao {
    static const std::string& Texto() {
        static const std::string local = "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO";
        return local;
    }
};
using TEstado = TTextoCurto<2>; // state code
// Postal code, whole as the ERP holds it ("13000-000", "13.000-000"): cut to its 8 digits here it would
// lose its last digit before anything reads it.
using TCEP = TTextoCurto<static_cast<std::size_t>(-1)>;

class TcbTitulo;
class TcbCobranca;

// ---------------------------------------------------------------------------------------------------------
// Domain classes. Owned objects are members held by value: they live exactly as long as their owner and
// are never shared. C++ copying is disabled; Assign copies the documented set of members.

#define CB_SEM_COPIA(T)                                                                                      \
    T(const T&) = delete;                                                                                    \
    T& operator=(const T&) = delete

// A part of a title or party that many titles never fill (a guarantor, an address, the PIX data), or that
// the titles of one file hold alike (the payee): made when first written, and shared by the copies of a
// holder until one of them writes to it. Reading through a const holder never makes or copies the part:
// a part never written reads as one just built. Writing (any access through a non-const holder) makes
// the part the holder's own first, so that a write never reaches another holder's view.
//
// The sharing is never seen through a reference: a part handed out for writing (operator*, operator->,
// Propria) is marked, and a marked part is never shared again, a copy of its holder taking a copy of it
// (a caller may still hold that reference and write through it). The engine's own writes that keep no
// reference once done (Assign, a reader filling a title it made) go through Escrita, which leaves the
// part unmarked and so shareable.
template <class T> class TParte {
public:
    TParte() = default;
    TParte(const TParte& outra) : b_(Partilhado(outra.b_)) {}
    TParte& operator=(const TParte& outra) {
        TParte copia(outra);
        std::swap(b_, copia.b_);
        return *this;
    }
    TParte(TParte&& outra) noexcept : b_(std::exchange(outra.b_, nullptr)) {}
    TParte& operator=(TParte&& outra) noexcept {
        std::swap(b_, outra.b_);
        return *this;
    }
    ~TParte() { Soltar(); }

    const T& operator*() const { return b_ ? b_->Valor : Vazia(); }
    const T* operator->() const { return &**this; }
    T& operator*() { return Propria(); }
    T* operator->() { return &Propria(); }
    // The holder's own part, handed out for writing: made now when never written, copied now when shared,
    // and marked, so that no other holder ever comes to share it.
    T& Propria() {
        T& v = Escrita();
        if (!b_->Entregue.load(std::memory_order_relaxed)) b_->Entregue.store(true, std::memory_order_relaxed);
        return v;
    }
    // The holder's own part for a write that keeps no reference to it once done: made or copied as by
    // Propria, but left unmarked (shareable).
    T& Escrita() {
        if (!b_) {
            b_ = new TBloco;
        } else if (b_->Usos.load(std::memory_order_acquire) > 1) {
            TBloco* propria = new TBloco(b_->Valor);
            Soltar();
            b_ = propria;
        }
        return b_->Valor;
    }
    // Shares outra's part, marked or not: for the engine's titles while it makes them, before any caller
    // can hold a reference into either.
    void Compartilhar(const TParte& outra) noexcept {
        if (outra.b_) outra.b_->Usos.fetch_add(1, std::memory_order_relaxed);
        Soltar();
        b_ = outra.b_;
    }
    // Whether the part was ever written (else it reads as one just built).
    bool Feita() const { return b_ != nullptr; }
    // Whether the part was handed out for writing (Propria): it is not to be shared.
    bool Entregue() const { return b_ && b_->Entregue.load(std::memory_order_relaxed); }
    // Whether both hold the very same part (shared, or both never written).
    bool MesmaParte(const TParte& outra) const { return b_ == outra.b_; }
    bool operator==(const TParte& outra) const { return b_ == outra.b_ || **this == *outra; }

private:
    // One allocation for the part, the count of its holders and its mark.
    struct TBloco {
        TBloco() = default;
        explicit TBloco(const T& valor) : Valor(valor) {}
        T Valor;
        std::atomic<int32_t> Usos{1};
        std::atomic<bool> Entregue{false};
    };
    // The block a copy of a holder takes: the same one, or a copy of one that was handed out.
    static TBloco* Partilhado(TBloco* b) {
        if (!b) return nullptr;
        if (b->Entregue.load(std::memory_order_relaxed)) return new TBloco(b->Valor);
        b->Usos.fetch_add(1, std::memory_order_relaxed);
        return b;
    }
    void Soltar() noexcept {
        if (b_ && b_->Usos.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b_;
        b_ = nullptr;
    }
    static const T& Vazia() {
        static const T vazia;
        return vazia;
    }
    TBloco* b_ = nullptr;
};

// Copies of a class held in parts are made by its part only (a full copy, not Assign's set of members).
#define CB_COPIA_DA_PARTE(T)                                                                                 \
protected:                                                                                                   \
    T(const T&) = default;                                                                                   \
                                                                                                             \
public:                                                                                                      \
    T& operator=(const T&) = delete;                                                                         \
    template <class> friend class TParte

class TcbEndereco {
public:
    TcbEndereco() = default;
    CB_COPIA_DA_PARTE(TcbEndereco);
    // All eight members.
    void Assign(const TcbEndereco& AEndereco);
    bool operator==(const TcbEndereco&) const = default;

    std::string Rua;
    std::string Numero;
    std::string Complemento;
    std::string Bairro;
    std::string Cidade;
    TEstado Estado;
    TCEP CEP;
    std::string EMail;
};

// The bank of an account: its three-digit code.
class TcbBanco {
public:
    TcbBanco() = default;
    // Writes the source's code through SetCodigo.
    void Assign(const TcbBanco& ABanco);
    bool operator==(const TcbBanco&) const = default;

    const std::string& Codigo() const { return codigo_; }
    // Normalised to three digits ("1" -> "001", "1234" -> "234"); "000" clears the code.
    void SetCodigo(const std::string& value);
    // The bank's check digit (modulo 11, base 9); empty when the code is empty.
    std::string Digito() const;
    // The display name from the bank class (GetNomeBanco); raises when the class or operation is missing.
    std::string Nome() const;

private:
    TcbBanco(const TcbBanco&) = default; // as part of a copy of its account
    TcbBanco& operator=(const TcbBanco&) = delete;
    friend class TcbContaBancaria;
    std::string codigo_;
};

class TcbContaBancaria {
public:
    TcbContaBancaria() = default;
    CB_COPIA_DA_PARTE(TcbContaBancaria);
    bool operator==(const TcbContaBancaria&) const = default;
    // Banco, agency, account, client, type, bank use and contract members; not the correspondent-bank
    // members, CIP, BoletoResponsabilidade, ImprimirDigitoBoleto, NossoNumeroRegraPadrao.
    void Assign(const TcbContaBancaria& AContaBancaria);

    TcbBanco Banco;
    std::string CodigoAgencia;
    std::string DigitoAgencia;
    std::string PostoAgencia;
    std::string NumeroConta;
    std::string DigitoConta;
    std::string BancoCorrespondente;
    std::string CodigoAgenciaCorrespondente;
    std::string DigitoAgenciaCorrespondente;
    std::string NumeroContaCorrespondente;
    std::string DigitoContaCorrespondente;
    std::string CIP;
    std::string NomeCliente;
    std::string TipoConta;
    std::string UsoBanco;
    std::string TipoContrato;
    std::string NumeroContrato;
    std::string DigitoContrato;
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;
    std::string BoletoResponsabilidade;
};

// A party: payer or guarantor; base of the payee. Its address and account are parts (Endereco->Rua,
// ContaBancaria->Banco): a return's payer, which has neither, holds none.
class TcbPessoa {
public:
    TcbPessoa() = default;
    virtual ~TcbPessoa() = default;
    CB_COPIA_DA_PARTE(TcbPessoa);
    void Assign(const TcbPessoa& APessoa);
    bool operator==(const TcbPessoa&) const = default;

    TTipoInscricao TipoInscricao = tiPessoaFisica;
    std::string NumeroCPFCGC;
    std::string Nome;
    std::string EnderecoCedente;
    std::string RazaoSocial;
    TParte<TcbEndereco> Endereco;
    TParte<TcbContaBancaria> ContaBancaria;
};

// The payee (the slip's beneficiary).
class TcbCedente : public TcbPessoa {
public:
    TcbCedente() = default;
    CB_COPIA_DA_PARTE(TcbCedente);
    bool operator==(const TcbCedente&) const = default;
    // The party members, then CodigoConvenio, CodigoCedente, DigitoCodigoCedente, LinhaDigitavelRecibPagador
    // and Cedente7posicoes; not IdentificacaoEmpresa nor CodigoEmpresaBanco.
    void Assign(const TcbCedente& ACedente);

    std::string CodigoConvenio;
    std::string IdentificacaoEmpresa;
    std::string CodigoEmpresaBanco;
    std::string CodigoCedente;
    std::string DigitoCodigoCedente;
    std::string LinhaDigitavelRecibPagador;
    bool Cedente7posicoes = false;
};

// PIX settings and data of one slip.
struct TEmissaoQrCode {
    int Gerar = 0; // 1 = the slip carries a PIX charge
    std::string ChavePIX;
    std::string RecebedorNome;
    std::string RecebedorCEP;
    std::string RecebedorCidade;
    std::string RecebedorUF;
    int Ambiente = 0;
    int TimeOut = 0;
    double CodigoBanco = 0;
    std::string ClientID;
    std::string ClientSecret;
    std::string ArqChavePrivada;
    std::string ArqCertificado;
    std::string CompradorDocumento;
    std::string CompradorNome;
    rtl::TDateTime Vencimento = 0;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0;
    double ValorAbatimento = 0;
    int MultaModaliade = 0;
    double MultaValorPerc = 0;
    int JurosModaliade = 0;
    double JurosValorPerc = 0;
    int DescontoModaliade = 0;
    double DescontoValorPerc = 0;
    int TempoExpiracao = 0;
    bool AlterarValor = false;
    std::string TXID;
    std::string idLocation;
    std::string Location;
    bool operator==(const TEmissaoQrCode&) const = default;
};

// Result of a PIX operation.
struct TQrCodePIX {
    std::string idLocation;
    std::string Location;
    std::string QrCode;
    std::string IdTX;
    bool operator==(const TQrCodePIX&) const = default;
};

// Payment of a PIX charge.
struct TPagamentoPix {
    std::string endToEndId;
    double Valor = 0;
    rtl::TDateTime DataHora = 0;
    TPIXStatusCobranca Status = stcNENHUM;
    std::string Retorno; // 8-bit text
};

// Result of the query of an immediate PIX charge. CobCompleta is the PIX client's record; the PIX
// operations create it (with its own deleter) when they fill the result.
class TConsultaImediata {
public:
    TConsultaImediata(); // creates its three objects: no member is ever null
    CB_SEM_COPIA(TConsultaImediata);

    TQrCodePIX QrCodePIX;
    std::unique_ptr<pixpack::TPIXCobCompleta, void (*)(pixpack::TPIXCobCompleta*)> CobCompleta;
    TPagamentoPix DadosPagamento;
    std::string ConsultaJson;
    std::string RetornoJson;
};

// A picture with a size of its own, as the bar-code holder hands it out: unlike a QImage it may be 0 wide and
// still 50 high, and it keeps the text written on its canvas (which a picture 0 wide cannot show).
struct TImage {
    int Width = 0, Height = 0;
    QImage Picture;    // Width x Height pixels; null while either is 0
    std::string Texto; // written at the top-left corner
};

// The bar code of one slip: the 44 digits, the digitable line and the bars computed from them.
class TcbCobCodBar {
public:
    TcbCobCodBar() = default;
    CB_SEM_COPIA(TcbCobCodBar);

    std::string Codigo;
    // The 54-character digitable line cut out of Codigo.
    std::string LinhaDigitavel() const;
    // The bars painted from Codigo: 50 pixels high, 1 pixel per narrow and 3 per wide element, bars black and
    // spaces white. When Codigo is not all digits the picture is 0 wide and 50 high with "Erro" written on
    // it.
    TImage Imagem() const;
    // Interleaved 2 of 5 pattern of Codigo: "0" narrow, "1" wide, with start "0000" and stop "100";
    // "Erro" when Codigo holds a non-digit.
    std::string CodificarBarras() const;
};

// One slip.
class TcbTitulo : public rtl::TObject {
public:
    TcbTitulo();
    ~TcbTitulo() override = default;
    CB_SEM_COPIA(TcbTitulo);

    // Copies the slip's data; not DataJuliana, ChaveASBACE, EmissaoQrCode, QRCodePix, TipoImpressaoBoleto.
    void Assign(const TcbTitulo& ATitulo);

    TTipoOcorrencia TipoOcorrencia = toRemessaRegistrar;
    TTextoRaro<> OcorrenciaOriginal;
    TTextoRaro<> MotivoRejeicaoComando;
    TTextoRaro<TLocalPagamentoPadrao> LocalPagamento; // "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"
    // The payee: the titles of one list share it while theirs are alike (TcbTituloList), until one
    // writes to its own (Cedente->Nome = ...).
    TParte<TcbCedente> Cedente;
    TcbPessoa Sacado;
    TParte<TcbPessoa> SacadoAvalista;
    std::string SeuNumero;
    std::string NossoNumero;
    std::string NumeroDocumento;
    std::string Carteira;
    TAceiteDocumento AceiteDocumento = adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = tNao;
    TEspecieDocumento EspecieDocumento = edRecibo;
    rtl::TDateTime DataProcessamento = 0;
    rtl::TDateTime DataDocumento = 0;
    rtl::TDateTime DataVencimento = 0;
    rtl::TDateTime DataOcorrencia = 0;
    rtl::TDateTime DataCredito = 0;
    rtl::TDateTime DataAbatimento = 0;
    rtl::TDateTime DataDesconto = 0;
    rtl::TDateTime DataMoraJuros = 0;
    rtl::TDateTime DataProtesto = 0;
    rtl::TDateTime DataBaixa = 0;
    rtl::Currency ValorDocumento;
    rtl::Currency ValorDespesaCobranca;
    rtl::Currency ValorAbatimento;
    rtl::Currency ValorDesconto;
    rtl::Currency ValorMoraJuros;
    rtl::Currency ValorIOF;
    rtl::Currency ValorOutrasDespesas;
    rtl::Currency ValorOutrosCreditos;
    rtl::TStringList Instrucoes; // writing copies the lines: Instrucoes.Assign(list)
    TEmissaoBoleto EmissaoBoleto = ebClienteEmite;
    rtl::Currency DescontoAbatimento;
    rtl::Currency ValorCobrado;
    TTextoRaro<> Parcela;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1; // 0 marks an unregistered slip
    TTextoRaro<> DataJuliana;
    TTextoRaro<> ChaveASBACE; // set by CodigoBarra for bank 021
    int GeraObsevacaoPadraoVariaveis = 0;
    TParte<TEmissaoQrCode> EmissaoQrCode;

    // The title's PIX result, owned by the title; the PIX operations fill and return this same object.
    TParte<TQrCodePIX> QRCodePix;
    int TipoImpressaoBoleto = 0;

    // A new bar-code object for the title (the caller owns it). Sets or clears ChaveASBACE.
    std::unique_ptr<TcbCobCodBar> CodigoBarra();
    // The nosso número check digit through the bank class.
    std::string CalcularDigitoNossoNumero() const;
    std::string DigitoNossoNumero() const { return CalcularDigitoNossoNumero(); }
    // The sum of three numeric texts as text, with the module's format settings.
    std::string ModuloHsbc(const std::string& Valor1, const std::string& Valor2,
                           const std::string& Valor3) const;
};

// A list of titles that owns its items. The copy Add makes of a title whose payee is alike the payee of
// the title before it takes that one's part (the titles of one file hold one payee), unless that part was
// handed out for writing (TParte::Propria: a caller may hold a reference into it); a write to either
// title's payee afterwards makes it its own again. A title stored itself (Insert, SetItems) keeps its own
// parts, which its caller may hold references into.
class TcbTituloList {
public:
    TcbTituloList() = default;
    CB_SEM_COPIA(TcbTituloList);

    int Count() const { return static_cast<int>(items_.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    TcbTitulo& Items(int Index) const;
    TcbTitulo& operator[](int Index) const { return Items(Index); }
    // Stores ATitulo itself; a different title at that index is freed. A null title raises
    // rtl::EInvalidArgument, here and in Insert.
    void SetItems(int Index, std::unique_ptr<TcbTitulo> ATitulo);
    // Appends a new title made by Assign from ATitulo, which stays the caller's; returns its index.
    int Add(const TcbTitulo& ATitulo);
    // Stores ATitulo itself at Index (0..Count), its parts as they are; the list owns it from then on.
    void Insert(int Index, std::unique_ptr<TcbTitulo> ATitulo);
    // Appends ATitulo, a title the engine made of which no one else holds a reference (Add's copy, a title
    // a return read makes), sharing the payee of the title before when alike, as Add does; its index.
    int Acrescentar(std::unique_ptr<TcbTitulo> ATitulo);
    // Removes and frees that title (by identity); its former index, or -1.
    int Remove(const TcbTitulo* ATitulo);
    void Delete(int Index);
    void Clear() { items_.clear(); }
    // Takes every title out of the list, which is left empty; the caller owns them.
    std::vector<std::unique_ptr<TcbTitulo>> Retirar() { return std::exchange(items_, {}); }
    int IndexOf(const TcbTitulo* ATitulo) const;
    // From AStartAt upwards, the first title of class T (AExact) or derived from T; -1 when none.
    template <class T> int FindInstanceOf(bool AExact, int AStartAt = 0) const {
        for (int i = AStartAt < 0 ? 0 : AStartAt; i < Count(); ++i) {
            const TcbTitulo* t = items_[static_cast<std::size_t>(i)].get();
            if (AExact ? typeid(*t) == typeid(T) : dynamic_cast<const T*>(t) != nullptr) return i;
        }
        return -1;
    }

    // For a reader walking the list in order, about to read title Index (its members, the payee, the payer
    // and their texts): asks the processor to bring the memory of the next few titles into its cache
    // meanwhile, each title a few steps ahead, its parts nearer (they are found through the title) and
    // what they point to nearer still. Titles and parts lie apart in memory, and a walk that waits on each
    // one's memory in turn spends more time waiting than writing. Changes nothing; any Index is taken.
    void Antecipar(int Index) const;

private:
    void CompartilharCedente(std::size_t i);
    std::vector<std::unique_ptr<TcbTitulo>> items_;
};

// One remittance or return file with its titles.
class TcbCobranca : public rtl::TObject {
public:
    TcbCobranca() = default;
    CB_SEM_COPIA(TcbCobranca);

    std::string NomeArquivo;
    int NumeroArquivo = 0;
    rtl::TDateTime DataArquivo = 0;
    TLayoutArquivo LayoutArquivo = laCNAB400;
    TTipoMovimento TipoMovimento = tmRetorno;
    TcbTituloList Titulos;
};

// ---------------------------------------------------------------------------------------------------------
// Bank classes: registry and dispatch

class TcbClasseBanco;

// The signatures an operation may have; each operation name has its own.
using TcbMetodoNome = std::function<std::string(TcbClasseBanco&)>; // GetNomeBanco
using TcbMetodoTitulo =
    std::function<std::string(TcbClasseBanco&, const TcbTitulo&)>; // GetCampoLivre..., CalcularDigito...
using TcbMetodoFormatar = std::function<void(TcbClasseBanco&, const TcbTitulo&, std::string&, std::string&,
                                             std::string&, std::string&, std::string&)>; // FormatarBoleto
using TcbMetodoArquivo =
    std::function<bool(TcbClasseBanco&, TcbCobranca&, rtl::TStringList&)>; // LerRetorno, GerarRemessa
using TcbMetodoData = std::function<int(TcbClasseBanco&, rtl::TDateTime)>; // DataJuliano
using TcbMetodo =
    std::variant<TcbMetodoNome, TcbMetodoTitulo, TcbMetodoFormatar, TcbMetodoArquivo, TcbMetodoData>;

struct TcbMetodoPublicado {
    std::string Nome;
    TcbMetodo Metodo;
};
using TcbTabelaMetodos = std::vector<TcbMetodoPublicado>;

// Base of every bank class TcbBanco<code>. Not related to TcbBanco, the account's bank-code holder.
class TcbClasseBanco : public rtl::TObject {
public:
    // The bank's published operations, in declaration order.
    virtual const TcbTabelaMetodos& Metodos() const = 0;
    // The operation published under that name, or nullptr.
    const TcbMetodo* MethodAddress(std::string_view Nome) const;
};

namespace detalhe {
template <class F, class Chamar> TcbMetodoPublicado Publicado(const char* nome, Chamar chamar) {
    static_assert(std::is_constructible_v<TcbMetodo, std::in_place_type_t<F>, F>,
                  "a bank operation must have one of the TcbMetodo signatures");
    return TcbMetodoPublicado{nome, TcbMetodo(std::in_place_type<F>, F(std::move(chamar)))};
}
} // namespace detalhe

// Table entry for a member operation of bank class B.
template <class B, class R, class... A> TcbMetodoPublicado Publicar(const char* nome, R (B::*metodo)(A...)) {
    static_assert(std::is_base_of_v<TcbClasseBanco, B>);
    return detalhe::Publicado<std::function<R(TcbClasseBanco&, A...)>>(
        nome, [metodo](TcbClasseBanco& self, A... a) -> R { return (static_cast<B&>(self).*metodo)(a...); });
}
template <class B, class R, class... A>
TcbMetodoPublicado Publicar(const char* nome, R (B::*metodo)(A...) const) {
    static_assert(std::is_base_of_v<TcbClasseBanco, B>);
    return detalhe::Publicado<std::function<R(TcbClasseBanco&, A...)>>(
        nome,
        [metodo](TcbClasseBanco& self, A... a) -> R { return (static_cast<const B&>(self).*metodo)(a...); });
}
// Table entry for a static operation.
template <class R, class... A> TcbMetodoPublicado Publicar(const char* nome, R (*funcao)(A...)) {
    return detalhe::Publicado<std::function<R(TcbClasseBanco&, A...)>>(
        nome, [funcao](TcbClasseBanco&, A... a) -> R { return funcao(a...); });
}

// Registers bank class B under its name ("TcbBanco" + code) in the runtime's class registry. The first
// registration of a name wins.
template <class B> void RegistrarBanco(const std::string& NomeClasse) {
    static_assert(std::is_base_of_v<TcbClasseBanco, B>);
    rtl::RegisterClass(NomeClasse, [] { return std::unique_ptr<rtl::TObject>(std::make_unique<B>()); });
}

// A new instance of the bank class "TcbBanco" + Codigo (no formatting applied), or nullptr when no bank
// class is registered under that name.
std::unique_ptr<TcbClasseBanco> CriarClasseBanco(const std::string& Codigo);

// The dispatcher: one routine per operation, each with the messages of its call site. Codigo is the code the
// class is looked up by; CodigoMensagem (when not empty) is the code the messages show. The instance is
// freed when the call ends, also when the operation raises.
namespace despacho {
// "O banco %s não está disponível" / "O nome do banco %s não está disponível"
std::string GetNomeBanco(const std::string& Codigo);
// "Os boletos para o banco %s não estão disponíveis" /
// "O cálculo do dígito do nosso número para o banco %s não está disponível"
std::string CalcularDigitoNossoNumero(const std::string& Codigo, const TcbTitulo& ATitulo,
                                      const std::string& CodigoMensagem = {});
// "Os boletos para o banco %s não estão disponíveis" /
// "A geração de código de barras para títulos do banco %s não está disponível"
std::string GetCampoLivreCodigoBarra(const std::string& Codigo, const TcbTitulo& ATitulo,
                                     const std::string& CodigoMensagem = {});
// Nothing raised for a missing class or operation: returns false and leaves the five texts as they are.
bool FormatarBoleto(const std::string& Codigo, const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                    std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                    std::string& AUsoBanco);
// "Processamento de arquivos remessa / retorno para o banco %s não está disponível" /
// "A geração de arquivo remessa para o banco %s não está disponível"
bool GerarRemessa(const std::string& Codigo, TcbCobranca& ACobranca, rtl::TStringList& Remessa);
// "Processamento de arquivos remessa / retorno para o banco %s não está disponível" /
// "O processamento de arquivo retorno do banco %s não está disponível"
bool LerRetorno(const std::string& Codigo, TcbCobranca& ACobranca, rtl::TStringList& Retorno);
} // namespace despacho

// Refusals of banks without remittance or return files (raise rtl::Exception):
// "Geração de arquivo remessa não está disponível para o banco %s - %s"
[[noreturn]] void RecusarRemessa(const std::string& Codigo, const std::string& NomeBanco);
// "Processamento de arquivo retorno não está disponível para o banco %s - %s"; with PalavraRemessa the
// message says "arquivo remessa" (the wording of some banks' return refusal).
[[noreturn]] void RecusarRetorno(const std::string& Codigo, const std::string& NomeBanco,
                                 bool PalavraRemessa = false);

// ---------------------------------------------------------------------------------------------------------
// Field formatting and check digits. A non-digit in the input of a digit routine raises rtl::EConvertError
// "'%s' is not a valid integer value" with that character.

// Trims Texto and writes it in upper-case ASCII (rtl::FieldText: accents set aside, precomposed or typed
// after their letter, and every letter in its ASCII form: "Ç" "C", "Ł" "L", "ß" "SS", "Æ" "AE"), blanks
// every other character outside the field's character set, then cuts or pads it to exactly Tamanho
// characters: left-aligned keeps the leftmost characters, right-aligned the rightmost. A fill that is not a
// digit or ASCII letter becomes a blank.
std::string FormatarCampo(const std::string& Texto, int Tamanho, bool AlinharEsquerda, char Preenchimento);
// A numeric bar-code field that does not fit its width: cutting it would drop more than leading zeros.
// The bank's free field raises it; GetCampoLivreCodigoBarra names the bank in the message it passes on.
class ECampoCodigoBarra : public rtl::Exception {
public:
    ECampoCodigoBarra(std::string campo, std::string valor, int tamanho);
    std::string Campo, Valor;
    int Tamanho;
};
// FormatarCampo right-aligned with fill "0" for a numeric field of the bar code's free field: cutting
// leading zeros is silent; ECampoCodigoBarra when the cut would drop any other character. Campo names the
// field in the message ("Nosso Número", "Agência", ...).
std::string CampoCodigoBarra(const std::string& Texto, int Tamanho, const std::string& Campo);
// Edit-mask formatting ("!000\.000\.000\-00;0; " and the like).
std::string FormatarComMascara(const std::string& Mascara, const std::string& Texto);
// The documents whose numbers the ERP stores with their own mask: a CPF "123.456.789-01", a CNPJ
// "12.345.678/0001-99", a postal code "13000-000". CPFouCNPJ: either of the first two. Nenhuma: a number
// with no mask (an agency, an account, a nosso número), whose punctuation is no part of it.
enum class TMascaraDocumento { Nenhuma, CPF, CNPJ, CPFouCNPJ, CEP };
// True when Texto is written exactly in the mask of Documento (CPF ddd.ddd.ddd-dd, CNPJ dd.ddd.ddd/dddd-dd,
// CEP ddddd-ddd): its digits with that punctuation in its places and nothing else. False for anything else
// (digits alone, a dot in a postal code, a sign) and always for Nenhuma.
bool NaMascara(std::string_view Texto, TMascaraDocumento Documento);
// Texto without the blanks around it and, when it is written in its document's mask, without that mask:
// the digits a remittance's numeric field writes, and what a slip's mask lays its own punctuation over.
// Punctuation that is not the document's own stays, for whoever reads the text to see.
std::string SemPontuacao(const std::string& Texto, TMascaraDocumento Documento);
// Texto from its first "-" or digit 1-9 on; empty when there is none.
std::string RemoverZerosEsquerda(const std::string& Texto);

// Weights 2, 1, ... from the right, digits of the products added; 10 - sum mod 10, 0 for 10.
std::string Modulo10(const std::string& Texto);
// Weights 2..Base cycling from the right; Resto: the remainder r (0-10); else 11 - r, 0 when above 9.
std::string Modulo11(const std::string& Texto, int Base, bool Resto);
// Weights 2..9 from the right; 0 when r < 2, else 11 - r.
std::string Modulo11Peso2a9(const std::string& Texto);
// Weights 2..Base from the right; Resto: r; else r = 0 gives 1, r = 1 gives 0, otherwise 11 - r.
std::string Modulo11Bradesco(const std::string& Texto, int Base, bool Resto);
// Weights 0,1,9,7,3,1,9,7,3,... from the left (at most 21 digits); the sum mod 10.
std::string Modulo10Pesos(const std::string& Texto);
// Agencia(4) + CodigoCliente(10) + NossoNumero(7) weighted 3,1,9,7 from the left; "." stays ".".
std::string DigitoNossoNumeroSicoob(const std::string& Agencia, const std::string& CodigoCliente,
                                    const std::string& NossoNumero);
int DigitoASBACE1(const std::string& Chave);
// May raise Digito1 by one (9 becomes 0) and hands it back changed.
int DigitoASBACE2(const std::string& Chave, int& Digito1);
std::string DuploDigitoASBACE(const std::string& Chave);

// ---------------------------------------------------------------------------------------------------------
// Bar code

// Due-date factor: days since 1997-10-07; from 2025-02-22 on, 1000 + days since 2025-02-22, starting again
// at 1000 every 9000 days. An unset date (day 0) gives "0000". A date the factor cannot carry raises
// EFatorVencimento.
std::string CalcularFatorVencimento(rtl::TDateTime Data);
// A title without a due date (a date within the day 0): factor "0000", paid on presentation.
bool SemVencimento(rtl::TDateTime Data);

// A due date the factor cannot carry: a date before 1997-10-07 (other than day 0, no due date), or a value
// that is no date at all (NaN, infinite, outside the years 1 to 9999). Titulo, when not empty, names the
// title in the message ("(Documento: ... / Nosso Número: ...)").
class EFatorVencimento : public rtl::Exception {
public:
    EFatorVencimento(rtl::TDateTime Data, const std::string& Titulo = {});
    rtl::TDateTime Data;
};

#undef CB_SEM_COPIA
#undef CB_COPIA_DA_PARTE

} // namespace boleto
