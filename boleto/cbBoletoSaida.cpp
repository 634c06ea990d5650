#include "boleto/cbBoletoSaida.h"

#include "boleto/cbBoleto021.h"
#include "boleto/cbBoleto104.h"
#include "boleto/cbBoleto5SemRegistro.h"
#include "platform/report/Devices.h"
#include "platform/report/Paginator.h"
#include "platform/report/Renderer.h"
#include "platform/report/Spooler.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace boleto {

std::unique_ptr<TFormBoleto> CriarBoletoPreenchido(TcbTitulo& Titulo) {
    const std::string& banco = Titulo.Cedente->ContaBancaria->Banco.Codigo();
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

namespace {
// The claim of the slip's file tries this many names, the last with the suffix "-1000" before ".pdf".
static_assert(rtl::kClaimNames == 1000);
constexpr std::size_t kMaiorSufixo = sizeof("-1000") - 1;
} // namespace

std::string NomeArquivoPDF(const TcbTitulo& Titulo) {
    std::string digitos;
    for (char c : rtl::FormatDateTime(
             rtl::FormatSettings().ShortDateFormat + " " + rtl::FormatSettings().LongTimeFormat, rtl::Now()))
        if (c >= '0' && c <= '9') digitos += c;
    std::string numeros = Titulo.NossoNumero + Titulo.NumeroDocumento;
    for (char& c : numeros) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) c = '_';
    }
    // A name the file system could not hold with the suffix that keeps it unique loses the end of the
    // numbers (never a character in half), not the date digits nor the extension.
    const std::string fixo = "Tit" + digitos + ".pdf";
    constexpr std::size_t kLimite = NAME_MAX - kMaiorSufixo;
    if (fixo.size() + numeros.size() > kLimite) {
        numeros.resize(rtl::Utf8Fit(numeros, kLimite - std::min(fixo.size(), kLimite)));
    }
    return "Tit" + numeros + digitos + ".pdf";
}

namespace {

// A slip file that cannot be written, told as the one writer tells it.
[[noreturn]] void FalhaGravacao(const rtl::EWriteError& e) {
    throw rtl::EInOutError("Não foi possível gravar o boleto. " + e.Message);
}

// The slip's own file in the slips' private folder (the file unit's claim), that folder held open.
rtl::TPrivateFile CriarArquivo(const std::string& nome) {
    try {
        return rtl::ClaimPrivateFile("boletos", nome);
    } catch (const rtl::EWriteError& e) {
        FalhaGravacao(e);
    }
}

} // namespace

void SelecionarImpressoraPDF(TFormBoleto& Form, const std::vector<std::string>& Impressoras) {
    for (const std::string& nome : Impressoras) {
        if (rtl::UpperCase(nome).find("PDF") != std::string::npos) {
            Form.Report.PrinterSetup.PrinterName = nome;
            return;
        }
    }
}

void SelecionarImpressoraPDF(TFormBoleto& Form) {
    // The queues as the spooler lists them, asked within a bound (Qt's list would wait for good on a
    // spooler that does not answer).
    SelecionarImpressoraPDF(Form, rpt::SpoolerQueues());
}

std::string GerarPDF(TcbTitulo& Titulo, const std::string& Operacao, const std::string& OrigemGeracao,
                     rtl::TStringList& MensagemInstrucao) {
    std::unique_ptr<TFormBoleto> form = CriarBoletoPreenchido(Titulo);
    MensagemInstrucao.Clear();
    MensagemInstrucao.AddStrings(form->Instrucoes());
    if (OrigemGeracao != "A") SelecionarImpressoraPDF(*form);
    // Written, and removed when it cannot be, in the folder the claim checked: never by its path, at which
    // something else may stand by then.
    const rtl::TPrivateFile arquivo = CriarArquivo(NomeArquivoPDF(Titulo));
    const std::string caminho = arquivo.Path();
    try {
        rpt::PrintToPdf(form->Report, arquivo); // removes what it leaves half written
    } catch (const rpt::EPdfWriteError& e) {
        arquivo.Remove();
        FalhaGravacao(e);
    } catch (...) {
        arquivo.Remove();
        throw;
    }
    const char op = Operacao.empty() ? '\0' : Operacao[0];
    if (op == 'I') Print(*form);
    if (op == 'V') Preview(*form);
    return caminho;
}

namespace {
QImage Monocromatica(const QImage& pagina) {
    return pagina.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither | Qt::AvoidDither);
}
} // namespace

QImage ImagemBoleto(TcbTitulo& Titulo) {
    TBoleto form;
    PreencherBoleto(Titulo, form);
    std::vector<rpt::TPage> paginas = rpt::PreparePages(form.Report);
    if (paginas.empty()) return QImage();
    return Monocromatica(rpt::RenderPageImage(paginas.front(), 96));
}

QImage ImagemFichaCompensacao(TcbTitulo& Titulo) {
    TBoleto form;
    PreencherBoleto(Titulo, form);
    std::vector<rpt::TPage> paginas = rpt::PreparePages(form.Report);
    // The compensation part is where its bars are (316 pixels under its top); with every optional part
    // printed it starts a page of its own.
    const rpt::TPage* pagina = nullptr;
    double topo = 0;
    for (const rpt::TPage& pg : paginas)
        for (const rpt::TPageItem& item : pg.Items)
            if (auto* img = std::get_if<rpt::TPageImage>(&item);
                img && img->Sharp && std::abs(img->W - rpt::Px(415)) < 0.01 && !pagina) {
                pagina = &pg;
                topo = img->Y - rpt::Px(316);
            }
    if (!pagina) return QImage();
    const double k = 96 / 25.4; // pixels per millimetre
    const int w = static_cast<int>(pagina->Width * k + 0.5), h = static_cast<int>(pagina->Height * k + 0.5);
    // From 5 pixels above the part's top to the foot of the page, as wide as the slip.
    const int y = std::clamp(static_cast<int>(std::lround(topo * k)) - 5, 0, h - 1);
    QImage ficha(w, h - y + 1, QImage::Format_RGB32);
    ficha.setDotsPerMeterX(3780); // 96 dots per inch
    ficha.setDotsPerMeterY(3780);
    ficha.fill(Qt::white);
    // The page drawn straight at the cut-out's scale: the bars are drawn at their final size, not
    // resampled from a picture of the page (which would make them uneven and unreadable).
    QPainter p(&ficha);
    p.scale(w / 727.0, (h - y + 1.0) / (h - y));
    p.translate(-35, -y);
    rpt::RenderPage(p, *pagina, k);
    p.end();
    return Monocromatica(ficha).convertToFormat(QImage::Format_RGB32);
}

} // namespace boleto
