#include "boleto/cbBoleto5.h"

#include <cstdlib>

#include "boleto/UQrCode.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <QPainter>

#include <array>
#include <memory>
#include <vector>

namespace boleto {

using rpt::Px;

namespace {

// Component-name suffixes of the four parts: delivery receipt, payer's receipt, registration copy,
// compensation part.
constexpr int kEntrega = 0, kRecibo = 1, kFicha = 2, kCompensacao = 3;
const std::array<std::string, 4> kSufixo{"Entrega", "", "2", "3"};

std::string N(const std::string& base, int parte) {
    return base + kSufixo[static_cast<std::size_t>(parte)];
}

// Logo images of the standard layout: bank code and the image's name in each part ("" where the part has
// none).
struct TLogo {
    const char* Banco;
    std::array<const char*, 4> Nomes;
};
const std::vector<TLogo>& LogosPadrao() {
    static const std::vector<TLogo> logos{
        {"399", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"}},
        {"356", {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2", "imgNomeBancoReal3"}},
        {"748",
         {"imgNomeBancoEntregaSicredi", "imgNomeBancoSicredi", "imgNomeBancoSicredi2",
          "imgNomeBancoSicredi3"}},
        {"341", {"imgNomeBancoEntregaItau", "imgNomeBancoItau", "imgNomeBancoItau2", "imgNomeBancoItau3"}},
        {"653",
         {"imgNomeBancoEntregaVoiter", "imgNomeBancoVoiter", "imgNomeBancoVoiter2", "imgNomeBancoVoiter3"}},
        {"033",
         {"imgNomeBancoEntregaSantander", "imgNomeBancoSantander", "imgNomeBancoSantander2",
          "imgNomeBancoSantander3"}},
        {"246", {"imgNomeBancoEntregaABC", "imgNomeBancoABC", "imgNomeBancoABC2", "imgNomeBancoABC3"}},
        {"212",
         {"imgNomeBancoEntregaOriginal", "imgNomeBancoOriginal", "imgNomeBancoOriginal2",
          "imgNomeBancoOriginal3"}},
        {"756",
         {"imgNomeBancoEntregaSicoob", "imgNomeBancoSicoob", "imgNomeBancoSicoob2", "imgNomeBancoSicoob3"}},
        {"707", {"", "imgNomeBancoDaycoval1", "imgNomeBancoDaycoval2", "imgNomeBancoDaycoval3"}},
        {"224", {"", "imgNomeBancoFibra1", "imgNomebancoFibra2", "imgNomeBancoFibra3"}},
        {"643", {"imgNomeBancoEntregaPine", "imgNomeBancoPine1", "imgNomeBancoPine2", "imgNomeBancoPine3"}},
        {"329", {"imgNomeBancoEntregaQI", "imgNomeBancoQI", "imgNomeBancoQI2", "imgNomeBancoQI3"}},
        {"604",
         {"imgNomeBancoEntregaIndustrial", "imgNomeBancoIndustrial", "imgNomeBancoIndustrial2",
          "imgNomeBancoIndustrial3"}},
        {"457", {"imgNomeBancoEntregaUY3", "imgNomeBancoUY3", "imgNomeBancoUY32", "imgNomeBancoUY33"}},
        {"094",
         {"imgNomeBancoEntregaFinaxis", "imgNomeBancoFinaxis", "imgNomeBancoFinaxis2",
          "imgNomeBancoFinaxis3"}},
        {"274", {"imgNomeBancoEntregaBMP", "imgNomeBancoBMP", "imgNomeBancoBMP2", "imgNomeBancoBMP3"}},
        {"133",
         {"imgNomeBancoEntregaCresol", "imgNomeBancoCresol", "imgNomeBancoCresol2", "imgNomeBancoCresol3"}},
        {"336",
         {"imgNomeBancoEntregaC6Bank", "imgNomeBancoC6Bank", "imgNomeBancoC6Bank2", "imgNomeBancoC6Bank3"}},
    };
    return logos;
}

const std::vector<TLogo>& Logos(TModeloBoleto modelo) {
    static const std::vector<TLogo> caixa{
        {"104", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco3"}}};
    static const std::vector<TLogo> banestes{{"021",
                                              {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1",
                                               "imgNomeBancoBanestes2", "imgNomeBancoBanestes3"}}};
    static const std::vector<TLogo> semRegistro{LogosPadrao()[0], LogosPadrao()[1]};
    switch (modelo) {
    case TModeloBoleto::Banco104:
        return caixa;
    case TModeloBoleto::Banestes021:
        return banestes;
    case TModeloBoleto::SemRegistro:
        return semRegistro;
    default:
        return LogosPadrao();
    }
}

// The picture standing for a bank's logo: its code, framed.
QImage PinturaLogo(const std::string& banco) {
    QImage img(252, 52, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(1, 1, 249, 49);
    QFont f("Arial");
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QString::fromStdString("Banco " + banco));
    return img;
}

} // namespace

// Builds the bands and components of one layout.
class TMontagemBoleto {
public:
    explicit TMontagemBoleto(TFormBoleto& f) : f_(f), m_(f.Modelo()) {}

    void Montar() {
        auto& ps = f_.Report.PrinterSetup;
        ps.MarginLeft = Px(38);
        ps.MarginRight = Px(38);
        ps.MarginTop = Px(19);
        ps.MarginBottom = Px(8);
        f_.Report.ShowPrintDialog = false;
        std::array<double, 4> alturas{187, 367, 339, 378};
        if (m_ == TModeloBoleto::Banco104) alturas = {187, 390, 339, 380};
        if (m_ == TModeloBoleto::SemRegistro) alturas = {187, 388, 339, 378};
        std::array<rpt::TppBand*, 4> bandas{&f_.QRBandComprovanteEntrega, &f_.QRSubDetail1,
                                            &f_.QRFichaRegistro, &f_.bandDetalhe};
        for (int p = 0; p < 4; ++p)
            bandas[static_cast<std::size_t>(p)]->Height = Px(alturas[static_cast<std::size_t>(p)]);
        Entrega(f_.QRBandComprovanteEntrega);
        Parte(f_.QRSubDetail1, kRecibo);
        Parte(f_.QRFichaRegistro, kFicha);
        Parte(f_.bandDetalhe, kCompensacao);
        if (m_ != TModeloBoleto::SemRegistro)
            f_.bandDetalhe.BeforePrint = [form = &f_](bool& imprimir) {
                form->bandDetalheBeforePrint(imprimir);
            };
    }

private:
    TFormBoleto& f_;
    TModeloBoleto m_;

    void Caixa(rpt::TppBand& b, double x, double y, double w, double h) {
        auto& s = b.Add<rpt::TppShape>("");
        s.Left = Px(x), s.Top = Px(y), s.Width = Px(w), s.Height = Px(h);
        s.PenWidth = 0.75;
    }
    rpt::TppLabel& Texto(rpt::TppBand& b, const std::string& nome, const std::string& texto, double x,
                         double y, double w, double tamanho, bool negrito = false,
                         rpt::TAlignment al = rpt::TAlignment::taLeftJustify) {
        auto& l = b.Add<rpt::TppLabel>(nome);
        l.Caption = texto;
        l.Left = Px(x), l.Top = Px(y), l.Width = Px(w), l.Height = Px(tamanho * 1.6 + 2);
        l.Font.Size = tamanho;
        l.Font.Bold = negrito;
        l.Alignment = al;
        l.Clip = true;
        return l;
    }
    // A box of the grid: its rules, its 6-point title and its 8-point value.
    rpt::TppLabel& Campo(rpt::TppBand& b, const std::string& titulo, const std::string& valor, double x,
                         double y, double w, double h, bool direita = false, double tamanho = 8,
                         bool negrito = false, const std::string& nomeTitulo = "") {
        Caixa(b, x, y, w, h);
        Texto(b, nomeTitulo, titulo, x + 3, y + 1, w - 6, 6);
        return Texto(b, valor, "", x + 3, y + 10, w - 6, tamanho, negrito,
                     direita ? rpt::TAlignment::taRightJustify : rpt::TAlignment::taLeftJustify);
    }
    // Header row: bank box (logos and name), bank-code box.
    void Cabecalho(rpt::TppBand& b, int parte) {
        Caixa(b, 0, 0, 718, 30);
        Caixa(b, 130, 0, 84, 30);
        for (const TLogo& logo : Logos(m_)) {
            std::string nome = logo.Nomes[static_cast<std::size_t>(parte)];
            if (nome.empty()) continue;
            auto& img = b.Add<rpt::TppImage>(nome);
            img.Left = Px(2), img.Top = Px(2), img.Width = Px(126), img.Height = Px(26);
            img.Picture = PinturaLogo(logo.Banco);
            bool natural = std::string(logo.Banco) == "399";
            img.Stretch = !natural;
            img.Center = natural;
            f_.logos_[nome] = img.Picture;
        }
        if (m_ != TModeloBoleto::Banestes021) Texto(b, N("txtNomeBanco", parte), "", 4, 8, 124, 10, true);
        Texto(b, N("txtCodigoBanco", parte), "", 130, 3, 84, 18, true, rpt::TAlignment::taCenter);
    }
    bool SemRegistro() const { return m_ == TModeloBoleto::SemRegistro; }
    std::string V(const std::string& padrao, const std::string& antigo) const {
        return SemRegistro() ? antigo : padrao;
    }

    void Entrega(rpt::TppBand& b) {
        const int p = kEntrega;
        Cabecalho(b, p);
        Texto(b, "lblComprovanteEntrega", "Comprovante de Entrega", 214, 8, 500, 11, false,
              rpt::TAlignment::taRightJustify);
        Campo(b, V("Beneficiário", "Cedente"), N("txtNomeCedente", p), 0, 30, 300, 36);
        Campo(b, V("Agência/Código Beneficiário", "Agência/Código Cedente"), N("txtAgenciaCodigoCedente", p),
              300, 30, 140, 36, true);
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
            Texto(b, "", motivos[i], 446 + (i % 2) * 136, 44 + (i / 2) * 22, 134, 6);
        Campo(b, V("Pagador", "Sacado"), N("txtSacadoNome", p), 0, 66, 300, 24);
        Campo(b, "Nosso Número", N("txtNossoNumero", p), 300, 66, 140, 24, true);
        Campo(b, "Vencimento", N("txtDataVencimento", p), 0, 90, 80, 24);
        Campo(b, "N. do Documento", N("txtNumeroDocumento", p), 80, 90, 110, 24);
        Campo(b, "Espécie Moeda", N("txtEspecieMoeda", p), 190, 90, 60, 24);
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
        corte.Left = 0, corte.Top = Px(176), corte.Width = Px(718), corte.Height = Px(1);
        corte.Weight = 0.5;
    }

    void Parte(rpt::TppBand& b, int p) {
        Cabecalho(b, p);
        if (p == kRecibo) {
            if (m_ == TModeloBoleto::Banco104) {
                Texto(b, "lblReciboSacado", "Recibo do Pagador", 214, 1, 500, 9, false,
                      rpt::TAlignment::taRightJustify);
                Texto(b, "txtLinhaDigitavel4", "", 214, 12, 504, 12, false, rpt::TAlignment::taCenter);
            } else if (SemRegistro()) {
                Texto(b, "lblCNR", "CNR - COBRANÇA NÃO REGISTRADA", 218, 8, 300, 10, true);
                Texto(b, "lblReciboSacado", "Recibo do Sacado", 414, 8, 300, 11, false,
                      rpt::TAlignment::taRightJustify);
            } else {
                Texto(b, "lblReciboPagador", "Recibo Pagador", 214, 1, 500, 10, false,
                      rpt::TAlignment::taRightJustify);
                Texto(b, "lblReciboSacado", "Recibo do Pagador", 214, 8, 500, 11, false,
                      rpt::TAlignment::taRightJustify);
                Texto(b, "txtLinhaDigitavel", "", 214, 13, 500, 11, false, rpt::TAlignment::taRightJustify);
            }
        } else if (p == kFicha) {
            Texto(b, "lblFichaRegistro", "Ficha de Registro", 214, 7, 500, 12, false,
                  rpt::TAlignment::taRightJustify);
        } else {
            Texto(b, "txtLinhaDigitavel3", "", 214, 6, 504, 12, false, rpt::TAlignment::taCenter);
        }
        const std::string local =
            m_ == TModeloBoleto::Banco104
                ? "Local de Pagamento"
                : "Local de Pagamento (Pagável preferencialmente em qualquer agência até o "
                  "vencimento)";
        Caixa(b, 0, 30, 540, 28);
        Texto(b, N("lblLocalPagamento", p), local, 3, 31, 534, 6);
        Texto(b, N("txtLocalPagamento", p), "", 3, 42, 510, 8);
        Campo(b, "Vencimento", N("txtDataVencimento", p), 540, 30, 178, 28, true, 9, true);

        // Beneficiary: title, name and address at the tops of a slip with an address.
        static const std::array<std::array<double, 3>, 4> topos{
            {{0, 0, 0}, {61, 74, 63}, {59, 72, 61}, {63, 76, 65}}};
        const auto& t = topos[static_cast<std::size_t>(p)];
        Caixa(b, 0, 58, 540, 30);
        Texto(b, N("lblCedente", p), V("Beneficiário", "Cedente"), 3, t[2], 44, 6);
        Texto(b, N("txtNomeCedente", p), "", 48, t[0], 488, 8);
        if (SemRegistro()) {
            if (p == kRecibo) {
                Texto(b, "txtCedenteRuaNumeroComplementoBairro", "", 48, 70, 300, 6);
                Texto(b, "txtCedenteCEPEstado", "", 350, 70, 186, 6);
            }
        } else {
            Texto(b, N("txtEnderecoCedente", p), "", 48, t[1], 488, 6);
        }
        Campo(b,
              SemRegistro() ? "Agência/Código Cedente"
                            : (p == kRecibo ? "Agência/Código Beneficiario" : "Agência/Código Beneficiário"),
              N("txtAgenciaCodigoCedente", p), 540, 58, 178, 30, true);

        Campo(b, V("Data do Documento", "Data de Emissão"), N("txtDataDocumento", p), 0, 88, 90, 24);
        Campo(b, "Número do Documento", N("txtNumeroDocumento", p), 90, 88, 130, 24);
        Campo(b, "Espécie Doc.", N("txtEspecieDocumento", p), 220, 88, 70, 24);
        Campo(b, "Aceite", N("txtAceite", p), 290, 88, 50, 24);
        Campo(b, "Data do Processamento", N("txtDataProcessamento", p), 340, 88, 200, 24);
        Campo(b, "Nosso Número", N("txtNossoNumero", p), 540, 88, 178, 24, true);

        const bool cip = m_ == TModeloBoleto::Padrao || m_ == TModeloBoleto::Banestes021;
        const bool caixa = m_ == TModeloBoleto::Banco104;
        Campo(b, SemRegistro() ? "Para Uso do Banco" : "Uso do Banco", N("txtUsoBanco", p), 0, 112,
              cip ? 90 : 140, 24);
        if (cip) {
            static const std::array<const char*, 4> nomesCip{"", "txtCIP", "txtCip2", "txtCIP3"};
            Campo(b, "CIP", nomesCip[static_cast<std::size_t>(p)], 90, 112, 50, 24);
        }
        Campo(b, "Carteira", N("txtCarteira", p), 140, 112, 60, 24);
        Campo(b, "Espécie", N("txtEspecieMoeda", p), 200, 112, 60, 24);
        Campo(b, caixa ? "Quantidade Moeda " : "Quantidade", N("txtQuantidadeMoeda", p), 260, 112, 140, 24);
        Campo(b, caixa ? "xValor" : "Valor", N("txtValorMoeda", p), 400, 112, 140, 24);
        Campo(b, "(=) Valor do Documento", N("txtValorDocumento", p), 540, 112, 178, 24, true, 9, true);

        // Instruction box with the PIX QR box inside it, and the values column.
        Caixa(b, 0, 136, 540, 120);
        Texto(b, N("lblInstrucoes", p),
              "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
              "beneficiário.)",
              3, 137, 534, 6);
        auto& memo = b.Add<rpt::TppMemo>(N("txtInstrucoes", p));
        memo.Left = Px(4), memo.Top = Px(147), memo.Width = Px(502), memo.Height = Px(105);
        memo.Font.Size = 7;
        memo.Clip = true;
        if (m_ == TModeloBoleto::Padrao) {
            auto& qr = b.Add<rpt::TppImage>(N("ImgQRCode", p));
            qr.Left = Px(381), qr.Top = Px(140), qr.Width = Px(123), qr.Height = Px(97);
            qr.Stretch = true;
            qr.MaintainAspectRatio = true;
            qr.Center = true;
            qr.Visible = false;
        }
        if (m_ == TModeloBoleto::Banestes021)
            Texto(b, "txtChaveASBACE" + std::to_string(p), "", 4, 243, 504, 7);
        double y = 136, h = 24;
        if (SemRegistro()) {
            h = 20;
            Campo(b, "Parcela", N("txtParcela", p), 540, y, 178, h, true);
            y += h;
        }
        const std::array<std::array<std::string, 3>, 5> valores{{
            {"lblDescontoAbatimento", caixa ? "(-) Desconto" : "(-) Desconto/Abatimento",
             "txtValorDescontoAbatimento"},
            {"lblOutrasDeducoes", caixa ? "(-) Outras Deduções/Abatimentos" : "(-) Outras Deduções",
             "txtValorDescontoAbatimentoB"},
            {"lblMoraMulta", caixa ? "(+) Mora/Multa/Juros" : "(+) Mora/Multa", "txtValorMoraMulta"},
            {"lblOutrosAcrescimos", "(+) Outros Acréscimos", "txtValorMoraMultaB"},
            {"lblValorCobrado", "(=) Valor Cobrado", "txtValorCobrado"},
        }};
        for (const auto& v : valores) {
            Campo(b, v[1], N(v[2], p), 540, y, 178, h, true, 8, false, N(v[0], p));
            y += h;
        }

        Caixa(b, 0, 256, 540, 40);
        Texto(b, N("lblSacado", p), V("Pagador", "Sacado"), 3, 257, 44, 6);
        Texto(b, N("txtSacadoNome", p), "", 50, 258, 486, 8);
        Texto(b, N("txtSacadoRuaNumeroComplemento", p), "", 50, 270, 486, 8);
        Texto(b, N("txtSacadoCEPBairroCidadeEstado", p), "", 50, 282, 486, 8);
        Caixa(b, 540, 256, 178, 40);
        Texto(b, "", V("CPF/CNPJ do Pagador", "CPF/CNPJ do Sacado"), 543, 257, 172, 6);
        Texto(b, N("txtSacadoCPFCGC", p), "", 543, 265, 172, 8, false, rpt::TAlignment::taRightJustify);
        Texto(b, "", "Código de Baixa", 543, 276, 172, 6);
        Texto(b, N("txtCodigoBaixa", p), "", 543, 283, 172, 8, false, rpt::TAlignment::taRightJustify);

        Caixa(b, 0, 296, 540, 20);
        if (p != kFicha) {
            Texto(b, N("lblSacadoAvalista", p), "Sacador / Avalista ", 3, 297, 76, 6);
            Texto(b, N("txtSacadoAvalistaNome", p), "", 80, 300, 300, 8);
            Texto(b, N("txtSacadoAvalistaCPFCGC", p), "", 382, 300, 154, 8);
        }
        Texto(b, "",
              p == kCompensacao ? "Autenticação mecânica - Ficha de Compensação" : "Autenticação mecânica",
              543, 298, 172, 6);
        if (p == kRecibo) {
            Texto(b, "", "Recebimento através do cheque núm.                             do banco", 0, 320,
                  400, 7);
            Texto(b, "", "Esta quitação só terá validade após o pagamento do cheque pelo", 0, 331, 400, 7);
            Texto(b, "", V("banco pagador.", "banco sacado."), 0, 342, 400, 7);
            if (caixa) {
                auto& m = b.Add<rpt::TppMemo>("QRMemo1");
                m.Left = Px(42), m.Top = Px(356), m.Width = Px(633), m.Height = Px(33);
                m.Font.Size = 7;
                m.Alignment = rpt::TAlignment::taCenter;
                m.Lines.Add("SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)");
                m.Lines.Add("Para pessoas com deficiência auditiva ou de fala: 0800 726 2492");
                // The bank's web address is an installation setting.
                const char* site = std::getenv("ZP_BANCO104_SITE");
                m.Lines.Add(std::string("Ouvidoria: 0800 725 7474    ") + (site ? site : ""));
            }
        }
        if (p == kCompensacao) {
            auto& bar = b.Add<rpt::TppImage>("imgCodigoBarras3");
            bar.Left = 0, bar.Top = Px(316), bar.Width = Px(415), bar.Height = Px(49);
            bar.Stretch = true;
        }
    }
};

TFormBoleto::TFormBoleto(TModeloBoleto modelo)
    : QRBandComprovanteEntrega(Report.Title()), QRSubDetail1(Report.AddSubDetail("QRSubDetail1")),
      QRFichaRegistro(Report.AddSubDetail("QRFichaRegistro")), bandDetalhe(Report.Summary()),
      modelo_(modelo) {
    TMontagemBoleto(*this).Montar();
}

QImage TFormBoleto::LogoOriginal(const std::string& nome) const {
    auto it = logos_.find(nome);
    return it == logos_.end() ? QImage() : it->second;
}

void TFormBoleto::bandDetalheBeforePrint(bool& /*PrintBand*/) {
    if (auto* img = Imagem("imgCodigoBarras3")) img->Picture = CodigoBarras;
}

const rtl::TStringList& TFormBoleto::Instrucoes() const {
    return Memo("txtInstrucoes")->Lines;
}

namespace detalhe {

namespace {

const std::string kMascaraCPF = "!000\\.000\\.000\\-00;0; ";
const std::string kMascaraCNPJ = "!00\\.000\\.000\\/0000\\-00;0; ";

std::string Data(rtl::TDateTime d) {
    return rtl::FormatDateTime("dd/mm/yyyy", d);
}
std::string Valor(rtl::Currency v) {
    return rtl::FormatCurr("#,##0.00", v);
}
std::string Maiusculas(const std::string& s) {
    return rtl::AnsiUpperCase(s);
}

// One filling: the texts computed once and the rules of each part.
class TPreenchimento {
public:
    TPreenchimento(TcbTitulo& t, TFormBoleto& f)
        : t_(t), f_(f), m_(f.Modelo()), banco_(t.Cedente.ContaBancaria.Banco.Codigo()),
          corresp_(t.Cedente.ContaBancaria.BancoCorrespondente) {}

    void Executar() {
        const auto& conta = t_.Cedente.ContaBancaria;
        agencia_ = (m_ == TModeloBoleto::SemRegistro || (m_ == TModeloBoleto::Padrao && banco_ == "399"))
                       ? t_.Cedente.CodigoCedente
                       : conta.CodigoAgencia + "/" + t_.Cedente.CodigoCedente;
        if (t_.NossoNumero.empty() || rtl::StrToInt64(t_.NossoNumero) == 0)
            throw rtl::Exception("Nosso Número em branco ou Inválido (" + t_.NossoNumero + ")!");
        nosso_ = (m_ != TModeloBoleto::SemRegistro && conta.ImprimirDigitoBoleto == 1)
                     ? t_.NossoNumero + "-" + t_.CalcularDigitoNossoNumero()
                     : t_.NossoNumero;
        carteira_ = t_.Carteira;
        despacho::FormatarBoleto(banco_, t_, agencia_, nosso_, carteira_, especie_, usoBanco_);
        if (m_ == TModeloBoleto::SemRegistro) {
            agencia_ = t_.Cedente.CodigoCedente;
            nosso_ = t_.NossoNumero;
        }
        MontarInstrucoes();
        nomeBanco_ = t_.Cedente.ContaBancaria.Banco.Nome();
        // The bar code is read once, before any part: bank 021 keeps its key in the title while composing it.
        auto barra = t_.CodigoBarra();
        linha_ = barra->LinhaDigitavel();
        f_.CodigoBarras = barra->Imagem();

        f_.Report.PrinterSetup.DocumentName =
            m_ == TModeloBoleto::SemRegistro
                ? "Cobrança - " + t_.NumeroDocumento + " - " + nomeBanco_ + " - Sacado: " + t_.Sacado.Nome
                : " Cobrança - " + t_.NumeroDocumento + "  " + nomeBanco_ + " - Sacado: " + t_.Sacado.Nome;

        f_.QRBandComprovanteEntrega.Visible = t_.ImprimeComprovanteEntrega == aSim;
        if (f_.QRBandComprovanteEntrega.Visible) Entrega();
        Parte(kRecibo);
        f_.QRFichaRegistro.Visible = t_.ImprimeFichaRegistro == tSim;
        if (f_.QRFichaRegistro.Visible) Parte(kFicha);
        Parte(kCompensacao);
        Set("txtLinhaDigitavel3", linha_);
        if (m_ == TModeloBoleto::Banco104) Set("txtLinhaDigitavel4", linha_);
        if (auto* img = f_.Imagem("imgCodigoBarras3")) img->Picture = f_.CodigoBarras;
    }

private:
    TcbTitulo& t_;
    TFormBoleto& f_;
    TModeloBoleto m_;
    std::string banco_, corresp_, agencia_, nosso_, carteira_, especie_, usoBanco_, nomeBanco_, linha_;
    rtl::TStringList instrucoes_;

    bool Padrao() const { return m_ == TModeloBoleto::Padrao; }

    rpt::TppLabel* Set(const std::string& nome, const std::string& texto) {
        rpt::TppLabel* l = f_.Label(nome);
        if (l) l->Caption = texto;
        return l;
    }
    void Mostrar(const std::string& nome, bool visivel) {
        if (auto* l = f_.Label(nome)) l->Visible = visivel;
    }

    void MontarInstrucoes() {
        const bool primeiro = Padrao() && banco_ == "329";
        if (primeiro) instrucoes_.AddStrings(t_.Instrucoes);
        if (t_.GeraObsevacaoPadraoVariaveis == 1) {
            auto v = [](rtl::Currency c) { return rtl::FormatCurr("R$ #,##0.00", c); };
            if (t_.DataProtesto != 0) instrucoes_.Add("Protestar em " + Data(t_.DataProtesto));
            if (t_.ValorAbatimento.Raw != 0)
                instrucoes_.Add("Conceder abatimento de " + v(t_.ValorAbatimento) + " para pagamento até " +
                                Data(t_.DataAbatimento != 0 ? t_.DataAbatimento : t_.DataVencimento));
            if (t_.ValorDesconto.Raw != 0)
                instrucoes_.Add("Conceder desconto de " + v(t_.ValorDesconto) +
                                (t_.DataDesconto != 0 ? " para pagamento até " + Data(t_.DataDesconto) : ""));
            if (t_.ValorMoraJuros.Raw != 0)
                instrucoes_.Add(
                    "Cobrar juros de " + v(t_.ValorMoraJuros) + " por dia de atraso" +
                    (t_.DataMoraJuros != 0 ? " para pagamento a partir de " + Data(t_.DataMoraJuros) : ""));
        }
        if (!primeiro) instrucoes_.AddStrings(t_.Instrucoes);
        if (corresp_ == "320" && m_ != TModeloBoleto::Banestes021) {
            const auto& c = t_.Cedente;
            const auto& e = c.Endereco;
            if (m_ != TModeloBoleto::SemRegistro)
                instrucoes_.Add("Titulo cedido fiduciariamente, não pagar diretamente a " + c.RazaoSocial);
            instrucoes_.Add(c.RazaoSocial + " CNPJ: " + c.NumeroCPFCGC);
            instrucoes_.Add(e.Rua + ", " + e.Numero + " - " + e.CEP.str() + " " + e.Bairro + " " + e.Cidade +
                            " " + e.Estado.str());
        }
    }

    const TLogo* LogoDoBanco() const {
        for (const TLogo& l : Logos(m_))
            if (banco_ == l.Banco) return &l;
        return nullptr;
    }

    void Cabecalho(int p) {
        const std::string nomeLabel = N("txtNomeBanco", p);
        rpt::TppLabel* nome = Set(nomeLabel, nomeBanco_);
        for (const TLogo& l : Logos(m_)) {
            if (auto* img = f_.Imagem(l.Nomes[static_cast<std::size_t>(p)]))
                if (m_ != TModeloBoleto::Banestes021) img->Picture = QImage();
        }
        const TLogo* logo = LogoDoBanco();
        const char* nomeLogo = logo ? logo->Nomes[static_cast<std::size_t>(p)] : "";
        if (m_ == TModeloBoleto::SemRegistro)
            logo = &Logos(m_)[0], nomeLogo = logo->Nomes[static_cast<std::size_t>(p)];
        if (*nomeLogo) {
            rpt::TppImage* img = f_.Imagem(nomeLogo);
            img->Picture = f_.LogoOriginal(nomeLogo);
            if (nome && m_ != TModeloBoleto::SemRegistro && banco_ != "399" && banco_ != "356")
                nome->Caption.clear();
        } else if (nome && banco_ == "594") {
            static const std::array<double, 4> topos{5, 4, 1, 5};
            nome->Caption = "ASA";
            nome->Font.Size = 19;
            nome->Top = Px(topos[static_cast<std::size_t>(p)]);
            nome->Height = Px(32);
        } else if (nome) {
            nome->Font.Size = banco_ == "004" ? 8 : 10;
        }
    }

    std::string CodigoBanco(int p) const {
        const auto& b = t_.Cedente.ContaBancaria.Banco;
        if (Padrao()) {
            if (banco_ == "237" && corresp_ == "229") return "237-2";
            if (banco_ == "094") return p == kEntrega ? "094-9" : "094-1";
            if (banco_ == "237" && corresp_ == "707") return "237-4";
            if (banco_ == "748") return "748-X";
            if (banco_ == "329") return "329-8";
        }
        return b.Codigo() + "-" + b.Digito();
    }

    void LocalPagamento(int p) {
        std::string titulo;
        if (m_ == TModeloBoleto::Banco104) {
            titulo = "Local de Pagamento";
        } else if (m_ == TModeloBoleto::Banestes021) {
            titulo = f_.Label(N("lblLocalPagamento", p))->Caption; // the form's own caption
        } else if (m_ == TModeloBoleto::SemRegistro || banco_ == "399") {
            titulo = "Local de Pagamento (Pagar preferencialmente em agência do HSBC)";
        } else if (banco_ == "341") {
            titulo = "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)";
        } else if (banco_ == "409") {
            titulo = "Local de Pagamento:   Até o vencimento pagável em qualquer Banco.";
        } else if (banco_ == "001" || banco_ == "329" ||
                   (banco_ == "237" && (corresp_ == "229" || corresp_ == "707"))) {
            titulo = "Local de Pagamento";
        } else {
            // A bank shown by its logo has an empty name label here: the title names the bank all the same.
            titulo = "Local de Pagamento (Pagável preferencialmente em qualquer Agência " + nomeBanco_ + ")";
        }
        Set(N("lblLocalPagamento", p), titulo);
        rpt::TppLabel* local =
            Set(N("txtLocalPagamento", p),
                Padrao() && banco_ == "409" ? t_.LocalPagamento : Maiusculas(t_.LocalPagamento));
        if (local && p != kEntrega && (Padrao() || m_ == TModeloBoleto::Banestes021))
            local->Font.Size = Padrao() && banco_ == "001" ? 7 : 8;
    }

    void Beneficiario(int p) {
        const std::string nome = Maiusculas(t_.Cedente.Nome);
        const std::string& cnpj = t_.Cedente.NumeroCPFCGC;
        // Bank 021 shows the correspondents' variants in its registration copy only.
        const bool variantes = m_ != TModeloBoleto::Banestes021 || p == kFicha;
        std::string linha = nome;
        if (variantes && corresp_ == "707")
            linha = nome + " / BANCO DAYCOVAL S.A";
        else if (p != kEntrega && !cnpj.empty() &&
                 (m_ == TModeloBoleto::SemRegistro || (variantes && corresp_ == "637")))
            linha = nome + "      CNPJ: " + cnpj;
        rpt::TppLabel* lbl = Set(N("txtNomeCedente", p), linha);
        if (p == kEntrega || m_ == TModeloBoleto::SemRegistro) return;

        static const std::array<std::array<double, 5>, 4> topos{
            {{0, 0, 0, 0, 0}, {61, 74, 63, 71, 61}, {59, 72, 61, 68, 59}, {63, 76, 65, 72, 61}}};
        const auto& tp = topos[static_cast<std::size_t>(p)];
        rpt::TppLabel* end = f_.Label(N("txtEnderecoCedente", p));
        rpt::TppLabel* titulo = f_.Label(N("lblCedente", p));
        const bool comEndereco =
            !t_.Cedente.EnderecoCedente.empty() && !(m_ == TModeloBoleto::Banestes021 && p == kCompensacao);
        if (comEndereco) {
            end->Caption = t_.Cedente.EnderecoCedente;
            end->Visible = true;
            lbl->Left = Px(48), lbl->Top = Px(tp[0]);
            end->Top = Px(tp[1]);
            titulo->Top = Px(tp[2]);
        } else {
            end->Caption.clear();
            end->Visible = false;
            lbl->Left = Px(8), lbl->Top = Px(tp[3]);
            titulo->Top = Px(tp[4]);
        }
    }

    void Parte(int p) {
        Cabecalho(p);
        Set(N("txtCodigoBanco", p), CodigoBanco(p));
        LocalPagamento(p);
        Set(N("txtDataVencimento", p), Data(t_.DataVencimento));
        Beneficiario(p);
        Set(N("txtAgenciaCodigoCedente", p), agencia_);
        const bool semRegistro = m_ == TModeloBoleto::SemRegistro;

        if (p == kRecibo && (Padrao() || m_ == TModeloBoleto::Banestes021)) {
            const bool linha = t_.Cedente.LinhaDigitavelRecibPagador == "1";
            Set("txtLinhaDigitavel", linha ? linha_ : "");
            Mostrar("txtLinhaDigitavel", linha);
            Mostrar("lblReciboSacado", !linha);
            Set("lblReciboPagador", linha ? "Recibo Pagador" : "");
            Mostrar("lblReciboPagador", linha);
        }
        if (semRegistro && p == kRecibo) {
            Set("txtCedenteRuaNumeroComplementoBairro", t_.Cedente.Endereco.Rua);
            Set("txtCedenteCEPEstado", t_.Cedente.Endereco.Complemento);
        }

        std::string tituloInstrucoes;
        const bool sacador = t_.Cedente.ContaBancaria.BoletoResponsabilidade == "S";
        if (m_ == TModeloBoleto::Banco104)
            tituloInstrucoes =
                sacador ? (p == kFicha ? "Instruções (Texto de Responsabilidade do Sacador/Avalista.)"
                                       : "Instruções (Texto de Responsabilidade do Sacador/Avalista)")
                        : "Instruções (Texto de Responsabilidade do Beneficiário)";
        else
            tituloInstrucoes = sacador ? "Instruções (Todas as informações deste bloqueto são de exclusiva "
                                         "responsabilidade do Sacador/Avalista.)"
                                       : "Instruções (Todas as informações deste bloqueto são de exclusiva "
                                         "responsabilidade do beneficiário.)";
        Set(N("lblInstrucoes", p), tituloInstrucoes);

        Set(N("txtDataDocumento", p), Data(t_.DataDocumento));
        Set(N("txtNumeroDocumento", p), t_.NumeroDocumento);
        static const std::array<const char*, 4> nomesCip{"", "txtCIP", "txtCip2", "txtCIP3"};
        Set(nomesCip[static_cast<std::size_t>(p)], t_.Cedente.ContaBancaria.CIP);
        Set(N("txtEspecieDocumento", p), semRegistro ? "" : (Padrao() && banco_ == "399" ? "PD" : especie_));
        Set(N("txtAceite", p), semRegistro ? "" : (t_.AceiteDocumento == adSim ? "S" : "N"));
        Set(N("txtDataProcessamento", p), semRegistro ? "" : Data(rtl::Date()));
        Set(N("txtNossoNumero", p), nosso_);
        Set(N("txtUsoBanco", p), usoBanco_);
        Set(N("txtEspecieMoeda", p), banco_ == "399" ? "REAL" : "R$");
        Set(N("txtQuantidadeMoeda", p), "");
        Set(N("txtValorMoeda", p), "");
        Set(N("txtValorDocumento", p), Valor(t_.ValorDocumento));
        if (semRegistro) Set(N("txtParcela", p), t_.Parcela);

        // Instruction lines, PIX box.
        rpt::TppMemo* memo = f_.Memo(N("txtInstrucoes", p));
        memo->Lines.Assign(instrucoes_);
        if (m_ == TModeloBoleto::Banestes021)
            Set("txtChaveASBACE" + std::to_string(p), "CHAVE ASBACE: " + t_.ChaveASBACE);
        if (rpt::TppImage* qr = f_.Imagem(N("ImgQRCode", p))) {
            const bool pix = t_.EmissaoQrCode.Gerar == 1 && !t_.QRCodePix.QrCode.empty();
            if (pix) DesenharQrCode(t_.QRCodePix.QrCode, qr->Picture, qrUTF8BOM);
            qr->Visible = pix;
            memo->Width = Px(pix ? 368 : 502);
            memo->Font.Size = pix ? 6 : 7;
        }

        // Wallet and values column.
        if (Padrao() && banco_ == "341" && t_.CobrancaRegistrada == 0) {
            for (const char* n : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorMoraMultaB",
                                  "txtValorCobrado", "lblOutrasDeducoes", "lblOutrosAcrescimos"})
                Set(N(n, p), "");
        } else {
            Set(N("txtCarteira", p), Padrao() && banco_ == "033" && carteira_ == "101" ? "RCR" : carteira_);
            auto positivo = [](rtl::Currency c) { return c.Raw > 0 ? Valor(c) : std::string(); };
            Set(N("txtValorDescontoAbatimento", p), positivo(t_.DescontoAbatimento));
            Set(N("txtValorMoraMultaB", p), positivo(t_.ValorOutrosCreditos));
            Set(N("txtValorCobrado", p), positivo(t_.ValorCobrado));
        }
        Set(N("txtValorDescontoAbatimentoB", p), "");
        Set(N("txtValorMoraMulta", p), "");

        // Payer, payer's document, write-off code.
        const auto& s = t_.Sacado;
        Set(N("txtSacadoNome", p), Maiusculas(s.Nome));
        Set(N("txtSacadoRuaNumeroComplemento", p),
            Maiusculas(s.Endereco.Rua + ", " + s.Endereco.Numero + "   " + s.Endereco.Complemento));
        Set(N("txtSacadoCEPBairroCidadeEstado", p),
            Maiusculas(FormatarComMascara("00000-000;0; ", s.Endereco.CEP.str()) + "    " +
                       s.Endereco.Bairro + "    " + s.Endereco.Cidade + "    " + s.Endereco.Estado.str()));
        std::string documento = s.NumeroCPFCGC;
        if (s.TipoInscricao == tiPessoaFisica)
            documento = "CPF: " + FormatarComMascara(kMascaraCPF, s.NumeroCPFCGC);
        if (s.TipoInscricao == tiPessoaJuridica)
            documento = "CNPJ: " + FormatarComMascara(kMascaraCNPJ, s.NumeroCPFCGC);
        Set(N("txtSacadoCPFCGC", p), documento);
        const bool semBaixa = semRegistro || (Padrao() && banco_ == "399" && t_.CobrancaRegistrada == 0);
        Set(N("txtCodigoBaixa", p), semBaixa ? "" : nosso_);

        if (p != kFicha) {
            const auto& a = t_.SacadoAvalista;
            const bool tem = !a.Nome.empty();
            if (!tem) Set(N("lblSacadoAvalista", p), "");
            Set(N("txtSacadoAvalistaNome", p), tem ? Maiusculas(a.Nome) : "");
            Set(N("txtSacadoAvalistaCPFCGC", p),
                tem ? "CNPJ: " + FormatarComMascara(kMascaraCNPJ, a.NumeroCPFCGC) : "");
        }
    }

    void Entrega() {
        const int p = kEntrega;
        Cabecalho(p);
        Set(N("txtCodigoBanco", p), CodigoBanco(p));
        LocalPagamento(p);
        Set(N("txtDataVencimento", p), Data(t_.DataVencimento));
        Beneficiario(p);
        Set(N("txtAgenciaCodigoCedente", p), agencia_);
        Set(N("txtNumeroDocumento", p), t_.NumeroDocumento);
        Set(N("txtDataProcessamento", p), Data(rtl::Date()));
        Set(N("txtNossoNumero", p), nosso_);
        Set(N("txtEspecieMoeda", p), banco_ == "399" ? "REAL" : "R$");
        Set(N("txtValorDocumento", p), Valor(t_.ValorDocumento));
        Set(N("txtSacadoNome", p), Maiusculas(t_.Sacado.Nome));
    }
};

} // namespace

void PreencherLayout(TcbTitulo& Titulo, TFormBoleto& Form) {
    TPreenchimento(Titulo, Form).Executar();
}

} // namespace detalhe

void PreencherBoleto(TcbTitulo& Titulo, TBoleto& Boleto) {
    detalhe::PreencherLayout(Titulo, Boleto);
}

} // namespace boleto
