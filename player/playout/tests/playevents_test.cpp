// The playback control's handling of the main playback's events on a real main playback
// over generated files (manual clock): the play report, the start's wiring, the title
// variables and the statistics line.
#include "core/carts.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/containers.h"
#include "playback/playback.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "playback/tests/playout_fixture.h"
#include "playback/titlemacros.h"
#include "player/playout/dm_player.h"
#include "player/playout/tests/playlistframe_testutil.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_playedhistory.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using vctest::Rate;
using RT = vc::TReportType;

// The main log's play report as the reports subsystem gets it.
struct TKeptReport : vc::IPlayReportService
{
    struct Entry
    {
        QString Text;
        RT Type;
        QString FileName;
        bool HasInfo;
        TPlaylistEntry Info;
        int32_t ItemId;
    };
    std::vector<Entry> Entries;
    void WriteReport(const QString &AText, RT AType, const QString &AFileName, const TPlaylistEntry *AInfo,
                     int32_t AItemId) override
    {
        Entries.push_back({AText, AType, AFileName, AInfo != nullptr, AInfo ? *AInfo : TPlaylistEntry(), AItemId});
    }
};

class TListFrame : public IPlaylistFrame
{
public:
    explicit TListFrame(TPlaylist *APlaylist) : Pl(APlaylist) {}
    TPlaylist *Playlist() const override { return Pl; }
    int FocusedRow() const override { return -1; }
    void SetFocusedRow(int) override {}
    int FirstRow() const override { return Pl->Count() > 0 ? 0 : -1; }
    int NextRow(int ARow) const override { return ARow + 1 < Pl->Count() ? ARow + 1 : -1; }
    int SelectedCount() const override { return Selected; }
    void ClearSelection() override { Selected = 0; }
    void SelectRow(int) override { ++Selected; }
    int FindNodeByPlaylistItem(const TPlaylistItem *AItem) const override { return Pl->IndexOf(AItem); }
    int FindNodeByIndex(int AIndex) const override { return AIndex; }
    void ScrollIntoView(int, bool, bool) override {}
    bool InInternalDrag() const override { return false; }
    void SetCurrentTrack() override {}
    void mPrelistenClick() override {}
    void Cuebench1Click() override {}
    // The first Selected rows are selected.
    std::vector<int> SelectedRows(int AMax) const override
    {
        std::vector<int> r;
        for (int i = 0; i < std::min(Selected, AMax); ++i)
            r.push_back(i % Pl->Count());
        return r;
    }
    void InvalidateRows() override { ++Repaints; }
    TPlaylist *Pl;
    int Selected = 0;
    int Repaints = 0;
};

using playouttest::TOneTab;

class PlayEvents : public vctest::PlayoutFixture
{
protected:
    // Starts read tags and stored track information.
    static inline playouttest::TTagStorage Store;
    static void SetUpTestSuite() { Store.Start(); }
    static void TearDownTestSuite() { Store.Stop(); }
    void ConfigurePlayback() override
    {
        ASSERT_NE(PlayerIni(), nullptr);
        ASSERT_TRUE(OperatorWindow.Valid());
        Kept = {PlayerIni()->ShowTrackNumberInReport, PlayerIni()->StoreTrackInfoInReport};
        playouttest::ClearHistory(PlayedTracks());
        Prof.PlaylistTabs->Clear();
        Prof.PlaylistTabs->Add();
        Prof.AutoJinglesEnabled = false;
        KeptProfile = Profile();
        SetProfile(&Prof);
        vc::SetPlayReportService(&Report);
        Pc = std::make_unique<TPlaybackControl>();
        Pc->SetMainPlayback(Pb.get());
        Pc->SetPageControl(&Tabs);
        Pc->StatsTickCount = [this] { return StatsTick; };
        Pc->OnStatsUpdate.connect([this](const QString &S) { Stats << S; });
        MainPlayback = Pb.get();
    }
    void TearDown() override
    {
        Pc.reset();
        MainPlayback = nullptr;
        vc::SetPlayReportService(nullptr);
        PlayerIni()->ShowTrackNumberInReport = Kept.first;
        PlayerIni()->StoreTrackInfoInReport = Kept.second;
        SetProfile(KeptProfile);
        vctest::PlayoutFixture::TearDown();
    }
    TPlaylistItem *AddItem(const QString &AFN)
    {
        TPlaylistAddParams p;
        return Pl.AddTrack(AFN, p);
    }
    // The report of APlaylist's item AIndex as the current item.
    void ReportItem(int AIndex, bool ASkipped)
    {
        Pb->SetCurrentPlaylist(&Pl);
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(AIndex));
        Pc->AddTrackToReport(Pb.get(), ASkipped, QString());
    }

    std::pair<bool, bool> Kept;
    TProfileStd *KeptProfile = nullptr;
    playouttest::TReportWindow OperatorWindow; // the operator's reports of this test
    QStringList &OperatorReports = OperatorWindow.Reports;
    TProfileStd Prof;
    TKeptReport Report;
    TListFrame Frame{&Pl};
    TOneTab Tabs{&Frame};
    std::unique_ptr<TPlaybackControl> Pc;
    int64_t StatsTick = 100000;
    QStringList Stats;
};

// ---- the play report -----------------------------------------------------------------------

TEST_F(PlayEvents, ReportEntriesOfEachKindOfItem)
{
    const QString plain = Track(QStringLiteral("Some Band - Some Song.wav"), 1, 440);
    const QString requested = Track(QStringLiteral("requested.wav"), 1, 550);
    const QString c1 = Track(QStringLiteral("c1.wav"), 1, 330), c2 = Track(QStringLiteral("c2.wav"), 1, 660);
    Pb->ExternalProcs().ExecCmd = [&](const QString &ACmd, int32_t) {
        TScheduleCmdRes r;
        if (ACmd == QLatin1String("playrequestedsong"))
            r.StrRes = requested;
        return r;
    };
    struct Case
    {
        const char *name;
        QString fn;
        bool play;     // started by the playback (else reported as the current item)
        bool skipped;  // reported as skipped
        bool numbers;  // ShowTrackNumberInReport
        int index;     // the item's place in the playlist
        int entries;   // entries written
        QString text = {};
        RT type = RT::rtNone;
        bool info = false;
        QString infoArtist = {}, infoTitle = {}, fileName = {};
    };
    const QString stream = QStringLiteral("http://dj:secret@127.0.0.1:9/live");
    const std::vector<Case> cases = {
        {"a stop command item writes nothing", QStringLiteral("stop.command"), true, false, false, 0, 0},
        {"a requested song is reported without the command prefix", QStringLiteral("playrequestedsong.command"),
         true, false, false, 0, 1, QString(), RT::rtNone, true},
        {"a container starts", MakeContainerText({c1, c2}), false, false, false, 0, 1,
         QStringLiteral("Starting container"), RT::rtPlayback, true},
        {"a skipped item has no track information", plain, false, true, false, 0, 1,
         QStringLiteral("Some Band - Some Song"), RT::rtPlayback, false},
        {"text to speech", QStringLiteral("tts=Good morning"), false, false, false, 0, 1,
         QStringLiteral("TextToSpeech: Good morning"), RT::rtNone, true},
        {"the third item with track numbers", plain, false, false, true, 2, 1, QStringLiteral("[3]  Some Band - Some Song"),
         RT::rtNone, true, QStringLiteral("Some Band"), QStringLiteral("Some Song"), plain},
        {"an untagged file played: artist and title from its name", plain, true, false, false, 0, 1,
         QStringLiteral("Some Band - Some Song"), RT::rtNone, true, QStringLiteral("Some Band"),
         QStringLiteral("Some Song"), plain},
        {"a stream address loses its credentials", stream, false, false, false, 0, 1, QString(), RT::rtNone, true,
         QString(), QString(), QStringLiteral("http://127.0.0.1:9/live")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pb->Stop(0);
        Run(Rate / 10);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Report.Entries.clear();
        PlayerIni()->ShowTrackNumberInReport = c.numbers;
        for (int i = 0; i < c.index; ++i)
            AddItem(Track(QStringLiteral("before%1.wav").arg(i), 1, 300));
        TPlaylistItem *it = AddItem(c.fn);
        if (c.play) {
            Pb->SetCurrentPlaylist(&Pl);
            Pl.SetCurrentTrack(Pl.GetPlaylistItem(c.index));
            Pb->Play(-1, true);
            Run(Rate / 5);
        } else {
            ReportItem(c.index, c.skipped);
        }
        ASSERT_EQ(int(Report.Entries.size()), c.entries);
        if (!c.entries)
            continue;
        const TKeptReport::Entry &e = Report.Entries[0];
        EXPECT_EQ(e.Text, c.text.isEmpty() ? it->TrackTitle : c.text);
        EXPECT_FALSE(e.Text.contains(QLatin1String("(Command)")));
        EXPECT_FALSE(e.Text.contains(QLatin1String("secret")));
        EXPECT_FALSE(e.FileName.contains(QLatin1String("secret")));
        EXPECT_EQ(int(e.Type), int(c.type));
        EXPECT_EQ(e.HasInfo, c.info);
        EXPECT_EQ(e.ItemId, it->ItemId);
        if (!c.infoTitle.isEmpty()) {
            EXPECT_EQ(e.Info.Artist, c.infoArtist);
            EXPECT_EQ(e.Info.Title, c.infoTitle);
        }
        if (!c.fileName.isEmpty()) {
            EXPECT_EQ(e.Info.Filename, c.fileName);
        }
        EXPECT_FALSE(e.Info.Filename.contains(QLatin1String("secret")));
    }
}

// ---- the start's wiring --------------------------------------------------------------------

TEST_F(PlayEvents, AStartPostsToTheHiddenWindowAndArmsTheTrackInformationTimer)
{
    TVcWndProc wnd;
    std::vector<UINT> posted;
    wnd.SetHandler([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        posted.push_back(m);
        return DefWindowProc(w, m, wp, lp);
    });
    VcWndProc = &wnd;
    QTimer info;
    info.setSingleShot(true);
    info.setInterval(500);
    Pc->TrackInfoTimer = &info;
    Add(Track(QStringLiteral("a.wav"), 2, 440));
    Start();
    Run(Rate / 5);
    QCoreApplication::processEvents();
    VcWndProc = nullptr;
    EXPECT_NE(std::find(posted.begin(), posted.end(), UINT(WM_APP + 0xE1)), posted.end());
    EXPECT_TRUE(info.isActive());
    // and the played track is in the history
    std::shared_lock l(PlayedTracks().FTracksCS);
    ASSERT_FALSE(PlayedTracks().FTracks.empty());
    EXPECT_EQ(PlayedTracks().FTracks.front()->PlaylistItem, Pl.GetPlaylistItem(0));
}

// An automatic intro set up on the new engine: a jingle whose last sample is a click ends
// exactly at the track's intro point (2 s after its start) in the rendered output.
TEST_F(PlayEvents, AnAutoIntroEndsAtTheTracksIntroPoint)
{
    constexpr int IntroMs = 2000;
    std::vector<float> tone(size_t(Rate) * 5);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.3 * std::cos(2 * M_PI * 500.0 * double(i) / Rate));
    const QString music = Dir.filePath(QStringLiteral("music.wav"));
    ASSERT_TRUE(vctest::writeFloatWav(music, tone, 1, Rate));
    std::vector<float> jingle(size_t(Rate) / 2);
    jingle.back() = 1.0f;
    const QString click = Dir.filePath(QStringLiteral("click.wav"));
    ASSERT_TRUE(vctest::writeFloatWav(click, jingle, 1, Rate));

    // no fades on the jingle: its last sample stays as it is
    TPlayerSettings player;
    player.AutoIntroFadeIn = 0;
    player.AutoIntroFadeOut = 0;
    Pb->SetPlayerSettings(&player);
    Prof.AutoJinglesEnabled = true;
    Prof.AutoJingleCheckOrder = 0;
    TAutoJingle *rule = Prof.GetAutoJingles()->Add();
    rule->Name = QStringLiteral("Click");
    rule->Path = click;
    rule->PosSpecial = TAJPosSpecial::psNone;
    rule->PosValue = IntroMs;
    Add(music);
    Start();
    Run(Rate * 3);
    // The track was started before the first pull, so it begins on the first rendered sample
    // (its first few samples are shaped by the start ramp and are no reliable onset).
    float early = 0;
    for (size_t i = 0; i < 64 && i < Out.size(); ++i)
        early = std::max(early, std::fabs(Out[i]));
    ASSERT_GT(early, 1e-3f) << "the track did not start on the first rendered sample";
    int64_t hit = -1;
    for (size_t i = 0; i < Out.size() && hit < 0; ++i)
        if (std::fabs(Out[i]) > 0.9f)
            hit = int64_t(i);
    ASSERT_GE(hit, 0) << "no jingle in the output: " << OperatorReports.join(QLatin1Char('\n')).toStdString();
    // The click is the jingle's last sample: the jingle ends right after it, on the intro
    // point (the jingle is started on its sample on the mixing thread).
    EXPECT_EQ(hit + 1, int64_t(IntroMs) * Rate / 1000);
}

// ---- the stream title of a start -----------------------------------------------------------

// The title the stream outputs were given last.
struct TSentTitles : playouttest::TNowPlayingStub
{
    QStringList Sent;
    void SetCastTitle(const QString &ATitle, const TPlaylistEntry *) override { Sent << ATitle; }
    QString GetBroadcastTitle() override { return Sent.isEmpty() ? QString() : Sent.last(); }
};

// A start sends its title once the next item is known, a moment after the start: a title
// set by hand in between is the newer one and stays until the following start.
TEST_F(PlayEvents, AManualTitleSetJustAfterAStartOutlastsTheStartsOwnTitle)
{
    TSentTitles np;
    vc::SetNowPlayingService(&np);
    struct TRestore
    {
        ~TRestore() { vc::SetNowPlayingService(nullptr); }
    } restore;
    PlayerIni()->BroadcastTitleFormat = QStringLiteral("%title");
    TPlaylistItem *first = AddItem(Track(QStringLiteral("first.wav"), 3, 440));
    AddItem(Track(QStringLiteral("second.wav"), 3, 550));
    Pb->SetCurrentPlaylist(&Pl);
    Pl.SetCurrentTrack(first);
    Pb->Play(-1, true);
    first->T.Title = QStringLiteral("First Song");
    TdmPlayer::DoSetCastTitle(QStringLiteral("Live From Studio B"));
    const auto sent = [&] { return np.Sent.join(u'|').toStdString(); };
    // the start's own title goes out
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            Run(Rate / 20);
            return np.Sent.contains(QStringLiteral("First Song"));
        },
        10000))
        << sent();
    Run(Rate / 5);
    EXPECT_EQ(np.Sent.last(), QStringLiteral("Live From Studio B")) << sent();
    EXPECT_EQ(TdmPlayer::CurrentCastTitle(), QStringLiteral("Live From Studio B"));

    // The next start ends it.
    np.Sent.clear();
    Pb->Next(0);
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            Run(Rate / 20);
            return !np.Sent.isEmpty();
        },
        10000));
    Run(Rate / 5);
    EXPECT_TRUE(TdmPlayer::ManualCastTitle().isEmpty());
    EXPECT_NE(np.Sent.last(), QStringLiteral("Live From Studio B")) << sent();
    EXPECT_EQ(TdmPlayer::CurrentCastTitle(), np.Sent.last());
}

// ---- title variables -----------------------------------------------------------------------

TEST_F(PlayEvents, TitleVariablesOfThePlayingTrack)
{
    // Just over an hour of a 16-bit tone at a low rate keeps the file small.
    const QString longFile = Dir.filePath(QStringLiteral("long.wav"));
    QByteArray pcm(3730 * 1000 * 2, 0);
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 4)
        pcm[i + 1] = 0x10; // a square wave at a quarter of the rate
    ASSERT_TRUE(vctest::writeWavFile(longFile, pcm, 1, 1, 1000, 16));
    Add(longFile);
    Add(Track(QStringLiteral("next.wav"), 1, 440));
    const TPlaylistEntry none;
    const auto expand = [&](const char *AFormat) { return ExpandTitleMacros(QString::fromLatin1(AFormat), none, 0); };

    EXPECT_EQ(expand("%playbackpos"), QStringLiteral("-1")); // stopped
    EXPECT_EQ(expand("%playbackpossec"), QStringLiteral("-1"));
    Start();
    Run(Rate / 5);
    ASSERT_EQ(Pb->PlaybackState(), TPlaybackState::psPlay);
    ASSERT_EQ(Pb->PlaybackLen() / 1000, 3730) << Errors.join(QLatin1Char('\n')).toStdString();
    struct Case
    {
        int pos;
        const char *format;
        QString want;
    };
    const std::vector<Case> cases = {
        {3725000, "%playbackpos", QStringLiteral("1:02:05")},
        {65000, "%playbackpos", QStringLiteral("01:05")},
        {65000, "%playbackpossec", QStringLiteral("65")},
        {65000, "[%playbackpossec|%playbackpos]", QStringLiteral("[65|01:05]")},
        {0, "%playbackpos", QStringLiteral("\u2013\u2013:\u2013\u2013")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        Pb->SetPlaybackPos(c.pos);
        ASSERT_EQ(Pb->PlaybackPos() / 1000, c.pos / 1000);
        EXPECT_EQ(expand(c.format), c.want);
    }
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return Pb->NextTrack() != nullptr;
        },
        5000));
    EXPECT_EQ(expand("%nextsong"), Pl.GetPlaylistItem(1)->TrackTitle);
    EXPECT_EQ(expand("%startsec/%endsec"), QStringLiteral("0/3730"));
    EXPECT_EQ(expand("%filetype"), QString()); // the built-in music type

    // Asked from a worker thread, the values come from the main thread.
    Pb->SetPlaybackPos(65000);
    QString fromWorker;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fromWorker = expand("%playbackpos");
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents();
    worker.join();
    EXPECT_EQ(fromWorker, QStringLiteral("01:05"));
}

// A worker that asks while the controller is going away must not wait for a main thread
// that waits for it: it gets its text without the variables.
TEST_F(PlayEvents, AWorkerNeverWaitsForTheMainThreadOnceShutdownBegan)
{
    Add(Track(QStringLiteral("a.wav"), 2, 440));
    Start();
    Run(Rate / 5);
    const TPlaylistEntry none;
    std::atomic<bool> done{false};
    QString fromWorker;
    std::thread worker([&] {
        fromWorker = ExpandTitleMacros(QStringLiteral("%playbackpossec"), none, 0);
        done = true;
    });
    // The worker is now waiting for the main thread, which is busy: it ends the controller
    // and then waits for the worker without handling events.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    Pc.reset();
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // no events handled
    EXPECT_TRUE(done) << "the worker still waits for the main thread";
    while (!done)
        QCoreApplication::processEvents(); // releases a worker that waits after all
    worker.join();
    EXPECT_EQ(fromWorker, QStringLiteral("%playbackpossec"));
    // Afterwards no handler is left to ask.
    EXPECT_EQ(ExpandTitleMacros(QStringLiteral("%playbackpossec"), none, 0), QStringLiteral("%playbackpossec"));
}

// ---- the statistics line -------------------------------------------------------------------

TEST_F(PlayEvents, StatisticsAreCountedInPassesOf751Items)
{
    for (int i = 0; i < 1000; ++i) {
        TPlaylistItem *it = AddItem(Dir.filePath(QStringLiteral("t%1.wav").arg(i)));
        it->T.Duration = 60000 + i;
        it->InfoLoaded = true;
    }
    int64_t total = 0;
    for (int i = 0; i < 1000; ++i)
        total += Pb->GetItemDuration(&Pl, i);
    Pl.SetInfoLoadStateDone(true);
    Pl.SetInfoLoadStateNeedUpdate(true);
    ASSERT_EQ(Pl.InfoLoadState(), TPlaylistInfoLoadState::lsNeedUpdate);
    Stats.clear();
    Pc->ResetStatsData();
    Pc->UpdatePlaylistStats();
    const QString count = QStringLiteral("%1: 1000").arg(InterfaceString(3));
    ASSERT_FALSE(Stats.isEmpty());
    EXPECT_EQ(Stats.front(), count + QStringLiteral(" [...]"));
    // within the 50 ms: nothing
    Stats.clear();
    StatsTick += 10;
    Pc->UpdatePlaylistStats();
    EXPECT_TRUE(Stats.isEmpty());
    StatsTick += 50;
    Pc->UpdatePlaylistStats();
    ASSERT_FALSE(Stats.isEmpty());
    EXPECT_EQ(Stats.front(), count + QStringLiteral(" [%1]").arg(FormatDurationMS(total, InterfaceString(51), true)));
    EXPECT_EQ(Pl.InfoLoadState(), TPlaylistInfoLoadState::lsDone);

    // a selection of 12000 rows stops counting at 10001 and says so
    Frame.Selected = 12000;
    Stats.clear();
    StatsTick += 1000;
    Pc->UpdatePlaylistStats();
    ASSERT_FALSE(Stats.isEmpty());
    EXPECT_TRUE(Stats.back().startsWith(Pc->TracksCntString() + QStringLiteral("  |  12000 ["))) << Stats.back().toStdString();
    EXPECT_TRUE(Stats.back().endsWith(QStringLiteral("+]"))) << Stats.back().toStdString();
}

// A loader that starts and never reports: the playlist stays in the loading state.
struct TIdleLoader : ITrackInfoLoader
{
    void Start() override {}
    void TerminateAndRelease() override { delete this; }
};

TEST_F(PlayEvents, AnEmptyPlaylistLoadingShowsZeroPercent)
{
    vc::SetTrackInfoLoaderFactory([](TPlaylist *, TTrackListBase *) { return new TIdleLoader; });
    struct TFactoryReset
    {
        ~TFactoryReset() { vc::SetTrackInfoLoaderFactory({}); }
    } reset;
    Pl.LoadTrackInfo();
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return Pl.InfoLoadState() == TPlaylistInfoLoadState::lsLoading;
        },
        5000));
    Pc->UpdatePlaylistStats();
    ASSERT_FALSE(Stats.isEmpty());
    EXPECT_EQ(Stats.front(), QStringLiteral("%1: 0 [...0%]").arg(InterfaceString(3)));
    Pl.SetInfoLoadStateDone(true);
}

} // namespace
