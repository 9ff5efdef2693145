// A track's caption and the cue points found in the silence of a file made here.
#include "audio/scanner_trackscan.h"
#include "fadecraft/fc_trackset.h"
#include "testsupport/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vc::fadecraft;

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
    FindSilenceCues(e, TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd);
    EXPECT_NEAR(e.CueIn, 1000, 30);
    EXPECT_NEAR(e.CueOut, 4000, 30);

    TPlaylistEntry given;
    given.Filename = f;
    given.CueIn = 200;
    FindSilenceCues(given, TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd);
    EXPECT_EQ(given.CueIn, 200) << "a cue-in of the track stays";
    EXPECT_NEAR(given.CueOut, 4000, 30);

    TPlaylistEntry bad;
    bad.Filename = dir.filePath(QStringLiteral("missing.wav"));
    FindSilenceCues(bad, TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd);
    EXPECT_EQ(bad.CueIn, -1);
    EXPECT_EQ(bad.CueOut, -1);
}

} // namespace
