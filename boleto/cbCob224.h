/*
 * Declares bank 224's rules class as a final class that passes its own type to TcbRegrasBanco. It
 * supplies the static Codigo "224" and Arquivos set to Declina, and the four public methods give
 * the name, digit, bar-code free field and slip fields. It declares no remittance or return-file
 * methods, unlike bank 341.
 */
#pragma once
// Bank 224: agency-wallet modulo-10 digit; payee code of 9 and its digit.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco224 final : public regras::TcbRegrasBanco<TcbBanco224> {
public:
    static constexpr const char* Codigo = "224";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Declina;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob224);
