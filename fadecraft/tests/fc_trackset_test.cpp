// A track's caption and the cue points found in the silence of a file made here.
#include "audio/scanner_trackscan.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "fadecraft/fc_trackset.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vc::fadecraft;

// The expected strings pin the format. The artist's brackets stay even when empty, a title's own
// leading space is kept, each ampersand is doubled, and when title and artist are both blank the
// file's base name is used without the outer spaces.
TEST(FadecraftTrackSet, Captions)
{
    struct Case { QString title, artist, file, want; };
    const std::vector<Case> cases = {
        {"Song", "Band", "/m/x.mp3", " Song (Band) "},
        {" Song", "", "/m/x.mp3", "  Song () "},
        {"  ", " ", "/m/Rock & Roll.flac", "Rock && Roll"},
        {"A&B", "C", "/m/x.mp3", " A&&B (C) "},
    };
    for (const Case &c : cases) {
        TPlaylistEntry e;
        e.Title = c.title;
        e.Artist = c.artist;
        e.Filename = c.file;
        EXPECT_EQ(TrackCaption(e), c.want) << c.want.toStdString();
    }
}

TEST(FadecraftTrackSet, SilenceAtBothEndsGivesTheMissingCues)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("t.wav"));
    // 1 s silence, 3 s tone, 2 s silence.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=3:sample_rate=44100", "-af",
                                  "volume=0.5,adelay=1000|1000,apad=pad_dur=2", "-ac", "2", f}),
              0);
    TPlaylistEntry e;
    e.Filename = f;
    // Both cues start out unset. The start should land where the silence ends, at 1000 ms, and the
    // end where the tone stops, at 1000 + 3000 = 4000 ms, with 30 ms of leeway for the detection.
    FindSilenceCues(e, TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd);
    EXPECT_NEAR(e.CueIn, 1000, 30);
    EXPECT_NEAR(e.CueOut, 4000, 30);

    TPlaylistEntry given;
    given.Filename = f;
    given.CueIn = 200;
    // The end is still measured here, although the start was given.
    FindSilenceCues(given, TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd);
    EXPECT_EQ(given.CueIn, 200) << "a cue-in of the track stays";
    EXPECT_NEAR(given.CueOut, 4000, 30);

    TPlaylistEntry bad;
    bad.Filename = dir.filePath(QStringLiteral("missing.wav"));
    // A file that cannot be read leaves both cues at -1, the unset value.
    FindSilenceCues(bad, TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd);
    EXPECT_EQ(bad.CueIn, -1);
    EXPECT_EQ(bad.CueOut, -1);
}

class FadecraftSet : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    void SetUp() override
    {
        // The settings module of this test process, on a data folder of its own.
        if (!PlayerIni()) {
            // Static, because the settings module starts once per process and its folders must
            // outlive the fixture of the first test.
            static QTemporaryDir home;
            // Set before StartSettingsModule, so the module starts with this folder in its
            // environment.
            qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
            static QTemporaryDir prog;
            vc::StartSettingsModule(prog.filePath(QStringLiteral("Fadecraft")), {});
        }
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        TDatabaseParams p;
        p.UsrDir = Dir.path() + QLatin1Char('/');
        p.DBPath = Dir.filePath(QStringLiteral("tracks.db"));
        SystemIni()->AdditionalInfoStorage = TAddInfoStorageType::aiSQLite;
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    }
    void TearDown() override
    {
        // Runs before the member Dir is destroyed, so the database is closed by the time its
        // folder is removed.
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
    }
    // Makes a two-second tone, shaped by the filter and tagged. EXPECT is used because ASSERT
    // needs a function returning void, so the path comes back even when ffmpeg fails.
    QString Audio(const char *AName, const char *ATitle, const char *AFilter)
    {
        const QString f = Dir.filePath(QString::fromLatin1(AName));
        EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                     {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=2", "-af", AFilter, "-ac", "2",
                                      "-metadata", QString::fromLatin1(ATitle), "-metadata", "artist=The Band", f}),
                  0);
        return f;
    }
};

TEST_F(FadecraftSet, ReadFilesLoadsTracksFromTheirTagsAndParameters)
{
    // The padding puts the end of the sound at 2000 ms in the first file, and the delay puts the
    // start at 500 ms in the second.
    const QString a = Audio("a.flac", "title=First & Last", "volume=0.5,apad=pad_dur=1");
    const QString b = Audio("b.flac", "title=Second", "adelay=500|500");
    const QString c = Audio("c.flac", "title=Third", "volume=0.5");
    // The window ignores its messages, so the test polls Readers.Reading() to learn when the
    // reading is done.
    TTrackSet set(AllocateLocalHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }));
    QString err;
    EXPECT_FALSE(set.ReadFiles({a, b}, {"-handle=abc"}, err));
    EXPECT_EQ(err, QStringLiteral("Unable to connect to player instance."));
    EXPECT_EQ(set.Count, 0) << "nothing loaded";

    ASSERT_TRUE(set.ReadFiles({a, b, c}, {"-handle=42", "-defmx=1500", "-lv0=-250", "-ci2=100"}, err))
        << err.toStdString();
    EXPECT_EQ(set.PlayerWnd, 42u);
    EXPECT_EQ(set.Count, 3);
    EXPECT_EQ(set.Captions[0], QStringLiteral(" First && Last (The Band) "));
    // The key -lv0=-250 is in hundredths, hence -2.5. The digit in a key counts tracks from zero,
    // so -ci2 reaches the third track, while -defmx has no digit and serves as a default.
    EXPECT_DOUBLE_EQ(set.Tracks[0].T.Level, -2.5);
    EXPECT_EQ(set.Tracks[0].T.MixPoint, 1500);
    EXPECT_EQ(set.Tracks[0].ST.MixPoint, -1) << "the edited copy is the track's own data";
    EXPECT_NEAR(set.Tracks[0].T.CueOut, 2000, 30) << "the trailing silence is cut";
    EXPECT_NEAR(set.Tracks[1].T.CueIn, 500, 30) << "the leading silence is cut";
    EXPECT_EQ(set.Tracks[2].T.CueIn, 100);
    EXPECT_TRUE(vctest::waitUntil([&] { return !set.Readers.Reading(); }, 60000));

    // A reply without a handle keeps the player; two files make a two-track set.
    ASSERT_TRUE(set.ReadFiles({b, c}, {"-fi1=300"}, err));
    EXPECT_EQ(set.PlayerWnd, 42u);
    EXPECT_EQ(set.Count, 2);
    EXPECT_EQ(set.Tracks[1].T.FadeIn, 300);
    EXPECT_EQ(set.Tracks[2].T.Filename, QString()) << "the third slot is empty";
    EXPECT_DOUBLE_EQ(set.Tracks[0].TagLevel, 0.0) << "no level key: the tag level stays";
    // Ends the background reading before the fixture deletes the audio files.
    set.Readers.Stop(5000);
}

} // namespace
