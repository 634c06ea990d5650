/*
 * Declares the bank-033 rules type, registered by the matching source through the Registrar it
 * inherits from the base.
 */
#pragma once
// Bank 033: modulo-11 digit over a nosso número of 7 or 12 digits.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

// Names itself as the template argument of regras::TcbRegrasBanco, so that base is instantiated
// for this class alone.
class TcbBanco033 final : public regras::TcbRegrasBanco<TcbBanco033> {
public:
    static constexpr const char* Codigo = "033";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob033);
