#include "frame/U_Erro.h"

#include "frame/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/ExceptionText.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/Utf8.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

namespace frame {

TF_Erro* F_Erro = nullptr;

namespace {

const char* const kMarcaContabil = "CTB_ONLINE";

QColor navy() {
    return QColor(0, 0, 128);
}

// The window's background: white with a navy frame and a light band behind the symbol.
QPixmap fundo(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::white);
    QPainter g(&p);
    g.fillRect(QRect(0, 0, 150, h), QColor(0xEE, 0xF2, 0xFA));
    g.setPen(QPen(navy(), 2));
    g.drawRect(QRect(1, 1, w - 2, h - 2));
    return p;
}

// Runs one block through its own query on the module's database.
void executaBloco(const std::vector<std::string>& linhas) {
    db::TQuery q;
    q.SetDatabaseName("Data_Base");
    std::string sql;
    for (const auto& l : linhas)
        sql += l;
    q.SQL().Add(sql);
    q.ExecSQL();
}

// Shows an exception in the default box; nothing leaves it.
void caixaPadrao(const std::exception& e) noexcept {
    try {
        ui::Application().ShowException(e);
    } catch (...) {
    }
}

} // namespace

TF_Erro::TF_Erro(QWidget* parent) : ui::TForm(parent) {
    SetClassName("TF_Erro");
    SetName("F_Erro");
    SetCaption("Mensagem");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(fundo(479, 208));

    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setAttribute(Qt::WA_TranslucentBackground);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    Memo1 = new ui::TMemo(this, "Memo1");
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, navy());
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);

    PopupMenu1 = new ui::TPopupMenu(this, "PopupMenu1");
    Copiarinformaestcnicas1 =
        PopupMenu1->Add("Copiarinformaestcnicas1", "Copiar informações técnicas", ui::scNone,
                        [this](QObject* s) { Copiarinformaestcnicas1Click(s); });
    Fechar1 =
        PopupMenu1->Add("Fechar1", "Fechar", ui::VK_RETURN, [this](QObject* s) { SpeedButton1Click(s); });
    ui::SetPopupMenu(Memo1, PopupMenu1);

    SpeedButton1 = new ui::TSpeedButton(this, "SpeedButton1", "&OK");
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    // A speed button takes no focus: the keys (Enter closes) stay with the memo and its menu.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    QFont bf = SpeedButton1->font();
    bf.setBold(true);
    SpeedButton1->setFont(bf);
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, navy());
    SpeedButton1->setPalette(bp);
    SpeedButton1->OnClick = [this](QObject* s) { SpeedButton1Click(s); };
}

std::string TF_Erro::TextoCopia(const std::string& exibida, const std::string& tecnica) {
    rtl::TStringList l;
    l.Add("****** Mensagem Exibida ******");
    l.Add(exibida);
    l.Add("");
    l.Add("****** Mensagem Técnica ******");
    l.Add(tecnica);
    return l.Text();
}

std::string TF_Erro::MensagemParaBanco(const std::string& mensagem) {
    return mensagem.substr(0, rtl::Utf8Fit(mensagem, kTamanhoMaximoMensagem));
}

void TF_Erro::SpeedButton1Click(QObject*) {
    SetModalResult(ui::mrOk);
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject*) {
    // The memo's lines end with CR LF on the clipboard, as the other entries do.
    std::string exibida;
    for (char c : Memo1->Text()) {
        if (c == '\n' && (exibida.empty() || exibida.back() != '\r')) exibida += '\r';
        exibida += c;
    }
    QGuiApplication::clipboard()->setText(ui::Q(TextoCopia(exibida, sMensagemTecnica)));
}

void TF_Erro::Translate(QObject*, const std::exception& E) {
    // An error raised inside one of this handler's own windows is not shown through them again.
    if (emUso_) {
        caixaPadrao(E);
        return;
    }
    emUso_ = true;
    struct Libera {
        bool& f;
        ~Libera() { f = false; }
    } libera{emUso_};
    try {
        // An error raised without a text still tells what it is.
        const std::string mensagem = rtl::ExceptionMessage(E);
        if (mensagem.find(kMarcaContabil) == std::string::npos)
            MostraErro(mensagem);
        else
            ProcessaContabilizacao(mensagem);
    } catch (const std::exception& falha) {
        caixaPadrao(falha);
    } catch (...) {
    }
}

void TF_Erro::MostraErro(const std::string& mensagem) {
    sMensagemTecnica = mensagem;
    std::string exibida;
    try {
        db::TQuery q;
        q.SetDatabaseName("Data_Base");
        q.SQL().Add("select zepra.pkg_erro.mensagem_erro(:1) mensagem from dual");
        q.ParamByName("1").SetAsString(MensagemParaBanco(mensagem));
        q.Open();
        exibida = q.FieldByName("mensagem").AsString();
    } catch (...) {
        // Without the database the user still reads what went wrong.
        exibida.clear();
    }
    if (exibida.empty()) exibida = mensagem;
    Memo1->SetText(exibida);
    MostraJanela();
}

void TF_Erro::MostraJanela() {
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    ShowModal();
}

void TF_Erro::ProcessaContabilizacao(const std::string& mensagem) {
    try {
        executaBloco({"BEGIN", "  ZEPRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;", "END;"});
    } catch (...) {
        // Nothing was recorded: the posting error is shown as any other.
        MostraErro(mensagem);
        return;
    }

    bool listou = false;
    try {
        F_ProcessarContabilizacaoInconsistencia = ui::CreateForm<TF_ProcessarContabilizacaoInconsistencia>();
        auto& q = F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        q.Close();
        q.Open();
        if (!q.IsEmpty()) {
            listou = true;
            F_ProcessarContabilizacaoInconsistencia->ShowModal();
        }
    } catch (...) {
        // The clearing below runs anyway; the error window shows the posting error.
    }
    if (auto* f = F_ProcessarContabilizacaoInconsistencia) {
        F_ProcessarContabilizacaoInconsistencia = nullptr;
        f->Free();
    }

    std::string falhaLimpeza;
    try {
        executaBloco({"BEGIN", "  ZEPRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;",
                      "  DELETE ZEPRA_FIS.INCONSISTENCIA_CONTABILIZACAO;", "END;"});
    } catch (const std::exception& e) {
        falhaLimpeza = e.what();
    }

    // A posting that failed without listing anything must not pass for a success.
    if (!listou) MostraErro(mensagem);
    if (!falhaLimpeza.empty()) MostraErro(falhaLimpeza);
}

} // namespace frame

RTL_UNIT(U_Erro, nullptr, nullptr);
