#pragma once
// The printed bank slip: an A4 form in four parts (delivery receipt, payer's receipt, registration copy,
// compensation part with the bar code) and the routine that fills it from a title.
//
// Every slip layout is a TFormBoleto: a report built at 96 pixels per inch whose components are reached by
// name. TBoleto is the layout of every bank without one of its own; the layouts of banks 104 and 021 and
// of unregistered bank-399 slips live in cbBoleto104, cbBoleto021 and cbBoleto5SemRegistro.
#include "boleto/cbCobranca.h"
#include "platform/report/Report.h"

#include <QImage>

#include <map>
#include <string>

namespace boleto {

enum class TModeloBoleto { Padrao, Banco104, Banestes021, SemRegistro };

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
    friend class TMontagemBoleto;
    TModeloBoleto modelo_;
    std::map<std::string, QImage> logos_;
};

class TBoleto : public TFormBoleto {
public:
    TBoleto() : TFormBoleto(TModeloBoleto::Padrao) {}
};

// Fills a fresh TBoleto from the title: every text, logo, the instruction lines, the PIX QR picture, the
// digitable line and the bars. rtl::Exception "Nosso Número em branco ou Inválido (<nosso número>)!" for an
// empty or zero nosso número, before anything is filled; the bank's own errors propagate.
void PreencherBoleto(TcbTitulo& Titulo, TBoleto& Boleto);

namespace detalhe {
// The filling shared by all layouts; the form's model picks each layout's rules.
void PreencherLayout(TcbTitulo& Titulo, TFormBoleto& Form);
} // namespace detalhe

} // namespace boleto
