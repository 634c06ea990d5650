#include "boleto/UQrCode.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Utf8.h"

#include <qrencode.h>

#include <memory>

namespace boleto {

namespace {

// UTF-8 to Latin-1; each character outside it, and each run of bytes that is not UTF-8, becomes '?'.
std::string ParaLatin1(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const std::size_t n = rtl::DecodeUtf8(s, i, cp);
        if (n == 0) {
            // The byte and the bytes 10xxxxxx that follow it: one '?'.
            out += '?';
            i += 1 + rtl::Utf8Prefix(std::string_view(s).substr(i + 1), 0);
            continue;
        }
        out += cp < 0x100 ? static_cast<char>(cp) : '?';
        i += n;
    }
    return out;
}

QRcode* Codificar(const std::string& texto, int encoding) {
    auto bytes = [](const std::string& d) {
        return QRcode_encodeData(static_cast<int>(d.size()), reinterpret_cast<const unsigned char*>(d.data()),
                                 0, QR_ECLEVEL_L);
    };
    switch (encoding) {
    case qrISO88591:
        return bytes(ParaLatin1(texto));
    case qrUTF8NoBOM:
        return bytes(texto);
    case qrUTF8BOM:
        return bytes("\xEF\xBB\xBF" + texto);
    default: // automatic, numeric and alphanumeric: the encoder picks the modes of the segments
        return QRcode_encodeString(texto.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    }
}

} // namespace

void DesenharQrCode(const std::string& Texto, QImage& Bitmap, int Encoding) {
    std::unique_ptr<QRcode, void (*)(QRcode*)> qr(Texto.empty() ? nullptr : Codificar(Texto, Encoding),
                                                  QRcode_free);
    if (!qr) throw rtl::Exception("Não foi possível gerar o QR Code");
    const int simbolo = qr->width, lado = simbolo + 2;
    QImage trabalho(lado, lado, QImage::Format_RGB32);
    trabalho.fill(0xFFFFFFu);
    for (int y = 0; y < simbolo; ++y)
        for (int x = 0; x < simbolo; ++x)
            if (qr->data[y * simbolo + x] & 1) trabalho.setPixel(x + 1, y + 1, 0xFF000000u);
    Bitmap = trabalho;
}

} // namespace boleto
