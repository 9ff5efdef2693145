/*
 * Runs the song request queue on real tagged MP3 files, with the process's player settings and
 * played-track history. Queue, settings and history are shared by the whole process, so the
 * fixture empties the queue and history before and after each test and sets the repeat rules anew.
 * Requests are back-dated when they are added, which lets a test check waiting times without
 * sleeping. The tests add requests, take them as the player's commands would, and then look at
 * what is left in the queue.
 */
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_songrequest.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Milliseconds in a minute, 64-bit on purpose: 40000 * Min is 2,400,000,000, which a 32-bit int
// cannot hold.
constexpr int64_t Min = 60000;

// The queue on files made by ffmpeg with tags, the process's player settings and history.
class SongRequest : public ::testing::Test
{
protected:
    static inline playouttest::TTagStorage Storage;
    QTemporaryDir Music;
    QList<bool> Refreshes;
    // Declared after Refreshes and so destroyed before it, because the callback writes into that
    // list.
    vc::ScopedConnection Listener;

    static void SetUpTestSuite() { Storage.Start(); }
    static void TearDownTestSuite() { Storage.Stop(); }
    void SetUp() override
    {
        ASSERT_NE(PlayerIni(), nullptr);
        TRepeatProtection &r = *PlayerIni()->SongRequestRepeat;
        // Only the first rule is on, with the value 60. Tests whose files do not exist switch it
        // off again.
        r.Init(true, 60, false, 0, false, 0, false, 0, false, nullptr, false);
        // -1 clears regardless of age. Clearing before the listener is connected keeps this change
        // out of Refreshes.
        SongRequests().Clear(-1);
        playouttest::ClearHistory(PlayedTracks());
        Listener = OnSongRequestsChanged().connect([this](bool AList) { Refreshes << AList; });
    }
    void TearDown() override
    {
        SongRequests().Clear(-1);
        playouttest::ClearHistory(PlayedTracks());
    }
    // Makes a one-second tone with the given artist; the title follows the file name, so two files
    // never share one. ffmpeg must be on the path. A failed run marks the test failed but still
    // returns the file name.
    QString Make(const QString &AName, const QString &AArtist)
    {
        const QString f = Music.filePath(AName);
        EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=1"),
                                      QStringLiteral("-metadata"), QStringLiteral("artist=") + AArtist,
                                      QStringLiteral("-metadata"), QStringLiteral("title=T ") + AName, f}),
                  0);
        return f;
    }
    // A request made AAgeMs ago.
    static bool Request(const QString &AFile, int64_t AAgeMs = 0, const QString &AMsg = {})
    {
        auto q = std::make_unique<TSongRequest::TRequest>();
        q->FN = AFile;
        q->Msg = AMsg;
        // Moving the tick count back makes the request look as if it had been waiting for AAgeMs.
        q->TS = GetTickCountMS() - AAgeMs;
        return SongRequests().Add(q);
    }
};

TEST_F(SongRequest, DuplicatesAndRecentArtistsAreRefused)
{
    const QString a = Make(QStringLiteral("a.mp3"), QStringLiteral("Alpha"));
    const QString b = Make(QStringLiteral("b.mp3"), QStringLiteral("Beta"));
    EXPECT_TRUE(Request(a, 0, QStringLiteral("for my mum")));
    EXPECT_FALSE(Request(a)); // waiting already
    EXPECT_EQ(SongRequests().Count(), 1);
    // One entry after two calls: the refused request announced no change.
    EXPECT_EQ(Refreshes, QList<bool>{true});

    {
        // The block ends the lock before the next request, whose check depends on this history.
        // 0.01 of a day is 14.4 minutes, well inside the 60 set in SetUp.
        std::unique_lock lock(PlayedTracks().FTracksCS);
        PlayedTracks().FTracks.push_front(
            playouttest::Played(QStringLiteral("Beta"), QStringLiteral("x"), vc::ToTDateTime(NowInTimeZone()) - 0.01));
    }
    EXPECT_FALSE(Request(b)); // the artist played 15 minutes ago
    EXPECT_EQ(TakeNextRequestedSong(0), a);
    EXPECT_TRUE(Request(a)); // played: only the rules decide now
    EXPECT_TRUE(Request(Music.filePath(QStringLiteral("missing.mp3")))); // nothing read, nothing refuses
}

TEST_F(SongRequest, PlayRequestedSongTakesTheOldestThatWaitedLongEnough)
{
    const QString a = Make(QStringLiteral("a.mp3"), QStringLiteral("A"));
    const QString b = Make(QStringLiteral("b.mp3"), QStringLiteral("B"));
    ASSERT_TRUE(Request(a, 3 * Min));
    // a has waited 3 minutes of the 10 asked for, so nothing is handed out and it stays queued.
    EXPECT_EQ(TakeNextRequestedSong(RequestedSongDelayMS(QStringLiteral("playrequestedsong 10"))), QString());
    EXPECT_FALSE(RequestedSongAvailable(QStringLiteral("playrequestedsong 10")));
    // A command that takes no request does not depend on the queue.
    EXPECT_TRUE(RequestedSongAvailable(QStringLiteral("fadeout 3000")));
    ASSERT_TRUE(Request(b, 12 * Min));
    EXPECT_TRUE(RequestedSongAvailable(QStringLiteral("playrequestedsong 10")));
    // b was added second but is dated 12 minutes back, so it alone has passed the delay.
    EXPECT_EQ(TakeNextRequestedSong(RequestedSongDelayMS(QStringLiteral("playrequestedsong 10"))), b);
    EXPECT_EQ(SongRequests().LastPlayed().FN, b);
    // no number: at once, the oldest waiting one
    EXPECT_EQ(TakeNextRequestedSong(RequestedSongDelayMS(QStringLiteral("playrequestedsong"))), a);
    EXPECT_EQ(TakeNextRequestedSong(0), QString());

    // numbers beyond 32 bits of milliseconds stay right
    EXPECT_EQ(RequestedSongDelayMS(QStringLiteral("playrequestedsong 40000")), 40000 * Min);
    // An unreadable number counts as no delay.
    EXPECT_EQ(RequestedSongDelayMS(QStringLiteral("playrequestedsong abc")), 0);
    EXPECT_EQ(SongRequestClearHours(QStringLiteral("songrequestclear 700")), 700);
    EXPECT_EQ(SongRequestClearHours(QStringLiteral("songrequestclear")), -1);
}

TEST_F(SongRequest, CleanupKeepsFivePlayedNearestTheEndAndNoneOlderThanADay)
{
    PlayerIni()->SongRequestRepeat->Init(false, 0, false, 0, false, 0, false, 0, false, nullptr, false);
    // Ages run from 20 minutes for file 0 down to 12 for file 8, so requests are taken in the
    // order of their numbers.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(Request(QStringLiteral("/nowhere/%1.mp3").arg(i), (20 - i) * Min));
    for (int i = 0; i < 7; ++i)
        ASSERT_FALSE(TakeNextRequestedSong(0).isEmpty());
    // 7 played, 2 waiting: the two oldest played ones went
    ASSERT_EQ(SongRequests().Count(), 7);
    // Files 0 to 6 were played and the last five of them, 2 to 6, stay, followed by the waiting 7
    // and 8.
    EXPECT_EQ(SongRequests().Items(0).FN, QStringLiteral("/nowhere/2.mp3"));
    // One millisecond more than a day, just enough for the age limit to remove this item.
    SongRequests().Items(0).TSPlayed -= 86400001;
    EXPECT_EQ(SongRequests().CleanupPlayedRequests(), 1);
    EXPECT_EQ(SongRequests().Count(), 6);
    EXPECT_THROW(SongRequests().Items(6), Exception);
}

TEST_F(SongRequest, ClearByAgeAndTheLogLine)
{
    PlayerIni()->SongRequestRepeat->Init(false, 0, false, 0, false, 0, false, 0, false, nullptr, false);
    ASSERT_TRUE(Request(QStringLiteral("/x/old.mp3"), 3 * 60 * Min, QStringLiteral("line one\r\nline two")));
    ASSERT_TRUE(Request(QStringLiteral("/x/new.mp3"), 1 * 60 * Min));
    // Takes old.mp3, the older of the two.
    TakeNextRequestedSong(0); // played or not, age decides
    SongRequests().Clear(SongRequestClearHours(QStringLiteral("songrequestclear 2")));
    ASSERT_EQ(SongRequests().Count(), 1);
    EXPECT_EQ(SongRequests().Items(0).FN, QStringLiteral("/x/new.mp3"));

    const QString log = UsrDir() + QStringLiteral("Log/songrequest.log");
    // The log is not necessarily written by the time Add returns, so wait for the later request's
    // name before reading it.
    ASSERT_TRUE(vctest::waitUntil([&] { return vctest::readFile(log).contains("new.mp3"); }, 10000));
    const QString text = QString::fromUtf8(vctest::readFile(log));
    // The line break inside the message is dropped without a space in its place, hence "oneline".
    EXPECT_TRUE(text.contains(QStringLiteral("] Requested Song: \"/x/old.mp3\" Message: \"line oneline two\" ")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\nline two"))); // one line per request
}

} // namespace
