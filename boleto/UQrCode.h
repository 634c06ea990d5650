#pragma once
// QR symbols painted into pictures: one pixel per module, a one-module white border.
#include <QImage>

#include <string>

namespace boleto {

// How the text becomes the symbol's data (the ordinal values are stored by callers).
enum TQRCodeEncoding { qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM };

// Encodes Texto (UTF-8) at error-correction level L and replaces Bitmap with the symbol: black modules 0,
// white 0xFFFFFF, width and height the symbol's size plus 2. rtl::Exception "Não foi possível gerar o QR
// Code" when the text does not fit a symbol (or is empty); Bitmap is left as it was then.
void DesenharQrCode(const std::string& Texto, QImage& Bitmap, int Encoding);

} // namespace boleto
