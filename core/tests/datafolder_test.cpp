// The data folder: where it is, what the first and every later start copy into it, the
// shared names, the station clock, run statistics, the last profile and remote access.
#include "core/datafolder.h"
#include "core/secrets.h"
#include "core/settingsstore.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Starts each test with an empty program folder and its own XDG_DATA_HOME. No uid.ini exists at
// first: a test that wants a per-user data folder calls SetUpWithUid, the others run
// SetupDataFolder themselves. The names under test depend on settings shared by the whole process,
// which is why TearDown resets them one by one.
class DataFolder : public ::testing::Test
{
protected:
    QTemporaryDir Tmp;
    QString P;   // program folder, with "/"
    QString Xdg; // $XDG_DATA_HOME
    QByteArray OldXdg;

    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        P = Tmp.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        Xdg = Tmp.filePath(QStringLiteral("xdg"));
        ASSERT_TRUE(QDir().mkpath(P));
        OldXdg = qgetenv("XDG_DATA_HOME");
        // Has to be in place before SetupDataFolder works out the data folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(Xdg));
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", OldXdg);
        // A test may have registered a QObject from its own stack. It is destroyed by now, so the
        // pointer must not stay behind for later tests.
        vc::SetPlayerSettingsObject(nullptr);
        vc::SetLangDirFunction({});
        vc::SetFileAccessFoldersFunction({});
        UpdateTimeZoneOffset(QStringLiteral("0"));
        vc::SetupDataFolder(P, {}); // leave no folder of this test behind as the data folder
    }
    // Writes a file below the program folder, as an installation would bring it, and creates the
    // folders on the way.
    void Put(const QString &rel, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(P + rel).absolutePath());
        ASSERT_TRUE(vctest::writeFile(P + rel, data));
    }
    QString SetUpWithUid(const QString &uid = QStringLiteral("7"), const QStringList &args = {})
    {
        // Written before the setup call, which reads the UID from it. The returned folder ends
        // with "/", so tests append names directly.
        Put(QStringLiteral("uid.ini"), QStringLiteral("[Settings]\r\nUID=%1\r\nAllusers=a\r\n").arg(uid).toUtf8());
        vc::SetupDataFolder(P, args);
        return UsrDir();
    }
};

TEST_F(DataFolder, WithoutUidTheProgramFolderIsTheDataFolder)
{
    vc::SetupDataFolder(P, {});
    EXPECT_EQ(UsrDir(), P);
    EXPECT_EQ(AppDir(), P);
    EXPECT_EQ(InstallationUID(), QString());
    // The program folder is used as it is; the subfolders of a per-user data folder are not
    // created in it.
    EXPECT_FALSE(QFileInfo::exists(P + QStringLiteral("Profile")));
}

TEST_F(DataFolder, PerUserFolderUnderXdgDataHome)
{
    // "a" is not "A": the comparison is exact, so this is the per-user folder.
    const QString d = SetUpWithUid();
    // The UID is part of the folder name, so installations with different UIDs keep separate data
    // under the same user.
    EXPECT_EQ(d, Xdg + QStringLiteral("/vellacast/Vellacast_7/"));
    EXPECT_EQ(InstallationUID(), QStringLiteral("7"));
    for (const char *sub : {"Profile", "Log", "VoiceTracks"})
        EXPECT_TRUE(QFileInfo(d + QLatin1String(sub)).isDir()) << sub;
    EXPECT_EQ(RunIniFile(), d + QStringLiteral("Profile/run.ini"));
    EXPECT_EQ(LastProfileIniFile(), d + QStringLiteral("Profile/lastprofile.ini"));
    EXPECT_EQ(ResumeIniFile(), d + QStringLiteral("Profile/resumeplayback.ini"));
    EXPECT_EQ(GetSettingsInitError(), QString());
}

TEST_F(DataFolder, RemoteVoiceTrackingHasItsOwnFolderOnly)
{
    const QString d = SetUpWithUid(QStringLiteral("7"), {QStringLiteral("-remotevoicetrack")});
    EXPECT_EQ(d, Xdg + QStringLiteral("/vellacast/RemoteVoiceTrack_7/"));
    EXPECT_TRUE(QFileInfo(d).isDir());
    // The folder itself is created, but without the subfolders the player needs.
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("Profile")));
}

// The copy rules differ by kind. Presets come once, with the first start. The file line.in and the
// styles a station may have changed are kept if they exist. The built-in Light style and the text
// conversion example are replaced at each start, and a new template is added when it is missing.
TEST_F(DataFolder, FirstRunAndLaterStartsCopyWhatTheyShould)
{
    Put(QStringLiteral("Presets/Cart/cart1.txt"), "preset");
    Put(QStringLiteral("line.in"), "line 1");
    Put(QStringLiteral("line2.in"), "line 2");
    Put(QStringLiteral("Style/Light.vcstyle"), "light v1");
    Put(QStringLiteral("Style/Other.vcstyle"), "other v1");
    Put(QStringLiteral("Templates/t1.html"), "t1");
    Put(QStringLiteral("textconversion-example.txt"), "example v1");

    const QString d = SetUpWithUid();
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("Presets/Cart/cart1.txt")), QByteArray("preset"));
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("line.in")), QByteArray("line 1"));
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("Style/Light.vcstyle")), QByteArray("light v1"));
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("Templates/t1.html")), QByteArray("t1"));
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("textconversion-example.txt")), QByteArray("example v1"));

    // The station changes its copies; the program folder gets a newer release.
    ASSERT_TRUE(QFile::remove(d + QStringLiteral("Presets/Cart/cart1.txt")));
    ASSERT_TRUE(vctest::writeFile(d + QStringLiteral("line.in"), "station's line"));
    ASSERT_TRUE(vctest::writeFile(d + QStringLiteral("Style/Other.vcstyle"), "station's other"));
    ASSERT_TRUE(vctest::writeFile(d + QStringLiteral("Style/Light.vcstyle"), "station's light"));
    Put(QStringLiteral("Style/Light.vcstyle"), "light v2");
    Put(QStringLiteral("Style/Other.vcstyle"), "other v2");
    Put(QStringLiteral("Templates/t2.html"), "t2");
    Put(QStringLiteral("textconversion-example.txt"), "example v2");

    // The second start finds the data folder in place, so this run shows the rules for later
    // starts: a deleted preset stays deleted, and changes by the station survive except in the
    // files that are always replaced.
    vc::SetupDataFolder(P, {});
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("Presets/Cart/cart1.txt"))); // presets only once
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("line.in")), QByteArray("station's line"));
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("Style/Other.vcstyle")), QByteArray("station's other"));
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("Style/Light.vcstyle")), QByteArray("light v2")); // built-in
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("Templates/t2.html")), QByteArray("t2"));
    EXPECT_EQ(vctest::readFile(d + QStringLiteral("textconversion-example.txt")), QByteArray("example v2"));
}

TEST_F(DataFolder, CopyErrorIsKeptForTheLogAndStartUpGoesOn)
{
    Put(QStringLiteral("Templates/t1.html"), "t1");
    const QString d = SetUpWithUid();
    ASSERT_TRUE(QDir(d + QStringLiteral("Templates")).removeRecursively());
    // A plain file in the place of the folder makes the copy fail.
    ASSERT_TRUE(vctest::writeFile(d + QStringLiteral("Templates"), "not a folder"));
    vc::SetupDataFolder(P, {});
    // The failed copy does not stop the setup: the data folder is the same as before, and the
    // error waits in GetSettingsInitError.
    EXPECT_EQ(UsrDir(), d);
    EXPECT_EQ(GetSettingsInitError(), QStringLiteral("Init error: Code 17. Cannot copy \"%1Templates/\" to "
                                                     "\"%2Templates/\"")
                                          .arg(P, d));
}

TEST_F(DataFolder, SharedNames)
{
    const QString d = SetUpWithUid();
    EXPECT_EQ(GetRestartFlagFileName(), d + QStringLiteral("_tmp_restart"));
    EXPECT_EQ(GetCustomFieldsFileName(), d + QStringLiteral("customfields.lst"));
    EXPECT_EQ(GetTagsListFileName(), d + QStringLiteral("tagslist.lst"));
    EXPECT_EQ(GetTracksDBFileName(false), d + QStringLiteral("tracks.db"));
    // The shared database lies one level higher, beside the folders that carry a UID, so its name
    // does not depend on the installation.
    EXPECT_EQ(GetTracksDBFileName(true), Xdg + QStringLiteral("/vellacast/tracks.db"));

    // Checked before the first temporary name is asked for, because asking for
    // GetPermissionsFileName creates the folder.
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("Temp")));
    EXPECT_EQ(GetPermissionsFileName(), d + QStringLiteral("Temp/ptemp.dat"));
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("Temp")).isDir());
    EXPECT_EQ(GetLibraryTempPlaylistFileName(), d + QStringLiteral("Temp/TVTemp.m3u8"));
    // The number is padded with zeros to six digits, so 42 becomes 000042; the playlist window
    // names below are not padded.
    EXPECT_EQ(GetGeneratorTempFileName(42), d + QStringLiteral("Temp/LSTemp_000042.m3u8"));
    EXPECT_EQ(GetGeneratorTempFileName(65535), d + QStringLiteral("Temp/LSTemp_065535.m3u8"));
    EXPECT_EQ(GetPlaylistWindowTempFileName(3), d + QStringLiteral("Temp/PlaylistWindow_3.m3u8"));
    EXPECT_TRUE(IsGeneratorTempFile(GetGeneratorTempFileName(42)));
    // The name is compared with its case, and the file must lie in the Temp folder of this data
    // folder.
    EXPECT_FALSE(IsGeneratorTempFile(d + QStringLiteral("Temp/lstemp_000042.m3u8")));
    EXPECT_FALSE(IsGeneratorTempFile(QStringLiteral("/elsewhere/Temp/LSTemp_000042.m3u8")));

    // "En" is used as long as no language function is set. Language files belong to the program
    // folder, not to the data folder.
    EXPECT_EQ(GetLangFileName(), P + QStringLiteral("Lang/En/lang.ini"));
    vc::SetLangDirFunction([] { return QStringLiteral("De"); });
    EXPECT_EQ(GetLangFileName(QStringLiteral("lang_lsm.ini")), P + QStringLiteral("Lang/De/lang_lsm.ini"));
    EXPECT_EQ(GetHelpFileName(), P + QStringLiteral("Lang/De/help.chm"));
}

TEST_F(DataFolder, CustomFieldNames)
{
    const QString d = SetUpWithUid();
    // A missing file gives an empty list.
    EXPECT_TRUE(LoadCustomFieldNames().isEmpty());
    ASSERT_TRUE(vctest::writeFile(d + QStringLiteral("customfields.lst"),
                                  "Mood\r\n\r\n   \r\nTempo\r\nKey\r\nEnergy\r\nSeason\r\nSixth\r\n"));
    // Lines that are empty or hold only blanks are skipped and do not count. At most five names
    // are taken, so "Sixth" is dropped.
    EXPECT_EQ(LoadCustomFieldNames(), (QStringList{QStringLiteral("Mood"), QStringLiteral("Tempo"),
                                                   QStringLiteral("Key"), QStringLiteral("Energy"),
                                                   QStringLiteral("Season")}));
}

// A single leading backslash stands for the data folder, and backslashes behind it become slashes:
// "\Art\cover.jpg" ends up as Art/cover.jpg in there. Two leading backslashes mark a network path,
// which keeps its form. A separator at the end is removed, except for "/" alone, which would
// otherwise be lost. A lone backslash gives an empty result, not the data folder.
TEST_F(DataFolder, ResolveDataPath)
{
    const QString d = SetUpWithUid();
    // The expected values bring their own slash.
    const QString noSlash = d.left(d.size() - 1);
    const struct
    {
        QString In, Out;
    } cases[] = {
        {QStringLiteral("\\Report\\"), noSlash + QStringLiteral("/Report")},
        {QStringLiteral("\\Art\\cover.jpg"), noSlash + QStringLiteral("/Art/cover.jpg")},
        {QStringLiteral("\\Art/now.jpg"), noSlash + QStringLiteral("/Art/now.jpg")},
        {QStringLiteral("\\x"), noSlash + QStringLiteral("/x")},
        {QStringLiteral("\\\\server\\share\\"), QStringLiteral("\\\\server\\share")},
        {QStringLiteral("/music/"), QStringLiteral("/music")},
        {QStringLiteral("/music/a.mp3"), QStringLiteral("/music/a.mp3")},
        {QStringLiteral("relative/"), QStringLiteral("relative")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("\\"), QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolveDataPath(c.In), c.Out) << c.In.toStdString();
}

TEST_F(DataFolder, NamesFromThePlayerSettings)
{
    const QString d = SetUpWithUid();
    // The settings are read as properties by name, so a plain QObject with dynamic properties can
    // serve as the player.
    QObject player;
    player.setProperty("VoiceTracksFolder", QStringLiteral("\\Voicetracks\\"));
    player.setProperty("sReportFolder", QStringLiteral("/srv/reports/"));
    player.setProperty("XMLExportFileName", QStringLiteral("\\Export\\np.xml"));
    player.setProperty("ArtworkExportFileName", QStringLiteral("/srv/art/now.jpg"));
    player.setProperty("ArtworkExportFileNameNext", QStringLiteral("\\next.jpg"));
    player.setProperty("ArtworkExportFileNameRecent", QStringLiteral("\\art\\recent%N_%%_%N.jpg"));
    vc::SetPlayerSettingsObject(&player);
    // The final backslash of the setting is gone, as with ResolveDataPath, and the spelling
    // follows the setting.
    EXPECT_EQ(GetVoiceTracksFolder(), d + QStringLiteral("Voicetracks"));
    EXPECT_EQ(GetReportFolder(), QStringLiteral("/srv/reports"));
    EXPECT_EQ(GetXMLExportFileName(), d + QStringLiteral("Export/np.xml"));
    EXPECT_EQ(GetArtworkExportFileName(), QStringLiteral("/srv/art/now.jpg"));
    EXPECT_EQ(GetNextArtworkExportFileName(), d + QStringLiteral("next.jpg"));
    // The first %N takes the number and %% becomes a single percent sign; a second %N stays as it
    // is. With 3, "recent%N_%%_%N" gives "recent3_%_%N".
    EXPECT_EQ(GetRecentArtworkExportFileName(3), d + QStringLiteral("art/recent3_%_%N.jpg"));
}

// Offsets are fractions of a day: "+5:45" is 5/24 + 45/1440. The sign covers the minutes and
// seconds too, so "-10:30" is minus ten and a half hours, not minus nine and a half. Hours that
// are no number count as 0 while the minutes still apply, as in "+x:30". A text that cannot be
// used at all gives 0.
TEST(StationClock, OffsetTable)
{
    const struct
    {
        const char *Text;
        double Days;
    } cases[] = {
        {"0", 0},
        {"+2:00", 2 / 24.0},
        {"+5:30", 5 / 24.0 + 1 / 48.0},
        {"-3:00", -3 / 24.0},
        {"+5:45", 5 / 24.0 + 45 / 1440.0}, // the minutes count, not only ":30"
        {"-10:30", -(10 / 24.0 + 30 / 1440.0)},
        {"+12:15", 12 / 24.0 + 15 / 1440.0},
        {"+05:45:00", 20700 / 86400.0},
        {"-03:30:30", -(3 * 3600 + 30 * 60 + 30) / 86400.0},
        {"+x:30", 30 / 1440.0},
        {"abc", 0},
        {"", 0},
        {"+1234567", 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(vc::TimeZoneOffsetDays(QString::fromLatin1(c.Text)), c.Days, 1e-12) << c.Text;
}

TEST(StationClock, NowInTimeZoneAddsTheOffset)
{
    UpdateTimeZoneOffset(QStringLiteral("+5:45"));
    EXPECT_NEAR(GetTimeZoneOffset(), 5.75 / 24, 1e-12);
    // The clock moves on between the calls, so the station time is only required to lie between
    // two readings, both shifted by 5.75 hours or 20700000 ms.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime station = NowInTimeZone();
    const QDateTime after = QDateTime::currentDateTime();
    const qint64 shift = qint64(5.75 * 3600 * 1000);
    EXPECT_GE(station, before.addMSecs(shift));
    EXPECT_LE(station, after.addMSecs(shift));

    QObject player;
    player.setProperty("TimeZoneS", QStringLiteral("-3:00"));
    vc::SetPlayerSettingsObject(&player);
    // Without an argument the offset comes from the TimeZoneS property of the registered object.
    UpdateTimeZoneOffset();
    EXPECT_NEAR(GetTimeZoneOffset(), -3.0 / 24, 1e-12);
    // This test has no fixture to clean up after it, and the registered object ends with this
    // function.
    vc::SetPlayerSettingsObject(nullptr);
    UpdateTimeZoneOffset(QStringLiteral("0"));
}

TEST_F(DataFolder, RunStatistics)
{
    const QString d = SetUpWithUid();
    // Loading also counts the present launch and saves at once: no file gives 1, and a stored 41
    // gives 42.
    LoadRunStatistics();
    EXPECT_EQ(GetTotalLaunches(), 1);
    // The stored time is at least one second: a missing file and a stored 0 both give 1000 ms.
    EXPECT_EQ(StoredRunningTimeMS(), 1000);
    EXPECT_TRUE(vctest::readFile(RunIniFile()).contains("TotalLaunches=1"));

    ASSERT_TRUE(vctest::writeFile(RunIniFile(), "[Stats]\r\nTotalLaunches=41\r\nRunningTime=0\r\n"));
    LoadRunStatistics();
    EXPECT_EQ(GetTotalLaunches(), 42);
    EXPECT_EQ(StoredRunningTimeMS(), 1000);
    EXPECT_TRUE(vctest::readFile(RunIniFile()).contains("TotalLaunches=42"));
    EXPECT_EQ(vctest::readFile(RunIniFile() + QStringLiteral(".bak")), vctest::readFile(RunIniFile()));

    SetStoredRunningTimeMS(3600 * 1000);
    // Starts the session now, so the time this test has taken so far does not count and the saved
    // value stays at 3600.
    vc::MarkRunStart();
    SaveRunningTime();
    const QByteArray ini = vctest::readFile(RunIniFile());
    // The file holds seconds while the functions use milliseconds. The line end in the search
    // keeps a longer number such as 36005 from matching.
    EXPECT_TRUE(ini.contains("RunningTime=3600\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("TotalLaunches=42"));
    // Only a lower bound, as the time of the running session may already be included.
    EXPECT_GE(GetTotalRunningTimeMS(), 3600 * 1000);
}

TEST_F(DataFolder, LastProfile)
{
    const QString d = SetUpWithUid();
    LoadLastProfileName();
    EXPECT_EQ(ProfileFileName(), d + QStringLiteral("Profile/Default.prf"));

    // Only the file name is stored. The folder "/anywhere" is lost on purpose of the format, and
    // loading looks in the Profile folder.
    SetProfileFileName(QStringLiteral("/anywhere/Morning Show.prf"));
    SaveLastProfileName();
    EXPECT_TRUE(vctest::readFile(LastProfileIniFile()).contains("[LastProfile]\r\nLastProfileName=Morning Show.prf"));
    EXPECT_TRUE(QFileInfo::exists(LastProfileIniFile() + QStringLiteral(".bak")));
    // Emptied first, so the name checked next can only come from the file.
    SetProfileFileName(QString());
    LoadLastProfileName();
    EXPECT_EQ(ProfileFileName(), d + QStringLiteral("Profile/Morning Show.prf"));

    // A value written on another system keeps only its file name; an emptied file comes
    // back from its backup.
    ASSERT_TRUE(vctest::writeFile(LastProfileIniFile(), "[LastProfile]\r\nLastProfileName=C:\\Data\\Night.prf\r\n"));
    // The backslashes count as separators here too, so "C:\Data\Night.prf" is cut down to
    // "Night.prf".
    LoadLastProfileName();
    EXPECT_EQ(ProfileFileName(), d + QStringLiteral("Profile/Night.prf"));
    // The backup still names "Morning Show.prf": the Night value was written straight into the
    // file, and loading it did not renew the backup.
    ASSERT_TRUE(vctest::writeFile(LastProfileIniFile(), QByteArray()));
    LoadLastProfileName();
    EXPECT_EQ(ProfileFileName(), d + QStringLiteral("Profile/Morning Show.prf"));
}

// The decision is made on the place a path really leads to. Parts such as ".." and symbolic links
// are followed first, then the result is compared with the allowed folders, and settings, logs and
// keys of the data folder are refused even when an allowed folder leads to them.
TEST_F(DataFolder, RemoteFileAccess)
{
    const QString d = SetUpWithUid();
    const QString root = Tmp.filePath(QStringLiteral("disk"));
    const QString music = root + QStringLiteral("/music");
    // "music2" shares its first letters with "music", which a plain comparison of prefixes would
    // let through.
    for (const char *sub : {"music/rock", "music2", "secret", "inside-target"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub)));
    ASSERT_TRUE(vctest::writeFile(music + QStringLiteral("/rock/a.mp3"), "a"));
    ASSERT_TRUE(vctest::writeFile(root + QStringLiteral("/music2/b.mp3"), "b"));
    ASSERT_TRUE(vctest::writeFile(root + QStringLiteral("/secret/passwd"), "p"));
    ASSERT_TRUE(vctest::writeFile(d + QStringLiteral("Log/x.log"), "log"));
    vc::SetSecretKeyFile(QString()); // the data folder's own key file
    ASSERT_TRUE(vctest::writeFile(d + QStringLiteral("secret.key"), QByteArray(32, 'k')));
    // A link inside the music folder that leads out, and one outside that leads in.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/secret"), music + QStringLiteral("/escape")));
    // Judged by its target, this link is allowed although it lies outside the music folder, while
    // the one named "escape" is refused although it lies inside.
    ASSERT_TRUE(QFile::link(music + QStringLiteral("/rock"), root + QStringLiteral("/shortcut")));
    ASSERT_TRUE(QDir().mkpath(d + QStringLiteral("Music")));
    ASSERT_TRUE(vctest::writeFile(d + QStringLiteral("player.ini"), "object TPlayerIni\r\nend\r\n"));
    // Has a media name and lies in an allowed folder, yet it points to a settings file, so the
    // target has to decide.
    ASSERT_TRUE(QFile::link(d + QStringLiteral("player.ini"), d + QStringLiteral("Music/settings-link.mp3")));
    // The folder is given with a slash at its end, and the table expects the folder itself,
    // without the slash, to be allowed as well.
    vc::SetFileAccessFoldersFunction([music] { return QStringList{music + QLatin1Char('/')}; });

    // A file need not exist to be allowed, so new files can be named. Folder names are compared
    // with their case, but the settings extension is not: "station.INI" is refused like ".ini". A
    // control character anywhere refuses the path, while other characters outside ASCII, such as
    // the umlaut, are fine. An empty path is refused.
    const struct
    {
        QString Path;
        bool Allowed;
    } cases[] = {
        {music + QStringLiteral("/rock/a.mp3"), true},
        {music, true},
        {music + QStringLiteral("/rock/new-not-yet-there.mp3"), true},
        {root + QStringLiteral("/music2/b.mp3"), false}, // "/music2" is not inside "/music"
        {music + QStringLiteral("/../secret/passwd"), false},
        {music + QStringLiteral("/rock/../../secret/passwd"), false},
        {music + QStringLiteral("/escape/passwd"), false},
        {root + QStringLiteral("/shortcut/a.mp3"), true},
        {music.toUpper() + QStringLiteral("/rock/a.mp3"), false}, // case counts
        {d + QStringLiteral("Playlist/hour.m3u"), true},          // the data folder's playlists
        {d + QStringLiteral("Music/a.mp3"), true},                // and media
        {d + QStringLiteral("Log/x.log"), false},                 // but never its logs,
        {d + QStringLiteral("player.ini"), false},                // settings,
        {d + QStringLiteral("system.ini"), false},
        {d + QStringLiteral("Presets/station.INI"), false},
        {d + QStringLiteral("Profile/run.ini"), false},
        {d + QStringLiteral("Profile/Default.prf"), true},        // profiles load by command
        {d + QStringLiteral("Music/../player.ini"), false},
        {d + QStringLiteral("Music/settings-link.mp3"), false},   // a link to them
        {d + QStringLiteral("secret.key"), false},                // or keys
        {d + QStringLiteral("cert.key"), false},
        {d + QStringLiteral("Log/../secret.key"), false},
        {music + QStringLiteral("/rock/a.mp3") + QChar(0) + QStringLiteral(".m3u"), false}, // control characters
        {music + QStringLiteral("/rock/a\n.mp3"), false},
        {music + QStringLiteral("/rock/a\x1b.mp3"), false},
        {music + QStringLiteral("/rock/a") + QChar(0x85) + QStringLiteral(".mp3"), false},
        {music + QStringLiteral("/rock/\u00e4 b.mp3"), true},
        {QStringLiteral("/etc/passwd"), false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsFileAccessAllowed(c.Path, true), c.Allowed) << c.Path.toStdString();
}

} // namespace
