#pragma once
// TF_Preview: the screen preview of a report. A maximized modal window around the report viewer, with
// first / previous / next / last page buttons, the page field, the zoom list, printing, closing, the
// keyboard navigation of the page field and a status line.
#include "forms/NumEdit.h"
#include "platform/report/Viewer.h"
#include "platform/rtl/Units.h"
#include "platform/ui/Forms.h"

#include <QComboBox>

namespace forms {

class TF_Preview : public ui::TForm {
public:
    explicit TF_Preview(QWidget* parent = nullptr);

    // Hands the report to the viewer and shows the window modally; returns when it closes.
    void Execute(rpt::TppReport* Report);

    // Components
    rpt::TppViewer* ppViewer1;
    ui::TPanel* Panel1;
    ui::TLabel* L_Status;
    ui::TToolBar* ToolBar1;
    ui::TSpeedButton* B_Sair;
    ui::TSpeedButton* B_Imprime;
    ui::TPanel* Panel2;
    ui::TLabel* Label2;
    ui::TSpeedButton* SpeedButton3;
    ui::TSpeedButton* SpeedButton4;
    ui::TSpeedButton* SpeedButton5;
    ui::TSpeedButton* SpeedButton6;
    TNumEdit* NumEdit1;
    ui::TPanel* Panel3;
    ui::TLabel* Label3;
    QComboBox* AdrockComboBox1;
    ui::TPopupMenu* PopupMenu1;
    ui::TMenuItem* Imprime1;
    ui::TMenuItem* Irparapgina1;
    ui::TMenuItem* Zoom1;
    ui::TMenuItem* Sair1;

    // The report has been generated into the viewer during this showing.
    bool Executed = false;

    // Handlers
    void FormShow(QObject* Sender);
    void NumEdit1Enter(QObject* Sender);
    void NumEdit1Exit(QObject* Sender);
    void NumEdit1KeyDown(QObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    void SpeedButton1Click(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void B_ImprimeClick(QObject* Sender);
    void AdrockComboBox1Change(QObject* Sender);
    void ppViewer1PageChange(QObject* Sender);
    void ppViewer1StatusChange(QObject* Sender);
};

// Makes TF_Preview the report engine's "Screen" device: printing a report on the screen opens a
// preview window for it (unit initialization of U_Preview).
void InstallScreenDevice();

} // namespace forms

RTL_DECLARE_UNIT(U_Preview);
