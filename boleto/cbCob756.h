#pragma once
// Bank 756: weighted digit over agency, client code and nosso número; installment in the free field.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco756 final : public regras::TcbRegrasBanco<TcbBanco756> {
public:
    static constexpr const char* Codigo = "756";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Declina;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob756);
