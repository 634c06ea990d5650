/*
 * Declares bank 594's rule class. Registrar, which cbCob594.cpp passes to RTL_UNIT, is inherited
 * from regras::TcbRegrasBanco, since the class declares none. CriarClasseBanco asks rtl::GetClass
 * for TcbBanco594 when given "594". Arquivos is Recusa.
 */
#pragma once
// Bank 594: agency-wallet modulo-10 digit; nosso número of 11 on the slip.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco594 final : public regras::TcbRegrasBanco<TcbBanco594> {
public:
    static constexpr const char* Codigo = "594";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob594);
