/*
 * Declares the bank-021 rules type, registered by the matching source through the Registrar it
 * inherits.
 */
#pragma once
// Bank 021: two modulo-11 digits; the free field is the ASBACE key.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

// Names itself as the template argument of regras::TcbRegrasBanco. Codigo and Arquivos sit beside
// the same four slip methods that each bank type here declares.
class TcbBanco021 final : public regras::TcbRegrasBanco<TcbBanco021> {
public:
    static constexpr const char* Codigo = "021";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob021);
