// The main window's transport row, playback options, volume, gain, meter menu and
// microphone offscreen over the data module's real main playback on the manual clock:
// generated tracks, the real users module, decoding outputs.
#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "audio/engine_levels.h"
#include "audio/suinput.h"
#include "controls/sutrack.h"
#include "controls/supagecontrol.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "controls/valuebars.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/streammanager.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/onair/tests/auxplayer_standins.h"
#include "player/onair/tests/onair_testutil.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/playout/dm_player.h"
#include "player/playout/tests/playlistframe_testutil.h"
#include "player/playout/tests/liveinput_testutil.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_microphone.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "player/playout/vc_vismeter.h"
#include "player/remote/vc_remotehost.h"
#include "player/scheduler/vc_scheduler.h"
#include "testsupport/accessibilitycheck.h"
#include "testsupport/testutil.h"
#include "core/sysutils.h"
#include "player/mainwindow/vc_language.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>
#include <QComboBox>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <QBoxLayout>

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <atomic>
#include <cmath>

namespace {

using playouttest::TGeneratedSource;
using playouttest::TPeaks;

// A sound device without a sound card ("vcnull"), known before the sound library starts.
const bool GNullDevice = vctest::defineNullSoundDevice();

// Fixture for the main window's transport. Log lines collect in Log and message boxes in Boxes, so
// a test can count what a click said. The playlist, its frame and its tab host are members, and
// the playback control holds plain pointers to them: TearDown has to detach it before the members
// go.
class Transport : public mainwindowtest::WindowTest
{
protected:
    // The log sink and the box presenter go in before the window is built, so whatever the
    // start-up logs or asks is caught too. The profile is loaded next, and the on-air part starts
    // last, on the fresh profile.
    void SetUp() override
    {
        vc::SetMainLogService(&Log);
        // Keeps the first argument, the message text, and answers IDOK at once, so a refusal
        // neither blocks the test nor needs a visible dialog.
        vc::SetMessageBoxPresenter([this](const QString &T, const QString &, int) {
            Boxes << T;
            return IDOK;
        });
        WindowTest::SetUp();
        LoadFreshProfile();
        ASSERT_NE(MainPlayback, nullptr);
        ASSERT_NE(PlaybackControl, nullptr);
        // Advance turns milliseconds into mixer frames with this rate, so it has to be known and
        // positive before a test moves the clock.
        MixRate = onairtest::MainMixRate();
        ASSERT_GT(MixRate, 0);
        onairtest::StartOnAirTicked(*Form);
        // Index 0 is the microphone ramp and index 1 the custom (volume) ramp, the same order
        // Advance uses. Delivered starts at the present position, so a slider that has not sent a
        // notice yet already counts as up to date.
        for (size_t i = 0; i < 2; ++i) {
            TVolumeSlider *s = i == 0 ? MainPlayback->VolSliderMic() : MainPlayback->VolSliderCustom();
            Delivered[i] = s->Position();
            SliderLinks[i] = vc::ScopedConnection(
                s->OnSliderUpdate.connect([this, i](TVolumeSlider *ASlider) { Delivered[i] = ASlider->Position(); }));
        }
        // Leaves exactly one tab in the profile, to match the single page of TOneTab. A test that
        // shows two pages adds the second one itself.
        Profile()->PlaylistTabs->Clear();
        Profile()->PlaylistTabs->Add();
    }
    // Order matters here: playback stops while playlist and frame still exist, the microphone goes
    // up, the page control is detached, and only then is the window torn down. Log and presenter
    // stay until the end to catch what the base class still says.
    void TearDown() override
    {
        if (MainPlayback && MainPlayback->PlaybackState() != TPlaybackState::psNone)
            PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
        // The hook set by the microphone tests captures the fixture, so it must be gone before the
        // fixture is.
        TMicrophone::SetOpenHook(nullptr);
        if (Form->MicBtn->isChecked())
            Form->SetMicButtonState(false);
        // The page control is a member of this fixture or a local of the test, and the playback
        // control outlives this call, so its pointer is cleared while the target is still there.
        PlaybackControl->SetPageControl(nullptr);
        vc::StopVisUpdate();
        WindowTest::TearDown();
        // The settings are emptied before the users are read again, so an account written by
        // LoginWithoutPlayback is not found and the next test starts with nobody logged in.
        SystemIni()->Settings.clear();
        UAC::ReadUsers();
        vc::SetMessageBoxPresenter(nullptr);
        vc::SetMainLogService(nullptr);
    }
    // A tone file of AMs milliseconds.
    QString Track(const QString &AName, int AMs)
    {
        // An empty path means the tone could not be written. That fails the test here, where the
        // cause is visible, but the path is still returned and the test runs on.
        const QString f = onairtest::ToneTrack(Dir, AName, AMs);
        EXPECT_FALSE(f.isEmpty());
        return f;
    }
    // A tab of three tracks the playback control plays from.
    void MakeTab()
    {
        // Three tracks of 8 s, rows 0 to 2. The list is not cleared first, so a second call in one
        // test would append three more rows.
        for (int i = 0; i < 3; ++i)
            Pl.AddTrack(Track(QStringLiteral("t%1").arg(i), 8000), TPlaylistAddParams());
        Frame = std::make_unique<TListFrame>(&Pl);
        Tabs = std::make_unique<playouttest::TOneTab>(Frame.get());
        PlaybackControl->SetPageControl(Tabs.get());
        PlaybackControl->InitPage(Frame.get());
    }
    // Starts a row of Pl whichever tab is shown, because the current playlist is set first. The
    // assertion returns from this helper alone; a caller that must stop on failure has to check
    // for it.
    void Play(int AIndex = 0)
    {
        MainPlayback->SetCurrentPlaylist(&Pl);
        PlaybackControl->DoStartPlayback(AIndex, 0);
        Pump();
        ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    }
    void Pump() { onairtest::Pump(); }
    // AMs of audio; the ramps step with it. A ramp the sliders' thread ended meanwhile
    // posts its last notice from that thread: waited for, so the window has the end value.
    void Advance(int AMs)
    {
        // Same order as Delivered and SliderLinks, which the loops below index together.
        const std::array<TVolumeSlider *, 2> sliders{MainPlayback->VolSliderMic(), MainPlayback->VolSliderCustom()};
        std::array<bool, 2> ramping{};
        // Remembers which ramps ran before the clock moved. Only a ramp that was active here and
        // has ended afterwards needs the wait at the end; an idle slider has no last notice to
        // come.
        for (size_t i = 0; i < sliders.size(); ++i)
            ramping[i] = sliders[i]->Active();
        // Steps of 10 ms, at 44100 Hz 441 frames each, with the event loop run in between so that
        // queued notices act at about the right audio time. An AMs that is not a multiple of ten
        // is rounded up: 25 gives three steps, 30 ms.
        for (int t = 0; t < AMs; t += 10) {
            vc::audiolib::AdvanceClock(uint32_t(MixRate / 100));
            Pump();
        }
        // One more step by hand once the clock stands still, so the positions the tests read do
        // not depend on when the sliders' own thread last ran.
        for (TVolumeSlider *s : sliders)
            s->DoAdvanceSlider();
        Pump();
        for (size_t i = 0; i < sliders.size(); ++i) {
            if (ramping[i] && !sliders[i]->Active()) {
                // The window works with the position a notice brought, not with the slider's own,
                // so the two are compared until they agree. Events are pumped inside the wait,
                // since the notice is delivered through them.
                EXPECT_TRUE(vctest::waitUntil([&] {
                    Pump();
                    return Delivered[i] == sliders[i]->Position();
                })) << "the end of a ramp never reached the window";
            }
        }
    }
    // A user of the real users module without the playback right (nor ALess), logged in.
    void LoginWithoutPlayback(TUACPerms ALess = 0)
    {
        // Clears the list first, so a second call in the same test replaces the account instead of
        // adding one. The user is written, read back and then logged in, so the rights under test
        // have been through storage.
        TUACUsers *users = UAC::Users();
        users->Clear();
        TUACUser *u = users->Add();
        u->Username = QStringLiteral("op");
        u->Password = QStringLiteral("pw");
        // Starts from the rights of a new user and takes bits away. ALess is a bit mask, not a
        // permission number: a caller passes TUACPerms(1) << ucSettings to remove the settings
        // right as well.
        u->Permissions = UACNewUserPerms & ~(TUACPerms(1) << ucPlayback) & ~(TUACPerms(1) << ucAdmin) & ~ALess;
        ASSERT_TRUE(UAC::WriteUsers());
        UAC::ReadUsers();
        ASSERT_TRUE(UAC::Login(QStringLiteral("op"), QStringLiteral("pw")));
        ASSERT_FALSE(UAC::HasPerm(ucPlayback, false));
    }
    // A case-sensitive substring search: "track" finds "Next track" but would miss a line that has
    // just "Track".
    QStringList LinesWith(const QString &AText) const
    {
        QStringList r;
        for (const QString &l : Log.Lines)
            if (l.contains(AText))
                r << l;
        return r;
    }
    // The volume the engine keeps for an output, 0 to 100. Slot 0 is the main output, 1 the
    // monitor and 2 pre-listen. A slot without a device has a value here too.
    int Slot(int AIndex) const { return ::Audio->Outputs()[size_t(AIndex)].Volume; }

    using TListFrame = playouttest::TPlainListFrame;
    playouttest::TKeptMainLog Log;
    QStringList Boxes;
    QTemporaryDir Dir;
    // Declared in the order of their dependence: Frame points to Pl and Tabs to Frame. Members are
    // destroyed in reverse, so each one goes before what it points to.
    TPlaylist Pl;
    std::unique_ptr<TListFrame> Frame;
    std::unique_ptr<playouttest::TOneTab> Tabs;
    // Replaced by the real mixer rate in SetUp.
    int MixRate = 44100;
    // The last position each slider's notices brought (microphone, custom).
    std::array<double, 2> Delivered{};
    // Declared after Delivered and therefore destroyed before it: the connections are cut before
    // the array their callbacks write to is gone.
    std::array<vc::ScopedConnection, 2> SliderLinks;
};

// ---- transport -------------------------------------------------------------------------------

TEST_F(Transport, PlayResumesAPauseOnlyWithPlayButtonFunctionZero)
{
    // The same steps run for both settings. The pause comes at 1000 ms in row 0 while the focus is
    // moved to row 2, so the track index alone tells a resume from a fresh start.
    MakeTab();
    // No fade between tracks, so with function 1 row 2 takes over at once and the old track cannot
    // blur the check.
    Profile()->NextTrackFadeOut = 0;
    for (int function : {0, 1}) {
        SCOPED_TRACE(function);
        Play(0);
        Advance(1000);
        EXPECT_FALSE(Form->SpeedButton3->isChecked());
        Form->SpeedButton3->click();
        Advance(300);
        ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPause);
        EXPECT_TRUE(Form->SpeedButton3->isChecked()); // Pause showed no state
        Frame->Focused = 2;
        Profile()->PlayButtonFunction = function;
        Form->SpeedButton2->click();
        Advance(100);
        EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
        EXPECT_FALSE(Form->SpeedButton3->isChecked());
        // 0: the paused track goes on where it stood; 1: the focused row starts.
        EXPECT_EQ(Pl.CurrentTrackIndex(), function == 0 ? 0 : 2);
        if (function == 0) {
            // A resumed track stands past its 1000 ms pause point. One that had been started again
            // would be at about 100 ms, the time advanced since the click.
            EXPECT_GT(MainPlayback->MainStream()->GetPlaybackPos(), 900);
        }
        PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
        Pump();
    }
}

// Two tabs, the second one shown.
class TTwoTabs : public IPlaylistTabs
{
public:
    TTwoTabs(IPlaylistFrame *A, IPlaylistFrame *B) : Frames{A, B} {}
    int PageCount() const override { return 2; }
    int ActivePageIndex() const override { return Active; }
    void SetActivePageIndex(int AIndex) override { Active = AIndex; }
    // Null for an index outside the two pages.
    IPlaylistFrame *PageFrame(int AIndex) const override { return AIndex >= 0 && AIndex < 2 ? Frames[AIndex] : nullptr; }
    IPlaylistFrame *GetFrame(const TPlaylist *APlaylist) const override
    {
        // Finds the frame by the playlist's address, so two lists with equal content stay apart.
        // Null when the playlist is on neither page.
        for (IPlaylistFrame *f : Frames)
            if (f->Playlist() == APlaylist)
                return f;
        return nullptr;
    }
    // Not owned: the frames must outlive this object.
    std::array<IPlaylistFrame *, 2> Frames;
    // Starts on the first page; the test moves it to the second once the first track is on air.
    int Active = 0;
};

// Play with a row chosen in the playlist that does not play: the track on air fades out
// over the profile's fade for a manual start while the row starts, never cut.
TEST_F(Transport, PlayFromTheOtherPlaylistFadesTheTrackOnAir)
{
    MakeTab();
    TPlaylist other;
    other.AddTrack(Track(QStringLiteral("o0"), 8000), TPlaylistAddParams());
    other.AddTrack(Track(QStringLiteral("o1"), 8000), TPlaylistAddParams());
    TListFrame otherFrame(&other);
    TTwoTabs tabs(Frame.get(), &otherFrame);
    // The second profile tab matches the second page of TTwoTabs.
    Profile()->PlaylistTabs->Add();
    PlaybackControl->SetPageControl(&tabs);
    PlaybackControl->InitPage(&otherFrame);
    Profile()->NextTrackFadeOut = 1500;
    Play(0);
    Advance(1000);
    TPlaybackEngine *onAir = MainPlayback->MainStream();
    ASSERT_NE(onAir, nullptr);
    // Only the shown page and its focused row change here. The current playlist is still Pl, so
    // the press itself has to move playback over to the other list.
    tabs.Active = 1;
    otherFrame.Focused = 1;
    Form->SpeedButton2->click();
    Advance(100);
    ASSERT_EQ(MainPlayback->CurrentPlaylist(), &other);
    ASSERT_EQ(other.GetCurrentTrackIndex(), 1);
    // Looks the engine up by address in the stream manager's list and reads its state only when
    // found. The manager may drop the engine when the fade ends, so the raw pointer must not be
    // followed before this check.
    const auto engaged = [&] {
        for (const auto &e : MainPlayback->StreamManager()->List())
            if (e.get() == onAir)
                return e->PlaybackState() == TPlaybackState::psPlay;
        return false;
    };
    // With the 100 ms above this is 700 ms into a fade of 1500 ms, a little under half way. The
    // wide bounds 0.1 and 0.9 reject both a cut and a track that does not fade, without fixing the
    // curve.
    Advance(600);
    EXPECT_TRUE(engaged()) << "the track on air was cut";
    if (engaged()) {
        EXPECT_LT(onAir->GetVolume(), 0.9);
        EXPECT_GT(onAir->GetVolume(), 0.1);
    }
    // 1900 ms after the press, past the end of the 1500 ms fade.
    Advance(1200);
    // The fade's end reaches the engine through the audio library's service thread.
    EXPECT_TRUE(vctest::waitUntil([&] {
        Pump();
        return !engaged();
    }, 20000));
    // The other playlist goes with this test.
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    // The tabs, the frame and the playlist are locals, so playback is stopped and pointed back at
    // the fixture's own objects before they leave scope.
    Pump();
    MainPlayback->SetCurrentPlaylist(&Pl);
    PlaybackControl->SetPageControl(Tabs.get());
}

TEST_F(Transport, StopFadesOnAClickAndCutsOnADoubleClick)
{
    MakeTab();
    Profile()->StopFadeDuration = 1000;
    TPeaks peaks;
    // A low priority makes this callback run after those of higher priority on the same mixer, so
    // the peaks show the sound once those have worked on it.
    ASSERT_NE(BASS_ChannelSetDSP(::Audio->MainMixer(), TPeaks::Proc, &peaks, -100), 0u);

    // A click: the music fades over the stop fade and the row after the track is selected.
    Play(0);
    Advance(500);
    Frame->Selected.clear();
    // Peaks from this index on belong to the time after the press. The same mark is taken again
    // for the double-click.
    size_t from = peaks.Peaks.size();
    Form->SpeedButton4->click();
    // 400 ms longer than the stop fade, so the tail of the capture must be silent.
    Advance(1400);
    const std::vector<float> p(peaks.Peaks.begin() + long(from), peaks.Peaks.end());
    ASSERT_GT(p.size(), 100u);
    // The first five peaks after the press: the level the fade starts from. It must be clearly
    // audible, or the comparison half way down would prove nothing.
    const float start = peaks.MaxOf(from, from + 5);
    EXPECT_GT(start, 0.1f);
    // Half-way through the fade the music is quieter than at the start, but still sounds.
    const float half = peaks.MaxOf(from + p.size() * 500 / 1400, from + p.size() * 550 / 1400);
    EXPECT_LT(half, start * 0.9f);
    EXPECT_GT(half, 0.01f);
    EXPECT_LT(peaks.MaxOf(peaks.Peaks.size() - 10, peaks.Peaks.size()), 0.001f);
    // The track that stopped was row 0, so the row after it is 1.
    EXPECT_EQ(Frame->Selected, std::set<int>({1}));

    // A double-click: silence at once, the selection kept.
    Play(0);
    Advance(500);
    Frame->Selected.clear();
    from = peaks.Peaks.size();
    // Just the double-click event is sent, without the press and release that precede it on a
    // desktop, so the cut cannot be mistaken for the effect of a first click.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(Form->SpeedButton4, &dbl);
    Advance(300);
    // The ten peaks right after the event are left out, as the cut may take hold a moment after
    // it. With the one-second stop fade still set, a fade would be plainly heard over the 300 ms
    // that follow.
    EXPECT_LT(peaks.MaxOf(from + 10, peaks.Peaks.size()), 0.001f);
    EXPECT_TRUE(Frame->Selected.empty());
    BASS_ChannelRemoveDSP(::Audio->MainMixer(), 0);
}

// Playback starts before the login, because the user without the right could not start it. The
// refusals are then counted against a track that is really playing.
TEST_F(Transport, RefusedPressesChangeNeitherPlaybackNorLog)
{
    MakeTab();
    Play(0);
    Advance(300);
    LoginWithoutPlayback();
    Log.Lines.clear();
    Boxes.clear();
    // The third button is checkable, and Qt flips such a button before its click handler runs. The
    // refusal therefore has to put it back up as well as leave playback alone.
    for (QToolButton *b : {Form->SpeedButton2, Form->SpeedButton3, Form->SpeedButton4, Form->SpeedButton8,
                           Form->btPrevTrack}) {
        SCOPED_TRACE(b->objectName().toStdString());
        b->click();
        Advance(100);
        EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
        EXPECT_EQ(Pl.CurrentTrackIndex(), 0);
        EXPECT_FALSE(Form->SpeedButton3->isChecked());
    }
    // One box for each of the five buttons.
    EXPECT_EQ(Boxes.size(), 5);
    EXPECT_TRUE(LinesWith(QStringLiteral("track")).isEmpty()) << Log.Lines.join(u'\n').toStdString();

    // Allowed again: "Next track" is logged and the next track plays.
    UAC::ReadUsers(); // nobody logged in: everything allowed
    Form->SpeedButton8->click();
    Advance(2000);
    EXPECT_EQ(LinesWith(QStringLiteral("Next track")).size(), 1);
    EXPECT_EQ(Pl.CurrentTrackIndex(), 1);
}

// ---- playback options ------------------------------------------------------------------------

TEST_F(Transport, OptionClicksSetTheOptionsAndLogOneLineEach)
{
    // The on and off words come from the window itself, so the expected log lines hold in whatever
    // language it speaks.
    const QString on = TForm1::OnOffText(true), off = TForm1::OnOffText(false);
    TPlaybackOptions &o = MainPlayback->Options();
    Log.Lines.clear();
    Form->btRepeat->click();
    EXPECT_TRUE(o.RepeatTrack());
    Form->btBreak->click(); // Repeat goes up without a line of its own
    EXPECT_FALSE(Form->btRepeat->isChecked());
    EXPECT_TRUE(Form->btBreak->isChecked());
    EXPECT_FALSE(o.RepeatTrack());
    EXPECT_TRUE(o.Break());
    // The whole log is compared, not just searched: two clicks give two lines, and the Repeat that
    // Stop after playing track released left none.
    EXPECT_EQ(Log.Lines, QStringList({QStringLiteral("3 Repeat: ") + on,
                                      QStringLiteral("3 Stop after playing track: ") + on}));

    Form->btShuffle->click();
    Form->btRepeatList->click();
    EXPECT_FALSE(Form->btShuffle->isChecked());
    EXPECT_FALSE(o.Shuffle());
    EXPECT_TRUE(o.RepeatList());
    // The exclusion applies the buttons again even when the other button was up already.
    o.SetOptions(true, true, false, false);
    // The handler is called directly, as a real click would first flip the repeat list button and
    // change the state being tested.
    Form->btShuffleClick(Form->btRepeatList);
    EXPECT_FALSE(o.RepeatTrack());
    EXPECT_FALSE(o.Shuffle());
    EXPECT_TRUE(o.RepeatList());
    EXPECT_TRUE(o.Break());
    Form->btBreak->click();
    EXPECT_EQ(Log.Lines.last(), QStringLiteral("3 Stop after playing track: ") + off);
}

// First the button alone, then with the menu item that ties it to the scheduler's manual mode. The
// scheduler's state is shared by the program, so it is put into a known state first.
TEST_F(Transport, BreakDrivesManualWhenSynchronisedAndOneTrackShowsOne)
{
    vc::SchedulerState().SetManual(false);
    Form->btBreak->click();
    EXPECT_FALSE(vc::SchedulerState().Manual()); // not synchronised
    // Releases the button again, so that the next press after synchronising switches it on and not
    // off.
    Form->btBreak->click();
    Form->miSyncManualBreak->trigger();
    ASSERT_TRUE(Profile()->SyncManualWithBreak);
    Form->btBreak->click();
    EXPECT_TRUE(vc::SchedulerState().Manual());
    Form->btBreak->click();
    EXPECT_FALSE(vc::SchedulerState().Manual());

    ASSERT_TRUE(Form->brOneTrack->isChecked());
    Form->brOneTrack->trigger();
    EXPECT_FALSE(Profile()->Break1);
    EXPECT_EQ(Form->btBreak->text(), QString());
    Form->brOneTrack->trigger();
    EXPECT_TRUE(Profile()->Break1);
    EXPECT_EQ(Form->btBreak->text(), QStringLiteral("1"));
    Form->miDisableRptOnNext->trigger();
    // Compared with the item's own tick and not with a fixed value, so the check holds whichever
    // way the profile starts.
    EXPECT_EQ(Profile()->DisableRptOnNext, Form->miDisableRptOnNext->isChecked());
}

// "Stop after playing track" had no caption and no picture; "AutoAmp:" and "Gap killer:" had
// their values in another row.
TEST_F(Transport, EveryButtonShowsWhatItIsAndEachValueStandsBesideItsCaption)
{
    for (QToolButton *b : {Form->SpeedButton2, Form->SpeedButton3, Form->SpeedButton4, Form->SpeedButton8,
                           Form->btPrevTrack, Form->btRepeat, Form->btBreak, Form->btShuffle, Form->btRepeatList}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_FALSE(b->icon().pixmap(16).isNull());
        EXPECT_FALSE(b->toolTip().isEmpty());
    }
    // setChecked does not send the signal a user's choice sends, so the handler is called by hand
    // to bring the button's text up to date.
    Form->brOneTrack->setChecked(false);
    Form->brOneTrackClick();
    EXPECT_TRUE(Form->btBreak->text().isEmpty());
    EXPECT_GT(Form->btBreak->sizeHint().width(), 8); // a picture, not an empty frame

    const struct
    {
        QWidget *Caption, *Value;
    } pairs[] = {{Form->btnAutoAmp, Form->Label14}, {Form->btnGapKiller, Form->Label10}};
    // The row is the layout that holds the caption directly; indexOf gives -1 for a layout that
    // does not. The value has to be the very next item of that row, so a spacer between them would
    // fail as well.
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.Caption->objectName().toStdString());
        QBoxLayout *row = nullptr;
        for (QBoxLayout *l : Form->findChildren<QBoxLayout *>())
            if (l->indexOf(p.Caption) >= 0)
                row = l;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->indexOf(p.Value), row->indexOf(p.Caption) + 1);
    }
}

// Both fields are emptied before each pass, so a text found afterwards was written by this call.
// In reader mode the label must be hidden and also stay empty, otherwise a reader could find the
// totals twice.
TEST_F(Transport, TotalsGoToTheLabelOrOnlyToTheReadOnlyEdit)
{
    for (bool reader : {false, true}) {
        SystemIni()->ScreenReaderMode = reader;
        Form->lbTracks->setText(QString());
        Form->edPlaylistStats->setText(QString());
        Form->PlaylistStatsUpdated(QStringLiteral("3 tracks"));
        EXPECT_EQ(Form->lbTracks->isHidden(), reader);
        EXPECT_EQ(Form->lbTracks->text(), reader ? QString() : QStringLiteral("3 tracks"));
        EXPECT_EQ(Form->edPlaylistStats->text(), reader ? QStringLiteral("3 tracks") : QString());
    }
    SystemIni()->ScreenReaderMode = false;
    // Empty totals hide the label in normal mode too.
    Form->PlaylistStatsUpdated(QString());
    EXPECT_TRUE(Form->lbTracks->isHidden());
}

// ---- volume ----------------------------------------------------------------------------------

// ---- as a screen reader hears and works them ---------------------------------------------------

// A reader's toggle and press act as a click: Pause ticked through the reader pauses, and
// the options set their playback option and log their line.
TEST_F(Transport, CheckableButtonsActThroughTheirAccessibleActions)
{
    MakeTab();
    Play(0);
    Advance(500);
    // Presses a button the way assistive software does, through its accessible action. An
    // assertion that fails here leaves the lambda, not the test, so the checks after each call are
    // what show the effect.
    const auto act = [](QWidget *AButton, const QString &AAction) {
        QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(AButton);
        ASSERT_NE(acc, nullptr);
        ASSERT_NE(acc->actionInterface(), nullptr);
        ASSERT_TRUE(acc->actionInterface()->actionNames().contains(AAction));
        acc->actionInterface()->doAction(AAction);
    };
    act(Form->SpeedButton3, QAccessibleActionInterface::toggleAction());
    Advance(300);
    EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPause);
    EXPECT_TRUE(Form->SpeedButton3->isChecked());
    // The reader is told the same state the button shows.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(Form->SpeedButton3)->state().checked);
    act(Form->SpeedButton2, QAccessibleActionInterface::pressAction());
    Advance(100);
    EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);

    TPlaybackOptions &o = MainPlayback->Options();
    Log.Lines.clear();
    act(Form->btShuffle, QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(o.Shuffle());
    act(Form->btRepeatList, QAccessibleActionInterface::toggleAction()); // excludes Shuffle
    EXPECT_FALSE(Form->btShuffle->isChecked());
    EXPECT_TRUE(o.RepeatList());
    act(Form->btBreak, QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(o.Break());
    // One line although the press came through the accessible interface: the action runs the click
    // handler once.
    EXPECT_EQ(LinesWith(QStringLiteral("Stop after playing track")).size(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Form->btBreak)->text(QAccessible::Name),
              QStringLiteral("Stop after playing track"));
}

// In screen-reader mode the totals field is set only when its text changes (every 0.3 s
// it was set again and a reader re-read it), takes no room of the transport buttons, and
// the playing time left stays shown.
TEST_F(Transport, ScreenReaderTotalsKeepTheirPlaceAndTheTimeLeftStays)
{
    SystemIni()->ScreenReaderMode = true;
    Form->edPlaylistStats->show();
    // A real size and a shown, exposed window are needed here, since the positions compared below
    // are set by the layout.
    Form->resize(1024, 700);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
    Form->PlaylistStatsUpdated(QStringLiteral("3 tracks, 00:24"));
    // Setting a line edit's text moves its cursor to the end. A cursor still at 4 after the
    // second, equal update shows that the text was not set again.
    Form->edPlaylistStats->setCursorPosition(4);
    Form->PlaylistStatsUpdated(QStringLiteral("3 tracks, 00:24"));
    EXPECT_EQ(Form->edPlaylistStats->cursorPosition(), 4);
    QCoreApplication::processEvents();
    // The field and the controls may have different parents, so the rectangles are compared in the
    // window's coordinates.
    const QRect field(Form->edPlaylistStats->mapTo(Form, QPoint()), Form->edPlaylistStats->size());
    for (QWidget *w : std::initializer_list<QWidget *>{Form->SpeedButton2, Form->SpeedButton3, Form->btShuffle,
                                                        Form->btRepeatList, Form->Label29}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect r(w->mapTo(Form, QPoint()), w->size());
        EXPECT_FALSE(r.intersects(field));
    }
    // Wide enough to show the whole text at the field's own font.
    EXPECT_GT(Form->edPlaylistStats->width(), QFontMetrics(Form->edPlaylistStats->font()).horizontalAdvance(
                                                  Form->edPlaylistStats->text()));
    Form->Label29->show();
    // The panel's resize handler decides what fits. It must leave the time shown in reader mode.
    Form->SuPanel1Resize();
    EXPECT_FALSE(Form->Label29->isHidden());
    SystemIni()->ScreenReaderMode = false;
}

// The on-air bars read their caption before the title.
TEST_F(Transport, OnAirBarsAreReadWithTheirCaptions)
{
    const struct
    {
        vc::TNowPlayingBar *Bar;
        QString Text;
    } bars[] = {{Form->lbLastPlayed, QStringLiteral("Last track A - B. ")},
                {Form->NPBar, QStringLiteral("Now playing A - B. ")},
                {Form->lNextTrack, QStringLiteral("Coming up next A - B. ")}};
    for (const auto &b : bars) {
        SCOPED_TRACE(b.Text.toStdString());
        // The same title goes to the three bars, so the caption is what tells them apart. It comes
        // first in the accessible name and also in the text interface, which some readers use in
        // place of the name.
        b.Bar->SetTitle(QStringLiteral("A - B"));
        QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(b.Bar);
        EXPECT_EQ(acc->role(), QAccessible::StaticText);
        EXPECT_EQ(acc->text(QAccessible::Name), b.Text);
        ASSERT_NE(acc->textInterface(), nullptr);
        EXPECT_EQ(acc->textInterface()->text(0, acc->textInterface()->characterCount()), b.Text);
    }
    // The master volume is a slider of 0 .. 999 a reader reads and moves.
    QAccessibleInterface *vol = QAccessible::queryAccessibleInterface(Form->tbVol);
    EXPECT_EQ(vol->role(), QAccessible::Slider);
    ASSERT_NE(vol->valueInterface(), nullptr);
    EXPECT_EQ(vol->valueInterface()->maximumValue().toInt(), 999);
    // Moves the slider through the accessible value and reads it back both ways, so neither side
    // can keep a value of its own.
    vol->valueInterface()->setCurrentValue(500);
    EXPECT_EQ(Form->tbVol->Position(), 500);
    EXPECT_EQ(vol->valueInterface()->currentValue().toInt(), 500);
    EXPECT_FALSE(vol->text(QAccessible::Name).isEmpty());
}

// Every control of the main window the Tab key reaches has a name and a role, and painted
// ones their text or value.
TEST_F(Transport, EveryFocusableControlOfTheMainWindowIsNamedAndReadable)
{
    // The helper walks the window and returns a list of findings. The counts are printed whatever
    // the outcome, while the single expectation lists the offending controls when there are some.
    const std::vector<vctest::TAccFinding> f = vctest::AccessibilityFindings(Form);
    std::cout << "main window: " << vctest::CountFindings(f, QStringLiteral("no name")) << " unnamed, "
              << vctest::CountFindings(f, QStringLiteral("neither")) << " unreadable, "
              << vctest::CountFindings(f, QStringLiteral("generic")) << " generic" << std::endl;
    EXPECT_TRUE(f.empty()) << vctest::FindingLines(f).join(QLatin1Char('\n')).toStdString();
}

// The volume controls over real outputs: the main, monitor and pre-listen slots on private
// ALSA null devices, the rest on the no-sound device, so the monitor button follows the
// real device rule.
class Volume : public Transport
{
protected:
    // The null device has to be known before the sound library starts, which is why it is defined
    // in a global and just checked here. The window then has to be told about the new devices, as
    // the slots change after its start-up.
    void SetUp() override
    {
        ASSERT_TRUE(GNullDevice);
        Transport::SetUp();
        // UseSlot's assertions return from UseSlot alone; the wrapper makes a failed slot end the
        // set-up too.
        for (int i : {0, 1, 2})
            ASSERT_NO_FATAL_FAILURE(UseSlot(i, true));
        Form->UpdateDeviceControls();
    }
    // The window goes first, so it does not see its outputs change under it.
    void TearDown() override
    {
        Transport::TearDown();
        playouttest::UseNoSoundOutputs(); // later tests find the slots as they were
    }
    // Slot AIndex on the null device (AOnDevice) or on the no-sound device, opened anew.
    void UseSlot(int AIndex, bool AOnDevice)
    {
        // Writes the configuration and opens the slot again, because the engine takes the device
        // from the settings when it opens. The result is checked both ways: a real device must
        // have a stream handle, the no-sound device must have none.
        TOutputDevice *d = SystemIni()->OutputDevice->Items(AIndex);
        d->Method = 0;
        d->DeviceID = AOnDevice ? QStringLiteral("vcnull") : TSoundDevice::DecodeDeviceID;
        d->DeviceName2 = AOnDevice ? d->DeviceID : QString();
        ::Audio->InitMainOutputs(AIndex);
        const TSplitter s = ::Audio->Outputs()[size_t(AIndex)];
        if (AOnDevice) {
            ASSERT_EQ(s.InitResult, 0u) << "slot " << AIndex;
            ASSERT_NE(s.Handle, 0u) << "slot " << AIndex;
        } else {
            ASSERT_EQ(s.Handle, 0u) << "slot " << AIndex;
        }
    }
    // What an open slot's device stream plays at, 0..100; -1 for a slot without a device.
    static int DeviceVolume(int AIndex)
    {
        // Asks the sound library and not the engine's record, so a volume that was stored but not
        // sent on is found. The library works with 0 to 1 as a float, hence the rounding. A failed
        // query gives -1 as well.
        const uint32_t h = ::Audio->Outputs()[size_t(AIndex)].Handle;
        float v = -1;
        if (!h || !BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &v))
            return -1;
        return int(std::lround(v * 100));
    }
    // Every open slot's device plays at the volume the engine keeps for it.
    static void ExpectDevicesFollow()
    {
        // Slots without a device are passed over: DeviceVolume would give -1 for them whatever
        // volume is kept.
        for (int i = 0; i < int(::Audio->Outputs().size()); ++i)
            if (::Audio->Outputs()[size_t(i)].Handle) {
                EXPECT_EQ(DeviceVolume(i), ::Audio->Outputs()[size_t(i)].Volume) << "slot " << i;
            }
    }
};

// Runs the five positions against four mutes and switches, for a monitor with and without a
// device: 160 combinations. Each one sets the full state itself, so none depends on the one
// before.
TEST_F(Volume, SliderVolumeReachesEveryOutputUnderTheMutes)
{
    const int nSlots = int(::Audio->Outputs().size());
    ASSERT_GE(nSlots, 3);
    for (bool monitorDevice : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(UseSlot(1, monitorDevice));
        Form->UpdateDeviceControls();
        ASSERT_EQ(Form->btMute->isHidden(), !monitorDevice); // the no-sound device hides it
        // Chosen at the edges of the rounding in (pos + 1) / 10: 0 and 8 give 0, 9 gives 1, 35
        // gives 3 and 999 gives 100.
        for (int pos : {0, 8, 9, 35, 999})
            for (bool globalMute : {false, true})
                for (bool prelistenMonitor : {false, true})
                    for (bool mainOnly : {false, true})
                        for (bool muteDown : {false, true}) {
                            SCOPED_TRACE(testing::Message() << pos << " monitor device " << monitorDevice << " global "
                                                            << globalMute << " pmon " << prelistenMonitor
                                                            << " mainOnly " << mainOnly << " btMute " << muteDown);
                            Form->FMuting = globalMute;
                            // This switch can just be toggled, so it is read first and turned only
                            // when it differs.
                            if (Form->GetPrelistenMuteMonitor() != prelistenMonitor)
                                Form->TogglePrelistenMuteMonitor();
                            PlayerIni()->VolumeSliderMainOnly = mainOnly;
                            Form->btMute->setChecked(muteDown);
                            ::Audio->SetVolume(1, 77); // what a muted monitor keeps
                            Form->tbVol->SetPosition(pos);
                            // The position stays the same through sixteen combinations while the
                            // mutes change, so the handler is called by hand and does not rely on
                            // a change notice.
                            Form->tbVolPosChange();
                            const int v = globalMute ? 0 : (pos + 1) / 10;
                            for (int i = 0; i < nSlots; ++i)
                                if (i != 1) {
                                    EXPECT_EQ(Slot(i), v) << "slot " << i;
                                }
                            // A hidden button mutes nothing.
                            const bool down = monitorDevice && muteDown;
                            // With the slider on the main output alone the monitor plays at 100,
                            // or 0 while its button is down, and the global mute does not reach
                            // it. Otherwise a muted monitor is left as it was, at 77, and an
                            // unmuted one follows the slider. For position 35 without mutes that
                            // is 3, under the global mute 0. None of the five positions gives 77,
                            // so a kept volume cannot be confused with a set one.
                            const int monitor = mainOnly ? (down ? 0 : 100) : (down || prelistenMonitor) ? 77 : v;
                            EXPECT_EQ(Slot(1), monitor);
                            ExpectDevicesFollow();
                            EXPECT_EQ(Form->StatusPanels[0]->PanelText(), QStringLiteral("Volume: %1").arg(v));
                        }
    }
    // Back to no mute and the default reach of the slider, for the clicks that follow and for
    // later tests that share the player settings.
    Form->FMuting = false;
    if (Form->GetPrelistenMuteMonitor())
        Form->TogglePrelistenMuteMonitor();
    PlayerIni()->VolumeSliderMainOnly = false;

    // The loudspeaker (a click on it) and the pre-listen mute of the main output.
    Form->tbVol->SetPosition(500);
    Form->imgVolume->adjustSize(); // the window is never laid out here
    const auto clickSpeaker = [this] {
        // A press and a release, as a real click sends them; on the release the set of held
        // buttons is already empty.
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(Form->imgVolume, &e);
        }
    };
    clickSpeaker();
    EXPECT_TRUE(Form->FMuting);
    EXPECT_EQ(Slot(0), 0);
    EXPECT_EQ(Slot(2), 0);
    // The picture has to follow the mute: number 4 while muted, 3 again at volume 50.
    EXPECT_EQ(Form->imgVolume->property("ImageIndex").toInt(), 4);
    clickSpeaker();
    EXPECT_FALSE(Form->FMuting);
    EXPECT_EQ(Slot(0), 50);
    EXPECT_EQ(Form->imgVolume->property("ImageIndex").toInt(), 3);
    Form->ToggleMute();
    EXPECT_EQ(Slot(0), 0);
    Form->ToggleMute();
    EXPECT_EQ(Slot(0), 50);
    // This mute silences the main output through its own switch, so releasing it brings back the
    // slider's volume and not a stored one.
    Form->TogglePrelistenMute();
    EXPECT_TRUE(Form->IsMainMuted());
    EXPECT_EQ(Slot(0), 0);
    Form->TogglePrelistenMute();
    EXPECT_EQ(Slot(0), 50);
    ExpectDevicesFollow();
}

// A press silences the monitor in the engine and on the device, and the release takes the volume
// from the slider: position 35 gives 3. The device is asked each time, as the kept value alone
// would not show it.
TEST_F(Volume, MonitorButtonUsesTheSliderVolumeAndIsRestoredOnRefusal)
{
    ASSERT_FALSE(Form->btMute->isHidden()); // a real monitor device shows it
    Form->btMute->setChecked(false);
    Form->tbVol->SetPosition(35);
    Form->btMute->click();
    EXPECT_TRUE(Profile()->MutePressed);
    EXPECT_EQ(Slot(1), 0);
    EXPECT_EQ(DeviceVolume(1), 0);
    Form->btMute->click(); // released: the slider's volume, 3 as everywhere else
    EXPECT_FALSE(Profile()->MutePressed);
    EXPECT_EQ(Slot(1), 3);
    EXPECT_EQ(DeviceVolume(1), 3);

    LoginWithoutPlayback();
    Boxes.clear();
    // The button has already flipped when the handler asks for the right, so a refusal must raise
    // it again and leave profile and volume untouched. The user is told once.
    Form->btMute->click();
    EXPECT_FALSE(Form->btMute->isChecked());
    EXPECT_FALSE(Profile()->MutePressed);
    EXPECT_EQ(Slot(1), 3);
    EXPECT_EQ(Boxes.size(), 1);
}

// Pressed comes first and released second, so the second pass also shows that the start-up lifts a
// mute left from the first. The main output stays at 60 in both.
TEST_F(Volume, TheStartUpRestoresTheMonitorButtonFromTheProfile)
{
    Form->tbVol->SetPosition(600);
    for (bool pressed : {true, false}) {
        SCOPED_TRACE(pressed);
        Profile()->MutePressed = pressed;
        Form->StartTransport();
        EXPECT_EQ(Form->btMute->isChecked(), pressed);
        EXPECT_EQ(Slot(1), pressed ? 0 : 60);
        EXPECT_EQ(DeviceVolume(1), Slot(1));
        EXPECT_EQ(Slot(0), 60);
    }
}

TEST_F(Volume, MonitorButtonShownOnlyForARealMonitorDevice)
{
    const struct
    {
        const char *Name;
        int Method; // -1: switched off
        bool OnDevice;
        bool Shown;
    } cases[] = {{"null device", 0, true, true}, {"no-sound device", 0, false, false}, {"switched off", -1, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(UseSlot(1, c.OnDevice));
        // UseSlot can set up just the first two cases. Switched off is made from the no-sound case
        // by changing the method and opening the slot once more.
        if (c.Method == -1) {
            SystemIni()->OutputDevice->Items(1)->Method = -1;
            ::Audio->InitMainOutputs(1);
            EXPECT_EQ(::Audio->Outputs()[1].Handle, 0u);
        }
        Form->UpdateDeviceControls();
        EXPECT_EQ(!Form->btMute->isHidden(), c.Shown);
        EXPECT_EQ(!Form->tbSettingsSep->isHidden(), c.Shown);
        // Hides the button directly, past the device rule. The separator must follow the button's
        // visibility itself, or it would be left standing alone.
        Form->btMute->hide(); // any path that hides the button takes the separator along
        EXPECT_TRUE(Form->tbSettingsSep->isHidden());
    }
}

TEST_F(Transport, LineInputsOfferTheirItem)
{
    // Inputs 1 to 3 (line inputs) offer "Add line input..."; the microphone's input 0 does not.
    const struct
    {
        int Methods[4];
        bool Offered;
    } cases[] = {{{-1, -1, -1, -1}, false}, {{0, -1, -1, -1}, false}, {{-1, 0, -1, -1}, true},
                 {{-1, -1, -1, 2}, true},   {{0, 1, 1, 1}, true}};
    TInputDevicesList *inputs = SystemIni()->Inputs;
    ASSERT_GE(inputs->Count(), 4);
    int kept[4];
    // The inputs are shared settings, so their methods are kept and put back. The loop uses
    // expectations and not assertions, so a failure inside it still reaches the restoring loop.
    for (int i = 0; i < 4; ++i)
        kept[i] = inputs->Items(i)->Method;
    for (const auto &c : cases) {
        for (int i = 0; i < 4; ++i)
            inputs->Items(i)->Method = c.Methods[i];
        // The menu item is brought up to date here, not when the settings change.
        Form->UpdateDeviceControls();
        EXPECT_EQ(Form->N65->isVisible(), c.Offered) << c.Methods[0] << c.Methods[1] << c.Methods[2] << c.Methods[3];
    }
    for (int i = 0; i < 4; ++i)
        inputs->Items(i)->Method = kept[i];
    EXPECT_EQ(Form->N65->text(), QStringLiteral("Add line input..."));
}

// The button opens the options dialog at its page under the settings right alone.
TEST_F(Transport, GapKillerOpensTheSettingsWindowUnderTheSettingsRightAlone)
{
    EXPECT_EQ(Form->btnGapKiller->text(), QStringLiteral("Gap killer:"));
    EXPECT_TRUE(Form->btnGapKiller->isEnabled());
    // This user lacks playback but still has the settings right, and that is enough: the dialog
    // opens and no box appears.
    LoginWithoutPlayback();
    Boxes.clear();
    EXPECT_EQ(mainwindowtest::ModalsOpened([&] { Form->btnGapKiller->click(); }),
              QStringList{QStringLiteral("Settings: Playback - Miscellaneous")});
    EXPECT_TRUE(Boxes.isEmpty());
    // The same user without the settings right: no dialog, one refusal.
    LoginWithoutPlayback(TUACPerms(1) << ucSettings);
    Boxes.clear();
    EXPECT_EQ(mainwindowtest::ModalsOpened([&] { Form->btnGapKiller->click(); }), QStringList());
    EXPECT_EQ(Boxes.size(), 1);
}

TEST_F(Transport, TransportHintsComeFromTheLanguageFile)
{
    const QString lang = Dir.filePath(QStringLiteral("lang.ini"));
    QFile f(lang);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is written as UTF-8 bytes. The string is split after \xbc because the c that
    // follows is a hex digit too and would be read as part of the escape. The third and the eighth
    // speed button are left out on purpose, to show that a missing key keeps the built-in hint.
    f.write("[Form1.Hints]\nSpeedButton2=Abspielen\nSpeedButton4=Halt\nbtPrevTrack=Voriger Titel\n"
            "btShuffle=Zufall\nbtMute=Abh\xc3\xb6ren stumm\n"
            "[Form1.Captions]\nbtnGapKiller=L\xc3\xbc""ckenkiller:\n");
    // Closed before it is read, so the buffered text is in the file.
    f.close();
    vc::TranslateMainWindow(Form, lang);
    const struct
    {
        QToolButton *B;
        const char *Hint;
    } cases[] = {{Form->SpeedButton2, "Abspielen"}, {Form->SpeedButton3, "Pause"},
                 {Form->SpeedButton4, "Halt"},      {Form->SpeedButton8, "Next track"},
                 {Form->btPrevTrack, "Voriger Titel"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.B->objectName().toStdString());
        EXPECT_EQ(c.B->toolTip(), QString::fromUtf8(c.Hint));
        EXPECT_EQ(c.B->text(), QString::fromUtf8(c.Hint)); // the button reads its hint
    }
    EXPECT_EQ(Form->btMute->toolTip(), QStringLiteral("Abh\u00f6ren stumm"));
    EXPECT_EQ(Form->btnGapKiller->text(), QStringLiteral("L\u00fcckenkiller:"));
    // The option's log line speaks the translated hint.
    Log.Lines.clear();
    // The clicked option builds its line from the button's current hint, so a translation has to
    // reach the log without a separate entry.
    Form->btShuffle->click();
    ASSERT_EQ(Log.Lines.size(), 1);
    EXPECT_TRUE(Log.Lines[0].contains(QStringLiteral("Zufall: "))) << Log.Lines[0].toStdString();
}

TEST_F(Transport, AVolumeRampMovesTheSliderUntilTheUserMovesIt)
{
    MakeTab();
    Play(0);
    Form->tbVol->SetPosition(0);
    // 500 steps in 5000 ms from 0, that is 100 a second: about 100 after the first second and 200
    // after the next. The 15 on either side allows for the coarse steps of the ramp.
    Form->SlideMainVol(500, 5000);
    Advance(1000);
    const int after1s = Form->tbVol->Position();
    EXPECT_NEAR(after1s, 100, 15);
    // The ramp goes through the same rule as a drag, so the output follows each step and does not
    // wait for the end.
    EXPECT_EQ(Slot(0), (after1s + 1) / 10);
    Advance(1000);
    EXPECT_NEAR(Form->tbVol->Position(), 200, 15);
    EXPECT_TRUE(MainPlayback->VolSliderCustom()->Active());
    // Moving the slider must end the ramp. If it went on, the next step would pull the volume back
    // to the ramp's own course, which the last second of the test would show.
    Form->tbVol->SetPosition(700); // the user's move
    EXPECT_FALSE(MainPlayback->VolSliderCustom()->Active());
    Advance(1000);
    EXPECT_EQ(Form->tbVol->Position(), 700);
}

TEST_F(Transport, ValueHintWhileDraggingOnlyWithThePlaybackRight)
{
    Form->tbVol->SetPosition(355);
    // The mouse handlers are called directly, so the position under the hint is exactly the one
    // set here.
    Form->tbVolMouseDown();
    EXPECT_FALSE(Form->pnVolHint->isHidden());
    Form->tbVolMouseMove(10);
    EXPECT_EQ(Form->pnVolHint->text(), QStringLiteral("36")); // 35.5 to the even neighbour
    Form->tbVol->SetPosition(345);
    Form->tbVolMouseMove(10);
    EXPECT_EQ(Form->pnVolHint->text(), QStringLiteral("34"));
    Form->tbVolMouseUp();
    EXPECT_TRUE(Form->pnVolHint->isHidden());
    LoginWithoutPlayback();
    Boxes.clear();
    Form->tbVolMouseDown();
    EXPECT_TRUE(Form->pnVolHint->isHidden());
    EXPECT_TRUE(Boxes.isEmpty()); // asked quietly
}

// ---- gain and meters -------------------------------------------------------------------------

TEST_F(Transport, GainReachesThePlaybackAndItsLabelShowsTheMicAttenuation)
{
    MakeTab();
    Play(0);
    // Gain set on the slider has to reach the playback and the preamp of the track already
    // playing, not just the next one that starts.
    Form->Gain->SetPosition(-6);
    EXPECT_EQ(MainPlayback->StreamGain(), -6);
    ASSERT_NE(MainPlayback->MainStream(), nullptr);
    EXPECT_EQ(MainPlayback->MainStream()->Preamp()->Gain(), -6);
    EXPECT_EQ(Form->lbcmgain->text(), QStringLiteral("-6 dB"));
    // At -31 the label reads as silence, while the value itself is kept and can be read back.
    Form->SetGain(-31);
    EXPECT_EQ(Form->lbcmgain->text(), QStringLiteral("-Inf dB"));
    EXPECT_EQ(Form->GetGain(), -31);
    Form->GainMouseRight();
    EXPECT_EQ(Form->lbcmgain->text(), QStringLiteral("0 dB"));

    const struct
    {
        int Gain, Att;
        const char *Text;
        // Red marks that the microphone is lowering the music.
        bool Red;
    } cases[] = {{0, -15, "-15 dB", true}, {-20, -15, "-Inf dB", true}, {-5, 0, "-5 dB", false}};
    // The label shows gain and attenuation added up: 0 and -15 give -15 dB, -20 and -15 give -35,
    // which is shown as -Inf, and -5 with no attenuation stays -5 dB in the normal colour.
    for (const auto &c : cases) {
        Form->Gain->SetPosition(c.Gain);
        MainPlayback->SetStreamMicAtt(c.Att);
        // The label follows the attenuation on the window's timer, so a tick is made by hand.
        Form->tmrSlidersTimer();
        EXPECT_EQ(Form->lbcmgain->text(), QLatin1String(c.Text));
        EXPECT_EQ(Form->lbcmgain->styleSheet().contains(QStringLiteral("red")), c.Red);
    }
    // The attenuation belongs to the playback, so it is returned to zero for what comes after.
    MainPlayback->SetStreamMicAtt(0);
}

TEST_F(Transport, MeterMenuScaleTypeAndSource)
{
    Form->N3dB1->trigger();
    EXPECT_TRUE(Form->N3dB1->isChecked());
    EXPECT_FALSE(Form->N0dB1->isChecked());
    EXPECT_EQ(Profile()->LevelMeterMax, 3);
    // A value the menu would not write. If choosing the ticked item again ran the handler, it
    // would be back at 3.
    Profile()->LevelMeterMax = 42;
    Form->N3dB1->trigger(); // already chosen: nothing happens
    EXPECT_TRUE(Form->N3dB1->isChecked());
    EXPECT_EQ(Profile()->LevelMeterMax, 42);

    Form->RMS1->trigger();
    EXPECT_TRUE(Profile()->LevelMeterRMS);
    EXPECT_FALSE(Form->Peak1->isChecked());

    // With the meter's timer stopped first, a timer found afterwards was started by the choice of
    // source.
    vc::StopVisUpdate();
    Form->Input12->trigger();
    EXPECT_EQ(PlayerIni()->VisSource, TNPVisSource::vsInput2);
    EXPECT_TRUE(Form->Input12->isChecked());
    EXPECT_NE(vc::VisTimer(), nullptr);
    Form->AudioMix1->trigger();
    EXPECT_EQ(PlayerIni()->VisSource, TNPVisSource::vsAudioMix);
}

// ---- microphone ------------------------------------------------------------------------------

class Mic : public Transport
{
protected:
    // The inputs and the ducking values are written before the window starts, so the window begins
    // with them. Input 0 is on and the others are off. Music goes down by 15 dB over 400 ms and
    // comes back over 400 ms, the numbers behind the ramp checks below.
    void SetUp() override
    {
        TSystemIni &sys = *SystemIni();
        sys.PadDevices();
        for (int i = 0; i < sys.Inputs->Count(); ++i) {
            TInputDevice *d = sys.Inputs->Items(i);
            d->Method = i == 0 ? 0 : -1;
            d->SetIsDefault();
            d->Stereo = true;
        }
        sys.MicSidechain = false;
        sys.MicMusicVol = -15;
        sys.MicMusicFade = 400;
        sys.MicMusicFadeOut = 400;
        Transport::SetUp();
        Form->UpdateMicButtonDisplay();
        // The engine may not have made input 0 by now, and the generated source can just be
        // attached to an existing one.
        if (!::Audio->GetMic(0))
            ::Audio->InitMic(0, 0);
        ASSERT_NE(::Audio->GetMic(0), nullptr);
        // From here on the input delivers generated sound, and Source keeps a list of the channels
        // it made, which the tests count and check.
        TSuInputTestAccess::SetSource(::Audio->GetMic(0), &Source);
    }
    // The button goes up in the base class while the input is still configured; only after that is
    // the input switched off again.
    void TearDown() override
    {
        Transport::TearDown();
        SystemIni()->Inputs->Items(0)->Method = -1;
        SystemIni()->MicSidechain = false;
    }
    // Decibels by which the microphone lowers the music: 0 when off, negative while ducked.
    double Att() const { return MainPlayback->StreamMicAtt(); }
    // Input 0 on a capture device that cannot be opened.
    static void NoSuchInput()
    {
        // The method stays as it was, so the input still counts as configured and its button is
        // shown. Only opening it fails.
        SystemIni()->Inputs->Items(0)->DeviceID = QStringLiteral("no-such-input");
        SystemIni()->Inputs->Items(0)->DeviceName2 = QStringLiteral("No such input");
    }
    // A microphone that failed: both buttons up, one line why, nothing ducked or muted.
    void ExpectUpAndSaidWhy()
    {
        // The caller must have cleared the log and set the monitor to 80 beforehand, since the
        // line count and the last check rest on that.
        EXPECT_FALSE(Form->GetMicButtonState());
        EXPECT_FALSE(Form->MicBtn->isChecked());
        EXPECT_FALSE(Form->MicBtn2->isChecked());
        EXPECT_EQ(LinesWith(QStringLiteral("microphone could not be started")).size(), 1);
        // Longer than the 400 ms fade: a ramp started by mistake would be complete by now and not
        // just begun.
        Advance(450);
        EXPECT_EQ(Att(), 0);
        EXPECT_EQ(Slot(1), 80);
    }
    // Until every open of the input, given up or not, has come back to the window.
    static void Opened()
    {
        // A missing microphone object counts as nothing pending. The pump after the wait lets the
        // window act on the result, so a caller can check the buttons right away.
        ASSERT_TRUE(vctest::waitUntil([] { return !Microphone || Microphone->OpensPending() == 0; }, 20000));
        onairtest::Pump();
    }
    // The input opens only once Released is set: a device slow to open.
    void HoldTheOpen()
    {
        // Runs on the thread that opens the input, so it may sleep without stopping the window.
        // The 20 s limit lets it go on even when a test ends before setting Released.
        TMicrophone::SetOpenHook([this] {
            QElapsedTimer watchdog;
            watchdog.start();
            while (!Released.load() && watchdog.elapsed() < 20000)
                QThread::msleep(1);
        });
    }
    // The window's own timer ticks while the input is held.
    void TicksWhileHeld()
    {
        // Five timer ticks show that the event loop runs, and the open still pending afterwards
        // shows that they came during the wait and not after it.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(1);
        QElapsedTimer watchdog;
        watchdog.start();
        while (ticks < 5 && watchdog.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_GE(ticks, 5);
        EXPECT_EQ(Microphone->OpensPending(), 1);
    }
    static bool Alive(uint32_t AChan)
    {
        // The library answers for existing channels only, so a failed query means the channel has
        // been freed.
        BASS_CHANNELINFO info{};
        return BASS_ChannelGetInfo(AChan, &info);
    }
    TGeneratedSource Source;
    // Atomic because the test sets it while the opening thread reads it.
    std::atomic<bool> Released{false};
};

TEST_F(Mic, TheMusicDucksAndComesBackOnTheRamps)
{
    MakeTab();
    Play(0);
    ASSERT_FALSE(Form->MicBtn->isHidden());
    Form->MicBtn->click();
    Opened();
    EXPECT_TRUE(Form->GetMicButtonState());
    EXPECT_TRUE(Form->MicBtn2->isChecked());
    EXPECT_TRUE(Form->MicBtn->styleSheet().contains(QStringLiteral("red")));
    // The ramp starts once the input is open, and no audio has passed since, so nothing is lowered
    // yet.
    EXPECT_EQ(Att(), 0);
    Advance(200);
    // Half of the 400 ms fade gives half of -15 dB. Another 250 ms carry it past the end, so the
    // final value can be compared exactly.
    EXPECT_NEAR(Att(), -7.5, 1.5);
    // The preamp of the running track gets the same value, so the ducking is heard and not just
    // recorded.
    EXPECT_NEAR(MainPlayback->MainStream()->Preamp()->Mic(), Att(), 0.01);
    Advance(250);
    EXPECT_EQ(Att(), -15);
    Form->MicBtn2->click(); // the twin switches the same state
    EXPECT_FALSE(Form->GetMicButtonState());
    EXPECT_FALSE(Form->MicBtn->isChecked());
    Advance(200);
    EXPECT_NEAR(Att(), -7.5, 1.5);
    Advance(250);
    EXPECT_EQ(Att(), 0);

    // Off half-way down: back up from where the ramp stood.
    Form->MicBtn->click();
    Opened();
    Advance(200);
    const double reached = Att();
    EXPECT_NEAR(reached, -7.5, 1.5);
    Form->MicBtn->click();
    Advance(200);
    // The way back takes the full 400 ms from wherever it starts. From about -7.5 dB it is
    // therefore near half of that, -3.75, after 200 ms.
    EXPECT_NEAR(Att(), reached / 2, 1.5);
    Advance(250);
    EXPECT_EQ(Att(), 0);
}

TEST_F(Mic, SidechainNeitherDucksNorSkips)
{
    // With the side chain chosen, the ramp must stay out of it, and the skip after the microphone
    // goes off does not happen either, although the profile asks for it. The 500 ms is longer than
    // the fade, so a ramp would have shown.
    SystemIni()->MicSidechain = true;
    Profile()->NextTrackAfterMicOff = true;
    MakeTab();
    Play(0);
    Form->MicBtn->click();
    Opened();
    Advance(500);
    EXPECT_EQ(Att(), 0);
    Form->MicBtn->click();
    Advance(500);
    EXPECT_EQ(Pl.CurrentTrackIndex(), 0);
    EXPECT_TRUE(LinesWith(QStringLiteral("after mic off")).isEmpty());
}

TEST_F(Mic, NextTrackAfterMicOffWhenPlayingOrWithBreak)
{
    Profile()->NextTrackAfterMicOff = true;
    Profile()->NextTrackFadeOut = 0;
    MakeTab();
    Play(0);
    // Stopped, with the microphone tested twice: the Break button alone decides whether switching
    // it off starts a track.
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    Pump();
    // Stopped, Break off: nothing skips.
    Form->MicBtn->click();
    Opened();
    Form->MicBtn->click();
    Advance(300);
    EXPECT_NE(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    EXPECT_TRUE(LinesWith(QStringLiteral("Next track after mic off")).isEmpty());
    // Stopped, Break on: the next track plays.
    Form->btBreak->click();
    Form->MicBtn->click();
    Opened();
    Form->MicBtn->click();
    Advance(300);
    EXPECT_EQ(LinesWith(QStringLiteral("Next track after mic off")).size(), 1);
    EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
}

TEST_F(Mic, SetMicButtonStateRestartsAndPushToTalkHoldsIt)
{
    MakeTab();
    Play(0);
    Form->SetMicButtonState(true);
    Opened();
    Advance(450);
    ASSERT_EQ(Att(), -15);
    // The number of channels made so far. A higher one after the second call proves that the input
    // was really opened again and not just left on.
    const size_t opened = Source.Made.size();
    SystemIni()->MicMusicVol = -20;
    Form->SetMicButtonState(true); // on again: restarted, the ramp runs from where it stands
    Opened();
    EXPECT_TRUE(Form->GetMicButtonState());
    EXPECT_GT(Source.Made.size(), opened);
    // From -15 towards -20 dB, half way after 200 ms: -17.5. Had the restart begun at 0, it would
    // be near -10.
    Advance(200);
    EXPECT_NEAR(Att(), -17.5, 1);
    SystemIni()->MicMusicVol = -15;
    Form->SetMicButtonState(false);
    EXPECT_FALSE(Form->GetMicButtonState());

    Profile()->MicPushToTalk = true;
    Form->UpdatePTTLabels();
    ASSERT_FALSE(Form->lbPTT1->isHidden());
    // Presses or releases the talk label and waits for the input before checking, since the state
    // changes only when the open has come back.
    const auto mouse = [this](QEvent::Type AType, bool AOn) {
        QMouseEvent e(AType, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      AType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Form->lbPTT1, &e);
        Opened();
        EXPECT_EQ(Form->GetMicButtonState(), AOn);
    };
    mouse(QEvent::MouseButtonPress, true);
    mouse(QEvent::MouseButtonRelease, false);
    Form->MicBtnClick(); // on by a hot key; the label keeps it on while held
    Opened();
    mouse(QEvent::MouseButtonPress, true);
    mouse(QEvent::MouseButtonRelease, false);
}

TEST_F(Mic, MuteMonitorWhileOnThenTheSliderVolume)
{
    Profile()->MuteMonitorWhenMicOn = true;
    // Position 350 means volume 35, while the monitor is put at 80 next. Coming back at 35 shows
    // that the release takes the slider's volume and not the one from before the mute.
    Form->tbVol->SetPosition(350);
    ::Audio->SetVolume(1, 80);
    Form->MicBtn->click();
    Opened();
    EXPECT_EQ(Slot(1), 0);
    Form->MicBtn->click();
    EXPECT_EQ(Slot(1), 35);
}

// Hidden buttons do not keep a hot key or a remote call out, so the handlers are called directly
// and must themselves refuse. Not even the ramp may start.
TEST_F(Mic, WithoutAConfiguredInputNothingHappens)
{
    SystemIni()->Inputs->Items(0)->Method = -1;
    Form->UpdateMicButtonDisplay();
    EXPECT_TRUE(Form->MicBtn->isHidden());
    EXPECT_TRUE(Form->MicBtn2->isHidden());
    Form->MicBtnClick();
    Form->SetMicButtonState(true);
    EXPECT_FALSE(Form->GetMicButtonState());
    EXPECT_FALSE(MainPlayback->VolSliderMic()->Active());
}

TEST_F(Mic, AnInputThatCannotOpenLeavesTheButtonsUpAndSaysWhy)
{
    // Turned on so that a failure that still muted the monitor would show: it must stay at 80.
    Profile()->MuteMonitorWhenMicOn = true;
    NoSuchInput();
    ::Audio->FreeMic(0); // the click makes input 0 again, on the real capture side
    ::Audio->SetVolume(1, 80);
    MakeTab();
    Play(0);
    Log.Lines.clear();
    Form->MicBtn->click();
    Opened();
    // The input object exists, so the failure came from opening it and not from a click that did
    // nothing.
    EXPECT_NE(::Audio->GetMic(0), nullptr);
    ExpectUpAndSaidWhy();
}

TEST_F(Mic, ASlowInputNeverHoldsTheWindowAndTakesEffectWhenOpen)
{
    Profile()->MuteMonitorWhenMicOn = true;
    ::Audio->SetVolume(1, 80);
    MakeTab();
    Play(0);
    HoldTheOpen();
    Form->MicBtn->click();
    // Pressed while it opens, but not on yet: nothing ducked or muted.
    EXPECT_TRUE(Form->MicBtn->isChecked());
    EXPECT_TRUE(Form->MicBtn2->isChecked());
    EXPECT_FALSE(Form->GetMicButtonState());
    TicksWhileHeld();
    Advance(450);
    EXPECT_EQ(Att(), 0);
    EXPECT_EQ(Slot(1), 80);
    Released = true;
    Opened();
    EXPECT_TRUE(Form->GetMicButtonState());
    EXPECT_EQ(Slot(1), 0);
    Advance(450);
    EXPECT_EQ(Att(), -15);
}

TEST_F(Mic, ReleasedWhileOpeningNothingHappensAndTheInputIsClosed)
{
    // These three options would each leave a trace if the press had counted: a skipped track, a
    // muted monitor, a lowered level.
    Profile()->NextTrackAfterMicOff = true;
    Profile()->MuteMonitorWhenMicOn = true;
    Profile()->MicPushToTalk = true;
    Form->UpdatePTTLabels();
    ::Audio->SetVolume(1, 80);
    MakeTab();
    Play(0);
    HoldTheOpen();
    // Unlike the helper for push-to-talk above, this one does not wait for the open, because the
    // release has to arrive while it is still held.
    const auto mouse = [this](QEvent::Type AType) {
        QMouseEvent e(AType, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      AType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Form->lbPTT1, &e);
    };
    mouse(QEvent::MouseButtonPress);
    EXPECT_TRUE(Form->MicBtn->isChecked());
    TicksWhileHeld();
    mouse(QEvent::MouseButtonRelease);
    EXPECT_FALSE(Form->MicBtn->isChecked());
    EXPECT_FALSE(Form->GetMicButtonState());
    Released = true;
    Opened();
    // The open could not be taken back, so one channel was made. It has to be freed when it
    // arrives, or the input would stay in use with the buttons up.
    ASSERT_EQ(Source.Made.size(), 1u);
    EXPECT_FALSE(Alive(Source.Made[0]));
    EXPECT_FALSE(Form->GetMicButtonState());
    EXPECT_FALSE(Form->MicBtn2->isChecked());
    Advance(450);
    EXPECT_EQ(Att(), 0);
    EXPECT_EQ(Slot(1), 80);
    EXPECT_EQ(Pl.CurrentTrackIndex(), 0);
    EXPECT_TRUE(LinesWith(QStringLiteral("after mic off")).isEmpty());
}

TEST_F(Mic, ADoublePressWhileOpeningLeavesOneInputOn)
{
    MakeTab();
    Play(0);
    HoldTheOpen();
    Form->MicBtn->click(); // on: opening
    Form->MicBtn->click(); // off: given up
    Form->MicBtn->click(); // on again: opens after the first
    EXPECT_TRUE(Form->MicBtn->isChecked());
    EXPECT_FALSE(Form->GetMicButtonState());
    Released = true;
    Opened();
    EXPECT_TRUE(Form->GetMicButtonState());
    // The first open was given up but still finishes, and its channel is freed. The second one
    // becomes the microphone, so two are made and one is left.
    ASSERT_EQ(Source.Made.size(), 2u);
    EXPECT_FALSE(Alive(Source.Made[0]));
    EXPECT_TRUE(Alive(Source.Made[1]));
    EXPECT_EQ(Microphone->MicChan(), Source.Made[1]);
    Advance(450);
    EXPECT_EQ(Att(), -15);
}

TEST_F(Mic, AnInputThatFailsAfterADelayLeavesTheButtonsUp)
{
    Profile()->MuteMonitorWhenMicOn = true;
    NoSuchInput();
    ::Audio->FreeMic(0);
    ::Audio->SetVolume(1, 80);
    MakeTab();
    Play(0);
    Log.Lines.clear();
    HoldTheOpen();
    Form->MicBtn->click();
    EXPECT_TRUE(Form->MicBtn->isChecked());
    TicksWhileHeld();
    // No message while the result is still open; the reason is logged once the open has failed.
    EXPECT_TRUE(LinesWith(QStringLiteral("microphone could not be started")).isEmpty());
    Released = true;
    Opened();
    ExpectUpAndSaidWhy();
}

TEST_F(Mic, TheRemoteHostReadsAndSwitchesTheWindowsMicrophone)
{
    // The host works on the window's own microphone, so a change through one must be seen through
    // the other.
    vc::TPlayerRemoteHost host(*Dm);
    EXPECT_FALSE(host.GetMicButtonState());
    host.SetMicButtonState(true);
    Opened();
    EXPECT_TRUE(Form->GetMicButtonState());
    EXPECT_TRUE(host.GetMicButtonState());
    host.SetMicButtonState(false);
    EXPECT_FALSE(Form->GetMicButtonState());
}

// ---- hot keys --------------------------------------------------------------------------------

// Keys as the desktop delivers them: to the shown window, through its shortcuts, with the
// controls a station's window holds focused.
struct TKeyRig
{
    explicit TKeyRig(TForm1 &AForm) : Form(AForm)
    {
        QWidget *host = Form.centralWidget();
        Edit = new QLineEdit(host);
        Button = new QPushButton(QStringLiteral("Button"), host);
        QObject::connect(Button, &QPushButton::clicked, [this] { ++Clicks; });
        List = new QTreeView(host);
        Model.appendRow(new QStandardItem(QStringLiteral("row")));
        List->setModel(&Model);
        // Notes the key code and the text of each key press that arrives at the list, so a test
        // can tell a key that came without its character from one that came with it.
        new vc::TEventHook(List, QEvent::KeyPress, [this](QEvent *E) {
            auto *k = static_cast<QKeyEvent *>(E);
            ListKeys << QStringLiteral("%1:%2").arg(k->key()).arg(k->text());
            return false;
        });
        // Page, holder, frame and list are nested like this so that focus in AuxList makes
        // GetActiveAuxPlayer find the page.
        Aux = new TAuxPlayerFr(host);
        auto *holder = new QWidget(Aux);
        auto *frame = new TPlaylistFr(holder);
        frame->setProperty("FIsAux", true);
        AuxList = new QTreeView(frame);
        AuxPlay = new QPushButton(QStringLiteral("btPlay"), Aux);
        // The transport keys look for the page's own play button, so the name matters as well as
        // the click count.
        AuxPlay->setObjectName(QStringLiteral("btPlay"));
        QObject::connect(AuxPlay, &QPushButton::clicked, [this] { ++AuxPlays; });
        for (QWidget *w : std::initializer_list<QWidget *>{Edit, Button, List, Aux, holder, frame, AuxList, AuxPlay})
            w->show();
        // A widget can hold the focus only in a shown, active window, so Focus depends on these
        // two lines and the event run after them.
        Form.show();
        QApplication::setActiveWindow(&Form);
        QCoreApplication::processEvents();
    }
    // The widgets are children of the window, which lives on, and their callbacks point to this
    // rig. Deleting Aux takes its holder, frame, list and button with it. List goes before Model,
    // which is a member.
    ~TKeyRig() { delete Aux, delete List, delete Button, delete Edit; }
    void Focus(QWidget *AWidget)
    {
        AWidget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), AWidget);
    }
    void Click(Qt::Key AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
    {
        // Sent to the window's handle and not to a widget, so the key takes the way through the
        // shortcuts that a real one takes.
        QTest::keyClick(Form.windowHandle(), AKey, AMods);
        onairtest::Pump();
    }
    // A key event straight to a window (auto-repeat pairs, the Additional Zone window).
    static void Send(QWindow *AWindow, QEvent::Type AType, Qt::Key AKey, bool AAutoRepeat = false,
                     Qt::KeyboardModifiers AMods = Qt::NoModifier)
    {
        // The text is empty, so this suits keys such as F8. Unlike Click it sends one half of a
        // key stroke, which is what holding and auto-repeat need.
        QKeyEvent e(AType, AKey, AMods, QString(), AAutoRepeat);
        QCoreApplication::sendEvent(AWindow, &e);
        onairtest::Pump();
    }
    TForm1 &Form;
    QLineEdit *Edit = nullptr;
    QPushButton *Button = nullptr, *AuxPlay = nullptr;
    QTreeView *List = nullptr, *AuxList = nullptr;
    QStandardItemModel Model;
    TAuxPlayerFr *Aux = nullptr;
    QStringList ListKeys;
    int Clicks = 0, AuxPlays = 0;
};

class HotKeys : public Transport
{
protected:
    void SetUp() override
    {
        Transport::SetUp();
        // The rig shows the window, whose start-up loads its profile, so the tab and the hot keys
        // are prepared after it.
        Rig = std::make_unique<TKeyRig>(*Form);
        MakeTab();
        Profile()->CompleteHotKeys();
        Form->btBreak->setChecked(false);
    }
    void TearDown() override
    {
        // The rig's widgets leave the window while it still exists; the base class takes it down
        // afterwards.
        Rig.reset();
        Form->hide();
        Transport::TearDown();
    }
    void Stop()
    {
        if (MainPlayback->PlaybackState() != TPlaybackState::psNone)
            PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
        Pump();
    }
    // A slot holds a virtual key code; the negative of the code keeps the key but switches the
    // slot off.
    static void SetSlot(int ASlot, int AValue) { Profile()->HotKeys->GetItem(ASlot)->Value = AValue; }
    std::unique_ptr<TKeyRig> Rig;
};

TEST_F(HotKeys, EachKeyActsAsTheFocusedControlAllows)
{
    // Each row starts from stopped or playing and names the focus, so the same key can be shown to
    // act in one place and to be typed or pressed in another.
    enum TFocus { fList, fEdit, fButton };
    const struct
    {
        const char *Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        TFocus Focus;
        bool Playing;
        bool PlayingAfter, PausedAfter;
        const char *Typed;
        int Clicks;
    } cases[] = {
        {"P in a playlist plays", Qt::Key_P, {}, fList, false, true, false, "", 0},
        {"P in an edit box is typed", Qt::Key_P, {}, fEdit, false, false, false, "p", 0},
        {"P on a button plays", Qt::Key_P, {}, fButton, false, true, false, "", 0},
        {"Space on a button presses it", Qt::Key_Space, {}, fButton, true, true, false, "", 1},
        {"Space in a playlist pauses", Qt::Key_Space, {}, fList, true, false, true, "", 0},
        {"Enter plays as P does", Qt::Key_Return, {}, fList, false, true, false, "", 0},
        {"Shift+S is no hot key", Qt::Key_S, Qt::ShiftModifier, fList, true, true, false, "", 0},
        {"S stops", Qt::Key_S, {}, fList, true, false, false, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Stop();
        if (c.Playing)
            Play(0);
        Rig->Edit->clear();
        Rig->Clicks = 0;
        Rig->ListKeys.clear();
        // The casts give the branches of the conditional one common pointer type.
        Rig->Focus(c.Focus == fList ? static_cast<QWidget *>(Rig->List)
                                    : c.Focus == fEdit ? static_cast<QWidget *>(Rig->Edit) : Rig->Button);
        Rig->Click(c.Key, c.Mods);
        Advance(3000); // a stop fades out
        EXPECT_EQ(MainPlayback->PlaybackState() == TPlaybackState::psPlay, c.PlayingAfter);
        EXPECT_EQ(MainPlayback->PlaybackState() == TPlaybackState::psPause, c.PausedAfter);
        EXPECT_EQ(Rig->Edit->text(), QLatin1String(c.Typed));
        EXPECT_EQ(Rig->Clicks, c.Clicks);
        // Shift+S is left out, because it belongs to no slot and reaches the list as an ordinary
        // key.
        if (c.Focus == fList && c.Mods == Qt::NoModifier) {
            // The list still saw the key, without a character to search for.
            ASSERT_EQ(Rig->ListKeys.size(), 1);
            EXPECT_EQ(Rig->ListKeys[0], QStringLiteral("%1:").arg(int(c.Key)));
        }
    }
}

TEST_F(HotKeys, SlotsSwitchedOffNeverReactAndSlotNineFollowsSlotOne)
{
    Rig->Focus(Rig->List);
    // 80 is the code of P, so -80 switches the play slot off. Enter has its own slot 9 with its
    // value unchanged, yet must go quiet as well.
    SetSlot(1, -80);
    for (Qt::Key k : {Qt::Key_P, Qt::Key_Return}) {
        Rig->Click(k);
        EXPECT_NE(MainPlayback->PlaybackState(), TPlaybackState::psPlay) << k;
    }
    SetSlot(1, 80);
    Play(0);
    SetSlot(2, -83);
    Rig->Click(Qt::Key_S);
    EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    // An off slot's key is an ordinary key: the list gets its character.
    EXPECT_EQ(Rig->ListKeys.last(), QStringLiteral("%1:s").arg(int(Qt::Key_S)));
}

TEST_F(HotKeys, AMenuItemKeepsItsShortcutEvenWhenDisabled)
{
    Rig->Focus(Rig->List);
    Play(0);
    QMenu *menu = Form->menuBar()->actions().at(0)->menu();
    ASSERT_NE(menu, nullptr);
    // The item uses N, the key of the next-track slot, and is disabled. The key must still count
    // as taken; only deleting the item gives it back to the slot.
    QAction *item = menu->addAction(QStringLiteral("Something"));
    item->setShortcut(QKeySequence(Qt::Key_N));
    item->setEnabled(false);
    Log.Lines.clear();
    Rig->Click(Qt::Key_N);
    EXPECT_TRUE(LinesWith(QStringLiteral("Next track")).isEmpty());
    delete item;
    Rig->Click(Qt::Key_N);
    EXPECT_EQ(LinesWith(QStringLiteral("Next track")).size(), 1);
}

TEST_F(HotKeys, AProfileOfFourteenKeysGetsTheMissingDefaultsBeforeASlotIsRead)
{
    TIntegerArr &hk = *Profile()->HotKeys;
    // Cuts the list to the length of a shorter profile. Reading slot 14 or above would run past
    // its end, so the next key press has to fill it up first.
    while (hk.Count() > 14)
        hk.Delete(hk.Count() - 1);
    Rig->Focus(Rig->List);
    // A key that belongs to no slot: the press itself brings the missing entries, without an
    // action that could hide the result.
    Rig->Click(Qt::Key_Z);
    ASSERT_EQ(hk.Count(), TProfile::HotKeyCount);
    for (int i = 14; i < TProfile::HotKeyCount; ++i)
        EXPECT_EQ(hk.GetItem(i)->Value, TProfile::DefaultHotKeys[i]) << i;
}

TEST(HotKeyTable, DefaultsAreTheWindowsVirtualKeysOfTheirLetters)
{
    // The published codes: letters are their capitals, VK_SPACE 0x20, VK_RETURN 0x0D,
    // VK_OEM_COMMA 0xBC, VK_OEM_PERIOD 0xBE, VK_F8 0x77, VK_F6 0x75.
    const int expected[TProfile::HotKeyCount] = {0,    'P', 'S', 'N', 'B',  'R',  'M',  'T',  0x20,
                                                 0x0D, 0xBC, 0xBE, 1,  1,   0x77, 0x75, 'X', -'D'};
    const Qt::Key qt[TProfile::HotKeyCount] = {
        Qt::Key(0),     Qt::Key_P,     Qt::Key_S,      Qt::Key_N,      Qt::Key_B,  Qt::Key_R,
        Qt::Key_M,      Qt::Key_T,     Qt::Key_Space,  Qt::Key_Return, Qt::Key_Comma, Qt::Key_Period,
        Qt::Key(0),     Qt::Key(0),    Qt::Key_F8,     Qt::Key_F6,     Qt::Key_X,  Qt::Key_D};
    // Compared by absolute value, because the last entry is negative: D is set but switched off by
    // default. Entries without a Qt key have a value that is no letter or named key, so they are
    // checked against the table and left out of the conversion.
    for (int i = 0; i < TProfile::HotKeyCount; ++i) {
        EXPECT_EQ(TProfile::DefaultHotKeys[i], expected[i]) << i;
        if (qt[i] != 0) {
            EXPECT_EQ(vc::QtKeyToVirtualKey(qt[i]), std::abs(expected[i])) << i;
        }
    }
}

TEST_F(HotKeys, CtrlCommaSeeksBackNeverBeforeTheStartAndCtrlTabWraps)
{
    Rig->Focus(Rig->List);
    Play(0);
    Advance(5000);
    ASSERT_GE(MainPlayback->MainStream()->GetPlaybackPos(), 4900);
    Rig->Click(Qt::Key_Comma, Qt::ControlModifier);
    // The seek goes back further than the 5 s played, so the position must stop at the start.
    EXPECT_LT(MainPlayback->MainStream()->GetPlaybackPos(), 200);
    // A comma alone steps the volume down.
    const int vol = Form->tbVol->Position();
    Rig->Click(Qt::Key_Comma);
    // One step is 10, and the volume does not go below zero.
    EXPECT_EQ(Form->tbVol->Position(), std::max(0, vol - 10));

    TSuPageControl2 *pc = Form->pcPlaylist;
    const int n = pc->PageCount();
    ASSERT_GE(n, 1);
    // From the last page forward to the first and back again, the two places where the index has
    // to wrap.
    pc->SetActivePageIndex(n - 1);
    Rig->Click(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    Rig->Click(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pc->ActivePageIndex(), n - 1);
}

TEST_F(HotKeys, DigitsPlayQuickJinglesAndMinusStopsThem)
{
    TStringArr &jingles = *Profile()->GetJingles();
    while (jingles.Count() < 10)
        jingles.Add();
    vc::audiolib::SetManualClock(true); // the jingles play until stopped
    const QString five = Track(QStringLiteral("five"), 1000), ten = Track(QStringLiteral("ten"), 1000);
    // Digit 5 belongs to index 4 and digit 0 to index 9, the last of the ten.
    jingles.GetItem(4)->Value = five;
    jingles.GetItem(9)->Value = ten;
    // Lets two jingles sound together, so the second key does not end the first.
    Profile()->JingleOnlyOne = false;
    vc::ComposeOverlayPlayers(*Form);
    ASSERT_NE(vc::OverlayManager(), nullptr);
    Rig->Focus(Rig->List);
    Rig->Click(Qt::Key_5);
    Rig->Click(Qt::Key_0);
    Rig->Click(Qt::Key_3); // an empty slot
    EXPECT_EQ(mainwindowtest::OverlaysPlaying({five, ten}), (QStringList{five, ten}));
    Rig->Click(Qt::Key_Minus);
    EXPECT_EQ(mainwindowtest::OverlaysPlaying({five, ten}), QStringList());
    // Players are closed and events run before the second half, so what is found playing there
    // could come only from the digits typed into the box.
    vc::OverlayManager()->CloseAll();
    QCoreApplication::processEvents();
    // Typed into a box, digits are digits.
    Rig->Focus(Rig->Edit);
    Rig->Click(Qt::Key_5);
    EXPECT_EQ(mainwindowtest::OverlaysPlaying({five}), QStringList());
    Rig->Click(Qt::Key_Minus);
    EXPECT_EQ(Rig->Edit->text(), QStringLiteral("5-"));
    vc::audiolib::SetManualClock(false);
}

TEST_F(HotKeys, ComboBoxesKeepTheirKeysAndCheckListsKeepSpace)
{
    auto *combo = new QComboBox(Form->centralWidget());
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    combo->show();
    Rig->Focus(combo);
    // A closed combo box uses letters to find its entries, so P must not start playback.
    Rig->Click(Qt::Key_P);
    EXPECT_NE(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    delete combo;

    Play(0);
    QStandardItemModel checks;
    auto *item = new QStandardItem(QStringLiteral("with a box"));
    item->setCheckable(true);
    checks.appendRow(item);
    // A row that can be ticked needs Space for itself. The model is a local of this test, so the
    // list gets its own model back at the end.
    Rig->List->setModel(&checks);
    Rig->Focus(Rig->List);
    Rig->Click(Qt::Key_Space);
    EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay) << "Space stays with the check list";
    // Other keys still reach the slots there.
    Rig->Click(Qt::Key_S);
    Advance(3000);
    EXPECT_NE(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    Rig->List->setModel(&Rig->Model);
}

TEST_F(HotKeys, CtrlEPressesTheBroadcastSwitchWithItsRightCheck)
{
    Rig->Focus(Rig->List);
    PlayerIni()->bEnableBroadcast = false;
    // Without the question before going on air the switch changes at once, and the first half
    // needs no answer.
    PlayerIni()->BroadcastOnConfirm = false;
    Rig->Click(Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(PlayerIni()->bEnableBroadcast);
    PlayerIni()->bEnableBroadcast = false;

    // A new user has no broadcast right.
    TUACUsers *users = UAC::Users();
    // The account is put straight into the list and logged in, without being written and read
    // back. It has the rights of a new user, unchanged.
    users->Clear();
    TUACUser *u = users->Add();
    u->Username = QStringLiteral("op");
    u->Password = QStringLiteral("pw");
    u->Permissions = UACNewUserPerms;
    ASSERT_TRUE(UAC::Login(QStringLiteral("op"), QStringLiteral("pw")));
    Boxes.clear();
    Rig->Focus(Rig->List);
    Rig->Click(Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(PlayerIni()->bEnableBroadcast);
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("You don't have permission to perform this action.")});
}

TEST_F(HotKeys, AnAuxPageTakesTheTransportKeysButBreakStaysMain)
{
    Profile()->btnBreak = true;
    // The focus decides who gets the keys: with an AUX list focused, P presses that page's play
    // button once and the main playback stays silent.
    Rig->Focus(Rig->AuxList);
    ASSERT_NE(GetActiveAuxPlayer(), nullptr);
    Rig->Click(Qt::Key_P);
    EXPECT_EQ(Rig->AuxPlays, 1);
    EXPECT_NE(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    // Break has no counterpart on the page, so B reaches the main window's button, its option and
    // the log as usual.
    Rig->Click(Qt::Key_B);
    EXPECT_TRUE(Form->btBreak->isChecked());
    EXPECT_TRUE(MainPlayback->Options().Break());
    EXPECT_EQ(LinesWith(QStringLiteral("Stop after playing track: ")).size(), 1);
}

class PushToTalk : public Mic
{
protected:
    void SetUp() override
    {
        Mic::SetUp();
        Rig = std::make_unique<TKeyRig>(*Form); // the window's start-up loads its profile
        Profile()->MicPushToTalk = true;
        Form->UpdatePTTLabels();
        Profile()->CompleteHotKeys();
        // The key works the microphone only when one is configured, which the visible button
        // shows.
        ASSERT_FALSE(Form->MicBtn2->isHidden());
    }
    void TearDown() override
    {
        Rig.reset();
        Form->hide();
        Mic::TearDown();
    }
    QWindow *Main() const { return Form->windowHandle(); }
    // Waits for the input after each event, so the tests can read the microphone's state straight
    // away. Auto-repeat events are marked as such, as the desktop does.
    void Press(QWindow *AWindow, bool ARepeat = false, Qt::KeyboardModifiers AMods = Qt::NoModifier)
    {
        TKeyRig::Send(AWindow, QEvent::KeyPress, Qt::Key_F8, ARepeat, AMods);
        Opened();
    }
    void Release(QWindow *AWindow, bool ARepeat = false)
    {
        TKeyRig::Send(AWindow, QEvent::KeyRelease, Qt::Key_F8, ARepeat);
        Opened();
    }
    std::unique_ptr<TKeyRig> Rig;
};

TEST_F(PushToTalk, OnWhileTheKeyIsHeldWhereverItIsReleased)
{
    Rig->Focus(Rig->List);
    Press(Main());
    EXPECT_TRUE(Form->GetMicButtonState());
    // The desktop's auto-repeat: release and press pairs while the key stays down.
    for (int i = 0; i < 3; ++i) {
        // A repeated release is not the end of the key stroke. If it counted, the microphone would
        // drop out several times a second while the key is held.
        Release(Main(), true);
        Press(Main(), true);
        EXPECT_TRUE(Form->GetMicButtonState()) << i;
    }
    Release(Main());
    EXPECT_FALSE(Form->GetMicButtonState());

    // An AUX page has the focus.
    Rig->Focus(Rig->AuxList);
    Press(Main());
    EXPECT_TRUE(Form->GetMicButtonState());
    Release(Main());
    EXPECT_FALSE(Form->GetMicButtonState());

    // Released over the Additional Zone window.
    Rig->Focus(Rig->List);
    TZoneFrm *zone = Form->ZoneWindow();
    ASSERT_NE(zone, nullptr);
    zone->show();
    QCoreApplication::processEvents();
    ASSERT_NE(zone->windowHandle(), nullptr);
    Press(Main());
    EXPECT_TRUE(Form->GetMicButtonState());
    // The press went to the main window and the release goes to another one, so the key has to be
    // followed across windows or the microphone would stay on.
    Release(zone->windowHandle());
    EXPECT_FALSE(Form->GetMicButtonState());
    zone->hide();

    // The program loses the keyboard while the key is down: its release never comes.
    Press(Main());
    EXPECT_TRUE(Form->GetMicButtonState());
    // Sent by hand in place of a real change of program. As no release will follow, this signal
    // has to switch the microphone off.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    Opened();
    EXPECT_FALSE(Form->GetMicButtonState());

    // Shift+F8 is no hot key.
    Press(Main(), false, Qt::ShiftModifier);
    EXPECT_FALSE(Form->GetMicButtonState());
}

// ---- quick jingles and the beep ------------------------------------------------------------

class Jingles : public Transport
{
protected:
    void SetUp() override
    {
        Transport::SetUp();
        TStringArr &j = *Profile()->GetJingles();
        // Ten slots, one for each button, emptied so that a test sets just those it needs.
        while (j.Count() < 10)
            j.Add();
        for (int i = 0; i < 10; ++i)
            j.GetItem(i)->Value.clear();
        Profile()->ToolbarJingleButtons = true;
    }
    static void SetJingle(int AIndex, const QString &AFile) { Profile()->GetJingles()->GetItem(AIndex)->Value = AFile; }
    // Silence of ASeconds as FLAC (small whatever its length); empty when sox cannot write it.
    QString LongJingle(const QString &AName, int ASeconds)
    {
        const QString f = Dir.filePath(AName + QStringLiteral(".flac"));
        // Silence from sox's null input at 8000 Hz mono, cut to the wanted length. A long file is
        // made quickly and compresses to little.
        if (vctest::runProgram(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                                       QStringLiteral("-c"), QStringLiteral("1"), f, QStringLiteral("trim"),
                                                       QStringLiteral("0"), QString::number(ASeconds)}) != 0)
            return {};
        return f;
    }
};

TEST_F(Jingles, ButtonsHintsAndMenuFollowTheSlots)
{
    const QString shortOne = Track(QStringLiteral("Short one"), 75000);
    // 75 s is shown as 01:15, and 3725 s, being over an hour, as 1:02:05.
    const QString longOne = LongJingle(QStringLiteral("Long one"), 3725);
    ASSERT_FALSE(longOne.isEmpty()) << "sox";
    const QString gone = Dir.filePath(QStringLiteral("Gone.wav"));
    SetJingle(3, shortOne);
    SetJingle(4, longOne);
    SetJingle(5, gone);
    SetJingle(9, shortOne);
    Form->CheckJingles();
    const QString fmt = vc::QuickJingleHintFormat();
    ASSERT_TRUE(fmt.endsWith(QStringLiteral(": %s")));
    // Cuts the closing %s and keeps the colon and the space, so the expected hints hold in
    // whatever wording the format has.
    const QString prefix = fmt.left(fmt.size() - 2);
    // The lengths are measured on workers, each file on its own; the hints follow as each
    // is known.
    ASSERT_TRUE(vctest::waitUntil([&] {
        QCoreApplication::processEvents();
        // Slot 5 is left out of the wait: its file does not exist, so its length stays dashes for
        // good.
        for (int i : {3, 4, 9})
            if (Form->tbj[i]->toolTip().contains(QStringLiteral("––")))
                return false;
        return true;
    }, 30000)) << Form->tbj[3]->toolTip().toStdString() << " / " << Form->tbj[4]->toolTip().toStdString();
    EXPECT_EQ(Form->tbj[3]->toolTip(), prefix + QStringLiteral("Short one (01:15)"));
    EXPECT_EQ(Form->tbj[4]->toolTip(), prefix + QStringLiteral("Long one (1:02:05)"));
    EXPECT_EQ(Form->tbj[5]->toolTip(), prefix + QStringLiteral("Gone (––:––)"));
    EXPECT_EQ(Form->tbj[0]->toolTip(), QString());
    for (int i = 0; i < 10; ++i) {
        // A button and its menu entry need a file that exists; a slot that names a missing one
        // counts as empty for both, though it keeps its hint.
        const bool present = i == 3 || i == 4 || i == 9;
        EXPECT_EQ(!Form->tbj[i]->isHidden(), present) << i;
        EXPECT_EQ(Form->jin[i]->isEnabled(), present) << i;
        if (!Form->tbj[i]->toolTip().isEmpty()) {
            EXPECT_EQ(Form->jin[i]->toolTip(), Form->tbj[i]->toolTip()) << i;
        }
    }
    // The menu shows the key of the slot: index 3 is 4, and index 9 is 0.
    EXPECT_EQ(Form->jin[3]->text(), QStringLiteral("4 ") + shortOne);
    EXPECT_EQ(Form->jin[9]->text(), QStringLiteral("0 ") + shortOne);
    EXPECT_EQ(Form->jin[0]->text(), QStringLiteral("1 "));
    EXPECT_FALSE(Form->tbJinSep->isHidden());

    // Without the tool bar's jingle buttons, and with every slot empty: no button, no separator.
    Profile()->ToolbarJingleButtons = false;
    Form->CheckJingles();
    EXPECT_TRUE(Form->tbJinSep->isHidden());
    // The setting concerns the tool bar alone, so the menu entry stays usable.
    EXPECT_TRUE(Form->jin[3]->isEnabled());
    Profile()->ToolbarJingleButtons = true;
    for (int i = 0; i < 10; ++i)
        SetJingle(i, QString());
    Form->CheckJingles();
    EXPECT_TRUE(Form->tbJinSep->isHidden());
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(Form->jin[i]->isEnabled()) << i;
}

TEST_F(Jingles, APressNeverWaitsForALength)
{
    vc::audiolib::SetManualClock(true); // the jingle plays until closed
    const QString fresh = Track(QStringLiteral("fresh"), 2000);
    SetJingle(2, fresh);
    vc::ComposeOverlayPlayers(*Form);
    ASSERT_NE(vc::OverlayManager(), nullptr);
    // Not measured yet: the jingle goes out at once; the menu and the button play it too.
    const struct
    {
        const char *Name;
        std::function<void()> Press;
        QStringList Playing;
    } presses[] = {
        {"the window's call", [&] { Form->PlayQuickJingle(2); }, {fresh}},
        {"the menu", [&] { Form->jin[2]->trigger(); }, {fresh}},
        {"the button", [&] { Form->tbj[2]->click(); }, {fresh}},
        {"an empty slot", [&] { Form->PlayQuickJingle(7); }, {}},
    };
    for (const auto &p : presses) {
        SCOPED_TRACE(p.Name);
        p.Press();
        EXPECT_EQ(mainwindowtest::OverlaysPlaying({fresh}), p.Playing);
        EXPECT_EQ(vc::OverlayManager()->Items().size(), size_t(p.Playing.size()));
        vc::OverlayManager()->CloseAll();
        QCoreApplication::processEvents();
    }
    vc::audiolib::SetManualClock(false);
    // The pending measurement comes back to the window.
    EXPECT_TRUE(vctest::waitUntil([&] {
        QCoreApplication::processEvents();
        return Form->tbj[2]->toolTip().endsWith(QStringLiteral("(00:02)"));
    }, 30000)) << Form->tbj[2]->toolTip().toStdString();
}

// 400 Hz against its neighbours in one channel of interleaved stereo.
double ToneShare(const std::vector<float> &AStereo, int ARate, double AFreq)
{
    // Goertzel's method: the power at one frequency from a running pair of values, without a full
    // transform. Stepping by two reads the left channel. It is not scaled by the length, which
    // cancels out in the ratio below.
    const auto power = [&](double F) {
        const double w = 2 * M_PI * F / ARate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < AStereo.size(); i += 2) {
            const double s0 = AStereo[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    };
    const double at = power(AFreq);
    // For 400 Hz the neighbours are 300 and 500 Hz. A clean tone gives nearly 1, noise far less.
    // The tiny term keeps silence from dividing by zero and gives 0 for it.
    return at / (at + power(AFreq * 0.75) + power(AFreq * 1.25) + 1e-30);
}

class Beep : public Transport
{
protected:
    void SetUp() override
    {
        Transport::SetUp();
        // With the pre-listen output not in use, the beep has to go to the main mix, which is
        // where it is captured.
        Slot2().DevType = TOutputDevType::odNotUsed;
        // A very low priority, so the capture runs after the callbacks of higher priority on the
        // mixer.
        Dsp = BASS_ChannelSetDSP(::Audio->MainMixer(), &Beep::Capture, this, -1000);
        ASSERT_NE(Dsp, 0u);
    }
    void TearDown() override
    {
        // The callback writes into this object, so it is removed first. The beep player is freed
        // before its output slot is put back to what the other tests expect.
        BASS_ChannelRemoveDSP(::Audio->MainMixer(), Dsp);
        Form->FreeBeepPlayer();
        Slot2().DevType = TOutputDevType::odMixer;
        Slot2().DeviceID = TSoundDevice::DecodeDeviceID;
        Transport::TearDown();
    }
    static TOutputDevice &Slot2() { return *SystemIni()->OutputDevice->Items(2); }
    static void Capture(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
    {
        auto *self = static_cast<Beep *>(AUser);
        const float *s = static_cast<const float *>(ABuffer);
        // The length is in bytes and a float sample has four, so a quarter of it is the number of
        // samples, left and right in turn.
        self->Mix.insert(self->Mix.end(), s, s + ALength / 4);
    }
    // How long the 400 Hz tone sounds: the 100 ms windows of the left channel in which its
    // amplitude is at least half its loudest (another tone still fading out of the mix
    // leaks a little into the 400 Hz measure; it does not count).
    double ToneSeconds() const
    {
        // Frames in 100 ms, 4410 at 44100 Hz. That is 40 full periods of 400 Hz, so the measure is
        // not disturbed by a cut period. A shorter rest at the end is not measured.
        const size_t win = size_t(MixRate / 10);
        const double w = 2 * M_PI * 400.0 / MixRate, c = 2 * std::cos(w);
        std::vector<double> amplitudes;
        for (size_t start = 0; start + win * 2 <= Mix.size(); start += win * 2) {
            double s1 = 0, s2 = 0;
            for (size_t i = start; i < start + win * 2; i += 2) {
                const double s0 = Mix[i] + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            // Scaled to the tone's amplitude: a sine of height 0.5 gives 0.5. Rounding can make
            // the power slightly negative, hence the lower bound before the root.
            amplitudes.push_back(2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(win));
        }
        const double loudest = amplitudes.empty() ? 0 : *std::max_element(amplitudes.begin(), amplitudes.end());
        // A loudest window of 0.02 or less counts as silence, otherwise half of almost nothing
        // would pass as tone. Ten windows make one second.
        const auto windows = std::count_if(amplitudes.begin(), amplitudes.end(),
                                           [&](double A) { return loudest > 0.02 && A >= loudest / 2; });
        return double(windows) / 10.0;
    }
    // The 400 Hz amplitude over the whole captured left channel.
    double ToneAmplitudeLeft() const
    {
        const double w = 2 * M_PI * 400.0 / MixRate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < Mix.size(); i += 2) {
            const double s0 = Mix[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Frames, not samples. An empty capture gives 0 and no division by zero.
        const double n = double(Mix.size() / 2);
        return n > 0 ? 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / n : 0;
    }
    HDSP Dsp = 0;
    std::vector<float> Mix;
};

TEST_F(Beep, OneSecondOf400HzInTheMainMixWhenPrelistenIsNoDevice)
{
    Profile()->BeepVolume = 75;
    Form->PlayBeep();
    ASSERT_NE(Form->FBeepPlayer, nullptr);
    EXPECT_TRUE(LinesWith(QStringLiteral("beep")).isEmpty()) << Log.Lines.join(u'\n').toStdString();
    // Half a second longer than the beep, so all of its length can be in the capture.
    Advance(1500);
    ASSERT_FALSE(Mix.empty());
    EXPECT_GT(ToneShare(Mix, MixRate, 400), 0.95);
    // At least one second of it (a window may straddle its start), and then it ends by
    // itself. How soon it ends rides on an engine event; on a loaded machine that came up
    // to half a second of mix late, so the end is checked a second later.
    EXPECT_GE(ToneSeconds(), 0.9);
    Advance(1000);
    // Keeps the last half second at most: MixRate / 2 frames of two samples. The doubling comes
    // after the division, so the count is even and the first sample left is still a left one; the
    // measures above rely on that.
    Mix.erase(Mix.begin(), Mix.end() - std::min(Mix.size(), size_t(MixRate / 2) * 2));
    EXPECT_LT(ToneAmplitudeLeft(), 0.02) << "the beep still sounds 2.5 s after it began";
}

TEST_F(Beep, AFailingDeviceLogsOneLineAndPlayoutGoesOn)
{
    MakeTab();
    Play(0);
    // A regular device that does not exist, so opening it must fail. The player then stays null,
    // the log gets one line, no box interrupts the presenter, and the track on air plays on.
    Slot2().DevType = TOutputDevType::odRegular;
    Slot2().DeviceID = QStringLiteral("no-such-device");
    Log.Lines.clear();
    Form->PlayBeep();
    EXPECT_EQ(Form->FBeepPlayer, nullptr);
    EXPECT_EQ(Log.Lines.size(), 1) << Log.Lines.join(u'\n').toStdString();
    EXPECT_EQ(LinesWith(QStringLiteral("device init error")).size(), 1);
    EXPECT_TRUE(Boxes.isEmpty());
    Advance(200);
    EXPECT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
}

} // namespace

