#pragma once
// What every slip layout shares: the form with its four parts, the helpers that draw the boxes of the
// grid, and the filling steps that are the same in every layout.
//
// Every slip layout is a TFormBoleto: a report built at 96 pixels per inch whose components are reached by
// name. Each layout lives in a unit of its own (cbBoleto5, cbBoleto104, cbBoleto021, cbBoleto5SemRegistro)
// and lists its parts' rows with the helpers below; its filling routine is a TPreenchimento with that
// layout's rules.
#include "boleto/cbCobranca.h"
#include "platform/report/Paginator.h"
#include "platform/report/Report.h"

#include <QImage>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace boleto {

enum class TModeloBoleto { Padrao, Banco104, Banestes021, SemRegistro };

namespace detalhe {
class TDesenhoBoleto;
}

class TFormBoleto {
public:
    explicit TFormBoleto(TModeloBoleto modelo);
    virtual ~TFormBoleto() = default;
    TFormBoleto(const TFormBoleto&) = delete;
    TFormBoleto& operator=(const TFormBoleto&) = delete;

    TModeloBoleto Modelo() const { return modelo_; }

    rpt::TppReport Report; // its document name is the form's report title
    rpt::TppBand& QRBandComprovanteEntrega;
    rpt::TppBand& QRSubDetail1;
    rpt::TppBand& QRFichaRegistro;
    rpt::TppBand& bandDetalhe;

    // Components by name; nullptr when the layout has none of that name and kind.
    rpt::TppLabel* Label(const std::string& nome) const { return Report.Find<rpt::TppLabel>(nome); }
    rpt::TppMemo* Memo(const std::string& nome) const { return Report.Find<rpt::TppMemo>(nome); }
    rpt::TppImage* Imagem(const std::string& nome) const { return Report.Find<rpt::TppImage>(nome); }
    // The picture a logo image holds as the form is built (empty for other names).
    QImage LogoOriginal(const std::string& nome) const;

    // The bar picture of the compensation part; bandDetalhe's BeforePrint paints it into imgCodigoBarras3.
    QImage CodigoBarras;
    void bandDetalheBeforePrint(bool& PrintBand);

    // Lines of the payer's-receipt instruction box.
    const rtl::TStringList& Instrucoes() const;

private:
    friend class detalhe::TDesenhoBoleto;
    TModeloBoleto modelo_;
    std::map<std::string, QImage> logos_;
};

namespace detalhe {

// Component-name suffixes of the four parts: delivery receipt, payer's receipt, registration copy,
// compensation part.
constexpr int kEntrega = 0, kRecibo = 1, kFicha = 2, kCompensacao = 3;
// The component name of base in part p.
std::string N(const std::string& base, int parte);

// Logo images of a layout: bank code and the image's name in each part ("" where the part has none).
struct TLogo {
    const char* Banco;
    std::array<const char*, 4> Nomes;
};

// The shared box-drawing helpers. A layout builds each part by calling the rows in order.
class TDesenhoBoleto {
public:
    explicit TDesenhoBoleto(TFormBoleto& f) : f_(f) {}

    // Page margins and the heights of the four bands (pixels).
    void Pagina(const std::array<double, 4>& alturas);

    // A ruled box.
    void Caixa(rpt::TppBand& b, double x, double y, double w, double h);
    // One line of text, clipped to its box.
    rpt::TppLabel& Texto(rpt::TppBand& b, const std::string& nome, const std::string& texto, double x,
                         double y, double w, double tamanho, bool negrito = false,
                         rpt::TAlignment al = rpt::TAlignment::taLeftJustify);
    // A number, a code or a date: printed whole, in type down to 5 points, or as a mark, never cut.
    static rpt::TppLabel& Numero(rpt::TppLabel& l);
    // A box of the grid: its rules, its 6-point title and its 8-point value; a right-aligned value is
    // a number.
    rpt::TppLabel& Campo(rpt::TppBand& b, const std::string& titulo, const std::string& valor, double x,
                         double y, double w, double h, bool direita = false, double tamanho = 8,
                         bool negrito = false, const std::string& nomeTitulo = "");

    // Header row: the bank box (the layout's logo images, then the bank-name label unless the layout has
    // none) and the bank-code box.
    void Cabecalho(rpt::TppBand& b, int parte, const std::vector<TLogo>& logos, bool rotuloNome);

    // The delivery receipt's grid; Antigo: the older vocabulary ("Cedente", "Sacado").
    void Entrega(rpt::TppBand& b, bool antigo);

    // Rows of a main part (payer's receipt, registration copy, compensation part), top to bottom.
    // Row 1 beside the bank box: the part's title and, on the receipt and the compensation part, the
    // digitable line.
    void TitulosParte(rpt::TppBand& b, int p);
    // Row 2: the payment-place title and place, the due date.
    void LocalVencimento(rpt::TppBand& b, int p, const std::string& tituloLocal);
    // Row 3: beneficiary title, name and, with Endereco, its address line; then the agency/code box.
    void Beneficiario(rpt::TppBand& b, int p, bool antigo, bool endereco);
    // Row 4: document date, number, kind, acceptance, processing date, nosso número.
    void Documento(rpt::TppBand& b, int p, bool antigo);
    // Row 5: bank use (with the CIP box when Cip), wallet, currency, quantity, value, document value.
    struct TTitulosUso {
        std::string UsoBanco = "Uso do Banco";
        bool Cip = true;
        std::string Quantidade = "Quantidade", Valor = "Valor";
    };
    void UsoBanco(rpt::TppBand& b, int p, const TTitulosUso& titulos);
    // Row 6, left: the instruction box with its memo (and the PIX QR image when QrCode).
    void Instrucoes(rpt::TppBand& b, int p, bool qrCode);
    // Row 6, right: the values column, under the box "Parcela" when Parcela.
    struct TTitulosValores {
        std::string Desconto = "(-) Desconto/Abatimento", OutrasDeducoes = "(-) Outras Deduções",
                    MoraMulta = "(+) Mora/Multa";
    };
    void Valores(rpt::TppBand& b, int p, const TTitulosValores& titulos, bool parcela);
    // Row 7: the payer block with its document and write-off code.
    void Pagador(rpt::TppBand& b, int p, bool antigo);
    // Row 8: the guarantor (not in the registration copy) and the authentication caption.
    void SacadorAutenticacao(rpt::TppBand& b, int p);
    // Foot of the payer's receipt: the cheque notice.
    void AvisoCheque(rpt::TppBand& b, bool antigo);
    // Foot of the compensation part: the bar-code image.
    void CodigoBarras(rpt::TppBand& b);

    // Binds the compensation band's BeforePrint to the form's bandDetalheBeforePrint.
    void RepintarCodigoBarras();

private:
    TFormBoleto& f_;
};

// Texts of the filling.
extern const std::string kMascaraCPF;
extern const std::string kMascaraCNPJ;
// A date "dd/mm/yyyy"; a date never set (0) prints nothing.
std::string Data(rtl::TDateTime d);
// The due date; "Contra apresentação" for a title without one.
std::string Vencimento(rtl::TDateTime d);
std::string Valor(rtl::Currency v);
std::string Maiusculas(const std::string& s);
// A party's tax number by its kind: "CPF: " or "CNPJ: " with its mask, as stored for any other kind.
std::string DocumentoPessoa(const TcbPessoa& p);

// One filling: the texts computed once and the steps every layout runs. A layout derives from it and
// gives its own rules where it differs.
class TPreenchimento {
public:
    TPreenchimento(TcbTitulo& t, TFormBoleto& f);
    virtual ~TPreenchimento() = default;
    TPreenchimento(const TPreenchimento&) = delete;
    TPreenchimento& operator=(const TPreenchimento&) = delete;

    void Executar();

protected:
    TcbTitulo& t_;
    TFormBoleto& f_;
    std::string banco_, corresp_, agencia_, nosso_, carteira_, especie_, usoBanco_, nomeBanco_, linha_;
    rtl::TStringList instrucoes_;
    std::unique_ptr<rpt::TTextMeasurer> medidor_;

    rpt::TppLabel* Set(const std::string& nome, const std::string& texto);
    void Mostrar(const std::string& nome, bool visivel);

    // --- the layout's rules -------------------------------------------------------------------------
    // Agency and beneficiary code text before the bank's formatting.
    virtual std::string AgenciaCodigo() const;
    // Whether the nosso-número text carries the check digit.
    virtual bool DigitoNoNossoNumero() const;
    // After the bank's formatting of the five texts.
    virtual void AposFormatar() {}
    virtual std::string TituloRelatorio() const;
    // The title's own instruction lines before the generated ones.
    virtual bool InstrucoesPrimeiro() const { return false; }
    // The fiduciary-assignment lines of correspondent 320.
    virtual void LinhasFiduciarias();
    // The bank heading of part p.
    virtual void Cabecalho(int p) = 0;
    virtual std::string CodigoBanco(int p) const;
    virtual void LocalPagamento(int p) = 0;
    virtual void Beneficiario(int p) = 0;
    // The payer's receipt switches between its heading and the digitable line.
    virtual bool LinhaDigitavelNoRecibo() const { return true; }
    virtual std::string TituloInstrucoes(int p) const;
    virtual std::string EspecieDocumento() const { return especie_; }
    virtual bool SemRegistro() const { return false; }
    virtual std::string Carteira() const { return carteira_; }
    // The wallet and values column is emptied (bank 341 unregistered).
    virtual bool SemValores() const { return false; }
    virtual bool SemCodigoBaixa() const { return false; }
    // What a layout adds to a main part.
    virtual void Extras(int /*p*/) {}
    // After the compensation part.
    virtual void Final() {}

    // --- shared steps ---------------------------------------------------------------------------------
    // The bank heading's first steps: the part's name label gets the bank's name and, with Esvaziar, every
    // logo image of the part loses its picture; Logo (when given and present in the part) gets its picture
    // back. A logo that shows empties the name label. Returns the name label (nullptr when the layout has
    // none); ComLogo tells whether a logo picture shows.
    rpt::TppLabel* CabecalhoLogos(int p, const std::vector<TLogo>& logos, const TLogo* logo, bool esvaziar,
                                  bool& comLogo);
    // The name label of a bank box without a logo picture: its font made smaller until the whole name fits
    // the box, and centred in the header row.
    void NomeNaCaixa(rpt::TppLabel* nome);
    // Makes the label's type smaller, down to Minimo points, until its caption fits its width; false when
    // it does not fit even then.
    bool Caber(rpt::TppLabel& l, double minimo);
    void MontarInstrucoes();
    // The beneficiary line and, in the main parts, its address and the positions of both.
    // Variantes: the correspondent variants apply; CnpjSempre: the name is followed by the registration
    // number in the main parts whatever the correspondent; Endereco: the part may show the address.
    void LinhaBeneficiario(int p, bool variantes, bool cnpjSempre, bool endereco);
    // The due-date box of part p.
    void DataVencimento(int p);
    void Parte(int p);
    void Entrega();
};

} // namespace detalhe
} // namespace boleto
