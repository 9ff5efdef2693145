/*
 * Checks that the shared data module is created once and has a drawable image for every button
 * name listed.
 */
#include "ui/dmcommon.h"

#include <gtest/gtest.h>

TEST(CommonDataModule, EveryButtonImageIsDrawn)
{
    TdmCommon *dm = CreateCommonDataModule();
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dmCommon, dm);
    EXPECT_EQ(CreateCommonDataModule(), dm); // one module
    for (const char *name : {"settings", "Plus", "minus", "up", "down", "clear", "Save", "left", "right", "new", "open",
                             "edit", "import", "filter", "play", "Warning", "Sort Down", "Reset", "Save2"}) {
        const QIcon icon = dm->icImages.Icon(QString::fromLatin1(name));
        EXPECT_FALSE(icon.isNull()) << name;
        // A non-null icon may still yield no pixmap, so drawing is checked on its own.
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << name;
    }
    EXPECT_TRUE(dm->icImages.Icon(QStringLiteral("plus")).isNull()); // names are exact
}
