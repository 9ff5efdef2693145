// The artwork save dialog's extension and filter by picture kind (offscreen).
#include "player/broadcast/ui/artworksave.h"

#include <gtest/gtest.h>

using namespace vc;

namespace {

TEST(ArtworkSave, ExtensionAndFilterByKind)
{
    struct Case
    {
        QByteArray Data;
        QString Suffix, Filter;
    };
    // The leading bytes decide the kind: the first four samples carry a signature with filler
    // behind it, the last has none and gets no suffix. The JPEG literal is split because the
    // letters after \xE0 would otherwise be read as more hex digits.
    const Case Cases[] = {
        {QByteArray("\x89PNG\r\n\x1A\n" "x", 9), "png", "PNG (*.png)"},
        {QByteArray("\xFF\xD8\xFF\xE0" "abcde", 9), "jpg", "JPEG (*.jpg)"},
        {QByteArray("BMxxxxxxx"), "bmp", "BMP (*.bmp)"},
        {QByteArray("GIF89axxx"), "gif", "GIF (*.gif)"},
        {QByteArray("something"), "", "*.*"},
    };
    for (const Case &C : Cases) {
        const auto D = MakeArtworkSaveDialog(nullptr, C.Data);
        EXPECT_EQ(D->defaultSuffix(), C.Suffix);
        EXPECT_EQ(D->nameFilters(), QStringList{C.Filter});
        EXPECT_EQ(D->acceptMode(), QFileDialog::AcceptSave);
    }
}

} // namespace
