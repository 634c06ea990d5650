#include "boleto/cbBoleto5SemRegistro.h"

namespace boleto {

void PreencherBoletoSemRegistro(TcbTitulo& Titulo, TBoletoSemRegistro& Boleto) {
    detalhe::PreencherLayout(Titulo, Boleto);
}

} // namespace boleto
