// The tool bar's groups on a real main window: profile keys and View items, sizes, the
// clipboard buttons on a real playlist frame, the quick-jingle buttons.
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/uihelpers.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/tests/playout_fixture.h"
#include "player/mainwindow/fr_playbackqueue.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "testsupport/testutil.h"
#include "player/mainwindow/vc_language.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_toolbar.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/fr_playlist.h"
#include "controls/suvirtualtree.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFrame>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>

using namespace mainwindowtest;

namespace {

// Processes events until ACond holds; a bound against hangs only.
template <typename F>
bool WaitFor(F ACond)
{
    const QDeadlineTimer deadline(10000);
    while (!ACond()) {
        // The condition is asked before the deadline, so one that already holds returns true
        // without any event being processed.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as nothing is pending; without the pause the loop would
        // spin at full load.
        QThread::msleep(5);
    }
    return true;
}

// Reads the widget's own hidden flag. isVisible() would be false for every child of a window not
// yet shown, and several tests below check the groups without showing it.
bool Hidden(const QWidget *W) { return W->isHidden(); }

} // namespace

// Adds to the user window a reader of the bar's state, a complete profile load and a jingle file.
// GoogleTest makes a new object for each test, so Tmp and its files are never shared between
// tests.
class ToolbarWindow : public UserWindowTest
{
protected:
    struct TGroups
    {
        bool Modules, Zones, Clipboard, TrackIns, Jingles;
        // Compares all five members, so a test also notices a group that changed without being
        // asked to.
        bool operator==(const TGroups &) const = default;
    };
    // Which groups show; each group's buttons and separator must agree with each other.
    TGroups Shown()
    {
        // The first widget speaks for the group; any other that differs is reported by name, but
        // the first one's state is still returned. The list must not be empty, as its first
        // element is read unchecked.
        const auto all = [](std::initializer_list<QWidget *> AGroup) {
            const bool first = !Hidden(*AGroup.begin());
            for (QWidget *w : AGroup)
                EXPECT_EQ(!Hidden(w), first) << w->objectName().toStdString();
            return first;
        };
        TForm1 &f = *Form;
        // Filled in the member order of TGroups, so a group added there needs its place here too.
        // The jingle group is judged by button 2 alone: a test that expects it to show must put an
        // existing file in slot 2.
        return {all({f.tbListsmith, f.tbLibrary, f.tbAds, f.tbReportGen, f.tbModulesSep}),
                all({f.tbWz[0], f.tbWz[1], f.tbWz[2], f.tbWzAdd}),
                all({f.tbCut, f.tbCopy, f.tbPaste, f.tbClipboardSep}),
                all({f.ToolButton6, f.ToolButton15, f.addplaylisttracks, f.ToolButton16, f.tbTrackInsSep}),
                all({f.tbj[2], f.tbJinSep})};
    }
    // A profile load with its second phase (the window posts it to itself).
    void Load(const QString &APrf)
    {
        Form->LoadProfile(APrf);
        // Several rounds, so that an event posted while another is being handled gets its turn
        // too. Only afterwards may a test look at the loaded state.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QString Jingle()
    {
        const QString fn = Tmp.filePath(QStringLiteral("Station ID.wav"));
        // Written on the first call only; later calls in the same test get the same path.
        if (!QFileInfo::exists(fn)) {
            // Rate samples make one second, so the file lasts 75 seconds, the 01:15 expected in
            // the hint below. The check can't be an ASSERT, because those return without a value
            // and this function returns a string.
            EXPECT_TRUE(vctest::WriteWav(fn, 75 * vctest::Rate, 440));
        }
        return fn;
    }
    QTemporaryDir Tmp;
};

TEST_F(ToolbarWindow, ProfileKeysShowTheirGroups)
{
    // Each key off alone, then all on; the profile is written and loaded back, as at start.
    const QString prf = Dir + QStringLiteral("/Work.prf");
    const struct
    {
        // The null key of the last row switches nothing off.
        const char *Key;
        TGroups Expected;
    } cases[] = {
        {"ToolbarModuleButtons", {false, true, true, true, true}},
        {"ToolbarZoneButtons", {true, false, true, true, true}},
        {"ToolbarClipboardButtons", {true, true, false, true, true}},
        {"ToolbarTrackInsButtons", {true, true, true, false, true}},
        {"ToolbarJingleButtons", {true, true, true, true, false}},
        {nullptr, {true, true, true, true, true}},
    };
    const QString jingle = Jingle();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Key ? c.Key : "all on");
        TProfileStd *p = Profile();
        // Every pass sets all five keys, so the one switched off in the pass before comes on
        // again. For "ToolbarZoneButtons" strcmp gives 0 for that key alone, which makes it false
        // and the other four true. The null test has to stand before strcmp, which must not be
        // given a null pointer.
        for (const char *k : {"ToolbarModuleButtons", "ToolbarZoneButtons", "ToolbarClipboardButtons",
                              "ToolbarTrackInsButtons", "ToolbarJingleButtons"})
            p->setProperty(k, !c.Key || std::strcmp(k, c.Key) != 0);
        // Without a file in slot 2 its button stays hidden even with the key on, and the expected
        // Jingles value of true could not be met.
        p->Jingles->GetItem(2)->Value = jingle;
        // Fatal, because otherwise the load could read the file written by the pass before and
        // test the wrong keys.
        ASSERT_TRUE(Form->SaveProfile(prf));
        Load(prf);
        EXPECT_TRUE(Shown() == c.Expected);
        // The View items carry the profile's ticks.
        p = Profile();
        EXPECT_EQ(Form->Modulebuttons1->isChecked(), p->ToolbarModuleButtons);
        EXPECT_EQ(Form->Zonebuttons1->isChecked(), p->ToolbarZoneButtons);
        EXPECT_EQ(Form->Clipboardbuttons1->isChecked(), p->ToolbarClipboardButtons);
        EXPECT_EQ(Form->Trackinsertbuttons1->isChecked(), p->ToolbarTrackInsButtons);
        EXPECT_EQ(Form->Jinglebuttons1->isChecked(), p->ToolbarJingleButtons);
    }
}

TEST_F(ToolbarWindow, ViewItemsToggleGroupsOnlyWithMoveUI)
{
    Profile()->Jingles->GetItem(2)->Value = Jingle();
    Form->UpdateInterfaceFromProfile(false);
    const QString prf = Dir + QStringLiteral("/Work.prf");
    const struct
    {
        // Pointers to members let one loop drive the menu item, the profile key and the group that
        // belong together.
        QAction *TForm1::*Item;
        bool TProfile::*Key;
        bool TGroups::*Group;
    } items[] = {
        {&TForm1::Modulebuttons1, &TProfile::ToolbarModuleButtons, &TGroups::Modules},
        {&TForm1::Zonebuttons1, &TProfile::ToolbarZoneButtons, &TGroups::Zones},
        {&TForm1::Clipboardbuttons1, &TProfile::ToolbarClipboardButtons, &TGroups::Clipboard},
        {&TForm1::Trackinsertbuttons1, &TProfile::ToolbarTrackInsButtons, &TGroups::TrackIns},
        {&TForm1::Jinglebuttons1, &TProfile::ToolbarJingleButtons, &TGroups::Jingles},
    };
    for (const auto &it : items) {
        QAction *item = Form->*it.Item;
        SCOPED_TRACE(item->objectName().toStdString());
        // Each pass needs the item ticked at its start. The last trigger of the loop body leaves
        // it ticked again.
        ASSERT_TRUE(item->isChecked());
        // Refused: the tick moves, the group and the profile stay.
        LoginWith(UACNewUserPerms & ~UACPermBit(ucMoveUI));
        Boxes.clear();
        // trigger() on a checkable action flips the tick before the triggered signal goes out, so
        // a refusal comes too late to stop the tick from moving.
        item->trigger();
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(Profile()->*it.Key);
        EXPECT_TRUE(Shown().*it.Group);
        EXPECT_EQ(Boxes.size(), 1);
        // Puts the tick back without running the command: setChecked sends toggled but not
        // triggered. Otherwise the next trigger would tick the item instead of clearing it.
        item->setChecked(true);
        // Allowed: off, stored in the written profile, and on again.
        LoginWith(UACNewUserPerms);
        item->trigger();
        EXPECT_FALSE(Profile()->*it.Key);
        EXPECT_FALSE(Shown().*it.Group);
        ASSERT_TRUE(Form->SaveProfile(prf));
        // Read into a separate object, so the check proves what is in the file and not what the
        // window still has in memory.
        TProfileStd back;
        back.Read(prf);
        EXPECT_FALSE(back.*it.Key);
        item->trigger();
        EXPECT_TRUE(Profile()->*it.Key);
        EXPECT_TRUE(Shown().*it.Group);
    }
}

TEST_F(ToolbarWindow, IconScaleSizesEveryButtonAndSeparator)
{
    Profile()->Jingles->GetItem(0)->Value = Jingle();
    const int dpi = Form->logicalDpiX();
    for (int scale : {100, 150}) {
        SCOPED_TRACE(scale);
        Profile()->IconScalePercent = scale;
        Form->ApplyToolbarIconSize();
        const vc::TToolbarMetrics m = vc::ToolbarMetrics(scale, dpi);
        EXPECT_EQ(m.BarHeight, vc::ScaleByDPI(scale * 26 / 100, dpi));
        // The percentage is applied first, in whole numbers, and the dpi after it: at 150 %, 150 *
        // 23 / 100 gives 34, not 34.5. Doing it in the other order could round differently.
        EXPECT_EQ(m.ButtonHeight, vc::ScaleByDPI(scale * 23 / 100, dpi));
        EXPECT_EQ(m.IconSize, vc::ScaleByDPI(scale * 16 / 100, dpi));
        EXPECT_EQ(Form->Panel3->height(), m.BarHeight);
        EXPECT_EQ(Form->pnToolbar->height(), m.BarHeight);
        const auto buttons = Form->pnToolbar->findChildren<QToolButton *>();
        // Modules, zones, clipboard with undo, track insertion and ten jingle buttons, 26 in all.
        // findChildren also returns hidden ones, so the count does not depend on the profile's
        // keys.
        EXPECT_EQ(buttons.size(), 4 + 4 + 4 + 4 + 10);
        for (QToolButton *b : buttons) {
            // A button with a caption is wider where its caption needs it.
            if (b->icon().isNull())
                EXPECT_EQ(b->size(), QSize(std::max(m.ButtonWidth, b->sizeHint().width()), m.ButtonHeight))
                    << b->objectName().toStdString();
            else
                EXPECT_EQ(b->size(), QSize(m.ButtonWidth, m.ButtonHeight)) << b->objectName().toStdString();
            EXPECT_EQ(b->iconSize(), QSize(m.IconSize, m.IconSize)) << b->objectName().toStdString();
        }
        const auto seps = Form->pnToolbar->findChildren<QFrame *>();
        // Modules, clipboard, track insertion and jingles have a separator each; the zone group
        // has none. Since QLabel and others derive from QFrame, adding such a widget to the bar
        // would change this count.
        EXPECT_EQ(seps.size(), 4);
        // Separators are two scaled pixels shorter than the buttons: 23 - 2 = 21 at the designed
        // size.
        for (QFrame *s : seps)
            EXPECT_EQ(s->height(), m.ButtonHeight - vc::ScaleByDPI(2, dpi)) << s->objectName().toStdString();
    }
    // At 100 % on 96 dpi: the sizes as designed.
    const vc::TToolbarMetrics m = vc::ToolbarMetrics(100, 96);
    EXPECT_EQ(m.BarHeight, 26);
    EXPECT_EQ(m.ButtonHeight, 23);
    EXPECT_EQ(m.IconSize, 16);
    EXPECT_EQ(m.SeparatorHeight, 21);
    EXPECT_EQ(vc::ToolbarMetrics(150, 96).BarHeight, 39);
}

// On a desktop without an icon theme the captions were cut and ran into each other
// ("stsmi ckva twri", "dd fi plays fro fold").
TEST_F(ToolbarWindow, WithoutAnIconThemeEveryButtonShowsAPictureOrItsWholeCaption)
{
    // The theme name belongs to the whole process. It is read before the change, and the guard
    // puts it back even when an ASSERT leaves the test early.
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    auto restore = qScopeGuard([&] { QIcon::setThemeName(theme); });
    TForm1 &f = *Form;
    for (bool TProfile::*key : {&TProfile::ToolbarModuleButtons, &TProfile::ToolbarZoneButtons,
                                &TProfile::ToolbarClipboardButtons, &TProfile::ToolbarTrackInsButtons})
        Profile()->*key = true;
    f.UpdateToolbarButtons();
    f.ApplyToolbarIconSize();
    f.resize(1600, 900);
    f.show();
    // Lays the bar out now instead of at the next layout event. The width and overlap checks need
    // final geometry, hence the fixed window size and the showing before it.
    f.pnToolbar->layout()->activate();
    QCoreApplication::processEvents();

    QList<QToolButton *> shown;
    // The window is on screen here, so isVisible() gives what a user would see.
    for (QToolButton *b : f.pnToolbar->findChildren<QToolButton *>())
        if (b->isVisible())
            shown << b;
    QStringList names;
    for (QToolButton *b : shown)
        names << b->objectName();
    // Four groups of four. The jingle buttons must stay away, as this test puts no file in their
    // slots.
    ASSERT_EQ(shown.size(), 4 + 4 + 4 + 4) << names.join(u' ').toStdString();
    for (QToolButton *b : shown) {
        SCOPED_TRACE(b->objectName().toStdString());
        // Two ways to pass: a picture alone, which must yield a real pixmap and have a tooltip, or
        // a caption that fits into the button's width.
        if (b->toolButtonStyle() == Qt::ToolButtonIconOnly && !b->icon().isNull()) {
            EXPECT_FALSE(b->icon().pixmap(b->iconSize()).isNull());
            EXPECT_FALSE(b->toolTip().isEmpty()); // what the picture stands for
        } else {
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
        }
        for (QToolButton *o : shown) {
            if (o != b) {
                // geometry() is relative to the parent, so the comparison only means something
                // while the buttons share one parent. Buttons that merely touch do not intersect.
                EXPECT_FALSE(b->geometry().intersects(o->geometry())) << o->objectName().toStdString();
            }
        }
    }
    // The modules and the insert buttons are pictures now.
    for (QToolButton *b : {f.tbListsmith, f.tbLibrary, f.tbAds, f.tbReportGen, f.tbWzAdd, f.ToolButton6,
                           f.ToolButton15, f.addplaylisttracks, f.ToolButton16, f.tbCut, f.tbUndo})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    f.hide();
}

TEST_F(ToolbarWindow, ClipboardButtonsFollowAndActOnTheFocusedPlaylist)
{
    // A real playlist frame on the profile's playlist tab (a window closed by an earlier
    // test leaves playlists silent).
    vc::SetPlaybackShutdown(false);
    vc::RegisterPlaylistTabFrames();
    // Takes the frame maker out again when the test body ends, also after a failed ASSERT, so that
    // later tests don't get real playlist frames.
    struct Unregister
    {
        ~Unregister() { vc::RegisterZoneFrame(vc::ttPlaylist, {}); }
    } unregister;
    // Shown first: showing loads the profile, which makes the frames anew.
    Form->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Form->SaveProfile(Dir + QStringLiteral("/Work.prf")));
    Load(Dir + QStringLiteral("/Work.prf"));
    // Fetched after the last load, because a load makes the frames anew and an earlier pointer
    // would no longer be the window's frame. The cast gives null if the page holds another kind of
    // frame.
    auto *fr = dynamic_cast<vc::TPlaylistFr *>(Form->PlaylistZone()->PageFrame(0));
    ASSERT_TRUE(fr);
    QStringList files;
    TPlaylistAddParams ap;
    for (const char *name : {"A", "B", "C", "D"}) {
        files << Tmp.filePath(QLatin1String(name) + QStringLiteral(".wav"));
        ASSERT_TRUE(vctest::WriteWav(files.back(), vctest::Rate / 2, 440));
        fr->Playlist()->AddTrack(files.back(), ap);
    }
    // Gives the playlist's order as one string, a letter per file, so each edit below can be
    // checked by reading it.
    const auto rows = [&] {
        QString s;
        for (int i = 0; i < fr->Playlist()->Count(); ++i)
            s += QFileInfo(fr->Playlist()->GetPlaylistItem(i)->FN).completeBaseName();
        return s;
    };
    ASSERT_EQ(rows(), QStringLiteral("ABCD"));
    // Qt reports a focus widget only within the active window, so the window is activated before
    // the list gets the focus.
    QApplication::setActiveWindow(Form);
    fr->FLV->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == fr->FLV; }));
    ASSERT_EQ(vc::TPlaylistFr::ActiveFrame(), fr);

    // Nothing selected and an empty playlist clipboard: the refresh disables them.
    fr->ClearSelection();
    fr->EditCopy(); // copies nothing: the clipboard is empty
    ASSERT_TRUE(vc::TPlaylistFr::PlaylistClipboardEmpty());
    // Only cut is waited for. The other three are read at once, which relies on one refresh
    // setting all four buttons.
    ASSERT_TRUE(WaitFor([&] { return !Form->tbCut->isEnabled(); }));
    EXPECT_FALSE(Form->tbCopy->isEnabled());
    EXPECT_FALSE(Form->tbPaste->isEnabled());
    EXPECT_FALSE(Form->tbUndo->isEnabled());

    // A selected row enables cut; cutting A and pasting it after C moves it there.
    fr->SelectRow(0, true);
    ASSERT_TRUE(WaitFor([&] { return Form->tbCut->isEnabled(); }));
    EXPECT_TRUE(Form->tbCopy->isEnabled());
    Form->tbCut->click();
    EXPECT_EQ(rows(), QStringLiteral("BCD"));
    ASSERT_TRUE(WaitFor([&] { return Form->tbPaste->isEnabled() && Form->tbUndo->isEnabled(); }));
    fr->ClearSelection();
    // Row 1 of BCD is C, and the paste goes behind the selected row: B, C, A, D.
    fr->SelectRow(1, true);
    Form->tbPaste->click();
    EXPECT_EQ(rows(), QStringLiteral("BCAD"));
    // Copy leaves the rows; undo goes back one edit.
    fr->ClearSelection();
    fr->SelectRow(3, true);
    ASSERT_TRUE(WaitFor([&] { return Form->tbCopy->isEnabled(); }));
    Form->tbCopy->click();
    EXPECT_EQ(rows(), QStringLiteral("BCAD"));
    // Undo takes back the paste alone, giving BCD and not ABCD. The copy in between was no edit
    // and uses up no undo step.
    Form->tbUndo->click();
    EXPECT_EQ(rows(), QStringLiteral("BCD"));

    // Without the edit right the frame refuses and the rows stay.
    LoginWith(UACNewUserPerms & ~UACPermBit(ucEditPlaylist));
    Boxes.clear();
    fr->SelectRow(0, true);
    // Cut is enabled by the selection even without the right; the refusal comes on the click, with
    // one message box.
    ASSERT_TRUE(WaitFor([&] { return Form->tbCut->isEnabled(); }));
    Form->tbCut->click();
    EXPECT_EQ(rows(), QStringLiteral("BCD"));
    EXPECT_EQ(Boxes.size(), 1);

    // A focused text box takes the commands instead, the playlist untouched.
    auto *edit = new QLineEdit(QStringLiteral("night shift"), Form->pnToolbar->parentWidget());
    edit->show();
    edit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == edit; }));
    EXPECT_EQ(vc::TPlaylistFr::ActiveFrame(), nullptr);
    // With the text box focused, undo and paste are enabled although nothing has been edited in it
    // yet.
    ASSERT_TRUE(WaitFor([&] { return Form->tbUndo->isEnabled() && Form->tbPaste->isEnabled(); }));
    edit->setSelection(0, 5);
    // The login still lacks the playlist edit right, which does not matter for text. The five
    // selected characters are "night", so the space stays in front of "shift".
    Form->tbCut->click();
    EXPECT_EQ(edit->text(), QStringLiteral(" shift"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("night"));
    Form->tbUndo->click();
    EXPECT_EQ(edit->text(), QStringLiteral("night shift"));
    EXPECT_EQ(rows(), QStringLiteral("BCD"));
    delete edit;
}

TEST_F(ToolbarWindow, JingleButtonsComeFromTheProfilesSlots)
{
    TProfileStd *p = Profile();
    for (int i = 0; i < 10; ++i)
        p->Jingles->GetItem(i)->Value.clear();
    // Changing a slot's value does not touch the buttons; CheckJingles carries it over, so each
    // change in this test is followed by a call.
    Form->CheckJingles();
    for (QToolButton *b : Form->tbj)
        EXPECT_TRUE(Hidden(b));
    EXPECT_TRUE(Hidden(Form->tbJinSep));

    // Slot 3 a 75-second file, slot 9 a file that is gone.
    const QString fn = Jingle();
    p->Jingles->GetItem(3)->Value = fn;
    p->Jingles->GetItem(9)->Value = Tmp.filePath(QStringLiteral("gone.wav"));
    Form->CheckJingles();
    // Slot 9 names a file that doesn't exist, so its button stays hidden just like those of the
    // empty slots.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Hidden(Form->tbj[i]), i != 3) << i;
    EXPECT_FALSE(Hidden(Form->tbJinSep));
    // The length is measured on a worker; the hint follows.
    EXPECT_TRUE(vctest::waitUntil([this] {
        // The condition runs the event loop itself, so that a result the worker hands over as an
        // event can arrive while the test waits.
        QCoreApplication::processEvents();
        // The dash is the placeholder for an unknown length; once it is gone, the measured length
        // is in the hint.
        return !Form->tbj[3]->toolTip().contains(u'\u2013');
    }, 30000));
    EXPECT_EQ(Form->tbj[3]->toolTip(), vc::QuickJingleHintFormat().replace(QLatin1String("%s"),
                                                                            QStringLiteral("Station ID (01:15)")));
    // A hidden button still gets a hint: the file's name with the placeholder, since no length can
    // be measured.
    EXPECT_EQ(Form->tbj[9]->toolTip(), vc::QuickJingleHintFormat().replace(QLatin1String("%s"),
                                                                            QStringLiteral("gone (\u2013\u2013:\u2013\u2013)")));
    EXPECT_TRUE(Form->tbj[0]->toolTip().isEmpty());

    // The button plays its slot; an empty slot plays nothing.
    vc::ComposeOverlayPlayers(*Form);
    ASSERT_NE(vc::OverlayManager(), nullptr);
    Form->tbj[3]->click();
    // Slot 0 is empty. The count of one below shows that this call started nothing and that only
    // the click on button 3 did.
    Form->PlayQuickJingle(0);
    EXPECT_EQ(mainwindowtest::OverlaysPlaying({fn}), QStringList{fn});
    EXPECT_EQ(vc::OverlayManager()->Items().size(), 1u);
    // Ends the 75-second jingle, which would otherwise go on playing past these checks.
    vc::OverlayManager()->CloseAll();

    // Jingle buttons off: none shows, nor the separator.
    p->ToolbarJingleButtons = false;
    Form->CheckJingles();
    EXPECT_TRUE(Hidden(Form->tbj[3]));
    EXPECT_TRUE(Hidden(Form->tbJinSep));
}

TEST(ToolbarRules, JingleLengths)
{
    const struct
    {
        int64_t Ms;
        const char16_t *Text;
    } cases[] = {
        {75000, u"01:15"}, {75999, u"01:15"}, {3725000, u"1:02:05"}, {3599999, u"59:59"},
        {36000000, u"10:00:00"}, {0, u"\u2013\u2013:\u2013\u2013"}, {-5, u"\u2013\u2013:\u2013\u2013"},
    };
    // Lengths are cut to whole seconds, not rounded: 75999 ms is still 01:15. Hours appear from
    // 3600000 ms on, without a leading zero: 3725000 ms is 3725 s, so 1:02:05. Zero and negative
    // values count as unknown and give the dashes.
    for (const auto &c : cases)
        EXPECT_EQ(vc::QueueDurationText(c.Ms), QString::fromUtf16(c.Text)) << c.Ms;
    // The hint drops the folder and the file's ending and puts name and length where the format
    // has %s.
    EXPECT_EQ(vc::JingleHint(QStringLiteral("Jingle: %s"), QStringLiteral("/j/Top of hour.mp3"), 3725000),
              QStringLiteral("Jingle: Top of hour (1:02:05)"));
    // Without a file there is no hint at all, even when a length is given.
    EXPECT_TRUE(vc::JingleHint(QStringLiteral("Jingle: %s"), QString(), 1000).isEmpty());
}
