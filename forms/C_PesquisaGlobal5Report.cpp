#include "forms/C_PesquisaGlobal5Report.h"

#include "platform/rtl/Units.h"

namespace forms {

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent) : ui::TForm(parent) {
    SetClassName("TF_PesquisaGlobal5Report");
    SetName("F_PesquisaGlobal5Report");
}

} // namespace forms

RTL_UNIT(C_PesquisaGlobal5Report, nullptr, nullptr);
