// The main window's profiles: saving and reading back, the names the user types, the menu,
// deleting and the one-shot automatic save, on a real window over the no-sound device.
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_profiles.h"
#include "ui/vc_styles.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playout_testutil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QToolButton>

#include "player/scheduler/ui/fr_scheduler.h"

#include <gtest/gtest.h>

namespace {

// Runs vc::StoreWindowBounds over one rectangle, 800 by 600 at 10,20, in the four combinations of
// the maximised and full-screen flags. Maximised is kept in the sign of the width: 800 is stored
// as 1 - 800 = -799, and the height goes from 600 to 573. Full screen wins when both flags are
// set.
TEST(ProfileBounds, MaximisedAndFullScreen)
{
    struct Case { bool Max, Full; int Left, Top, Width, Height; };
    const Case cases[] = {
        {false, false, 10, 20, 800, 600},
        {true, false, 10, 20, -799, 573},
        {true, true, -1, -2, -3, -4},  // full screen leaves the stored bounds
        {false, true, -1, -2, -3, -4},
    };
    for (const Case &c : cases) {
        TProfileStd p;
        // Four different negative start values tell an untouched field from a written one, and
        // also show two fields being swapped.
        p.FormLeft = -1;
        p.FormTop = -2;
        p.FormWidth = -3;
        p.FormHeight = -4;
        vc::StoreWindowBounds(p, QRect(10, 20, 800, 600), c.Max, c.Full);
        EXPECT_EQ(p.FormLeft, c.Left);
        EXPECT_EQ(p.FormTop, c.Top);
        EXPECT_EQ(p.FormWidth, c.Width);
        EXPECT_EQ(p.FormHeight, c.Height);
    }
}

// Works on plain files in a temporary folder, with no window: first the path made from a typed
// name, then the list for the menu, then what a delete takes along.
TEST(ProfileFiles, NamesMenuOrderAndDelete)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // The slash is dropped, so a typed name cannot lead into a subfolder: "a/b" becomes "ab.prf"
    // in the folder itself.
    EXPECT_EQ(vc::ProfilePathForName(d, QStringLiteral("a/b")), d + QStringLiteral("/ab.prf"));
    // When no usable character is left the result is an empty path, which callers have to test for
    // before they write.
    EXPECT_TRUE(vc::ProfilePathForName(d, QStringLiteral("???")).isEmpty());
    EXPECT_TRUE(vc::ProfilePathForName(d, QStringLiteral("..")).isEmpty());
    // The extension is recognised in either letter case and the user's spelling is kept, so no
    // second ".prf" is added.
    EXPECT_EQ(vc::WithProfileExtension(QStringLiteral("x.PRF")), QStringLiteral("x.PRF"));
    EXPECT_EQ(vc::WithProfileExtension(QStringLiteral("x")), QStringLiteral("x.prf"));

    // Three real profiles among files that share the name "mid". The neighbours check both that
    // the list ignores them and that the delete picks the right ones.
    for (const char *n : {"zeta.prf", "Alpha.prf", "mid.prf", "mid_0.m3u", "mid.prf.bak", "mid.notespos"}) {
        QFile f(d + QLatin1Char('/') + QLatin1String(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QStringList names;
    for (const QString &p : vc::ListProfileFiles(d))
        names << vc::ProfileDisplayName(p);
    EXPECT_EQ(names, (QStringList{"Alpha", "mid", "zeta"}));

    // Deleting takes the profile together with its backup; a backup left behind could bring the
    // deleted profile back. The playlist and the window place file stay.
    EXPECT_TRUE(vc::DeleteProfileFiles(d + QStringLiteral("/mid.prf")));
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("/mid.prf")));
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("/mid.prf.bak")));
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("/mid_0.m3u")));
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("/mid.notespos")));
}

// A saved effects record is 68 characters long. The texts here are empty, one character short, and
// 68 characters of U+4E00, which has the right count but does not fit in a byte. For these the
// preset must come out as after Reset().
TEST(ProfileFx, TextOfAnyOtherLengthGivesTheDefaultPreset)
{
    TFXParams def;
    def.Reset();
    for (const QString &t : {QString(), QString(67, QChar('a')), QString(68, QChar(0x4E00))}) {
        TFXParams p;
        // Gives the call something to overwrite: the preset must be replaced by the default, not
        // left as it was.
        p.AutoAmpPreset.rate = 7;
        vc::FXParamsFromProfileText(t, p);
        EXPECT_EQ(p.AutoAmpPreset.rate, def.AutoAmpPreset.rate);
    }
}

// The saver gets two callbacks, one telling whether automatic saving is on and one doing the save,
// so both can be replaced by local variables here.
TEST(ProfileAutoSave, OneSaveForChangesWithinTheInterval)
{
    bool enabled = true;
    int saves = 0;
    vc::TProfileAutoSaver saver([&] { return enabled; }, [&] { ++saves; });
    saver.Mark();
    ASSERT_TRUE(saver.IsActive());
    EXPECT_EQ(saver.Timer().interval(), 2000);
    // Starting a running QTimer again registers it anew, so an unchanged id shows that the second
    // Mark() left the first countdown alone. Steady changes therefore cannot keep pushing the save
    // back.
    const int id = saver.Timer().timerId();
    saver.Mark(); // a second change does not restart the timer
    EXPECT_EQ(saver.Timer().timerId(), id);
    // The timer fires once: drive its timeout through the event loop's timer event.
    QTimerEvent ev(id);
    // sendEvent delivers at once, so the test need not wait out the 2000 ms interval.
    QCoreApplication::sendEvent(&saver.Timer(), &ev);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(saver.IsActive());

    // With saving switched off the count must stay at 1, whether Mark() declines to start the
    // timer or the timeout asks the callback first.
    enabled = false;
    saver.Mark();
    QTimerEvent ev2(saver.Timer().timerId());
    QCoreApplication::sendEvent(&saver.Timer(), &ev2);
    EXPECT_EQ(saves, 1);
}

// Fixture for the tests on a real window: a fresh profile is loaded before each test, and message
// boxes can be answered without a user.
class ProfileWindow : public mainwindowtest::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Dir = LoadFreshProfile();
    }
    void TearDown() override
    {
        // The presenter installed by CatchBoxes holds a pointer to this fixture, so it must be
        // taken out before the fixture is destroyed.
        vc::SetMessageBoxPresenter(nullptr);
        WindowTest::TearDown();
    }
    // Message boxes are answered with AAnswer and their texts kept in Boxes.
    void CatchBoxes(int AAnswer)
    {
        vc::SetMessageBoxPresenter([this, AAnswer](const QString &T, const QString &, int) {
            Boxes << T;
            return AAnswer;
        });
    }
    // Sorted by name, so that two snapshots of the folder can be compared directly.
    QStringList Files() const { return QDir(Dir).entryList(QDir::Files, QDir::Name); }

    QString Dir;
    QStringList Boxes;
};

// Changes settings in the window, saves them, and checks them twice: in the file through a
// separate TProfileStd, and in the live effect settings after loading the file again.
TEST_F(ProfileWindow, SavedProfileReadsBackWhole)
{
    Form->showNormal(); // the first show loads the profile: before the changes
    TProfileStd *p = Profile();
    ASSERT_TRUE(p);
    // The weekday filter is written from the scheduler panel's boxes.
    ASSERT_TRUE(Form->MainSchedulerFr);
    Form->MainSchedulerFr->SetFilterDays({true, false, true, false, true, false, true});
    // 1.0f is 00 00 80 3F: bytes above 127 in the record.
    TFXParams fx;
    fx.AutoAmpOn = true;
    fx.AutoAmpPrs = QStringLiteral("Nacht\u00e9\u20ac");
    fx.Reset();
    // Set after Reset(), which would otherwise put the default back. As a float -2.5 is 00 00 20
    // C0, one more byte above 127 for the text form to carry.
    fx.AutoAmpPreset.delay = -2.5f;
    AutoAmpParams() = fx;
    const QByteArray fxBytes = fx.ToBytes();
    // The two new pages go to the end of the list, which is why they are looked up below at n - 2
    // and n - 1.
    TPlaylistTab *t = p->PlaylistTabs->Add();
    t->Caption = QStringLiteral("Morning");
    t->TabType = 0;
    TPlaylistTab *w = p->PlaylistTabs->Add();
    w->Caption = QStringLiteral("Web");
    w->TabType = 1;
    Form->btShuffle->setChecked(true);
    Form->setGeometry(30, 40, 900, 650);

    // The name is given without an extension; saving adds it and makes the result the current
    // profile file.
    ASSERT_TRUE(Form->SaveProfile(Dir + QStringLiteral("/Work")));
    EXPECT_EQ(ProfileFileName(), Dir + QStringLiteral("/Work.prf"));

    TProfileStd back;
    back.Read(Dir + QStringLiteral("/Work.prf"));
    EXPECT_EQ(back.ScheduleFilterDays, QStringLiteral("1010101"));
    // The record is held as text with one character for each byte, so its length must be 68 before
    // the bytes are compared.
    ASSERT_EQ(back.AdditionalFX.size(), 68);
    EXPECT_EQ(vc::StringToAnsi(back.AdditionalFX), fxBytes);
    // Emptied first, so that a match afterwards can come from nothing but the loaded file.
    AutoAmpParams() = TFXParams();
    Form->LoadProfile(Dir + QStringLiteral("/Work.prf"));
    EXPECT_EQ(AutoAmpParams().ToBytes(), fxBytes);
    EXPECT_EQ(AutoAmpParams().AutoAmpPrs, fx.AutoAmpPrs);
    EXPECT_TRUE(back.btShuffle);
    EXPECT_FALSE(back.btRepeat);
    // Compared with the geometry the window really has, as the window system need not grant the
    // 900 asked for.
    EXPECT_EQ(back.FormWidth, Form->geometry().width());
    ASSERT_EQ(back.PlaylistTabs->Count(), p->PlaylistTabs->Count());
    const int n = back.PlaylistTabs->Count();
    EXPECT_EQ(back.PlaylistTabs->Items(n - 2)->Caption, QStringLiteral("Morning"));
    EXPECT_EQ(back.PlaylistTabs->Items(n - 1)->TabType, 1);

    // The scheduler's events are saved under the profile's name too, but in the user folder and
    // not beside the profile.
    EXPECT_TRUE(QFile::exists(UsrDir() + QStringLiteral("Presets/Schedule/Work.sdl")));
    // The profile's own files: the profile and its backup, the playlist of each playlist
    // page with its item states, and the Additional Zone window's place.
    QStringList own = QDir(Dir).entryList({QStringLiteral("Work*")}, QDir::Files, QDir::Name);
    EXPECT_TRUE(own.contains(QStringLiteral("Work_0.m3u")) && own.contains(QStringLiteral("Work_0.m3u.state")) &&
                own.contains(QStringLiteral("Work.notespos")))
        << own.join(',').toStdString();
    // Takes the known companion files out of the list. What is left may be the profile and its
    // backup; any other file named after the profile, such as a leftover temporary one, fails the
    // check.
    own.removeIf([](const QString &f) { return f.startsWith(QLatin1String("Work_")) || f == QLatin1String("Work.notespos"); });
    EXPECT_TRUE(own == QStringList{"Work.prf"} || own == (QStringList{"Work.prf", "Work.prf.bak"})) << own.join(',').toStdString();

    // A negative width (maximised) survives the round trip.
    p->FormWidth = -799;
    // Written through the profile itself: Form->SaveProfile would first store the window's present
    // bounds over the -799.
    ASSERT_TRUE(p->Save(Dir + QStringLiteral("/Work.prf"), true));
    TProfileStd again;
    again.Read(Dir + QStringLiteral("/Work.prf"));
    EXPECT_EQ(again.FormWidth, -799);
}

// Goes through the handlers behind the menu, with the typed name passed in by pointer. Any
// question asked on the way is answered with IDYES.
TEST_F(ProfileWindow, SaveProfileMenuNamesAndDelete)
{
    CatchBoxes(IDYES);
    const QString slash = QStringLiteral("a/b");
    Form->N33Click(&slash);
    EXPECT_TRUE(QFile::exists(Dir + QStringLiteral("/ab.prf")));
    EXPECT_EQ(Form->Label17->text(), QStringLiteral("ab")); // the name shown is the new profile's
    const QString bad = QStringLiteral("???");
    // The folder must look the same after the refused name: the message alone would not show that
    // nothing was written.
    const QStringList before = Files();
    Form->N33Click(&bad);
    EXPECT_EQ(Boxes, QStringList{"Profile name contains incorrect characters or empty."});
    EXPECT_EQ(Files(), before);

    const QString z = QStringLiteral("Zed");
    Form->N33Click(&z);
    // Makes sure a playlist file exists for this profile, so that its survival of the delete can
    // be checked. The temporary QFile closes it at the end of the statement.
    QFile(Dir + QStringLiteral("/Zed_0.m3u")).open(QIODevice::WriteOnly);
    Form->RebuildProfileMenu();
    QStringList items;
    for (QAction *a : Form->mLoadProfile->actions())
        items << a->text();
    // The order ignores letter case: by character code "Zed" would come before "ab".
    EXPECT_EQ(items, (QStringList{"ab", "Zed"}));

    Form->OnDeleteProfileClick(Dir + QStringLiteral("/Zed.prf"));
    EXPECT_FALSE(QFile::exists(Dir + QStringLiteral("/Zed.prf")));
    EXPECT_TRUE(QFile::exists(Dir + QStringLiteral("/Zed_0.m3u")));
    EXPECT_TRUE(QFile::exists(UsrDir() + QStringLiteral("Presets/Schedule/Zed.sdl")));
    Form->RebuildProfileMenu();
    EXPECT_EQ(Form->mLoadProfile->actions().size(), 1);
}

// Damages the files in two steps: first the profile with an intact backup, then both. A failed
// load must also block later saves to that name, as they would replace what might still be
// recovered by hand.
TEST_F(ProfileWindow, DamagedProfileRestoredFromBackupAndNeverSavedOver)
{
    CatchBoxes(IDOK);
    const QString fn = Dir + QStringLiteral("/Work.prf");
    Profile()->ScheduleFilterDays = QStringLiteral("1110000");
    ASSERT_TRUE(Form->SaveProfile(fn));
    ASSERT_TRUE(Form->SaveProfile(fn)); // the second save leaves a backup of the first
    ASSERT_TRUE(QFile::exists(fn + QStringLiteral(".bak")));
    {
        QFile f(fn);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Half of the file is cut away, as after an interrupted write.
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    // Differs from the saved "1110000", so finding that value after the load proves it was read
    // from the backup and not left in memory.
    Profile()->ScheduleFilterDays = QStringLiteral("0000000");
    Form->LoadProfile(fn);
    EXPECT_EQ(Profile()->ScheduleFilterDays, QStringLiteral("1110000"));
    EXPECT_FALSE(Boxes.isEmpty()); // the user is told

    // Neither file readable: the window keeps working and nothing writes over them.
    for (const QString &f : {fn, fn + QStringLiteral(".bak")}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write("object Profile: TProfileStd\n  FormWidth = \n");
    }
    // Drops the message of the first load, so the next check sees the second one.
    Boxes.clear();
    Form->LoadProfile(fn);
    EXPECT_FALSE(Boxes.isEmpty());
    EXPECT_FALSE(Form->SaveProfile(fn));
    // With automatic saving on, the shutdown has a reason to save, and the refusal is really put
    // to the test.
    Profile()->AutoSavePrf = true;
    // The shutdown's own save is refused too.
    mainwindowtest::InChildProcess([&] {
        Form->Shutdown();
        QFile in(fn);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("the profile is gone");
        // An empty text means success for the child process; another text is the reason for the
        // failure.
        return in.readAll() == QByteArray("object Profile: TProfileStd\n  FormWidth = \n")
                   ? QString()
                   : QStringLiteral("the shutdown saved over the damaged profile");
    });
    // The next window of this process reads the current profile's look at creation.
    QFile::remove(fn);
    QFile::remove(fn + QStringLiteral(".bak"));
}

// LoadWindowStyle reads the file named as the current profile, so the test writes that file
// directly and never changes the window's own profile object.
TEST_F(ProfileWindow, WindowStyleAndPositionFromTheStoredProfile)
{
    CatchBoxes(IDOK);
    const QString fn = Dir + QStringLiteral("/Styled.prf");
    TProfileStd stored;
    stored.FormLeft = 12;
    stored.FormTop = 34;
    stored.FormWidth = -799;
    stored.FormHeight = 573;
    stored.WindowStyle = QStringLiteral("fusion");
    ASSERT_TRUE(stored.Save(fn, false));
    SetProfileFileName(fn);
    Form->LoadWindowStyle();
    EXPECT_EQ(Form->WindowPos.left(), 12);
    EXPECT_EQ(Form->WindowPos.top(), 34);
    // The negative width must reach WindowPos as stored, not normalised: 12 - 799 = -787, which
    // lies left of the left edge.
    EXPECT_EQ(Form->WindowPos.left() + Form->WindowPos.width(), 12 - 799);
    EXPECT_EQ(Form->WindowPos.top() + Form->WindowPos.height(), 34 + 573);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

    // A style name that is not known falls back to the desktop's style without a message box.
    stored.WindowStyle = QStringLiteral("Not A Look");
    ASSERT_TRUE(stored.Save(fn, false));
    Form->LoadWindowStyle();
    EXPECT_EQ(QApplication::style()->name().compare(vc::DesktopStyleKey(), Qt::CaseInsensitive), 0);
    EXPECT_TRUE(Boxes.isEmpty());
}

// Repeats the ProfileBounds cases through a real window and a saved file. The maximised numbers
// are those of an 800 by 600 rectangle there.
TEST_F(ProfileWindow, BoundsOfAMaximisedOrFullScreenWindow)
{
    const QString fn = Dir + QStringLiteral("/Work.prf");
    Form->showMaximized();
    ASSERT_TRUE(Form->isMaximized());
    ASSERT_TRUE(Form->SaveProfile(fn));
    TProfileStd back;
    back.Read(fn);
    EXPECT_EQ(back.FormWidth, -799);
    EXPECT_EQ(back.FormHeight, 573);

    // The maximised save has just set the bounds, so they are replaced with 1 to 4 to show that
    // the full-screen save keeps what it finds.
    Profile()->FormLeft = 1;
    Profile()->FormTop = 2;
    Profile()->FormWidth = 3;
    Profile()->FormHeight = 4;
    Form->showFullScreen();
    ASSERT_TRUE(Form->isFullScreen());
    ASSERT_TRUE(Form->SaveProfile(fn));
    TProfileStd full;
    full.Read(fn);
    EXPECT_EQ(QRect(full.FormLeft, full.FormTop, full.FormWidth, full.FormHeight), QRect(1, 2, 3, 4));
}

// Loading must also cancel a save that is already pending, or the timer would later write to the
// newly loaded profile without any change by the user.
TEST_F(ProfileWindow, LayoutChangesMarkTheProfileForOneSave)
{
    MarkProfileChanged();
    EXPECT_TRUE(Form->ProfileSaver().IsActive());
    Form->LoadProfile(Dir + QStringLiteral("/Work.prf")); // loading is no change
    EXPECT_FALSE(Form->ProfileSaver().IsActive());
}

} // namespace
