/*
 * Declares the bank-001 rules type. The matching source's RTL_UNIT hands over its Registrar, which
 * the type inherits from the base because it does not declare it.
 */
#pragma once
// Bank 001: modulo-11 digit; convenios of 7 and 8 digits carry a 17-digit nosso número.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

// Names itself as the template argument of regras::TcbRegrasBanco, so that base is instantiated
// for this class alone.
class TcbBanco001 final : public regras::TcbRegrasBanco<TcbBanco001> {
public:
    static constexpr const char* Codigo = "001";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob001);
