/*
 * Recognises picture data by its leading bytes, decodes it and produces square copies for sending.
 * ResizeArtworkStream builds on DrawArtworkToBitmap and encodes its result as JPEG or PNG. Its
 * error text is kept per thread, so GetArtworkError has to be called on the thread that did the
 * resizing.
 */
#include "player/broadcast/broadcast_artwork.h"

#include <QBuffer>
#include <QPainter>

namespace vc {

namespace {
thread_local QString GArtworkError;
}

TArtworkFormat DetectArtworkFormat(const QByteArray &AData)
{
    if (AData.size() <= 8)
        return afUnknown;
    const QByteArray H = AData.left(8);
    if (H.startsWith("\xFF\xD8"))
        return afJPEG;
    if (H == QByteArray("\x89PNG\r\n\x1A\n", 8))
        return afPNG;
    if (H.startsWith("BM"))
        return afBMP;
    if (H.startsWith("GIF"))
        return afGIF;
    return afUnknown;
}

QImage CreateGraphicFromStream(const QByteArray &AData)
{
    // Indexed by TArtworkFormat, so the order must follow the enum; afUnknown (4) lies past the
    // end and has to be turned away before the lookup.
    static const char *const Formats[] = {"PNG", "JPEG", "BMP", "GIF"};
    const TArtworkFormat K = DetectArtworkFormat(AData);
    if (AData.size() < 9 || K == afUnknown)
        return QImage();
    QImage I;
    if (!I.loadFromData(AData, Formats[K]) || I.width() == 0 || I.height() == 0)
        return QImage();
    return I;
}

QImage DrawArtworkToBitmap(const QByteArray &AData, int ASize)
{
    QImage Pic;
    if (ASize < 1 || !Pic.loadFromData(AData) || Pic.isNull())
        return QImage();
    int W = ASize, H = ASize;
    // The longer side becomes ASize and the other keeps the ratio: 400 x 200 into 100 gives 100 x
    // 50, drawn at Y = 50 - 25 = 25. The 64-bit product keeps large pictures from overflowing.
    if (Pic.width() > Pic.height())
        H = int(qint64(Pic.height()) * ASize / Pic.width());
    else if (Pic.height() > Pic.width())
        W = int(qint64(Pic.width()) * ASize / Pic.height());
    QImage Out(ASize, ASize, QImage::Format_RGB32);
    Out.fill(Qt::black);
    const int X = W < H ? ASize / 2 - W / 2 : 0;
    const int Y = H < W ? ASize / 2 - H / 2 : 0;
    QPainter P(&Out);
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    P.drawImage(QRect(X, Y, W, H), Pic);
    return Out;
}

std::optional<QByteArray> ResizeArtworkStream(const QByteArray &AData, int AFormat, int ASize)
{
    // Cleared first so that an earlier call's text does not linger. A picture that does not load
    // returns nullopt with the text still empty.
    GArtworkError.clear();
    const QImage I = DrawArtworkToBitmap(AData, ASize);
    if (I.isNull() || I.width() < 1 || I.height() < 1)
        return std::nullopt;
    QByteArray Out;
    QBuffer B(&Out);
    B.open(QIODevice::WriteOnly);
    if (!I.save(&B, AFormat == 1 ? "JPEG" : "PNG")) {
        GArtworkError = QStringLiteral("cannot encode the resized image");
        return std::nullopt;
    }
    if (Out.isEmpty()) {
        GArtworkError = QStringLiteral("resized image is empty");
        return std::nullopt;
    }
    return Out;
}

QString GetArtworkError()
{
    return GArtworkError;
}

QImage CreatePlaceholderArtwork(int AWidth, int AHeight)
{
    if (AWidth < 1 || AHeight < 1)
        return QImage();
    QImage I(AWidth, AHeight, QImage::Format_RGB32);
    I.fill(QColor(120, 120, 120));
    return I;
}

} // namespace vc
