#include "boleto/cbBoleto021.h"

namespace boleto {

void PreencherBoleto021(TcbTitulo& Titulo, TBoleto021& Boleto) {
    detalhe::PreencherLayout(Titulo, Boleto);
}

} // namespace boleto
