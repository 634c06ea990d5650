#pragma once
// The PSP of bank 341: base URLs by environment, the OAuth2 client-credentials token, the correlation and
// sandbox headers, the sandbox status simulation, when the TLS client certificate goes out, and the request
// and renewal of that certificate from a CSR.
//
// The three hosts are settings, read at construction from the environment (a value without a scheme gets
// "https://"): PIX341_HOST_AUTENTICACAO (production authentication), PIX341_HOST_PIX (production PIX API),
// PIX341_HOST_SANDBOX.
#include "pix/PixCDLoc.h"
#include "platform/pixpack/PixOpenSSL.h"

namespace pix {

class TPixCDPSPItau : public TPSPCertificate {
public:
    explicit TPixCDPSPItau(std::string Name = "PSPItau");
    const char* ClassName() const override { return "TPixCDPSPItau"; }

    std::function<void(pixpack::TOpenSSLCredential, std::string& Resposta)> QuandoNecessitarCredenciais;
    std::string xCorrelationID;
    std::string SandboxStatusCode;
    std::string HostAutenticacao, HostPix, HostSandbox;

    std::string ObterURLAmbiente(TPixCDAmbienteLoc Ambiente) override;
    void ConfigurarHeaders(const std::string& Method, const std::string& AURL) override;
    void ConfigurarParametrosQuery(const std::string& Method, const std::string& EndPoint) override;
    void Autenticar() override;
    bool IncluirCertificado(const std::string& Method, const std::string& AURL) override;
    bool IncluirChavePrivada(const std::string& Method, const std::string& AURL) override;

    std::string SolicitarCertificado(const std::string& TokenTemporario);
    std::string RenovarCertificado();
    std::string GerarCertificadoCSR();
    std::string CarregarChavePrivada();

    std::string URLToken() const;
    std::string URLSolicitacao() const;
    std::string URLRenovacao() const;

private:
    bool Producao() const;
    std::string Enviar(const std::string& URL); // POST; 200 gives the raw reply, else "Erro HTTP: ..."
    pixpack::TOpenSSLUtils SSL_;
};

} // namespace pix
