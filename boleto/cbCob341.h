#pragma once
// Bank 341: modulo-10 digit over agency, account, wallet and nosso número.
#include "boleto/cbRegrasComuns.h"
#include "boleto/cbRemessaLeitura.h"
#include "boleto/cbRemessaMotor.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco341 final : public regras::TcbRegrasBanco<TcbBanco341>,
                          public cnab::TLeitorRetorno,
                          public cnab::TEscritorRemessa {
public:
    static constexpr const char* Codigo = "341";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Proprios;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
    // The 400-character files shared with bank 653.
    bool GerarRemessa(TcbCobranca& ACobranca, rtl::TStringList& Remessa);
    bool LerRetorno(TcbCobranca& ACobranca, rtl::TStringList& Retorno);
    // The same, each record read as it is split.
    bool LerRegistros(TcbCobranca& ACobranca, cnab::TDivisor& Registros) override;
    // The remittance, each record handed over as it is made.
    bool GerarRegistros(TcbCobranca& ACobranca, cnab::TSaidaRemessa& Remessa) override;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob341);
