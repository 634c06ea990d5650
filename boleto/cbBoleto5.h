#pragma once
// The printed bank slip: an A4 form in four parts (delivery receipt, payer's receipt, registration copy,
// compensation part with the bar code) and the routine that fills it from a title.
//
// TBoleto is the layout of every bank without one of its own; the layouts of banks 104 and 021 and of
// unregistered bank-399 slips live in cbBoleto104, cbBoleto021 and cbBoleto5SemRegistro, all of them over
// the shared parts of cbBoletoComum.
#include "boleto/cbBoletoComum.h"

namespace boleto {

class TBoleto : public TFormBoleto {
public:
    TBoleto();
};

// Fills a fresh TBoleto from the title: every text, logo, the instruction lines, the PIX QR picture, the
// digitable line and the bars. rtl::Exception "Nosso Número em branco ou Inválido (<nosso número>)!" for an
// empty or zero nosso número, before anything is filled; the bank's own errors propagate.
void PreencherBoleto(TcbTitulo& Titulo, TBoleto& Boleto);

} // namespace boleto
