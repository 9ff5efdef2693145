// The data module's stream titles, now-playing export and played history on a real main
// playback over generated files (manual clock), the relay's state events, the items'
// display texts, the extra output devices on the ALSA null device and the silence
// detector on the main mixer.
#include "audio/audio_main.h"
#include "audio/relay_relay.h"
#include "audio/silence_detector.h"
#include "core/audioexception.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "core/utils.h"
#include "audio/teaser_entry.h"
#include "playback/containers.h"
#include "playback/playback.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "player/playout/dm_player.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_playedhistory.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <tuple>

namespace {

using vctest::Rate;

// A sound device without a sound card: ALSA's null PCM under a name of our own, read from
// this process's private home folder before the device layer starts.
const bool GNullDevice = vctest::defineNullSoundDevice();

// The broadcasting side as the stream outputs and the export get it.
struct TKeptNowPlaying : playouttest::TNowPlayingStub
{
    // WithEntry keeps only whether an entry pointer came with the title; the entry itself is not
    // looked at or kept.
    struct Title
    {
        QString Text;
        bool WithEntry;
    };
    std::vector<Title> Titles;
    int Exports = 0;
    // A copy taken at each export, so a test can read it after the caller's entry is gone.
    TPlaylistEntry LastCurrent;
    bool LastHadNext = false;
    int Listeners = 0;
    void SetCastTitle(const QString &ATitle, const TPlaylistEntry *AEntry) override
    {
        Titles.push_back({ATitle, AEntry != nullptr});
    }
    // Answers with the last title sent, or a null string before the first one.
    QString GetBroadcastTitle() override { return Titles.empty() ? QString() : Titles.back().Text; }
    void ExportNowPlaying(const TPlaylistEntry &ACurrent, const TPlaylistEntry *ANext, const TPlaylistEntry *) override
    {
        ++Exports;
        LastCurrent = ACurrent;
        LastHadNext = ANext != nullptr;
    }
    int GetTotalListeners() override { return Listeners; }
};

// Runs the data module against a playback whose outside world is replaced: profile, file types,
// services, window and the two ini texts. ConfigurePlayback installs them as process-wide pointers
// to members of this fixture, so TearDown must take every one of them out again.
class Titles : public vctest::PlayoutFixture
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void ConfigurePlayback() override
    {
        TPlayerIni *ini = PlayerIni();
        ASSERT_NE(ini, nullptr);
        // Both ini texts live in the shared settings object and are kept here before a test
        // overwrites them.
        KeptFormat = ini->BroadcastTitleFormat;
        KeptHide = ini->StrStreamHideURL;
        TFileTypesArray *ft = Prof.FileTypes;
        ft->Clear();
        // File types are addressed by position, so the order of these Add calls is what makes
        // Music type 1 and Silent type 2.
        ft->Add();                                  // 0 unused
        ft->Add()->Name = QStringLiteral("Music"); // 1
        TPlFileType *silent = ft->Add();            // 2
        silent->Name = QStringLiteral("Silent");
        silent->DoNotSendTitle = true;
        // Files under this folder count as Silent; that is how silent/s.wav gets its type without
        // the item being marked by hand.
        silent->FileTypeFolders = Dir.filePath(QStringLiteral("silent"));
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("silent")));
        Pb->SetFileTypes(ft);
        Settings.Types = ft;
        Prof.HideStreamURL = true;
        KeptProfile = Profile();
        SetProfile(&Prof);
        vc::SetNowPlayingService(&Np);
        vc::SetMainLogService(&Log);
        playouttest::ClearHistory(PlayedTracks());
        // Records each message number as it is delivered and then passes it on. Messages still
        // waiting in the queue are not in Posted yet, which is why PostedCount runs the event loop
        // first.
        Wnd.SetHandler([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            Posted.push_back(m);
            return DefWindowProc(w, m, wp, lp);
        });
        VcWndProc = &Wnd;
        MainPlayback = Pb.get();
        Pb->SetCurrentPlaylist(&Pl);
    }
    // The globals that point at this object or at Pb are cleared before the base class tears down,
    // so nothing can reach them through a stale pointer.
    void TearDown() override
    {
        MainPlayback = nullptr;
        VcWndProc = nullptr;
        vc::SetNowPlayingService(nullptr);
        vc::SetMainLogService(nullptr);
        PlayerIni()->BroadcastTitleFormat = KeptFormat;
        PlayerIni()->StrStreamHideURL = KeptHide;
        SetProfile(KeptProfile);
        vctest::PlayoutFixture::TearDown();
    }
    // A null title, the default, leaves the title the item got from AddTrack. An empty but
    // non-null string does replace it, because the test is isNull and not isEmpty.
    TPlaylistItem *AddItem(const QString &AFN, const QString &ATitle = {})
    {
        TPlaylistItem *it = Pl.AddTrack(AFN, TPlaylistAddParams());
        if (!ATitle.isNull())
            it->TrackTitle = ATitle;
        it->T.Title = ATitle.isNull() ? it->T.Title : ATitle;
        return it;
    }
    // Counts the messages delivered since Posted was last cleared, so a test that needs an exact
    // number clears Posted first.
    int PostedCount(UINT AMsg)
    {
        QCoreApplication::processEvents();
        return int(std::count(Posted.begin(), Posted.end(), AMsg));
    }

    TProfileStd Prof;
    TProfileStd *KeptProfile = nullptr;
    TTestSettings Settings;
    TKeptNowPlaying Np;
    playouttest::TKeptMainLog Log;
    TVcWndProc Wnd;
    std::vector<UINT> Posted;
    QString KeptFormat, KeptHide;
};

// ---- which title is sent -------------------------------------------------------------------

TEST_F(Titles, TheTitleEachItemGets)
{
    // One row of the table: the item and format are set up, the update is called a number of
    // times, and the titles that reached the broadcasting side are compared in order.
    struct Case
    {
        const char *name;
        QString file;     // the current item's file; "" a generated tone
        QString track;    // its track title
        QString bt;       // its broadcast title
        bool play;        // the main playback plays it (a file engine)
        QString formats;  // the title format lines
        int updates;      // title updates made
        // The two rows with the silent item and no broadcast title show the difference: with 0
        // nothing is sent, with 2 the title "t" goes out despite DoNotSendTitle.
        int flags;        // UpdateTitleAndExportNowPlaying's flags
        QStringList sent; // titles sent, in order
        // Checked against the last title only, and only in rows that expect a title.
        bool withEntry = false;
    };
    const QString music = Track(QStringLiteral("m.wav"), 5, 440);
    const QString silent = Track(QStringLiteral("silent/s.wav"), 5, 440);
    // Six lines of which three hold text; an empty line and lines of spaces lie between them. Four
    // updates therefore give L1, L2, L3 and L1 again.
    const QString lines = QStringLiteral("L1 %title\n\n  \nL2 %title\n \nL3 %title\n");
    // The rotation position belongs to TdmPlayer and not to a row, and the rotating row expects L1
    // first. Take care when reordering rows or adding ones that use several format lines. The rows
    // that are not played show that the format is left out there: "A - B" is sent and not "L1 A -
    // B".
    const std::vector<Case> cases = {
        {"a broadcast title wins over the file type", silent, QStringLiteral("t"), QStringLiteral("On air"), true,
         lines, 1, 2, {QStringLiteral("On air")}},
        {"a file type that sends no title", silent, QStringLiteral("t"), QString(), true, lines, 1, 0, {}},
        {"the same, forced", silent, QStringLiteral("t"), QString(), true, QStringLiteral("%title"), 1, 2,
         {QStringLiteral("t")}, true},
        {"rotating lines skip blank ones", music, QStringLiteral("Song"), QString(), true, lines, 4, 0,
         {QStringLiteral("L1 Song"), QStringLiteral("L2 Song"), QStringLiteral("L3 Song"), QStringLiteral("L1 Song")},
         true},
        {"only blank lines: an empty format", music, QStringLiteral("Song"), QString(), true, QStringLiteral(" \n\n"),
         1, 0, {QStringLiteral("Song")}, true},
        {"without a stream the track title, en dash made plain", music, QStringLiteral("A \u2013 B"), QString(), false,
         lines, 1, 2, {QStringLiteral("A - B")}},
        {"a stream address is hidden", music, QStringLiteral("http://dj:pw@host/live"), QString(), false, lines, 1, 2,
         {QStringLiteral("Hidden stream")}},
    };
    PlayerIni()->StrStreamHideURL = QStringLiteral("Hidden stream");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the previous row's playback and lets a tenth of a second pass, so that the
        // playlist is not emptied under an item that is still playing.
        Pb->Stop(0);
        Run(Rate / 10);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        PlayerIni()->BroadcastTitleFormat = c.formats;
        TPlaylistItem *it = AddItem(c.file);
        if (c.play) {
            Pl.SetCurrentTrack(it);
            Pb->Play(-1, true);
            Run(Rate / 5);
            // ASSERT ends the whole test here, since the remaining checks of a played row mean
            // nothing without a running playback.
            ASSERT_EQ(Pb->PlaybackState(), TPlaybackState::psPlay);
        } else {
            Pl.SetCurrentTrack(it);
        }
        // The texts are set after the start, so they replace whatever title the item got while it
        // was added and started. The artist is emptied so that only the title can show up in the
        // result.
        it->TrackTitle = c.track;
        it->T.Title = c.track;
        it->T.Artist.clear();
        it->BroadcastTitle = c.bt;
        // Drops titles sent by the start itself; what follows counts only the explicit updates.
        Np.Titles.clear();
        for (int i = 0; i < c.updates; ++i)
            TdmPlayer::UpdateTitleAndExportNowPlaying(it, c.flags);
        QStringList sent;
        for (const auto &t : Np.Titles)
            sent << t.Text;
        EXPECT_EQ(sent, c.sent);
        // A row that expects nothing has no last title to look at, and back() on an empty vector
        // is undefined.
        if (!c.sent.isEmpty()) {
            EXPECT_EQ(Np.Titles.back().WithEntry, c.withEntry);
            EXPECT_EQ(TdmPlayer::CurrentCastTitle(), c.sent.back());
        }
    }
}

// A manual title set from another thread is applied on the main thread, sent without an
// entry and exported as the current title; it does not move the format rotation.
TEST_F(Titles, AManualTitleGoesOutFromTheMainThread)
{
    // Read before the manual title is set and compared at the end, as the position depends on
    // which tests ran earlier.
    const int rotation = TdmPlayer::CastTitleFormatIndex();
    // The worker is joined before the first check, so its call has fully returned. An empty title
    // list at that point proves that the title was queued and not sent from the worker.
    std::thread worker([] { TdmPlayer::DoSetCastTitle(QStringLiteral("Breaking news")); });
    worker.join();
    EXPECT_TRUE(Np.Titles.empty()); // queued, not yet run
    ASSERT_TRUE(vctest::waitUntil([&] { return !Np.Titles.empty(); }, 5000));
    EXPECT_EQ(Np.Titles.back().Text, QStringLiteral("Breaking news"));
    EXPECT_FALSE(Np.Titles.back().WithEntry);
    EXPECT_EQ(TdmPlayer::CurrentCastTitle(), QStringLiteral("Breaking news"));
    EXPECT_EQ(Np.Exports, 1);
    // The manual text takes the place of the title and the artist stays empty, so the export does
    // not mix it with data of a playlist item.
    EXPECT_EQ(Np.LastCurrent.Title, QStringLiteral("Breaking news"));
    EXPECT_TRUE(Np.LastCurrent.Artist.isEmpty());
    EXPECT_EQ(TdmPlayer::CastTitleFormatIndex(), rotation);
}

// The played history saves itself once every 100 additions; each addition is the item that
// started, with its title.
TEST_F(Titles, EveryHundredthHistoryAdditionAsksForOneSave)
{
    TPlaylistItem *it = AddItem(Track(QStringLiteral("a.wav"), 2, 440), QStringLiteral("Song"));
    Pl.SetCurrentTrack(it);
    Posted.clear();
    // 200 additions cross the limit at 100 and at 200, which gives the two messages expected
    // below.
    for (int i = 0; i < 200; ++i)
        TdmPlayer::AddCurrentTrackToPlayedTracks();
    EXPECT_EQ(PostedCount(WM_APP + 0xCE), 2);
    // Taken only after the additions are done and held to the end of the test, while the list is
    // read.
    std::shared_lock l(PlayedTracks().FTracksCS);
    // The same item added again is recorded again: repeats are not merged, so the size equals the
    // number of calls.
    ASSERT_EQ(PlayedTracks().FTracks.size(), 200u);
    EXPECT_EQ(PlayedTracks().FTracks.front()->PlaylistItem, it);
    EXPECT_EQ(PlayedTracks().FTracks.front()->Title, QStringLiteral("Song"));
    EXPECT_EQ(PlayedTracks().FTracks.front()->T.Title, QStringLiteral("Song"));
}

// ---- the relay's events --------------------------------------------------------------------

TEST_F(Titles, RelayStatesAreLoggedAndAWorkersCallRaises)
{
    Posted.clear();
    // The array order is both the order of the calls and the expected order of the log lines; it
    // is not sorted by state number.
    const struct
    {
        int state;
        const char *line;
    } states[] = {{0, "Relay activated"}, {2, "Relay connected"}, {3, "Relay disconnected"}, {1, "Relay deactivated"}};
    for (const auto &s : states)
        TdmPlayer::RelayStateReceived(s.state);
    TdmPlayer::RelayStateReceived(7); // unknown: no line
    QStringList want;
    for (const auto &s : states)
        want << QStringLiteral("%1 %2").arg(vc::rtSystem).arg(QLatin1String(s.line));
    EXPECT_EQ(Log.Lines, want);
    // The unknown state 7 writes no line but still posts the message: four known states and one
    // unknown make 5.
    EXPECT_EQ(PostedCount(WM_APP + 0x161), 5);

    QString error;
    std::thread worker([&] {
        // The exception has to be caught inside the thread, because one that leaves a thread
        // function ends the process. The text is read only after join, so it needs no lock.
        try {
            TdmPlayer::RelayStateReceived(2);
        } catch (const Exception &e) {
            error = e.Message();
        }
    });
    worker.join();
    EXPECT_EQ(error, QStringLiteral("RelayStateEvent call from background thread."));
    EXPECT_EQ(Log.Lines, want); // nothing more was done
}

TEST_F(Titles, ARelayedTitleIsSentAndRecorded)
{
    // The placeholder is replaced by the received text, so "Guest" becomes "Live: Guest". The
    // formatted text, not the raw one, must reach the listeners, the relay info and the history.
    PlayerIni()->RelayTitleFormat = QStringLiteral("Live: %relaytitle");
    TdmPlayer::RelayTitleReceived(QStringLiteral("Guest"));
    ASSERT_FALSE(Np.Titles.empty());
    EXPECT_EQ(Np.Titles.back().Text, QStringLiteral("Live: Guest"));
    EXPECT_EQ(Pb->RelayInfo()->TrackTitle, QStringLiteral("Live: Guest"));
    std::shared_lock l(PlayedTracks().FTracksCS);
    ASSERT_EQ(PlayedTracks().FTracks.size(), 1u);
    EXPECT_EQ(PlayedTracks().FTracks.front()->Title, QStringLiteral("Live: Guest"));
    EXPECT_TRUE(PlayedTracks().FTracks.front()->TitleSent);
    // TearDown does not restore this setting, so the test sets it back itself.
    PlayerIni()->RelayTitleFormat = QStringLiteral("%relaytitle");
}

// A relay's target: a mixer the test pulls.
struct TRelayTarget : TRelayHost
{
    // A decoding mixer has no output of its own and moves only when Pull asks for data. The
    // nonstop flag keeps it delivering when no source is plugged in, before the relay starts and
    // after it ends.
    TRelayTarget() { Mixer = BASS_Mixer_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP); }
    ~TRelayTarget() override { BASS_StreamFree(Mixer); }
    HSTREAM TargetMixer() const override { return Mixer; }
    // Takes a fiftieth of a second of stereo audio and throws it away; its only purpose is to make
    // the sources advance. At a rate of 48000 that would be 960 frames, 1920 floats or 7680 bytes.
    void Pull()
    {
        std::vector<float> buf(size_t(Rate) / 50 * 2);
        BASS_ChannelGetData(Mixer, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT);
    }
    HSTREAM Mixer = 0;
};

// Fills the whole request each time, so the stream never ends by itself. A frame is two 4-byte
// floats, hence length / 8 frames with the same sample on both sides.
DWORD RelayTone(HSTREAM, void *buffer, DWORD length, void *)
{
    // Static, so the sine goes on where the last call stopped; restarting at 0 for each block
    // would put jumps into the tone.
    static int64_t frame = 0;
    float *d = static_cast<float *>(buffer);
    for (DWORD i = 0; i < length / 8; ++i, ++frame)
        d[2 * i] = d[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(frame) / Rate));
    return length;
}

// Starts an input relay of a steady tone into ATarget; true once it plays.
bool StartToneRelay(TRelayTarget &ATarget)
{
    // The host is set before the relay starts so that the relay has a mixer to play into. It stays
    // set when this function returns false, so callers must run EndRelay in either case.
    SetRelayHost(&ATarget);
    const DWORD src = BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &RelayTone, nullptr);
    if (!src)
        return false;
    StartRelay(src, QString());
    // Nothing else drives the target mixer, so the waiting condition pulls it on every try.
    // Without that the relay's audio would not move while waiting.
    return vctest::waitUntil(
        [&] {
            ATarget.Pull();
            return IsRelayActive();
        },
        10000);
}

// Stops the relay first and then removes the host. Call it before the target goes out of scope,
// since the host pointer refers to a local object of the test.
void EndRelay()
{
    StopRelay(false);
    SetRelayHost(nullptr);
}

// While a relay plays, a track start keeps its title without sending it and is not
// recorded as played: the relay's own titles are what listeners see.
TEST_F(Titles, WhileARelayPlaysTitlesAreStoredNotSent)
{
    TRelayTarget target;
    // The result is kept and asserted only after EndRelay: an ASSERT here would leave the test
    // with the host still pointing at the destroyed target.
    const bool active = StartToneRelay(target);
    if (active) {
        PlayerIni()->BroadcastTitleFormat = QStringLiteral("%title");
        TPlaylistItem *it = AddItem(Track(QStringLiteral("a.wav"), 3, 440), QStringLiteral("Song"));
        Pl.SetCurrentTrack(it);
        Pb->Play(-1, true);
        Run(Rate / 5);
        // Clears what the start of the track may have sent or recorded, so the checks see only the
        // two calls below.
        Np.Titles.clear();
        playouttest::ClearHistory(PlayedTracks());
        TdmPlayer::RefreshCurrentCastTitle();
        TdmPlayer::AddCurrentTrackToPlayedTracks();
        EXPECT_TRUE(Np.Titles.empty());
        EXPECT_EQ(TdmPlayer::CurrentCastTitle(), QStringLiteral("Song"));
        // Released at the end of this block, before the relay is stopped.
        std::shared_lock l(PlayedTracks().FTracksCS);
        EXPECT_TRUE(PlayedTracks().FTracks.empty());
    }
    EndRelay();
    ASSERT_TRUE(active) << "the relay did not come up";
}

// ---- display texts -------------------------------------------------------------------------

TEST_F(Titles, DisplayTextsOfEachKindOfItem)
{
    const QString c1 = Track(QStringLiteral("c1.wav"), 1, 330);
    // The container lists one file three times and the text still says 3 items: entries are
    // counted, not different files.
    QString named = MakeContainerText({c1, c1, c1});
    SetContainerProp(named, 0, QStringLiteral("News"));
    TTeaser teaser;
    // The same text as in the teaser row below. Its expected title comes from GetTeaserTitle, so
    // that row checks that the display text is exactly that title.
    ASSERT_TRUE(vc::ParseTeaserEntry(QStringLiteral("TEASER=|||P|10||4|R|5000|R|0"), teaser));
    // The digits after the star are hexadecimal flags. 1D is binary 11101 and gives all four
    // words; 0D further down is 01101 and lacks only "series", so that is bit 4. With 0 the text
    // is "in order".
    const struct
    {
        const char *name;
        QString fn;
        QString want; // empty: the item's own track title
    } cases[] = {
        {"a track list, all flags", QStringLiteral("/music/rock*1D"),
         QStringLiteral("(TrackList) rock (random, subfolders, ignore repeats, series)")},
        {"a track list, none set", QStringLiteral("/music/rock*0"), QStringLiteral("(TrackList) rock (in order)")},
        {"a playlist file", QStringLiteral("/lists/show.m3u"), QStringLiteral("(Playlist) T")},
        {"a stream ending in .m3u", QStringLiteral("http://host/live.m3u"), QString()},
        {"a command", QStringLiteral("fadeout 3000.command"), QStringLiteral("(Command) fadeout 3000")},
        {"a .command item that is no command", QStringLiteral("hello there.command"), QString()},
        {"text to speech", QStringLiteral("tts=Good morning"), QStringLiteral("(TTS) Good morning")},
        {"a container of three", MakeContainerText({c1, c1, c1}), QStringLiteral("(Container) 3 items")},
        {"a named container", named, QStringLiteral("(Container) News - 3 items")},
        {"an empty container", MakeContainerText({}), QStringLiteral("(Container) 0 items")},
        {"a teaser", QStringLiteral("TEASER=|||P|10||4|R|5000|R|0"), GetTeaserTitle(teaser)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves one item in the playlist and no current track, as a track list that is current
        // gets a different text, checked at the end.
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        TPlaylistItem *it = AddItem(c.fn, QStringLiteral("T"));
        EXPECT_EQ(TdmPlayer::GetItemDisplayTitle(it, &Pl, Pb.get()), c.want.isEmpty() ? it->TrackTitle : c.want);
    }
    // flag bits 0, 2 and 3: hexadecimal 0D
    Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
    TPlaylistItem *tl = AddItem(QStringLiteral("/music/rock*0D"), QStringLiteral("Chosen"));
    EXPECT_EQ(TdmPlayer::GetItemDisplayTitle(tl, &Pl, Pb.get()),
              QStringLiteral("(TrackList) rock (random, subfolders, ignore repeats)"));
    // the playing playlist's current track shows the label and the chosen title
    Pl.SetCurrentTrack(tl);
    EXPECT_EQ(TdmPlayer::GetItemDisplayTitle(tl, &Pl, Pb.get()), QStringLiteral("(TrackList) Chosen"));
    EXPECT_EQ(TdmPlayer::CountChar(QStringLiteral("a|b|c"), QLatin1Char('|')), 2);
}

// ---- the listener count --------------------------------------------------------------------

TEST_F(Titles, TheListenerCountIsStoredOnTheCurrentItem)
{
    TPlaylistItem *it = AddItem(Track(QStringLiteral("a.wav"), 2, 440), QStringLiteral("Song"));
    TdmPlayer::UpdateCurrentTrackListeners(); // no current track: nothing
    // -1 stands for no count yet, which keeps it apart from a real count of 0 listeners.
    EXPECT_EQ(it->Listeners, -1);
    Pl.SetCurrentTrack(it);
    Np.Listeners = 42;
    TdmPlayer::UpdateCurrentTrackListeners();
    EXPECT_EQ(it->Listeners, 42);
}

// ---- extra output devices and the silence detector on the audio engine ---------------------

class Outputs : public ::testing::Test
{
protected:
    static constexpr int MixRate = 48000;
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        ASSERT_TRUE(GNullDevice);
        vc::audiolib::SetManualClock(true);
        TSystemIni *sys = SystemIni();
        ASSERT_NE(sys, nullptr);
        for (int i = 0; i < sys->OutputDevice->Count(); ++i) {
            const TOutputDevice *d = sys->OutputDevice->Items(i);
            // Kept before PadDevices runs, so it covers the slots that were there at the start;
            // TearDown restores exactly those.
            Kept.push_back({d->Method, d->DeviceID, d->DeviceName2, d->DevType, d->SampleFreq, d->BufSize});
        }
        KeptFreq = sys->MixerFreq;
        sys->PadDevices();
        sys->MixerFreq = MixRate;
        // Every slot begins on the decoding device and fed from the mixer, so no sound card is
        // needed. A test then changes just the slots it is about.
        for (int i = 0; i < sys->OutputDevice->Count(); ++i)
            Slot(i, TSoundDevice::DecodeDeviceID, TOutputDevType::odMixer);
        ::Audio = new TAudio(sys, [this](const QString &S) { AudioReports << S; }, PlayerIni());
        ::Audio->InitInputs();
        ::Audio->InitMixer();
        ::Audio->InitMainOutputs(-1);
        // Created after the outputs are up, so its reports come from what the test does and not
        // from the setup.
        Window = std::make_unique<playouttest::TReportWindow>();
    }
    void TearDown() override
    {
        Window.reset();
        // The audio object was built on the system settings, so it goes before they are put back.
        // The manual clock is switched off last.
        delete ::Audio;
        ::Audio = nullptr;
        for (size_t i = 0; i < Kept.size(); ++i) {
            TOutputDevice *d = SystemIni()->OutputDevice->Items(int(i));
            // The order must match the tuple filled in SetUp; Method, SampleFreq and BufSize are
            // all integers, so swapping them would still compile.
            std::tie(d->Method, d->DeviceID, d->DeviceName2, d->DevType, d->SampleFreq, d->BufSize) = Kept[i];
        }
        SystemIni()->MixerFreq = KeptFreq;
        vc::audiolib::SetManualClock(false);
    }
    // Only changes the settings of a slot; no device is opened until InitPlayerOutputDevice is
    // called for it.
    TOutputDevice *Slot(int AIndex, const QString &AId, TOutputDevType AType)
    {
        TOutputDevice *D = SystemIni()->OutputDevice->Items(AIndex);
        D->Method = 0;
        D->DeviceID = AId;
        D->DeviceName2 = AId == QLatin1String("vcnull") ? AId : QString();
        D->DevType = AType;
        D->SampleFreq = MixRate;
        D->BufSize = 100;
        return D;
    }

    std::vector<std::tuple<int, QString, QString, TOutputDevType, int, int>> Kept;
    int KeptFreq = 48000;
    QStringList AudioReports;
    std::unique_ptr<playouttest::TReportWindow> Window;
};

TEST_F(Outputs, AnExtraPlayersDevice)
{
    // a slot fed from the main mixer frees the channel it was given and answers 0
    uint32_t chan = BASS_StreamCreate(MixRate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr);
    ASSERT_NE(chan, 0u);
    // The call changes chan through its reference, so the old handle is kept to ask afterwards
    // whether that channel still exists.
    const uint32_t given = chan;
    Slot(4, TSoundDevice::DecodeDeviceID, TOutputDevType::odMixer);
    TdmPlayer::InitPlayerOutputDevice(chan, 0, 4, true);
    EXPECT_EQ(chan, 0u);
    BASS_CHANNELINFO info{};
    EXPECT_FALSE(BASS_ChannelGetInfo(given, &info));

    // a regular slot on the null device gets a float mixer at the main mixer's rate and
    // channel count
    Slot(5, QStringLiteral("vcnull"), TOutputDevType::odRegular);
    chan = 0xFFFFFFFFu;
    TdmPlayer::InitPlayerOutputDevice(chan, 0, 5, true);
    // Skips only when the call failed and the report names this slot. Any other failure goes on to
    // the asserts below and counts as an error.
    if (chan == 0xFFFFFFFFu && Window->Reports.join(QLatin1Char(' ')).contains(QLatin1String("AUX1 device init error")))
        GTEST_SKIP() << "no ALSA null device available: " << Window->Reports.join(QLatin1Char(' ')).toStdString();
    // Two different answers are ruled out: 0 means a slot fed from the main mixer, 0xFFFFFFFF a
    // device that could not be opened.
    ASSERT_NE(chan, 0u);
    ASSERT_NE(chan, 0xFFFFFFFFu);
    BASS_CHANNELINFO main{};
    ASSERT_TRUE(BASS_ChannelGetInfo(::Audio->MainMixer(), &main));
    ASSERT_TRUE(BASS_ChannelGetInfo(chan, &info));
    EXPECT_EQ(info.freq, main.freq);
    EXPECT_EQ(info.chans, main.chans);
    EXPECT_TRUE(info.flags & BASS_SAMPLE_FLOAT);
    BASS_StreamFree(chan);
    // Nothing may be reported up to here; the single report expected below then belongs to the
    // missing device alone.
    EXPECT_TRUE(Window->Reports.isEmpty()) << Window->Reports.join(QLatin1Char('\n')).toStdString();

    // a device that is not there reports with the slot's name
    Slot(6, QStringLiteral("no such device"), TOutputDevType::odRegular);
    // Starts from 0, so the 0xFFFFFFFF checked below can only have been set by the call.
    chan = 0;
    TdmPlayer::InitPlayerOutputDevice(chan, 0, 6, true);
    EXPECT_EQ(chan, 0xFFFFFFFFu);
    ASSERT_EQ(Window->Reports.size(), 1);
    EXPECT_TRUE(Window->Reports[0].startsWith(QStringLiteral("AUX2 device init error: "))) << Window->Reports[0].toStdString();
}

// Read by the detector's thread, moved on by the test.
std::atomic<int64_t> GFakeNow{0};
int64_t FakeNow() { return GFakeNow.load(); }

TEST_F(Outputs, TheSilenceDetectorFollowsTheProfile)
{
    // Set before the first detector is made, so that it measures time by the test's clock from the
    // start.
    TSilenceDetector::SetTickSource(&FakeNow);
    TPlaybackControl pc;
    TPlayback pb(::Audio->MainMixer(), nullptr, [] { return QDateTime::currentDateTime(); });
    MainPlayback = &pb;
    PlaybackControl = &pc;
    TProfileStd prof;
    TProfileStd *keptProfile = Profile();
    SetProfile(&prof);
    prof.QOn = true;
    prof.QInterval = 5;
    // The profile holds a linear level and the detector decibels: 20 * log10(0.01) = -40. The
    // interval is turned from 5 seconds into 5000 ms.
    prof.QThreshold = 0.01; // -40 dB
    TdmPlayer::UpdateSilenceDetector();
    TSilenceDetector *first = TdmPlayer::SilenceDetector();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Duration(), 5000);
    EXPECT_DOUBLE_EQ(first->Threshold(), -40.0);

    // The playback plays a track of 8 s of sound, then 60 dB down: dead air for the detector.
    QTemporaryDir dir;
    std::vector<float> quiet(size_t(MixRate) * 30);
    // A peak of 0.3 is about -10 dB and lies above the -40 dB threshold; 0.001 is -60 dB and lies
    // below it.
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = float((i < size_t(MixRate) * 8 ? 0.3 : 0.001) * std::sin(2 * M_PI * 440.0 * double(i) / MixRate));
    const QString file = dir.filePath(QStringLiteral("quiet.wav"));
    ASSERT_TRUE(vctest::writeFloatWav(file, quiet, 1, MixRate));
    TPlaylist pl;
    pl.AddTrack(file, TPlaylistAddParams());
    pb.SetCurrentPlaylist(&pl);
    pl.SetCurrentTrack(pl.GetPlaylistItem(0));
    pb.Play(-1, true);
    ASSERT_TRUE(pb.ExpectedPlaying());
    int alarms = 0;
    first->OnSilence.connect([&](TSilenceDetector *) { ++alarms; });
    // Each round plays one second in 50 steps, moves the detector's clock by 1000 ms and calls
    // Tick. After round 11, 12 s have played, 4 of them quiet, which is under the 5 s limit. After
    // the last round 8 s are quiet, and the alarm must have come once, without repeating.
    for (int s = 0; s < 16; ++s) {
        for (int k = 0; k < 50; ++k) {
            vc::audiolib::AdvanceClock(MixRate / 50);
            vc::audiolib::DeliverSyncs();
        }
        QCoreApplication::processEvents();
        GFakeNow += 1000;
        first->Tick();
        if (s == 11) { // sound, then quiet for less than the set time
            EXPECT_EQ(alarms, 0);
        }
    }
    EXPECT_EQ(alarms, 1);
    EXPECT_TRUE(first->IsSilence());

    prof.QOn = false;
    TdmPlayer::UpdateSilenceDetector();
    EXPECT_EQ(TdmPlayer::SilenceDetector(), nullptr);
    prof.QOn = true;
    prof.QInterval = 9;
    // A level of 0 has no finite decibel value, as its logarithm is minus infinity; the detector
    // is given -101 instead.
    prof.QThreshold = 0;
    TdmPlayer::UpdateSilenceDetector();
    ASSERT_NE(TdmPlayer::SilenceDetector(), nullptr);
    EXPECT_EQ(TdmPlayer::SilenceDetector()->Duration(), 9000);
    EXPECT_DOUBLE_EQ(TdmPlayer::SilenceDetector()->Threshold(), -101.0);
    EXPECT_FALSE(TdmPlayer::SilenceDetector()->IsSilence()); // a new one

    // While a relay plays no silence is told; once it stops, the quiet track is.
    prof.QInterval = 2;
    prof.QThreshold = 0.01;
    TdmPlayer::UpdateSilenceDetector();
    // Fetched again after the update and not carried over from before, since an update may put a
    // new detector in place.
    TSilenceDetector *det = TdmPlayer::SilenceDetector();
    int told = 0;
    det->OnSilence.connect([&](TSilenceDetector *) { ++told; });
    TRelayTarget target;
    const bool active = StartToneRelay(target);
    // Works like the loop above but also pulls the relay's mixer in step, so the relay keeps
    // playing as the main mixer's time goes on.
    const auto seconds = [&](int AN) {
        for (int s = 0; s < AN; ++s) {
            for (int k = 0; k < 50; ++k) {
                vc::audiolib::AdvanceClock(MixRate / 50);
                vc::audiolib::DeliverSyncs();
                target.Pull();
            }
            QCoreApplication::processEvents();
            GFakeNow += 1000;
            det->Tick();
        }
    };
    if (active) {
        // Four seconds are twice the 2 s limit, so the quiet track would have raised the alarm
        // without the relay. The track is long enough: 16 + 4 + 4 = 24 of its 30 seconds are used.
        seconds(4);
        EXPECT_EQ(told, 0);
    }
    EndRelay();
    // EXPECT and not ASSERT, so that the cleanup at the end still runs when the relay did not
    // start.
    EXPECT_TRUE(active) << "the relay did not come up";
    seconds(4);
    EXPECT_EQ(told, 1);

    // The detector is removed while the playback and profile it follows still exist. Then the
    // globals that point at locals of this test are reset, and the tick source goes last, when no
    // detector reads it any more.
    prof.QOn = false;
    TdmPlayer::UpdateSilenceDetector();
    pb.Stop(0);
    SetProfile(keptProfile);
    PlaybackControl = nullptr;
    MainPlayback = nullptr;
    TSilenceDetector::SetTickSource(nullptr);
}

} // namespace
