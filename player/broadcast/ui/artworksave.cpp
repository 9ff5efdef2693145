/*
 * Offers the picture bytes for saving under the extension their content calls for, then writes
 * them unchanged to the file chosen in a modal dialog.
 */
#include "player/broadcast/ui/artworksave.h"

#include "player/broadcast/broadcast_artwork.h"

#include <QMessageBox>
#include <QSaveFile>

namespace vc {

std::unique_ptr<QFileDialog> MakeArtworkSaveDialog(QWidget *AParent, const QByteArray &AData)
{
    auto D = std::make_unique<QFileDialog>(AParent);
    D->setAcceptMode(QFileDialog::AcceptSave);
    struct TKind
    {
        const char *Suffix, *Filter;
    };
    // By TArtworkFormat: PNG, JPEG, BMP, GIF, unknown.
    static const TKind Kinds[] = {
        {"png", "PNG (*.png)"}, {"jpg", "JPEG (*.jpg)"}, {"bmp", "BMP (*.bmp)"}, {"gif", "GIF (*.gif)"}, {"", "*.*"}};
    // The format value serves as the index, so the table must keep one row per value in enum
    // order; afUnknown picks "*.*" and no suffix.
    const TKind &K = Kinds[DetectArtworkFormat(AData)];
    D->setDefaultSuffix(QString::fromLatin1(K.Suffix));
    D->setNameFilter(QString::fromLatin1(K.Filter));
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
    // QSaveFile collects the data in a temporary file and replaces the target only in commit(), so
    // a short write leaves an existing file as it was.
    if (!F.open(QIODevice::WriteOnly) || F.write(AData) != AData.size() || !F.commit())
        QMessageBox::critical(AParent, QStringLiteral("Error"), QStringLiteral("Error saving artwork: ") + F.errorString());
}

} // namespace vc
