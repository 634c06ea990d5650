#pragma once
// Bank 347: modulo-11 nosso número digit over wallet and number; modulo-10 digit in the free field.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco347 final : public regras::TcbRegrasBanco<TcbBanco347> {
public:
    static constexpr const char* Codigo = "347";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::RecusaRetornoRemessa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob347);
