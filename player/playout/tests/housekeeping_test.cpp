// The data module's housekeeping on a started module: the maximum-wait queue of the playing
// playlist (a station clock of the test's own), the main device's stall check on a real
// sound device (ALSA's null device, defined by this process for itself), the title and
// track-information timers, the equalizer restart, the scheduler switch-on, the song-request
// clean-up and the playlist options.
#include "audio/audio_main.h"
#include "audio/vc_dspmanager.h"
#include "core/dspitems.h"
#include "core/formatting.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/startuplog.h"
#include "core/systemini.h"
#include "core/utils.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "playback/tests/playout_fixture.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_songrequest.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using playouttest::TKeptMainLog;

// A sound device without a sound card ("vcnull"), known before the sound library starts.
const bool GNullDevice = vctest::defineNullSoundDevice();

// The starting point of the tests' station clock. Now begins here and Fill() derives expiry times
// from it, so results don't depend on the real time of day.
const QDateTime GNoon(QDate(2024, 5, 1), QTime(12, 0));

// The broadcasting side as the title timers reach it: what was sent.
struct TTitleCalls : playouttest::TNowPlayingStub
{
    // Both overrides append to the same list, so a test can also check the order in which titles
    // and resends went out.
    QStringList Calls;
    void SetCastTitle(const QString &ATitle, const TPlaylistEntry *AEntry) override
    {
        // Notes just whether there was a title text and whether an entry came with it, as in
        // "title text entry" or "title - bare". The wording of the title is not compared.
        Calls << QStringLiteral("title %1 %2").arg(ATitle.isEmpty() ? "-" : "text", AEntry ? "entry" : "bare");
    }
    void ResendLastCastTitle() override { Calls << QStringLiteral("resend"); }
};

// SetUp() prepares the global settings, services and profile, but the module itself starts when a
// test calls Create(). That gap lets a test change settings the module reads on starting, as the
// stall cases do with the output device. Fill() needs the playlist that Create() makes, so it
// comes after it.
class Housekeeping : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        ASSERT_NE(SystemIni(), nullptr);
        vc::audiolib::SetManualClock(true);
        playouttest::UseNoSoundOutputs();
        SystemIni()->DeviceStallCheck = true;
        SetStartupLogWriter([](const QString &) {});
        // The global service pointers refer to members of this fixture. TearDown() has to take
        // them back, or they would dangle once the test object is destroyed.
        vc::SetMainLogService(&MainLog);
        vc::SetNowPlayingService(&Titles);
        Prof.NextTrackFadeOut = 0;
        SetProfile(&Prof);
    }
    void TearDown() override
    {
        // Dm is still null when a test ends before Create(), for example on a failed assertion at
        // its start, and then there is no module to shut down.
        if (Dm) {
            if (MainPlayback)
                MainPlayback->Stop(0);
            Dm->Deinit();
            Dm->Destroy();
        }
        Pl.reset(); // after the main playback that plays from it
        vc::SetNowPlayingService(nullptr);
        // These hooks are static, so they outlive the module and would carry over into the next
        // test if they were left set.
        TdmPlayer::SetPlaybackControlFactory(nullptr);
        TdmPlayer::SetExecCmdHook(nullptr);
        SetProfile(nullptr);
        SystemIni()->DeviceStallCheck = false;
        vc::SetMainLogService(nullptr);
        SetStartupLogWriter(nullptr);
        vc::SetPlaybackShutdown(false);
        vc::audiolib::SetManualClock(false);
    }
    // The module with its playback control, started, playing from a playlist of the test.
    void Create()
    {
        vc::InstallPlayoutWiring();
        Dm = new TdmPlayer;
        Dm->Init();
        // The clock is read through the fixture at each call, so assigning Now is enough to move
        // the queue check forward in time. The lambda holds this, so the module must not outlive
        // the fixture.
        Dm->QueueClock = [this] { return Now; };
        Pl = std::make_unique<TPlaylist>();
        MainPlayback->SetCurrentPlaylist(Pl.get());
    }
    QString Track(const QString &AName, double ASec = 5)
    {
        const QString f = Files.filePath(AName);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning QString can't do.
        EXPECT_TRUE(vctest::WriteWav(f, int(ASec * vctest::Rate), 440));
        return f;
    }
    // Items of the playlist: each letter one item; '.' no expiry, 'x' expired (action 0),
    // 's' expired (action 1), '=' expiring exactly now, 'l' expiring a minute later.
    void Fill(const char *AItems, bool ARealFiles = false)
    {
        // All additions are made inside one update, closed by EndUpdate() below, so that even the
        // 10000-item playlist is filled as a single change.
        Pl->BeginUpdate();
        for (int i = 0; AItems[i]; ++i) {
            TPlaylistAddParams p;
            switch (AItems[i]) {
            case 'x':
                // The expiry is fixed from Now at the time of filling. Moving Now later ages the
                // items already in the playlist: an 'l' item expires once Now is more than 60
                // seconds on.
                p.Expires = vc::ToTDateTime(Now.addSecs(-60));
                break;
            case 's':
                p.Expires = vc::ToTDateTime(Now.addSecs(-60));
                p.ExpireAction = 1;
                break;
            case '=':
                p.Expires = vc::ToTDateTime(Now);
                break;
            case 'l':
                p.Expires = vc::ToTDateTime(Now.addSecs(60));
                break;
            default:
                break;
            }
            // The name is the item's letter and its index, with 'n' standing in for '.', so
            // "..xx." gives n0 n1 x2 x3 n4. The index is the one at filling time, so a name still
            // identifies its item after earlier ones were deleted.
            const QString name = QStringLiteral("%1%2.wav").arg(QLatin1Char(AItems[i] == '.' ? 'n' : AItems[i])).arg(i);
            // Track() runs only when real files are asked for. Otherwise the path is just a name,
            // which will do for tests that look at the queue and play nothing.
            Pl->AddTrack(ARealFiles ? Track(name) : QStringLiteral("/nowhere/") + name, p);
        }
        Pl->EndUpdate(0, true);
    }
    // The playlist as one line of base names, such as "n0 x1 n2". The trailing space is trimmed,
    // and an empty playlist gives an empty string.
    QString Names() const
    {
        QString r;
        for (int i = 0; i < Pl->Count(); ++i)
            r += QFileInfo(Pl->GetPlaylistItem(i)->FN).completeBaseName() + u' ';
        return r.trimmed();
    }
    // Runs the event loop for at least AMs milliseconds, so that due timers and queued calls are
    // delivered. processEvents() returns when nothing is pending, hence the loop on elapsed time.
    void Pump(int AMs = 50)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < AMs)
            QCoreApplication::processEvents();
    }

    // The directory and the WAV files in it are removed when the fixture is destroyed, which is
    // after TearDown() has stopped playback and released the playlist.
    QTemporaryDir Files;
    TKeptMainLog MainLog;
    TTitleCalls Titles;
    TProfileStd Prof;
    // Not a smart pointer, because the module is ended through Deinit() and then Destroy() in
    // TearDown().
    TdmPlayer *Dm = nullptr;
    std::unique_ptr<TPlaylist> Pl;
    QDateTime Now = GNoon;
};

// The kept log lines are compared whole, including the number in front of the text.
const QString GDeleteLine =
    QStringLiteral("5 Deleting event from the playlist according to the \"maximum time wait\" option.");
const QString GStartLine = QStringLiteral("5 Starting event playback according to the \"maximum time wait\" option.");

// ---- the maximum-wait queue -----------------------------------------------------------------

TEST_F(Housekeeping, QueueScansALongPlaylistInOverlappingWindows)
{
    Create();
    // 10000 items: expired ones at 100 and 8000, one expiring a minute later at 7402 and at
    // 9500.
    std::string items(10000, '.');
    items[100] = 'x';
    items[8000] = 'x';
    items[7402] = 'l';
    items[9500] = 'l';
    Fill(items.c_str());
    // The spaces added around both the list and the name make this a whole-name match. Without
    // them "x100" would also be found inside "x1000".
    const auto has = [this](const QString &AName) { return (u' ' + Names() + u' ').contains(u' ' + AName + u' '); };

    // The window reaches x100 and l7402, but l7402 still has a minute to go, so one item is
    // deleted. x8000 lies beyond the window and waits for the next call.
    Dm->SchedulerCheckQueue(); // 0..7500
    EXPECT_EQ(Pl->Count(), 9999);
    EXPECT_FALSE(has("x100"));
    EXPECT_TRUE(has("x8000"));
    EXPECT_EQ(Dm->ScheduleCheckPos(), 7500);
    EXPECT_EQ(MainLog.Lines, QStringList{GDeleteLine});

    // With x100 gone, x8000 now sits at 7999. This call reaches the end of the playlist, so the
    // position goes back to 0 for the next round.
    Dm->SchedulerCheckQueue(); // 7500..9998
    EXPECT_FALSE(has("x8000"));
    EXPECT_EQ(Dm->ScheduleCheckPos(), 0);

    // After two deletions l7402 sits at 7401 and l9500 at 9498, so they still fall into different
    // windows and take one call each.
    Now = GNoon.addSecs(120); // both 'l' items have expired now
    MainLog.Lines.clear();
    Dm->SchedulerCheckQueue(); // 0..7500 again
    EXPECT_FALSE(has("l7402"));
    EXPECT_TRUE(has("l9500"));
    EXPECT_EQ(Dm->ScheduleCheckPos(), 7500);
    Dm->SchedulerCheckQueue();
    EXPECT_FALSE(has("l9500"));
    EXPECT_EQ(Pl->Count(), 9996);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // separate macro arguments.
    EXPECT_EQ(MainLog.Lines, (QStringList{GDeleteLine, GDeleteLine}));
}

// One row of the table: the playlist to build with Fill(), and the playlist, log and playing item
// expected after a single queue check.
struct TQueueCase
{
    const char *Name;
    const char *Items;
    const char *Left;    // the playlist afterwards
    QStringList Log;     // main-log lines
    const char *Started; // the item playing afterwards; "" none
};

// Takes the parameter through WithParamInterface because Housekeeping is already a Test.
// TestWithParam would bring in a second Test base.
class QueueTable : public Housekeeping, public ::testing::WithParamInterface<TQueueCase>
{
};

// The rows fix the less obvious results. In "..xx." two deletions give one log line. In ".xs." the
// start is logged ahead of the deletion, although x1 stands before s2. In ".s.x" the expired x3
// behind the started item stays after this call. In ".=." an expiry equal to the clock does not
// count yet: the time must have passed.
const TQueueCase GQueueCases[] = {
    {"Two neighbours deleted with one line", "..xx.", "n0 n1 n4", {GDeleteLine}, ""},
    {"A delete then a start", ".xs.", "n0 s2 n3", {GStartLine, GDeleteLine}, "s2"},
    {"A start alone logs only its line", ".s.x", "n0 s1 n2 x3", {GStartLine}, "s1"},
    {"Expiring exactly now is not yet expired", ".=.", "n0 =1 n2", {}, ""},
    {"Items without expiry are never touched", "...", "n0 n1 n2", {}, ""},
    {"An expired first item of the window still deletes all", "x.x", "n1", {GDeleteLine}, ""},
};

TEST_P(QueueTable, Case)
{
    const TQueueCase &c = GetParam();
    Create();
    // Real files, since an 's' item is actually started and has to be playable.
    Fill(c.Items, true);
    Dm->SchedulerCheckQueue();
    EXPECT_EQ(Names(), QLatin1String(c.Left));
    EXPECT_EQ(MainLog.Lines, c.Log);
    // Without a current track the name is a null QString, which compares equal to the "" of the
    // rows where nothing is started.
    const TPlaylistItem *cur = MainPlayback->CurrentTrack();
    EXPECT_EQ(cur ? QFileInfo(cur->FN).completeBaseName() : QString(), QLatin1String(c.Started));
    // The started item's expiry is cleared: it is not started again.
    if (cur) {
        // Zero is the value for no expiry, the same that '.' items have by default.
        EXPECT_EQ(cur->Expires, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Housekeeping, QueueTable, ::testing::ValuesIn(GQueueCases),
                         playouttest::CaseName<TQueueCase>);

// A call made while one is under way (from the playlist's change notice) returns at once.
TEST_F(Housekeeping, QueueCheckIsNotReentered)
{
    Create();
    Fill("x.l");
    int nested = 0;
    vc::ScopedConnection c = Pl->OnPlaylistChange.connect([&] {
        ++nested;
        // Moving the clock makes l2 expired for the nested call. If that call scanned the
        // playlist, l2 would be deleted, so its survival below shows that the call did nothing.
        Now = GNoon.addSecs(120);
        Dm->SchedulerCheckQueue();
    });
    Dm->SchedulerCheckQueue();
    // At least one notice, because without any the nested call would not have been tried. The
    // exact number of notices is left open.
    EXPECT_GE(nested, 1);
    EXPECT_EQ(Names(), QStringLiteral("n1 l2"));
    c.disconnect();
    // The clock still stands at two minutes later, so this ordinary call deletes l2. It also shows
    // that the block on nested calls is lifted once the outer call ends.
    Dm->SchedulerCheckQueue();
    EXPECT_EQ(Names(), QStringLiteral("n1"));
}

// ---- the stall check ------------------------------------------------------------------------

struct TStallCase
{
    const char *Name;
    bool CheckOn;
    TPlaybackState State;
    int64_t Age;       // ms since the device last took data, by the check's clock
    bool DeviceGone;   // the main device's name no longer exists
    QStringList Lines; // main-log lines; "*" ends a prefix
};

class StallTable : public Housekeeping, public ::testing::WithParamInterface<TStallCase>
{
};

// The limit is tested from both sides: 30001 ms is a stall, 30000 ms is not. The rows for paused,
// stopped and switched off use 600000 ms, far beyond the limit, so only the state or the setting
// can explain that nothing is re-opened.
const TStallCase GStallCases[] = {
    {"A stall re-opens the main device", true, TPlaybackState::psPlay, 30001, false,
     {"0 Main device appears to be stalled. Reinitializing.", "3 Main device started successfully."}},
    {"Thirty seconds exactly is no stall", true, TPlaybackState::psPlay, 30000, false, {}},
    {"Paused, no stall is seen", true, TPlaybackState::psPause, 600000, false, {}},
    {"Stopped, no stall is seen", true, TPlaybackState::psNone, 600000, false, {}},
    {"With the check off nothing is re-opened", false, TPlaybackState::psPlay, 600000, false, {}},
    {"A device that cannot be re-opened is reported", true, TPlaybackState::psPlay, 30001, true,
     {"0 Main device appears to be stalled. Reinitializing.", "0 Unable to reinit main device, error *"}},
};

TEST_P(StallTable, Case)
{
    const TStallCase &c = GetParam();
    ASSERT_TRUE(GNullDevice);
    // The device settings must be changed before Create(), which opens the outputs from them. They
    // replace the no-sound outputs chosen in SetUp().
    TOutputDevice *d = SystemIni()->OutputDevice->Items(0);
    d->Method = 0;
    d->DeviceID = QStringLiteral("vcnull");
    d->DeviceName2 = QStringLiteral("vcnull");
    d->SampleFreq = 48000;
    d->BufSize = 100;
    Create();
    // The handle from the first opening. It must be unchanged at the end in the rows that expect
    // no re-opening.
    const HSTREAM before = Audio->Outputs()[0].Handle;
    if (Audio->Outputs()[0].InitResult == BASS_ERROR_DEVICE)
        GTEST_SKIP() << "no ALSA null device available";
    ASSERT_NE(before, 0u);
    // A volume set by hand, so that the end of the test can tell whether re-opening restores it.
    Audio->SetVolume(0, 40);
    Fill(".", true);
    if (c.State != TPlaybackState::psNone) {
        Pl->SetCurrentTrack(Pl->GetPlaylistItem(0));
        MainPlayback->Play(0, true);
        // The check's clock below is the last data stamp plus an age, so there has to be a real
        // stamp first. The paused row waits for it too, before pausing, so its result comes from
        // the pause and not from a device that took no data.
        ASSERT_TRUE(vctest::waitUntil([] { return GetLastDeviceDataTick() != 0; }, 5000));
        if (c.State == TPlaybackState::psPause)
            MainPlayback->Pause(0);
    }
    ASSERT_EQ(MainPlayback->PlaybackState(), c.State);
    // Set only now, when playback has reached its state, so the row's setting applies to the one
    // check made below.
    SystemIni()->DeviceStallCheck = c.CheckOn;
    if (c.DeviceGone) {
        // Only the settings change here. The device already open carries on under its old name,
        // and the new name matters when the check tries to open it again.
        d->DeviceID = QStringLiteral("vcmissing");
        d->DeviceName2 = QStringLiteral("vcmissing");
    }
    // Lets messages still under way from starting and playing arrive before the log is cleared, so
    // the lines compared later belong to the check.
    Pump();
    MainLog.Lines.clear();
    // The device keeps taking data meanwhile: the age is counted from its latest stamp.
    Dm->DeviceCheckTickCount = [&c] { return GetLastDeviceDataTick() + c.Age; };

    // The timer's handler is called directly, so the test need not wait for the timer. The event
    // loop then runs for a while for whatever the check leaves to it.
    Dm->tmrDeviceCheckerTimer();
    Pump(200);

    // Must be fatal: the loop below indexes the kept lines by the expected count and would read
    // past the end of a shorter log.
    ASSERT_EQ(MainLog.Lines.size(), c.Lines.size()) << MainLog.Lines.join('\n').toStdString();
    for (qsizetype i = 0; i < c.Lines.size(); ++i) {
        // A trailing '*' is cut off and the rest is compared as a prefix, because the error text
        // that follows may differ.
        if (c.Lines[i].endsWith(u'*'))
            EXPECT_TRUE(MainLog.Lines[i].startsWith(c.Lines[i].chopped(1))) << MainLog.Lines[i].toStdString();
        else
            EXPECT_EQ(MainLog.Lines[i], c.Lines[i]);
    }
    const TSplitterArray outs = Audio->Outputs();
    // No expected log lines also means no re-opening, so the handle must be the one from before.
    if (c.Lines.isEmpty()) {
        EXPECT_EQ(outs[0].Handle, before) << "the device was left alone";
    } else if (!c.DeviceGone) {
        // The slot was opened again and has its volume back.
        EXPECT_NE(outs[0].Handle, 0u);
        EXPECT_EQ(outs[0].InitResult, 0u);
        EXPECT_EQ(outs[0].Volume, 40);
        float vol = 0;
        // The slot's own number could be right while the new stream plays at full volume, so the
        // stream is asked as well. BASS counts volume from 0 to 1, so 40 becomes 0.4.
        BASS_ChannelGetAttribute(outs[0].Handle, BASS_ATTRIB_VOL, &vol);
        EXPECT_FLOAT_EQ(vol, 0.4f);
    } else {
        EXPECT_NE(outs[0].InitResult, 0u);
    }
    if (MainPlayback)
        MainPlayback->Stop(0);
}

INSTANTIATE_TEST_SUITE_P(Housekeeping, StallTable, ::testing::ValuesIn(GStallCases),
                         playouttest::CaseName<TStallCase>);

// ---- title timers ---------------------------------------------------------------------------

TEST_F(Housekeeping, TitleUpdateTimerFollowsTheSettings)
{
    Create();
    // The interval follows the period whatever the type, as {0, 30} gives 30000 ms with the timer
    // off. The timer runs only for type 1 with a period above 0, and a negative period counts as
    // 0. This matters because an active QTimer with interval 0 would fire on every pass of the
    // event loop.
    const struct
    {
        int Type, Period;
        bool Active;
        int Interval;
    } cases[] = {{1, 30, true, 30000}, {1, 0, false, 0}, {0, 30, false, 30000}, {2, 5, false, 5000}, {1, -3, false, 0}};
    for (const auto &c : cases) {
        PlayerIni()->BroadcastTitleUpdateType = c.Type;
        PlayerIni()->BroadcastTitleUpdatePeriod = c.Period;
        Dm->SetEncoderTitleUpdateTimer();
        EXPECT_EQ(Dm->tmrEncoderTitleUpdate.isActive(), c.Active) << c.Type << ' ' << c.Period;
        EXPECT_EQ(Dm->tmrEncoderTitleUpdate.interval(), c.Interval) << c.Type << ' ' << c.Period;
    }
    // Period 0 never ticks, however long the event loop runs.
    Pump(200);
    EXPECT_TRUE(Titles.Calls.isEmpty()) << Titles.Calls.join('|').toStdString();
    // The settings object is shared by the tests of the suite, so the values changed here are not
    // left behind.
    PlayerIni()->BroadcastTitleUpdateType = 0;
    PlayerIni()->BroadcastTitleUpdatePeriod = 30;
}

TEST_F(Housekeeping, TitleAndTrackInfoTimersReachTheTitlesAndTheItem)
{
    Create();
    Fill(".", true);

    // Nothing playing: no title to send, no stream to refresh.
    Dm->tmrEncoderTitleUpdateTimer();
    // Started by hand, so that the check below can show that the handler stops its own timer even
    // with nothing playing.
    Dm->tmrUpdateTrackInfo.start();
    Dm->tmrUpdateTrackInfoTimer();
    EXPECT_FALSE(Dm->tmrUpdateTrackInfo.isActive());
    EXPECT_TRUE(Titles.Calls.isEmpty()) << Titles.Calls.join('|').toStdString();

    TPlaylistItem *item = Pl->GetPlaylistItem(0);
    Pl->SetCurrentTrack(item);
    MainPlayback->Play(0, true);
    // Starting playback may send titles of its own; the calls compared below should come from the
    // timer handlers alone.
    Titles.Calls.clear();
    // The periodic title: the playing file's title with its entry (the outputs' own formats).
    Dm->tmrEncoderTitleUpdateTimer();
    // The refresh marks the playing file's items for reading again and asks for it.
    item->InfoLoaded = true;
    Dm->tmrUpdateTrackInfo.start();
    Dm->tmrUpdateTrackInfoTimer();
    EXPECT_FALSE(item->InfoLoaded);
    // After a connection the outputs get the last title again.
    Dm->tmrEncoderSetTitle.start();
    Dm->tmrEncoderSetTitleTimer();
    EXPECT_FALSE(Dm->tmrEncoderSetTitle.isActive());
    // The exact list also shows that refreshing the track information sent no title itself.
    EXPECT_EQ(Titles.Calls, (QStringList{"title text entry", "resend"}));

    // A title that may not go out (a pause item without a title of its own) stays back.
    Titles.Calls.clear();
    // Only the entry's file name changes; the item goes on playing, so the title is held back
    // because of the entry and not because playback stopped.
    item->T.Filename = QStringLiteral("pause 10");
    Dm->tmrEncoderTitleUpdateTimer();
    EXPECT_TRUE(Titles.Calls.isEmpty()) << Titles.Calls.join('|').toStdString();

    // Without the broadcasting side the timers send nothing.
    vc::SetNowPlayingService(nullptr);
    Dm->tmrEncoderTitleUpdateTimer();
    Dm->tmrEncoderSetTitleTimer();
    // The stub is put back for the rest of the test. Its list can be checked either way, since it
    // belongs to the fixture.
    vc::SetNowPlayingService(&Titles);
    EXPECT_TRUE(Titles.Calls.isEmpty());
}

// ---- scheduler, song requests, equalizers ---------------------------------------------------

TEST_F(Housekeeping, SchedulerOnTimerFiresOnce)
{
    Create();
    // A minute is far longer than the test takes, so the timer can't run out by itself. If it is
    // inactive afterwards, the handler stopped it.
    Dm->tmrSchedulerOn.start(60000);
    Dm->tmrSchedulerOnTimer();
    EXPECT_FALSE(Dm->tmrSchedulerOn.isActive());
}

TEST_F(Housekeeping, SongRequestsAreCleanedUpOnEveryTenthTick)
{
    Create();
    PlayerIni()->SongRequestRepeat->Init(false, 0, false, 0, false, 0, false, 0, false, nullptr, false);
    // The request list is reached through a global function and outlives the test, so it is
    // emptied before and after.
    SongRequests().Clear(-1);
    // Five requests are enough for the three clean-ups expected: the count goes 5, 4, 3, 2, so
    // there is still an item 0 to age on every tick.
    for (int i = 0; i < 5; ++i) {
        auto q = std::make_unique<TSongRequest::TRequest>();
        q->FN = QStringLiteral("/nowhere/%1.mp3").arg(i);
        q->TS = GetTickCountMS();
        ASSERT_TRUE(SongRequests().Add(q));
        SongRequests().MarkPlayed(SongRequests().Items(i));
    }
    int cleaned = 0;
    // The age set below, 86400001 ms, is one millisecond more than 24 hours (24 * 3600 * 1000).
    // Between clean-ups the same item 0 is aged again; after one, the next request moves into its
    // place.
    for (int tick = 1; tick <= 30; ++tick) {
        // Every tick one more request was taken over a day ago: only a clean-up removes it.
        SongRequests().Items(0).TSPlayed = GetTickCountMS() - 86400001;
        const int before = SongRequests().Count();
        Dm->tmrMiscTimer();
        if (SongRequests().Count() < before) {
            ++cleaned;
            EXPECT_EQ(tick % 10, 0) << "cleaned on tick " << tick;
        }
    }
    // Ticks 10, 20 and 30. The check in the loop rules out other ticks, and this one rules out a
    // missed clean-up.
    EXPECT_EQ(cleaned, 3);
    SongRequests().Clear(-1);
}

TEST_F(Housekeeping, EqualizerRestartIsSilentAndAlwaysUnpauses)
{
    Create();
    // The first restart comes one second after the start. The handler then changes its own
    // interval to 21600000 ms, which is six hours.
    EXPECT_EQ(Dm->tmrEqInit.interval(), 1000);
    // Three items for three outcomes: the active equalizer must be rebuilt, the active compressor
    // must keep its instance, and the equalizer that is off must not be started by the restart.
    TDSPItemsC list;
    const struct
    {
        TIntDSPKind Kind;
        TPluginState State;
    } items[] = {{TIntDSPKind::dspEqualizer, TPluginState::psActive},
                 {TIntDSPKind::dspCompressor, TPluginState::psActive},
                 {TIntDSPKind::dspEqualizer, TPluginState::psOff}};
    for (const auto &it : items) {
        TDSPItemC *d = list.Add();
        d->T = TDSPType::dspIntegrated;
        d->IntDSPKind = it.Kind;
        d->State = it.State;
    }
    // The chain's work channel: a source in a mixer of its own.
    const HSTREAM mixer = BASS_Mixer_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    const HSTREAM work = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr);
    // The work channel has to be a mixer source, because the pause checked below is a flag of a
    // channel within a mixer.
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, work, 0));
    TDSPManager m(QStringLiteral("Main"));
    m.SetDSPList(&list);
    m.SetWorkChannel(work);
    m.StartAllDSPs();
    const auto eq = list.Items(0)->IntDsp;
    const auto comp = list.Items(1)->IntDsp;
    ASSERT_NE(eq, nullptr);
    ASSERT_NE(comp, nullptr);
    int changes = 0;
    // Connected after StartAllDSPs(), so that the changes from the first start are not counted.
    vc::ScopedConnection c = m.OnChange.connect([&](TDSPManager *) { ++changes; });
    MainDSPManager = &m;

    Dm->tmrEqInitTimer();

    EXPECT_EQ(Dm->tmrEqInit.interval(), 21600000);
    EXPECT_EQ(changes, 0) << "nobody hears of the restart";
    EXPECT_NE(list.Items(0)->IntDsp, nullptr);
    EXPECT_NE(list.Items(0)->IntDsp, eq) << "the equalizer was rebuilt";
    EXPECT_EQ(list.Items(1)->IntDsp, comp) << "the compressor was left alone";
    EXPECT_EQ(list.Items(2)->IntDsp, nullptr);
    // With a mask of 0 the call changes nothing and just returns the current flags. A work channel
    // left paused would stay silent after the restart.
    EXPECT_EQ(BASS_Mixer_ChannelFlags(work, 0, 0) & BASS_MIXER_CHAN_PAUSE, 0u);
    EXPECT_FALSE(m.ChangeMuted());
    // Later changes are heard again.
    m.Changed();
    EXPECT_EQ(changes, 1);

    // The global points at a local manager, so it has to be cleared before the test returns and m
    // is destroyed.
    MainDSPManager = nullptr;
    for (int i = 0; i < list.Count(); ++i)
        m.StopDSP(i);
    BASS_StreamFree(mixer);
    BASS_StreamFree(work);
}

// ---- playlist options -----------------------------------------------------------------------

// A frame showing a plain playlist; the tabs only name it.
class TPlainFrame : public IPlaylistFrame
{
public:
    explicit TPlainFrame(TPlaylist *APl) : Pl(APl) {}
    // The frame does not own the playlist. In the test below the playlists are declared first, so
    // they outlive the frames pointing at them.
    TPlaylist *Playlist() const override { return Pl; }
    int FocusedRow() const override { return -1; }
    void SetFocusedRow(int) override {}
    int FirstRow() const override { return -1; }
    int NextRow(int) const override { return -1; }
    int SelectedCount() const override { return 0; }
    void ClearSelection() override {}
    void SelectRow(int) override {}
    int FindNodeByPlaylistItem(const TPlaylistItem *) const override { return -1; }
    int FindNodeByIndex(int) const override { return -1; }
    void ScrollIntoView(int, bool, bool) override {}
    bool InInternalDrag() const override { return false; }
    void SetCurrentTrack() override {}
    void mPrelistenClick() override {}
    void Cuebench1Click() override {}
    TPlaylist *Pl;
};

class TPlainTabs : public IPlaylistTabs
{
public:
    int PageCount() const override { return int(Pages.size()); }
    int ActivePageIndex() const override { return 0; }
    void SetActivePageIndex(int) override {}
    IPlaylistFrame *PageFrame(int AIndex) const override
    {
        // Gives null for an index out of range as well as for a tab stored as null, so callers
        // must allow for a tab without a frame.
        return AIndex >= 0 && AIndex < PageCount() ? Pages[size_t(AIndex)] : nullptr;
    }
    IPlaylistFrame *GetFrame(const TPlaylist *) const override { return nullptr; }
    std::vector<IPlaylistFrame *> Pages;
};

TEST_F(Housekeeping, PlaylistOptionsReachOnlyTheTabsWithAPlaylist)
{
    Create();
    ASSERT_NE(PlaybackControl, nullptr);
    TPlaylist a, b;
    TPlainFrame fa(&a), fb(&b);
    TPlainTabs tabs;
    // The empty tab stands in the middle on purpose: it must be passed over without shifting the
    // options of the tab behind it.
    tabs.Pages = {&fa, nullptr, &fb};
    const struct
    {
        // Options go to tabs by index, so a gets {true, false} and b gets {false, true}. The entry
        // for the empty tab is {true, true}; if b received that one by mistake, its queue mode
        // would be on. The fourth entry has no tab at all and must do no harm.
        bool Queue, Markers;
    } opts[] = {{true, false}, {true, true}, {false, true}, {true, true}};
    Prof.PlaylistTabs->Clear();
    for (const auto &o : opts) {
        TPlaylistTab *t = Prof.PlaylistTabs->Add();
        t->TabType = 0;
        t->QueueMode = o.Queue;
        t->HourMarkers = o.Markers;
    }
    PlaybackControl->SetPageControl(&tabs);
    Dm->SyncPlaylistOptions();
    EXPECT_TRUE(a.QueueMode());
    EXPECT_FALSE(a.HourMarkers());
    EXPECT_FALSE(b.QueueMode());
    EXPECT_TRUE(b.HourMarkers());
    // The tabs are local while the playback control lives until TearDown(), so the pointer is
    // taken back before they go out of scope.
    PlaybackControl->SetPageControl(nullptr);
}

} // namespace
