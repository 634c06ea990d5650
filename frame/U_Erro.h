#pragma once
// The error window TF_Erro. Translate is the handler of every exception that reaches the module's
// application object once the host has synchronised the module: it shows the ERP's wording of the
// error (zepra.pkg_erro.mensagem_erro) and keeps the technical message for the clipboard. Errors of
// the online accounting posting ("CTB_ONLINE") record, list and clear their inconsistencies instead.
//
// The handler never raises: a failing database call shows the raw message, and an error raised while
// the handler is already at work (inside one of its modal windows) goes to the default exception box.
#include "platform/ui/Forms.h"

#include <exception>
#include <string>

class QLabel;

namespace frame {

class TF_Erro : public ui::TForm {
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* Image2;
    ui::TMemo* Memo1;
    ui::TSpeedButton* SpeedButton1;
    ui::TPopupMenu* PopupMenu1;
    ui::TMenuItem* Copiarinformaestcnicas1;
    ui::TMenuItem* Fechar1;

    // Shows an exception that reached the application object.
    void Translate(QObject* Sender, const std::exception& E);

    // Closes the window with the result OK (also Fechar1 and its shortcut Enter).
    void SpeedButton1Click(QObject* Sender);
    // Puts the shown and the technical message on the clipboard.
    void Copiarinformaestcnicas1Click(QObject* Sender);

    // The technical message of the last error shown.
    const std::string& MensagemTecnica() const { return sMensagemTecnica; }
    // The clipboard text for a shown and a technical message (CR LF after each of the five entries).
    static std::string TextoCopia(const std::string& exibida, const std::string& tecnica);
    // The message as bound to the database function: cut to the bytes a text argument may hold
    // there, on a character boundary.
    static std::string MensagemParaBanco(const std::string& mensagem);

    // Bytes a text argument of a database function may hold.
    static constexpr size_t kTamanhoMaximoMensagem = 4000;

private:
    void MostraErro(const std::string& mensagem);
    void ProcessaContabilizacao(const std::string& mensagem);
    void MostraJanela();

    std::string sMensagemTecnica;
    bool emUso_ = false;
};

extern TF_Erro* F_Erro;

} // namespace frame
