#include "boleto/cbBoletoSaida.h"

#include "boleto/cbBoleto021.h"
#include "boleto/cbBoleto104.h"
#include "boleto/cbBoleto5SemRegistro.h"
#include "platform/report/Devices.h"
#include "platform/report/Paginator.h"
#include "platform/report/Renderer.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QPainter>
#include <QPrinterInfo>

#include <cctype>

namespace boleto {

std::unique_ptr<TFormBoleto> CriarBoletoPreenchido(TcbTitulo& Titulo) {
    const std::string& banco = Titulo.Cedente.ContaBancaria.Banco.Codigo();
    if (banco == "399" && Titulo.CobrancaRegistrada == 0) {
        auto f = std::make_unique<TBoletoSemRegistro>();
        PreencherBoletoSemRegistro(Titulo, *f);
        return f;
    }
    if (banco == "104") {
        auto f = std::make_unique<TBoleto104>();
        PreencherBoleto104(Titulo, *f);
        return f;
    }
    if (banco == "021") {
        auto f = std::make_unique<TBoleto021>();
        PreencherBoleto021(Titulo, *f);
        return f;
    }
    auto f = std::make_unique<TBoleto>();
    PreencherBoleto(Titulo, *f);
    return f;
}

namespace {

void Preview(TFormBoleto& f) {
    f.Report.DeviceType = "Screen";
    f.Report.Print();
}

void Print(TFormBoleto& f) {
    f.Report.DeviceType = "Printer";
    f.Report.Print();
}

} // namespace

void Visualizar(TcbTitulo& Titulo) {
    Preview(*CriarBoletoPreenchido(Titulo));
}

void Imprimir(TcbTitulo& Titulo) {
    Print(*CriarBoletoPreenchido(Titulo));
}

std::string NomeArquivoPDF(const TcbTitulo& Titulo) {
    std::string digitos;
    for (char c : rtl::FormatDateTime(
             rtl::FormatSettings().ShortDateFormat + " " + rtl::FormatSettings().LongTimeFormat, rtl::Now()))
        if (c >= '0' && c <= '9') digitos += c;
    std::string nome = "Tit" + Titulo.NossoNumero + Titulo.NumeroDocumento + digitos + ".pdf";
    for (char& c : nome)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return nome;
}

void SelecionarImpressoraPDF(TFormBoleto& Form, const std::vector<std::string>& Impressoras) {
    for (const std::string& nome : Impressoras) {
        if (rtl::UpperCase(nome).find("PDF") != std::string::npos) {
            Form.Report.PrinterSetup.PrinterName = nome;
            return;
        }
    }
}

void SelecionarImpressoraPDF(TFormBoleto& Form) {
    std::vector<std::string> nomes;
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        nomes.push_back(n.toStdString());
    SelecionarImpressoraPDF(Form, nomes);
}

std::string GerarPDF(TcbTitulo& Titulo, const std::string& Operacao, const std::string& OrigemGeracao,
                     rtl::TStringList& MensagemInstrucao) {
    std::string pasta = QDir::tempPath().toStdString();
    if (pasta.empty() || pasta.back() != '/') pasta += '/';
    const std::string caminho = pasta + NomeArquivoPDF(Titulo);
    std::unique_ptr<TFormBoleto> form = CriarBoletoPreenchido(Titulo);
    MensagemInstrucao.Clear();
    MensagemInstrucao.AddStrings(form->Instrucoes());
    if (OrigemGeracao != "A") SelecionarImpressoraPDF(*form);
    rpt::PrintToPdf(form->Report, caminho);
    const char op = Operacao.empty() ? '\0' : Operacao[0];
    if (op == 'I') Print(*form);
    if (op == 'V') Preview(*form);
    return caminho;
}

QImage ImagemBoleto(TcbTitulo& Titulo) {
    TBoleto form;
    PreencherBoleto(Titulo, form);
    std::vector<rpt::TPage> paginas = rpt::PreparePages(form.Report);
    if (paginas.empty()) return QImage();
    QImage pagina = rpt::RenderPageImage(paginas.front(), 96);
    return pagina.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither | Qt::AvoidDither);
}

QImage ImagemFichaCompensacao(TcbTitulo& Titulo) {
    QImage boleto = ImagemBoleto(Titulo);
    const int w = boleto.width(), h = boleto.height();
    QImage ficha(w, h - 719, QImage::Format_RGB32);
    ficha.fill(Qt::white);
    QPainter p(&ficha);
    p.drawImage(QRect(0, 0, w, h - 719), boleto, QRect(QPoint(35, 720), QPoint(761, h - 1)));
    p.end();
    return ficha;
}

} // namespace boleto
