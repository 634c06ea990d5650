/*
 * Builds the base window: a fixed-size form with the button face colour as background, a white
 * toolbar band at the top and empty space below it. The band stacks a 5-pixel strip, the toolbar
 * and a 3-pixel bevel. AddToolButton is how descendants put buttons on that toolbar, in call order
 * after the 1-pixel separator.
 */
#include "forms/C_Global_Form5.h"

#include <QVBoxLayout>

namespace forms {

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : ui::TForm(parent) {
    SetName("F_Global_Form5");
    SetClassName("TF_Global_Form5");
    SetCaption("<Inserir um Título>");
    // TF_Single_Form5 lifts this fixed size again for its sizeable border.
    setFixedSize(398, 210); // single border
    QPalette pal = palette();
    // The window background takes the palette's button colour, and autoFillBackground makes the
    // widget paint it.
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    Panel_ToolBar = new ui::TPanel(this, "Panel_ToolBar");
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    Panel_ToolBar->setFixedHeight(37);
    Panel_ToolBar->setFrameShape(QFrame::NoFrame);

    Panel_TopToolBar = new ui::TPanel(Panel_ToolBar, "Panel_TopToolBar");
    Panel_TopToolBar->setPalette(white);
    Panel_TopToolBar->setFixedHeight(5);
    ToolBar1 = new ui::TToolBar(Panel_ToolBar, "ToolBar1", 70, 26);
    ToolBar1->setPalette(white);
    ToolBar1->setFixedHeight(26);
    Bevel_Panel = new ui::TBevel(Panel_ToolBar, "Bevel_Panel");
    Bevel_Panel->setFixedHeight(3);
    Panel_Separator_1 = new ui::TPanel(ToolBar1, "Panel_Separator_1");
    Panel_Separator_1->setPalette(white);
    Panel_Separator_1->setFixedWidth(1);
    ToolBar1->Append(Panel_Separator_1);

    // With no margins or spacing, the three parts stack directly as 5, 26 and 3 pixels.
    auto* bar = new QVBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(Panel_TopToolBar);
    bar->addWidget(ToolBar1);
    bar->addWidget(Bevel_Panel);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(Panel_ToolBar);
    // The stretch takes all the height below the band, which keeps the toolbar at the top.
    form->addStretch(1);
}

// Each button is 65 by 26 pixels, bold with navy text, and is appended to ToolBar1, so the toolbar
// order follows the call order.
ui::TSpeedButton* TF_Global_Form5::AddToolButton(const std::string& name, const std::string& caption,
                                                 const std::string& hint) {
    auto* b = new ui::TSpeedButton(ToolBar1, name, caption, hint);
    b->setFixedSize(65, 26);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(p);
    ToolBar1->Append(b);
    return b;
}

} // namespace forms
