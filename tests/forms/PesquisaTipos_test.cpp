// Filters on date, amount, whole-number and text columns through both marker-line search dialogs,
// on a session set up as the module sets its own (dates DD/MM/YYYY, decimal comma): the typed text
// reads as the grid writes the column, and a text that does not read is the database's error.
#include "forms/C_PesquisaGlobal5.h"
#include "forms/C_PesquisaGlobal5Report.h"
#include "frame/U_Erro.h"
#include "platform/db/DBTables.h"
#include "platform/ui/Dialogs.h"
#include "tests/forms/StandInDatabase.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTimer>

#include <functional>

using namespace forms;

namespace {

struct StandInDb {
    static forms_test::StandInDatabase& Get() {
        static forms_test::StandInDatabase db(
            "TIPOS_T",
            {"CREATE TABLE ZEPRA.LANCAMENTO(CODIGO NUMBER(10), DATA DATE, VALOR NUMBER(10,2), "
             "CABECAS INTEGER, HISTORICO VARCHAR2(40), DOCUMENTO NUMBER(20))",
             "INSERT INTO ZEPRA.LANCAMENTO VALUES (1,'2023-12-25 00:00:00',20,12,'Natal',12345678901234567),"
             "(2,'2024-01-05 00:00:00',10.5,30,'Reis',9007199254740993),"
             "(3,'2024-02-29 00:00:00',1234.56,7,'Bissexto',1000000000000000),"
             "(4,'2025-01-05 00:00:00',0.5,100,'Reis de novo',9007199254740992),"
             "(5,NULL,10,45,'Sem data',12345678901234568)"},
            true);
        return db;
    }
};

const char* kLancamentos =
    "select codigo, data, valor, cabecas, historico, documento from zepra.lancamento order by codigo";

// The codes listed, joined by ','.
std::string codigos(db::TDataSet& q) {
    std::string out;
    for (q.First(); !q.Eof(); q.Next())
        out += (out.empty() ? "" : ",") + std::to_string(q.FieldByName("CODIGO").AsInteger());
    return out;
}

void escolhe(QComboBox* combo, const char* texto) {
    const int i = combo->findText(ui::Q(texto));
    ASSERT_GE(i, 0) << texto;
    combo->setCurrentIndex(i);
}

struct Caso {
    const char* coluna;
    const char* operador;
    const char* digitado;
    const char* esperado; // the codes found, or the code of the database's error
};

// Column kind x operator x typed text, as the grid shows the values: 25/12/2023, 05/01/2024,
// 29/02/2024, 05/01/2025 and none; 20,00, 10,50, 1234,56, 0,50, 10,00; 12, 30, 7, 100, 45; and
// documents beyond a double's digits, each beside a neighbour a double cannot tell from it.
const Caso kCasos[] = {
    {"DATA", "=", "05/01/2024", "2"},
    {"DATA", "=", "5/1/2024", "2"},
    {"DATA", ">", "31/01/2024", "3,4"},
    {"DATA", ">", "05/01/2024", "3,4"},
    {"DATA", "<", "31/01/2024", "1,2"},
    {"DATA", ">=", "05/01/2024", "2,3,4"},
    {"DATA", "<>", "05/01/2024", "1,3,4"},
    {"DATA", "=", "31/02/2024", "ORA-01839"},
    {"DATA", "=", "abc", "ORA-01858"},
    {"DATA", "<", "05/01/2024 10:00", "ORA-01830"},
    {"DATA", "Contendo", "05/01/2024", "2"},
    {"DATA", "Contendo", "05/01", "2,4"},
    {"DATA", "Iniciado", "29/02", "3"},
    {"DATA", "=", "", "1,2,3,4,5"},
    {"VALOR", "=", "10,5", "2"},
    {"VALOR", "<", "10,5", "4,5"},
    {"VALOR", ">=", "1234,56", "3"},
    {"VALOR", "=", "1.234,56", "ORA-01722"},
    {"VALOR", "<", "abc", "ORA-01722"},
    {"VALOR", "=", "10.5", "ORA-01722"},
    {"VALOR", "Contendo", "10,5", "2"},
    {"CABECAS", "=", "30", "2"},
    {"CABECAS", "<", "12", "3"},
    {"CABECAS", "=", "1.234,56", "ORA-01722"},
    {"CABECAS", "<", "abc", "ORA-01722"},
    {"CABECAS", "Finalizado", "0", "2,4"},
    {"DOCUMENTO", "=", "12345678901234567", "1"},
    {"DOCUMENTO", "=", "9007199254740993", "2"},
    {"DOCUMENTO", "=", "1000000000000000", "3"},
    {"DOCUMENTO", "Contendo", "12345678901234567", "1"},
    {"DOCUMENTO", "Contendo", "9007199254740993", "2"},
    {"DOCUMENTO", "Contendo", "1000000000000000", "3"},
    {"HISTORICO", "Contendo", "reis", "2,4"},
    {"HISTORICO", "=", "natal", "1"},
};

std::string descreve(const Caso& c) {
    return std::string(c.coluna) + " " + c.operador + " [" + c.digitado + "]";
}

class PesquisaTipos : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApp();
        StandInDb::Get();
        ui::Application().SetOnException([this](QObject*, const std::exception& e) { erro_ = e.what(); });
    }
    void TearDown() override { ui::Application().SetOnException(nullptr); }

    // Picks the column and the operator, types the text and presses F3 in the shown dialog; what is
    // listed afterwards, unless the search failed or confirmed its one row.
    std::function<void()> busca(ui::TForm& dlg, QComboBox* colunas, QComboBox* operadores, ui::TEdit* texto,
                                db::TQuery& query, const Caso& c, std::string& listados) {
        return [&dlg, colunas, operadores, texto, &query, &c, &listados] {
            escolhe(colunas, c.coluna);
            escolhe(operadores, c.operador);
            texto->SetText(c.digitado);
            texto->setFocus();
            uitest::Key(Qt::Key_F3);
            if (!dlg.isVisible()) return;
            listados = codigos(query);
            uitest::Key(Qt::Key_Escape);
        };
    }
    // The outcome of one search: the error's code, the confirmed row's code, or the listed codes.
    std::string resultado(const std::string& confirmado, const std::string& listados) const {
        if (!erro_.empty()) return erro_.substr(0, 9);
        return confirmado.empty() ? listados : confirmado;
    }
    std::string erro_;
};

TEST_F(PesquisaTipos, PesquisaGlobal5ReadsTheTypedTextAsTheColumnIsShown) {
    auto dlg = ui::NewForm<TF_PesquisaGlobal5>();
    for (const auto& c : kCasos) {
        erro_.clear();
        std::string listados;
        const rtl::Variant v = uitest::WhileShown(
            dlg.get(), busca(*dlg, dlg->ComboBox1, dlg->ComboBox2, dlg->Word_Search, dlg->Query, c, listados),
            [&] { return dlg->Open(kLancamentos, 1, 5, 3, TF_PesquisaGlobal5::pgWordSearch, ""); });
        const std::string confirmado = v.IsNull() ? "" : std::to_string(v.AsInteger());
        EXPECT_EQ(resultado(confirmado, listados), c.esperado) << descreve(c) << "\n" << erro_;
        // The typed text is bound, never written into the statement.
        if (*c.digitado) {
            EXPECT_EQ(dlg->Query.SQL().Text().find(c.digitado), std::string::npos) << descreve(c);
        }
    }
}

TEST_F(PesquisaTipos, ReportFilterDialogReadsTheTypedTextAsTheColumnIsShown) {
    ui::TScriptedResponder boxes;
    auto dlg = ui::NewForm<TF_PesquisaGlobal5Report>();
    for (const auto& c : kCasos) {
        erro_.clear();
        std::string listados;
        // The show step searches with the text left in the field: none.
        dlg->Word_Search->SetText("");
        dlg->parametrosPesquisa.Sql = kLancamentos;
        dlg->parametrosPesquisa.DefaultField = 5;
        std::unique_ptr<rtl::TStringList> r = uitest::WhileShown(
            dlg.get(), busca(*dlg, dlg->ComboBox1, dlg->ComboBox2, dlg->Word_Search, dlg->Query, c, listados),
            [&] { return dlg->Open(); });
        // Confirmed: every column of the row, the code first.
        const std::string confirmado = r && r->Count() > 0 ? std::to_string(std::stoi((*r)[0])) : "";
        EXPECT_EQ(resultado(confirmado, listados), c.esperado) << descreve(c) << "\n" << erro_;
        if (*c.digitado) {
            EXPECT_EQ(dlg->Query.SQL().Text().find(c.digitado), std::string::npos) << descreve(c);
        }
    }
    EXPECT_EQ(boxes.Count(), 0);
}

// A refused value reaches the error window with the database's text, and the list stays as it was.
TEST_F(PesquisaTipos, RefusedDateIsShownByTheErrorWindow) {
    frame::F_Erro = ui::CreateForm<frame::TF_Erro>();
    ui::Application().SetOnException(
        [](QObject* s, const std::exception& e) { frame::F_Erro->Translate(s, e); });
    std::string memo, listados;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!frame::F_Erro->isVisible() || !frame::F_Erro->Modal()) return;
        memo = frame::F_Erro->Memo1->Text();
        frame::F_Erro->SpeedButton1Click(nullptr);
    });
    watcher.start();
    auto dlg = ui::NewForm<TF_PesquisaGlobal5>();
    uitest::WhileShown(
        dlg.get(),
        [&] {
            escolhe(dlg->ComboBox1, "DATA");
            escolhe(dlg->ComboBox2, "=");
            dlg->Word_Search->SetText("31/02/2024");
            dlg->Word_Search->setFocus();
            uitest::Key(Qt::Key_F3);
            listados = codigos(dlg->Query);
            dlg->B_Cancela->Click();
        },
        [&] { return dlg->Open(kLancamentos, 1, 5, 3, TF_PesquisaGlobal5::pgWordSearch, ""); });
    watcher.stop();
    frame::TF_Erro* f = frame::F_Erro;
    frame::F_Erro = nullptr;
    f->Free();
    EXPECT_EQ(memo, "ORA-01839: date not valid for month specified");
    EXPECT_EQ(listados, "1,2,3,4,5");
}

} // namespace
