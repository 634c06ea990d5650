/*
 * Declares bank 336's rules class as a final class that passes its own type to TcbRegrasBanco. It
 * supplies the static Codigo "336" and Arquivos set to Declina. The four methods give the name,
 * the wallet-prefixed digit, the payee-code free field and the slip fields.
 */
#pragma once
// Bank 336: wallet-prefixed digit over a 3-digit wallet; 12-digit payee code.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco336 final : public regras::TcbRegrasBanco<TcbBanco336> {
public:
    static constexpr const char* Codigo = "336";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Declina;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob336);
