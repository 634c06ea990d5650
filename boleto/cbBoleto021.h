#pragma once
// The layout of the slip of bank 021 and its filling routine.
#include "boleto/cbBoletoComum.h"

namespace boleto {

class TBoleto021 : public TFormBoleto {
public:
    TBoleto021();
};

// Fills a fresh TBoleto021 from the title; errors as PreencherBoleto.
void PreencherBoleto021(TcbTitulo& Titulo, TBoleto021& Boleto);

} // namespace boleto
