/*
 * Holds the parts shared by every slip layout. TFormBoleto owns the report with its four bands,
 * the bar picture and the original logo pictures. TDesenhoBoleto adds named controls to those
 * bands at fixed coordinates passed through Px. TPreenchimento finds the controls again by name
 * and fills them; layouts change its behaviour by overriding its virtual hooks. Control names are
 * a base plus a part suffix built by N, and Set ignores names the layout never drew. Executar
 * fixes the order of work: agency, nosso número check, formatting, instructions, bar code, then
 * the delivery receipt, the payer's receipt, the registration copy and the compensation part.
 */
#include "boleto/cbBoletoComum.h"

#include "boleto/UQrCode.h"
#include "platform/report/Paginator.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <QPainter>

#include <algorithm>

namespace boleto {

using rpt::Px;

// The delivery receipt is the report's title band and the compensation part its summary band. The
// two middle parts are sub-details, added in this order.
TFormBoleto::TFormBoleto(TModeloBoleto modelo)
    : QRBandComprovanteEntrega(Report.Title()), QRSubDetail1(Report.AddSubDetail("QRSubDetail1")),
      QRFichaRegistro(Report.AddSubDetail("QRFichaRegistro")), bandDetalhe(Report.Summary()),
      modelo_(modelo) {}

// Returns the picture Cabecalho stored under this image name. An unknown name gives a null QImage,
// which CabecalhoLogos treats as no logo.
QImage TFormBoleto::LogoOriginal(const std::string& nome) const {
    auto it = logos_.find(nome);
    return it == logos_.end() ? QImage() : it->second;
}

// Copies the bar picture into the image every time the band prints, so the bars survive anything
// done to the image between filling and printing.
void TFormBoleto::bandDetalheBeforePrint(bool& /*PrintBand*/) {
    if (auto* img = Imagem("imgCodigoBarras3")) img->Picture = CodigoBarras;
}

// The unsuffixed memo is the payer's receipt, because that part's suffix is empty.
const rtl::TStringList& TFormBoleto::Instrucoes() const {
    return Memo("txtInstrucoes")->Lines;
}

namespace detalhe {

namespace {

// The suffix for each part, by index: 0 delivery receipt, 1 payer's receipt (empty), 2
// registration copy, 3 compensation part.
const std::array<std::string, 4> kSufixo{"Entrega", "", "2", "3"};

// The bank's logo picture, when one ships with the module (null otherwise: the bank box shows the bank's
// name instead).
QImage LogoBanco(const std::string& banco) {
    // Loaded from the embedded resources by bank code. A bank without a file gets a null image,
    // which later leaves the name label visible.
    return QImage(QString::fromStdString(":/boleto/logos/" + banco + ".png"));
}

} // namespace

std::string N(const std::string& base, int parte) {
    // parte must lie between 0 and 3. For example, N("txtNossoNumero", 2) gives "txtNossoNumero2",
    // and part 1 gives "txtNossoNumero" unchanged.
    return base + kSufixo[static_cast<std::size_t>(parte)];
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

void TDesenhoBoleto::Pagina(const std::array<double, 4>& alturas) {
    auto& ps = f_.Report.PrinterSetup;
    // Margins and all later coordinates go through Px; the numbers in this file are in the
    // layout's own units.
    ps.MarginLeft = Px(38);
    ps.MarginRight = Px(38);
    ps.MarginTop = Px(19);
    ps.MarginBottom = Px(8);
    f_.Report.ShowPrintDialog = false;
    std::array<rpt::TppBand*, 4> bandas{&f_.QRBandComprovanteEntrega, &f_.QRSubDetail1, &f_.QRFichaRegistro,
                                        &f_.bandDetalhe};
    // alturas is in part order, matching the bandas array.
    for (std::size_t p = 0; p < 4; ++p)
        bandas[p]->Height = Px(alturas[p]);
}

void TDesenhoBoleto::RepintarCodigoBarras() {
    // The lambda holds a pointer to the form. The form must outlive the report's printing, because
    // the hook calls back into it on every print of the band.
    f_.bandDetalhe.BeforePrint = [form = &f_](bool& imprimir) { form->bandDetalheBeforePrint(imprimir); };
}

void TDesenhoBoleto::Caixa(rpt::TppBand& b, double x, double y, double w, double h) {
    auto& s = b.Add<rpt::TppShape>("");
    s.Left = Px(x), s.Top = Px(y), s.Width = Px(w), s.Height = Px(h);
    s.PenWidth = 0.75;
}

rpt::TppLabel& TDesenhoBoleto::Texto(rpt::TppBand& b, const std::string& nome, const std::string& texto,
                                     double x, double y, double w, double tamanho, bool negrito,
                                     rpt::TAlignment al) {
    auto& l = b.Add<rpt::TppLabel>(nome);
    l.Caption = texto;
    // Height follows the font size. For example, size 6 gives 6 × 1.6 + 2 = 11.6 before Px.
    l.Left = Px(x), l.Top = Px(y), l.Width = Px(w), l.Height = Px(tamanho * 1.6 + 2);
    l.Font.Size = tamanho;
    l.Font.Bold = negrito;
    l.Alignment = al;
    // Clipping keeps an overlong caption inside its own box instead of running into the next
    // field.
    l.Clip = true;
    return l;
}

rpt::TppLabel& TDesenhoBoleto::Campo(rpt::TppBand& b, const std::string& titulo, const std::string& valor,
                                     double x, double y, double w, double h, bool direita, double tamanho,
                                     bool negrito, const std::string& nomeTitulo) {
    // Draws the box, a 6-size title 1 unit below the top, and the value label 10 units down, all 3
    // in from each side. The valor argument is the value label's control name, and the label
    // starts empty.
    Caixa(b, x, y, w, h);
    Texto(b, nomeTitulo, titulo, x + 3, y + 1, w - 6, 6);
    rpt::TppLabel& l = Texto(b, valor, "", x + 3, y + 10, w - 6, tamanho, negrito,
                             direita ? rpt::TAlignment::taRightJustify : rpt::TAlignment::taLeftJustify);
    // The right-hand values are numbers, codes and dates.
    return direita ? Numero(l) : l;
}

rpt::TppLabel& TDesenhoBoleto::Numero(rpt::TppLabel& l) {
    // Lets a long number shrink to size 5 rather than be clipped.
    l.MinFontSize = 5;
    l.Numeric = true;
    return l;
}

void TDesenhoBoleto::Cabecalho(rpt::TppBand& b, int parte, const std::vector<TLogo>& logos, bool rotuloNome) {
    // The header row is 30 tall, with the logo area at 0–130 and the bank-code box at 130–214.
    Caixa(b, 0, 0, 718, 30);
    Caixa(b, 130, 0, 84, 30);
    for (const TLogo& logo : logos) {
        // Every bank in the list gets its image for this part, all stacked at the same spot.
        // Filling later empties them and shows at most one.
        std::string nome = logo.Nomes[static_cast<std::size_t>(parte)];
        if (nome.empty()) continue;
        auto& img = b.Add<rpt::TppImage>(nome);
        img.Left = Px(2), img.Top = Px(2), img.Width = Px(126), img.Height = Px(26);
        img.Picture = LogoBanco(logo.Banco);
        // Bank 399's picture keeps its natural size and is centred; the others are stretched to
        // the 126 × 26 area.
        bool natural = std::string(logo.Banco) == "399";
        img.Stretch = !natural;
        img.Center = natural;
        // The picture is kept by image name, so filling can clear every image and then restore the
        // current bank's.
        f_.logos_[nome] = img.Picture;
    }
    // The name label lies over the logo area. It is cleared whenever a picture is shown.
    if (rotuloNome) Texto(b, N("txtNomeBanco", parte), "", 4, 8, 124, 10, true);
    Texto(b, N("txtCodigoBanco", parte), "", 130, 3, 84, 18, true, rpt::TAlignment::taCenter);
}

void TDesenhoBoleto::Entrega(rpt::TppBand& b, bool antigo) {
    const int p = kEntrega;
    // Chooses between the current wording and the older wording, such as "Cedente" or "Sacado".
    auto v = [antigo](const char* padrao, const char* velho) { return std::string(antigo ? velho : padrao); };
    Texto(b, "lblComprovanteEntrega", "Comprovante de Entrega", 214, 8, 500, 11, false,
          rpt::TAlignment::taRightJustify);
    Campo(b, v("Beneficiário", "Cedente"), N("txtNomeCedente", p), 0, 30, 300, 36);
    Campo(b, v("Agência/Código Beneficiário", "Agência/Código Cedente"), N("txtAgenciaCodigoCedente", p), 300,
          30, 140, 36, true);
    Caixa(b, 440, 30, 278, 132);
    Texto(b, "", "Motivos de não entrega(para uso da empresa entregadora)", 443, 31, 272, 6);
    static const std::array<const char*, 9> motivos{"(  ) Mudou-se",
                                                    "(  ) Recusado",
                                                    "(  ) Desconhecido",
                                                    "(  ) Ausente",
                                                    "(  ) Não Procurado",
                                                    "(  ) Endereço insuficiente",
                                                    "(  ) Não existe n. indicado",
                                                    "(  ) Falecido",
                                                    "(  ) Outros(anotar no verso)"};
    for (std::size_t i = 0; i < motivos.size(); ++i)
        Texto(b, "", motivos[i], 446 + static_cast<double>(i % 2) * 136, 44 + static_cast<double>(i / 2) * 22,
              134, 6);
    Campo(b, v("Pagador", "Sacado"), N("txtSacadoNome", p), 0, 66, 300, 24);
    Campo(b, "Nosso Número", N("txtNossoNumero", p), 300, 66, 140, 24, true);
    Campo(b, "Vencimento", N("txtDataVencimento", p), 0, 90, 80, 24);
    Numero(Campo(b, "N. do Documento", N("txtNumeroDocumento", p), 80, 90, 100, 24));
    Campo(b, "Espécie Moeda", N("txtEspecieMoeda", p), 180, 90, 70, 24);
    Campo(b, "Valor do Documento", N("txtValorDocumento", p), 250, 90, 190, 24, true);
    Campo(b, "Recebi(emos) o bloqueto", "", 0, 114, 120, 24);
    Campo(b, "Data", "", 120, 114, 60, 24);
    Campo(b, "Assinatura", "", 180, 114, 140, 24);
    Campo(b, "Data", "", 320, 114, 60, 24);
    Campo(b, "Entregador", "", 380, 114, 60, 24);
    Campo(b, "Local de Pagamento", N("txtLocalPagamento", p), 0, 138, 300, 24, false, 7, false,
          N("lblLocalPagamento", p));
    Campo(b, "Data Processamento", N("txtDataProcessamento", p), 300, 138, 140, 24, true);
    auto& corte = b.Add<rpt::TppLine>("");
    // The cut line sits below the 162-tall grid, separating the receipt from the part that
    // follows.
    corte.Left = 0, corte.Top = Px(176), corte.Width = Px(718), corte.Height = Px(1);
    corte.Weight = 0.5;
}

void TDesenhoBoleto::TitulosParte(rpt::TppBand& b, int p) {
    if (p == kRecibo) {
        Texto(b, "lblReciboPagador", "Recibo Pagador", 214, 1, 500, 10, false,
                rpt::TAlignment::taRightJustify);
        Texto(b, "lblReciboSacado", "Recibo do Pagador", 214, 8, 500, 11, false,
                rpt::TAlignment::taRightJustify);
        Texto(b, "txtLinhaDigitavel", "", 214, 13, 500, 11, false, rpt::TAlignment::taRightJustify);
    } else if (p == kFicha) {
        Texto(b, "lblFichaRegistro", "Ficha de Registro", 214, 7, 500, 12, false,
                rpt::TAlignment::taRightJustify);
    } else {
        Texto(b, "txtLinhaDigitavel3", "", 214, 6, 504, 12, false, rpt::TAlignment::taCenter);
    }
}

void TDesenhoBoleto::LocalVencimento(rpt::TppBand& b, int p, const std::string& tituloLocal) {
    Caixa(b, 0, 30, 540, 28);
    Texto(b, N("lblLocalPagamento", p), tituloLocal, 3, 31, 534, 6);
    Texto(b, N("txtLocalPagamento", p), "", 3, 42, 510, 8);
    Campo(b, "Vencimento", N("txtDataVencimento", p), 540, 30, 178, 28, true, 9, true);
}

void TDesenhoBoleto::Beneficiario(rpt::TppBand& b, int p, bool antigo, bool endereco) {
    // Title, name and address at the tops of a slip with an address.
    static const std::array<std::array<double, 3>, 4> topos{
        {{0, 0, 0}, {61, 74, 63}, {59, 72, 61}, {63, 76, 65}}};
    const auto& t = topos[static_cast<std::size_t>(p)];
    Caixa(b, 0, 58, 540, 30);
    Texto(b, N("lblCedente", p), antigo ? "Cedente" : "Beneficiário", 3, t[2], 44, 6);
    Texto(b, N("txtNomeCedente", p), "", 48, t[0], 488, 8);
    // Only the receipt with the older wording gets the two cedent address labels, at fixed tops
    // under the name.
    if (antigo && p == kRecibo) {
        Texto(b, "txtCedenteRuaNumeroComplementoBairro", "", 48, 70, 300, 6);
        Texto(b, "txtCedenteCEPEstado", "", 350, 70, 186, 6);
    }
    if (endereco) Texto(b, N("txtEnderecoCedente", p), "", 48, t[1], 488, 6);
    // The receipt's caption is spelled without the accent that the other parts carry.
    Campo(b,
          antigo ? "Agência/Código Cedente"
                 : (p == kRecibo ? "Agência/Código Beneficiario" : "Agência/Código Beneficiário"),
          N("txtAgenciaCodigoCedente", p), 540, 58, 178, 30, true);
}

void TDesenhoBoleto::Documento(rpt::TppBand& b, int p, bool antigo) {
    Campo(b, antigo ? "Data de Emissão" : "Data do Documento", N("txtDataDocumento", p), 0, 88, 90, 24);
    Numero(Campo(b, "Número do Documento", N("txtNumeroDocumento", p), 90, 88, 130, 24));
    Campo(b, "Espécie Doc.", N("txtEspecieDocumento", p), 220, 88, 70, 24);
    Campo(b, "Aceite", N("txtAceite", p), 290, 88, 50, 24);
    Campo(b, "Data do Processamento", N("txtDataProcessamento", p), 340, 88, 200, 24);
    Campo(b, "Nosso Número", N("txtNossoNumero", p), 540, 88, 178, 24, true);
}

void TDesenhoBoleto::UsoBanco(rpt::TppBand& b, int p, const TTitulosUso& titulos) {
    // With CIP, the usage box narrows to 90 and the CIP box takes 90–140, so Carteira starts at
    // 140 either way.
    Campo(b, titulos.UsoBanco, N("txtUsoBanco", p), 0, 112, titulos.Cip ? 90 : 140, 24);
    if (titulos.Cip) {
        // The CIP control names differ in case from part to part, so they are listed here instead
        // of built through N.
        static const std::array<const char*, 4> nomesCip{"", "txtCIP", "txtCip2", "txtCIP3"};
        Campo(b, "CIP", nomesCip[static_cast<std::size_t>(p)], 90, 112, 50, 24);
    }
    Campo(b, "Carteira", N("txtCarteira", p), 140, 112, 60, 24);
    Campo(b, "Espécie", N("txtEspecieMoeda", p), 200, 112, 60, 24);
    Campo(b, titulos.Quantidade, N("txtQuantidadeMoeda", p), 260, 112, 140, 24);
    Campo(b, titulos.Valor, N("txtValorMoeda", p), 400, 112, 140, 24);
    Campo(b, "(=) Valor do Documento", N("txtValorDocumento", p), 540, 112, 178, 24, true, 9, true);
}

void TDesenhoBoleto::Instrucoes(rpt::TppBand& b, int p, bool qrCode) {
    Caixa(b, 0, 136, 540, 120);
    Texto(b, N("lblInstrucoes", p),
          "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
          "beneficiário.)",
          3, 137, 534, 6);
    auto& memo = b.Add<rpt::TppMemo>(N("txtInstrucoes", p));
    // The memo is 502 wide. Parte narrows it to 368 when the PIX image is shown beside it.
    memo.Left = Px(4), memo.Top = Px(147), memo.Width = Px(502), memo.Height = Px(105);
    memo.Font.Size = 7;
    memo.Clip = true;
    if (qrCode) {
        auto& qr = b.Add<rpt::TppImage>(N("ImgQRCode", p));
        qr.Left = Px(381), qr.Top = Px(140), qr.Width = Px(123), qr.Height = Px(97);
        qr.Stretch = true;
        qr.MaintainAspectRatio = true;
        qr.Center = true;
        qr.Sharp = true;
        // Hidden until Parte has a BR Code to draw into it.
        qr.Visible = false;
    }
}

void TDesenhoBoleto::Valores(rpt::TppBand& b, int p, const TTitulosValores& titulos, bool parcela) {
    // Without an installment row, five rows of 24 fill 136–256. With one, six rows of 20 fill the
    // same 120, so the column always ends at the payer box's top.
    double y = 136, h = 24;
    if (parcela) {
        h = 20;
        Campo(b, "Parcela", N("txtParcela", p), 540, y, 178, h, true);
        y += h;
    }
    const std::array<std::array<std::string, 3>, 5> valores{{
        {"lblDescontoAbatimento", titulos.Desconto, "txtValorDescontoAbatimento"},
        {"lblOutrasDeducoes", titulos.OutrasDeducoes, "txtValorDescontoAbatimentoB"},
        {"lblMoraMulta", titulos.MoraMulta, "txtValorMoraMulta"},
        {"lblOutrosAcrescimos", "(+) Outros Acréscimos", "txtValorMoraMultaB"},
        {"lblValorCobrado", "(=) Valor Cobrado", "txtValorCobrado"},
    }};
    for (const auto& v : valores) {
        // The title label takes its name from v[0], so a layout's override can rewrite or blank
        // the caption.
        Campo(b, v[1], N(v[2], p), 540, y, 178, h, true, 8, false, N(v[0], p));
        y += h;
    }
}

void TDesenhoBoleto::Pagador(rpt::TppBand& b, int p, bool antigo) {
    Caixa(b, 0, 256, 540, 40);
    Texto(b, N("lblSacado", p), antigo ? "Sacado" : "Pagador", 3, 257, 44, 6);
    Texto(b, N("txtSacadoNome", p), "", 50, 258, 486, 8);
    Texto(b, N("txtSacadoRuaNumeroComplemento", p), "", 50, 270, 486, 8);
    Texto(b, N("txtSacadoCEPBairroCidadeEstado", p), "", 50, 282, 486, 8);
    Caixa(b, 540, 256, 178, 40);
    Texto(b, "", antigo ? "CPF/CNPJ do Sacado" : "CPF/CNPJ do Pagador", 543, 257, 172, 6);
    // The document and the write-off code sit right-aligned in the payer box's right column.
    Numero(Texto(b, N("txtSacadoCPFCGC", p), "", 543, 265, 172, 8, false, rpt::TAlignment::taRightJustify));
    Texto(b, "", "Código de Baixa", 543, 276, 172, 6);
    Numero(Texto(b, N("txtCodigoBaixa", p), "", 543, 283, 172, 8, false, rpt::TAlignment::taRightJustify));
}

void TDesenhoBoleto::SacadorAutenticacao(rpt::TppBand& b, int p) {
    Caixa(b, 0, 296, 540, 20);
    // The registration copy shows no sponsor lines. Parte skips filling them for that part too.
    if (p != kFicha) {
        Texto(b, N("lblSacadoAvalista", p), "Sacador / Avalista ", 3, 297, 76, 6);
        Texto(b, N("txtSacadoAvalistaNome", p), "", 80, 300, 300, 8);
        Texto(b, N("txtSacadoAvalistaCPFCGC", p), "", 382, 300, 154, 8);
    }
    // The compensation part's longer caption takes the room beside the bars, under the grid.
    if (p == kCompensacao)
        Texto(b, "", "Autenticação mecânica - Ficha de Compensação", 420, 318, 295, 6, false,
              rpt::TAlignment::taRightJustify);
    else
        Texto(b, "", "Autenticação mecânica", 543, 298, 172, 6);
}

void TDesenhoBoleto::AvisoCheque(rpt::TppBand& b, bool antigo) {
    Texto(b, "", "Recebimento através do cheque núm.                             do banco", 0, 320, 400, 7);
    Texto(b, "", "Esta quitação só terá validade após o pagamento do cheque pelo", 0, 331, 400, 7);
    Texto(b, "", antigo ? "banco sacado." : "banco pagador.", 0, 342, 400, 7);
}

void TDesenhoBoleto::CodigoBarras(rpt::TppBand& b) {
    auto& bar = b.Add<rpt::TppImage>("imgCodigoBarras3");
    // The bars start at 316, where the sponsor row that closes the grid ends.
    bar.Left = 0, bar.Top = Px(316), bar.Width = Px(415), bar.Height = Px(49);
    bar.Stretch = true;
    bar.Sharp = true;
}

// ---------------------------------------------------------------------------------------------------------
// Filling

const std::string kMascaraCPF = "!000\\.000\\.000\\-00;0; ";
// The masks format digit-only strings, so SemPontuacao strips the punctuation before formatting.
const std::string kMascaraCNPJ = "!00\\.000\\.000\\/0000\\-00;0; ";

std::string Data(rtl::TDateTime d) {
    // A zero date prints as an empty string, not as the epoch date.
    return d == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy", d);
}
std::string Vencimento(rtl::TDateTime d) {
    // Titles with no due date print "Contra apresentação" instead of a date.
    return SemVencimento(d) ? "Contra apresentação" : Data(d);
}
std::string Valor(rtl::Currency v) {
    return rtl::FormatCurr("#,##0.00", v);
}
std::string Maiusculas(const std::string& s) {
    return rtl::AnsiUpperCase(s);
}
std::string DocumentoPessoa(const TcbPessoa& p) {
    switch (p.TipoInscricao) {
    case tiPessoaFisica:
        return "CPF: " +
               FormatarComMascara(kMascaraCPF, SemPontuacao(p.NumeroCPFCGC, TMascaraDocumento::CPF));
    case tiPessoaJuridica:
        return "CNPJ: " +
               FormatarComMascara(kMascaraCNPJ, SemPontuacao(p.NumeroCPFCGC, TMascaraDocumento::CNPJ));
    default:
        // Any other registration type prints the number exactly as stored, with no prefix.
        return p.NumeroCPFCGC;
    }
}

// The bank code and the correspondent are read once here; every override compares against these
// copies.
TPreenchimento::TPreenchimento(TcbTitulo& t, TFormBoleto& f)
    : t_(t), f_(f), banco_(t.Cedente->ContaBancaria->Banco.Codigo()),
      corresp_(t.Cedente->ContaBancaria->BancoCorrespondente) {}

// Returns null when the layout has no such label, so callers that go on to change fonts must check
// the result.
rpt::TppLabel* TPreenchimento::Set(const std::string& nome, const std::string& texto) {
    rpt::TppLabel* l = f_.Label(nome);
    if (l) l->Caption = texto;
    return l;
}

void TPreenchimento::Mostrar(const std::string& nome, bool visivel) {
    if (auto* l = f_.Label(nome)) l->Visible = visivel;
}

std::string TPreenchimento::AgenciaCodigo() const {
    return t_.Cedente->ContaBancaria->CodigoAgencia + "/" + t_.Cedente->CodigoCedente;
}

bool TPreenchimento::DigitoNoNossoNumero() const {
    return t_.Cedente->ContaBancaria->ImprimirDigitoBoleto == 1;
}

std::string TPreenchimento::TituloRelatorio() const {
    return " Cobrança - " + t_.NumeroDocumento + "  " + nomeBanco_ + " - Sacado: " + t_.Sacado.Nome;
}

std::string TPreenchimento::CodigoBanco(int /*p*/) const {
    const auto& b = t_.Cedente->ContaBancaria->Banco;
    // The default bank code is the code and digit joined by a hyphen, for example "001" and "9"
    // giving "001-9".
    return b.Codigo() + "-" + b.Digito();
}

std::string TPreenchimento::TituloInstrucoes(int /*p*/) const {
    return t_.Cedente->ContaBancaria->BoletoResponsabilidade == "S"
               ? "Instruções (Todas as informações deste bloqueto são de exclusiva "
                 "responsabilidade do Sacador/Avalista.)"
               : "Instruções (Todas as informações deste bloqueto são de exclusiva "
                 "responsabilidade do beneficiário.)";
}

void TPreenchimento::Executar() {
    // The agency is computed before the check below, so a layout's AgenciaCodigo runs even for
    // titles that will be rejected.
    agencia_ = AgenciaCodigo();
    // A value such as "0000" converts to zero and is rejected just like an empty one.
    if (t_.NossoNumero.empty() || rtl::StrToInt64(t_.NossoNumero) == 0)
        throw rtl::Exception("Nosso Número em branco ou Inválido (" + t_.NossoNumero + ")!");
    // For example, "123" with check digit "4" becomes "123-4".
    nosso_ = DigitoNoNossoNumero() ? t_.NossoNumero + "-" + t_.CalcularDigitoNossoNumero() : t_.NossoNumero;
    carteira_ = t_.Carteira;
    // The bank step receives the defaults set above. AposFormatar runs right after it, so values a
    // layout sets there are the ones every part shows.
    despacho::FormatarBoleto(banco_, t_, agencia_, nosso_, carteira_, especie_, usoBanco_);
    AposFormatar();
    MontarInstrucoes();
    // The bank name is read only after the instructions are built; the report title and the
    // headers below use it.
    nomeBanco_ = t_.Cedente->ContaBancaria->Banco.Nome();
    // The bar code is read once, before any part: bank 021 keeps its key in the title while composing it.
    auto barra = t_.CodigoBarra();
    linha_ = barra->LinhaDigitavel();
    // The bar picture is kept on the form, both for the final copy below and for the BeforePrint
    // hook.
    f_.CodigoBarras = barra->Imagem().Picture;

    f_.Report.PrinterSetup.DocumentName = TituloRelatorio();

    // The delivery receipt and the registration copy are printed only when their flags say so. The
    // payer's receipt and the compensation part are always filled.
    f_.QRBandComprovanteEntrega.Visible = t_.ImprimeComprovanteEntrega == aSim;
    if (f_.QRBandComprovanteEntrega.Visible) Entrega();
    Parte(kRecibo);
    f_.QRFichaRegistro.Visible = t_.ImprimeFichaRegistro == tSim;
    if (f_.QRFichaRegistro.Visible) Parte(kFicha);
    Parte(kCompensacao);
    // Set after the parts, so the compensation part's line is filled even in layouts that draw
    // their own titles.
    Set("txtLinhaDigitavel3", linha_);
    Final();
    // Copies the bars into the image now as well, for layouts that install no BeforePrint hook.
    if (auto* img = f_.Imagem("imgCodigoBarras3")) img->Picture = f_.CodigoBarras;
}

rpt::TppLabel* TPreenchimento::CabecalhoLogos(int p, const std::vector<TLogo>& logos, const TLogo* logo,
                                              bool esvaziar, bool& comLogo) {
    // The name is always written first. It is cleared at the end if a picture ends up shown.
    rpt::TppLabel* nome = Set(N("txtNomeBanco", p), nomeBanco_);
    for (const TLogo& l : logos)
        if (auto* img = f_.Imagem(l.Nomes[static_cast<std::size_t>(p)]))
            if (esvaziar) img->Picture = QImage();
    const char* nomeLogo = logo ? logo->Nomes[static_cast<std::size_t>(p)] : "";
    comLogo = false;
    if (*nomeLogo) {
        rpt::TppImage* img = f_.Imagem(nomeLogo);
        img->Picture = f_.LogoOriginal(nomeLogo);
        // A bank without a picture file stored a null image, so comLogo stays false and the name
        // remains.
        comLogo = !img->Picture.isNull();
    }
    // A name never lies over a picture.
    if (comLogo && nome) nome->Caption.clear();
    return nome;
}

bool TPreenchimento::Caber(rpt::TppLabel& l, double minimo) {
    // The measurer is created on first use and kept for the rest of this filling.
    if (!medidor_) medidor_ = rpt::CreateQtMeasurer();
    l.Font.Size = rpt::FitFontSize(*medidor_, l.Font, l.Caption, l.Width, minimo);
    // FitFontSize stops at the minimum size. This line reports whether the text really fits at the
    // size that was chosen.
    return medidor_->TextWidth(l.Font, l.Caption) <= l.Width;
}

void TPreenchimento::NomeNaCaixa(rpt::TppLabel* nome) {
    if (!nome || nome->Caption.empty()) return;
    // Smaller until the whole name fits its box on one line, then centred in the header row.
    nome->Caption = rtl::Trim(nome->Caption);
    Caber(*nome, 5);
    // For example, size 10 gives a height of 10 × 1.6 + 2 = 18 and a top of (30 − 18) / 2 = 6,
    // before Px.
    const double altura = Px(nome->Font.Size * 1.6 + 2);
    nome->Height = altura;
    // Clamped at 0, so a name taller than the header row starts at its top.
    nome->Top = std::max(0.0, (Px(30) - altura) / 2);
}

void TPreenchimento::LinhasFiduciarias() {
    if (corresp_ != "320") return;
    const auto& c = *t_.Cedente;
    const auto& e = *c.Endereco;
    instrucoes_.Add("Titulo cedido fiduciariamente, não pagar diretamente a " + c.RazaoSocial);
    instrucoes_.Add(c.RazaoSocial + " CNPJ: " + c.NumeroCPFCGC);
    instrucoes_.Add(e.Rua + ", " + e.Numero + " - " + e.CEP.str() + " " + e.Bairro + " " + e.Cidade + " " +
                    e.Estado.str());
}

// The title's own lines go first or last, depending on InstrucoesPrimeiro. The fiduciary lines
// always come last.
void TPreenchimento::MontarInstrucoes() {
    const bool primeiro = InstrucoesPrimeiro();
    if (primeiro) instrucoes_.AddStrings(t_.Instrucoes);
    // Generated lines appear only when the flag is exactly 1. Each line is added only when its
    // value is non-zero.
    if (t_.GeraObsevacaoPadraoVariaveis == 1) {
        auto v = [](rtl::Currency c) { return rtl::FormatCurr("R$ #,##0.00", c); };
        if (t_.DataProtesto != 0) instrucoes_.Add("Protestar em " + Data(t_.DataProtesto));
        // Without a date of its own the abatement runs to the due date; a title without one has no limit.
        const rtl::TDateTime ateAbatimento = t_.DataAbatimento != 0 ? t_.DataAbatimento : t_.DataVencimento;
        if (t_.ValorAbatimento.Raw != 0)
            instrucoes_.Add("Conceder abatimento de " + v(t_.ValorAbatimento) +
                            (SemVencimento(ateAbatimento) ? "" : " para pagamento até " + Data(ateAbatimento)));
        if (t_.ValorDesconto.Raw != 0)
            instrucoes_.Add("Conceder desconto de " + v(t_.ValorDesconto) +
                            (t_.DataDesconto != 0 ? " para pagamento até " + Data(t_.DataDesconto) : ""));
        if (t_.ValorMoraJuros.Raw != 0)
            instrucoes_.Add(
                "Cobrar juros de " + v(t_.ValorMoraJuros) + " por dia de atraso" +
                (t_.DataMoraJuros != 0 ? " para pagamento a partir de " + Data(t_.DataMoraJuros) : ""));
    }
    if (!primeiro) instrucoes_.AddStrings(t_.Instrucoes);
    LinhasFiduciarias();
}

void TPreenchimento::LinhaBeneficiario(int p, bool variantes, bool cnpjSempre, bool endereco) {
    const std::string nome = Maiusculas(t_.Cedente->Nome);
    const std::string& cnpj = t_.Cedente->NumeroCPFCGC;
    std::string linha = nome;
    if (variantes && corresp_ == "707")
        linha = nome + " / BANCO DAYCOVAL S.A";
    else if (p != kEntrega && !cnpj.empty() && (cnpjSempre || (variantes && corresp_ == "637")))
        linha = nome + "      CNPJ: " + cnpj;
    rpt::TppLabel* lbl = Set(N("txtNomeCedente", p), linha);
    // The delivery receipt and unregistered slips keep the drawn positions; only the name line
    // changes.
    if (p == kEntrega || SemRegistro()) return;

    // Columns 0–2 give the name, address and title tops when an address is shown. Columns 3–4 give
    // the name and title tops when it is not, so the name drops into the middle of the box.
    static const std::array<std::array<double, 5>, 4> topos{
        {{0, 0, 0, 0, 0}, {61, 74, 63, 71, 61}, {59, 72, 61, 68, 59}, {63, 76, 65, 72, 61}}};
    const auto& tp = topos[static_cast<std::size_t>(p)];
    rpt::TppLabel* end = f_.Label(N("txtEnderecoCedente", p));
    rpt::TppLabel* titulo = f_.Label(N("lblCedente", p));
    // The address label is needed here. It is moved and shown only when the layout asks for the
    // address and the cedent has one.
    if (endereco && !t_.Cedente->EnderecoCedente.empty()) {
        end->Caption = t_.Cedente->EnderecoCedente;
        end->Visible = true;
        lbl->Left = Px(48), lbl->Top = Px(tp[0]);
        end->Top = Px(tp[1]);
        titulo->Top = Px(tp[2]);
    } else {
        end->Caption.clear();
        end->Visible = false;
        // Without an address the name also moves left, from 48 to 8, taking the full line.
        lbl->Left = Px(8), lbl->Top = Px(tp[3]);
        titulo->Top = Px(tp[4]);
    }
}

void TPreenchimento::DataVencimento(int p) {
    rpt::TppLabel* l = Set(N("txtDataVencimento", p), Vencimento(t_.DataVencimento));
    // "Contra apresentação" fits the narrowest box in smaller type.
    if (l) l->MinFontSize = 5;
}

void TPreenchimento::Parte(int p) {
    // The header comes first, so NomeNaCaixa has the bank name before anything else in the part is
    // set.
    Cabecalho(p);
    Set(N("txtCodigoBanco", p), CodigoBanco(p));
    LocalPagamento(p);
    DataVencimento(p);
    Beneficiario(p);
    Set(N("txtAgenciaCodigoCedente", p), agencia_);
    const bool semRegistro = SemRegistro();

    if (p == kRecibo && LinhaDigitavelNoRecibo()) {
        // Only the value "1" shows the digitable line. Any other value hides it and shows the
        // "Recibo do Pagador" title instead.
        const bool linha = t_.Cedente->LinhaDigitavelRecibPagador == "1";
        Set("txtLinhaDigitavel", linha ? linha_ : "");
        Mostrar("txtLinhaDigitavel", linha);
        Mostrar("lblReciboSacado", !linha);
        Set("lblReciboPagador", linha ? "Recibo Pagador" : "");
        Mostrar("lblReciboPagador", linha);
    }
    Set(N("lblInstrucoes", p), TituloInstrucoes(p));

    Set(N("txtDataDocumento", p), Data(t_.DataDocumento));
    Set(N("txtNumeroDocumento", p), t_.NumeroDocumento);
    static const std::array<const char*, 4> nomesCip{"", "txtCIP", "txtCip2", "txtCIP3"};
    // The part's CIP label is filled only in layouts that drew a CIP box; elsewhere Set finds
    // nothing.
    Set(nomesCip[static_cast<std::size_t>(p)], t_.Cedente->ContaBancaria->CIP);
    Set(N("txtEspecieDocumento", p), EspecieDocumento());
    // "S" for an accepted document and "N" otherwise. Unregistered slips leave the field blank.
    Set(N("txtAceite", p), semRegistro ? "" : (t_.AceiteDocumento == adSim ? "S" : "N"));
    Set(N("txtDataProcessamento", p), semRegistro ? "" : Data(rtl::Date()));
    Set(N("txtNossoNumero", p), nosso_);
    Set(N("txtUsoBanco", p), usoBanco_);
    Set(N("txtEspecieMoeda", p), banco_ == "399" ? "REAL" : "R$");
    Set(N("txtQuantidadeMoeda", p), "");
    Set(N("txtValorMoeda", p), "");
    Set(N("txtValorDocumento", p), Valor(t_.ValorDocumento));

    // Instruction lines, PIX box.
    rpt::TppMemo* memo = f_.Memo(N("txtInstrucoes", p));
    // Every part gets the same lines built once in MontarInstrucoes. Extras runs afterwards, so it
    // can add labels without touching them.
    memo->Lines.Assign(instrucoes_);
    Extras(p);
    if (rpt::TppImage* qr = f_.Imagem(N("ImgQRCode", p))) {
        // The QR code is drawn only when generation is switched on (value 1) and a BR Code is
        // present. Otherwise the image stays hidden and the memo keeps its full width.
        const bool pix = t_.EmissaoQrCode->Gerar == 1 && !t_.QRCodePix->QrCode.empty();
        // The BR Code payload alone, as UTF-8: a byte-order mark before its "000201" makes payers' apps
        // refuse it.
        if (pix) DesenharQrCode(t_.QRCodePix->QrCode, qr->Picture, qrUTF8NoBOM);
        qr->Visible = pix;
        // The narrower memo leaves the right side of the instruction box free for the QR code.
        memo->Width = Px(pix ? 368 : 502);
        memo->Font.Size = pix ? 6 : 7;
    }

    // Wallet and values column.
    if (SemValores()) {
        for (const char* n : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorMoraMultaB",
                              "txtValorCobrado", "lblOutrasDeducoes", "lblOutrosAcrescimos"})
            Set(N(n, p), "");
    } else {
        Set(N("txtCarteira", p), Carteira());
        // Values of zero or less print as blanks rather than "0,00".
        auto positivo = [](rtl::Currency c) { return c.Raw > 0 ? Valor(c) : std::string(); };
        Set(N("txtValorDescontoAbatimento", p), positivo(t_.DescontoAbatimento));
        Set(N("txtValorMoraMultaB", p), positivo(t_.ValorOutrosCreditos));
        Set(N("txtValorCobrado", p), positivo(t_.ValorCobrado));
    }
    // These two value fields are always blank, whatever the title holds.
    Set(N("txtValorDescontoAbatimentoB", p), "");
    Set(N("txtValorMoraMulta", p), "");

    // Payer, payer's document, write-off code.
    const auto& s = t_.Sacado;
    Set(N("txtSacadoNome", p), Maiusculas(s.Nome));
    Set(N("txtSacadoRuaNumeroComplemento", p),
        Maiusculas(s.Endereco->Rua + ", " + s.Endereco->Numero + "   " + s.Endereco->Complemento));
    // The CEP is stripped to digits and masked as 00000-000, then followed by district, city and
    // state, four spaces apart, all upper-cased.
    Set(N("txtSacadoCEPBairroCidadeEstado", p),
        Maiusculas(FormatarComMascara("00000-000;0; ",
                                      SemPontuacao(s.Endereco->CEP.str(), TMascaraDocumento::CEP)) +
                   "    " + s.Endereco->Bairro + "    " + s.Endereco->Cidade + "    " +
                   s.Endereco->Estado.str()));
    Set(N("txtSacadoCPFCGC", p), DocumentoPessoa(s));
    // The write-off code repeats the nosso número as shown, check digit included, unless the
    // layout suppresses it.
    Set(N("txtCodigoBaixa", p), SemCodigoBaixa() ? "" : nosso_);

    // The registration copy draws no sponsor labels, so nothing is set for it.
    if (p != kFicha) {
        const auto& a = *t_.SacadoAvalista;
        const bool tem = !a.Nome.empty();
        // With no sponsor name the row's title is blanked too, so the row prints empty.
        if (!tem) Set(N("lblSacadoAvalista", p), "");
        Set(N("txtSacadoAvalistaNome", p), tem ? Maiusculas(a.Nome) : "");
        Set(N("txtSacadoAvalistaCPFCGC", p), tem ? DocumentoPessoa(a) : "");
    }
}

// The delivery receipt is filled with a fixed subset of what Parte sets; it has no instructions,
// values or payer document.
void TPreenchimento::Entrega() {
    const int p = kEntrega;
    Cabecalho(p);
    Set(N("txtCodigoBanco", p), CodigoBanco(p));
    LocalPagamento(p);
    // The delivery receipt's narrower box: a payment-place title too long for it even in smaller type
    // keeps the box's own caption.
    if (rpt::TppLabel* titulo = f_.Label(N("lblLocalPagamento", p)); titulo && !Caber(*titulo, 5)) {
        titulo->Caption = "Local de Pagamento";
        titulo->Font.Size = 6;
    }
    DataVencimento(p);
    Beneficiario(p);
    Set(N("txtAgenciaCodigoCedente", p), agencia_);
    Set(N("txtNumeroDocumento", p), t_.NumeroDocumento);
    Set(N("txtDataProcessamento", p), Data(rtl::Date()));
    Set(N("txtNossoNumero", p), nosso_);
    Set(N("txtEspecieMoeda", p), banco_ == "399" ? "REAL" : "R$");
    Set(N("txtValorDocumento", p), Valor(t_.ValorDocumento));
    Set(N("txtSacadoNome", p), Maiusculas(t_.Sacado.Nome));
}

} // namespace detalhe
} // namespace boleto
