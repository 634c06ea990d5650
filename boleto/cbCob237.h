/*
 * Declares bank 237's rules class as a final class that passes its own type to TcbRegrasBanco. It
 * supplies the static Codigo "237" and Arquivos set to Declina. Its name, digit, free-field and
 * slip methods carry the correspondent-bank variants defined in cbCob237.cpp.
 */
#pragma once
// Bank 237: wallet-prefixed digit; variants by correspondent bank.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco237 final : public regras::TcbRegrasBanco<TcbBanco237> {
public:
    static constexpr const char* Codigo = "237";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Declina;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob237);
