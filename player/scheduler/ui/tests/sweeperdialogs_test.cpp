/*
 * Checks the two sweeper dialogs: the one that edits the filler settings of an event and the one
 * for the repeat protection kept in the player settings. Values run from a TSchedule or from
 * PlayerIni() into the widgets and back, and a cancelled repeat dialog must store nothing. The
 * other tests cover translated texts, the placing of captions, number boxes and units, and the
 * help buttons. Tests that touch the settings or the language call EnsureSettingsModule first.
 */
#include "core/playerini.h"
#include "core/schedule.h"
#include "core/settingsstartup.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/ui/frm_sweepers.h"
#include "core/datafolder.h"
#include "core/systemini.h"
#include "core/uihelpers.h"
#include "testsupport/testutil.h"
#include "testsupport/urlcatcher.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QUrl>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vc;

namespace {

// Picks "2 days" for the track's minutes in the open modal dialog and presses AButton.
void PickTwoDaysAndPress(bool AOk)
{
    // Has to be called before ShowSweeperRepeatDialog, which blocks; the lambda runs inside its
    // modal loop. AOk true presses btOK, false presses btCancel.
    QTimer::singleShot(0, [AOk] {
        auto *f = qobject_cast<TSweeperRptFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        for (QAction *a : f->btTrackInterval->menu()->actions())
            if (a->text() == QStringLiteral("2 days"))
                a->trigger();
        // 2 days * 24 hours * 60 minutes = 2880. This also fails if the menu had no entry with
        // that text.
        EXPECT_EQ(f->uNoRptTrack->value(), 2880);
        f->cbNoRptArtist->setChecked(true);
        (AOk ? f->btOK : f->btCancel)->click();
    });
}

} // namespace

TEST(SweeperDialogs, RepeatDialogStoresOnOkOnly)
{
    playouttest::EnsureSettingsModule();
    TPlayerIni *p = PlayerIni();
    // The settings object is shared, so the start values are set here. The cancel round goes
    // first, while they still differ from what the dialog enters; after the OK round a wrongly
    // stored value could not be told apart.
    p->SwDoNotRepeatArtist = false;
    p->SwDoNotRepeatTrackTime = 360;
    PickTwoDaysAndPress(false);
    ShowSweeperRepeatDialog(nullptr);
    EXPECT_FALSE(p->SwDoNotRepeatArtist);
    EXPECT_EQ(p->SwDoNotRepeatTrackTime, 360);
    PickTwoDaysAndPress(true);
    ShowSweeperRepeatDialog(nullptr);
    EXPECT_TRUE(p->SwDoNotRepeatArtist);
    EXPECT_EQ(p->SwDoNotRepeatTrackTime, 2880);
}

TEST(SweeperDialogs, FillersDialogRoundTripsTheEvent)
{
    TSchedule a;
    a.FillersSource = QStringLiteral("/sweepers/ids.m3u8");
    a.FillersRecurse = false;
    a.FillerMaxAmount = 300;
    a.FillerMinAmount = 15;
    a.FillerAllowMax = true;
    a.FillerMultiple = true;
    TFillersFrm f;
    f.LoadFromEvent(a);
    // A new event, so what was set in a can reach it only by way of the dialog's widgets.
    TSchedule b;
    f.StoreToEvent(b);
    EXPECT_EQ(b.FillersSource, a.FillersSource);
    EXPECT_EQ(b.FillersRecurse, false);
    EXPECT_EQ(b.FillerMaxAmount, 300);
    EXPECT_EQ(b.FillerMinAmount, 15);
    EXPECT_TRUE(b.FillerAllowMax);
    EXPECT_TRUE(b.FillerMultiple);
    // The boxes keep to 0..1800 s.
    f.uFillerAmt->setValue(5000);
    // The box itself cuts 5000 down to 1800 when the value is set, so the event receives the
    // limit.
    f.StoreToEvent(b);
    EXPECT_EQ(b.FillerMaxAmount, 1800);
}

namespace {

// A language of the test's own, made the current one for the fixture's life.
class SweeperDialogLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        playouttest::EnsureSettingsModule();
        // Must come before GetLangFileName(), so that the path it returns lies in the test's own
        // folder.
        SystemIni()->SetLangDir(QStringLiteral("SweeperTest"));
        LangFile = GetLangFileName();
        QDir().mkpath(QFileInfo(LangFile).absolutePath());
        // The section selects the dialog, "@" is the window title and the other keys are widget
        // names. lbSweeperMin has no key, which the translation test relies on.
        ASSERT_TRUE(vctest::writeFile(LangFile, "[SweeperFrm.Captions]\n"
                                                "@=Füller\n"
                                                "lbFillerAmt=Längste zu füllende Zeit, die es gibt:\n"
                                                "lbFillerAmtUnit=Sek.\n"
                                                "chSubfolders=Unterordner einbeziehen\n"
                                                "btRepeat=Wiederholschutz...\n"
                                                "[TrackListRepeat.Captions]\n"
                                                "@=TrackList Wiederholschutz\n"
                                                "cbNoRptArtist=Interpret nicht wiederholen für:\n"));
    }
    void TearDown() override
    {
        // The file goes first because rmdir removes only an empty folder.
        QFile::remove(LangFile);
        QDir().rmdir(QFileInfo(LangFile).absolutePath());
        SystemIni()->SetLangDir(QString());
    }
    QString LangFile;
};

} // namespace

TEST_F(SweeperDialogLanguage, BothDialogsTranslateThemselves)
{
    // The texts are compared without show(), so they must be in place once the constructor is
    // done.
    TFillersFrm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Füller"));
    EXPECT_EQ(f.lbFillerAmt->text(), QStringLiteral("Längste zu füllende Zeit, die es gibt:"));
    EXPECT_EQ(f.lbFillerAmtUnit->text(), QStringLiteral("Sek."));
    EXPECT_EQ(f.chSubfolders->text(), QStringLiteral("Unterordner einbeziehen"));
    EXPECT_EQ(f.btRepeat->text(), QStringLiteral("Wiederholschutz..."));
    EXPECT_EQ(f.lbSweeperMin->text(), QStringLiteral("Minimum time to sweep")); // no key: as built
    TSweeperRptFrm r;
    // The track list's texts, its name in the title replaced.
    EXPECT_EQ(r.windowTitle(), QStringLiteral("Sweeper Wiederholschutz"));
    EXPECT_EQ(r.cbNoRptArtist->text(), QStringLiteral("Interpret nicht wiederholen für:"));
    // The file is replaced and a second dialog built from it. "TrackList" and "Track List" are
    // both spellings that have to give way to "Sweeper" in the title.
    ASSERT_TRUE(vctest::writeFile(LangFile, "[TrackListRepeat.Captions]\n@=Track List repeat protection\n"));
    TSweeperRptFrm r2;
    EXPECT_EQ(r2.windowTitle(), QStringLiteral("Sweeper repeat protection"));
}

TEST_F(SweeperDialogLanguage, EachNumberBoxSitsRightBehindItsOwnCaption)
{
    // One caption much longer than the other: each box still follows its own text.
    TFillersFrm f;
    f.show();
    // Geometry is final only after the layout has been applied and pending events handled; reading
    // it earlier could give provisional positions.
    f.layout()->activate();
    QApplication::processEvents();
    const struct
    {
        QLabel *Caption;
        QSpinBox *Box;
        QLabel *Unit;
    } rows[] = {{f.lbFillerAmt, f.uFillerAmt, f.lbFillerAmtUnit}, {f.lbSweeperMin, f.uSweeperMin, f.lbSweeperMinUnit}};
    for (const auto &r : rows) {
        const QRect c = r.Caption->geometry(), b = r.Box->geometry(), u = r.Unit->geometry();
        // The box must start behind the full width of the text, so the caption is neither cut off
        // nor covered. The next check limits the gap to 20 pixels.
        EXPECT_GE(b.left(), c.left() + r.Caption->fontMetrics().horizontalAdvance(r.Caption->text()));
        EXPECT_LE(b.left() - c.right(), 20) << r.Caption->text().toStdString();
        EXPECT_GT(u.left(), b.right());
        EXPECT_LE(u.left() - b.right(), 20);
        // The two only have to overlap vertically, since a label and a box may differ in height.
        EXPECT_TRUE(c.top() < b.bottom() && b.top() < c.bottom()); // the same row
    }
    // The filler caption is the longer one, so its box must start further right. Boxes lined up in
    // one column would have the same x and fail here.
    EXPECT_LT(f.uSweeperMin->x(), f.uFillerAmt->x());
    // The "..." button is as high as the edit.
    EXPECT_EQ(f.Button3->height(), f.edFillers->height());
}

TEST(SweeperDialogs, DaysLabelsStayHiddenAndHelpOpensTheSweeperTopic)
{
    playouttest::EnsureSettingsModule();
    // 1565 minutes are 1 day, 2 hours and 5 minutes (1440 + 120 + 5), so both the stored value and
    // the one set below span days.
    PlayerIni()->SwDoNotRepeatArtistTime = 1565;
    TSweeperRptFrm r;
    r.show();
    EXPECT_FALSE(r.lbArtDays->isVisible());
    EXPECT_FALSE(r.lbTrackDays->isVisible());
    EXPECT_EQ(r.lbArtDays->text(), MinutesLabelText(1565));
    // The label's text has to follow the box even though the label is never shown.
    r.uNoRptTrack->setValue(2880);
    EXPECT_EQ(r.lbTrackDays->text(), MinutesLabelText(2880));
    EXPECT_FALSE(r.lbTrackDays->isVisible());

    // "?" opens the help page: caught here instead of a browser.
    const QString help = QFileInfo(GetHelpFileName()).absolutePath() + QStringLiteral("/help/");
    ASSERT_TRUE(QDir().mkpath(help));
    ASSERT_TRUE(vctest::writeFile(help + QStringLiteral("index.htm"), "<html></html>"));
    ASSERT_TRUE(vctest::writeFile(help + QStringLiteral("sweepers.htm"), "<html></html>"));
    QList<QUrl> opened;
    {
        vctest::TUrlCatcher catcher;
        TFillersFrm f;
        f.btHelp->click();
        r.btHelp->click();
        // Copied inside the block, as the catcher and its list are gone after it. Each dialog's
        // button adds one address, hence two equal entries.
        opened = catcher.Urls;
    }
    const QUrl expected = QUrl::fromLocalFile(help + QStringLiteral("sweepers.htm"));
    EXPECT_EQ(opened, (QList<QUrl>{expected, expected}));
}

