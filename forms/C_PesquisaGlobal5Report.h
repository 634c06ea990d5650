#pragma once
// Search dialog TF_PesquisaGlobal5Report: the long-lived window the main block creates.
#include "platform/ui/Forms.h"

namespace forms {

class TF_PesquisaGlobal5Report : public ui::TForm {
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
};

// The instance the main block creates.
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace forms
