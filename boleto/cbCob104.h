#pragma once
// Bank 104: modulo-11 digit over the 17-digit nosso número, spread over the free field.
#include "boleto/cbRegrasComuns.h"
#include "boleto/cbRemessaLeitura.h"
#include "boleto/cbRemessaMotor.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco104 final : public regras::TcbRegrasBanco<TcbBanco104>,
                          public cnab::TLeitorRetorno,
                          public cnab::TEscritorRemessa {
public:
    static constexpr const char* Codigo = "104";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Proprios;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
    // Remittance in the collection's LayoutArquivo; return in the layout of the first line's length.
    bool GerarRemessa(TcbCobranca& ACobranca, rtl::TStringList& Remessa);
    bool LerRetorno(TcbCobranca& ACobranca, rtl::TStringList& Retorno);
    // The same, each record read as it is split.
    bool LerRegistros(TcbCobranca& ACobranca, cnab::TDivisor& Registros) override;
    // The remittance, each record handed over as it is made.
    bool GerarRegistros(TcbCobranca& ACobranca, cnab::TSaidaRemessa& Remessa) override;
    // The two layouts themselves (not published).
    bool GerarRemessaCNAB240(TcbCobranca& ACobranca, rtl::TStringList& Remessa);
    bool LerRetornoCNAB240(TcbCobranca& ACobranca, rtl::TStringList& Retorno);
    bool GerarRemessaCNAB400(TcbCobranca& ACobranca, rtl::TStringList& Remessa);
    bool LerRetornoCNAB400(TcbCobranca& ACobranca, rtl::TStringList& Retorno);
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob104);
