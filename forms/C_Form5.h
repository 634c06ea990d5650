#pragma once
// TF_Single_Form5: the ERP's single window: the Sair button, Esc to close (popup-menu shortcut) and
// Enter as a move to the next field (next column in data grids; memos and grid sites keep Enter).
#include "forms/C_Global_Form5.h"

#include <string>

namespace forms {

class TF_Single_Form5 : public TF_Global_Form5 {
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    ui::TSpeedButton* B_Sair;
    ui::TPopupMenu* PopupMenu3;
    ui::TMenuItem* Sair1;

    // Handlers; a descendant that re-declares one calls this one first.
    virtual void B_SairClick(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);
    virtual void FormCreate(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, char& Key);
    virtual void FormShow(QObject* Sender);
    virtual void FormDestroy(QObject* Sender);

    // The name of the single window shown last (set on show, cleared on destroy).
    static const std::string& LastShownForm();
};

} // namespace forms
