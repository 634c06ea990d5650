#pragma once
// The layout of unregistered slips of bank 399 and its filling routine.
#include "boleto/cbBoletoComum.h"

namespace boleto {

class TBoletoSemRegistro : public TFormBoleto {
public:
    TBoletoSemRegistro();
};

// Fills a fresh TBoletoSemRegistro from the title; errors as PreencherBoleto.
void PreencherBoletoSemRegistro(TcbTitulo& Titulo, TBoletoSemRegistro& Boleto);

} // namespace boleto
