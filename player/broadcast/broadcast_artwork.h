#pragma once
// Track artwork as the bytes of a picture file: its kind, a drawable picture, a square
// resized copy on black, a grey placeholder.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace vc {

enum TArtworkFormat { afPNG = 0, afJPEG = 1, afBMP = 2, afGIF = 3, afUnknown = 4 };

// By the first 8 bytes; 8 bytes or fewer are unknown.
TArtworkFormat DetectArtworkFormat(const QByteArray &AData);
// A null image for fewer than 9 bytes, an unknown kind or a picture that does not load.
QImage CreateGraphicFromStream(const QByteArray &AData);
// The picture fitted into ASize x ASize and centred on black; null when it does not load.
QImage DrawArtworkToBitmap(const QByteArray &AData, int ASize);
// AFormat 0 PNG, 1 JPEG. Nullopt on failure, with the reason in GetArtworkError().
std::optional<QByteArray> ResizeArtworkStream(const QByteArray &AData, int AFormat, int ASize);
// The calling thread's last error of ResizeArtworkStream (empty after a success).
QString GetArtworkError();
// AWidth x AHeight of grey RGB(120, 120, 120); null for a size below 1.
QImage CreatePlaceholderArtwork(int AWidth, int AHeight);

} // namespace vc
