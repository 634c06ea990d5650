#pragma once
// The layout of the slip of bank 104 and its filling routine.
#include "boleto/cbBoletoComum.h"

namespace boleto {

class TBoleto104 : public TFormBoleto {
public:
    TBoleto104();
};

// Fills a fresh TBoleto104 from the title; errors as PreencherBoleto.
void PreencherBoleto104(TcbTitulo& Titulo, TBoleto104& Boleto);

} // namespace boleto
