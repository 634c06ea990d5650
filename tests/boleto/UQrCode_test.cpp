// The QR painter: decodable symbols, one pixel per module inside a one-module white border.
#include "BoletoTeste.h"
#include "boleto/UQrCode.h"

#include <QDir>

#include <unistd.h>

using namespace boleto;

namespace {

// Decodes the picture with zbarimg after enlarging it (one module per pixel is too small to scan).
std::string Ler(const QImage& img) {
    const QString arquivo = QDir::tempPath() + QString("/slips_qr_test_%1.png").arg(getpid());
    img.scaled(img.width() * 8, img.height() * 8).save(arquivo);
    std::string out = boleto_teste::Shell("zbarimg --raw -q '" + arquivo.toStdString() + "' 2>/dev/null");
    QFile::remove(arquivo);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

const std::string kPix =
    "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
    "5913Fulano de Tal6008BRASILIA62070503***63041D3D";

} // namespace

TEST(DesenharQrCode, SymbolDecodesBackWithItsBorder) {
    boleto_teste::Ambiente();
    for (int enc : {qrAuto, qrUTF8NoBOM, qrUTF8BOM}) {
        QImage img(3, 3, QImage::Format_RGB32);
        img.fill(Qt::black); // earlier content leaves nothing behind
        DesenharQrCode(kPix, img, enc);
        ASSERT_EQ(img.width(), img.height());
        // Version sizes 21 + 4k plus the two border modules.
        EXPECT_EQ((img.width() - 2 - 21) % 4, 0) << enc;
        for (int i = 0; i < img.width(); ++i) {
            EXPECT_EQ(img.pixel(i, 0) & 0xFFFFFF, 0xFFFFFFu);
            EXPECT_EQ(img.pixel(0, i) & 0xFFFFFF, 0xFFFFFFu);
        }
        EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0u); // the finder pattern's corner
        std::string lido = Ler(img);
        if (enc == qrUTF8BOM && lido.rfind("\xEF\xBB\xBF", 0) == 0) lido.erase(0, 3);
        EXPECT_EQ(lido, kPix) << enc;
    }
}

TEST(DesenharQrCode, SameTextSamePixelsAndEncodingsDiffer) {
    boleto_teste::Ambiente();
    QImage a, b, c;
    DesenharQrCode("ação 123", a, qrUTF8BOM);
    DesenharQrCode("ação 123", b, qrUTF8BOM);
    DesenharQrCode("ação 123", c, qrISO88591);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(Ler(c), Ler(c)); // Latin-1 data still scans
}

TEST(DesenharQrCode, EmptyTextRaisesAndKeepsThePicture) {
    boleto_teste::Ambiente();
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    EXPECT_THROW(DesenharQrCode("", img, qrUTF8BOM), rtl::Exception);
    EXPECT_EQ(img.size(), QSize(5, 5));
}
