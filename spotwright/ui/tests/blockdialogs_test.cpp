// The block intro, sweeper and separator dialogs, each opened alone.
#include "player/playout/ui/frm_addtracklist.h"
#include "spotwright/ui/frm_adsblockdialogs.h"
#include "spotwright/ui/tests/swui_testutil.h"

#include "controls/suaccessible.h"

#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

using swtest::SpotwrightTest;
using swuitest::WhenShown;

class BlockDialogs : public SpotwrightTest
{
};

// Each case fills the track list dialog from inside its callback and checks the entry that comes
// back: the source, a star and a digit for the options.
TEST_F(BlockDialogs, TrackListEntriesAndCancel)
{
    struct Case
    {
        QString Source;
        bool Random, Recurse, Ignore;
        QString Want;
    };
    // Read as a hexadecimal digit, the part after the star is a sum of flags. Random and recurse
    // together give 5, and ignoring repeats adds 8, so all three give 13, written D; with none set
    // it is 0.
    const Case cases[] = {
        {QStringLiteral("/ads/intros"), true, true, true, QStringLiteral("/ads/intros*D")},
        {QStringLiteral("/ads/list.m3u"), false, false, false, QStringLiteral("/ads/list.m3u*0")},
        {QStringLiteral("/ads/outros"), true, true, false, QStringLiteral("/ads/outros*5")},
    };
    for (const Case &c : cases) {
        TSelectTrackFrm f;
        f.Res = QStringLiteral("old");
        f.show();
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("old"));
        // Filled in before the case changes the box, so the later check sees the state the dialog
        // opened with, which is ticked in each case.
        bool ignoreTicked = false;
        // The handler has to be in place before TrackListClicked opens the dialog; it then fills
        // and closes the dialog from inside.
        auto done = WhenShown<TfrmAddTrackList>([&](TfrmAddTrackList *d) {
            ignoreTicked = d->chIgnoreRepeat->isChecked();
            d->Edit1->setText(c.Source);
            (c.Random ? d->rbRandom : d->rbInOrder)->setChecked(true);
            d->chRecurse->setChecked(c.Recurse);
            d->chIgnoreRepeat->setChecked(c.Ignore);
            d->OkClicked();
        });
        f.TrackListClicked();
        ASSERT_TRUE(*done);
        EXPECT_TRUE(ignoreTicked);
        EXPECT_EQ(f.Edit1->text(), c.Want);
        f.OkClicked();
        EXPECT_EQ(f.Res, c.Want);
    }

    // Cancel empties the box; an empty path is refused and the dialog stays open.
    TSelectTrackFrm f;
    // The entry starts filled, so the empty box at the end is the result of Cancel and not of a
    // box that never held anything.
    f.Res = QStringLiteral("/ads/intro.wav");
    f.show();
    bool stayedOpen = false;
    auto done = WhenShown<TfrmAddTrackList>([&](TfrmAddTrackList *d) {
        d->Edit1->clear();
        d->OkClicked();
        // Read between OK and reject, because reject hides the dialog whether or not OK was
        // refused.
        stayedOpen = d->isVisible();
        d->reject();
    });
    f.TrackListClicked();
    ASSERT_TRUE(*done);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Error: Please select playlist/folder.")});
    EXPECT_EQ(f.Edit1->text(), QString());
}

// Both arguments work in two directions: the entry fills the box when the dialog opens, and OK
// writes the entry and the track list tick back to the caller's variables.
TEST_F(BlockDialogs, SelectTrackEntryPoint)
{
    QString entry = QStringLiteral("/ads/intro.wav");
    bool tl = false;
    auto done = WhenShown<TSelectTrackFrm>([](TSelectTrackFrm *d) {
        EXPECT_EQ(d->Edit1->text(), QStringLiteral("/ads/intro.wav"));
        d->Edit1->setText(QStringLiteral("/ads/other.wav"));
        d->chProcessTrackList->setChecked(true);
        d->OkClicked();
    });
    EXPECT_TRUE(ShowSelectTrackDialog(entry, tl));
    EXPECT_TRUE(*done);
    EXPECT_EQ(entry, QStringLiteral("/ads/other.wav"));
    EXPECT_TRUE(tl);

    // Cancel keeps both.
    done = WhenShown<TSelectTrackFrm>([](TSelectTrackFrm *d) {
        // The box is emptied before Cancel, so the surviving entry shows that the box's text was
        // not written back.
        d->btClear->click();
        d->reject();
    });
    EXPECT_FALSE(ShowSelectTrackDialog(entry, tl));
    EXPECT_EQ(entry, QStringLiteral("/ads/other.wav"));
}

TEST_F(BlockDialogs, SweepersShowAndStore)
{
    struct Case
    {
        int Length, Selection;
        int ShownMin, ShownSec;
        bool Best, Random;
        int StoredLength, StoredSelection;
    };
    // The length is split into minutes and seconds, and the minutes stop at 59. 7265 seconds are
    // 121 minutes and 5 seconds; the dialog shows 59:05, and OK stores 59 * 60 + 5 = 3545. Opening
    // the dialog and pressing OK therefore shortens a length of an hour or more.
    const Case cases[] = {
        {150, 0, 2, 30, true, false, 150, 0},
        {3599, 1, 59, 59, false, true, 3599, 1},
        {3600, 0, 59, 0, true, false, 3540, 0}, // an hour or more shows 59 minutes at most
        {7265, 2, 59, 5, false, false, 3545, 1}, // neither button checked stores 1
    };
    for (const Case &c : cases) {
        TSpotwrightIni s;
        s.DesiredBlockLength = c.Length;
        s.SweeperSelection = c.Selection;
        s.SweeperFolder = QStringLiteral("/ads/sweepers");
        s.MaxSweepers = 3;
        s.SweeperMargin = 1500;
        TSweepersFrm f(&s);
        f.show();
        // Names the failing case in the output, since the loop repeats the same checks for every
        // row.
        const std::string what = std::to_string(c.Length) + "/" + std::to_string(c.Selection);
        EXPECT_EQ(f.uMinutes->value(), c.ShownMin) << what;
        EXPECT_EQ(f.uSeconds->value(), c.ShownSec) << what;
        EXPECT_EQ(f.rbBestMatch->isChecked(), c.Best) << what;
        EXPECT_EQ(f.rbRandom->isChecked(), c.Random) << what;
        EXPECT_EQ(f.edFolder->text(), QStringLiteral("/ads/sweepers"));
        EXPECT_EQ(f.uMaxSweepers->value(), 3);
        f.OkClicked();
        EXPECT_EQ(s.DesiredBlockLength, c.StoredLength) << what;
        EXPECT_EQ(s.SweeperSelection, c.StoredSelection) << what;
        EXPECT_EQ(s.SweeperMargin, 1500);
    }

    // Ranges: minutes and seconds 0..59, 1..5 sweepers, margin 0..10000 ms; Cancel writes nothing.
    TSpotwrightIni s;
    TSweepersFrm f(&s);
    f.show();
    // The four numbers lie above their ranges on purpose. The boxes hold them at the upper limits,
    // so 75 minutes and 99 seconds become 59:59, 9 sweepers become 5 and a margin of 20000 becomes
    // 10000.
    f.uMinutes->setValue(75);
    f.uSeconds->setValue(99);
    f.uMaxSweepers->setValue(9);
    f.uMargin->setValue(20000);
    f.chUseSweepers->setChecked(true);
    f.chGapKiller->setChecked(true);
    f.edFolder->setText(QStringLiteral("/x"));
    // Cancel leaves the controls as they are, so the OK further down on the same dialog stores
    // exactly the values that Cancel held back.
    f.reject();
    EXPECT_EQ(s.DesiredBlockLength, 0);
    EXPECT_FALSE(s.UseSweepers);
    f.OkClicked();
    EXPECT_EQ(s.DesiredBlockLength, 59 * 60 + 59);
    EXPECT_EQ(s.MaxSweepers, 5);
    EXPECT_EQ(s.SweeperMargin, 10000);
    EXPECT_TRUE(s.UseSweepers);
    EXPECT_TRUE(s.SweeperUseGapKiller);
    EXPECT_EQ(s.SweeperFolder, QStringLiteral("/x"));
}

TEST_F(BlockDialogs, SeparatorsShowAndStore)
{
    TSpotwrightIni s;
    s.UseSeparators = true;
    s.SeparatorsFolder = QStringLiteral("/ads/sep");
    s.SeparatorProbability = 40;
    {
        TSeparatorsFrm f(&s);
        // The 1 here against the 40 after show() proves that the settings are loaded when the
        // dialog is shown, not when it is built.
        EXPECT_EQ(f.nbProbability->ValueInt(), 1); // before showing
        f.show();
        EXPECT_TRUE(f.chUseSeparators->isChecked());
        EXPECT_EQ(f.edFolder->text(), QStringLiteral("/ads/sep"));
        EXPECT_EQ(f.nbProbability->ValueInt(), 40);
        f.chUseSeparators->setChecked(false);
        f.reject(); // Cancel writes nothing
        EXPECT_TRUE(s.UseSeparators);
        // 250 is above the range and ends up as 100 in the settings. The box unticked before
        // Cancel is still unticked, so this OK also switches the separators off.
        f.nbProbability->SetValueInt(250);
        f.edFolder->setText(QStringLiteral("/ads/sep2"));
        f.OkClicked();
    }
    EXPECT_FALSE(s.UseSeparators);
    EXPECT_EQ(s.SeparatorsFolder, QStringLiteral("/ads/sep2"));
    EXPECT_EQ(s.SeparatorProbability, 100);
}
