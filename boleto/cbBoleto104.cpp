#include "boleto/cbBoleto104.h"

namespace boleto {

void PreencherBoleto104(TcbTitulo& Titulo, TBoleto104& Boleto) {
    detalhe::PreencherLayout(Titulo, Boleto);
}

} // namespace boleto
