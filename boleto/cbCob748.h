/*
 * Declares bank 748's rule class. Registrar, which cbCob748.cpp passes to RTL_UNIT, is inherited
 * from regras::TcbRegrasBanco, since the class declares none. CriarClasseBanco asks rtl::GetClass
 * for TcbBanco748 when given "748". Arquivos is Declina.
 */
#pragma once
// Bank 748: modulo-11 digit over agency, post, payee code and nosso número.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco748 final : public regras::TcbRegrasBanco<TcbBanco748> {
public:
    static constexpr const char* Codigo = "748";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Declina;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob748);
