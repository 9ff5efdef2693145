/*
 * Checks dialog sizes and chip drawing on real objects: sizes go through an ini file in a
 * temporary directory, and a list item is painted into an image whose pixels are then compared.
 * The file name set through TVcTags is static state, so the first test clears it before its last
 * checks.
 */
#include "data/ui/tags_vctags_widgets.h"
#include "data/tags_vctags.h"
#include "testsupport/testutil.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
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

    // A second widget of another size, so 640 by 480 can only have come from the file.
    QWidget again;
    again.resize(100, 100);
    TVcTagsWidgets::ReadFormPos(&again, "Tags.Add");
    EXPECT_EQ(again.size(), QSize(640, 480));
    TVcTagsWidgets::ReadFormPos(&again, "Tags.Delete"); // no section: the size stays
    EXPECT_EQ(again.size(), QSize(640, 480));

    // Nothing happens while no file is set.
    TVcTags::SetFormPosFile({});
    // A size found neither in the file nor in the other widget afterwards, which shows that
    // writing and reading were both skipped.
    dialog.resize(300, 200);
    TVcTagsWidgets::WriteFormPos(&dialog, "Tags.Add");
    TVcTagsWidgets::WriteFormPos(nullptr, "Tags.Add");
    TVcTagsWidgets::ReadFormPos(&again, "Tags.Add");
    EXPECT_EQ(again.size(), QSize(640, 480));
    EXPECT_EQ(vctest::readFile(ini), "[Main]\r\nLeft=5\r\n[Tags.Add]\r\nW=640\r\nH=480\r\n");
}

TEST(VcTagsForms, ListItemDrawnAsAChipInTheItemsColour)
{
    QStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("rock"));
    item->setData(uint(0x000000FF), Qt::UserRole); // red, 0x00BBGGRR
    model.appendRow(item);
    QImage image(200, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.palette.setColor(QPalette::Base, Qt::white);

    // Starts as true, so the false seen below must have been set by the drawing.
    bool defaultDraw = true;
    TTagsImageParams params;
    {
        // The scope ends the painter before the pixels are read, so that the drawing is complete.
        QPainter painter(&image);
        TVcTagsWidgets::LVCustomDrawItemProc(&painter, option, model.index(0, 0), defaultDraw, params, clNone);
    }
    EXPECT_FALSE(defaultDraw);
    // The chip starts after a one-pixel margin; its first pixels are the blank before the name.
    const int one = ScaleByDPI(1);
    EXPECT_EQ(QColor(image.pixel(one + 1, one)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(199, 29)), QColor(Qt::white)); // the rest keeps the list's base

    // A given colour wins over the item's own.
    defaultDraw = true;
    {
        QPainter painter(&image);
        // In the 0x00BBGGRR order this is pure blue, while the item's own data is still red.
        TVcTagsWidgets::LVCustomDrawItemProc(&painter, option, model.index(0, 0), defaultDraw, params, 0x00FF0000);
    }
    EXPECT_EQ(QColor(image.pixel(one + 1, one)), QColor(Qt::blue));
}

} // namespace
