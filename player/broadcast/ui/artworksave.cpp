#include "player/broadcast/ui/artworksave.h"

#include "player/broadcast/broadcast_artwork.h"

#include <QMessageBox>
#include <QSaveFile>

namespace vc {

std::unique_ptr<QFileDialog> MakeArtworkSaveDialog(QWidget *AParent, const QByteArray &AData)
{
    auto D = std::make_unique<QFileDialog>(AParent);
    D->setAcceptMode(QFileDialog::AcceptSave);
    switch (DetectArtworkFormat(AData)) {
    case afPNG:
        D->setDefaultSuffix(QStringLiteral("png"));
        D->setNameFilter(QStringLiteral("PNG (*.png)"));
        break;
    case afJPEG:
        D->setDefaultSuffix(QStringLiteral("jpg"));
        D->setNameFilter(QStringLiteral("JPEG (*.jpg)"));
        break;
    case afBMP:
        D->setDefaultSuffix(QStringLiteral("bmp"));
        D->setNameFilter(QStringLiteral("BMP (*.bmp)"));
        break;
    case afGIF:
        D->setDefaultSuffix(QStringLiteral("gif"));
        D->setNameFilter(QStringLiteral("GIF (*.gif)"));
        break;
    default:
        D->setNameFilter(QStringLiteral("*.*"));
        break;
    }
    return D;
}

void SaveArtworkAs(QWidget *AParent, const QByteArray &AData)
{
    if (AData.isEmpty())
        return;
    if (DetectArtworkFormat(AData) == afUnknown)
        QMessageBox::warning(AParent, QStringLiteral("Warning"), QStringLiteral("Image format is not detected"));
    const std::unique_ptr<QFileDialog> D = MakeArtworkSaveDialog(AParent, AData);
    if (D->exec() != QDialog::Accepted || D->selectedFiles().isEmpty())
        return;
    QSaveFile F(D->selectedFiles().first());
    if (!F.open(QIODevice::WriteOnly) || F.write(AData) != AData.size() || !F.commit())
        QMessageBox::critical(AParent, QStringLiteral("Error"), QStringLiteral("Error saving artwork: ") + F.errorString());
}

} // namespace vc
