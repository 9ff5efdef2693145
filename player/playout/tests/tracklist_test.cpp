/*
 * Drives the track list from the outside: the tests build folders, playlists and libraries, ask
 * the list for tracks, and compare names, reports, positions and saved state. The fixture owns a
 * hidden window that gathers the list's reports and its "selected" messages, a play history the
 * list reads by pointer, and a clock the list calls for the time. Background picks stop inside
 * that clock when a test arms it, which is how the threaded tests fix the order of events. A test
 * then opens the clock, waits for the window message and for the select threads to end, and only
 * afterwards checks the result.
 */
#include "core/tracklistpreset.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_tracklist.h"

#include "core/entrykinds.h"
#include "core/playerini.h"
#include "core/threadassert.h"
#include "core/settingsstartup.h"
#include "data/db_sqlite.h"
#include "data/tests/db_testsupport.h"
#include "platform/winapi/ipc_window.h"
#include "playback/reporting.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// The lists' clock. Armed, it holds every caller that is not the main thread until it is
// opened (or its release condition holds), so a test can catch a pick in the middle of its
// work. Every wait is bounded: a lock fault fails the test instead of hanging it.
class TClockGate
{
public:
    // Fixed, so ages and date windows come out the same on each run. Noon keeps the small
    // subtractions made from it on the same day.
    QDateTime Time = QDateTime(QDate(2026, 6, 15), QTime(12, 0));
    // Called with FLock held, so it must not call back into the gate. It is set before Arm(),
    // while no thread is waiting.
    std::function<bool()> ReleaseWhen;

    // The main thread passes straight through in each state; otherwise a test that armed the gate
    // would block itself and could never open it. The failure is tested before the hold, so a
    // throwing clock throws at once even when armed.
    QDateTime Now()
    {
        std::unique_lock l(FLock);
        if (FThrow && !vc::OnMainThread())
            throw Exception(QStringLiteral("clock failed"));
        if (FArmed && !vc::OnMainThread()) {
            // Counted before the notify, both under FLock, so WaitInside() can't wake and miss
            // this caller.
            FInside++;
            FCond.notify_all();
            // Taken once, outside the loop: wake-ups don't extend the 10 s. When it runs out the
            // caller simply gets the time and goes on, and the test's own checks fail.
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!FOpen && std::chrono::steady_clock::now() < deadline) {
                // Nothing signals FCond when the outside condition turns true, hence the 2 ms
                // polling. Setting FOpen releases the other held callers too, on their next turn.
                if (ReleaseWhen && ReleaseWhen())
                    FOpen = true;
                else
                    FCond.wait_for(l, 2ms);
            }
            FInside--;
        }
        return Time;
    }
    // Clears FOpen as well, so a gate that was opened before holds callers again.
    void Arm()
    {
        std::lock_guard l(FLock);
        FArmed = true;
        FOpen = false;
    }
    // FArmed stays set. Later background callers still enter the block in Now(), but find FOpen
    // true and leave without waiting.
    void Open()
    {
        std::lock_guard l(FLock);
        FOpen = true;
        FCond.notify_all();
    }
    // Affects background threads alone, as Now() exempts the main thread. A test can therefore
    // fail a threaded pick while its own calls keep working.
    void SetThrow(bool AValue)
    {
        std::lock_guard l(FLock);
        FThrow = AValue;
    }
    // Until N callers are held (true) or 10 s passed.
    bool WaitInside(int N)
    {
        std::unique_lock l(FLock);
        // The wait gives up FLock while it sleeps, which lets callers enter Now() and be counted.
        // FInside falls again as callers leave, so reaching N means N of them were held at the
        // same moment.
        return FCond.wait_for(l, 10s, [&] { return FInside >= N; });
    }

private:
    std::mutex FLock;
    std::condition_variable FCond;
    bool FArmed = false;
    bool FOpen = false;
    bool FThrow = false;
    int FInside = 0;
};

// Shared set-up for the list tests. The list keeps a pointer to History and a callback into Gate;
// TL is declared after both, so it is also destroyed before them.
class TrackListTest : public playouttest::DataFolderTest
{
protected:
    TClockGate Gate;
    // Read by the list while it picks, so tests add to it under FTracksCS.
    TPlayedTracks History;
    QStringList Reports;
    // Counts finished background picks since the start of the test. It isn't reset in between, so
    // a second pick is awaited with 2, not 1.
    int SelectedMessages = 0;
    // Makes the window procedure raise after it has recorded the text, to fail a load at the point
    // where it reports.
    bool ThrowOnReport = false;
    HWND Wnd = 0;
    std::unique_ptr<TTrackList> TL;

    // Order matters: the window exists and is registered for reports before the first list is
    // made.
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // This state is shared by the whole process. A value left by an earlier test would reach
        // the picks of this one, so it is zeroed here and again in TearDown().
        SelectAbortState().store(0);
        Wnd = AllocateHWnd([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_REPORT_PLAYBACK) {
                Reports << vc::ReportMessageText(lp);
                if (ThrowOnReport)
                    throw Exception(QStringLiteral("report failed"));
                return 0;
            }
            if (msg == WM_TRACKLIST_SELECTED) {
                SelectedMessages++;
                return 0;
            }
            return DefWindowProc(w, msg, wp, lp);
        });
        // A fatal failure here skips the test body but not TearDown(), which is why TearDown()
        // checks Wnd and copes with an empty TL.
        ASSERT_NE(Wnd, 0u) << LastIPCError().toStdString();
        SetReportWindow(Wnd);
        TL = NewList();
    }
    void TearDown() override
    {
        // The list goes first, while its window, history and clock still exist. Then reports are
        // switched off before the window they go to is destroyed.
        TL.reset();
        SetReportWindow(0);
        if (Wnd)
            DeallocateHWnd(Wnd);
        SelectAbortState().store(0);
    }

    // Each call gives an independent list with its own cache, but all of them share this fixture's
    // history and clock, so none may outlive the fixture. Saved positions are not loaded; a test
    // that wants them calls LoadStateAt().
    std::unique_ptr<TTrackList> NewList()
    {
        auto l = std::make_unique<TTrackList>();
        l->SetPlayed(&History);
        l->SetGetTimeFunc([this] { return Gate.Now(); });
        return l;
    }
    // Empty files (only names matter to a listing) under the data folder; the folder's path.
    QString MakeFiles(const QString &ADir, const QStringList &ANames)
    {
        const QString dir = Tmp.path() + u'/' + ADir;
        // A name may carry a subfolder: "sub/deep.mp3" creates "sub" first. Calling again with the
        // same folder adds files to it, which the reload tests use to change a source.
        for (const QString &n : ANames) {
            const QString path = dir + u'/' + n;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        }
        // Needed when ANames is empty: the loop then creates nothing, and the caller still expects
        // an existing folder.
        QDir().mkpath(dir);
        return dir;
    }
    // Lines are joined with CR LF, without one after the last line, and stored as UTF-8.
    QString WritePlaylist(const QString &AName, const QStringList &ALines)
    {
        const QString fn = Tmp.path() + u'/' + AName;
        EXPECT_TRUE(vctest::writeFile(fn, ALines.join(QLatin1String("\r\n")).toUtf8()));
        return fn;
    }
    // Takes N tracks in a row, so the list moves on exactly as in playback. An empty result shows
    // up as an empty name in the returned list, not as a shorter list.
    QStringList Takes(const QString &FN, int N, bool NoMsg = true)
    {
        QStringList r;
        for (int i = 0; i < N; ++i)
            r << QFileInfo(TL->GetNextTrack(FN, true, NoMsg)).fileName();
        return r;
    }
    // Used after the window message has arrived, since the message alone doesn't prove that the
    // thread has left the list. A failed assertion returns from this helper, not from the calling
    // test.
    void WaitSelectThreads()
    {
        ASSERT_TRUE(vctest::waitUntil([&] { return TL->SelectThreadCount() == 0; }, 10000));
    }
};

// Pins the hash to fixed results, so a change to it can't pass unseen. 30 is the length of the
// text without its closing zero. The last argument is the starting value: 0 and 1 give unrelated
// results for the same text.
TEST(TrackListHash, PublishedSelfTestValues)
{
    const char *text = "Four score and seven years ago";
    EXPECT_EQ(hashlittle("", 0, 0), 0xdeadbeefu);
    EXPECT_EQ(hashlittle(text, 30, 0), 0x17770551u);
    EXPECT_EQ(hashlittle(text, 30, 1), 0xcd628161u);
}

TEST(TrackListFlags, HexDigitsAfterTheStar)
{
    struct Case
    {
        const char *Entry;
        bool Random, Subfolders, IgnoreRepeat, Series;
    };
    // The digits are hexadecimal and the flags add up: 1C is 10 + 8 + 4, so series, ignore repeat
    // and subfolders. In "/m*9|a" the preset name is itself a hex digit; the flags must still read
    // as 9, so parsing has to end at the bar.
    const Case cases[] = {
        {"/m*5", true, true, false, false},
        {"/m*1C", false, true, true, true},
        {"/m*1C|Night", false, true, true, true},
        {"/m*0", false, false, false, false},
        {"/m*9|a", true, false, true, false},
    };
    for (const Case &c : cases) {
        const QString e = QString::fromUtf8(c.Entry);
        SCOPED_TRACE(c.Entry);
        EXPECT_TRUE(IsTrackListEntry(e));
        EXPECT_EQ(HasTLFlags(e, tlRandom), c.Random);
        EXPECT_EQ(HasTLFlags(e, tlSubfolders), c.Subfolders);
        EXPECT_EQ(HasTLFlags(e, tlIgnoreRepeat), c.IgnoreRepeat);
        EXPECT_EQ(HasTLFlags(e, tlSeries), c.Series);
    }
    // A combined mask asks for all its bits. 1C holds 10 and 4, so series with subfolders matches;
    // it lacks 1, so series with random does not, although one of the two is set.
    EXPECT_TRUE(HasTLFlags(QStringLiteral("/m*1C"), tlSeries | tlSubfolders));
    EXPECT_FALSE(HasTLFlags(QStringLiteral("/m*1C"), tlSeries | tlRandom));
}

TEST(TrackListCommonBase, SelectionIsLeftToTheDerivedClass)
{
    TTrackListCommon c;
    // Gives the message of the expected exception, or a null string if the call returned normally.
    // A base method that quietly did nothing would therefore fail the comparison with its name.
    const auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const ENotImplemented &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { c.GetNextTrack(QStringLiteral("/m*0"), true, true); }), QStringLiteral("GetNextTrack"));
    EXPECT_EQ(message([&] { c.PeekNextTrack(QStringLiteral("/m*0")); }), QStringLiteral("PeekNextTrack"));
    EXPECT_EQ(message([&] { c.GetAnyTrack(QStringLiteral("/m*0")); }), QStringLiteral("GetAnyTrack"));
    EXPECT_EQ(message([&] { c.GetNextTrackThrd(0, QStringLiteral("/m*0"), false, true); }),
              QStringLiteral("GetNextTrackThrd"));
    // Without a callback the number is 0. The callback receives a reference and writes its value
    // there.
    EXPECT_EQ(c.GetSerialNumber(), 0);
    c.SetSerialNumberCallback([](int32_t &s) { s = 41; });
    EXPECT_EQ(c.GetSerialNumber(), 41);
}

TEST_F(TrackListTest, InOrderAndSeriesListsOfFoldersAndPlaylists)
{
    const QString abc = MakeFiles(QStringLiteral("abc"), {QStringLiteral("c.mp3"), QStringLiteral("a.mp3"),
                                                          QStringLiteral("b.mp3"), QStringLiteral("notes.txt")});
    const QString natural = MakeFiles(QStringLiteral("natural"), {QStringLiteral("track10.mp3"), QStringLiteral("track2.mp3"),
                                                                  QStringLiteral("track1.flac"), QStringLiteral(".hidden.mp3")});
    MakeFiles(QStringLiteral("tree"), {QStringLiteral("top.mp3"), QStringLiteral("sub/deep.mp3")});
    const QString tree = Tmp.path() + QStringLiteral("/tree");
    // Four playable lines out of five: a.mp3 is listed twice on purpose and notes.txt must drop
    // out.
    const QString twice = WritePlaylist(QStringLiteral("twice.m3u8"),
                                        {QStringLiteral("#EXTM3U"), abc + QStringLiteral("/a.mp3"), abc + QStringLiteral("/b.mp3"),
                                         abc + QStringLiteral("/a.mp3"), abc + QStringLiteral("/notes.txt"),
                                         abc + QStringLiteral("/c.mp3")});
    struct Case
    {
        QString Name, Entry;
        QStringList Expected;
    };
    // "*10" is hex 10, the series flag, not ten. The trailing-delimiter case runs after four takes
    // from the same folder, yet starts at a.mp3 again, because its entry text is a different key.
    // The twice-listed playlist takes six from four playable entries: a, b, a, c, then a, b.
    // Finding the next track by name alone would go wrong at the second a.mp3.
    const QList<Case> cases = {
        {"in order wraps", abc + "*0", {"a.mp3", "b.mp3", "c.mp3", "a.mp3"}},
        {"trailing delimiter", abc + "/*0", {"a.mp3", "b.mp3", "c.mp3", "a.mp3"}},
        {"series stays", abc + "*10", {"a.mp3", "a.mp3", "a.mp3"}},
        {"series wins over random", abc + "*11", {"a.mp3", "a.mp3"}},
        {"natural order, hidden files too", natural + "*0", {".hidden.mp3", "track1.flac", "track2.mp3", "track10.mp3", ".hidden.mp3"}},
        {"subfolders only with 4", tree + "*0", {"top.mp3", "top.mp3"}},
        {"subfolders", tree + "*4", {"deep.mp3", "top.mp3", "deep.mp3"}},
        {"playlist order, one file twice", twice + "*0", {"a.mp3", "b.mp3", "a.mp3", "c.mp3", "a.mp3", "b.mp3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(Takes(c.Entry, int(c.Expected.size())), c.Expected);
    }
    // The same source with other flags is another list with its own place.
    EXPECT_EQ(QFileInfo(TL->GetNextTrack(abc + "*8", true, true)).fileName(), QStringLiteral("a.mp3"));
    // Entry texts are keys as they are: a name that differs in case is another list.
    EXPECT_FALSE(TL->TrackSelected(abc.toUpper() + "*0"));
    // Expected even though the takes were quiet: a preset that fails to load, for one, is reported
    // in spite of NoMsg.
    EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();
}

TEST_F(TrackListTest, FolderListingsFollowTheNaturalOrderOfWholePaths)
{
    // Names whose shared beginning ends inside a number, leading zeros, letter case.
    const QStringList names = {"x12.mp3", "x1b.mp3", "x1.mp3", "x100.mp3", "x012.mp3", "X2.mp3", "x12a.mp3",
                               "x 1/a.mp3", "x 10/a.mp3", "x 9/b2.mp3", "x 9/b10.mp3", "x1/z.mp3"};
    const QString dir = MakeFiles(QStringLiteral("nat"), names);
    QStringList expected;
    for (const QString &n : names)
        expected << dir + u'/' + n;
    // Whole paths are compared, not folder by folder. The expected order comes from the same
    // comparison function the test relies on, so the two checks after the listing pin plain
    // numeric order separately: 2 before 10 in a file name, 9 before 10 in a folder name.
    std::sort(expected.begin(), expected.end(), [](const QString &A, const QString &B) { return CompareStrLogical(A, B) < 0; });
    QStringList listed;
    TL->LoadTrackList(dir + "*4", listed);
    EXPECT_EQ(listed, expected);
    EXPECT_LT(listed.indexOf(dir + "/x 9/b2.mp3"), listed.indexOf(dir + "/x 9/b10.mp3"));
    EXPECT_LT(listed.indexOf(dir + "/x 9/b2.mp3"), listed.indexOf(dir + "/x 10/a.mp3"));
}

TEST_F(TrackListTest, TheSourceHashCoversTheListingAsUtf16Lines)
{
    const QString dir = MakeFiles(QStringLiteral("h\u00e9"), {QStringLiteral("b.mp3"), QStringLiteral("a.mp3")});
    // Each path is followed by CR LF, the last one too, and the paths are in listing order
    // although the files were created b first.
    const QString text = dir + "/a.mp3\r\n" + dir + "/b.mp3\r\n";
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // The hash is unsigned but handed out as int32_t, so large values turn negative. The cast
    // gives both sides the same bits.
    EXPECT_EQ(TL->GetTrackListSourceHash(dir + "*0"), int32_t(hashlittle(bytes.constData(), size_t(bytes.size()), 0)));
    // A missing folder lists nothing, so zero bytes are hashed and the result is the starting
    // constant checked in TrackListHash.
    EXPECT_EQ(TL->GetTrackListSourceHash(Tmp.path() + "/none*0"), int32_t(0xdeadbeefu));
}

TEST_F(TrackListTest, EmptyAndUnsupportedSourcesGiveNothingAndAreReported)
{
    const QString empty = MakeFiles(QStringLiteral("empty"), {QStringLiteral("readme.txt")});
    const QString unsupported = WritePlaylist(QStringLiteral("docs.m3u"), {QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.doc")});
    // Five ways to end up with no tracks: a folder without playable files, a playlist without any,
    // a folder that doesn't exist, a file that doesn't exist, and a library that can't be found.
    // All must behave alike.
    const QStringList entries = {empty + "*0", unsupported + "*1", Tmp.path() + "/missing*0",
                                 Tmp.path() + "/file.wav*0", QStringLiteral("library:nothing*0")};
    for (const QString &e : entries) {
        SCOPED_TRACE(e.toStdString());
        Reports.clear();
        // The quiet call comes first and must leave Reports empty; the same call with messages on
        // then adds exactly one line, naming the source without its flags.
        EXPECT_EQ(TL->GetNextTrack(e, true, true), QString());
        EXPECT_TRUE(Reports.isEmpty());
        EXPECT_EQ(TL->GetNextTrack(e, true, false), QString());
        EXPECT_EQ(Reports, QStringList({"TrackList: source is empty (" + GetTrackListSource(e) + ")"}));
        // With no track to offer, GetAnyTrack() hands back the entry text, whereas GetNextTrack()
        // returns an empty string. Callers have to tell these apart.
        EXPECT_EQ(TL->GetAnyTrack(e), e);
    }
    // A plain file path is no list entry, so there is nothing to pick from and the result is
    // empty.
    EXPECT_EQ(TL->GetNextTrack(QStringLiteral("/music/a.mp3"), true, false), QString());
    EXPECT_EQ(TL->PeekNextTrack(empty + "*0"), empty + "*0");
}

TEST_F(TrackListTest, RandomLookAheadIsKeptUntilTheTake)
{
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names << QStringLiteral("Artist %1 - Title %1.mp3").arg(i);
    const QString entry = MakeFiles(QStringLiteral("random"), names) + "*1";
    EXPECT_EQ(TL->PeekNextTrack(entry), entry); // nothing selected yet
    for (int round = 0; round < 5; ++round) {
        // The second argument decides: false looks ahead and keeps the pick, true takes it. With
        // 12 files, repeated fresh picks would soon differ, so equal answers over five rounds show
        // that the pick is stored.
        const QString ahead = TL->GetNextTrack(entry, false, true);
        ASSERT_FALSE(ahead.isEmpty());
        EXPECT_TRUE(TL->TrackSelected(entry));
        EXPECT_EQ(TL->GetNextTrack(entry, false, true), ahead);
        EXPECT_EQ(TL->PeekNextTrack(entry), ahead);
        EXPECT_EQ(TL->GetNextTrack(entry, true, true), ahead);
        EXPECT_FALSE(TL->TrackSelected(entry)); // the next look-ahead picks anew
    }
    // An invalidated pick is made afresh; the serial number is that of the pick.
    int32_t serial = 7;
    TL->SetSerialNumberCallback([&](int32_t &s) { s = serial; });
    // The last take of the loop left nothing selected, so this makes a new pick and stores serial
    // 7 with it. Changing the variable later affects the next pick, not the stored one; hence the
    // invalidation before 8 is expected.
    TL->GetNextTrack(entry, false, true);
    EXPECT_EQ(TL->GetTLSerialNumber(entry), 7);
    serial = 8;
    TL->InvalidateTL(entry);
    EXPECT_FALSE(TL->TrackSelected(entry));
    TL->GetNextTrack(entry, false, true);
    EXPECT_EQ(TL->GetTLSerialNumber(entry), 8);
    EXPECT_EQ(TL->GetTLSerialNumber(QStringLiteral("/nothing*1")), 0);
}

TEST_F(TrackListTest, RandomPicksHonourRepeatProtectionAndReportWhenNothingFits)
{
    QStringList names;
    for (int i = 0; i < 6; ++i)
        names << QStringLiteral("Artist %1 - Title %1.mp3").arg(i);
    const QString dir = MakeFiles(QStringLiteral("random"), names);
    // A preset as the preset dialog writes it.
    QDir().mkpath(UsrDir() + QStringLiteral("Presets/TrackList"));
    // Forbids an artist for 60 minutes after play. The other rules are not mentioned in the file.
    ASSERT_TRUE(vctest::writeFile(UsrDir() + QStringLiteral("Presets/TrackList/Strict.ttprs"),
                                  "object TTrackListPreset\r\n  DoNotRepeatArtist = True\r\n"
                                  "  DoNotRepeatArtistTime = 60\r\nend\r\n"));
    // A TDateTime counts in days: 0.001 is about 86 seconds and 0.003 about 4.3 minutes, all well
    // inside the 60-minute rule.
    const TDateTime now = vc::ToTDateTime(Gate.Time);
    {
        std::unique_lock lock(History.FTracksCS);
        History.FTracks.push_back(playouttest::Played(QStringLiteral("Artist 0"), QStringLiteral("Title 0"), now - 0.001));
        History.FTracks.push_back(playouttest::Played(QStringLiteral("Artist 1"), QStringLiteral("Title 1"), now - 0.002));
    }
    const QString entry = dir + "*1|Strict";
    // Four of the six artists remain allowed. With even, independent draws that ignored the rule,
    // 30 takes would miss both barred artists about 5 times in a million, so a broken rule is
    // caught practically for certain.
    for (int i = 0; i < 30; ++i) {
        const QString f = QFileInfo(TL->GetNextTrack(entry, true, false)).fileName();
        EXPECT_FALSE(f.startsWith(QLatin1String("Artist 0")) || f.startsWith(QLatin1String("Artist 1"))) << f.toStdString();
    }
    // Ignoring repeat protection lets them through.
    QSet<QString> seen;
    // "*9" is random plus ignore repeat, with the same preset still named. 200 draws from six
    // files are ample for one of the two barred tracks to turn up.
    for (int i = 0; i < 200; ++i)
        seen << QFileInfo(TL->GetNextTrack(dir + "*9|Strict", true, true)).fileName();
    EXPECT_TRUE(seen.contains(names[0]) || seen.contains(names[1]));
    EXPECT_TRUE(Reports.isEmpty()) << Reports.join(u'\n').toStdString();

    // Every artist played: a track still comes, with the warning unless quiet.
    {
        std::unique_lock lock(History.FTracksCS);
        // Adds artists 2 to 5, so together with the first two entries all six are now within the
        // hour.
        for (int i = 2; i < 6; ++i)
            History.FTracks.push_back(
                playouttest::Played(QStringLiteral("Artist %1").arg(i), QStringLiteral("T"), now - 0.003));
    }
    // The extra slash names the same folder under a new key, so this list has no place or pick
    // left over from the takes above.
    const QString full = dir + "/*1|Strict";
    EXPECT_FALSE(TL->GetNextTrack(full, true, true).isEmpty());
    EXPECT_TRUE(Reports.isEmpty());
    EXPECT_FALSE(TL->GetNextTrack(full, true, false).isEmpty());
    ASSERT_EQ(Reports.size(), 1);
    // The middle of the message is left open; the end must carry the full entry, flags and preset
    // included, so a user can find the list concerned.
    EXPECT_TRUE(Reports[0].startsWith(QLatin1String("TrackList warning: Unable to find suitable track")));
    EXPECT_TRUE(Reports[0].endsWith(QLatin1String(". Please check repeat protection rules. [") + full + u']'));
}

TEST_F(TrackListTest, PresetNamesStayInsideTheirFolder)
{
    const QString dir = MakeFiles(QStringLiteral("p"), {QStringLiteral("a.mp3")});
    // Four names that would leave or split the folder, and one harmless name without a file. In
    // each case a track still comes, chosen without the preset, and one report is made although
    // the call is quiet.
    for (const char *name : {"../escape", "a/b", "a\\b", "..", "missing"}) {
        SCOPED_TRACE(name);
        Reports.clear();
        EXPECT_FALSE(TL->GetNextTrack(dir + "*1|" + QString::fromUtf8(name), true, true).isEmpty());
        ASSERT_EQ(Reports.size(), 1);
        EXPECT_TRUE(Reports[0].startsWith(QLatin1String("Error loading Track List preset: "))) << Reports[0].toStdString();
    }
    // The file name function refuses the path itself; it doesn't rely on the file being absent.
    // Spaces and "&" remain allowed.
    EXPECT_THROW(GetTrackListPresetFileName(QStringLiteral("../x")), Exception);
    EXPECT_EQ(GetTrackListPresetFileName(QStringLiteral("Night & Day")),
              UsrDir() + QStringLiteral("Presets/TrackList/Night & Day.ttprs"));

    // A damaged preset leaves the rules as they were.
    QDir().mkpath(UsrDir() + QStringLiteral("Presets/TrackList"));
    // The first property is well formed and differs from the rules below; the second lacks its
    // "=". Loading straight into the caller's rules would have switched DoNotRepeatArtist on
    // before failing, and the checks after the throw would see it.
    ASSERT_TRUE(vctest::writeFile(UsrDir() + QStringLiteral("Presets/TrackList/Bad.ttprs"),
                                  "object TTrackListPreset\r\n  DoNotRepeatArtist = True\r\n  DoNotRepeatArtistTime 5\r\n"));
    TRepeatProtection rules;
    rules.Init(false, 30, true, 45, false, 0, false, 0, false, nullptr, true);
    EXPECT_THROW(vc::LoadTrackListPreset(QStringLiteral("Bad"), rules), Exception);
    EXPECT_FALSE(rules.DoNotRepeatArtist);
    EXPECT_EQ(rules.DoNotRepeatArtistTime, 30);
    EXPECT_TRUE(rules.DoNotRepeatTrack);
    EXPECT_TRUE(rules.CheckLastPlayed);
}

TEST_F(TrackListTest, TheCandidateTest)
{
    // Tests one candidate at a time, without a list or random choice, so each rule can be seen
    // alone. Tracks, Played and the clock are borrowed: they must live as long as the checks run.
    TSelectorUserData ud;
    TPlaylistEntryArr tracks(4);
    for (int i = 0; i < 4; ++i) {
        tracks[i].Artist = QStringLiteral("Artist %1").arg(i);
        tracks[i].Filename = QStringLiteral("/m/%1.mp3").arg(i);
    }
    tracks[1].DisableSong = true;
    tracks[2].StartDate = QStringLiteral("2000-12-01"); // winter only; the clock says June
    tracks[2].EndDate = QStringLiteral("2001-02-28");
    // The year is ignored: a window written for June 2000 admits the track in June 2026. The
    // winter window above runs over the turn of the year, from December to February.
    tracks[3].StartDate = QStringLiteral("2000-06-01");
    tracks[3].EndDate = QStringLiteral("2000-06-30");
    ud.Tracks = &tracks;
    ud.Played = &History;
    ud.GetTimeFunc = [this] { return Gate.Now(); };
    // Switches on the artist rule alone, with 60 minutes. The play added below is 0.01 day old, or
    // 14.4 minutes, so Artist 0 is barred.
    ud.Preset->Init(true, 60, false, 0, false, 0, false, 0, false, nullptr, false);
    const TDateTime now = vc::ToTDateTime(Gate.Time);
    {
        std::unique_lock lock(History.FTracksCS);
        History.FTracks.push_back(playouttest::Played(QStringLiteral("Artist 0"), QStringLiteral("x"), now - 0.01));
    }
    // A new checker for each candidate. It needs the clock function as well as the time, so that
    // the date windows are judged by the gate's June date.
    const auto accept = [&](int i) {
        TTrackChecker c(i, &ud, now, &History);
        c.FGetTimeFunc = ud.GetTimeFunc;
        return c.AcceptTrack();
    };
    EXPECT_FALSE(accept(0)); // played within the hour
    EXPECT_FALSE(accept(1));
    EXPECT_FALSE(accept(2));
    EXPECT_TRUE(accept(3));
    // Lifts the repeat rule and nothing else: the played track passes, while the disabled one and
    // the one out of season stay barred.
    ud.IgnoreRepeat = true;
    EXPECT_TRUE(accept(0));
    EXPECT_FALSE(accept(1));
    EXPECT_FALSE(accept(2));
}

TEST_F(TrackListTest, PositionsAdvanceAndSurviveANewInstance)
{
    const QString dir = MakeFiles(QStringLiteral("pos"), {QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
    const QString series = dir + "*10";
    const QString inOrder = dir + "*0";
    const QString twice = WritePlaylist(QStringLiteral("twice.m3u"), {dir + "/a.mp3", dir + "/b.mp3", dir + "/a.mp3"}) + "*0";

    // The place moves by AdvanceSeries() alone, not by takes: 0 gives a, one step gives b, two
    // more go over 2 back to 0 and give a, and the last step leaves it at 1.
    EXPECT_EQ(Takes(series, 2), QStringList({"a.mp3", "a.mp3"}));
    TL->AdvanceSeries(series);
    EXPECT_EQ(Takes(series, 1), QStringList({"b.mp3"}));
    TL->AdvanceSeries(series);
    TL->AdvanceSeries(series);
    EXPECT_EQ(Takes(series, 1), QStringList({"a.mp3"})); // from the last back to the first
    TL->AdvanceSeries(series);
    EXPECT_EQ(TL->GetPositionInList(series), 1);

    // A position can be set only on a list that has been loaded, so the first take has to come
    // before the successful call. Negative positions are refused; large ones wrap, 5 in three
    // tracks being 5 mod 3 = 2.
    EXPECT_FALSE(TL->SetPositionInList(inOrder, 1)); // not cached yet
    EXPECT_EQ(Takes(inOrder, 1), QStringList({"a.mp3"}));
    EXPECT_FALSE(TL->SetPositionInList(inOrder, -1));
    EXPECT_TRUE(TL->SetPositionInList(inOrder, 5)); // wraps: index 2
    EXPECT_EQ(TL->GetPositionInList(inOrder), 2);
    // The position is that of the track to come. c is taken at 2, a at 0, which leaves 1: the b
    // expected after the reload further down.
    EXPECT_EQ(Takes(inOrder, 2), QStringList({"c.mp3", "a.mp3"}));

    // The same file twice: the position lands on the copy asked for.
    EXPECT_EQ(Takes(twice, 1), QStringList({"a.mp3"}));
    EXPECT_TRUE(TL->SetPositionInList(twice, 2));
    EXPECT_EQ(TL->GetPositionInList(twice), 2);
    // Both names read a.mp3 but come from places 2 and 0, so the names alone prove little. The
    // position of 1 afterwards does.
    EXPECT_EQ(Takes(twice, 2), QStringList({"a.mp3", "a.mp3"}));
    EXPECT_EQ(TL->GetPositionInList(twice), 1);

    // The shut-down save keeps the places; a new instance goes on from them.
    TL->SaveState(false);
    EXPECT_EQ(TL->GetNextTrack(inOrder, true, true), QString()); // nothing picks after it
    EXPECT_EQ(TL->GetAnyTrack(inOrder), inOrder);
    // The old instance is gone before the new one loads, as at a restart, and the process-wide
    // state is put back by hand because the process itself goes on.
    TL.reset();
    SelectAbortState().store(0);
    TL = NewList();
    TL->LoadStateAt(vc::ToTDateTime(Gate.Time));
    // Each kind of list resumes its own way: the series repeats b without moving, the other two
    // take b once and step on.
    EXPECT_EQ(Takes(series, 2), QStringList({"b.mp3", "b.mp3"}));
    EXPECT_EQ(Takes(inOrder, 1), QStringList({"b.mp3"}));
    EXPECT_EQ(Takes(twice, 1), QStringList({"b.mp3"}));
    EXPECT_EQ(TL->GetPositionInList(twice), 2);

    // Purged, a list starts from the top.
    TL->PurgeTrackList(inOrder);
    EXPECT_EQ(Takes(inOrder, 1), QStringList({"a.mp3"}));
}

TEST_F(TrackListTest, StateFileAgesDamageAndBlankKeys)
{
    const QString fn = TTrackListCommon::GetTrackListCacheFileName();
    EXPECT_EQ(fn, UsrDir() + QStringLiteral("Temp/TrackList_v2.cache"));
    const TDateTime now = vc::ToTDateTime(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    TTrackListState state;
    // AAge is in days before now.
    const auto add = [&](const QString &ASrc, double AAge, const QString &AFN, int AIdx) {
        TTrackListStateItem *s = state.C()->Add();
        s->Src = ASrc;
        s->D = now - AAge;
        s->LastFN = AFN;
        s->LastIdx = AIdx;
    };
    add(QStringLiteral("/fresh*0"), 1, QStringLiteral("/fresh/b.mp3"), 1);
    // 13.9 days must be kept and 14.5 dropped, so the age limit is pinned to lie between these
    // two.
    add(QStringLiteral("/edge*0"), 13.9, QStringLiteral("/edge/a.mp3"), 0);
    add(QStringLiteral("/old*0"), 14.5, QStringLiteral("/old/a.mp3"), 0);
    add(QStringLiteral("   "), 1, QStringLiteral("/blank/a.mp3"), 0);
    QDir().mkpath(QFileInfo(fn).absolutePath());
    WriteComponentTextFile(&state, fn);
    TL->LoadStateAt(now);
    TTrackListItem item;
    // The state holds the key and the place but no tracks. The listing stays empty until a pick
    // loads the source.
    ASSERT_TRUE(TL->GetCachedList(QStringLiteral("/fresh*0"), item));
    EXPECT_EQ(item.LastSelectedFN, QStringLiteral("/fresh/b.mp3"));
    EXPECT_EQ(item.LastSelectedIdx, 1);
    EXPECT_TRUE(item.Tracks.isEmpty());
    EXPECT_TRUE(TL->GetCachedList(QStringLiteral("/edge*0"), item));
    EXPECT_FALSE(TL->GetCachedList(QStringLiteral("/old*0"), item));

    // Saved back: the text form an independent reader sees, LastIdx written even when 0,
    // blank keys left out, and the ".bak" copy beside it.
    const QString dir = MakeFiles(QStringLiteral("s"), {QStringLiteral("a.mp3")});
    TL->GetNextTrack(dir + "*0", true, true);
    TL->SaveState(true);
    // The save runs on its own thread; reading the file before that thread has ended could find it
    // absent or half written.
    ASSERT_TRUE(vctest::waitUntil([&] { return TL->ThreadCount() == 0; }, 10000));
    const QString text = QString::fromUtf8(vctest::readFile(fn));
    EXPECT_TRUE(text.startsWith(QLatin1String("object TTrackListState"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Src = '") + dir + QLatin1String("*0'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("LastIdx = 0")));
    EXPECT_FALSE(text.contains(QLatin1String("/blank/a.mp3")));
    EXPECT_FALSE(text.contains(QLatin1String("/old*0")));
    // Main file and backup are identical after a save, so below both have to be damaged: the
    // backup would otherwise still be a readable copy.
    EXPECT_EQ(vctest::readFile(fn + ".bak"), vctest::readFile(fn));

    // A damaged file and a damaged backup: an empty cache, and the file is not saved over.
    const QByteArray damaged = "object TTrackListState\r\n  C = <\r\n    item\r\n      Src = 'x\r\n";
    ASSERT_TRUE(vctest::writeFile(fn, damaged));
    ASSERT_TRUE(vctest::writeFile(fn + ".bak", damaged));
    // A separate instance, since TL still holds the good entries in memory and would hide whether
    // the load gave anything.
    auto other = NewList();
    other->LoadStateAt(now);
    EXPECT_FALSE(other->GetCachedList(QStringLiteral("/fresh*0"), item));
    EXPECT_FALSE(other->GetCachedList(dir + "*0", item));
    // Puts an entry in the cache so that the save has something to write. Without it, an unchanged
    // file would prove nothing.
    other->GetNextTrack(dir + "*0", true, true);
    other->SaveState(false);
    EXPECT_EQ(vctest::readFile(fn), damaged);
}

TEST_F(TrackListTest, BackgroundSavesAreSkippedWhileOneRuns)
{
    const QString dir = MakeFiles(QStringLiteral("s"), {QStringLiteral("a.mp3")});
    const QString entry = dir + "*0";
    TL->GetNextTrack(entry, true, true);
    // A selection of the list holds its lock: the save waits for it.
    TL->EnterTLCS(entry);
    EXPECT_TRUE(TL->InsideTLCS(entry));
    TL->SaveState(true);
    EXPECT_EQ(TL->ThreadCount(), 1);
    // The count stays at 1: the second request is dropped, not queued behind the first. The
    // missing file shows that the first save is still waiting.
    TL->SaveState(true);
    EXPECT_EQ(TL->ThreadCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(TTrackListCommon::GetTrackListCacheFileName()));
    TL->LeaveTLCS(entry);
    ASSERT_TRUE(vctest::waitUntil([&] { return TL->ThreadCount() == 0; }, 10000));
    EXPECT_TRUE(QFileInfo::exists(TTrackListCommon::GetTrackListCacheFileName()));
    EXPECT_FALSE(TL->InsideTLCS(entry));
    EXPECT_EQ(TL->TLCSLockCount(), 0);
}

TEST_F(TrackListTest, ASourceThatChangesIsReloadedAndAnUnreadableOneKeepsTheCache)
{
    const QString dir = MakeFiles(QStringLiteral("grow"), {QStringLiteral("b.mp3"), QStringLiteral("d.mp3")});
    EXPECT_EQ(Takes(dir + "*0", 1), QStringList({"b.mp3"}));
    // After taking b the track to come was d, at index 1. In the new order a, b, c, d it is at
    // index 3. Keeping the index would play b again, and counting on from b would give c.
    MakeFiles(QStringLiteral("grow"), {QStringLiteral("c.mp3"), QStringLiteral("a.mp3")});
    // Reloaded: the place is kept by name.
    EXPECT_EQ(Takes(dir + "*0", 3), QStringList({"d.mp3", "a.mp3", "b.mp3"}));

    const QString pl = WritePlaylist(QStringLiteral("list.m3u8"), {dir + "/a.mp3", dir + "/b.mp3", dir + "/c.mp3"});
    const QString entry = pl + "*0";
    EXPECT_EQ(Takes(entry, 1), QStringList({"a.mp3"}));
    // Bytes that are no UTF-8: the playlist cannot be read; the list plays on from its cache
    // and is not left loading.
    ASSERT_TRUE(vctest::writeFile(pl, QByteArray("#EXTM3U\r\n/m/\xc3\x28\x80 broken.mp3\r\n")));
    EXPECT_EQ(Takes(entry, 2), QStringList({"b.mp3", "c.mp3"}));
    TTrackListItem item;
    ASSERT_TRUE(TL->GetCachedList(entry, item));
    EXPECT_FALSE(item.Loading);
    // Succeeds only with tracks in the cache, so it also shows that the failed reload didn't empty
    // the list.
    EXPECT_TRUE(TL->SetPositionInList(entry, 0));
    EXPECT_EQ(TL->TLCSLockCount(), 0);
}

TEST_F(TrackListTest, AFailedLoadLeavesTheListFree)
{
    const QString dir = MakeFiles(QStringLiteral("later"), {});
    const QString entry = dir + "*0";
    EXPECT_EQ(TL->GetNextTrack(entry, true, true), QString()); // cached, without tracks
    // The reload fails halfway (here: the empty-source report raises).
    ThrowOnReport = true;
    // Messages must be on here, as the exception is raised by the report itself. It passes through
    // the loading code to this caller, which tests that the loading mark and the list's lock are
    // undone on the way out.
    EXPECT_THROW(TL->GetNextTrack(entry, true, false), Exception);
    ThrowOnReport = false;
    TTrackListItem item;
    // The entry stays cached after the failure. A Loading mark left on it would keep later picks
    // from loading the source.
    ASSERT_TRUE(TL->GetCachedList(entry, item));
    EXPECT_FALSE(item.Loading);
    EXPECT_EQ(TL->TLCSLockCount(), 0);
    EXPECT_FALSE(TL->InsideTLCS(entry));
    // Not stuck: the next pick loads the source again.
    MakeFiles(QStringLiteral("later"), {QStringLiteral("a.mp3")});
    EXPECT_EQ(Takes(entry, 1), QStringList({"a.mp3"}));
    TL->PurgeTrackList(entry);
    EXPECT_FALSE(TL->GetCachedList(entry, item));
}

TEST_F(TrackListTest, APickThatFailsReleasesItsLocksAndTheWindowHearsOfIt)
{
    QStringList names;
    for (int i = 0; i < 5; ++i)
        names << QStringLiteral("A%1 - T%1.mp3").arg(i);
    const QString entry = MakeFiles(QStringLiteral("fail"), names) + "*1";
    // Only the background thread's clock fails, in the middle of a random pick and with the list's
    // lock held. Whoever waits for the message must get it all the same, or it would wait forever.
    Gate.SetThrow(true);
    TL->GetNextTrackThrd(Wnd, entry, false, true);
    ASSERT_TRUE(vctest::waitUntil([&] { return SelectedMessages == 1; }, 10000));
    WaitSelectThreads();
    Gate.SetThrow(false);
    EXPECT_EQ(TL->TLCSLockCount(), 0);
    EXPECT_FALSE(TL->InsideTLCS(entry));
    EXPECT_FALSE(TL->GetNextTrack(entry, true, true).isEmpty());

    // After the shut-down save a background pick picks nothing and still answers.
    TL->SaveState(false);
    TL->GetNextTrackThrd(Wnd, entry, false, true);
    ASSERT_TRUE(vctest::waitUntil([&] { return SelectedMessages == 2; }, 10000));
    EXPECT_FALSE(TL->TrackSelected(entry));
}

TEST_F(TrackListTest, TwoListsPickAtOnce)
{
    const QString a = MakeFiles(QStringLiteral("la"), {QStringLiteral("a1.mp3"), QStringLiteral("a2.mp3")}) + "*1";
    const QString b = MakeFiles(QStringLiteral("lb"), {QStringLiteral("b1.mp3"), QStringLiteral("b2.mp3")}) + "*1";
    Gate.Arm();
    // Each pick holds the lock of its own list while it waits in the clock. With one lock for all
    // lists the second pick would never reach the clock, and the wait for two would time out.
    TL->GetNextTrackThrd(Wnd, a, false, true);
    TL->GetNextTrackThrd(Wnd, b, false, true);
    // Both picks are inside their lists at the same moment.
    EXPECT_TRUE(Gate.WaitInside(2));
    EXPECT_EQ(TL->TLCSLockCount(), 2);
    // The main thread reads either list meanwhile without waiting for the picks.
    EXPECT_FALSE(TL->TrackSelected(a));
    Gate.Open();
    ASSERT_TRUE(vctest::waitUntil([&] { return SelectedMessages == 2; }, 10000));
    WaitSelectThreads();
    EXPECT_TRUE(TL->TrackSelected(a));
    EXPECT_TRUE(TL->TrackSelected(b));
}

TEST_F(TrackListTest, ATakeDuringABackgroundPickReturnsThatPick)
{
    // The presence of this file turns logging on. The list made in SetUp() came before it, so a
    // new one is built.
    ASSERT_TRUE(vctest::writeFile(UsrDir() + QStringLiteral("tracklistlog"), "on"));
    TL = NewList();
    ASSERT_TRUE(TL->LoggingOn());
    QStringList names;
    // Forty files, so that two separate picks would agree by chance about once in 40 runs.
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("Artist %1 - Title %1.mp3").arg(i);
    const QString entry = MakeFiles(QStringLiteral("take"), names) + "*1";
    // The background pick is held until the main thread has asked for the take.
    Gate.ReleaseWhen = [] { return SelectAbortState().load() == 1; };
    Gate.Arm();
    TL->GetNextTrackThrd(Wnd, entry, false, true);
    ASSERT_TRUE(Gate.WaitInside(1));
    const QString taken = TL->GetNextTrack(entry, true, false);
    ASSERT_FALSE(taken.isEmpty());
    // Back to 0 once the take is done; a request left standing would affect later picks.
    EXPECT_EQ(SelectAbortState().load(), 0);
    ASSERT_TRUE(vctest::waitUntil([&] { return SelectedMessages == 1; }, 10000));
    WaitSelectThreads();
    TL.reset(); // writes the log out

    const QStringList lines = QString::fromUtf8(vctest::readFile(UsrDir() + QStringLiteral("Log/tracklist.log")))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList picks;
    bool tookSelected = false;
    for (const QString &l : lines) {
        // Two result lines are expected, the background pick's and the take's, both with the same
        // track. The "isselected" line shows that the take used the stored pick and didn't choose
        // again.
        if (l.contains(QLatin1String("GNT [") + entry + QLatin1String("] res_fn=")))
            picks << l.section(QLatin1String("res_fn="), 1);
        if (l.contains(QLatin1String("GNT [") + entry + QLatin1String("] isselected")))
            tookSelected = true;
    }
    ASSERT_EQ(picks.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_EQ(picks[0], taken);
    EXPECT_EQ(picks[1], taken);
    EXPECT_TRUE(tookSelected);
    // The first line belongs to the background thread entering the list, which confirms the order
    // the gate was meant to force.
    EXPECT_TRUE(lines.first().contains(QLatin1String("] TLSelectExec-in [") + entry + u']')) << lines.first().toStdString();
}

TEST_F(TrackListTest, AnAdvanceOfABusySeriesIsAppliedWhenTheListIsFree)
{
    const QString entry =
        MakeFiles(QStringLiteral("series"), {QStringLiteral("e1.mp3"), QStringLiteral("e2.mp3"), QStringLiteral("e3.mp3")}) + "*10";
    EXPECT_EQ(Takes(entry, 1), QStringList({"e1.mp3"}));
    Gate.Arm();
    TL->GetNextTrackThrd(Wnd, entry, false, true);
    ASSERT_TRUE(Gate.WaitInside(1));
    // Asked from the main thread while the background pick is inside, so it tells whether the list
    // is in use, not whether the caller holds it.
    EXPECT_TRUE(TL->InsideTLCS(entry));
    TL->AdvanceSeries(entry); // returns at once: the list is busy
    // Still 0, as the step has merely been noted. It is carried out once the pick has left the
    // list, so the position is read again only after the select threads have ended.
    EXPECT_EQ(TL->GetPositionInList(entry), 0);
    Gate.Open();
    ASSERT_TRUE(vctest::waitUntil([&] { return SelectedMessages == 1; }, 10000));
    WaitSelectThreads();
    EXPECT_EQ(TL->GetPositionInList(entry), 1);
    EXPECT_EQ(Takes(entry, 2), QStringList({"e2.mp3", "e2.mp3"}));
}

TEST_F(TrackListTest, ResolveAndAnyTrackUseTheList)
{
    EXPECT_EQ(ResolveTrackListItem(QStringLiteral("/music/a.mp3")), QStringLiteral("/music/a.mp3"));
    const QString dir = MakeFiles(QStringLiteral("any"), {QStringLiteral("b.mp3"), QStringLiteral("a.mp3")});
    // Gives the first track of the listing even for a random entry, and b.mp3 was created first,
    // so the order is that of the listing.
    EXPECT_EQ(TL->GetAnyTrack(dir + "*1"), dir + QStringLiteral("/a.mp3"));
    // Resolving takes the track: the second call moves on to b. A path that is no list entry comes
    // back unchanged.
    EXPECT_EQ(ResolveTrackListItem(dir + "*0"), dir + QStringLiteral("/a.mp3"));
    EXPECT_EQ(ResolveTrackListItem(dir + "*0"), dir + QStringLiteral("/b.mp3"));
}

// Library lists keep the database's order, on a real SQLite file and the test MariaDB.
class TrackListLibraryTest : public TrackListTest, public ::testing::WithParamInterface<bool>
{
protected:
    dbtest::MySQLEnv Env;
    // Stays empty until the MySQL variant builds its name; the SQLite variant doesn't use it.
    QString DBName;
    void TearDown() override
    {
        // The object pointed to is a local of the test body, so the global is cleared here, which
        // also covers a test that returned early on a failed assertion. The database is dropped
        // under the same condition as it was created; IF EXISTS covers a test that failed before
        // that.
        dmSQLite = nullptr;
        if (GetParam() && Env.Available()) {
            dbtest::RawDb admin(dbtest::Backend::MySQL, QString());
            admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(DBName));
        }
        TrackListTest::TearDown();
    }
};

TEST_P(TrackListLibraryTest, LibraryOrder)
{
    const bool mysql = GetParam();
    if (mysql && !Env.Available())
        GTEST_SKIP() << "VC_TEST_MYSQL_SOCKET is not set (scripts/services/mariadb.sh starts a server)";
    TdmSQLite db;
    db.SetUserDir(Tmp.path());
    if (mysql) {
        // The process number keeps test runs that share one server out of each other's databases.
        DBName = QStringLiteral("%1_tl_%2").arg(Env.DB).arg(QCoreApplication::applicationPid());
        db.Connect(Env.Socket, Env.User, Env.Pass, DBName);
    } else {
        db.Connect(Tmp.path() + QStringLiteral("/tracks.db"));
    }
    ASSERT_TRUE(db.PingResult());
    int32_t lib = -1;
    ASSERT_TRUE(db.LibraryCreate(QStringLiteral("Rock"), lib));
    // Neither alphabetical nor natural order, so a list that sorted a library like a folder would
    // show. readme.txt must be left out.
    const QStringList files = {"/m/zeta.mp3", "/m/track10.mp3", "/m/readme.txt", "/m/track2.mp3", "/m/Alpha.ogg"};
    for (const QString &f : files)
        ASSERT_TRUE(db.LibraryAddTrack(lib, db.GetTrackId(f, true), f));
    dmSQLite = &db;
    QList<TLibraryTrack> rows;
    // The expected order is read from the database instead of being written down here, since the
    // rule is to follow whatever order the backend returns.
    ASSERT_TRUE(db.LibrarySelect(lib, rows));
    QStringList expected;
    for (const TLibraryTrack &r : rows)
        if (!r.FN.endsWith(QLatin1String(".txt")))
            expected << r.FN;
    ASSERT_EQ(expected.size(), 4);
    QStringList got;
    // Five takes from four tracks, to see the wrap to the first. The library was created as "Rock"
    // and is asked for as "ROCK" and "rock", with the prefix in either case.
    for (int i = 0; i < 5; ++i)
        got << TL->GetNextTrack(QStringLiteral("library:ROCK*0"), true, true);
    EXPECT_EQ(got, expected + QStringList{expected.first()});
    QStringList listed;
    // The random flag affects picks, not the listing, which keeps the database's order.
    TL->LoadTrackList(QStringLiteral("Library:rock*1"), listed);
    EXPECT_EQ(listed, expected);
}

// Runs the test once per backend; the function turns the flag into a readable suffix for the
// test's name.
INSTANTIATE_TEST_SUITE_P(Backends, TrackListLibraryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &I) { return I.param ? "MySQL" : "SQLite"; });

} // namespace
