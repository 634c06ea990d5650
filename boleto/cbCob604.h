/*
 * Declares bank 604's rule class. Registrar, which cbCob604.cpp passes to RTL_UNIT, is inherited
 * from regras::TcbRegrasBanco, since the class declares none. CriarClasseBanco asks rtl::GetClass
 * for TcbBanco604 when given "604". Arquivos is RecusaRetornoRemessa.
 */
#pragma once
// Bank 604: agency-wallet modulo-10 digit; digits joined to agency and payee code.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco604 final : public regras::TcbRegrasBanco<TcbBanco604> {
public:
    static constexpr const char* Codigo = "604";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::RecusaRetornoRemessa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob604);
