// The player settings file: what a fresh installation writes, how keys load (clamps,
// declared defaults, files of other versions), the protected secrets, and the load and
// save protocol with its messages.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/secrets.h"
#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A data folder under a private $XDG_DATA_HOME, its own secret key, and the message boxes
// collected instead of shown.
class PlayerIniFile : public ::testing::Test
{
protected:
    // Deleted with the fixture object. GoogleTest builds a new fixture for each test, so every
    // test starts with no settings file and no backup.
    QTemporaryDir Tmp;
    QString P; // program folder
    QString D; // data folder
    QByteArray OldXdg;
    // One entry per message box, in the form "caption|flags|text". Tests match from the start of
    // an entry, as in "Error|16|The settings file", or search inside it.
    QStringList Told;
    vc::TMessageBoxPresenter OldPresenter;

    // The order matters: "uid.ini" and the environment variable must be in place before
    // SetupDataFolder picks the data folder, and D is only valid after that call. A fatal failure
    // here keeps the test body from running, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        P = Tmp.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(P));
        // This marker file is what moves the data folder away from the program folder, so it has
        // to exist before SetupDataFolder is called.
        ASSERT_TRUE(vctest::writeFile(P + QStringLiteral("uid.ini"), "[Settings]\r\nUID=12\r\n"));
        OldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Tmp.filePath(QStringLiteral("xdg"))));
        vc::SetupDataFolder(P, {});
        D = UsrDir();
        // Stops the test before it can write settings anywhere but in the temporary tree.
        ASSERT_TRUE(D.startsWith(Tmp.path()));
        vc::SetSecretKeyFile(QString()); // the data folder's own key
        // The lambda captures the fixture, so TearDown has to put the previous presenter back
        // before the fixture is destroyed. The message text goes into the pattern last, so a
        // percent sign in it is not taken for a placeholder.
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &t, const QString &c, int f) {
            Told << QStringLiteral("%1|%2|%3").arg(c).arg(f).arg(t);
            // The code that shows a box gets the same answer as if the user had pressed OK, so no
            // test waits for input.
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Comes first, so a message raised by the remaining clean-up goes to the old presenter and
        // not to this fixture.
        vc::SetMessageBoxPresenter(OldPresenter);
        qputenv("XDG_DATA_HOME", OldXdg);
        // Without "uid.ini" the data folder is the program folder: nothing is made elsewhere.
        QFile::remove(P + QStringLiteral("uid.ini"));
        // The data folder is process-wide state. It is set up again so that later tests do not
        // keep a path into the temporary tree, which is about to be deleted.
        vc::SetupDataFolder(P, {});
        vc::SetSecretKeyFile(QString());
    }
    QString File() const { return D + QStringLiteral("player.ini"); }
    QByteArray Text() const { return vctest::readFile(File()); }
    // Puts the object header and the closing "end" around the body. The caller supplies whole
    // lines with their two-space indent and CR LF. A failed assertion returns from this helper
    // only, and the calling test goes on.
    void Write(const QByteArray &ABody)
    {
        ASSERT_TRUE(vctest::writeFile(File(), "object TPlayerIni\r\n" + ABody + "end\r\n"));
    }
};

// The keys at the first level of a settings file, in order.
QStringList TopLevelKeys(const QByteArray &AText)
{
    // Only lines with exactly two leading spaces count. "      sPassword = " has six, so its third
    // character is a space, which the key pattern refuses. That keeps the keys of collection items
    // out of the list, while a dotted key such as "SongRequestRepeat.SeparateArtists" is taken
    // whole.
    QStringList keys;
    // The multiline option makes "^" match after every line break. Without it only the very start
    // of the text could match.
    static const QRegularExpression re(QStringLiteral("^  ([A-Za-z0-9_.]+) ="), QRegularExpression::MultilineOption);
    auto it = re.globalMatch(QString::fromLatin1(AText));
    while (it.hasNext())
        keys << it.next().captured(1);
    return keys;
}

// What a fresh installation writes after the keys of the bases: every key but the empty
// strings, the zero reals, UseEdgeBrowser (True, its declared default) and the empty
// string list AutostartCommands.
const char *const kFreshKeys[] = {
    "MicPrebuffer", "AskOnExit", "ResampleQuality", "TimeZoneS", "StartMinimized", "StartupDelay", "SearchDelay",
    "SearchMaxResults", "AdditionalZoneOnTaskbar", "AdditionalZoneAlwaysOnTop", "UseExplorerTree",
    "AutostartCommandsEnabled", "ShowIntroCountdown", "HideLogo", "IntroCountdownFont", "SmoothLevelGraph",
    "SearchAlwaysVisible", "ShowNowplayingInTitle", "UID", "GenerationTimeout", "ProfileAutosave",
    // playlists, events and track lists
    "PauseFadeOut", "StoreScheduledTracks", "EventDirFromFilename", "DoNotActionWhenStoppedLegacy",
    "DeleteEventShowName", "ProcessJingles", "ProcessOverlayEvents", "MarkPlayedFiles", "SchedulerAllowSaveSelected",
    "DoNotUpdatePlaycount", "DragNDropSort", "TrackListSelectTimeout", "GetFileDeleteToRecycleBin",
    "MutePlaybackOnPrelisten", "MuteMonitorOnPrelisten", "MutePlaybackOnPrelistenSecondary",
    "OpenPlaylistChangeTabFilename", "ConfirmPlaylistDeleteAll", "TrackListCheckLastPlayed",
    "TrackListSelectTrackOnTrackInfo",
    // repeat protection
    "DoNotRepeatArtist", "DoNotRepeatArtistTime", "DoNotRepeatTrack", "DoNotRepeatTrackTime", "DoNotRepeatAlbum",
    "DoNotRepeatAlbumTime", "DoNotRepeatTrackTitle", "DoNotRepeatTrackTitleTime", "SeparateArtists",
    "ArtistSeparator.Strings", "SwDoNotRepeatArtist", "SwDoNotRepeatArtistTime", "SwDoNotRepeatTrack",
    "SwDoNotRepeatTrackTime", "SongRequestRepeat.DoNotRepeatArtist", "SongRequestRepeat.DoNotRepeatArtistTime",
    "SongRequestRepeat.DoNotRepeatTrack", "SongRequestRepeat.DoNotRepeatTrackTime",
    "SongRequestRepeat.DoNotRepeatAlbum", "SongRequestRepeat.DoNotRepeatAlbumTime",
    "SongRequestRepeat.DoNotRepeatTrackTitle", "SongRequestRepeat.DoNotRepeatTrackTitleTime",
    "SongRequestRepeat.SeparateArtists", "SongRequestRepeat.ArtistSeparator.Strings",
    "SongRequestRepeat.CheckLastPlayed",
    // relay
    "RelayWaitSongToFinish", "RelayMaxWaitSong", "RelayTitleFormat", "RelayPlaylistFadeout", "RelayPlaylistFadeIn",
    "RelayNextSongOnEnd", "RelayFadeIn", "RelayFadeOut", "RelayVolumeOnOverlayEventOverride",
    "RelaySilenceThreshold", "RelaySilenceDuration", "RelayStreamCheckSilence", "RelayPlaylistVolume",
    // broadcasting
    "NotifyFilterEncoderErrors", "BroadcastOnConfirm", "BroadcastOffConfirm", "KeepBroadcastStateOnRestart",
    "DoNotSendEmptyTitleWhenStopped", "BroadcastSource", "ShowOnAir", "StartPlaybackOnConnect",
    "BroadcastTitleUpdateType", "BroadcastTitleUpdatePeriod", "BroadcastTitleFormat",
    // play reports and now-playing export
    "ReportAPITimeout", "MakeReport", "sReportFolder", "bEnableExport", "iExportFormat", "ExportFormat",
    "ExportEncoding", "XMLExportFileName", "ArtworkExportFileName", "ArtworkExportFileNameNext",
    "ArtworkExportFileNameRecent", "IncludeNextTrack", "ShowTrackNumberInReport", "StoreTrackInfoInReport",
    "NetworkStreamTitlesInReport", "StrTimeAnnouncement", "StrPlaylist", "StrTrackList", "StrNowPlayingEmpty",
    "StrTeaser",
    // video
    "VideoLog", "bShowVideoWindow", "bVideoGoFullscreen", "iVideoMonitorNum", "bVideoWindowAlwaysTop",
    "HideVideoWindowOnAudioTrack", "VideoShowImageNoVideo",
    // FTP
    "bFTPOn", "iFTPPort", "bFTPPasv", "FTPUseTLS",
    // HTTP requests
    "HTTPReq", "HTTPRequestUserAgent", "HTTPReqForRelay", "bHTTPOn", "HttpEncoding",
    // stream archive
    "StreamArchiveOn", "SAKeepState", "StreamArchiveMicOnly", "StreamArchiveNoDSP", "SASampleRate",
    "SAEncoderCmdLine", "SAPath", "SASplitOn", "SASplitInterval", "SASource", "SACreateCue", "SACueFileUseCastTitle",
    // filters, DSP and level display
    "UseLPF", "LPFCutOffFreq", "UseHPF", "HPFCutOffFreq", "NowPlayingVis", "VisSource", "DSPList", "MicDSPList",
    // DTMF
    "DTMFSource", "DTMFPeriod", "DTMFPeriodAfter", "DTMFThreshold", "DTMFChannelMode", "DTMFSkipExitFT",
    // remote control
    "RemoteEnable", "RemotePort", "RemoteLocalhostOnly", "RemoteUsers",
    // e-mail
    "EmailService", "EmailPort", "EmailUseTLS", "EmailSubject", "EmailServiceHost", "TuneInAirHost",
    // voice-over, teasers, sweepers
    "VoiceTracksFolder", "SweeperDebugLog", "VOFadeIn", "VOMix", "VOFadeOut", "VOExcludeShort", "VOExcludeLong",
    "MaxHookDuration", "TeaserMaxFindTrackAttempts", "AutoIntroSkipWhenCustomCrossfade", "SweeperDelta",
    "SweeperMinTime", "TeaserLog",
    // weather and logs
    "WeatherDataSource", "WeatherValidPeriod", "OpenWeatherMapDefaultKey", "OpenWeatherMapHost", "AccuWeatherHost",
    "WeatherProxyHost", "PlaybackDebugLog", "MainPlayerDebugLog"};

TEST_F(PlayerIniFile, FreshInstallationWritesExactlyTheseKeys)
{
    TPlayerIni p;
    p.Read(); // no file yet
    // A missing file counts as a successful read. That lets the Save below go ahead, whereas an
    // object whose file could not be read refuses to save.
    EXPECT_TRUE(p.ReadSuccessful);
    EXPECT_TRUE(p.ReadErrorLogText().isEmpty());
    ASSERT_TRUE(p.Save());
    EXPECT_TRUE(Told.isEmpty());
    const QByteArray text = Text();
    EXPECT_TRUE(text.startsWith("object TPlayerIni\r\n"));
    // Save leaves a backup equal to the file itself, even the first time, when there is no earlier
    // file to keep.
    EXPECT_EQ(vctest::readFile(File() + QStringLiteral(".bak")), text);

    const QStringList all = TopLevelKeys(text);
    // The bases' keys come first; ours follow the last of them.
    const int first = int(all.indexOf(QStringLiteral("MicPrebuffer")));
    // An absent "MicPrebuffer" gives -1, which is not greater than any result of indexOf, so the
    // test stops here instead of cutting the list at a wrong place.
    ASSERT_GT(first, all.indexOf(QStringLiteral("StrHourMarker")));
    QStringList expected;
    for (const char *k : kFreshKeys)
        expected << QLatin1String(k);
    // The slice runs to the end of the file, so a new key, a missing key or a changed order all
    // fail here. A newly stored setting has to be entered in kFreshKeys at the place where it is
    // written.
    EXPECT_EQ(all.mid(first), expected);

    // Values as written.
    for (const char *line :
         {"  MicPrebuffer = 0.090000000000000000\r\n", "  TimeZoneS = '0'\r\n", "  TrackListSelectTimeout = 3000\r\n",
          "  RelaySilenceThreshold = -65.000000000000000000\r\n", "  StrNowPlayingEmpty = ''\r\n",
          "  NowPlayingVis = visSpectrum\r\n", "  VisSource = vsAudioMix\r\n", "  EmailService = esHosted\r\n",
          "  sReportFolder = '\\Report\\'\r\n", "  VoiceTracksFolder = '\\VoiceTracks\\'\r\n", "  ShowTrackNumberInReport = False\r\n",
          "  SwDoNotRepeatTrackTime = 360\r\n", "  HTTPReq = <>\r\n", "  RemoteUsers = <>\r\n",
          "  MicDSPList = <>\r\n", "  DTMFThreshold = 0.050000000000000000\r\n",
          "  SAEncoderCmdLine = 'lame.exe -r -s %SR -b 160 -a -m s - ::s'\r\n"})
        EXPECT_TRUE(text.contains(line)) << line;
    // The path starts with the data folder, which differs on each run, so the object is compared
    // with D instead of with a fixed line.
    EXPECT_EQ(p.SAPath, D + QStringLiteral("Stream Archive/%y%m%d_%t"));
    // The id is drawn at random by each object, so the expected line is built from this one.
    EXPECT_TRUE(text.contains("  UID = " + QByteArray::number(p.UID) + "\r\n"));
    // The two default DSP items keep every other item default.
    EXPECT_TRUE(text.contains("  DSPList = <\r\n"
                              "    item\r\n"
                              "      T = dspIntegrated\r\n"
                              "      DispName = 'Equalizer'\r\n"
                              "      PluginType = ptDSP\r\n"
                              "      State = psOff\r\n"
                              "      IntDSPKind = dspEqualizer\r\n"
                              "    end\r\n"
                              "    item\r\n"
                              "      T = dspIntegrated\r\n"
                              "      DispName = 'Compressor'\r\n"
                              "      PluginType = ptDSP\r\n"
                              "      State = psOff\r\n"
                              "      IntDSPKind = dspCompressor\r\n"
                              "    end>\r\n"));
    // Checks the form of a string list and its first entry. The length, ten entries, is checked in
    // KeyCases.
    EXPECT_TRUE(text.contains("  ArtistSeparator.Strings = (\r\n    'ft'\r\n"));
}

// One key case: the lines of a file and what the loaded object holds.
struct KeyCase
{
    // Shown through SCOPED_TRACE when a check fails, because all cases run inside one test.
    const char *Name;
    // Lines for between the object header and "end", passed to Write.
    QByteArray Body;
    // Gets the object after Read. A fatal assertion inside it leaves only this function, so the
    // remaining cases still run.
    std::function<void(const TPlayerIni &)> Check;
};

// Each case overwrites the same file and reads it into a new object, because keys that a file
// lacks keep the values the object already had. The collected messages are not cleared between
// cases, so the count at the end covers the whole table.
TEST_F(PlayerIniFile, KeyCases)
{
    const KeyCase cases[] = {
        {"empty file body keeps every default", "",
         [](const TPlayerIni &p) {
             EXPECT_EQ(p.GetTrackListSelectTimeout(), 3000);
             // A fresh installation does not write this key, so its True comes from the object and
             // not from the file.
             EXPECT_TRUE(p.UseEdgeBrowser);
             EXPECT_TRUE(p.AskOnExit);
             EXPECT_EQ(p.SearchMaxResults, 1000);
             EXPECT_EQ(p.RelayTitleFormat, QStringLiteral("%relaytitle"));
             EXPECT_EQ(p.NowPlayingVis, TNPVisMode::visSpectrum);
             // The equalizer and the compressor that a new object starts with.
             EXPECT_EQ(p.DSPList->Count(), 2);
             EXPECT_EQ(p.ArtistSeparator.size(), 10);
             EXPECT_EQ(p.SongRequestRepeat->ArtistSeparator.size(), 10);
         }},
        {"negative selection time-out", "  TrackListSelectTimeout = -5\r\n",
         [](const TPlayerIni &p) { EXPECT_EQ(p.GetTrackListSelectTimeout(), 750); }},
        {"selection time-out above the limit", "  TrackListSelectTimeout = 45000\r\n",
         [](const TPlayerIni &p) { EXPECT_EQ(p.GetTrackListSelectTimeout(), 30000); }},
        {"selection time-out at the limit", "  TrackListSelectTimeout = 30000\r\n",
         [](const TPlayerIni &p) { EXPECT_EQ(p.GetTrackListSelectTimeout(), 30000); }},
        {"selection time-out zero", "  TrackListSelectTimeout = 0\r\n",
         [](const TPlayerIni &p) { EXPECT_EQ(p.GetTrackListSelectTimeout(), 0); }},
        {"UseEdgeBrowser stored False", "  UseEdgeBrowser = False\r\n",
         [](const TPlayerIni &p) { EXPECT_FALSE(p.UseEdgeBrowser); }},
        {"enumerations by name", "  NowPlayingVis = visWave\r\n  VisSource = vsInput2\r\n  EmailService = esSMTP\r\n",
         [](const TPlayerIni &p) {
             EXPECT_EQ(p.NowPlayingVis, TNPVisMode::visWave);
             EXPECT_EQ(p.VisSource, TNPVisSource::vsInput2);
             EXPECT_EQ(p.EmailService, TEmailServiceType::esSMTP);
         }},
        {"sub-object keys with a dotted path",
         "  SongRequestRepeat.DoNotRepeatTrack = True\r\n  SongRequestRepeat.DoNotRepeatTrackTime = 90\r\n"
         "  SongRequestRepeat.ArtistSeparator.Strings = (\r\n    ' x ')\r\n",
         [](const TPlayerIni &p) {
             // The dotted path reaches a member of the nested object, not a key of the settings
             // object itself.
             EXPECT_TRUE(p.SongRequestRepeat->DoNotRepeatTrack);
             EXPECT_EQ(p.SongRequestRepeat->DoNotRepeatTrackTime, 90);
             // The stored list replaces the ten defaults instead of being added to them, and the
             // spaces inside the quotes are part of the value.
             EXPECT_EQ(p.SongRequestRepeat->ArtistSeparator, QStringList{QStringLiteral(" x ")});
             // The nested object has a separator list of its own, so the one at the top level
             // keeps its ten entries.
             EXPECT_EQ(p.ArtistSeparator.size(), 10);
         }},
        {"a DSP list of one item replaces the defaults",
         "  DSPList = <\r\n    item\r\n      T = dspIntegrated\r\n      IntDSPKind = dspGain\r\n    end>\r\n",
         [](const TPlayerIni &p) {
             // Fatal, so that Items(0) is not reached when the list is empty. A count of 3 would
             // mean that the stored item was added to the two defaults.
             ASSERT_EQ(p.DSPList->Count(), 1);
             EXPECT_EQ(p.DSPList->Items(0)->IntDSPKind, TIntDSPKind::dspGain);
         }},
        {"an older version's file with keys this one does not have",
         "  RemovedLongAgo = 5\r\n  RemovedList.Strings = (\r\n    'a'\r\n    'b')\r\n"
         "  RemovedCollection = <\r\n    item\r\n      X = 1\r\n    end>\r\n  SearchDelay = 120\r\n"
         "  HTTPReq = <\r\n    item\r\n      Name = 'n'\r\n      Obsolete = True\r\n      URL = 'https://x/'\r\n"
         "    end>\r\n  RemotePort = 'not a number'\r\n  RemoteEnable = True\r\n",
         [](const TPlayerIni &p) {
             // This key stands after an unknown number, an unknown string list and an unknown
             // collection, so the reader has to skip each of them up to its real end to reach it.
             EXPECT_EQ(p.SearchDelay, 120);
             ASSERT_EQ(p.HTTPReq->Count(), 1);
             // The unknown key "Obsolete" comes just before URL in the same item. Skipping it must
             // not lose the rest of the item.
             EXPECT_EQ(p.HTTPReq->Items(0)->URL, QStringLiteral("https://x/"));
             // Text where a number belongs leaves the default in place.
             EXPECT_EQ(p.RemotePort, 9000);
             // The line after the unusable value is still read, so one bad value does not end the
             // load.
             EXPECT_TRUE(p.RemoteEnable);
         }},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Write(c.Body);
        // A new object per case, so nothing loaded by an earlier case can make a later one pass.
        TPlayerIni p;
        p.Read();
        EXPECT_TRUE(p.ReadSuccessful);
        c.Check(p);
    }
    // Unknown keys are not told; the one value that could not be used is, once.
    ASSERT_EQ(Told.size(), 1) << Told.join(QLatin1Char('\n')).toStdString();
    // The list of affected keys ends right after RemotePort, so the unknown keys of the same file
    // are not reported along with it.
    EXPECT_TRUE(Told[0].contains(QStringLiteral("cannot be used; these settings keep their defaults: RemotePort.")))
        << Told[0].toStdString();
}

TEST_F(PlayerIniFile, OneBadNumberCostsOnlyItsKeyAndIsNeverSavedAgain)
{
    // "-1e999" in the file and in its backup, as an earlier version left them.
    Write("  Threshold = -1e999\r\n  SearchDelay = 120\r\n");
    // With the same bad value in the backup, falling back to it could not help. The main file has
    // to load despite the bad key.
    ASSERT_TRUE(QFile::copy(File(), File() + QStringLiteral(".bak")));
    // Taken from an untouched object, so the test holds whatever the default is.
    const double threshold = TPlayerIni().Threshold;
    TPlayerIni p;
    p.Read();
    EXPECT_TRUE(p.ReadSuccessful);
    EXPECT_EQ(p.SearchDelay, 120);
    // -1e999 is far outside the range of a double, which ends near 1.8e308, and would convert to
    // minus infinity. The key keeps its default instead of taking that value.
    EXPECT_EQ(p.Threshold, threshold);
    ASSERT_EQ(Told.size(), 1) << Told.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Told[0].contains(QStringLiteral("keep their defaults: Threshold."))) << Told[0].toStdString();

    // Drops the message of the first read, so the last check of this test covers only the save and
    // the second read.
    Told.clear();
    ASSERT_TRUE(p.Save(true));
    // An infinite value written as text would bring the same message back at the next start.
    EXPECT_FALSE(Text().contains("INF")) << Text().constData();
    TPlayerIni back;
    back.Read();
    EXPECT_TRUE(back.ReadSuccessful);
    EXPECT_EQ(back.SearchDelay, 120);
    EXPECT_TRUE(Told.isEmpty()) << Told.join(QLatin1Char('\n')).toStdString();
}

// Zero reals and empty strings are normally left out of the file, and a key that is missing loads
// as its default. A value emptied by the user must therefore still be stored when its default is
// not empty. Otherwise the threshold would return as -65 and the separator list with its ten
// entries.
TEST_F(PlayerIniFile, EmptiedValuesStayEmptyAfterARestart)
{
    TPlayerIni p;
    p.RelaySilenceThreshold = 0;
    p.sStreamUrl.clear();
    p.ArtistSeparator.clear();
    ASSERT_TRUE(p.Save(true));
    // This object starts with the defaults, so the emptied values can only come from the file.
    TPlayerIni back;
    back.Read();
    EXPECT_TRUE(back.ReadSuccessful);
    EXPECT_EQ(back.RelaySilenceThreshold, 0.0);
    EXPECT_EQ(back.sStreamUrl, QString());
    EXPECT_TRUE(back.ArtistSeparator.isEmpty());
}

TEST_F(PlayerIniFile, SettingTheSelectionTimeOutClamps)
{
    TPlayerIni p;
    // Pairs of the value set and the value expected. A negative value does not become 0 but 750,
    // while 0 itself is kept, and anything above 30000 is cut to 30000.
    const int cases[][2] = {{-5, 750}, {-1, 750}, {0, 0}, {750, 750}, {30000, 30000}, {30001, 30000}, {45000, 30000}};
    for (const auto &c : cases) {
        // Goes through the Qt property by name, so the clamp has to sit in the property's setter
        // and not only in the file reader.
        p.setProperty("TrackListSelectTimeout", c[0]);
        EXPECT_EQ(p.GetTrackListSelectTimeout(), c[1]) << c[0];
    }
}

// True is the declared default and is not written, so a missing key means True and the constructor
// has to set that value. If the two defaults differed, a stored setting would change on reload.
TEST_F(PlayerIniFile, UseEdgeBrowserIsWrittenOnlyWhenFalse)
{
    TPlayerIni p;
    // ComponentToText gives the text form directly, so this check needs no file.
    EXPECT_FALSE(vc::ComponentToText(&p).contains("UseEdgeBrowser"));
    p.UseEdgeBrowser = false;
    EXPECT_TRUE(vc::ComponentToText(&p).contains("  UseEdgeBrowser = False\r\n"));
}

TEST_F(PlayerIniFile, EachObjectDrawsAnIdUntilTheStoredOneIsRead)
{
    QSet<int> ids;
    for (int i = 0; i < 8; ++i) {
        TPlayerIni p;
        EXPECT_GE(p.UID, 0);
        EXPECT_LE(p.UID, 99999);
        ids << p.UID;
    }
    // Shows only that the id is not a constant. With even draws from 100000 values, seven further
    // draws all equal to the first have a chance of 1 in 10^35, so this does not fail by accident.
    EXPECT_GT(ids.size(), 1);

    TPlayerIni first;
    first.UID = 4242;
    ASSERT_TRUE(first.Save());
    // Each new object draws an id of its own in its constructor, and Read has to replace it with
    // the stored one. Otherwise the installation would get a new id at every start.
    for (int i = 0; i < 3; ++i) {
        TPlayerIni again;
        again.Read();
        EXPECT_EQ(again.UID, 4242);
    }
}

TEST_F(PlayerIniFile, EverySecretIsProtectedInTheFileAndComesBackIntact)
{
    TPlayerIni p;
    p.sFTPPassword = QStringLiteral("ftp-S3cret");
    // The apostrophe is the string delimiter of the file format, so this value also tests that
    // quoting does not damage a secret.
    p.RemotePassword = QStringLiteral("remote-pw'quote");
    // Holds a character outside ASCII, so the value must keep its encoding through protection and
    // back.
    p.EmailPassword = QStringLiteral("mail-pässword");
    p.OpenWeatherMapApiKey = QStringLiteral("owm-0123456789abcdef");
    p.AccuWeatherApiKey = QStringLiteral("accu-fedcba9876543210");
    p.EmailServiceKey = QStringLiteral("mailsvc-13579bdf02468ace");
    // Secrets inside collection items take the same path as those of the settings object, so an
    // output and a remote user are added as well.
    TBroadcastOutput *o = p.BOutputs->Add();
    o->sServer = QStringLiteral("icecast.example.org:8000");
    o->sPassword = QStringLiteral("source-hackme");
    o->sAdminPassword = QStringLiteral("admin-hackme");
    TRemoteUser *u = p.RemoteUsers->Add();
    u->Username = QStringLiteral("dj");
    u->Password = QStringLiteral("user-pw");
    ASSERT_TRUE(p.Save());

    const QByteArray text = Text();
    const QByteArray bak = vctest::readFile(File() + QStringLiteral(".bak"));
    // OpenWeatherMapDefaultKey is not set by this test. It comes with every new object and is
    // written protected too.
    const QStringList plains = {p.sFTPPassword, p.RemotePassword, p.EmailPassword, p.OpenWeatherMapApiKey,
                                p.AccuWeatherApiKey, p.EmailServiceKey, p.OpenWeatherMapDefaultKey, o->sPassword, o->sAdminPassword, u->Password};
    for (const QString &s : plains) {
        // Neither the whole value nor a telling part of it.
        EXPECT_FALSE(text.contains(s.left(6).toUtf8())) << s.toStdString();
        // The backup is a second copy of every secret and must hide them as well. The first six
        // characters are enough to find a leak: "ftp-S3cret" is searched for as "ftp-S3".
        EXPECT_FALSE(bak.contains(s.left(6).toUtf8())) << s.toStdString();
    }
    // The indent is part of the search. Two spaces mark a key of the settings object and six a key
    // of a collection item, so "      Password = " does not match "  RemotePassword = ".
    for (const char *key : {"  sFTPPassword = ", "  RemotePassword = ", "  EmailPassword = ", "  OpenWeatherMapApiKey = ",
                            "  AccuWeatherApiKey = ", "  EmailServiceKey = ", "  OpenWeatherMapDefaultKey = ", "      sPassword = ", "      sAdminPassword = ",
                            "      Password = "}) {
        const int at = int(text.indexOf(key));
        // A key that was not written gives -1. Stopping here keeps that from being used as a
        // position in the next line.
        ASSERT_GE(at, 0) << key;
        EXPECT_TRUE(text.mid(at).contains("{vcsec1}")) << key;
    }

    // Reads with the data folder's own secret key, the one in use when the file was saved.
    TPlayerIni back;
    back.Read();
    EXPECT_TRUE(back.ReadSuccessful);
    EXPECT_EQ(back.sFTPPassword, p.sFTPPassword);
    EXPECT_EQ(back.RemotePassword, p.RemotePassword);
    EXPECT_EQ(back.EmailPassword, p.EmailPassword);
    EXPECT_EQ(back.OpenWeatherMapApiKey, p.OpenWeatherMapApiKey);
    EXPECT_EQ(back.AccuWeatherApiKey, p.AccuWeatherApiKey);
    EXPECT_EQ(back.EmailServiceKey, p.EmailServiceKey);
    EXPECT_EQ(back.OpenWeatherMapDefaultKey, p.OpenWeatherMapDefaultKey);
    // Checked first, because Items(0) needs an item to return.
    ASSERT_EQ(back.BOutputs->Count(), 1);
    EXPECT_EQ(back.BOutputs->Items(0)->sPassword, o->sPassword);
    EXPECT_EQ(back.BOutputs->Items(0)->sAdminPassword, o->sAdminPassword);
    ASSERT_EQ(back.RemoteUsers->Count(), 1);
    EXPECT_EQ(back.RemoteUsers->Items(0)->Password, u->Password);
    // Covers the save and the second read: neither of them showed a message.
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(PlayerIniFile, ClearSecretsOfAnOlderFileAreReadOnceAndSavedProtected)
{
    // The values stand here as plain quoted text without the "{vcsec1}" mark, and the reader has
    // to accept that form as well.
    Write("  sFTPPassword = 'old-ftp'\r\n  RemotePassword = 'old-remote'\r\n  EmailPassword = 'old-mail'\r\n"
          "  OpenWeatherMapApiKey = 'old-owm'\r\n  AccuWeatherApiKey = 'old-accu'\r\n  SearchDelay = 77\r\n");
    TPlayerIni p;
    // This call also writes: finding clear secrets makes it save the file again, with no Save in
    // the test.
    p.Read();
    EXPECT_TRUE(p.ReadSuccessful);
    EXPECT_EQ(p.sFTPPassword, QStringLiteral("old-ftp"));
    EXPECT_EQ(p.RemotePassword, QStringLiteral("old-remote"));
    EXPECT_EQ(p.EmailPassword, QStringLiteral("old-mail"));
    EXPECT_EQ(p.OpenWeatherMapApiKey, QStringLiteral("old-owm"));
    EXPECT_EQ(p.AccuWeatherApiKey, QStringLiteral("old-accu"));
    // Saved again at once, protected, the file and its backup.
    for (const QByteArray &t : {Text(), vctest::readFile(File() + QStringLiteral(".bak"))}) {
        // All five old values begin with "old-", so one search covers them.
        EXPECT_FALSE(t.contains("old-")) << t.constData();
        // The rewrite keeps ordinary settings and leaves them readable.
        EXPECT_TRUE(t.contains("  SearchDelay = 77\r\n"));
    }
    // The first read took clear text. This one has to get the same values back from their
    // protected form.
    TPlayerIni again;
    again.Read();
    EXPECT_EQ(again.EmailPassword, QStringLiteral("old-mail"));
    EXPECT_EQ(again.AccuWeatherApiKey, QStringLiteral("old-accu"));
}

TEST_F(PlayerIniFile, DamagedFileLoadsTheBackupAndTellsTheUser)
{
    TPlayerIni good;
    good.SearchDelay = 456;
    // Writes the file and its backup. Only the file is damaged below, so the backup still holds
    // the good state.
    ASSERT_TRUE(good.Save());
    // A save cut short by a crash of an older version: half a file.
    const QByteArray whole = Text();
    // Half of the text lacks the closing "end", which is how the reader can tell that the file is
    // incomplete.
    ASSERT_TRUE(vctest::writeFile(File(), whole.left(whole.size() / 2)));
    TPlayerIni p;
    p.Read();
    EXPECT_TRUE(p.ReadSuccessful);
    // The default is 300, so 456 can only have come from the backup.
    EXPECT_EQ(p.SearchDelay, 456);
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Error|16|The settings file ") + File())) << Told[0].toStdString();
    EXPECT_EQ(Text(), whole); // the good copy is back in place
}

TEST_F(PlayerIniFile, UnreadableFileWithoutBackupIsKeptAndNeverSavedOver)
{
    // The string has no closing quote, so the file as a whole cannot be parsed. That differs from
    // a single unusable value, which costs only its key. Write makes no backup, so there is
    // nothing to fall back to.
    Write("  SearchDelay = 'unterminated\r\n");
    // Kept to show at the end that not a byte of the file was changed.
    const QByteArray damaged = Text();
    TPlayerIni p;
    p.Read();
    EXPECT_FALSE(p.ReadSuccessful);
    EXPECT_FALSE(p.ReadErrorText.isEmpty());
    EXPECT_EQ(p.ReadErrorLogText(),
              QStringLiteral("Unable to load player settings: %1. Please restart Vellacast.").arg(p.ReadErrorText));
    // The object stays usable with its defaults. Saving them would replace the user's real
    // settings, which is why Save refuses after a failed read.
    EXPECT_EQ(p.SearchDelay, 300);
    // Only the messages of the two saves below are of interest, not that of the failed read.
    Told.clear();

    // The watchdog's silent save says nothing; a save the user asked for says why.
    EXPECT_FALSE(p.Save(true));
    EXPECT_TRUE(Told.isEmpty());
    EXPECT_FALSE(p.Save());
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Error|16|Error saving file (player.ini): ")));
    EXPECT_TRUE(Told[0].endsWith(QLatin1Char('.')));
    // Neither refused save touched the file, so its content can still be repaired by hand.
    EXPECT_EQ(Text(), damaged);
}

TEST_F(PlayerIniFile, SaveErrorIsShownWithTheFileName)
{
    ASSERT_TRUE(QDir().mkpath(File())); // a folder where the file should be
    // Never read, so the save is not refused because of a failed load. The error comes from
    // creating the file.
    TPlayerIni p;
    EXPECT_FALSE(p.Save());
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Error|16|Error saving file (player.ini): Cannot create file")))
        << Told[0].toStdString();
}

TEST_F(PlayerIniFile, DataFolderNamesFollowTheSettings)
{
    TPlayerIni p;
    // Registers a pointer to a local object, which the folder functions then use. It has to be
    // cleared before this object goes out of scope.
    vc::SetPlayerSettingsObject(&p);
    // The stored default is "\Report\". The function drops the backslashes around the name and
    // puts it under the data folder.
    EXPECT_EQ(GetReportFolder(), D + QStringLiteral("Report"));
    EXPECT_EQ(GetVoiceTracksFolder(), D + QStringLiteral("VoiceTracks"));
    EXPECT_EQ(GetXMLExportFileName(), D + QStringLiteral("nowplaying.txt"));
    // The number becomes part of the file name: 3 gives "artwork_recent_3.jpg".
    EXPECT_EQ(GetRecentArtworkExportFileName(3), D + QStringLiteral("Temp/artwork_recent_3.jpg"));
    // The checks above are not fatal, so this line is reached even when one fails. An ASSERT there
    // could return early and leave the pointer to a destroyed object in place.
    vc::SetPlayerSettingsObject(nullptr);
}

} // namespace
