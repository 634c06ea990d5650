#pragma once
// Bank 104: modulo-11 digit over the 17-digit nosso número, spread over the free field.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco104 final : public regras::TcbRegrasBanco<TcbBanco104> {
public:
    static constexpr const char* Codigo = "104";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob104);
