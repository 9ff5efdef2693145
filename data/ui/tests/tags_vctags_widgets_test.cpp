#include "data/ui/tags_vctags_widgets.h"
#include "data/tags_vctags.h"
#include "testsupport/testutil.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(VcTagsForms, DialogSizesKeptInTheWindowPositionFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("windowpos.ini");
    ASSERT_TRUE(vctest::writeFile(ini, "[Main]\r\nLeft=5\r\n"));
    TVcTags::SetFormPosFile(ini);
    QWidget dialog;
    dialog.resize(640, 480);
    TVcTagsWidgets::WriteFormPos(&dialog, "Tags.Add");
    EXPECT_EQ(vctest::readFile(ini), "[Main]\r\nLeft=5\r\n[Tags.Add]\r\nW=640\r\nH=480\r\n");

    QWidget again;
    again.resize(100, 100);
    TVcTagsWidgets::ReadFormPos(&again, "Tags.Add");
    EXPECT_EQ(again.size(), QSize(640, 480));
    TVcTagsWidgets::ReadFormPos(&again, "Tags.Delete"); // no section: the size stays
    EXPECT_EQ(again.size(), QSize(640, 480));

    // Nothing happens while no file is set.
    TVcTags::SetFormPosFile({});
    dialog.resize(300, 200);
    TVcTagsWidgets::WriteFormPos(&dialog, "Tags.Add");
    TVcTagsWidgets::WriteFormPos(nullptr, "Tags.Add");
    TVcTagsWidgets::ReadFormPos(&again, "Tags.Add");
    EXPECT_EQ(again.size(), QSize(640, 480));
    EXPECT_EQ(vctest::readFile(ini), "[Main]\r\nLeft=5\r\n[Tags.Add]\r\nW=640\r\nH=480\r\n");
}

} // namespace
