#pragma once
// TF_Consult_Form5: the consultation window: Localizar, Detalhes, Imprime and Gráfico buttons, and
// the re-sorting of a grid's query by a click on a column title (through the SQL marker lines).
#include "forms/C_Form5.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Grid.h"

#include <memory>
#include <string>

class QPrintDialog;

namespace forms {

// Marker lines of the query texts where filters and sorts go.
inline constexpr const char* kClausulaWhere = "/* Clausula WHERE */";
inline constexpr const char* kClausulaOrderBy = "/* Clausula ORDER BY */";

// The text of a query re-sorted by a field: everything from the last ORDER BY marker on is replaced
// (a marker on the first line counts as none and gets a WHERE marker added), then the ORDER BY marker
// and "ORDER BY" with the field name in double quotes (quotes inside doubled).
rtl::TStringList OrdenaPorCampo(const rtl::TStringList& sql, const std::string& fieldName);

class TF_Consult_Form5 : public TF_Single_Form5 {
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    QWidget* Divider1;
    ui::TSpeedButton* B_Localiza;
    ui::TSpeedButton* b_detalhe;
    ui::TSpeedButton* b_imprime;
    ui::TSpeedButton* b_grafico;
    // The print dialog, created on first use.
    QPrintDialog* PrintDialog1();

    // Takes the focus from the focused field so its exit handler commits its value; descendants
    // search after calling it.
    virtual void B_LocalizaClick(QObject* Sender);
    // Re-sorts the query behind the column's grid by the column's field, ascending. The database
    // error of the reopening is raised; the query then stays closed with the new text.
    void CliqueTitulo(ui::TColumn& Column);

private:
    std::unique_ptr<QPrintDialog> printDialog_;
};

} // namespace forms
