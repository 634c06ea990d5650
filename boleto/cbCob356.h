/*
 * Declares bank 356's rules class as a final class that passes its own type to TcbRegrasBanco. It
 * supplies the static Codigo "356" and Arquivos set to Recusa, along with the name, digit,
 * bar-code free field and slip methods defined in cbCob356.cpp.
 */
#pragma once
// Bank 356: modulo-10 digit as bank 275; the free field carries its own modulo-10 digit.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco356 final : public regras::TcbRegrasBanco<TcbBanco356> {
public:
    static constexpr const char* Codigo = "356";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob356);
