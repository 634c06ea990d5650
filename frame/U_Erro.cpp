#include "frame/U_Erro.h"

#include "platform/rtl/Units.h"

namespace frame {

TF_Erro* F_Erro = nullptr;

TF_Erro::TF_Erro(QWidget* parent) : ui::TForm(parent) {
    SetClassName("TF_Erro");
    SetName("F_Erro");
}

void TF_Erro::Translate(QObject*, const std::exception& E) { ui::Application().ShowException(E); }

} // namespace frame

RTL_UNIT(U_Erro, nullptr, nullptr);
