/*
 * Declares bank 479's rule class. Registrar, which cbCob479.cpp passes to RTL_UNIT, is inherited
 * from regras::TcbRegrasBanco, since the class declares none. CriarClasseBanco asks rtl::GetClass
 * for TcbBanco479 when given "479". Arquivos is Recusa.
 */
#pragma once
// Bank 479: modulo-11 digit over an 8-digit nosso número.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco479 final : public regras::TcbRegrasBanco<TcbBanco479> {
public:
    static constexpr const char* Codigo = "479";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob479);
