#include "platform/pixpack/PixBRCode.h"

#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <cstdio>

namespace pixpack {

bool ValidarCPF(const std::string& d) {
    if (d.size() != 11 || OnlyNumber(d) != d || d.find_first_not_of(d[0]) == std::string::npos)
        return false;
    for (int dv = 9; dv <= 10; ++dv) {
        int soma = 0;
        for (int i = 0; i < dv; ++i)
            soma += (d[i] - '0') * (dv + 1 - i);
        int r = (soma * 10) % 11 % 10;
        if (r != d[dv] - '0')
            return false;
    }
    return true;
}

bool ValidarCNPJ(const std::string& d) {
    if (d.size() != 14 || OnlyNumber(d) != d || d.find_first_not_of(d[0]) == std::string::npos)
        return false;
    static constexpr int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    for (int dv = 12; dv <= 13; ++dv) {
        const int* p = dv == 12 ? p1 : p2;
        int soma = 0;
        for (int i = 0; i < dv; ++i)
            soma += (d[i] - '0') * p[i];
        int r = soma % 11;
        r = r < 2 ? 0 : 11 - r;
        if (r != d[dv] - '0')
            return false;
    }
    return true;
}

namespace {
bool EhHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool EhEmail(const std::string& s) {
    if (s.size() > 77)
        return false;
    auto arroba = s.find('@');
    if (arroba == std::string::npos || arroba == 0 || s.find('@', arroba + 1) != std::string::npos)
        return false;
    auto ponto = s.find('.', arroba + 2);
    if (ponto == std::string::npos || ponto + 1 >= s.size())
        return false;
    for (unsigned char c : s)
        if (c <= ' ' || c >= 0x7F)
            return false;
    return true;
}

bool EhAleatoria(const std::string& s) {
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool hifen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hifen ? s[i] != '-' : !EhHex(s[i]))
            return false;
    }
    return true;
}
} // namespace

TPIXTipoChave DetectarTipoChave(const std::string& chave) {
    const std::string c = rtl::Trim(chave);
    if (c.empty())
        return tchNenhuma;
    if (c.find('@') != std::string::npos)
        return EhEmail(c) ? tchEmail : tchNenhuma;
    if (EhAleatoria(c))
        return tchAleatoria;
    if (c[0] == '+') {
        std::string d = c.substr(1);
        if (OnlyNumber(d) == d && d.rfind("55", 0) == 0 && (d.size() == 12 || d.size() == 13))
            return tchCelular;
        return tchNenhuma;
    }
    if (ValidarCPF(c))
        return tchCPF;
    if (ValidarCNPJ(c))
        return tchCNPJ;
    return tchNenhuma;
}

uint16_t Crc16CcittFalse(const std::string& data) {
    uint16_t crc = 0xFFFF;
    for (unsigned char b : data) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::string EmvCampo(const std::string& id, const std::string& valor) {
    if (valor.size() > 99)
        throw EPixException("Campo " + id + " excede 99 caracteres");
    char len[3];
    std::snprintf(len, sizeof len, "%02zu", valor.size());
    return id + len + valor;
}

std::string FormatarValorPIX(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100.0) / 100.0);
    return buf;
}

std::string TPIXQRCodeBase::AsString() const {
    std::string p = EmvCampo("00", "01");
    if (Dinamico())
        p += EmvCampo("01", "12");
    p += EmvCampo("26", ContaRecebedor());
    char mcc[8];
    std::snprintf(mcc, sizeof mcc, "%04d", MerchantCategoryCode);
    p += EmvCampo("52", mcc);
    p += EmvCampo("53", "986");
    if (TransactionAmount > 0)
        p += EmvCampo("54", FormatarValorPIX(TransactionAmount));
    p += EmvCampo("58", "BR");
    p += EmvCampo("59", CortarUtf8(RemoverAcentos(rtl::Trim(MerchantName)), 25));
    p += EmvCampo("60", CortarUtf8(RemoverAcentos(rtl::Trim(MerchantCity)), 15));
    const std::string cep = OnlyNumber(PostalCode);
    if (!cep.empty())
        p += EmvCampo("61", cep);
    const std::string tx = rtl::Trim(TxId);
    p += EmvCampo("62", EmvCampo("05", tx.empty() ? "***" : tx));
    p += "6304";
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", Crc16CcittFalse(p));
    return p + crc;
}

std::string TPIXQRCodeEstatico::ContaRecebedor() const {
    std::string c = EmvCampo("00", "br.gov.bcb.pix") + EmvCampo("01", rtl::Trim(ChavePix));
    if (!infoAdicional.empty())
        c += EmvCampo("02", infoAdicional);
    return c;
}

std::string TPIXQRCodeDinamico::ContaRecebedor() const {
    return EmvCampo("00", "br.gov.bcb.pix") + EmvCampo("25", rtl::Trim(URL));
}

} // namespace pixpack
