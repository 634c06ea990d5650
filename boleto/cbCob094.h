/*
 * Declares the bank-094 rules type, registered by the matching source through the Registrar it
 * inherits.
 */
#pragma once
// Bank 094: wallet-prefixed digit over a 10-digit nosso número; 12-digit payee code.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

// Names itself as the template argument of regras::TcbRegrasBanco; its Arquivos value is Declina,
// where banks 001, 021 and 033 use Recusa.
class TcbBanco094 final : public regras::TcbRegrasBanco<TcbBanco094> {
public:
    static constexpr const char* Codigo = "094";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Declina;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob094);
