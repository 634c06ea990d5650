/*
 * Declares bank 409's rule class. Registrar, which cbCob409.cpp passes to RTL_UNIT, is inherited
 * from regras::TcbRegrasBanco, since the class declares none. CriarClasseBanco asks rtl::GetClass
 * for the name TcbBanco409 when given "409". Arquivos is Recusa.
 */
#pragma once
// Bank 409: modulo-11 digit; due date and a second digit in the free field.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco409 final : public regras::TcbRegrasBanco<TcbBanco409> {
public:
    static constexpr const char* Codigo = "409";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob409);
