/*
 * Checks the rows, ticks and background that FillFileTypeChecklist gives a real list widget. The
 * fixture installs its own settings object as the one in use, so the calls need not pass any
 * types.
 */
#include "playback/ui/filetypes_widgets.h"

#include "core/settingscollections.h"
#include "playback/playbacksettings.h"

#include <QListWidget>

#include <gtest/gtest.h>

namespace {

class TTypesSettings : public IPlaybackSettings
{
public:
    TFileTypesArray Types;
    // The high byte is set, so the palette stays untouched unless a test changes this.
    int32_t Background = int32_t(0xFF000005);
    const TFileTypesArray *FileTypes() const override { return &Types; }
    int32_t PlaylistBg() const override { return Background; }
};

struct Row
{
    QString Text;
    bool Checked;
    bool operator==(const Row &) const = default;
};

QList<Row> Rows(const QListWidget &AView)
{
    QList<Row> r;
    for (int i = 0; i < AView.count(); ++i)
        r.append({AView.item(i)->text(), AView.item(i)->checkState() == Qt::Checked});
    return r;
}

class FileTypeChecklist : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Settings.Types.Add(); // 0: not a type
        Settings.Types.Add()->Name = QStringLiteral("Music");
        // These land at indexes 2 to 4, the first ones listed. The empty id is there to show that
        // an empty line in the checked ids doesn't tick it.
        for (const char *id : {"jingle", "ad", ""}) {
            TPlFileType *t = Settings.Types.Add();
            t->Id = QString::fromLatin1(id);
            t->Name = QStringLiteral("Type ") + QString::fromLatin1(id);
        }
        SetPlaybackSettings(&Settings);
    }
    // Settings dies with the fixture, so the global pointer to it is cleared first.
    void TearDown() override { SetPlaybackSettings(nullptr); }
    TTypesSettings Settings;
};

TEST_F(FileTypeChecklist, TicksTheListedIdsAndMusicForAnEmptyFirstLine)
{
    QListWidget view;
    // Must be gone after the fill, which replaces rows rather than adding to them.
    view.addItem(QStringLiteral("old row"));
    FillFileTypeChecklist(&view, true, QStringLiteral("\r\nJINGLE"));
    EXPECT_EQ(Rows(view), QList<Row>({{"Music", true}, {"Type jingle", true}, {"Type ad", false}, {"Type ", false}}));
    EXPECT_EQ(view.currentRow(), 0);
    EXPECT_TRUE(view.item(1)->flags() & Qt::ItemIsUserCheckable);

    // Refills the same view: without "Music" the types start at row 0, and the empty entry after
    // the line break must leave "Type " unticked.
    FillFileTypeChecklist(&view, false, QStringLiteral("ad\n"));
    EXPECT_EQ(Rows(view), QList<Row>({{"Type jingle", false}, {"Type ad", true}, {"Type ", false}}));
}

TEST_F(FileTypeChecklist, PlaylistBackgroundUnlessASystemColour)
{
    QListWidget view;
    const QColor before = view.palette().color(QPalette::Base);
    FillFileTypeChecklist(&view, true, {});
    EXPECT_EQ(view.palette().color(QPalette::Base), before);
    // The high byte is now 0, so the colour applies: the low byte 0x80 becomes red, 0x40 green and
    // 0x20 blue.
    Settings.Background = 0x00204080; // 0x00BBGGRR
    FillFileTypeChecklist(&view, true, {});
    EXPECT_EQ(view.palette().color(QPalette::Base), QColor(0x80, 0x40, 0x20));
}

} // namespace
