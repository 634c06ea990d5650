#pragma once
// The error window TF_Erro. Translate is the handler of every exception that reaches the module's
// application object once the host has synchronised the module.
#include "platform/ui/Forms.h"

#include <exception>

namespace frame {

class TF_Erro : public ui::TForm {
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    // Shows an exception that reached the application object.
    void Translate(QObject* Sender, const std::exception& E);
};

extern TF_Erro* F_Erro;

} // namespace frame
