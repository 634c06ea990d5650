#include "erp/StandIn.h"
#include "frame/U_Erro.h"
#include "frame/U_FuncoesGerais.h"
#include "frame/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/DBTables.h"
#include "platform/report/Devices.h"
#include "platform/report/Paginator.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTimer>

#include <functional>
#include <set>
#include <stdexcept>

using namespace frame;

namespace {

// The ERP text for a duplicate key. The constructor stores it under both 'ORA-00001' and SQLite's
// 'UNIQUE constraint failed', so the Oracle-style message and a real duplicate insert show the
// same words.
const char* const kMensagemCadastro = "Registro já cadastrado. Verifique os dados informados.";

// The stand-in database behind "Data_Base", with the ERP's wording of a few errors and one company.
class StandInDb {
public:
    // The function-local static is built on the first call, so the database is opened once per
    // program; SetUpTestSuite makes that first call before any form exists.
    static StandInDb& Get() {
        static StandInDb db;
        return db;
    }
    db::TDatabase database;

    // Runs a statement through the module's connection (where the private tables live).
    void Exec(const std::string& sql) {
        db::TQuery q;
        q.SetDatabaseName("Data_Base");
        q.SQL().Add(sql);
        q.ExecSQL();
    }
    // The table name is pasted into the SQL as it is, so only names written in the tests belong
    // here; the result is the first field of the single count row.
    int Count(const std::string& table) {
        db::TQuery q;
        q.SetDatabaseName("Data_Base");
        q.SQL().Add("select count(*) n from " + table);
        q.Open();
        return q.Fields(0).AsInteger();
    }

private:
    // keeper_ holds the native connection returned by erp::Create; the seed statements run on it
    // before the module's TDatabase opens the same alias.
    StandInDb() {
        erp::Install();
        auto alias = erp::RegisterAlias("ERRO_T", "memory:erro_t");
        keeper_ = erp::Create(alias);
        // 'ORA-20999' maps to two lines. The copy test uses it to see each shown line end in CRLF.
        keeper_->ExecNative(
            "INSERT INTO ZEPRA.MENSAGEM_ERRO VALUES ('ORA-00001', 'Registro já cadastrado. Verifique "
            "os dados informados.'), ('ORA-20999', 'Linha A\nLinha B'), ('UNIQUE constraint failed', "
            "'Registro já cadastrado. Verifique os dados informados.')");
        // Company 1 gives the inconsistency window its header, shown in capitals, and it is the
        // row the application-handler test inserts again to force a duplicate.
        keeper_->ExecNative(
            "INSERT INTO ZEPRA_FIS.EMPRESA(CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorifico Alfa')");
        // With the login prompt off, Open never asks for a login; SERVER NAME ties this database
        // to the ERRO_T alias registered above.
        database.SetName("Database1");
        database.SetDatabaseName("Data_Base");
        database.SetDriverName("ORACLE");
        database.SetLoginPrompt(false);
        database.Params().SetText("SERVER NAME=ERRO_T\nUSER NAME=ZEPRA");
        database.Open();
    }
    std::shared_ptr<db::sqlite::SqliteConnection> keeper_;
};

// Answers every modal window of the module while a call runs: the inspector sees the window first,
// then the window is closed with OK unless the inspector closed it itself.
class ModalWatcher {
public:
    // The timer only fires while events are processed, which here means inside the modal loop that
    // Translate runs; the lambda captures this, so the watcher must outlive that call.
    explicit ModalWatcher(std::function<void(ui::TForm&)> inspect = {}) : inspect_(std::move(inspect)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }
    std::vector<std::string> Shown; // class names, in order

private:
    // Handles at most one window per tick. busy_ stops a nested tick from starting while the
    // inspector is still running, for example when the inspector pumps events or calls Translate
    // again.
    void tick() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = dynamic_cast<ui::TForm*>(w);
            if (!f || !f->isVisible() || !f->Modal() || busy_) continue;
            busy_ = true;
            Shown.push_back(f->ClassName());
            if (inspect_) inspect_(*f);
            // Closes the window only if it is still open and modal, so an inspector that already
            // closed it keeps its own result.
            if (f->isVisible() && f->Modal()) f->SetModalResult(ui::mrOk);
            busy_ = false;
            return;
        }
    }
    std::function<void(ui::TForm&)> inspect_;
    QTimer timer_;
    bool busy_ = false;
};

class ErroTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        uitest::EnsureApp();
        StandInDb::Get();
        F_Erro = ui::CreateForm<TF_Erro>();
    }
    // The global is cleared before Free, so F_Erro never points at a freed form.
    static void TearDownTestSuite() {
        TF_Erro* f = F_Erro;
        F_Erro = nullptr;
        f->Free();
    }
    // Both tables are emptied, so every count a test checks starts from zero.
    void SetUp() override {
        db_ = &StandInDb::Get();
        db_->Exec("delete from zepra_fis.inconsistencia_pendente");
        db_->Exec("delete from zepra_fis.inconsistencia_contabilizacao");
    }
    // The new row is for company 1, kind 'NF', with document 'D' plus the key; Pendente(7, "x")
    // stores document 'D7'. The description is quoted as is and must not contain an apostrophe.
    void Pendente(int chave, const std::string& descricao) {
        db_->Exec("insert into zepra_fis.inconsistencia_pendente values (1, '2024-01-05 00:00:00', " +
                  std::to_string(chave) + ", 'NF', 'D" + std::to_string(chave) + "', '" + descricao + "')");
    }
    StandInDb* db_ = nullptr;
    // Records each default message box raised while a test runs.
    ui::TScriptedResponder boxes_;
};

// ---------------------------------------------------------------------------------------------
// Ordinary errors
// ---------------------------------------------------------------------------------------------

TEST_F(ErroTest, ShowsTheErpWordingAndKeepsTheTechnicalMessage) {
    struct Case {
        std::string mensagem;
        std::string exibida;
    };
    // ORA-00001 takes the stored wording, unknown text is shown as it is, and a lowercase
    // ctb_online does not start the accounting path.
    const Case cases[] = {
        {"ORA-00001: unique constraint (ZEPRA.PK_X) violated", kMensagemCadastro},
        {"Algo inesperado", "Algo inesperado"},
        // the accounting word counts only in capitals
        {"ORA-20001: ctb_online falhou", "ORA-20001: ctb_online falhou"},
    };
    // Each pass seeds one pending row. Finding it still there afterwards shows that the accounting
    // block left it alone, and the pass then deletes it.
    for (const auto& c : cases) {
        std::string memo;
        // The memo is read inside the inspector, while the window is still shown.
        ModalWatcher w([&](ui::TForm&) { memo = F_Erro->Memo1->Text(); });
        Pendente(7, "x");
        F_Erro->Translate(nullptr, rtl::EDatabaseError(c.mensagem));
        EXPECT_EQ(w.Shown, std::vector<std::string>{"TF_Erro"}) << c.mensagem;
        EXPECT_EQ(memo, c.exibida);
        EXPECT_EQ(F_Erro->MensagemTecnica(), c.mensagem);
        EXPECT_EQ(F_Erro->ModalResult(), ui::mrOk);
        EXPECT_EQ(db_->Count("zepra_fis.inconsistencia_pendente"), 1) << "no accounting block ran";
        db_->Exec("delete from zepra_fis.inconsistencia_pendente");
    }
    EXPECT_EQ(boxes_.Count(), 0);
}

// An error raised without a text: the window names its kind and says it came without a
// description, on the screen and in the technical message that is copied.
TEST_F(ErroTest, AnErrorWithoutATextShowsItsKind) {
    struct Case {
        std::function<void()> raise;
        const char* kind;
    };
    // The three cases are an empty text, a text of only blanks and line breaks, and a standard
    // exception; the kind named is the exception's class.
    const Case cases[] = {
        {[] { throw rtl::EDatabaseError(""); }, "EDatabaseError"},
        {[] { throw rtl::EConvertError(" \r\n\t"); }, "EConvertError"},
        {[] { throw std::runtime_error(""); }, "std::runtime_error"},
    };
    for (const auto& c : cases) {
        std::string memo;
        ModalWatcher w([&](ui::TForm&) { memo = F_Erro->Memo1->Text(); });
        try {
            c.raise();
        } catch (const std::exception& e) {
            F_Erro->Translate(nullptr, e);
        }
        // For the first case the expected text is "Ocorreu um erro do tipo EDatabaseError sem
        // descrição."
        const std::string expected = std::string("Ocorreu um erro do tipo ") + c.kind + " sem descrição.";
        EXPECT_EQ(w.Shown, std::vector<std::string>{"TF_Erro"}) << c.kind;
        EXPECT_EQ(memo, expected);
        EXPECT_EQ(F_Erro->MensagemTecnica(), expected);
    }
    EXPECT_EQ(boxes_.Count(), 0);
}

TEST_F(ErroTest, CopiesShownAndTechnicalMessagesLineByLine) {
    // The inspector clicks the copy menu item while the window is open.
    ModalWatcher w([&](ui::TForm&) { F_Erro->Copiarinformaestcnicas1->Click(); });
    F_Erro->Translate(nullptr, rtl::Exception("ORA-20999: regra violada"));
    ASSERT_EQ(w.Shown.size(), 1u);
    // The shown section holds the stored two-line text for ORA-20999. Every line ends in CRLF, and
    // a blank line separates the two sections.
    EXPECT_EQ(ui::S(QGuiApplication::clipboard()->text()),
              "****** Mensagem Exibida ******\r\nLinha A\r\nLinha B\r\n\r\n****** Mensagem Técnica ******\r\n"
              "ORA-20999: regra violada\r\n");
}

// The memo has focus, so Return goes to it. The window must close, and the memo must keep "Falha"
// without a line break.
TEST_F(ErroTest, EnterInTheWindowClosesItWithOk) {
    bool fechou = false;
    ModalWatcher w([&](ui::TForm& f) {
        uitest::ShowActive(&f);
        F_Erro->Memo1->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(F_Erro->Memo1, Qt::Key_Return);
        QCoreApplication::processEvents();
        fechou = !f.isVisible();
    });
    F_Erro->Translate(nullptr, rtl::Exception("Falha"));
    EXPECT_TRUE(fechou);
    EXPECT_EQ(F_Erro->ModalResult(), ui::mrOk);
    EXPECT_EQ(F_Erro->Memo1->Text(), "Falha") << "Enter did not reach the read-only memo as a line break";
}

// 3999 single-byte letters followed by 600 two-byte letters make 5199 bytes.
TEST_F(ErroTest, LongMessageIsCutForTheDatabaseOnACharacterBoundary) {
    // 3999 ASCII bytes and then two-byte letters: byte 4000 is the middle of the first one.
    std::string m = std::string(3999, 'x');
    for (int i = 0; i < 600; ++i)
        m += "ã";
    std::string memo;
    ModalWatcher w([&](ui::TForm&) { memo = F_Erro->Memo1->Text(); });
    F_Erro->Translate(nullptr, rtl::Exception(m));
    // The memo shows only the 3999 'x', because the cut stops before the letter that byte 4000
    // would split.
    EXPECT_EQ(memo, std::string(3999, 'x')) << "the function echoes what it was given";
    EXPECT_EQ(F_Erro->MensagemTecnica(), m);
    // 3998 'x' plus the two-byte 'ã' end exactly at byte 4000, so of these 4001 bytes only the 'b'
    // is dropped.
    EXPECT_EQ(TF_Erro::MensagemParaBanco(std::string(3998, 'x') + "ãb"), std::string(3998, 'x') + "ã");
    EXPECT_EQ(TF_Erro::MensagemParaBanco("curta"), "curta");
}

// Closing the database and renaming it makes every lookup fail. Translate must not throw, and it
// shows the raw text; the second message takes the accounting path because CTB_ONLINE is in
// capitals.
TEST_F(ErroTest, WithoutTheDatabaseTheRawMessageIsShown) {
    // The ordinary and the accounting path alike.
    for (std::string mensagem :
         {"ORA-03113: end-of-file on communication channel", "ORA-20001: CTB_ONLINE x"}) {
        db_->database.Close();
        db_->database.SetDatabaseName("Data_Base_Fora");
        std::string memo;
        ModalWatcher w([&](ui::TForm&) { memo = F_Erro->Memo1->Text(); });
        EXPECT_NO_THROW(F_Erro->Translate(nullptr, rtl::EDatabaseError(mensagem)));
        // The database is restored before the checks, so the next pass and later tests have it
        // back.
        db_->database.SetDatabaseName("Data_Base");
        db_->database.Open();
        EXPECT_EQ(w.Shown, std::vector<std::string>{"TF_Erro"}) << mensagem;
        EXPECT_EQ(memo, mensagem);
    }
    EXPECT_EQ(boxes_.Count(), 0);
}

// The inspector raises a second error while the first one is on screen. That error goes to the
// default error box, and the window keeps the first message.
TEST_F(ErroTest, AnErrorWhileTheWindowShowsGoesToTheDefaultBox) {
    std::string memoDepois;
    ModalWatcher w([&](ui::TForm&) {
        F_Erro->Translate(nullptr, rtl::Exception("Segundo erro"));
        memoDepois = F_Erro->Memo1->Text();
    });
    F_Erro->Translate(nullptr, rtl::Exception("Primeiro erro"));
    EXPECT_EQ(w.Shown, std::vector<std::string>{"TF_Erro"});
    EXPECT_EQ(memoDepois, "Primeiro erro");
    EXPECT_EQ(F_Erro->MensagemTecnica(), "Primeiro erro");
    ASSERT_EQ(boxes_.Count(), 1);
    EXPECT_NE(boxes_.Last().Text.find("Segundo erro"), std::string::npos);
    EXPECT_EQ(boxes_.Last().Type, ui::TMsgDlgType::mtError);
}

// Installed as the application object's handler, an error of any event handler ends up here.
TEST_F(ErroTest, ApplicationHandlerRoutesToTheWindow) {
    // Guard runs the block and hands its exception to this handler. The handler is cleared
    // afterwards so that no other test routes errors here.
    ui::Application().SetOnException([](QObject* s, const std::exception& e) { F_Erro->Translate(s, e); });
    std::string memo;
    ModalWatcher w([&](ui::TForm&) { memo = F_Erro->Memo1->Text(); });
    ui::Application().Guard(nullptr, [] {
        db::TQuery q;
        q.SetDatabaseName("Data_Base");
        // Company 1 already exists, so SQLite reports a UNIQUE failure, which maps to the
        // duplicate wording.
        q.SQL().Add("insert into zepra_fis.empresa(codigo_empresa, razao_social) values (1, 'Repetida')");
        q.ExecSQL();
    });
    ui::Application().SetOnException({});
    EXPECT_EQ(memo, kMensagemCadastro);
    EXPECT_EQ(boxes_.Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// The accounting path
// ---------------------------------------------------------------------------------------------

TEST_F(ErroTest, AccountingErrorRecordsListsAndClears) {
    // Two pending rows and CTB_ONLINE in capitals take the accounting path, which shows the
    // inconsistency window instead of the error window.
    Pendente(10, "Conta contábil não informada");
    Pendente(11, "Centro de custo inválido");
    int listadasNaTela = -1, gravadas = -1;
    std::string rodape;
    // Runs while the window is shown, so it sees the global pointer, the grid rows, the footer and
    // the recorded count before everything is cleared.
    ModalWatcher w([&](ui::TForm& f) {
        auto* j = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia*>(&f);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j, F_ProcessarContabilizacaoInconsistencia);
        listadasNaTela = j->cxGrid1->model()->rowCount();
        rodape = ui::S(j->cxGrid1DBTableView1Footer->text());
        gravadas = db_->Count("zepra_fis.inconsistencia_contabilizacao");
    });
    F_Erro->Translate(nullptr, rtl::EDatabaseError("ORA-20001: erro na CTB_ONLINE: lote 5"));
    EXPECT_EQ(w.Shown, std::vector<std::string>{"TF_ProcessarContabilizacaoInconsistencia"})
        << "no error window";
    EXPECT_EQ(gravadas, 2) << "recorded before listing";
    EXPECT_EQ(listadasNaTela, 2);
    EXPECT_EQ(rodape, "Total:2");
    // After the window closes, the global pointer is null and both tables are empty.
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(db_->Count("zepra_fis.inconsistencia_contabilizacao"), 0) << "cleared afterwards";
    EXPECT_EQ(db_->Count("zepra_fis.inconsistencia_pendente"), 0);
    EXPECT_EQ(boxes_.Count(), 0);
}

// The message names the accounting package, but nothing is pending, so the error window appears
// with the ORA-00001 wording.
TEST_F(ErroTest, AccountingErrorWithNothingRecordedShowsTheErrorWindow) {
    std::string memo;
    ModalWatcher w([&](ui::TForm&) { memo = F_Erro->Memo1->Text(); });
    F_Erro->Translate(nullptr, rtl::EDatabaseError("CTB_ONLINE ORA-00001: lançamento repetido"));
    EXPECT_EQ(w.Shown, std::vector<std::string>{"TF_Erro"});
    EXPECT_EQ(memo, kMensagemCadastro);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
}

TEST_F(ErroTest, AccountingErrorWhoseRecordingFailsShowsTheErrorWindow) {
    Pendente(1, "x");
    // Dropping the temporary table makes the recording step fail. Because ORA-20001 has no stored
    // wording, the raw text is expected.
    db_->Exec("drop table temp.inconsistencia_contabilizacao");
    std::string memo;
    ModalWatcher w([&](ui::TForm&) { memo = F_Erro->Memo1->Text(); });
    EXPECT_NO_THROW(F_Erro->Translate(nullptr, rtl::EDatabaseError("ORA-20001: CTB_ONLINE")));
    // a new connection brings the private tables back
    db_->database.Close();
    db_->database.Open();
    EXPECT_EQ(w.Shown, std::vector<std::string>{"TF_Erro"});
    EXPECT_EQ(memo, "ORA-20001: CTB_ONLINE");
}

// The table here has the six columns without DESCRICAO_ERRO, so recording succeeds and only the
// window's read fails.
TEST_F(ErroTest, AccountingListThatCannotBeReadStillClears) {
    // A table the package can fill but the window's statement cannot read (no DESCRICAO_ERRO).
    db_->Exec("drop table temp.inconsistencia_contabilizacao");
    db_->Exec(
        "create temp table inconsistencia_contabilizacao(codigo_empresa number, data date, chave number,"
        " especie varchar2(60), documento varchar2(60), obs varchar2(4000))");
    Pendente(1, "x");
    std::string memo;
    ModalWatcher w([&](ui::TForm&) { memo = F_Erro->Memo1->Text(); });
    F_Erro->Translate(nullptr, rtl::EDatabaseError("ORA-20001: CTB_ONLINE lote"));
    // Both counts are read before reconnecting, because a new connection brings the private tables
    // back.
    const int restantes = db_->Count("zepra_fis.inconsistencia_contabilizacao");
    const int pendentes = db_->Count("zepra_fis.inconsistencia_pendente");
    db_->database.Close();
    db_->database.Open();
    EXPECT_EQ(w.Shown, std::vector<std::string>{"TF_Erro"});
    EXPECT_EQ(memo, "ORA-20001: CTB_ONLINE lote");
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(restantes, 0) << "cleared although the list failed";
    EXPECT_EQ(pendentes, 0);
}

// ---------------------------------------------------------------------------------------------
// The inconsistency window and its report
// ---------------------------------------------------------------------------------------------

class InconsistenciaTest : public ErroTest {
protected:
    // The window and its report read the current company, so it is set to 1 for each test and
    // reset to 0 in TearDown.
    void SetUp() override {
        ErroTest::SetUp();
        db_->Exec("begin zepra.pkg_zepra.set_empresa(1); end;");
    }
    void TearDown() override { db_->Exec("begin zepra.pkg_zepra.set_empresa(0); end;"); }
    // Row i gets day 1 + i%9, kind ESP plus i%3 and document DOC plus i. Row 1 falls on day 2 and
    // row 9 on day 1, so the rows are not inserted in date order.
    void Registra(int n, const std::string& descricao) {
        for (int i = 1; i <= n; ++i)
            db_->Exec("insert into zepra_fis.inconsistencia_contabilizacao values (1, '2024-02-0" +
                      std::to_string(1 + i % 9) + " 00:00:00', " + std::to_string(i) + ", 'ESP" +
                      std::to_string(i % 3) + "', 'DOC" + std::to_string(i) + "', '" + descricao + "')");
    }
};

TEST_F(InconsistenciaTest, WindowShowsRowsCountAndHeaderTexts) {
    Registra(3, "d");
    auto f = ui::NewForm<TF_ProcessarContabilizacaoInconsistencia>();
    EXPECT_EQ(f->Caption(), "Inconsistências Contábeis");
    // The window shows the company name in capitals.
    EXPECT_EQ(f->EmpresaContabil(), "FRIGORIFICO ALFA");
    const std::string hoje = rtl::DateToStr(DataServidor());
    EXPECT_EQ(f->PeriodoContabil(), hoje + " a " + hoje);
    ASSERT_TRUE(f->Q_Inconsistencia.Active()) << "opened when the window is created";
    EXPECT_EQ(f->Q_Inconsistencia.RecordCount(), 3);
    ASSERT_EQ(f->cxGrid1->ColumnCount(), 6);
    EXPECT_EQ(f->cxGrid1->Columns(0).DisplayTitle(), "Empresa");
    EXPECT_EQ(f->cxGrid1->Columns(5).FieldName, "DESCRICAO");
    EXPECT_EQ(f->cxGrid1->columnWidth(3), 126);
    EXPECT_EQ(ui::S(f->cxGrid1DBTableView1Footer->text()), "Total:3");
    // Thousands are grouped with a dot, and zero still prints a number.
    EXPECT_EQ(TF_ProcessarContabilizacaoInconsistencia::TextoRodape(12345), "Total:12.345");
    EXPECT_EQ(TF_ProcessarContabilizacaoInconsistencia::TextoRodape(0), "Total:0");
    // rows in date order, then by kind
    std::vector<std::string> datas;
    for (f->Q_Inconsistencia.First(); !f->Q_Inconsistencia.Eof(); f->Q_Inconsistencia.Next())
        datas.push_back(f->Q_Inconsistencia.FieldByName("DATA").AsString());
    // The DATA strings share one format, so plain string order checks date order.
    EXPECT_TRUE(std::is_sorted(datas.begin(), datas.end()));
}

// 90 rows with a long description fill at least two pages, and every page must repeat the header,
// the company, the period, the footer and its own number.
TEST_F(InconsistenciaTest, ReportPagesReadBack) {
    const std::string longa =
        "Conta contabil de contrapartida nao encontrada no plano de contas da empresa para o "
        "lancamento automatico do documento fiscal de entrada, verifique o cadastro";
    Registra(90, longa);
    auto f = ui::NewForm<TF_ProcessarContabilizacaoInconsistencia>();
    const std::vector<rpt::TPage> pages = rpt::PreparePages(f->Relatorio);
    ASSERT_GE(pages.size(), 2u);
    const std::string hoje = rtl::DateToStr(DataServidor());
    for (const auto& p : pages) {
        EXPECT_NE(p.FindText("Relação Inconsistências Contabilização"), nullptr);
        EXPECT_NE(p.FindText("FRIGORIFICO ALFA"), nullptr) << "page " << p.PageNo;
        EXPECT_NE(p.FindText(hoje + " a " + hoje), nullptr);
        EXPECT_NE(p.FindText("Zepra - Sistemas Corporativos - RB"), nullptr);
        EXPECT_NE(p.FindText(std::to_string(p.PageNo)), nullptr);
        // A lone "-" would be a header label the report left unfilled.
        EXPECT_EQ(p.FindText("-"), nullptr) << "labels filled before printing";
        // The title ends at the right margin.
        const rpt::TPageText* t = p.FindText("Relação Inconsistências Contabilização");
        EXPECT_EQ(t->Alignment, rpt::TAlignment::taRightJustify);
        // The title's right edge must sit at 210 less 6.35, within 0.5.
        EXPECT_NEAR(t->X + t->W, 210 - 6.35, 0.5);
    }
    // Every row printed once, its long description on more than one line; the list ends with the last row.
    int documentos = 0, linhasDescricao = 0;
    std::set<std::string> distintos;
    for (const auto& p : pages)
        for (const rpt::TPageText* t : p.Texts()) {
            if (t->Text.rfind("DOC", 0) == 0) ++documentos, distintos.insert(t->Text);
            // Counts the description pieces printed to the right of x 100. At least 180 means
            // every one of the 90 rows wraps onto two or more lines.
            if (longa.find(t->Text) != std::string::npos && t->X > 100) ++linhasDescricao;
        }
    EXPECT_EQ(documentos, 90);
    EXPECT_GE(linhasDescricao, 180);
    EXPECT_EQ(distintos.size(), 90u);
    EXPECT_NE(pages.front().FindText("Descrição"), nullptr);
}

TEST_F(InconsistenciaTest, PrintGoesToThePrinterThroughItsDialog) {
    Registra(1, "d");
    auto f = ui::NewForm<TF_ProcessarContabilizacaoInconsistencia>();
    int dialogs = 0;
    // The hook counts the dialogs and returns false, so nothing is printed; it is removed right
    // after the click.
    rpt::SetPrintDialog([&](QPrinter&) {
        ++dialogs;
        return false;
    });
    f->B_Imprime->Click();
    rpt::SetPrintDialog(nullptr);
    EXPECT_EQ(dialogs, 1);
    // Even though the dialog was refused, the click still sets the report to print on the printer.
    EXPECT_EQ(f->Relatorio.DeviceType, "Printer");
}

} // namespace
