#pragma once
// TF_Global_Form5: the bare window of the ERP with the white tool-bar strip.
#include "platform/ui/Forms.h"

namespace forms {

class TF_Global_Form5 : public ui::TForm {
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    ui::TPanel* Panel_ToolBar;
    ui::TPanel* Panel_TopToolBar;
    ui::TToolBar* ToolBar1;
    ui::TBevel* Bevel_Panel;
    ui::TPanel* Panel_Separator_1;

    // Tool-bar button in the window's style: flat, 65 x 26, navy bold text.
    ui::TSpeedButton* AddToolButton(const std::string& name, const std::string& caption, const std::string& hint);
};

} // namespace forms
