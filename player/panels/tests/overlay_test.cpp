// The overlay manager and its players over a main playback of a sine on the manual clock:
// every player plays into the same decoding mixer, so the main playlist's level is read off
// the rendered output at the main tone's frequency.
#include "controls/supagecontrol.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/schedule.h"
#include "core/settingsstartup.h"
#include "playback/tests/playout_fixture.h"
#include "core/settingscollections.h"
#include "core/systemini.h"
#include "audio/autogain_autoamp.h"
#include "audio/engine_base.h"
#include "player/panels/fr_auxplayer.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerrelayhost.h"
#include "player/playout/playerservices.h"
#include "player/panels/fr_overlayplayer.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/npbar.h"
#include "player/panels/overlay_manager.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/icecast.h"
#include "audio/relay_relay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using vc::OverlayManager;
using vc::TOverlayManager;
using vc::TOverlayPlaybackFr;
using vc::TOverlayStreamType;

// Each source has its own frequency, and over the 100 ms that the level helpers measure each one
// completes whole cycles (500 Hz makes 50, 1500 Hz makes 150), so one tone does not leak into the
// reading of another.
constexpr double MainFreq = 500.0;
constexpr double OverlayFreq = 1500.0;
constexpr double Amp = 0.3; // the fixture's tones

// The tab strip as a list of captions with an active index; the active tab shows its page,
// as the main window's log strip does.
struct TTabs : vc::IOverlayTabStrip
{
    // References to the fixture's members: the manager owns the strip, while the tests read the
    // captions and the active index from the fixture.
    QStringList &Captions;
    int &Active;
    TSuPageControl2 &Pages;
    TTabs(QStringList &ACaptions, int &AActive, TSuPageControl2 &APages)
        : Captions(ACaptions), Active(AActive), Pages(APages)
    {
    }
    void AddTab(const QString &ACaption) override
    {
        Captions << ACaption;
        SetActiveTab(int(Captions.size()) - 1);
    }
    // Leaves Active alone; choosing the tab that is active after a deletion is up to the caller,
    // here the manager.
    void DeleteTab(int AIndex) override { Captions.removeAt(AIndex); }
    void SetActiveTab(int AIndex) override
    {
        Active = AIndex;
        // Tab and page share one index, so the two have to be switched together.
        Pages.SetPageIndex(AIndex);
    }
    void Repaint() override {}
};

// Sets up a playing main track and an overlay manager wired to it. The audio is pulled by hand
// through Play, Settle does what wall-clock timers would do at the end of an overlay, and the
// level helpers read the result off the rendered output.
class Overlays : public vctest::PlayoutFixture
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        vc::SetMainLogService(&Log);
        SetProfile(&Prof);
        // Read by the give-back test: 600 ms before its end an overlay starts to return the main
        // level. With the overlay fades at 0 an overlay sounds at full level from its first
        // sample.
        Prof.ScheduleFadeTime = 600;
        Prof.OverlayFadeIn = 0;
        Prof.OverlayFadeOut = 0;
        Prof.JinglVolume = 100;
        vc::TOverlayServices &s = vc::OverlayServices();
        s.MainPlayback = [this] { return Pb.get(); };
        // OutputFails is read at each call, so a test can flip it before starting an overlay.
        // 0xFFFFFFFF stands for a device that did not start.
        s.OutputMixer = [this](TOverlayStreamType) { return OutputFails ? 0xFFFFFFFFu : uint32_t(Mixer); };
        // Time follows the audio pulled, not the wall clock: after one second's worth of frames it
        // is 00:00:01. Deadlines are therefore exact however fast the test runs.
        s.Clock = [this] { return QDateTime(QDate(2024, 5, 1), QTime(0, 0)).addMSecs(Frames * 1000 / vctest::Rate); };
        // The log's tab is index 0 before the manager exists; the overlays' tabs come after it.
        Captions << QStringLiteral("Log");
        Manager = std::make_unique<TOverlayManager>(Settings, &Pages, std::make_unique<TTabs>(Captions, Active, Pages));
        Add(Track(QStringLiteral("main.wav"), 60, MainFreq));
        Start();
        // Half a second of output, so that MainLevel has a full 100 ms window to measure right
        // away.
        Run(vctest::Rate / 2);
    }
    void TearDown() override
    {
        // The manager goes first, while the services, the profile and the log are still in place.
        // The service functions hold this fixture's pointer, so they are emptied before the
        // fixture goes, and the base class comes last.
        Manager.reset();
        vc::OverlayServices() = {};
        vc::AuxServices() = {};
        vc::ScheduleList().Clear();
        SetProfile(nullptr);
        vc::SetMainLogService(nullptr);
        PlayoutFixture::TearDown();
    }
    // A jingle overlay of ASec seconds at main level ALevel.
    TOverlayPlaybackFr *Jingle(const QString &AName, double ASec, int ALevel, int AFade = 100)
    {
        // The -1 says that no schedule event belongs to this overlay.
        return Manager->NewPlaybackWnd(Track(AName + QStringLiteral(".wav"), ASec, OverlayFreq), QStringLiteral("Jingle"),
                                       ALevel, AFade, TOverlayStreamType::stJingle, -1);
    }
    // A scheduled overlay of event AEvent (added to the event list).
    TOverlayPlaybackFr *Scheduled(const QString &AName, double ASec, std::unique_ptr<TSchedule> AEvent)
    {
        TSchedule *e = vc::ScheduleList().Add(std::move(AEvent));
        const QString f = Track(AName + QStringLiteral(".wav"), ASec, OverlayFreq);
        // The list owns the event; the overlay is given its index. The main level asked for is the
        // event's MuteLev.
        return Manager->NewPlaybackWnd(f, QStringLiteral("Schedule: ") + AName, e->MuteLev, 100,
                                       TOverlayStreamType::stSchedule, vc::ScheduleList().IndexOf(e));
    }
    // Pulls AMs of audio; the players' position timers run after each 10 ms, their done
    // timers (wall-clock) are run by hand at the end.
    void Play(int AMs)
    {
        // Counts whole steps of 10 ms: Play(25) pulls 20 ms.
        for (int i = 0; i < AMs / 10; ++i) {
            Run(vctest::Chunk);
            // The ramp's step for this block now, not whenever the slider thread gets to it.
            Pb->VolSliderStream()->DoAdvanceSlider();
            QCoreApplication::processEvents();
            // The players are looked up anew in each round, because the events just handled may
            // have removed some. A player that is already stopping gets no more timer calls.
            for (TOverlayPlaybackFr *f : Pages.findChildren<TOverlayPlaybackFr *>())
                if (!f->StopCalled())
                    f->PlaybackTimer();
        }
    }
    // Every player whose own playback ended stops; the delayed tab update runs.
    void Settle()
    {
        // DoneTimer also runs for players that are still playing and must leave them alone; the
        // pause test relies on that when one of its two overlays goes on.
        for (TOverlayPlaybackFr *f : Pages.findChildren<TOverlayPlaybackFr *>())
            if (!f->StopCalled())
                f->DoneTimer();
        QCoreApplication::processEvents();
        // Called directly, so the test does not wait for the delay of the normal update.
        Manager->UpdateOverlayTabs();
    }
    // The main playlist's level in percent over the last 100 ms.
    double MainLevel() const { return ToneAmplitude(MainFreq, int64_t(Out.size()) - vctest::Rate / 10) / Amp * 100; }
    double OverlayLevel() const
    {
        // The overlays share one frequency, so with several running this is their sum and not the
        // level of a single player.
        return ToneAmplitude(OverlayFreq, int64_t(Out.size()) - vctest::Rate / 10) / Amp * 100;
    }
    // Counts the frames that exist under the pages. Manager->Items() counts entries, and these can
    // have no frame.
    int OverlayPlayers() const { return int(Pages.findChildren<TOverlayPlaybackFr *>().size()); }

    playouttest::TKeptMainLog Log;
    TProfileStd Prof;
    TSuPageControl2 Pages;
    QStringList Captions;
    int Active = 0;
    // The program's settings, which the tests change as an operator would.
    const vc::TModuleSettings Settings;
    std::unique_ptr<TOverlayManager> Manager;
    bool OutputFails = false;
};

TEST_F(Overlays, TheMainLevelIsTheSmallestRequestAndEachEndGivesItsShareBack)
{
    EXPECT_NEAR(MainLevel(), 100, 3);
    // The argument names a player to leave out of the calculation; nullptr leaves out none.
    EXPECT_EQ(Manager->GetPlaylistVolume(nullptr), 100);
    EXPECT_FALSE(Manager->GetPlaylistPause(nullptr));
    EXPECT_FALSE(Manager->GetOverrideRelayState(nullptr));

    // An auxiliary player's entry at 50, as it holds it.
    vc::TOverlayItem *aux = Manager->AddToList(50, false, nullptr);
    aux->IsCustomItem = true;
    // Adding the entry does not move the level by itself: for a custom entry the caller starts the
    // slide.
    vc::SlideMainVolume(Manager->GetPlaylistVolume(nullptr), 100);
    Play(300);
    EXPECT_NEAR(MainLevel(), 50, 3);

    TOverlayPlaybackFr *a = Jingle(QStringLiteral("a"), 2, 30);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Manager->GetPlaylistVolume(nullptr), 30);
    // The entries are 50 and 30, so the smallest request is 30; without a's own it is 50, the
    // level to go back to when a ends.
    EXPECT_EQ(Manager->GetPlaylistVolume(a), 50);
    Play(500);
    EXPECT_NEAR(MainLevel(), 30, 3);
    EXPECT_NEAR(OverlayLevel(), 100, 5);

    // 500 + 1700 = 2200 ms is past the jingle's 2 seconds.
    Play(1700); // the jingle has ended
    Settle();
    Play(300);
    // The level returns to 50, not to 100, since the custom entry still asks for it.
    EXPECT_NEAR(MainLevel(), 50, 3);
    EXPECT_NEAR(OverlayLevel(), 0, 2);
    EXPECT_EQ(OverlayPlayers(), 0);

    Manager->DelFromList(aux, true);
    vc::SlideMainVolume(Manager->GetPlaylistVolume(nullptr), 300);
    Play(500);
    EXPECT_NEAR(MainLevel(), 100, 3);
}

TEST_F(Overlays, TheMainLevelStartsComingBackScheduleFadeTimeBeforeTheLastItemEnds)
{
    TOverlayPlaybackFr *a = Jingle(QStringLiteral("a"), 2, 30, 100);
    ASSERT_NE(a, nullptr);
    Play(1300);
    EXPECT_NEAR(MainLevel(), 30, 3) << "still lowered 700 ms before the end";
    Play(300); // 1400 ms in: the give-back begins, 100 ms long
    // 1800 ms in, so the measured window runs from 1700 to 1800 ms, after the slide of 1400 to
    // 1500 ms and before the overlay's end at 2000 ms.
    Play(200);
    EXPECT_NEAR(MainLevel(), 100, 3) << "back before the overlay ended";
    EXPECT_NEAR(OverlayLevel(), 100, 5);
    EXPECT_FALSE(a->StopCalled());
}

TEST_F(Overlays, APausingOverlayPausesAndTheMainPlaylistResumesOnlyWhenNoEntryPauses)
{
    auto ev = [] {
        auto e = std::make_unique<TSchedule>();
        e->PausePlaylist = true;
        e->MuteLev = 20;
        return e;
    };
    TOverlayPlaybackFr *a = Scheduled(QStringLiteral("a"), 1, ev());
    ASSERT_NE(a, nullptr);
    // The event also asks for level 20, but the entry carries 100: a pause takes the place of
    // lowering, so nothing is left to slide back after the resume.
    EXPECT_EQ(a->RefOverlay()->PlaylistVol, 100) << "a pausing entry only pauses";
    Play(800);
    EXPECT_EQ(Pb->PlaybackState(), TPlaybackState::psPause);
    // b starts 800 ms into a's one second, so the two overlap and there is no moment without a
    // pausing entry.
    TOverlayPlaybackFr *b = Scheduled(QStringLiteral("b"), 3, ev());
    ASSERT_NE(b, nullptr);
    Play(500); // a has ended
    Settle();
    EXPECT_EQ(Manager->Items().size(), 1u);
    EXPECT_EQ(Pb->PlaybackState(), TPlaybackState::psPause);
    // Together with the 500 ms before, b has had 3500 ms and its 3 seconds are over.
    Play(3000);
    Settle();
    EXPECT_TRUE(Manager->Items().empty());
    EXPECT_EQ(Pb->PlaybackState(), TPlaybackState::psPlay);
    // Leaves time for the resumed playlist to reach full level before it is measured.
    Play(800);
    EXPECT_NEAR(MainLevel(), 100, 3);
}

// A relay of a stream from a real Icecast 2 server, joined to the overlays as the player
// joins them: the relay reaches the manager through the player's relay host and the overlay
// service, and the manager asks the relay unit itself.
class RelayOverlays : public Overlays
{
protected:
    // The player's host; the mixer is the fixture's instead of the audio chain's, and the
    // settings the test's own (a short network buffer).
    struct THost : TPlayerRelayHost
    {
        THost()
        {
            Ini.NetBuffer = 2000;
            // At level 0 the relay silences the main playlist, the condition under which overlays
            // without the override are muted.
            Ini.RelayPlaylistVolume = 0;
        }
        const TPlayerIni *Settings() const override { return &Ini; }
        HSTREAM TargetMixer() const override { return Target; }
        TPlayerIni Ini;
        HSTREAM Target = 0;
    };
    void ConfigurePlayback() override
    {
        // GTEST_SKIP and FAIL return from this function alone, which is why SetUp asks for the
        // outcome afterwards.
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        std::string why;
        if (!Icecast.start(vctest::IcecastFeed{QStringLiteral("sine=f=%1:d=600").arg(RelayFreq), QStringLiteral("64k"),
                                               QString()},
                           &why))
            FAIL() << why;
    }
    void SetUp() override
    {
        Overlays::SetUp();
        // A skipped or failed setup ends here, before the relay is joined; TearDown runs all the
        // same and has to cope with that.
        if (IsSkipped() || HasFatalFailure())
            return;
        vc::SetOverlayService(Manager.get());
        Host.Target = Mixer;
        SetRelayHost(&Host);
        Live.start();
    }
    void TearDown() override
    {
        // The relay stops while its host and the overlay service are still registered; both are
        // taken away before the manager they lead to is destroyed, and the server stops last.
        StopRelay(false);
        SetRelayHost(nullptr);
        vc::SetOverlayService(nullptr);
        Overlays::TearDown();
        Icecast.stop();
    }
    // Pulls the output at the pace of the wall clock, as a device does (the relayed stream
    // comes at its own pace), until APred holds; false when it did not within ATimeoutMs.
    bool LiveUntil(const std::function<bool()> &APred, int ATimeoutMs)
    {
        return vctest::waitUntil(
            [&] {
                // Pulls in steps of 10 ms until the output has caught up with the wall clock.
                // LivePulled lives on between calls, so time spent elsewhere is made up at the
                // start of the next call.
                for (; LivePulled + 10 <= Live.elapsed(); LivePulled += 10)
                    Play(10);
                return APred();
            },
            ATimeoutMs);
    }
    void PlayLive(int AMs)
    {
        // Advances the output by at least AMs; it can be more when the wall clock has run ahead.
        // An ASSERT here leaves the helper, not the test.
        const int64_t until = LivePulled + AMs;
        ASSERT_TRUE(LiveUntil([&] { return LivePulled >= until; }, AMs + 60000));
    }
    double RelayLevel() const
    {
        // The percentage refers to Amp, which is not the relayed tone's own loudness, so the test
        // compares with a level it measured first and not with 100.
        return ToneAmplitude(RelayFreq, int64_t(Out.size()) - vctest::Rate / 10) / Amp * 100;
    }
    static constexpr int RelayFreq = 2500;
    vctest::IcecastServer Icecast;
    THost Host;
    QElapsedTimer Live;
    int64_t LivePulled = 0;
};

TEST_F(RelayOverlays, AnActiveRelayAtLevelZeroMutesOverlaysWithoutOverrideUntilItStops)
{
    StartRelay(0, QString::fromUtf8(Icecast.url("/test")));
    ASSERT_TRUE(LiveUntil([] { return IsRelayActive(); }, 60000)) << GetRelayStatusText().toStdString();
    // An active relay may not be audible yet, so its tone is awaited as well before the reference
    // level is taken.
    ASSERT_TRUE(LiveUntil([&] { return RelayLevel() > 20 && MainLevel() < 2; }, 20000))
        << RelayLevel() << " " << MainLevel();
    const double relayLevel = RelayLevel();

    // Two minutes are longer than the waits below are expected to take, so neither overlay should
    // end by itself during the test.
    TOverlayPlaybackFr *a = Jingle(QStringLiteral("a"), 120, 60);
    auto e = std::make_unique<TSchedule>();
    e->OverrideRelay = true;
    e->MuteLev = 60;
    TOverlayPlaybackFr *b = Scheduled(QStringLiteral("b"), 120, std::move(e));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->Mute());
    EXPECT_FALSE(b->Mute());
    // The silence is mutual: the relay mutes overlays without the override, and an overlay with it
    // mutes the relay.
    EXPECT_TRUE(LiveUntil([&] { return RelayLevel() < 1; }, 20000))
        << "an overriding overlay silences the relay: " << RelayLevel();
    PlayLive(200);
    EXPECT_NEAR(OverlayLevel(), 100, 5) << "the overriding overlay alone is heard";

    b->Stop();
    b->Stop();
    EXPECT_TRUE(LiveUntil([&] { return RelayLevel() > relayLevel - 5; }, 20000)) << RelayLevel();
    // Longer than the 100 ms window, so the reading holds no audio from before the change.
    PlayLive(200);
    EXPECT_NEAR(OverlayLevel(), 0, 2) << "the muted jingle is not heard";
    EXPECT_TRUE(a->Mute());

    // The operator's stop: the relay fades out and goes; the jingle is heard again.
    FadeOutAndStopRelay();
    ASSERT_TRUE(LiveUntil([] { return !RelayExists(); }, 20000));
    EXPECT_FALSE(a->Mute());
    PlayLive(300);
    // The jingle kept running while it was muted; it is heard from where it has got to, not from
    // its start.
    EXPECT_NEAR(OverlayLevel(), 100, 5);
    EXPECT_NEAR(RelayLevel(), 0, 1);
}

TEST_F(Overlays, OneDtmfCodeStopsTwoOverlaysAndASecondDetectionNothingMore)
{
    TOverlayPlaybackFr *a = Jingle(QStringLiteral("a"), 4, 60);
    TOverlayPlaybackFr *b = Jingle(QStringLiteral("b"), 4, 60);
    TOverlayPlaybackFr *c = Jingle(QStringLiteral("c"), 4, 60);
    a->SetDtmfOut(QStringLiteral("12a"));
    // The codes differ in case from a's and must still match: "12a" and "12A" are one code.
    b->SetDtmfOut(QStringLiteral("12A"));
    c->SetDtmfOut(QStringLiteral("34"));
    Log.Lines.clear();
    Manager->CloseByDtmf(QStringLiteral("12A"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(a->StopCalled());
    EXPECT_TRUE(b->StopCalled());
    EXPECT_FALSE(c->StopCalled());
    // One log line for each overlay stopped.
    EXPECT_EQ(Log.Lines.filter(QStringLiteral("Event stopped by DTMF [12A]")).size(), 2);
    // The same code again: a and b are already stopping and must not be stopped or logged a second
    // time. The code after it belongs to no overlay.
    Manager->CloseByDtmf(QStringLiteral("12A"));
    Manager->CloseByDtmf(QStringLiteral("99"));
    EXPECT_EQ(Log.Lines.filter(QStringLiteral("Event stopped by DTMF")).size(), 2);
    Manager->UpdateOverlayTabs();
    EXPECT_EQ(OverlayPlayers(), 1);
    EXPECT_EQ(Captions, (QStringList{QStringLiteral("Log"), QStringLiteral("c")}));
}

// An overlay streamed from a real Icecast 2 server.
class NetworkOverlay : public Overlays
{
protected:
    void ConfigurePlayback() override
    {
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        std::string why;
        if (!Icecast.start(vctest::IcecastFeed{}, &why))
            FAIL() << why;
    }
    void TearDown() override
    {
        // The overlay goes before the server that feeds it.
        Overlays::TearDown();
        Icecast.stop();
    }
    vctest::IcecastServer Icecast;
};

TEST_F(NetworkOverlay, TheMainPlaylistIsLoweredOnlyOnceTheStreamIsConnected)
{
    TOverlayPlaybackFr *a = Manager->NewPlaybackWnd(QString::fromUtf8(Icecast.url("/test")), QStringLiteral("Jingle"),
                                                    30, 100, TOverlayStreamType::stJingle, -1);
    ASSERT_NE(a, nullptr);
    int ready = 0;
    a->Playback()->OnNetStreamReady.connect([&](TPlayback *) { ++ready; });
    // The request counts from the moment the overlay is registered, although the main volume has
    // not been moved yet; the loop below watches that it stays at 100.
    EXPECT_EQ(Manager->GetPlaylistVolume(nullptr), 30);
    // Pulled in real time, as an output would, until the stream is connected: the main
    // playlist stays at full level all along.
    QElapsedTimer clock;
    clock.start();
    int64_t pulled = 0;
    bool loweredEarly = false;
    const bool connected = vctest::waitUntil(
        [&] {
            // Frames due by now: the milliseconds gone by times the rate, divided by 1000. The
            // pulled count stays less than one chunk behind.
            const int64_t due = clock.elapsed() * vctest::Rate / 1000;
            for (; pulled + vctest::Chunk <= due; pulled += vctest::Chunk) {
                Play(10);
                // Looked at after each 10 ms and just until the stream reports ready, since
                // lowering is right from then on.
                if (ready == 0 && Pb->StreamVolume() < 100)
                    loweredEarly = true;
            }
            return ready > 0;
        },
        30000);
    ASSERT_TRUE(connected) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(loweredEarly);
    Play(400);
    EXPECT_NEAR(MainLevel(), 30, 3);
    a->Stop();
    a->Stop();
    Play(300);
    EXPECT_NEAR(MainLevel(), 100, 3);
}

TEST_F(Overlays, MaximumWaitWithActionZeroNeverPlays)
{
    auto e = std::make_unique<TSchedule>();
    e->MaxTimeWaitOn = true;
    e->MuteLev = 10;
    TOverlayPlaybackFr *a = Scheduled(QStringLiteral("a"), 2, std::move(e));
    // The deadline is set on the fixture's clock, so it passes after one second of pulled audio.
    a->SetExpires(vc::ToTDateTime(vc::OverlayServices().Clock().addSecs(1)));
    a->SetExpireAction(0);
    a->tmrWait->start();
    for (int i = 0; i < 15; ++i) { // the main track (60 s) goes on past the deadline
        Play(100);
        // The wait timer is run by hand after each 100 ms. Fifteen rounds reach 1.5 s, and once
        // the deadline has stopped the timer it is not called again.
        if (a->tmrWait->isActive())
            a->WaitTimer();
    }
    EXPECT_FALSE(a->tmrWait->isActive());
    // psNone shows that the overlay was never started, as opposed to started and stopped.
    EXPECT_EQ(a->Playback()->PlaybackState(), TPlaybackState::psNone);
    QCoreApplication::processEvents();
    EXPECT_TRUE(a->StopCalled());
    // Written once, although the timer has run many times.
    EXPECT_EQ(Log.Lines.filter(QStringLiteral("Deleting overlay event according to the \"maximum time wait\" option.")).size(), 1);
    Manager->UpdateOverlayTabs();
    EXPECT_EQ(OverlayPlayers(), 0);
    Play(300);
    EXPECT_NEAR(MainLevel(), 100, 3);
    EXPECT_NEAR(OverlayLevel(), 0, 2);
}

TEST_F(Overlays, AFailedDeviceEndsTheOverlayAtOnceAndGivesTheMainLevelBack)
{
    OutputFails = true;
    TOverlayPlaybackFr *a = Jingle(QStringLiteral("a"), 2, 20);
    // A failed device still gives back a player; its end comes through the event loop and not as a
    // null result.
    ASSERT_NE(a, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(a->StopCalled());
    EXPECT_EQ(a->Playback()->PlaybackState(), TPlaybackState::psNone);
    // The entry is gone too; had it stayed, its request for 20 would keep the main level down.
    EXPECT_TRUE(Manager->Items().empty());
    Play(300);
    EXPECT_NEAR(MainLevel(), 100, 3);
    EXPECT_NEAR(OverlayLevel(), 0, 2);
}

TEST_F(Overlays, TabsFollowTheRegisteredPlayersAndCloseAllKeepsCustomEntries)
{
    TOverlayPlaybackFr *a = Jingle(QStringLiteral("a"), 4, 60);
    TOverlayPlaybackFr *b = Jingle(QStringLiteral("B"), 4, 60);
    Jingle(QStringLiteral("c"), 4, 60);
    // A caption is the file's name without folder and extension, with its case kept, and the
    // newest tab is the active one.
    EXPECT_EQ(Captions, (QStringList{QStringLiteral("Log"), QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c")}));
    EXPECT_EQ(Active, 3);
    EXPECT_EQ(Manager->CheckIsPlaying(b->FN()), b->RefOverlay());
    QString lower = b->FN();
    lower.replace(QStringLiteral("B.wav"), QStringLiteral("b.wav"));
    EXPECT_EQ(Manager->CheckIsPlaying(lower), nullptr) << "file names compare exactly";

    // A tab left of the active one goes: the same tab stays active.
    a->Stop();
    // After the second call the player has to be gone without more audio being pulled; the tests
    // use this pair to end an overlay at once.
    a->Stop();
    Manager->UpdateOverlayTabs();
    EXPECT_EQ(Captions, (QStringList{QStringLiteral("Log"), QStringLiteral("B"), QStringLiteral("c")}));
    // Tab 1 was removed, so c moved from index 3 to 2 and the active index had to follow it.
    EXPECT_EQ(Active, 2);
    // The active tab goes: the main log's becomes active.
    EXPECT_EQ(Pages.ActivePageIndex(), 2);
    // The newest entry is the last in the list, so this is c, whose pointer was not kept above.
    TOverlayPlaybackFr *c = Manager->Items().back()->Frame;
    c->Stop();
    c->Stop();
    Manager->UpdateOverlayTabs();
    EXPECT_EQ(Active, 0);
    EXPECT_EQ(Captions, (QStringList{QStringLiteral("Log"), QStringLiteral("B")}));

    vc::TOverlayItem *aux = Manager->AddToList(40, false, nullptr);
    aux->IsCustomItem = true;
    Manager->CloseAll();
    ASSERT_EQ(Manager->Items().size(), 1u);
    // Compared by address: the custom entry itself survives, not a copy of it.
    EXPECT_EQ(Manager->Items().front().get(), aux);
    EXPECT_EQ(Manager->GetPlaylistVolume(nullptr), 40);
    EXPECT_EQ(OverlayPlayers(), 0);
    EXPECT_EQ(Captions, QStringList{QStringLiteral("Log")});
    // The custom entry has no frame either, yet a null argument must not match it.
    Manager->DelFromList(nullptr, true);
    EXPECT_EQ(Manager->Items().size(), 1u);
}

// The remote status lists the registered players in order, custom entries left out; a
// player whose playback has a main engine adds what that engine plays.
TEST_F(Overlays, TheRemoteStatusListsThePlayersAndWhatTheirEnginesPlay)
{
    // Added first, so an entry wrongly listed would push a out of position 0.
    vc::TOverlayItem *aux = Manager->AddToList(40, false, nullptr);
    aux->IsCustomItem = true;
    TOverlayPlaybackFr *a = Jingle(QStringLiteral("a"), 4, 60);
    TOverlayPlaybackFr *b = Jingle(QStringLiteral("b"), 3, 60);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Play(500);
    const QList<vc::TRemoteOverlay> list = Manager->RemoteOverlays();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Title, a->TabName());
    EXPECT_EQ(list[0].File, a->FN());
    EXPECT_EQ(list[1].File, b->FN());
    for (const vc::TRemoteOverlay &o : list) {
        ASSERT_TRUE(o.HasEngine) << o.File.toStdString();
        EXPECT_EQ(o.PlayingFile, o.File);
        // 500 ms have been played; 200 ms either way allow for how far an engine reads ahead or
        // lags.
        EXPECT_GT(o.Pos, 300);
        EXPECT_LT(o.Pos, 700);
    }
    EXPECT_NEAR(double(list[0].Len), 4000, 50);
    EXPECT_NEAR(double(list[1].Len), 3000, 50);
    Manager->DelFromList(aux, true);
}

TEST_F(Overlays, TheGainReachesEveryOverlayPlayer)
{
    TOverlayPlaybackFr *a = Jingle(QStringLiteral("a"), 4, 60);
    Manager->SetPlayersGain(-6);
    EXPECT_DOUBLE_EQ(a->Playback()->StreamGain(), -6);
}

// ---- auxiliary players ----

class AuxPlayers : public Overlays
{
protected:
    void SetUp() override
    {
        Overlays::SetUp();
        vc::AuxServices().OutputMixer = [this](int AOut) {
            // Three answers: a failed device, "no output" for output 0, and the mixer shared with
            // the main playback for other outputs. The failure comes first, so it applies to
            // output 0 as well.
            return AuxFails ? 0xFFFFFFFFu : AOut == 0 ? 0u : uint32_t(Mixer);
        };
    }
    void TearDown() override
    {
        // The player goes before the manager in which it may still have an entry, and before the
        // services are emptied.
        Aux.reset();
        Overlays::TearDown();
    }
    vc::TAuxPlayerFr &MakeAux(int AOutput)
    {
        // Output and tab have to be in place before Init, which sets the player up from them. A
        // second call replaces the earlier player, whose playback should have been stopped by
        // then.
        Tab.AuxOutput = AOutput;
        Aux = std::make_unique<vc::TAuxPlayerFr>(Settings);
        Aux->Tab = &Tab;
        Aux->Init();
        return *Aux;
    }
    // The auxiliary player's tone.
    double AuxLevel() const { return ToneAmplitude(AuxFreq, int64_t(Out.size()) - vctest::Rate / 10) / Amp * 100; }
    static constexpr double AuxFreq = 1000.0;
    // Declared before the player that points to it, so it is destroyed after it.
    TPlaylistTab Tab;
    std::unique_ptr<vc::TAuxPlayerFr> Aux;
    bool AuxFails = false;
};

TEST_F(AuxPlayers, ItsEntryLowersTheMainPlaylistWhilePlayingAndPausingGivesItBack)
{
    Tab.AuxAttMainPlaylist = true;
    Tab.AuxAttMainPlaylistLevel = 30;
    vc::TAuxPlayerFr &aux = MakeAux(1);
    aux.Frame()->Playlist()->AddTrack(Track(QStringLiteral("aux.wav"), 10, AuxFreq), TPlaylistAddParams());
    TOverlayPlaybackFr *j = Jingle(QStringLiteral("j"), 8, 50);
    ASSERT_NE(j, nullptr);
    aux.Play(); // a manual start with the next-track fade (1500 ms)
    // The start fade lasts 1500 ms, so after 2500 ms both levels have settled. The requests are 30
    // from this player and 50 from the jingle, and the smaller one counts.
    Play(2500);
    EXPECT_NEAR(MainLevel(), 30, 3);
    EXPECT_NEAR(AuxLevel(), 100, 5);
    ASSERT_NE(aux.RefOverlay(), nullptr);
    EXPECT_TRUE(aux.RefOverlay()->IsCustomItem);
    aux.Pause();
    Play(500);
    EXPECT_EQ(aux.RefOverlay(), nullptr);
    // With the player's request gone the jingle's 50 is the smallest; the level does not go to
    // 100.
    EXPECT_NEAR(MainLevel(), 50, 3);
    EXPECT_NEAR(AuxLevel(), 0, 2);
    aux.Pause(); // resumes: lowered again
    Play(400);
    EXPECT_NEAR(MainLevel(), 30, 3);
    Manager->CloseAll(); // the jingle goes; the auxiliary entry stays
    Play(400);
    EXPECT_NEAR(MainLevel(), 30, 3);
    aux.StopClick(); // the stop fade (1000 ms), then the entry goes
    Play(1600);
    EXPECT_EQ(aux.RefOverlay(), nullptr);
    EXPECT_NEAR(MainLevel(), 100, 3);
}

// A started track takes the automatic gain, and its prescan only when the profile asks for
// one: the stage then starts from the file's own gain instead of 1.
TEST_F(AuxPlayers, AStartedTrackGetsTheAutomaticGainsPrescanWhenTheProfileAsksForIt)
{
    const bool wasOn = AutoAmpParams().AutoAmpOn;
    // The parameters are global. The guard puts them back even when an ASSERT leaves the test
    // early, so other tests do not inherit the setting.
    const auto restore = qScopeGuard([wasOn] { AutoAmpParams().AutoAmpOn = wasOn; });
    AutoAmpParams().AutoAmpOn = true;
    const QString quiet = Track(QStringLiteral("quiet.wav"), 31, AuxFreq);
    const float gain = TAutoAmp::PrescanGain(quiet);
    // Makes sure that the two outcomes can be told apart: a gain above 2 cannot be mistaken for
    // the start value near 1 expected without a prescan.
    ASSERT_GT(gain, 2.0f);
    for (bool prescan : {true, false}) {
        SCOPED_TRACE(prescan);
        Prof.AutoAmpUsePrescan = prescan;
        vc::TAuxPlayerFr &aux = MakeAux(1);
        aux.Frame()->Playlist()->AddTrack(quiet, TPlaylistAddParams());
        // Read before the stage has run over any of the track's audio.
        aux.Play();
        TPlaybackEngine *e = aux.Playback()->MainStream();
        ASSERT_TRUE(e && e->AutoAmp());
        ASSERT_TRUE(e->AutoAmp()->IsAutoAmp());
        const float m = e->AutoAmp()->StateData().multiplier;
        if (prescan)
            EXPECT_NEAR(m, gain, 0.2);
        else
            EXPECT_LT(m, 1.5f);
        aux.StopClick();
        // Longer than the stop fade of 1000 ms, so the player is idle before the next round
        // replaces it.
        Play(1200);
    }
}

TEST_F(AuxPlayers, LoopAndBreakAreNeverBothDown)
{
    vc::TAuxPlayerFr &aux = MakeAux(1);
    EXPECT_TRUE(aux.btBreak->isChecked()); // the tab's default
    aux.btRepeat->click();
    EXPECT_TRUE(aux.btRepeat->isChecked());
    EXPECT_FALSE(aux.btBreak->isChecked());
    // The buttons and the playback options change together, with no need to save first.
    EXPECT_TRUE(aux.Playback()->Options().RepeatTrack());
    EXPECT_FALSE(aux.Playback()->Options().Break());
    aux.btBreak->click();
    EXPECT_FALSE(aux.btRepeat->isChecked());
    EXPECT_TRUE(aux.btBreak->isChecked());
    EXPECT_TRUE(aux.Playback()->Options().Break());
    aux.SaveSettings();
    // The tab gets the values through SaveSettings, which is called just before.
    EXPECT_FALSE(Tab.AuxRepeat);
    EXPECT_TRUE(Tab.AuxBreak);
}

TEST_F(AuxPlayers, OutputNoneHidesTheTransportAndRefusesPlayAndAFailedDevicePlaysNothing)
{
    vc::TAuxPlayerFr &aux = MakeAux(0);
    aux.Frame()->Playlist()->AddTrack(Track(QStringLiteral("aux.wav"), 5, AuxFreq), TPlaylistAddParams());
    // isVisible() is false for children of a hidden window, so without show() the next two checks
    // would prove nothing.
    aux.show();
    EXPECT_FALSE(aux.pnTransport->isVisible());
    EXPECT_FALSE(aux.NowPlayingBar1->isVisible());
    aux.Play();
    Play(300);
    EXPECT_EQ(aux.Playback()->PlaybackState(), TPlaybackState::psNone);

    aux.ApplySettings(1, false, 0); // the settings dialog's OK
    // Taking an output on shows the transport again on the same player.
    EXPECT_TRUE(aux.pnTransport->isVisible());
    EXPECT_EQ(aux.Frame()->Playlist()->Count(), 1) << "the playlist stays";
    aux.Play();
    Play(300);
    EXPECT_EQ(aux.Playback()->PlaybackState(), TPlaybackState::psPlay);
    aux.StopClick();
    Play(1200);

    AuxFails = true; // the AUX 1 device does not start
    aux.ApplySettings(2, false, 0);
    EXPECT_FALSE(aux.OutputReady());
    aux.Play();
    Play(300);
    EXPECT_NE(aux.Playback()->PlaybackState(), TPlaybackState::psPlay);
    // Not playing is not enough: nothing may reach the mixer, and the main playlist stays at its
    // level.
    EXPECT_NEAR(AuxLevel(), 0, 2);
    EXPECT_NEAR(MainLevel(), 100, 3);
}

TEST(AuxPlayerVolume, SliderPositionsGiveTheirPercent)
{
    // The linear rows agree with position / 999 rounded to whole percent: 9 is 0.9 and gives 1, 4
    // is 0.4 and gives 0. On the logarithmic scale the middle of the slider already rounds to 0,
    // while both scales reach 100 at the top.
    const struct
    {
        int Position;
        bool Log;
        int Percent;
    } cases[] = {{999, false, 100}, {4, false, 0}, {9, false, 1}, {500, false, 50}, {500, true, 0}, {999, true, 100},
                 {899, true, 32}};
    for (const auto &c : cases)
        EXPECT_EQ(vc::TAuxPlayerFr::VolumeOf(c.Position, c.Log), c.Percent) << c.Position << " " << c.Log;
}

TEST_F(AuxPlayers, TheEleventhPlaylistDropsTheOldestAndAKnownOneKeepsItsPlace)
{
    vc::TAuxPlayerFr &aux = MakeAux(1);
    QStringList files;
    for (int i = 0; i < 11; ++i) {
        const QString f = Dir.filePath(QStringLiteral("list%1.m3u8").arg(i));
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Each playlist is one line holding the path of its own one-second track.
        out.write(Track(QStringLiteral("t%1.wav").arg(i), 1, AuxFreq).toUtf8() + "\n");
        files << f;
    }
    // Takes the place of the file dialog and hands out the names in order, one for each call. The
    // list is empty after eleven, so a name has to be added before the next OpenPlaylist.
    vc::AuxServices().OpenFileName = [&](const QString &) { return files.takeFirst(); };
    for (int i = 0; i < 11; ++i)
        aux.OpenPlaylist();
    const QStringList &h = Prof.AuxPlaylistHistory;
    // Eleven opened, ten kept: list0 has dropped out, the newest is in front and list1 is now the
    // oldest.
    ASSERT_EQ(h.size(), 10);
    EXPECT_TRUE(h.front().endsWith(QStringLiteral("list10.m3u8")));
    EXPECT_TRUE(h.back().endsWith(QStringLiteral("list1.m3u8")));
    EXPECT_EQ(aux.PopupMenu2->actions().size(), 10);
    // h is a reference to the live history, so a copy is needed to compare with after the next
    // opening.
    const QStringList before = h;
    files << Dir.filePath(QStringLiteral("list5.m3u8"));
    aux.OpenPlaylist();
    EXPECT_EQ(Prof.AuxPlaylistHistory, before);
    // Opening replaces the tracks; after twelve openings the player holds the one track of the
    // last list.
    EXPECT_EQ(aux.Frame()->Playlist()->Count(), 1);
    EXPECT_TRUE(aux.CurPlaylist().isEmpty()) << "opening does not name the playlist";
}

} // namespace
