// The main window's on-air display offscreen over the data module's real main playback on
// the manual clock: generated tracks, the window's ticks and clocks driven by the test.
#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "audio/engine_levels.h"
#include "audio/engine_timemarks.h"
#include "controls/suprogressbar.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/titlemacros.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/playout/vc_playedhistory.h"
#include "player/onair/tests/auxplayer_standins.h"
#include "player/onair/tests/onair_testutil.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/panels/npbar.h"
#include "player/playout/dm_player.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"
#include "core/uihelpers.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"
#include "data/db_sqlite.h"
#include "player/playout/tests/playlistframe_testutil.h"
#include "testsupport/paintcounter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using playouttest::TOneTab;
using TListFrame = playouttest::TPlainListFrame;

class OnAir : public mainwindowtest::WindowTest
{
protected:
    void SetUp() override
    {
        vc::SetMainLogService(&Log);
        WindowTest::SetUp();
        LoadFreshProfile();
        ASSERT_NE(MainPlayback, nullptr);
        ASSERT_NE(PlaybackControl, nullptr);
        MixRate = onairtest::MainMixRate();
        ASSERT_GT(MixRate, 0);
        Form->TickCount = [this] { return Tick; };
        Form->StationClock = [this] { return Clock; };
        onairtest::StartOnAirTicked(*Form);
    }
    void TearDown() override
    {
        if (MainPlayback && MainPlayback->PlaybackState() != TPlaybackState::psNone)
            PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
        vc::ScheduleList().Clear();
        // The window goes without its shutdown, which would stop the bar's waveform reader.
        vc::StopWaveformThread(20000);
        WindowTest::TearDown();
        vc::SetMainLogService(nullptr);
    }
    // A tone file of AMs milliseconds.
    QString Track(const QString &AName, int AMs)
    {
        const QString f = onairtest::ToneTrack(Dir, AName, AMs);
        EXPECT_FALSE(f.isEmpty());
        return f;
    }
    TPlaylist &List(const QStringList &AFiles)
    {
        Lists.push_back(std::make_unique<TPlaylist>());
        for (const QString &f : AFiles)
            Lists.back()->AddTrack(f, TPlaylistAddParams());
        return *Lists.back();
    }
    void Play(TPlaylist &APl, int AIndex = 0)
    {
        MainPlayback->SetCurrentPlaylist(&APl);
        PlaybackControl->DoStartPlayback(AIndex, 0);
        Pump();
        ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    }
    void Pump() { onairtest::Pump(); }
    // AFrame on the playback control as its one playlist tab.
    static void ShowTab(TListFrame &AFrame, TOneTab &ATabs)
    {
        Profile()->PlaylistTabs->Clear();
        Profile()->PlaylistTabs->Add();
        PlaybackControl->SetPageControl(&ATabs);
        PlaybackControl->InitPage(&AFrame);
    }
    // An event of a one-second "speech.wav", run now as the scheduler runs a due one.
    void RunSpeechEvent()
    {
        auto e = std::make_unique<TSchedule>();
        e->TaskName = QStringLiteral("Speech");
        e->FileName = Track(QStringLiteral("speech"), 1000);
        vc::ScheduleList().Add(std::move(e));
        vc::RunEventNow(vc::ScheduleList().Count() - 1);
        Pump();
    }
    // Plays on for AMs of audio, the window ticking every 100 ms.
    void Advance(int AMs, bool ATick = true)
    {
        for (int t = 0; t < AMs; t += 10) {
            vc::audiolib::AdvanceClock(uint32_t(MixRate / 100));
            Pump();
            Tick += 10;
            if (ATick && Tick % 100 == 0)
                Form->maintimerTimer();
        }
    }
    // The playback picks its next track on a timer of its own.
    bool WaitForNextTrack()
    {
        return vctest::waitUntil(
            [] {
                QCoreApplication::processEvents();
                return MainPlayback->NextTrack() != nullptr;
            },
            5000);
    }
    int64_t Remaining() const
    {
        TPlaybackEngine *e = MainPlayback->MainStream();
        return e ? e->GetPlaybackEndPos() - e->GetPlaybackPos() : -1;
    }

    playouttest::TKeptMainLog Log;
    QTemporaryDir Dir;
    std::vector<std::unique_ptr<TPlaylist>> Lists;
    int MixRate = 44100;
    int64_t Tick = 1000000;
    QDateTime Clock = QDateTime(QDate(2026, 3, 2), QTime(13, 0, 0));
};

TEST_F(OnAir, CountersShowEndLessPositionAndStoppedZeros)
{
    TFont *cf = Profile()->CountersFont;
    cf->Style = {};
    TPlaylist &pl = List({Track(QStringLiteral("a"), 20000)});
    Play(pl);
    Advance(3000);
    TPlaybackEngine *e = MainPlayback->MainStream();
    ASSERT_NE(e, nullptr);
    Form->maintimerTimer();
    EXPECT_EQ(Form->EdToEnd->text(), QStringLiteral("\u2013 ") + FormatTimeTenths(e->GetPlaybackEndPos() - e->GetPlaybackPos()));
    EXPECT_EQ(Form->edToEnd2->text(), FormatTimeTenths(e->GetPlaybackPos()));
    EXPECT_EQ(Form->NPBar->Pos(), e->GetPlaybackPos());
    EXPECT_GE(e->GetPlaybackPos(), 2900);

    // An italic counters font: every counter ends with a narrow no-break space, also stopped.
    cf->Style = TFont::fsItalic;
    Form->maintimerTimer();
    EXPECT_TRUE(Form->EdToEnd->text().endsWith(QChar(0x202F)));
    EXPECT_TRUE(Form->edToEnd2->text().endsWith(QChar(0x202F)));
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    Advance(200);
    EXPECT_EQ(Form->EdToEnd->text(), QStringLiteral("00:00.0\u202F"));
    EXPECT_EQ(Form->edToEnd2->text(), QStringLiteral("00:00.0\u202F"));
    EXPECT_EQ(Form->NPBar->Pos(), 0);
    cf->Style = {};
    Form->maintimerTimer();
    EXPECT_EQ(Form->EdToEnd->text(), QStringLiteral("00:00.0"));
}

// The counters draw their text from glyphs kept per character: what they show is what a
// plain label of the same font, text, size and alignment shows, a text in the label's
// own way when its font lacks a character.
TEST(CounterLabel, DrawsItsTextAsALabelDoes)
{
    struct TCase
    {
        QString Text;
        Qt::Alignment Align;
    } cases[] = {
        {QStringLiteral("\u2013 01:23.4"), Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("00:00.0\u202F"), Qt::AlignLeft | Qt::AlignVCenter},
        {QStringLiteral("12:34:56.7"), Qt::AlignCenter},
        {QStringLiteral("1\U0001F600 2"), Qt::AlignLeft | Qt::AlignVCenter}, // no such glyph: the label's way
    };
    // The box of the pixels darker than the background, and how many there are.
    const auto ink = [](QWidget &AWidget, int &ACount) {
        const QImage img = AWidget.grab().toImage();
        QRect box;
        ACount = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    box |= QRect(x, y, 1, 1);
                    ++ACount;
                }
        return box;
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        vc::TCounterLabel counter(c.Text);
        QLabel label(c.Text);
        label.setTextFormat(Qt::PlainText);
        for (QLabel *l : {static_cast<QLabel *>(&counter), &label}) {
            QFont f = l->font();
            f.setBold(true);
            f.setPixelSize(23);
            l->setFont(f);
            l->setAlignment(c.Align);
            l->resize(220, 40);
        }
        int inkCounter = 0, inkLabel = 0;
        const QRect a = ink(counter, inkCounter), b = ink(label, inkLabel);
        ASSERT_FALSE(b.isEmpty());
        EXPECT_LE(std::abs(a.left() - b.left()), 2) << a.left() << " " << b.left();
        EXPECT_LE(std::abs(a.right() - b.right()), 2) << a.right() << " " << b.right();
        EXPECT_LE(std::abs(a.top() - b.top()), 1) << a.top() << " " << b.top();
        EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1) << a.bottom() << " " << b.bottom();
        EXPECT_NEAR(inkCounter, inkLabel, inkLabel / 10 + 2);
    }
}

// Ticks of a stopped player change no counter: neither the counters nor the bar under them
// are painted again.
TEST_F(OnAir, TicksOfAStoppedPlayerPaintNoCounter)
{
    Form->show();
    Form->maintimerTimer();
    QApplication::processEvents();
    vctest::TPaintCounter counter(Form->EdToEnd), elapsed(Form->edToEnd2), bar(Form->NPBar);
    for (int i = 0; i < 10; ++i) {
        Form->maintimerTimer();
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.Count, 0);
    EXPECT_EQ(elapsed.Count, 0);
    EXPECT_EQ(bar.Count, 0);
}

TEST_F(OnAir, FlashAndOneBeepNearTheEndAJingleSpared)
{
    Profile()->FlashFinishingTrackMs = 10000;
    Profile()->FlashFinishingExcludeMs = 0;
    Profile()->BeepBeforeTrackEnd = true;
    TPlaylist &pl = List({Track(QStringLiteral("song"), 16000)});
    Play(pl);
    // Step in 10 ms until less than 10400 ms are left: no flash before, one beep at once.
    while (Remaining() >= 10400) {
        Form->maintimerTimer();
        EXPECT_FALSE(Form->TrackEndFlashTmr.isActive()) << Remaining();
        EXPECT_EQ(Form->FBeepPlayer, nullptr);
        Advance(10, false);
    }
    EXPECT_GT(Remaining(), 10300);
    Form->maintimerTimer();
    EXPECT_TRUE(Form->TrackEndFlashTmr.isActive());
    EXPECT_NE(Form->FBeepPlayer, nullptr);
    Form->FreeBeepPlayer(); // a second beep would make a new one
    Advance(3000);
    EXPECT_TRUE(Form->TrackEndFlashTmr.isActive());
    EXPECT_EQ(Form->FBeepPlayer, nullptr); // not again while it flashes
    // The flash blinks the counter's background.
    Form->TrackEndFlashTmrTimer();
    const QString before = Form->EdToEnd->styleSheet();
    Form->TrackEndFlashTmrTimer();
    EXPECT_NE(Form->EdToEnd->styleSheet(), before);
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    Advance(100);
    EXPECT_FALSE(Form->TrackEndFlashTmr.isActive());

    // A 12 s jingle with the exclusion at 15000 ms never flashes.
    Profile()->FlashFinishingExcludeMs = 15000;
    TPlaylist &jingle = List({Track(QStringLiteral("jingle"), 12000)});
    Play(jingle);
    for (int i = 0; i < 115; ++i) {
        Advance(100);
        EXPECT_FALSE(Form->TrackEndFlashTmr.isActive());
    }
    EXPECT_EQ(Form->FBeepPlayer, nullptr);
}

TEST_F(OnAir, ThisHourAndTimeLabels)
{
    Profile()->MainWindowInfo = 0;
    Profile()->ForceClock24h = true;
    Form->UpdateTimeLabels();
    EXPECT_EQ(Form->lbThisHour->text(), QStringLiteral("60:00"));
    EXPECT_EQ(Form->lbTimeDisplay->text(), QStringLiteral("13:00:00"));
    Clock = QDateTime(QDate(2026, 3, 2), QTime(13, 59, 59));
    Form->UpdateTimeLabels();
    EXPECT_EQ(Form->lbThisHour->text(), QStringLiteral("00:01"));
    // The main timer refreshes them once 950 ms passed.
    Clock = QDateTime(QDate(2026, 3, 2), QTime(13, 30, 0));
    Tick += 900;
    Form->maintimerTimer();
    EXPECT_EQ(Form->lbThisHour->text(), QStringLiteral("00:01"));
    Tick += 50;
    Form->maintimerTimer();
    EXPECT_EQ(Form->lbThisHour->text(), QStringLiteral("30:00"));

    // Weather mode without a weather file: dashes; a click cycles the units at once.
    Profile()->MainWindowInfo = 1;
    Profile()->WeatherUnit = 0;
    Form->FForceUpdateWeather = true;
    Form->UpdateTimeLabels();
    EXPECT_EQ(Form->lbThisHour->text(), QStringLiteral("--\u00B0C --% --m/s"));
    EXPECT_TRUE(Form->lbThisHour->toolTip().isEmpty());
    for (int unit : {1, 2, 0}) {
        Form->lbThisHourClick();
        EXPECT_EQ(Profile()->WeatherUnit, unit);
    }
    Form->lbThisHourClick();
    EXPECT_EQ(Form->lbThisHour->text(), QStringLiteral("--\u00B0C --% --km/h"));

    // Fresh weather data fill the template; data older than the valid period show dashes.
    const QString file = GetWeatherFileName(2);
    QDir().mkpath(QFileInfo(file).path());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("?temp=21\r\n?temp_f=70\r\n?humidity=40\r\n?wind_speed=3\r\n?wind_speed_m=7\r\n?wind_speed_km=11\r\n");
    }
    PlayerIni()->WeatherValidPeriod = 12;
    Profile()->WeatherUnit = 0;
    Form->UpdateWeatherLabel();
    EXPECT_EQ(Form->lbThisHour->text(), QStringLiteral("21\u00B0C 40% 7m/s"));
    EXPECT_TRUE(Form->lbThisHour->toolTip().startsWith(QStringLiteral("Last updated: ")));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-13 * 3600), QFileDevice::FileModificationTime));
    }
    Form->UpdateWeatherLabel();
    EXPECT_EQ(Form->lbThisHour->text(), QStringLiteral("--\u00B0C --% --m/s"));
    EXPECT_TRUE(Form->lbThisHour->toolTip().isEmpty());
    QFile::remove(file);
}

TEST_F(OnAir, PlayingTimeLeftOverAtMost2000Items)
{
    PlayWithoutMixing();
    const int lens[3] = {1000, 2500, 4000};
    const QString files[3] = {Track(QStringLiteral("l1"), lens[0]), Track(QStringLiteral("l2"), lens[1]),
                              Track(QStringLiteral("l3"), lens[2])};
    // Item lengths as the tag reader gives them from the generated files.
    const auto make = [&](int ACount) -> TPlaylist & {
        Lists.push_back(std::make_unique<TPlaylist>());
        TPlaylist &pl = *Lists.back();
        for (int i = 0; i < ACount; ++i) {
            TPlaylistItem *it = pl.AddTrack(files[i % 3], TPlaylistAddParams());
            it->T.Duration = lens[i % 3];
            it->InfoLoaded = true;
        }
        return pl;
    };
    for (int following : {2000, 2001}) {
        TPlaylist &pl = make(following + 1);
        MainPlayback->SetCurrentPlaylist(&pl);
        pl.SetCurrentTrack(pl.GetPlaylistItem(0));
        Form->UpdateTimeLabels();
        if (following == 2001) {
            EXPECT_TRUE(Form->Label29->isHidden());
            continue;
        }
        int64_t total = 0;
        for (int i = 0; i <= following; ++i)
            total += lens[i % 3];
        EXPECT_FALSE(Form->Label29->isHidden());
        EXPECT_EQ(Form->Label29->text(), InterfaceString(22) + QLatin1Char(' ') + FormatDurationMS(total, InterfaceString(51)));
    }
    // Shuffle hides it.
    MainPlayback->Options().SetShuffle(true);
    Form->UpdateTimeLabels();
    EXPECT_TRUE(Form->Label29->isHidden());
    MainPlayback->Options().SetShuffle(false);
}

TEST_F(OnAir, ThrowingStepEndsTheTickLoggedAndTheNextRuns)
{
    int calls = 0;
    Form->TrayHint = [&calls](const QString &) {
        ++calls;
        throw std::runtime_error("tray gone");
    };
    Tick += 1000;
    Log.Lines.clear();
    Form->maintimerTimer();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Form->FInMainTimer);
    ASSERT_EQ(Log.Lines.size(), 1);
    EXPECT_TRUE(Log.Lines[0].contains(QStringLiteral("tray gone"))) << Log.Lines[0].toStdString();
    Form->TrayHint = nullptr;
    const int n = Form->MainTimerTickCount;
    Form->maintimerTimer();
    EXPECT_EQ(Form->MainTimerTickCount, n + 1);
}

TEST_F(OnAir, LevelLabelShowsAutoAmpOrReplayGain)
{
    const auto evenTick = [this] {
        Form->maintimerTimer();
        if (Form->MainTimerTickCount % 2)
            Form->maintimerTimer();
    };
    const bool keptOn = AutoAmpParams().AutoAmpOn;
    AutoAmpParams().AutoAmpOn = false;
    evenTick();
    EXPECT_EQ(Form->Label14->text(), QStringLiteral("off"));
    AutoAmpParams().AutoAmpOn = true;
    evenTick();
    EXPECT_TRUE(Form->Label14->text().isEmpty()); // no engine
    TPlaylist &pl = List({Track(QStringLiteral("rg"), 10000)});
    Play(pl);
    TPlaybackEngine *e = MainPlayback->MainStream();
    ASSERT_NE(e, nullptr);
    evenTick();
    if (e->AutoAmp()) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^x\\d+\\.\\d\\d$")).match(Form->Label14->text()).hasMatch())
            << Form->Label14->text().toStdString();
    }
    ASSERT_NE(e->Preamp(), nullptr);
    PlayerIni()->ReplayGainType = 1;
    e->SetHasReplayGain(true);
    struct
    {
        double Gain;
        const char *Text;
    } cases[] = {{-3.5, "ReplayGain: -3.5 dB"}, {0, "ReplayGain: +0.0 dB"}, {2.04, "ReplayGain: +2.0 dB"}};
    for (const auto &c : cases) {
        e->Preamp()->SetByIndex(TPreampValues::piReplayGain, c.Gain);
        evenTick();
        EXPECT_EQ(Form->Label14->text(), QString::fromLatin1(c.Text));
    }
    PlayerIni()->ReplayGainType = 0;
    evenTick();
    EXPECT_FALSE(Form->Label14->text().startsWith(QStringLiteral("ReplayGain")));
    AutoAmpParams().AutoAmpOn = keptOn;
}

// A scheduler list frame as the scheduler state pushes into it: repaints are counted.
struct TCountingFrame : vc::ISchedulerFrame
{
    void ShowSchedulerOn(vc::TSchedulerOnState) override {}
    void ShowManual(bool) override {}
    void ShowManualVisible(bool) override {}
    void EnableSwitches(bool, bool) override {}
    void ShowSkipNextRun(bool) override {}
    void Invalidate() override { ++Repaints; }
    int Repaints = 0;
};

TEST_F(OnAir, FlashingEventsRepaintTheSchedulerEvery400Ms)
{
    TCountingFrame frame;
    vc::SchedulerState().RegisterFrame(&frame);
    auto e = std::make_unique<TSchedule>();
    TSchedule *ev = vc::ScheduleList().Add(std::move(e));
    const auto ticks = [this](int AN) {
        for (int i = 0; i < AN; ++i)
            Form->maintimerTimer();
    };
    while (Form->MainTimerTickCount % 4 != 0)
        Form->maintimerTimer();
    const TColor c0 = Form->SchedulerFlashColor;
    ticks(4);
    EXPECT_EQ(frame.Repaints, 0); // nothing flashes
    EXPECT_NE(Form->SchedulerFlashColor, c0);
    ev->Flashing = true;
    ticks(8);
    EXPECT_EQ(frame.Repaints, 2);
    EXPECT_EQ(Form->SchedulerFlashColor, c0 == clRed ? clWindow : clRed);
    // The scheduler's lists blink in the colour the window gives them.
    ASSERT_TRUE(vc::SchedulerFrameHost().FlashColor);
    EXPECT_EQ(vc::SchedulerFrameHost().FlashColor(), vc::TColorToQColor(Form->SchedulerFlashColor));
    vc::SchedulerState().UnregisterFrame(&frame);
}

TEST_F(OnAir, ReentrantTickDoesNothing)
{
    const int n = Form->MainTimerTickCount;
    Form->FInMainTimer = true;
    Form->maintimerTimer();
    EXPECT_EQ(Form->MainTimerTickCount, n);
    Form->FInMainTimer = false;
    Form->maintimerTimer();
    EXPECT_EQ(Form->MainTimerTickCount, n + 1);
    EXPECT_FALSE(Form->FInMainTimer);
}

TEST_F(OnAir, IntroCountdownThresholdAndPause)
{
    uint32_t ms = 5000;
    Form->pbIntro->SetClock([&ms] { return ms; });
    PlayerIni()->ShowIntroCountdown = true;
    Profile()->NowPlayingViewStyle = 0;
    Form->UpdateIntroCountdown(500);
    EXPECT_TRUE(Form->pbIntro->isHidden());
    Form->UpdateIntroCountdown(501);
    EXPECT_FALSE(Form->pbIntro->isHidden());
    EXPECT_FALSE(Form->lbIntro->isHidden());
    Form->UpdateIntroCountdown(0);
    EXPECT_TRUE(Form->pbIntro->isHidden());

    TPlaylist &pl = List({Track(QStringLiteral("p"), 30000)});
    Play(pl);
    Form->UpdateIntroCountdown(10000);
    ms += 2000;
    Form->pbIntro->TimerTick();
    EXPECT_EQ(Form->lbIntro->text(), QStringLiteral("8.0"));
    PlaybackControl->DoPause(0);
    Pump();
    ms += 3000;
    Form->pbIntro->TimerTick();
    EXPECT_EQ(Form->lbIntro->text(), QStringLiteral("8.0"));
    PlaybackControl->DoPause(0);
    Pump();
    ms += 1000;
    Form->pbIntro->TimerTick();
    EXPECT_EQ(Form->lbIntro->text(), QStringLiteral("7.0"));
    // Reaching the end hides it and clears the captured intro.
    Form->SetIntroCaptured();
    ms += 8000;
    Form->pbIntro->TimerTick();
    EXPECT_TRUE(Form->pbIntro->isHidden());
    EXPECT_FALSE(Form->IntroCaptured());
}

TEST_F(OnAir, CountdownAtStartAndOutroThroughTheRealControl)
{
    PlayerIni()->ShowIntroCountdown = true;
    Profile()->NowPlayingViewStyle = 0;
    Profile()->AutoJinglesEnabled = false;
    TPlaylist &pl = List({Track(QStringLiteral("i1"), 40000), Track(QStringLiteral("i2"), 40000)});
    pl.GetPlaylistItem(0)->T.Intro = 20000;
    pl.GetPlaylistItem(0)->T.CueIn = 1500;
    pl.GetPlaylistItem(1)->T.Intro = 12000;
    Play(pl);
    EXPECT_FALSE(Form->pbIntro->isHidden());
    EXPECT_EQ(Form->pbIntro->Max(), 18500);
    ASSERT_TRUE(WaitForNextTrack());

    // At the outro (15 s from the end, mix 3 s from the end) the next intro is announced.
    TPlaybackEngine *e = MainPlayback->MainStream();
    ASSERT_NE(e, nullptr);
    e->SetTimeMark(TTimeMarkType::tmOutro, 15000);
    e->SetTimeMark(TTimeMarkType::tmMix, 3000);
    ASSERT_EQ(MainPlayback->NextTrack(), pl.GetPlaylistItem(1));
    PlaybackControl->OnPlaybackEvent(PlaybackControl, TPlaybackNotifyType::plnOutro);
    EXPECT_EQ(Form->pbIntro->Max(), 24000);
    EXPECT_TRUE(Form->IntroCaptured());
    // The next start, the playback's own at the mix point, keeps the captured countdown and
    // clears the flag.
    for (int i = 0; i < 450 && MainPlayback->CurrentTrack() != pl.GetPlaylistItem(1); ++i)
        Advance(100, false);
    ASSERT_EQ(MainPlayback->CurrentTrack(), pl.GetPlaylistItem(1));
    EXPECT_EQ(Form->pbIntro->Max(), 24000);
    EXPECT_FALSE(Form->IntroCaptured());
    // With Break on the outro announces nothing.
    Form->UpdateIntroCountdown(0);
    MainPlayback->Options().SetBreak(true);
    PlaybackControl->OnPlaybackEvent(PlaybackControl, TPlaybackNotifyType::plnOutro);
    EXPECT_TRUE(Form->pbIntro->isHidden());
    MainPlayback->Options().SetBreak(false);
}

TEST_F(OnAir, RightClickSeeksMiddleClickCyclesAndStores)
{
    TPlaylist &pl = List({Track(QStringLiteral("long"), 181000)});
    Play(pl);
    TPlaybackEngine *e = MainPlayback->MainStream();
    ASSERT_NE(e, nullptr);
    e->SetTimeMark(TTimeMarkType::tmCueOut, 180000);
    Form->UpdateNowPlayingMarks();
    EXPECT_EQ(Form->NPBar->Len(), 180000);
    Form->NPBar->resize(400, 20);
    Profile()->CanChangeTrackPos = false;
    Form->NPBarMouseUp(Qt::RightButton, 200);
    EXPECT_LT(MainPlayback->PlaybackPos(), 1000);
    Profile()->CanChangeTrackPos = true;
    uint32_t ms = 1000;
    Form->pbIntro->SetClock([&ms] { return ms; });
    PlayerIni()->ShowIntroCountdown = true;
    Profile()->NowPlayingViewStyle = 0;
    Form->UpdateIntroCountdown(100000);
    const int64_t before = MainPlayback->PlaybackPos();
    Form->NPBarMouseUp(Qt::RightButton, 200);
    Pump();
    EXPECT_NEAR(MainPlayback->PlaybackPos(), 90000, 50);
    EXPECT_EQ(Form->NPBar->Pos(), 90000);
    // The countdown moved by the distance sought; a seek past its end ends it.
    EXPECT_EQ(Form->pbIntro->Max(), 100000 - (90000 - before));
    EXPECT_FALSE(Form->pbIntro->isHidden());
    Form->SetIntroCaptured();
    Form->NPBarMouseUp(Qt::RightButton, 300);
    Pump();
    EXPECT_NEAR(MainPlayback->PlaybackPos(), 135000, 50);
    EXPECT_TRUE(Form->pbIntro->isHidden());
    EXPECT_FALSE(Form->IntroCaptured());

    // Focus text: remaining minutes and seconds and the listeners, for screen readers.
    Form->NPBarEnter();
    EXPECT_TRUE(Form->NPBar->AdditionalTitle().startsWith(QStringLiteral("Remaining: 0 minutes 4")))
        << Form->NPBar->AdditionalTitle().toStdString();
    EXPECT_TRUE(Form->NPBar->accessibleName().contains(Form->NPBar->AdditionalTitle()));

    Form->NPBar->SetVisMode(TNPVisMode::visNone);
    const TNPVisMode cycle[] = {TNPVisMode::visWave, TNPVisMode::visSpectrum, TNPVisMode::visNone};
    for (TNPVisMode m : cycle) {
        Form->NPBarMouseUp(Qt::MiddleButton, 10);
        EXPECT_EQ(Form->NPBar->VisMode(), m);
        EXPECT_EQ(PlayerIni()->NowPlayingVis, m);
    }
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    Pump();
    Form->NPBarEnter();
    EXPECT_TRUE(Form->NPBar->AdditionalTitle().isEmpty());
}

TEST_F(OnAir, NotificationsOfTheRealControl)
{
    TPlaylist &pl = List({Track(QStringLiteral("n1"), 3000), Track(QStringLiteral("n2"), 3000),
                          Track(QStringLiteral("n3"), 3000)});
    Play(pl);
    // plnAfterPlay: the title on air; plnNextTrackUpdated: the next track.
    EXPECT_EQ(Form->NPBar->Title(), pl.GetPlaylistItem(0)->TrackTitle);
    EXPECT_FALSE(Form->NPBar->Title().isEmpty());
    ASSERT_TRUE(WaitForNextTrack());
    EXPECT_EQ(Form->lNextTrack->Title(), PlaybackControl->NextTrackTitle());
    EXPECT_FALSE(Form->lNextTrack->Title().isEmpty());

    // A manual stream title shows until the next track starts.
    Profile()->NowPlayingBarTrackTitle = 1;
    TdmPlayer::DoSetCastTitle(QStringLiteral("Live from the studio"));
    Pump();
    EXPECT_EQ(Form->NPBar->Title(), QStringLiteral("Live from the studio"));
    // plnPlay with "turn off after Next" releases Repeat.
    Form->miDisableRptOnNext->setChecked(true);
    Form->btRepeat->setChecked(true);
    PlaybackControl->DoNextTrack(0);
    EXPECT_FALSE(Form->btRepeat->isChecked());
    Advance(200);
    EXPECT_EQ(MainPlayback->CurrentTrack(), pl.GetPlaylistItem(1));
    EXPECT_EQ(Form->NPBar->Title(), pl.GetPlaylistItem(1)->TrackTitle);
    EXPECT_TRUE(TdmPlayer::ManualCastTitle().isEmpty());

    // Break: the track ends, the button follows the option, playback stops.
    MainPlayback->Options().SetBreak(true);
    Form->btBreak->setChecked(false);
    Form->UpdateIntroCountdown(5000);
    Advance(3500);
    // The stop after the track's end is handed over through the playback's own timers.
    EXPECT_TRUE(vctest::waitUntil(
        [this] {
            Pump();
            return MainPlayback->PlaybackState() != TPlaybackState::psPlay;
        },
        5000));
    EXPECT_TRUE(Form->btBreak->isChecked());
    // plnStop: stopped state, countdown hidden.
    EXPECT_TRUE(Form->pbIntro->isHidden());
    EXPECT_EQ(Form->NPBar->Title(), PlayerIni()->StrNowPlayingEmpty);
    EXPECT_EQ(Form->NPBar->Len(), 1); // the bar keeps a length of at least 1
    MainPlayback->Options().SetBreak(false);
}

// A track that starts while the track-information panel shows it: its play count and date
// changed, so the panel is read again; another focused row is left as it is.
TEST_F(OnAir, TheInformationPanelRereadsTheTrackThatStarted)
{
    Form->CurrentTrackInTI->setChecked(false);
    for (const int focused : {0, 1}) {
        SCOPED_TRACE(focused);
        TPlaylist &pl = List({Track(QStringLiteral("c1"), 3000), Track(QStringLiteral("c2"), 3000)});
        TListFrame frame(&pl);
        TOneTab tabs(&frame);
        ShowTab(frame, tabs);
        frame.Focused = focused;
        Form->tmrUpdateTagInfo.stop();
        Play(pl);
        EXPECT_EQ(MainPlayback->CurrentTrack(), pl.GetPlaylistItem(0));
        EXPECT_EQ(Form->tmrUpdateTagInfo.isActive(), focused == 0);
        PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
        Pump();
        PlaybackControl->SetPageControl(nullptr);
    }
}

TEST_F(OnAir, SelectionAndBreakRowsOfThePlayingTab)
{
    TPlaylist &pl = List({Track(QStringLiteral("b1"), 2000), Track(QStringLiteral("b2"), 2000),
                          QStringLiteral("http://dj:secret@radio.example/live")});
    TListFrame frame(&pl);
    TOneTab tabs(&frame);
    ShowTab(frame, tabs);
    // A selection change: panel 0 shows the focused row's file, without credentials.
    frame.Focused = 2;
    frame.OnSelectionChange(&frame);
    EXPECT_EQ(Form->StatusPanels[0]->PanelText(), QStringLiteral("http://radio.example/live"));
    EXPECT_TRUE(Form->tmrUpdateTagInfo.isActive());
    Form->tmrUpdateTagInfoTimer();
    EXPECT_FALSE(Form->tmrUpdateTagInfo.isActive());

    // Break after the first track: playback stops and the row after it is selected.
    MainPlayback->Options().SetBreak(true);
    Play(pl);
    Advance(2500);
    EXPECT_TRUE(vctest::waitUntil(
        [this] {
            Pump();
            return MainPlayback->PlaybackState() != TPlaybackState::psPlay;
        },
        5000));
    EXPECT_EQ(frame.Selected, std::set<int>({1}));
    MainPlayback->Options().SetBreak(false);
    PlaybackControl->SetPageControl(nullptr);
}

TEST_F(OnAir, DatabaseWarningFollowsTheLastPing)
{
    for (int i = 0; i < 100; ++i)
        Form->maintimerTimer();
    ASSERT_EQ(Form->MainTimerTickCount % 100, 0);
    EXPECT_EQ(Form->lbNoDatabase->isHidden(), dmSQLite && dmSQLite->PingResult());
    if (!Form->lbNoDatabase->isHidden() && dmSQLite) {
        EXPECT_EQ(Form->lbNoDatabase->toolTip(), dmSQLite->PingLastError());
    }
}

TEST_F(OnAir, ActiveAuxPlayerFromTheFocusWidget)
{
    auto *player = new TAuxPlayerFr(Form->centralWidget());
    auto *holder = new QWidget(player);
    auto *frame = new TPlaylistFr(holder);
    auto *list = new QLabel(frame);
    list->setFocusPolicy(Qt::StrongFocus);
    Form->show();
    QApplication::setActiveWindow(Form);
    list->setFocus();
    ASSERT_EQ(Form->focusWidget(), list);
    EXPECT_EQ(GetActiveAuxPlayer(), nullptr); // the frame of a playlist tab
    frame->setProperty("FIsAux", true);
    EXPECT_EQ(GetActiveAuxPlayer(), player);
    Form->NPBar->setFocus();
    EXPECT_EQ(GetActiveAuxPlayer(), nullptr);
    Form->hide();
    delete player;
}

TEST_F(OnAir, CaptionStatusPanelsAndSchedulerSwitch)
{
    Form->FFormCaptionData.Base = QStringLiteral("Vellacast");
    Form->FFormCaptionData.Event = QStringLiteral("[News]");
    Form->UpdateFormCaption();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Vellacast [News]"));
    // A stream address in the title on air loses its credentials.
    PlayerIni()->ShowNowplayingInTitle = true;
    Form->SetNowPlaying(QStringLiteral("http://dj:secret@radio.example/live"));
    EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("secret")));
    EXPECT_FALSE(Form->NPBar->Title().contains(QStringLiteral("secret")));
    EXPECT_TRUE(Form->windowTitle().startsWith(QStringLiteral("http://radio.example/live - Vellacast")))
        << Form->windowTitle().toStdString();
    PlayerIni()->ShowNowplayingInTitle = false;

    EXPECT_EQ(Form->Label17->text(), QFileInfo(ProfileFileName()).completeBaseName());

    vc::TSchedulerState &s = vc::SchedulerState();
    s.SetSchedulerOn(vc::TSchedulerOnState::cbChecked);
    s.SetManualVisible(true);
    s.SetManual(true);
    Form->UpdateStatusPanels();
    const QString on = TForm1::OnOffText(true);
    EXPECT_EQ(Form->StatusPanels[5]->PanelText(), QStringLiteral("Schedule: ") + on + QStringLiteral(" [MAN]"));
    s.SetManual(false);
    s.SetSchedulerOn(vc::TSchedulerOnState::cbGrayed);
    Form->UpdateStatusPanels();
    EXPECT_EQ(Form->StatusPanels[5]->PanelText(), QStringLiteral("Schedule: ") + on + QStringLiteral(" [OFF]"));
    EXPECT_EQ(Form->StatusPanels[5]->ImageIndex(), 1);
    // The silence detector's switch and the listeners panel's visibility.
    Profile()->QOn = false;
    Form->StatusBar1Panels4DblClick();
    EXPECT_TRUE(Profile()->QOn);
    EXPECT_EQ(Form->StatusPanels[4]->PanelText(), InterfaceString(5) + QStringLiteral(": ") + on);
    EXPECT_EQ(Form->StatusPanels[4]->ImageIndex(), 1);
    Form->StatusBar1Panels4DblClick();
    EXPECT_FALSE(Profile()->QOn);
    PlayerIni()->bEnableBroadcast = true;
    Form->UpdateStatusPanels();
    EXPECT_FALSE(Form->StatusPanels[2]->isHidden());
    PlayerIni()->bEnableBroadcast = false;
    Form->UpdateStatusPanels();
    EXPECT_TRUE(Form->StatusPanels[2]->isHidden());
    // Double-clicking the grayed switch turns it fully on, then off, at once: the switch
    // asks nothing (a box would stand between the operator and the scheduler).
    Profile()->btnSchedulerOn = true;
    QStringList asked;
    const auto keptBoxes = vc::SetMessageBoxPresenter([&asked](const QString &T, const QString &, int) {
        asked << T;
        return IDNO;
    });
    const auto dblClick = [this] {
        QWidget *panel = Form->StatusPanels[5];
        const QPointF at(panel->width() / 2.0, panel->height() / 2.0);
        QMouseEvent e(QEvent::MouseButtonDblClick, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    };
    dblClick();
    EXPECT_EQ(s.SchedulerOn(), vc::TSchedulerOnState::cbChecked);
    dblClick();
    EXPECT_EQ(s.SchedulerOn(), vc::TSchedulerOnState::cbUnchecked);
    EXPECT_EQ(Form->StatusPanels[5]->ImageIndex(), 0);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    vc::SetMessageBoxPresenter(keptBoxes);

    // The switch notices: logged only while the main timer runs, never for grayed.
    Log.Lines.clear();
    s.SetSchedulerOn(vc::TSchedulerOnState::cbChecked); // timer stopped: no line
    Form->maintimer.start();
    s.SetSchedulerOn(vc::TSchedulerOnState::cbGrayed);
    s.SetSchedulerOn(vc::TSchedulerOnState::cbUnchecked);
    s.SetManual(true);
    Form->maintimer.stop();
    EXPECT_EQ(Log.Lines, QStringList({QStringLiteral("5 Schedule: ") + TForm1::OnOffText(false),
                                      QStringLiteral("5 Schedule Manual: ") + on}));
    s.SetManual(false);
}

TEST_F(OnAir, CaptionNamesTheEventThatLoadedThePlaylist)
{
    // A real event start: its playlist file goes into the playing playlist.
    TPlaylist &pl = List({Track(QStringLiteral("e0"), 5000)});
    MainPlayback->SetCurrentPlaylist(&pl);
    const QString m3u = Dir.filePath(QStringLiteral("news.m3u8"));
    {
        QFile f(m3u);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Track(QStringLiteral("e1"), 3000).toUtf8() + "\n");
    }
    auto ev = std::make_unique<TSchedule>();
    ev->TaskName = QStringLiteral("News");
    ev->FileName = m3u;
    vc::ScheduleList().Add(std::move(ev));
    vc::RunEventNow(0);
    Pump();
    ASSERT_EQ(vc::LastEventName(), QStringLiteral("News"));
    Form->FFormCaptionData.Base = QStringLiteral("Vellacast");
    const QString dir = QFileInfo(ProfileFileName()).path();
    vc::SetCurrentScheduleFile(dir + QStringLiteral("/day.sdl"));
    Form->UpdateStatusPanels();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Vellacast [day.sdl/News]"));
    vc::SetCurrentScheduleFile(dir + QStringLiteral("/Schedule/") + QFileInfo(ProfileFileName()).completeBaseName() +
                               QStringLiteral(".sdl"));
    Form->UpdateStatusPanels();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Vellacast [News]"));
    vc::SetCurrentScheduleFile(QString());
}

TEST_F(OnAir, ListenersPanelDrawsTheNumbersBold)
{
    vc::TStatusPanel *p = Form->StatusPanels[2];
    p->setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    p->SetPanelText(QStringLiteral("Current: |5|  Peak: |9|"));
    p->resize(400, 30);
    const QImage img = p->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QFont normal = p->font(), bold = p->font();
    bold.setBold(true);
    const QFontMetrics fn(normal), fb(bold);
    // Dark pixels in the columns [AFrom, ATo) of an image.
    const auto ink = [](const QImage &AImg, int AFrom, int ATo) {
        int n = 0;
        for (int x = std::max(0, AFrom); x < std::min(AImg.width(), ATo); ++x)
            for (int y = 0; y < AImg.height(); ++y)
                n += qGray(AImg.pixel(x, y)) < 100;
        return n;
    };
    // The same glyph drawn normal and bold on the panel's background, for comparison.
    const auto reference = [&](const QString &AText, const QFont &AFont) {
        QImage r(img.size(), QImage::Format_RGB32);
        r.fill(QColor(0xE9, 0xE7, 0xE3));
        QPainter pr(&r);
        pr.setFont(AFont);
        pr.setPen(p->palette().color(QPalette::WindowText));
        pr.drawText(10, r.height() / 2 + QFontMetrics(AFont).ascent() / 2, AText);
        pr.end();
        return ink(r, 0, r.width());
    };
    const int digitFrom = 2 + fn.horizontalAdvance(QStringLiteral("Current: "));
    const int digitInk = ink(img, digitFrom, digitFrom + fb.horizontalAdvance(QStringLiteral("5")));
    const int boldRef = reference(QStringLiteral("5"), bold), normalRef = reference(QStringLiteral("5"), normal);
    ASSERT_GT(boldRef, normalRef);
    EXPECT_LT(std::abs(digitInk - boldRef), std::abs(digitInk - normalRef)) << digitInk << " " << boldRef << " " << normalRef;
    const int labelInk = ink(img, 2, digitFrom - 1);
    const int labelBold = reference(QStringLiteral("Current:"), bold), labelNormal = reference(QStringLiteral("Current:"), normal);
    EXPECT_LT(std::abs(labelInk - labelNormal), std::abs(labelInk - labelBold))
        << labelInk << " " << labelBold << " " << labelNormal;
}

TEST_F(OnAir, RecordingAndDTMFPanels)
{
    bool First = false, Second = false;
    int64_t FirstMs = 0, SecondMs = 0;
    Form->ArchiveState = [&, this](int AIndex) {
        TForm1::TArchiveRecording r;
        r.Recording = AIndex == 0 ? First : Second;
        r.Started = Tick - (AIndex == 0 ? FirstMs : SecondMs);
        return r;
    };
    struct
    {
        bool First, Second;
        int64_t FirstMs, SecondMs;
        const char *Text; // empty: hidden
    } cases[] = {
        {true, false, 3599999, 0, "Recording: 59:59"},
        {true, false, 3723000, 0, "Recording: 1:02:03"},
        {false, true, 0, 61500, "01:01"},
        {false, false, 0, 0, ""},
    };
    for (const auto &c : cases) {
        First = c.First;
        Second = c.Second;
        FirstMs = c.FirstMs;
        SecondMs = c.SecondMs;
        Form->UpdateTimeLabels();
        const QString want = QString::fromUtf8(c.Text);
        EXPECT_EQ(Form->StatusPanels[1]->isHidden(), want.isEmpty()) << c.Text;
        if (!want.isEmpty()) {
            EXPECT_EQ(Form->StatusPanels[1]->PanelText(), want);
        }
    }

    // DTMF: shown only for trouble; the stream source's status as hint, without credentials.
    auto ev = std::make_unique<TSchedule>();
    ev->DTMFOn = true;
    vc::ScheduleList().Add(std::move(ev));
    bool running = true;
    vc::TDTMFCheckerHooks keep = vc::DTMFCheckerHooks();
    vc::DTMFCheckerHooks() = {[&running] { return running; }, [](int) {}, [] {}};
    vc::UpdateDTMFChecker();
    ASSERT_TRUE(vc::DTMFInUse());
    PlayerIni()->DTMFSource = 1;
    QString status = QStringLiteral("[OK] http://radio.example/dtmf");
    Form->DTMFSourceStatus = [&status] { return status; };
    Form->UpdateTimeLabels();
    EXPECT_TRUE(Form->StatusPanels[3]->isHidden());
    status = QStringLiteral("Connecting to http://user:pw@radio.example/dtmf");
    Form->UpdateTimeLabels();
    EXPECT_FALSE(Form->StatusPanels[3]->isHidden());
    EXPECT_EQ(Form->StatusPanels[3]->PanelText(), QStringLiteral("DTMF: connecting"));
    EXPECT_EQ(Form->StatusPanels[3]->toolTip(), QStringLiteral("Connecting to http://radio.example/dtmf"));
    running = false;
    Form->UpdateTimeLabels();
    EXPECT_EQ(Form->StatusPanels[3]->PanelText(), QStringLiteral("DTMF: error"));
    PlayerIni()->DTMFSource = 0;
    vc::DTMFCheckerHooks() = keep;
    vc::ScheduleList().Clear();
    vc::UpdateDTMFChecker();
    Form->UpdateTimeLabels();
    EXPECT_TRUE(Form->StatusPanels[3]->isHidden());
}

TEST_F(OnAir, UpcomingEventOnTheRealSchedulerState)
{
    // The scheduler's run-in update flags events due within the announce time; the window
    // shows the first flagged one in list order.
    const auto add = [](const QString &AName, int AStartsInSec) {
        auto e = std::make_unique<TSchedule>();
        e->TaskName = AName;
        e->FileName = QStringLiteral("/station/events/") + AName + QStringLiteral(".m3u8");
        e->IntTimeToStart = AStartsInSec / 86400.0;
        return vc::ScheduleList().Add(std::move(e));
    };
    Profile()->ScheduleAnnounceTime = 10;
    add(QStringLiteral("Later"), 3600);
    TSchedule *first = add(QStringLiteral("News 100% local"), 9);
    TSchedule *second = add(QStringLiteral("Ads"), 2); // starts earlier, but listed later
    vc::SchedulerState().SetSchedulerOn(vc::TSchedulerOnState::cbChecked);
    Profile()->NowPlayingViewStyle = 0;
    Form->UpdateTimeLabels();
    ASSERT_TRUE(first->Flashing);
    ASSERT_TRUE(second->Flashing);
    Form->ScheduleEventFlashTimer();
    EXPECT_EQ(Form->lScheduleEvent->Title(), QStringLiteral("Upcoming Event: News 100% local"));
    EXPECT_FALSE(Form->lScheduleEventToStart->isHidden());
    const bool shownFirst = !Form->lScheduleEvent->isHidden();
    Form->ScheduleEventFlashTimer();
    EXPECT_NE(!Form->lScheduleEvent->isHidden(), shownFirst); // it blinks
    // The countdown comes from the time-label update.
    Form->UpdateTimeLabels();
    EXPECT_EQ(Form->lScheduleEventToStart->text(), QStringLiteral("00:00:09"));

    // Minimal style: no prefix, no countdown.
    Profile()->NowPlayingViewStyle = -1;
    Form->ScheduleEventFlashTimer();
    EXPECT_EQ(Form->lScheduleEvent->Title(), QStringLiteral("News 100% local"));
    EXPECT_TRUE(Form->lScheduleEventToStart->isHidden());
    Profile()->NowPlayingViewStyle = 0;

    // Both start: their flags clear, both controls hide.
    first->IntTimeToStart = 0;
    second->IntTimeToStart = 0;
    Form->UpdateTimeLabels();
    Form->ScheduleEventFlashTimer();
    EXPECT_TRUE(Form->lScheduleEvent->isHidden());
    EXPECT_TRUE(Form->lScheduleEventToStart->isHidden());

    // Switched off for a while (grayed): still shown; off: nothing, every flag cleared.
    second->IntTimeToStart = 2 / 86400.0;
    vc::SchedulerState().SetSchedulerOn(vc::TSchedulerOnState::cbGrayed);
    Form->UpdateTimeLabels();
    Form->ScheduleEventFlashTimer();
    EXPECT_EQ(Form->lScheduleEvent->Title(), QStringLiteral("Upcoming Event: Ads"));
    vc::SchedulerState().SetSchedulerOn(vc::TSchedulerOnState::cbUnchecked);
    Form->ScheduleEventFlashTimer();
    EXPECT_FALSE(second->Flashing);
    EXPECT_TRUE(Form->lScheduleEvent->isHidden());
}

TEST_F(OnAir, TaskbarButtonWithoutSkipStateLogsOnce)
{
    int boxes = 0;
    const auto kept = vc::SetMessageBoxPresenter([&boxes](const QString &, const QString &, int) {
        ++boxes;
        return 0;
    });
    Profile()->Taskbar_btn = false;
    Log.Lines.clear();
    Form->ApplyTaskbarButton();
    EXPECT_EQ(Log.Lines.size(), 1);
    EXPECT_TRUE(Log.Lines.value(0).contains(QStringLiteral("taskbar"))) << Log.Lines.value(0).toStdString();
    EXPECT_EQ(boxes, 0);
    // Each minimise of the shown window applies it again. Showing loads the start-up
    // profile, which starts from the defaults: the option is set again.
    Form->show();
    Profile()->Taskbar_btn = false;
    Form->StartOnAir();
    Form->maintimer.stop();
    Log.Lines.clear();
    Form->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(Log.Lines.size(), 1) << Log.Lines.join(QLatin1Char('\n')).toStdString();
    Form->hide();
    Log.Lines.clear();
    Profile()->Taskbar_btn = true;
    Form->ApplyTaskbarButton();
    EXPECT_EQ(Log.Lines.size(), 0);
    vc::SetMessageBoxPresenter(kept);
}

} // namespace

namespace {

// A paused track is still on air: "Last played" names the track before it, as while it
// plays.
TEST_F(OnAir, LastPlayedWhilePausedIsTheTrackBeforeTheOneOnAir)
{
    PlayWithoutMixing();
    TPlaylist &pl = List({Track(QStringLiteral("p1"), 1000), Track(QStringLiteral("p2"), 4000)});
    Play(pl);
    PlaybackControl->DoNextTrack(0);
    Advance(300);
    ASSERT_EQ(MainPlayback->CurrentTrack(), pl.GetPlaylistItem(1));
    const QString before = GetLastPlayedPlaylistTitle(false);
    const QString onAir = GetLastPlayedPlaylistTitle(true);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_NE(before, onAir);
    PlaybackControl->DoPause(0);
    Advance(200);
    ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPause);
    EXPECT_EQ(GetLastPlayedPlaylistTitle(false), before);
    PlaybackControl->DoPause(0);
    Advance(200);
    EXPECT_EQ(GetLastPlayedPlaylistTitle(false), before);
}

} // namespace

namespace {

// An event that starts on a stopped player goes in after the row that aired last; playout
// goes on below it, never from the first, already played row.
TEST_F(OnAir, AnEventOnAStoppedPlayerGoesOnBelowTheAiredRows)
{
    PlayWithoutMixing();
    TPlaylist &pl = List({Track(QStringLiteral("e1"), 1000), Track(QStringLiteral("e2"), 1000),
                          Track(QStringLiteral("e3"), 3000), Track(QStringLiteral("e4"), 3000)});
    Play(pl);
    for (int i = 1; i <= 2; ++i) {
        PlaybackControl->DoNextTrack(0);
        Advance(100);
    }
    ASSERT_EQ(MainPlayback->CurrentTrack(), pl.GetPlaylistItem(2));
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    Advance(200);
    ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psNone);

    RunSpeechEvent();
    ASSERT_EQ(pl.Count(), 5);
    EXPECT_EQ(pl.GetPlaylistItem(3)->FN, Dir.filePath(QStringLiteral("speech.wav")));
    EXPECT_EQ(MainPlayback->CurrentTrack(), pl.GetPlaylistItem(3));
    ASSERT_TRUE(WaitForNextTrack());
    EXPECT_EQ(MainPlayback->NextTrack(), pl.GetPlaylistItem(4));
    // The speech item, played, leaves the list as the row after it starts.
    const QString after = pl.GetPlaylistItem(4)->FN;
    // The start after the speech is handed over through the playback's own timers.
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            Advance(50);
            return MainPlayback->CurrentTrack() && MainPlayback->CurrentTrack()->FN == after;
        },
        5000));
}

} // namespace

namespace {

// Thirteen rows aired, the profile saved as a close saves it, and loaded again as a start
// loads it: the rows come back played, and playout goes on below them, for the next track
// and for an event that starts the stopped player.
TEST_F(OnAir, AfterARestartPlayoutGoesOnBelowTheAiredRows)
{
    PlayWithoutMixing();
    const QString prf = UsrDir() + QStringLiteral("Profile/Work.prf");
    TPlaylist *pl = Form->PlaylistZone()->TabPlaylist(0);
    ASSERT_NE(pl, nullptr);
    for (int i = 0; i < 20; ++i)
        pl->AddTrack(Track(QStringLiteral("r%1").arg(i), 1000), TPlaylistAddParams());
    Play(*pl);
    for (int i = 1; i <= 12; ++i) {
        PlaybackControl->DoNextTrack(0);
        Advance(100);
    }
    ASSERT_EQ(pl->GetCurrentTrackIndex(), 12);
    ASSERT_TRUE(Form->SaveProfile(prf));
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    Advance(200);

    Form->LoadProfile(prf);
    TPlaylist *back = Form->PlaylistZone()->TabPlaylist(0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Count(), 20);
    ASSERT_EQ(MainPlayback->CurrentPlaylist(), back);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(back->GetPlaylistItem(i)->Played, i <= 12) << i;
    ASSERT_TRUE(WaitForNextTrack());
    EXPECT_EQ(MainPlayback->NextTrack(), back->GetPlaylistItem(13));
    EXPECT_EQ(Form->lNextTrack->Title(), back->GetPlaylistItem(13)->TrackTitle);

    RunSpeechEvent();
    ASSERT_EQ(back->Count(), 21);
    EXPECT_EQ(MainPlayback->CurrentTrack(), back->GetPlaylistItem(13));
    EXPECT_EQ(back->GetPlaylistItem(13)->FN, Dir.filePath(QStringLiteral("speech.wav")));
    ASSERT_TRUE(WaitForNextTrack());
    EXPECT_EQ(MainPlayback->NextTrack(), back->GetPlaylistItem(14));
}

} // namespace

namespace {

// The totals follow the playlist a profile load brings: twenty rows after a profile of two.
TEST_F(OnAir, TotalsCountThePlaylistOfTheProfileLoaded)
{
    const QString dir = UsrDir() + QStringLiteral("Profile/");
    const auto store = [&](const QString &AName, int ARows) {
        TPlaylist *pl = Form->PlaylistZone()->TabPlaylist(0);
        ASSERT_NE(pl, nullptr);
        pl->ClearPlaylist(TPlaylistClearFlag::cfAll);
        for (int i = 0; i < ARows; ++i)
            pl->AddTrack(Track(QStringLiteral("%1%2").arg(AName).arg(i), 1000), TPlaylistAddParams());
        ASSERT_TRUE(Form->SaveProfile(dir + AName + QStringLiteral(".prf")));
    };
    store(QStringLiteral("Default"), 20);
    store(QStringLiteral("Two"), 2);
    const auto totalsSay = [&](int ARows) {
        const QString want = QStringLiteral("%1: %2 [").arg(InterfaceString(3)).arg(ARows);
        return vctest::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                Form->maintimerTimer();
                return Form->lbTracks->text().startsWith(want);
            },
            5000);
    };
    for (const auto &[name, rows] : {std::pair{QStringLiteral("Two"), 2}, std::pair{QStringLiteral("Default"), 20},
                                     std::pair{QStringLiteral("Two"), 2}}) {
        SCOPED_TRACE(name.toStdString());
        Form->LoadProfile(dir + name + QStringLiteral(".prf"));
        ASSERT_EQ(Form->PlaylistZone()->TabPlaylist(0)->Count(), rows);
        EXPECT_TRUE(totalsSay(rows)) << Form->lbTracks->text().toStdString();
    }
    // On air: the playing playlist plays on, the totals count the tab the load brought.
    TPlaylist *two = Form->PlaylistZone()->TabPlaylist(0);
    MainPlayback->SetCurrentPlaylist(two);
    PlaybackControl->DoStartPlayback(0, 0);
    Pump();
    ASSERT_EQ(MainPlayback->PlaybackState(), TPlaybackState::psPlay);
    Advance(300);
    Form->LoadProfile(dir + QStringLiteral("Default.prf"));
    ASSERT_EQ(Form->PlaylistZone()->TabPlaylist(0)->Count(), 20);
    EXPECT_TRUE(totalsSay(20)) << Form->lbTracks->text().toStdString();
}

} // namespace


namespace {

// A stop exports the stopped state: the empty entry named by the "nothing on air" text,
// the same text as cast title, and neither a next nor a previous track.
TEST_F(OnAir, AStopExportsTheStoppedStateWithoutNextOrPreviousTrack)
{
    TPlayerIni &ini = *PlayerIni();
    ini.StrNowPlayingEmpty = QStringLiteral("Off air");
    ini.ExportFormat = 0;
    ini.IncludeNextTrack = true;
    const QString file = vc::NowPlayingTarget();
    ASSERT_FALSE(file.isEmpty());
    TPlaylist &pl = List({Track(QStringLiteral("s1"), 3000), Track(QStringLiteral("s2"), 3000)});
    Play(pl);
    Advance(300);
    QFile::remove(file);
    PlaybackControl->DoStop(TMoveSelectionKind::msNone, 0);
    Pump();
    QByteArray xml;
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            QFile f(file);
            xml = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return xml.contains("</PLAYER>");
        },
        5000));
    QXmlStreamReader r(xml);
    QStringList elements;
    QXmlStreamAttributes track;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement) {
            elements << r.name().toString();
            if (r.name() == u"TRACK")
                track = r.attributes();
        }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(elements, QStringList({"PLAYER", "TRACK"}));
    EXPECT_EQ(track.value(QStringLiteral("FILENAME")).toString(), QStringLiteral("Off air"));
    EXPECT_EQ(track.value(QStringLiteral("CASTTITLE")).toString(), QStringLiteral("Off air"));
    EXPECT_EQ(track.value(QStringLiteral("ARTIST")).toString(), QString());
    EXPECT_EQ(track.value(QStringLiteral("DURATION")).toString(), QStringLiteral("\u2013\u2013:\u2013\u2013"));
    ini.IncludeNextTrack = false;
    ini.StrNowPlayingEmpty.clear();
}

} // namespace
