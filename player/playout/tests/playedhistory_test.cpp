#include "core/datafolder.h"
#include "core/settingsstore.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playedhistory.h"
#include "core/startuplog.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using playouttest::Played;

class PlayedHistory : public playouttest::DataFolderTest
{
protected:
    QStringList Startup;
    void SetUp() override
    {
        DataFolderTest::SetUp();
        playouttest::ClearHistory(PlayedTracks());
        SetStartupLogWriter([this](const QString &S) { Startup << S; });
        SetPlayedHistoryOnAir({});
    }
    void TearDown() override
    {
        SetStartupLogWriter({});
        SetPlayedHistoryOnAir({});
        playouttest::ClearHistory(PlayedTracks());
    }
    static void Add(std::unique_ptr<TPlayedTrack> pt)
    {
        std::unique_lock lock(PlayedTracks().FTracksCS);
        PlayedTracks().FTracks.push_back(std::move(pt));
    }
    static size_t Count()
    {
        std::shared_lock lock(PlayedTracks().FTracksCS);
        return PlayedTracks().FTracks.size();
    }
    static TDateTime Now() { return vc::ToTDateTime(NowInTimeZone()); }
};

TEST_F(PlayedHistory, FileHasTheStoredLinesNewestFirst)
{
    auto a = Played(QStringLiteral("Artist"), QStringLiteral("Song"), 46000.5, QStringLiteral("/m/a.mp3"),
                    QStringLiteral("Album"));
    a->Title = QStringLiteral("Cast");
    a->TitleSent = true;
    a->T.Duration = 180000;
    Add(std::move(a));
    Add(Played({}, {}, 0)); // empty strings and TS 0 are left out; TitleSent and Duration never
    SavePlayedTracks();
    const QByteArray expected = "object TPlayedTracksStorage\r\n"
                                "  C = <\r\n"
                                "    item\r\n"
                                "      Artist = 'Artist'\r\n"
                                "      Title = 'Song'\r\n"
                                "      Album = 'Album'\r\n"
                                "      CastTitle = 'Cast'\r\n"
                                "      PlaylistTitle = 'Song'\r\n"
                                "      Filename = '/m/a.mp3'\r\n"
                                "      TitleSent = True\r\n"
                                "      TS = 46000.5\r\n"
                                "      Duration = 180000\r\n"
                                "    end\r\n"
                                "    item\r\n"
                                "      TitleSent = False\r\n"
                                "      Duration = 0\r\n"
                                "    end>\r\n"
                                "end\r\n";
    // Every line as written; the day number as a number (its digits are the store's).
    const QList<QByteArray> got = vctest::readFile(GetPlayedTracksFileName()).split('\n');
    const QList<QByteArray> want = expected.split('\n');
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        if (want[i].trimmed().startsWith("TS = ")) {
            EXPECT_TRUE(got[i].startsWith("      TS = ")) << got[i].toStdString();
            EXPECT_DOUBLE_EQ(got[i].mid(11).trimmed().toDouble(), 46000.5);
        } else {
            EXPECT_EQ(got[i].toStdString(), want[i].toStdString());
        }
    }

    playouttest::ClearHistory(PlayedTracks());
    SavePlayedTracks();
    EXPECT_EQ(vctest::readFile(GetPlayedTracksFileName()), QByteArray("object TPlayedTracksStorage\r\n  C = <>\r\nend\r\n"));
    LoadPlayedTracks();
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(Startup, (QStringList{QStringLiteral("PlayedLst"), QStringLiteral("PlayedLst - 0")}));
}

TEST_F(PlayedHistory, RoundTripKeepsTextAndDropsUntimedAndOldEntries)
{
    const TDateTime now = Now();
    auto a = Played(QStringLiteral("Sigur Rós"), QStringLiteral("Ágætis byrjun ‘quoted’"), now - 1.0 / 24,
                    QStringLiteral("/music/ÄÖ it's.flac"), QStringLiteral("Ágætis"));
    a->TitleSent = true;
    a->T.Duration = 1234;
    Add(std::move(a));
    Add(Played(QStringLiteral("Untimed"), QStringLiteral("x"), 0));
    Add(Played(QStringLiteral("Old"), QStringLiteral("y"), now - 15));
    Add(Played(QStringLiteral("Recent"), QStringLiteral("z"), now - 2));
    SavePlayedTracks();
    playouttest::ClearHistory(PlayedTracks());
    LoadPlayedTracks();
    std::shared_lock lock(PlayedTracks().FTracksCS);
    const auto &l = PlayedTracks().FTracks;
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0]->T.Artist, QStringLiteral("Sigur Rós"));
    EXPECT_EQ(l[0]->T.Title, QStringLiteral("Ágætis byrjun ‘quoted’"));
    EXPECT_EQ(l[0]->T.Filename, QStringLiteral("/music/ÄÖ it's.flac"));
    EXPECT_EQ(l[0]->T.Album, QStringLiteral("Ágætis"));
    EXPECT_TRUE(l[0]->TitleSent);
    EXPECT_EQ(l[0]->T.Duration, 1234);
    EXPECT_NEAR(l[0]->TS, now - 1.0 / 24, 1e-9);
    EXPECT_EQ(l[0]->ArtworkID, 0);
    EXPECT_EQ(l[1]->T.Artist, QStringLiteral("Recent"));
    EXPECT_EQ(Startup.last(), QStringLiteral("PlayedLst - 2"));
}

TEST_F(PlayedHistory, LoadsFourteenDaysToTheDayAndAtMost10001Entries)
{
    const TDateTime now = Now();
    for (int i = 0; i < 10002; ++i)
        Add(Played(QStringLiteral("A%1").arg(i), QStringLiteral("t"), now - 0.001));
    SavePlayedTracks();
    playouttest::ClearHistory(PlayedTracks());
    LoadPlayedTracks();
    EXPECT_EQ(Count(), 10001u);
    std::shared_lock lock(PlayedTracks().FTracksCS);
    EXPECT_EQ(PlayedTracks().FTracks.back()->T.Artist, QStringLiteral("A10000"));
    lock.unlock();

    // 14 days exactly is still in; a moment more is not
    playouttest::ClearHistory(PlayedTracks());
    const TDateTime at = 46000.25;
    Add(Played(QStringLiteral("edge"), QStringLiteral("t"), at - 14.0));
    Add(Played(QStringLiteral("older"), QStringLiteral("t"), at - 14.0 - 1.0 / 86400000));
    SavePlayedTracks();
    playouttest::ClearHistory(PlayedTracks());
    LoadPlayedTracksAt(at);
    std::shared_lock lock2(PlayedTracks().FTracksCS);
    ASSERT_EQ(PlayedTracks().FTracks.size(), 1u);
    EXPECT_EQ(PlayedTracks().FTracks[0]->T.Artist, QStringLiteral("edge"));
}

TEST_F(PlayedHistory, FailedWriteKeepsThePreviousFile)
{
    const TDateTime now = Now();
    Add(Played(QStringLiteral("kept"), QStringLiteral("t"), now));
    SavePlayedTracks();
    const QByteArray before = vctest::readFile(GetPlayedTracksFileName());
    ASSERT_FALSE(before.isEmpty());
    for (int i = 0; i < 2000; ++i)
        Add(Played(QStringLiteral("a rather long artist name %1").arg(i), QStringLiteral("t"), now));
    // A file-size limit makes the write fail part-way (file permissions do not stop root).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SavePlayedTracks();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(vctest::readFile(GetPlayedTracksFileName()), before);
}

TEST_F(PlayedHistory, DamagedFileIsNeverSavedOver)
{
    const QString fn = GetPlayedTracksFileName();
    QDir().mkpath(QFileInfo(fn).absolutePath());
    ASSERT_TRUE(vctest::writeFile(fn, "object TPlayedTracksStorage\r\n  C = <\r\n    item\r\n      Artist = 'unterminated\r\n"));
    const QByteArray damaged = vctest::readFile(fn);
    LoadPlayedTracks();
    EXPECT_EQ(Count(), 0u);
    Add(Played(QStringLiteral("new"), QStringLiteral("t"), Now()));
    SavePlayedTracks();
    EXPECT_EQ(vctest::readFile(fn).toStdString(), damaged.toStdString());

    // with a backup, the backup's entries come back and the damaged file is kept aside
    playouttest::ClearHistory(PlayedTracks());
    QFile::remove(fn);
    Add(Played(QStringLiteral("from backup"), QStringLiteral("t"), Now()));
    SavePlayedTracks(); // writes the file and its ".bak"
    ASSERT_TRUE(QFile::exists(fn + QStringLiteral(".bak")));
    ASSERT_TRUE(vctest::writeFile(fn, damaged));
    playouttest::ClearHistory(PlayedTracks());
    LoadPlayedTracks();
    ASSERT_EQ(Count(), 1u);
    EXPECT_TRUE(QFile::exists(fn + QStringLiteral(".damaged")));
}

TEST_F(PlayedHistory, ReadHelpers)
{
    EXPECT_EQ(GetLastPlayedPlaylistTitle(true), QString());
    Add(Played(QStringLiteral("A"), QStringLiteral("On air"), 46000.5));
    auto relayed = Played(QStringLiteral("R"), QStringLiteral("Stream title"), 46000.25);
    relayed->PlaylistTitle.clear();
    Add(std::move(relayed));
    Add(Played(QStringLiteral("B"), QStringLiteral("Before"), 46000.0));

    bool onAir = false;
    SetPlayedHistoryOnAir([&] { return onAir; });
    EXPECT_EQ(GetLastPlayedPlaylistTitle(false), QStringLiteral("On air"));
    onAir = true;
    EXPECT_EQ(GetLastPlayedPlaylistTitle(false), QString()); // the relayed title has none
    EXPECT_EQ(GetLastPlayedPlaylistTitle(true), QStringLiteral("On air"));

    const QString text = GetPlayedHistoryText(4);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3); // two lines, each ended
    EXPECT_TRUE(lines[0].startsWith(u'(') && lines[0].endsWith(QStringLiteral(") On air"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(") Before")));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(GetPlayedHistoryText(0).count(QStringLiteral("\r\n")), 1);

    playouttest::ClearHistory(PlayedTracks());
    Add(Played(QStringLiteral("A"), QStringLiteral("Only"), 46000.5));
    EXPECT_EQ(GetLastPlayedPlaylistTitle(false), QString()); // one entry, on air
}

TEST_F(PlayedHistory, AddCountFollowsAdditionsOnly)
{
    const int32_t before = GetPlayedTracksAddCount();
    PlayedTracks().Add(Played(QStringLiteral("A"), QStringLiteral("t"), Now()), 1);
    EXPECT_EQ(GetPlayedTracksAddCount(), before + 1);
    SavePlayedTracks();
    LoadPlayedTracks();
    EXPECT_EQ(GetPlayedTracksAddCount(), before + 1);
}

} // namespace
