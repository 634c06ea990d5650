// The slip's output: layout choice, PDF file read back, file name, printer choice, preview, pictures.
#include "BoletoTeste.h"
#include "boleto/cbBoletoSaida.h"
#include "platform/report/Devices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace boleto;
using boleto_teste::Texto;

namespace {

// Each test writes under a temporary folder of its own, which it removes.
class Saida : public ::testing::Test {
protected:
    void SetUp() override {
        boleto_teste::Ambiente();
        const char* antes = std::getenv("TMPDIR");
        antes_ = antes ? antes : "";
        std::string modelo = QDir::tempPath().toStdString() + "/slips_saida_XXXXXX";
        ASSERT_NE(::mkdtemp(modelo.data()), nullptr);
        pasta_ = modelo;
        ::setenv("TMPDIR", pasta_.c_str(), 1);
    }
    void TearDown() override {
        if (antes_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", antes_.c_str(), 1);
        QDir(QString::fromStdString(pasta_)).removeRecursively();
    }
    static mode_t Modo(const std::string& caminho) {
        struct stat st {};
        return ::lstat(caminho.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static std::string Pasta(const std::string& caminho) { return caminho.substr(0, caminho.rfind('/')); }
    std::string antes_, pasta_;
};

const std::string kPix =
    "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
    "5913Fulano de Tal6008BRASILIA62070503***63041D3D";

// What zbarimg reads in a picture file, one symbol a line: the ITF bar code, or the QR symbols.
std::vector<std::string> Ler(const std::string& arquivo, bool qr) {
    const std::string tipo = qr ? "-Sqrcode.enable" : "-Si25.enable";
    std::string out =
        boleto_teste::Shell("zbarimg --raw -q -Sdisable " + tipo + " '" + arquivo + "' 2>/dev/null");
    std::vector<std::string> linhas;
    std::size_t i = 0;
    for (std::size_t fim; (fim = out.find('\n', i)) != std::string::npos; i = fim + 1)
        linhas.push_back(out.substr(i, fim - i));
    return linhas;
}

std::string TextoPdf(const std::string& arquivo) {
    return boleto_teste::Shell("pdftotext -layout '" + arquivo + "' - 2>/dev/null");
}
int PaginasPdf(const std::string& arquivo) {
    std::string info = boleto_teste::Shell("pdfinfo '" + arquivo + "' 2>/dev/null");
    auto p = info.find("Pages:");
    return p == std::string::npos ? -1 : std::stoi(info.substr(p + 6));
}

} // namespace

TEST_F(Saida, LayoutChosenByBankAndRegistration) {
    struct Caso {
        std::string banco;
        int registrada;
        TModeloBoleto modelo;
    };
    for (const auto& c : std::vector<Caso>{{"399", 1, TModeloBoleto::Padrao},
                                           {"399", 0, TModeloBoleto::SemRegistro},
                                           {"104", 1, TModeloBoleto::Banco104},
                                           {"021", 1, TModeloBoleto::Banestes021},
                                           {"341", 0, TModeloBoleto::Padrao}}) {
        auto t = boleto_teste::Titulo(c.banco, {{"CobrancaRegistrada", std::to_string(c.registrada)}});
        EXPECT_EQ(CriarBoletoPreenchido(*t)->Modelo(), c.modelo) << c.banco << c.registrada;
    }
}

TEST_F(Saida, PdfInTheTemporaryFolderReadsBack) {
    auto t = boleto_teste::Titulo("001");
    t->Instrucoes.Add("Após o vencimento cobrar multa");
    rtl::TStringList mensagem{"linha antiga"};
    int telas = 0;
    rpt::SetScreenDevice([&](rpt::TppReport&) { ++telas; });
    const std::string caminho = GerarPDF(*t, "P", "A", mensagem);
    // A private folder under the temporary folder, a private file in it.
    const std::string pasta = Pasta(caminho);
    EXPECT_EQ(Pasta(pasta), pasta_);
    EXPECT_EQ(caminho, pasta + "/Tit12345678DOC7715062026100000.pdf");
    EXPECT_EQ(Modo(pasta), 0700u);
    EXPECT_EQ(Modo(caminho), 0600u);
    EXPECT_EQ(telas, 0);
    ASSERT_EQ(mensagem.Count(), 1);
    EXPECT_EQ(mensagem[0], "Após o vencimento cobrar multa");
    const std::string texto = TextoPdf(caminho);
    EXPECT_EQ(PaginasPdf(caminho), 1);
    for (const std::string& s : {std::string("Recibo do Pagador"), std::string("FRIGORÍFICO BOA CARNE"),
                                 std::string("Após o vencimento cobrar multa"), std::string("1.234,56"),
                                 t->CodigoBarra()->LinhaDigitavel()})
        EXPECT_NE(texto.find(s), std::string::npos) << s;

    // Same second, same numbers: a file of its own beside the first, in the same folder; "V" previews it.
    t->Instrucoes.Clear();
    const std::string segundo = GerarPDF(*t, "V", "A", mensagem);
    EXPECT_EQ(segundo, pasta + "/Tit12345678DOC7715062026100000-2.pdf");
    EXPECT_EQ(telas, 1);
    EXPECT_EQ(mensagem.Count(), 0);
    EXPECT_EQ(TextoPdf(segundo).find("cobrar multa"), std::string::npos);
    EXPECT_NE(TextoPdf(caminho).find("cobrar multa"), std::string::npos);
    QFile::remove(QString::fromStdString(caminho));
    rpt::SetScreenDevice(nullptr);
}

TEST_F(Saida, AllFourPartsMakeTwoA4Pages) {
    auto t = boleto_teste::Titulo("104");
    t->NumeroDocumento = "DOC78"; // a file of its own
    t->ImprimeComprovanteEntrega = aSim;
    t->ImprimeFichaRegistro = tSim;
    rtl::TStringList mensagem;
    const std::string caminho = GerarPDF(*t, "", "A", mensagem);
    EXPECT_EQ(PaginasPdf(caminho), 2);
    const std::string texto = TextoPdf(caminho);
    EXPECT_LT(texto.find("Comprovante de Entrega"), texto.find("Ficha de Registro"));
    EXPECT_LT(texto.find("Ficha de Registro"), texto.find("Ficha de Compensação"));
    EXPECT_NE(texto.find("Ouvidoria: 0800 725 7474"), std::string::npos);
    QFile::remove(QString::fromStdString(caminho));
}

TEST_F(Saida, FileNameKeepsTheFolderAndFailuresWriteNothing) {
    auto t = boleto_teste::Titulo("001");
    t->NumeroDocumento = "12/3";
    EXPECT_EQ(NomeArquivoPDF(*t), "Tit1234567812_315062026100000.pdf");
    t->NossoNumero = "0";
    rtl::TStringList mensagem{"fica"};
    EXPECT_THROW(GerarPDF(*t, "P", "A", mensagem), rtl::Exception);
    EXPECT_EQ(mensagem.Count(), 1);
    EXPECT_EQ(boleto_teste::Shell("find '" + pasta_ + "' -name '*.pdf'"), "");
}

TEST_F(Saida, NamesThatRunTogetherAndPlantedLinksNeverShareAFile) {
    auto a = boleto_teste::Titulo("341", {{"NossoNumero", "1"}});
    a->NumeroDocumento = "23";
    auto b = boleto_teste::Titulo("341", {{"NossoNumero", "12"}});
    b->NumeroDocumento = "3";
    rtl::TStringList mensagem;
    const std::string pa = GerarPDF(*a, "", "A", mensagem);
    const std::string pb = GerarPDF(*b, "", "A", mensagem);
    EXPECT_NE(pa, pb);
    EXPECT_NE(TextoPdf(pa).find(a->CodigoBarra()->LinhaDigitavel()), std::string::npos);
    EXPECT_NE(TextoPdf(pb).find(b->CodigoBarra()->LinhaDigitavel()), std::string::npos);

    // A link waiting at the next name is neither followed nor replaced: the slip takes the name after it.
    const std::string vitima = pasta_ + "/vitima.txt";
    {
        std::FILE* f = std::fopen(vitima.c_str(), "w");
        std::fputs("intacta", f);
        std::fclose(f);
    }
    const std::string armadilha = Pasta(pa) + "/Tit12315062026100000-3.pdf";
    ASSERT_EQ(::symlink(vitima.c_str(), armadilha.c_str()), 0);
    const std::string pc = GerarPDF(*a, "", "A", mensagem);
    EXPECT_EQ(pc, Pasta(pa) + "/Tit12315062026100000-4.pdf");
    EXPECT_EQ(boleto_teste::Shell("cat '" + vitima + "'"), "intacta");
    EXPECT_EQ(Modo(pc), 0600u);

    // Control characters and separators never reach the name.
    a->NumeroDocumento = "a/b\\c\nd\x7f";
    EXPECT_EQ(NomeArquivoPDF(*a), "Tit1a_b_c_d_15062026100000.pdf");
}

// A document number too long for a file name: the name loses the end of the numbers (never half a
// character), keeps its date digits, extension and uniqueness suffix within NAME_MAX bytes, and the slip
// still shows the whole number.
TEST_F(Saida, LongDocumentNumberCutInTheFileNameOnly) {
    const std::string sufixo = "15062026100000.pdf";
    std::string cedilhas; // two bytes a character: the cut falls inside one
    for (int i = 0; i < 200; ++i)
        cedilhas += "ç";
    for (const std::string& numero : {std::string(250, '9'), cedilhas}) {
        SCOPED_TRACE(numero.size());
        auto t = boleto_teste::Titulo("001");
        t->NumeroDocumento = numero;
        rtl::TStringList mensagem;
        std::vector<std::string> nomes;
        for (int i = 0; i < 2; ++i) {
            const std::string caminho = GerarPDF(*t, "", "A", mensagem);
            ASSERT_TRUE(QFile::exists(QString::fromStdString(caminho)));
            nomes.push_back(caminho.substr(caminho.rfind('/') + 1));
        }
        EXPECT_EQ(nomes[1], nomes[0].substr(0, nomes[0].size() - 4) + "-2.pdf");
        for (const std::string& nome : nomes) {
            EXPECT_LE(nome.size(), 255u) << nome;
            // Valid UTF-8 all through: the text survives a round trip unchanged.
            EXPECT_EQ(QString::fromStdString(nome).toStdString(), nome);
        }
        const std::string& nome = nomes[0];
        ASSERT_GT(nome.size(), sufixo.size() + 11);
        EXPECT_EQ(nome.substr(nome.size() - sufixo.size()), sufixo);
        const std::string inicio = "Tit12345678" + numero.substr(0, 40);
        EXPECT_EQ(nome.substr(0, inicio.size()), inicio);
        EXPECT_EQ(Texto(*CriarBoletoPreenchido(*t), "txtNumeroDocumento"), numero);
    }
}

TEST_F(Saida, MissingTemporaryFolderIsAnErrorNamingIt) {
    const std::string falta = pasta_ + "/nao-existe";
    ::setenv("TMPDIR", falta.c_str(), 1);
    auto t = boleto_teste::Titulo("001");
    rtl::TStringList mensagem;
    try {
        GerarPDF(*t, "", "A", mensagem);
        ADD_FAILURE() << "no error";
    } catch (const rtl::EInOutError& e) {
        EXPECT_EQ(e.Message, "Não foi possível gravar o boleto. A pasta \"" + falta + "\" não existe.");
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(falta)));
}

// A slip file that cannot be created or written in full is told in Portuguese with its cause, naming the
// file, and leaves nothing behind: a disk that stops taking data, one whose file grew too large, a write
// that fails without a cause, and a private folder that is no folder any more.
TEST_F(Saida, SlipFileThatCannotBeWrittenIsToldInPortugueseWithItsCause) {
    auto t = boleto_teste::Titulo("001");
    rtl::TStringList mensagem;
    const std::string pasta = Pasta(GerarPDF(*t, "", "A", mensagem));
    const std::string nome = pasta + "/Tit12345678DOC7715062026100000";
    struct Caso {
        int erro;
        long resposta; // of the failing write
        std::string causa;
    };
    const std::vector<Caso> casos{
        {EFBIG, -1, "O arquivo \"" + nome + "-2.pdf\" ficou maior do que o disco ou o sistema permitem para um arquivo."},
        {EIO, -1, "Erro de leitura ou gravação no disco ao gravar o arquivo \"" + nome + "-2.pdf\"."},
        {ENOSPC, -1, "Não há espaço suficiente no disco para gravar o arquivo \"" + nome + "-2.pdf\"."},
        // A write that takes nothing is a full disk, as it is to every writer of the file unit.
        {0, 0, "Não há espaço suficiente no disco para gravar o arquivo \"" + nome + "-2.pdf\"."},
        {0, -1, "O arquivo \"" + nome + "-2.pdf\" não foi gravado."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.erro);
        rpt::SetPdfFileWrite([&](int, const char*, unsigned long) -> long {
            errno = c.erro;
            return c.resposta;
        });
        try {
            GerarPDF(*t, "", "A", mensagem);
            ADD_FAILURE() << "no error";
        } catch (const rtl::EInOutError& e) {
            EXPECT_EQ(e.Message, "Não foi possível gravar o boleto. " + c.causa);
        }
        rpt::SetPdfFileWrite(nullptr);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(nome + "-2.pdf")));
    }

    // The private folder replaced by a file: no folder of ours, so the slip goes to a new one, and the file
    // stays as it is.
    QDir(QString::fromStdString(pasta)).removeRecursively();
    {
        std::FILE* f = std::fopen(pasta.c_str(), "w");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    const std::string outro = GerarPDF(*t, "", "A", mensagem);
    EXPECT_NE(Pasta(outro), pasta);
    EXPECT_EQ(Pasta(Pasta(outro)), pasta_);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(pasta)).isFile());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(outro)));
}

// A cleaner of temporary files removed the slips' folder, and another user planted at its name a link to a
// folder of theirs holding a link at the next slip's name: the slip goes to a new private folder, and
// nothing is written through either link.
TEST_F(Saida, ALinkPlantedWhereTheSlipsFolderWasIsNeverFollowed) {
    auto t = boleto_teste::Titulo("001");
    rtl::TStringList mensagem;
    const std::string primeiro = GerarPDF(*t, "", "A", mensagem);
    const std::string pasta = Pasta(primeiro);
    QDir(QString::fromStdString(pasta)).removeRecursively();
    const std::string alheia = pasta_ + "/alheia", alvo = pasta_ + "/alvo.txt";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(alheia)));
    {
        std::FILE* f = std::fopen(alvo.c_str(), "w");
        std::fputs("intacto", f);
        std::fclose(f);
    }
    ASSERT_EQ(::symlink(alvo.c_str(), (alheia + primeiro.substr(pasta.size())).c_str()), 0);
    ASSERT_EQ(::symlink(alheia.c_str(), pasta.c_str()), 0);

    const std::string segundo = GerarPDF(*t, "", "A", mensagem);
    EXPECT_NE(Pasta(segundo), pasta);
    EXPECT_EQ(Pasta(Pasta(segundo)), pasta_);
    EXPECT_EQ(Modo(Pasta(segundo)), 0700u);
    EXPECT_NE(TextoPdf(segundo).find(t->CodigoBarra()->LinhaDigitavel()), std::string::npos);
    EXPECT_EQ(QDir(QString::fromStdString(alheia))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QString::fromStdString(primeiro.substr(pasta.size() + 1))});
    EXPECT_EQ(boleto_teste::Shell("cat '" + alvo + "'"), "intacto");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(pasta)).isSymLink());
}

// The slips' folder swapped, while a slip is written, for a link to another's folder holding files of the
// same names as the slip and its temporary file: the slip is finished, or removed when it cannot be written,
// in the folder its claim checked, and nothing of the other folder is written, renamed or removed.
TEST_F(Saida, ASlipIsFinishedOrRemovedInTheFolderItsClaimChecked) {
    auto t = boleto_teste::Titulo("001");
    rtl::TStringList mensagem;
    const auto nomes = [](const std::string& pasta) {
        QStringList l = QDir(QString::fromStdString(pasta))
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        l.sort();
        return l;
    };
    for (const bool falha : {false, true}) {
        SCOPED_TRACE(falha);
        const std::string pasta = Pasta(GerarPDF(*t, "", "A", mensagem));
        const std::string retida = pasta + ".retida", alheia = pasta_ + (falha ? "/alheia2" : "/alheia1");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(alheia)));
        bool trocada = false;
        rpt::SetPdfFileWrite([&](int fd, const char* data, unsigned long n) -> long {
            if (!trocada) {
                trocada = true;
                // The folder's path now leads to the other folder, which holds the names the slip has.
                if (::rename(pasta.c_str(), retida.c_str()) != 0 ||
                    ::symlink(alheia.c_str(), pasta.c_str()) != 0)
                    return -1;
                for (const QString& nome : nomes(retida)) {
                    QFile f(QString::fromStdString(alheia) + "/" + nome);
                    if (f.open(QIODevice::WriteOnly)) f.write("alheio");
                }
            }
            if (falha) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, n);
        });
        std::string caminho;
        try {
            caminho = GerarPDF(*t, "", "A", mensagem);
            EXPECT_FALSE(falha) << "written without room";
        } catch (const rtl::EInOutError& e) {
            EXPECT_TRUE(falha) << e.Message;
        }
        rpt::SetPdfFileWrite(nullptr);
        ASSERT_TRUE(trocada);
        const QStringList plantados = nomes(alheia);
        ASSERT_EQ(plantados.size(), 3) << "the first slip, the slip and its temporary file";
        for (const QString& nome : plantados) {
            QFile f(QString::fromStdString(alheia) + "/" + nome);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "alheio") << nome.toStdString();
        }
        // The checked folder: the first slip and, when it was written, this one, whole.
        const QStringList ficaram = nomes(retida);
        ASSERT_EQ(ficaram.size(), falha ? 1 : 2) << ficaram.join(' ').toStdString();
        if (!falha) {
            EXPECT_TRUE(ficaram.contains(QString::fromStdString(caminho.substr(pasta.size() + 1))))
                << caminho;
            EXPECT_NE(
                TextoPdf(retida + caminho.substr(pasta.size())).find(t->CodigoBarra()->LinhaDigitavel()),
                std::string::npos);
        }
    }
}

TEST_F(Saida, PdfPrinterChoice) {
    TBoleto f;
    f.Report.PrinterSetup.PrinterName = "Laser";
    SelecionarImpressoraPDF(f, {"Laser 2", "Jato"});
    EXPECT_EQ(f.Report.PrinterSetup.PrinterName, "Laser");
    SelecionarImpressoraPDF(f, {"Jato", "Microsoft Print to pdf", "Outro PDF"});
    EXPECT_EQ(f.Report.PrinterSetup.PrinterName, "Microsoft Print to pdf");
}

TEST_F(Saida, SlipPictureIsTheStandardLayoutAndItsBarsScan) {
    auto t = boleto_teste::Titulo("104");
    t->ImprimeFichaRegistro = tSim;
    const QImage img = ImagemBoleto(*t);
    EXPECT_EQ(img.size(), QSize(794, 1123));
    EXPECT_EQ(img.format(), QImage::Format_Mono);
    const QImage ficha = ImagemFichaCompensacao(*t);
    EXPECT_EQ(ficha.size(), QSize(794, 1123 - 719));
    const QString arquivo = QDir::tempPath() + QString("/slips_barras_test_%1.png").arg(getpid());
    img.save(arquivo);
    const std::string lido = boleto_teste::Shell("zbarimg --raw -q -Sdisable -Si25.enable '" +
                                                 arquivo.toStdString() + "' 2>/dev/null");
    QFile::remove(arquivo);
    EXPECT_EQ(lido.substr(0, 44), t->CodigoBarra()->Codigo);
}

// The compensation picture starts at the part's real top whatever prints before it, so its bars scan.
TEST_F(Saida, CompensationPictureScansForEveryCombinationOfParts) {
    const std::string arquivo = pasta_ + "/ficha.png";
    for (int c = 0; c < 8; ++c) {
        auto t = boleto_teste::Titulo("341");
        t->ImprimeComprovanteEntrega = c & 1 ? aSim : aNao;
        t->ImprimeFichaRegistro = c & 2 ? tSim : tNao;
        t->EmissaoQrCode->Gerar = c & 4 ? 1 : 0;
        t->QRCodePix->QrCode = kPix;
        SCOPED_TRACE(c);
        const QImage ficha = ImagemFichaCompensacao(*t);
        ASSERT_FALSE(ficha.isNull());
        ASSERT_TRUE(ficha.save(QString::fromStdString(arquivo)));
        EXPECT_EQ(Ler(arquivo, false), std::vector<std::string>{t->CodigoBarra()->Codigo});
    }
}

// In the PDF the bars and the QR symbols are vectors (no picture at all, so no lossy one), and both scan
// from a page rendered at 150 dpi; the QR holds the payload alone, with no byte-order mark before it.
TEST_F(Saida, PdfBarsAndQrScanAt150DpiWithoutPictures) {
    auto t = boleto_teste::Titulo("341");
    t->ImprimeFichaRegistro = tSim;
    t->EmissaoQrCode->Gerar = 1;
    t->QRCodePix->QrCode = kPix;
    rtl::TStringList mensagem;
    const std::string pdf = GerarPDF(*t, "", "A", mensagem);
    const std::string imagens = boleto_teste::Shell("pdfimages -list '" + pdf + "' 2>/dev/null");
    EXPECT_EQ(imagens.find("image"), std::string::npos) << imagens;
    boleto_teste::Shell("pdftoppm -r 150 -png '" + pdf + "' '" + pasta_ + "/pagina'");
    const std::string pagina = pasta_ + "/pagina-1.png";
    EXPECT_EQ(Ler(pagina, false), std::vector<std::string>{t->CodigoBarra()->Codigo});
    // One symbol in each of the three main parts.
    EXPECT_EQ(Ler(pagina, true), std::vector<std::string>(3, kPix));
}
