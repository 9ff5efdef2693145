// The hour time-stretch on a real main playback (manual clock): the playing item is a real
// file started at a chosen station time; the coming items carry loaded durations that
// place their expected starts. The debug log is read back from its file.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vctest::Rate;

constexpr double MixSec = 1.0; // the music type's overlap with the next item
constexpr double GapSec = 0.02;
constexpr int PlayingMs = 5000;

// Seconds of the day of a clock time, past midnight with ANextDay.
double At(int h, int m, int s, bool ANextDay = false) { return (ANextDay ? 86400 : 0) + h * 3600 + m * 60 + s; }

struct TComing
{
    double Start; // wanted start, seconds of the day
    bool Advert = false;
};

class TimeStretch : public vctest::PlayoutFixture
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void ConfigurePlayback() override
    {
        ASSERT_NE(PlayerIni(), nullptr);
        Settings.Types = &Types;
        TPlFileType *ad = Types.Add();
        ad->Name = QStringLiteral("Advertisement");
        ad->MusicTrack = false;
        ad->IsMix = true;
        ad->Mix = float(MixSec);
        ad->FileTypeFolders = Dir.filePath(QStringLiteral("ads"));
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("ads")));
        Types.GetItem(1)->MusicTrack = true;
        Pb->SetPlayerSettings(&Player);
        Prof.TimeStretch = true;
        SetProfile(&Prof);
        PlayerIni()->MainPlayerDebugLog = true;
        QFile::remove(LogFile());
        Pc = std::make_unique<TPlaybackControl>();
        Pc->SetMainPlayback(Pb.get());
    }
    void TearDown() override
    {
        Pc.reset();
        SetProfile(nullptr);
        PlayerIni()->MainPlayerDebugLog = false;
        QLocale::setDefault(KeptLocale);
        vctest::PlayoutFixture::TearDown();
    }
    static QString LogFile() { return GetDataFolder() + QStringLiteral("Log/mainplayer.log"); }
    // The log's lines without their time prefix; ends the controller so that every line
    // is written.
    QStringList LogLines()
    {
        Pc.reset();
        QFile f(LogFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(f.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QStringList r;
        for (QString l : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype close = l.indexOf(QStringLiteral("] "));
            EXPECT_TRUE(l.startsWith(u'[') && close > 0) << l.toStdString();
            r << l.mid(close + 2);
        }
        return r;
    }
    // Item with loaded information over the real file AFile.
    TPlaylistItem *Item(const QString &AFile, double ASec)
    {
        TPlaylistItem *it = Pl.AddTrack(AFile, TPlaylistAddParams());
        it->T.Duration = int32_t(std::lround(ASec * 1000));
        it->InfoLoaded = true;
        return it;
    }
    // A playing item that started so that the item after it begins at AComing[0], and the
    // coming items, each lasting up to the next one's start.
    void Arrange(const std::vector<TComing> &AComing)
    {
        const QString song = Track(QStringLiteral("song.wav"), 1, 300);
        const QString advert = Dir.filePath(QStringLiteral("ads/spot.wav"));
        ASSERT_TRUE(vctest::WriteWav(advert, Rate, 500));
        Item(Track(QStringLiteral("playing.wav"), PlayingMs / 1000.0, 440), PlayingMs / 1000.0);
        for (size_t i = 0; i < AComing.size(); ++i) {
            const double len = i + 1 < AComing.size() ? AComing[i + 1].Start - AComing[i].Start + MixSec - GapSec : 200;
            Item(AComing[i].Advert ? advert : song, len);
        }
        const double begin = AComing.empty() ? At(14, 50, 0) : AComing[0].Start - (PlayingMs / 1000.0 - MixSec + GapSec);
        Frames = int64_t(std::llround(begin * Rate));
        // The controller re-plans the hour at each start by itself; the cases ask for it
        // themselves, from the times as they stand before any change.
        Prof.TimeStretch = false;
        Start();
        Run(Rate / 5);
        Prof.TimeStretch = true;
        ASSERT_EQ(Pl.CurrentTrack(), Pl.GetPlaylistItem(0));
        ASSERT_EQ(Pb->PlaybackState(), TPlaybackState::psPlay);
        ASSERT_EQ(Pl.InfoLoadState(), TPlaylistInfoLoadState::lsDone);
    }
    // Stops playout and empties the playlist for the next case, with a new controller and
    // no log file.
    void Reset()
    {
        Pb->Stop(0);
        Run(Rate / 10);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Pl.SetInfoLoadStateDone(true);
        Starts.clear();
        QFile::remove(LogFile());
        Pc = std::make_unique<TPlaybackControl>();
        Pc->SetMainPlayback(Pb.get());
    }
    double Sec(int i) const { return Pl.GetPlaylistItem(i)->StartTime * 86400; }
    double Pct(int i) const { return Pl.GetPlaylistItem(i)->TimeStretchPercent; }
    std::vector<double> Percentages() const
    {
        std::vector<double> r;
        for (int i = 0; i < Pl.Count(); ++i)
            r.push_back(Pct(i));
        return r;
    }
    std::vector<double> StartTimes() const
    {
        std::vector<double> r;
        for (int i = 0; i < Pl.Count(); ++i)
            r.push_back(Sec(i));
        return r;
    }

    QLocale KeptLocale; // the default locale before the test
    TTestSettings Settings;
    TPlayerSettings Player;
    TProfileStd Prof;
    std::unique_ptr<TPlaybackControl> Pc;
};

QString Pc2(double P) { return QString::asprintf("%.2f%%", P); }

const QString Init = QStringLiteral("TimeStretch: init");

} // namespace

// The worked examples: the expected change from the times the playback computed, the
// items it is written into, where the moved item starts afterwards, and the log lines.
TEST_F(TimeStretch, ChangesTheRestOfTheHourSoThatTheNextHourStartsOnTime)
{
    struct Case
    {
        const char *name;
        std::vector<TComing> coming; // the items after the playing one
        const char *want;            // the logged change
        bool applied = true;
        bool moveNext = true;   // the next hour's first item moves (else the hour's last)
        bool nextDay = false;
        const char *locale = "C";
    };
    const Case cases[] = {
        {"the next hour's first item is nearer", {{At(14, 53, 0)}, {At(14, 57, 0)}, {At(15, 0, 10)}}, "2.09%"},
        {"an advertisement keeps its time",
         {{At(14, 53, 0)}, {At(14, 56, 0), true}, {At(14, 57, 0)}, {At(15, 0, 10)}},
         "2.43%"},
        {"the hour's last item is nearer and moves into the next hour",
         {{At(14, 53, 0)}, {At(14, 59, 50)}, {At(15, 3, 0)}},
         "-2.68%",
         true,
         false},
        {"out of range", {{At(14, 53, 0)}, {At(14, 59, 30)}, {At(15, 2, 40)}}, "-7.95%", false, false},
        {"the last hour of the day",
         {{At(23, 53, 0)}, {At(23, 57, 0)}, {At(0, 0, 10, true)}},
         "2.09%",
         true,
         true,
         true},
        {"a decimal comma locale", {{At(14, 53, 0)}, {At(14, 57, 0)}, {At(15, 0, 10)}}, "2.09%", true, true, false, "de_DE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        ASSERT_NO_FATAL_FAILURE(Arrange(c.coming));
        const int first = 1, next = Pl.Count() - 1, last = next - 1;

        // The change the times ask for, from the start times before the run.
        const double e = std::floor(Sec(0) / 3600) * 3600 + 3600;
        double fixed = 0;
        for (int i = first; i <= last; ++i)
            if (c.coming[size_t(i - 1)].Advert)
                fixed += Sec(i + 1) - Sec(i);
        const double u = Sec(next) - e - 1, t = e - Sec(last) + 1;
        const double p = (std::fabs(t) > std::fabs(u) ? u / (Sec(next) - Sec(first) - fixed)
                                                      : -t / (Sec(last) - Sec(first) - fixed)) *
                         100;
        EXPECT_EQ(std::fabs(t) > std::fabs(u), c.moveNext);
        ASSERT_EQ(Pc2(p), QString::fromLatin1(c.want));
        const std::vector<double> before = StartTimes();

        Pc->UpdateTimeStretch();

        if (!c.applied) {
            EXPECT_EQ(Percentages(), std::vector<double>(size_t(Pl.Count()), 0.0));
            for (int i = 0; i < Pl.Count(); ++i)
                EXPECT_NEAR(Sec(i), before[size_t(i)], 1e-3) << i;
            EXPECT_EQ(LogLines(), QStringList({Init, QStringLiteral("TimeStretch skipped: speed change (%1) is out of range")
                                                          .arg(QString::fromLatin1(c.want))}));
            continue;
        }
        for (int i = 0; i < Pl.Count(); ++i) {
            const bool stretched = i >= first && i <= (c.moveNext ? last : last - 1) && !c.coming[size_t(i - 1)].Advert;
            EXPECT_NEAR(Pct(i), stretched ? p : 0.0, 1e-6) << i;
        }
        // The moved item starts one second past the hour, and the start times left are
        // those of the percentages left.
        EXPECT_NEAR(Sec(c.moveNext ? next : last), e + 1, 0.01);
        const std::vector<double> after = StartTimes();
        Pb->UpdateStartTime(nullptr, -1, false);
        for (int i = 0; i < Pl.Count(); ++i)
            EXPECT_NEAR(after[size_t(i)], Sec(i), 1e-3) << i;
        EXPECT_GE(e, c.nextDay ? 86400 : 0);
        EXPECT_EQ(LogLines(), QStringList({Init, QStringLiteral("TimeStretch: speed change applied (%1)")
                                                     .arg(QString::fromLatin1(c.want))}));
    }
}

// Reasons not to stretch: each ends with its line and leaves every percentage at 0.
TEST_F(TimeStretch, SkipsWithTheReasonLogged)
{
    struct Case
    {
        const char *name;
        std::vector<TComing> coming;
        const char *line;
        enum { None, Shuffle, Loading, ShortWindow } setup = None;
    };
    const std::vector<TComing> hour = {{At(14, 53, 0)}, {At(14, 57, 0)}, {At(15, 0, 10)}};
    const Case cases[] = {
        {"the playing item is the last", {}, "TimeStretch skipped: last track"},
        {"shuffle", hour, "TimeStretch skipped: not playing or playlist is in shuffle mode",
         Case::Shuffle},
        {"track information still loading", hour, "TimeStretch skipped: track info not loaded",
         Case::Loading},
        {"no item of the next hour", {{At(14, 53, 0)}, {At(14, 54, 0)}}, "TimeStretch skipped: hour start/end is not valid"},
        {"the next item is already in the next hour", {{At(15, 0, 30)}, {At(15, 4, 0)}},
         "TimeStretch skipped: hour start/end is not valid"},
        {"the next hour's first item has no start time", hour, "TimeStretch skipped: start time is not calculated",
         Case::ShortWindow},
        // Every item up to the one that would move has a fixed length: nothing to divide by.
        {"only advertisements", {{At(14, 53, 0), true}, {At(14, 57, 0), true}, {At(15, 0, 10)}},
         "TimeStretch skipped: no stretchable items"},
    };
    const int keepCount = Player.CountStartTimeFor;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Pb->Options().SetShuffle(false);
        Player.CountStartTimeFor = keepCount;
        ASSERT_NO_FATAL_FAILURE(Arrange(c.coming));
        if (c.setup == Case::Shuffle)
            Pb->Options().SetShuffle(true);
        else if (c.setup == Case::Loading)
            Pl.SetInfoLoadStateNeedUpdate(false);
        else if (c.setup == Case::ShortWindow)
            Player.CountStartTimeFor = 2;
        Pb->UpdateStartTime(nullptr, -1, false);
        const std::vector<double> before = StartTimes();
        Pc->UpdateTimeStretch();
        EXPECT_EQ(Percentages(), std::vector<double>(size_t(Pl.Count()), 0.0));
        for (int i = 0; i < Pl.Count(); ++i)
            EXPECT_NEAR(Sec(i), before[size_t(i)], 1e-3) << i;
        EXPECT_EQ(LogLines(), QStringList({Init, QString::fromLatin1(c.line)}));
    }
}

// Switching the option off while a change is applied removes it at the next start; later
// runs do nothing at all.
TEST_F(TimeStretch, SwitchedOffRemovesAnAppliedChangeOnce)
{
    ASSERT_NO_FATAL_FAILURE(Arrange({{At(14, 53, 0)}, {At(14, 57, 0)}, {At(15, 0, 10)}}));
    Pc->UpdateTimeStretch();
    ASSERT_NE(Pct(1), 0.0);
    Prof.TimeStretch = false;
    Pc->UpdateTimeStretch();
    EXPECT_EQ(Percentages(), std::vector<double>(size_t(Pl.Count()), 0.0));
    EXPECT_NEAR(Sec(3), At(15, 0, 10), 0.01); // back to the unstretched times
    Pl.GetPlaylistItem(1)->TimeStretchPercent = 1; // not from this controller: left alone
    Pc->UpdateTimeStretch();
    EXPECT_EQ(Pct(1), 1.0);
    EXPECT_EQ(LogLines(), QStringList({Init, QStringLiteral("TimeStretch: speed change applied (2.09%)"), Init,
                                       QStringLiteral("TimeStretch skipped: not playing or playlist is in shuffle mode")}));
}

// With the option off nothing runs; with the debug log off the change is made but no file
// is created.
TEST_F(TimeStretch, LogFileOnlyWithTheDebugOption)
{
    ASSERT_NO_FATAL_FAILURE(Arrange({{At(14, 53, 0)}, {At(14, 57, 0)}, {At(15, 0, 10)}}));
    Prof.TimeStretch = false;
    Pc->UpdateTimeStretch();
    EXPECT_FALSE(QFile::exists(LogFile()));
    Prof.TimeStretch = true;
    PlayerIni()->MainPlayerDebugLog = false;
    Pc->UpdateTimeStretch();
    EXPECT_EQ(Pc2(Pct(1)), QStringLiteral("2.09%"));
    Pc.reset();
    EXPECT_FALSE(QFile::exists(LogFile()));
}

// Item lengths: up to the next playable item's start, skipping what does not play; the
// last item's own duration.
TEST_F(TimeStretch, ItemLengthAndFixedItems)
{
    ASSERT_NO_FATAL_FAILURE(Arrange({{At(14, 53, 0)}, {At(14, 56, 0), true}, {At(14, 57, 0)}}));
    Pl.AddTrack(QStringLiteral("note.comment"), TPlaylistAddParams());
    Pb->UpdateStartTime(nullptr, -1, false);
    EXPECT_NEAR(Pc->GetItemLengthSec(1), 180, 1e-3);
    EXPECT_NEAR(Pc->GetItemLengthSec(2), 60, 1e-3);
    EXPECT_NEAR(Pc->GetItemLengthSec(3), 200, 1e-3); // nothing playable follows
    EXPECT_FALSE(Pc->IsFixedLengthItem(Pl.GetPlaylistItem(4))); // a comment does not play
    TPlaylistItem *tts = Pl.AddTrack(QStringLiteral("tts=The news"), TPlaylistAddParams());
    ASSERT_TRUE(tts->Playable());
    EXPECT_TRUE(Pc->IsFixedLengthItem(tts)); // generated, without a file of its own
    EXPECT_FALSE(Pc->IsFixedLengthItem(Pl.GetPlaylistItem(1)));
    EXPECT_TRUE(Pc->IsFixedLengthItem(Pl.GetPlaylistItem(2)));
}
