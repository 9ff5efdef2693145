// Profiles: defaults (file types, hot keys, tabs), the round trip, a base-class file read
// into the full class, completion of old files, styles applied and the key table.
#include "core/datafolder.h"
#include "core/interfacestyle.h"
#include "core/profile.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A data folder of its own for the test (styles, the cart folder).
class Profiles : public ::testing::Test
{
protected:
    QTemporaryDir Xdg, Prog;
    QByteArray OldXdg;
    QStringList Messages;
    void SetUp() override
    {
        OldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Xdg.path()));
        // Called after the variable is set, so anything it takes from the environment is already
        // the private path. The program path needs its closing slash added here.
        vc::SetupDataFolder(Prog.path() + QLatin1Char('/'), {});
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", OldXdg);
    }
    // Sends a profile's messages to the fixture, so that no box is shown and tests can check
    // whether something was reported. The sink captures the fixture, so the profile must not
    // outlive it; the tests keep their profiles as locals.
    void Quiet(TProfile &P)
    {
        P.MessageSink = [this](const QString &AText, const QString &, int) { Messages << AText; };
    }
    QString Path(const char *AName) const { return Xdg.filePath(QString::fromLatin1(AName)); }
};

// Copies the numbers into a list, so that a whole key table is compared at once and a failure
// prints all of it.
QList<int> Values(const TIntegerArr *A)
{
    QList<int> r;
    for (int i = 0; i < A->Count(); ++i)
        r << A->GetItem(i)->Value;
    return r;
}

} // namespace

TEST_F(Profiles, Defaults)
{
    TProfileStd p;
    // Runs in parallel with ids below: the same index describes the same file type. The order is
    // checked too, since the code addresses types by index, such as General at 1.
    const char *names[] = {"Reserve", "General", "Commercial", "Station ID", "Time Announcement", "Network Stream",
                           "Command", "Text to Speech", "Teaser", "Comment", "Hour Marker"};
    const char *ids[] = {"", "", "commercial", "stationid", "saytime", "://", ".command", "tts=", "teaser=",
                         ".comment", ".hourmarker"};
    ASSERT_EQ(p.FileTypes->Count(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(p.FileTypes->GetItem(i)->Name, QString::fromLatin1(names[i]));
        EXPECT_EQ(p.FileTypes->GetItem(i)->Id, QString::fromLatin1(ids[i]));
    }
    const TPlFileType *general = p.FileTypes->GetItem(1);
    EXPECT_TRUE(general->IsMix && general->MixPointDetect && general->StartFadeoutOnMix);
    EXPECT_FLOAT_EQ(general->Mix, 2.5f);
    EXPECT_EQ(p.FileTypes->GetItem(2)->Color, 0x0909A2u);
    EXPECT_FLOAT_EQ(p.FileTypes->GetItem(3)->Mix, 0.5f);
    EXPECT_EQ(p.FileTypes->GetItem(9)->BackColor, 0xDDEEFFu);
    EXPECT_EQ(p.FileTypes->GetItem(10)->BackColor, 0xD1D1FFu);

    // There are 18 slots. The values are virtual key codes, such as 80 for P, but a 1 is a slot
    // flag and not a key.
    EXPECT_EQ(Values(p.HotKeys), QList<int>({0, 80, 83, 78, 66, 82, 77, 84, 32, 13, 188, 190, 1, 1, 119, 117, 88, -68}));
    EXPECT_EQ(Values(p.HotKeysGlobal), QList<int>(18, 0));
    ASSERT_EQ(p.PlaylistTabs->Count(), 2);
    EXPECT_EQ(p.PlaylistTabs->GetItem(1)->Caption, QStringLiteral("Playlist 2"));
    EXPECT_EQ(p.Jingles->Count(), 10);
    EXPECT_EQ(p.CountersFont->Height, -13);
    EXPECT_TRUE(p.CurTrackFont->Style.testFlag(TFont::fsBold));
    EXPECT_EQ(p.TitleFormat, QStringLiteral("%artist - %title"));
    EXPECT_EQ(p.enc_outdir, UsrDir() + QStringLiteral("Temp/Encoder"));
    EXPECT_DOUBLE_EQ(p.QThreshold, 0.000316227766016838);
}

// The window takes four fifths of the screen: 1920x1080 gives 1536x864. The height does not fall
// below 700, even on a screen of 600. A screen 800 wide gives the full 800 instead of 640.
TEST_F(Profiles, DefaultWindowSize)
{
    EXPECT_EQ(vc::DefaultProfileFormSize(QSize(1280, 800)), QSize(1024, 700));
    EXPECT_EQ(vc::DefaultProfileFormSize(QSize(1920, 1080)), QSize(1536, 864));
    EXPECT_EQ(vc::DefaultProfileFormSize(QSize(800, 600)), QSize(800, 700));
}

TEST_F(Profiles, RoundTrip)
{
    // The test does not create the "Profile" folder itself, so Save has to manage without it.
    const QString fn = Path("Profile/Test.prf");
    TProfileStd a;
    Quiet(a);
    a.MainFont->Name = QStringLiteral("DejaVu Sans");
    a.PlaylistBg = 0x123456;
    a.QListFile = QStringLiteral("/aux.m3u");
    a.ScheduleShowFilters = true;
    a.SetScheduleMinGroups({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a")});
    a.HotKeys->GetItem(3)->Value = 70;
    a.Jingles->GetItem(2)->Value = QStringLiteral("/j/3.wav");
    a.CartPanelSet->Add()->CartItems->Add()->SetFN(QStringLiteral("/c/1.wav"));
    a.AutoJingles->Add()->Name = QStringLiteral("Intro");
    a.JVol = 40;
    ASSERT_TRUE(a.Save(fn, true));
    EXPECT_TRUE(QFile::exists(fn + QStringLiteral(".bak")));
    // The groups set as b, A, a come back sorted and without repeats. Case is ignored in both, and
    // the first spelling, "A", is kept.
    EXPECT_EQ(a.GetScheduleMinGroups(), QStringList({"A", "b"}));

    TProfileStd b;
    Quiet(b);
    EXPECT_EQ(b.Read(fn).Status, vc::TSettingsLoadStatus::Loaded);
    // Comparing the complete text covers every written key, including those that have no check of
    // their own here.
    EXPECT_EQ(vc::ComponentToText(&b), vc::ComponentToText(&a));
    EXPECT_EQ(b.QListFile, QStringLiteral("/aux.m3u"));
    EXPECT_EQ(b.CartPanelSet->GetItem(0)->CartItems->GetItem(0)->GetFN(), QStringLiteral("/c/1.wav"));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    // Keys at their "not written" defaults stay out of the file.
    const QByteArray text = vctest::readFile(fn);
    EXPECT_TRUE(text.contains("ScheduleShowFilters = True"));
    EXPECT_FALSE(text.contains("ScheduleFilterEnabledEvents"));
    EXPECT_FALSE(text.contains("CartWallSaveDir"));
}

TEST_F(Profiles, BaseClassFileLoadsIntoTheFullClass)
{
    const QString fn = Path("base.prf");
    // The file names the base class in its header, and the reader of the derived class must accept
    // it.
    TProfile base;
    Quiet(base);
    base.Volume = 640;
    base.HourFontColor = clRed;
    ASSERT_TRUE(base.Save(fn, false));
    TProfileStd full;
    Quiet(full);
    // Set before Read to a value of the test's own, so the check below can tell a kept value from
    // one that was reset.
    full.JVol = 99;
    const auto r = full.Read(fn);
    EXPECT_TRUE(r.Status == vc::TSettingsLoadStatus::Loaded) << r.ErrorText.toStdString();
    EXPECT_EQ(full.Volume, 640);
    EXPECT_EQ(full.HourFontColor, clRed);
    EXPECT_EQ(full.JVol, 99); // keys the file lacks keep their values
    EXPECT_EQ(full.Jingles->Count(), 10);
}

TEST_F(Profiles, OldFilesAreCompleted)
{
    TProfileStd p;
    Quiet(p);
    p.HotKeys->Clear();
    // Twelve of the 18 slots, as in a file from before the last six existed.
    for (int i = 0; i < 12; ++i)
        p.HotKeys->Add()->Value = 5;
    p.FileTypes->Clear();
    p.FileTypes->Add()->Name = QStringLiteral("Only");
    const QString fn = Path("old.prf");
    ASSERT_TRUE(p.Save(fn, false));
    TProfileStd q;
    Quiet(q);
    q.Read(fn);
    // Slot 11 still holds the stored 5, and slots 12 to 17 are filled with their defaults. Stored
    // values are not replaced.
    EXPECT_EQ(Values(q.HotKeys).mid(11), QList<int>({5, 1, 1, 119, 117, 88, -68}));
    ASSERT_EQ(q.FileTypes->Count(), 2);
    EXPECT_EQ(q.FileTypes->GetItem(0)->Name, QStringLiteral("Only"));
    // The list is filled up to two types, and the added one has no name. It does not become the
    // default "General".
    EXPECT_EQ(q.FileTypes->GetItem(1)->Name, QString());
}

TEST_F(Profiles, DamagedFileIsRestoredFromBackup)
{
    const QString fn = Path("d.prf");
    TProfileStd p;
    Quiet(p);
    p.Volume = 321;
    ASSERT_TRUE(p.Save(fn, true));
    // The line with 12 is readable, but "end" is missing. The partial value must not win over the
    // 321 in the backup.
    vctest::writeFile(fn, "object TProfileStd\r\n  Volume = 12"); // cut short
    TProfileStd q;
    Quiet(q);
    EXPECT_EQ(q.Read(fn).Status, vc::TSettingsLoadStatus::RestoredFromBackup);
    EXPECT_EQ(q.Volume, 321);
    EXPECT_FALSE(Messages.isEmpty());
}

TEST_F(Profiles, AddDefaultFileTypesWithCheck)
{
    TProfile p;
    p.FileTypes->Clear();
    p.FileTypes->Add()->Name = QStringLiteral("Reserve");
    p.FileTypes->Add()->Id = QStringLiteral("saytime"); // index 1 is not searched
    EXPECT_FALSE(p.HasFileType(QStringLiteral("saytime")));
    // Matches the default id "tts=" although the case differs, so Text to Speech is not added a
    // second time.
    p.FileTypes->Add()->Id = QStringLiteral("TTS=");
    p.AddDefaultFileTypes(true);
    QStringList names;
    for (int i = 3; i < p.FileTypes->Count(); ++i)
        names << p.FileTypes->GetItem(i)->Name;
    // Starts at index 3, after the types made above. Time Announcement is added because the
    // "saytime" at index 1 is not seen. Commercial and Station ID are not added, although their
    // ids are absent too.
    EXPECT_EQ(names, QStringList({"Time Announcement", "Network Stream", "Command", "Teaser", "Comment", "Hour Marker"}));
}

TEST_F(Profiles, ApplyStyle)
{
    TProfile p;
    Quiet(p);
    // The text form of the whole profile, used to show that a style that cannot be found changes
    // nothing at all.
    const QString before = QString::fromUtf8(vc::ComponentToText(&p));
    EXPECT_FALSE(p.ApplyStyle(QStringLiteral("Missing")));
    EXPECT_EQ(QString::fromUtf8(vc::ComponentToText(&p)), before);

    TVcStyle s(UsrDir());
    s.MainFont->Name = QStringLiteral("Night Sans");
    s.PlayedBackground = 0x101010;
    s.ListsColor = 0x202020;
    s.IconSetIdx = 2;
    s.NPWFColor = 0x303030; // not part of what a profile takes
    ASSERT_TRUE(s.Save(QStringLiteral("Night")));
    EXPECT_TRUE(QFile::exists(UsrDir() + QStringLiteral("Style/Night.vcstyle")));
    ASSERT_TRUE(p.ApplyStyle(QStringLiteral("Night")));
    EXPECT_EQ(p.MainFont->Name, QStringLiteral("Night Sans"));
    // The style and the profile use different names for this colour, PlayedBackground and
    // PlayedBg, so the copy cannot go by equal names alone.
    EXPECT_EQ(p.PlayedBg, 0x101010u);
    EXPECT_EQ(p.ListsColor, 0x202020u);
    EXPECT_EQ(p.IconSetIdx, 2);
    // Still the profile's own default, although the style holds 0x303030.
    EXPECT_EQ(p.NPWFColor, 0xFFBE26u);
    EXPECT_EQ(p.WindowStyle, QStringLiteral("Windows"));
}

TEST_F(Profiles, CartWallSaveDir)
{
    TProfile p;
    const QString dflt = p.GetCartWallSaveDir();
    EXPECT_EQ(dflt, UsrDir() + QStringLiteral("Presets/Cart"));
    // Asking for the default folder is enough to have it exist, so a caller can save into it at
    // once.
    EXPECT_TRUE(QDir(dflt).exists());
    p.CartWallSaveDir = QStringLiteral("/carts");
    EXPECT_EQ(p.GetCartWallSaveDir(), QStringLiteral("/carts"));
}

TEST(ProfileKeys, VirtualKeyTable)
{
    struct Case
    {
        int VK, Qt;
    } cases[] = {
        {80, Qt::Key_P},        {32, Qt::Key_Space},   {13, Qt::Key_Return}, {188, Qt::Key_Comma},
        {190, Qt::Key_Period},  {119, Qt::Key_F8},     {117, Qt::Key_F6},    {88, Qt::Key_X},
        {0x31, Qt::Key_1},      {0x61, Qt::Key_1 | int(Qt::KeypadModifier)}, {0xB3, Qt::Key_MediaTogglePlayPause},
    };
    // Each pair is checked both ways, so no two key codes may share a Qt key. That is why 0x61
    // carries the keypad modifier: without it, 0x31 and 0x61 would both be Key_1 and the way back
    // would be ambiguous.
    for (const Case &c : cases) {
        EXPECT_EQ(vc::VirtualKeyToQtKey(c.VK), c.Qt) << c.VK;
        EXPECT_EQ(vc::QtKeyToVirtualKey(c.Qt), c.VK) << c.VK;
    }
    // Codes without a partner give 0 in both directions.
    EXPECT_EQ(vc::VirtualKeyToQtKey(0), 0);
    EXPECT_EQ(vc::VirtualKeyToQtKey(1), 0); // not a key: a slot flag
    EXPECT_EQ(vc::QtKeyToVirtualKey(Qt::Key_Launch0), 0);
}

// ---- styles ---------------------------------------------------------------------------

TEST_F(Profiles, StyleDefaultsAndDpiRescaling)
{
    TVcStyle s(UsrDir());
    EXPECT_EQ(s.PlayedFont->Color, clNone);
    EXPECT_EQ(s.PlayingFont->Color, clNone);
    EXPECT_TRUE(s.PlayingFont->Style.testFlag(TFont::fsBold));
    EXPECT_EQ(s.CurTrackFont->Height, -13);
    EXPECT_EQ(TVcStyle::GetFN(QStringLiteral("/data/"), QStringLiteral("Night")),
              QStringLiteral("/data/Style/Night.vcstyle"));
    EXPECT_FALSE(s.Read(QStringLiteral("NoSuchStyle")));
    // The failed Read left the default height in place.
    EXPECT_EQ(s.MainFont->Height, -12);

    // A style made on a 144-dot screen, read here.
    const int dpi = GetMonitorDPI();
    s.MainFont->Height = -18;
    s.CurTrackFont->Height = -18;
    ASSERT_TRUE(s.Save(QStringLiteral("Big")));
    const QString fn = TVcStyle::GetFN(UsrDir(), QStringLiteral("Big"));
    QByteArray text = vctest::readFile(fn);
    // Save records the DPI of this screen, so the file is edited to look as if it came from
    // another one.
    text.replace("SavedDPI = " + QByteArray::number(dpi), "SavedDPI = 144");
    vctest::writeFile(fn, text);
    TVcStyle r(UsrDir());
    ASSERT_TRUE(r.Read(QStringLiteral("Big")));
    // At 96 DPI this is -18 * 96 / 144 = -12. The multiplication comes first, so the integer
    // division drops as little as possible.
    EXPECT_EQ(r.MainFont->Height, -18 * dpi / 144);
    EXPECT_EQ(r.CurTrackFont->Height, -18); // the track fonts are not rescaled
    // The heights now fit this screen, so the recorded DPI has to follow. If it stayed at 144, a
    // style saved again would be rescaled a second time.
    EXPECT_EQ(r.SavedDPI, dpi);
    r.Delete(QStringLiteral("Big"));
    EXPECT_FALSE(QFile::exists(fn));
    // Delete removes the backup as well, so the style cannot be restored from it.
    EXPECT_FALSE(QFile::exists(fn + QStringLiteral(".bak")));
}
