// The pre-listen window over a real main playback: output slot 2 on this process's ALSA
// "null" device, every other slot on the no-sound device with the manual clock, tracks
// made at test time.
#include "player/panels/frm_prelisten.h"
#include "player/playout/tests/playout_testutil.h"

#include "audio/audio_main.h"
#include "audio/engine_bass.h"
#include "audio/engine_linein.h"
#include "audio/engine_select.h"
#include "controls/suaccessible.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/playback.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPointer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace {

const bool GNullDevice = vctest::defineNullSoundDevice();
constexpr int Rate = 48000;

// Sum of squares and count of what a DSP on a channel sees.
struct TLevel
{
    std::mutex M;
    double SumSq = 0;
    int64_t Count = 0;
    static void Proc(HDSP, DWORD, void *buffer, DWORD length, void *user)
    {
        auto *l = static_cast<TLevel *>(user);
        const float *s = static_cast<const float *>(buffer);
        std::lock_guard g(l->M);
        for (DWORD i = 0; i < length / 4; ++i)
            l->SumSq += double(s[i]) * s[i];
        l->Count += length / 4;
    }
    int64_t Samples()
    {
        std::lock_guard g(M);
        return Count;
    }
    double Rms()
    {
        std::lock_guard g(M);
        return Count ? std::sqrt(SumSq / double(Count)) : 0;
    }
};

// A list whose rows are files or, where empty, comments.
struct TRows : IPrelistenTrackEnum
{
    QStringList Rows;
    int32_t Initial = 0;
    bool PrelistenGetNextTrack(int32_t &AIndex, bool AUp, QString &AFileName) override
    {
        for (int32_t i = AIndex; i >= 0 && i < Rows.size(); i += AUp ? -1 : 1)
            if (!Rows[i].isEmpty()) {
                AIndex = i;
                AFileName = Rows[i];
                return true;
            }
        return false;
    }
    int32_t PrelistenGetInitialIndex() override { return Initial; }
};

void SetSlot(TOutputDevice *D, int AMethod, const QString &AId)
{
    D->Method = AMethod;
    D->DeviceID = AId;
    D->DeviceName2 = AId == QLatin1String("vcnull") ? AId : QString();
    D->DevType = TOutputDevType::odMixer;
    D->SampleFreq = Rate;
    D->BufSize = 100;
}

class Prelisten : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }

    void SetUp() override
    {
        ASSERT_TRUE(GNullDevice);
        ASSERT_NE(SystemIni(), nullptr);
        vc::audiolib::SetManualClock(true);
        TSystemIni &ini = *SystemIni();
        ini.PadDevices();
        ini.MixerFreq = Rate;
        for (int i = 0; i < ini.OutputDevice->Count(); ++i)
            SetSlot(ini.OutputDevice->Items(i), 0, TSoundDevice::DecodeDeviceID);
        SetSlot(ini.OutputDevice->Items(2), -1, QString()); // the window opens it
        for (int i = 0; i < ini.Inputs->Count(); ++i) {
            TInputDevice *d = ini.Inputs->Items(i);
            d->Method = 0;
            d->SetIsDefault();
            d->Stereo = true;
        }
        PlayerIni()->MutePlaybackOnPrelisten = false;
        PlayerIni()->MuteMonitorOnPrelisten = false;
        SetProfile(&Prof);
        Audio = std::make_unique<TAudio>(&ini, [](const QString &) {}, PlayerIni());
        Audio->InitInputs();
        Audio->InitMixer();
        Audio->InitMainOutputs(-1);
        SetSlot(ini.OutputDevice->Items(2), 0, QStringLiteral("vcnull"));
        Pb = std::make_unique<TPlayback>(Audio->MusicMixer(), nullptr, [] { return QDateTime::currentDateTime(); });
        Pb->SetOnGetStreamType([](const QString &f, TPlaybackEngineClass &c) { SelectPlaybackEngine(f, c); });
        SetPrelistenPlayback(Pb.get());
        Boxes.clear();
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            Boxes << C + QStringLiteral(": ") + T;
            return Answer;
        });
    }
    void TearDown() override
    {
        ClosePrelisten();
        vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 1000);
        SetPrelistenMuteHandlers({}, {}, {}, {});
        SetPrelistenPlayback(nullptr);
        TPlaybackEngineLineIn::SetInputManager(nullptr);
        Pb.reset();
        Audio.reset();
        SetProfile(nullptr);
        vc::SetMessageBoxPresenter(OldPresenter);
        vc::audiolib::SetManualClock(false);
    }
    // A mono sine of ASec seconds at 8 kHz.
    QString Track(const QString &AName, double ASec, double AFreq = 440)
    {
        std::vector<float> s(size_t(ASec * 8000));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(0.5 * std::sin(2 * M_PI * AFreq * double(i) / 8000));
        const QString f = Dir.filePath(AName);
        EXPECT_TRUE(vctest::writeFloatWav(f, s, 1, 8000));
        return f;
    }
    // Opens the window and lets it start (shown, device checked, first track begun).
    TPrelistenFrm *Open(const QString &AFN, IPrelistenTrackEnum *AEnum = nullptr)
    {
        ShowPrelisten(AFN, AEnum);
        TPrelistenFrm *f = CurrentPrelisten();
        EXPECT_NE(f, nullptr);
        QCoreApplication::processEvents();
        return f;
    }
    bool SlotAvailable()
    {
        const TSplitterArray outs = Audio->Outputs();
        return outs.size() > 2 && outs[2].InitResult != BASS_ERROR_DEVICE;
    }

    QTemporaryDir Dir;
    TProfileStd Prof;
    std::unique_ptr<TAudio> Audio;
    std::unique_ptr<TPlayback> Pb;
    QStringList Boxes;
    int Answer = IDNO;
    vc::TMessageBoxPresenter OldPresenter;
};

} // namespace

TEST(PrelistenUnit, WithoutAMainPlaybackNothingOpens)
{
    SetPrelistenPlayback(nullptr);
    try {
        ShowPrelisten(QStringLiteral("/x.wav"), nullptr);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Playback is not configured.");
    }
    EXPECT_EQ(CurrentPrelisten(), nullptr);
}

TEST(PrelistenUnit, TimesShowHoursOnlyFromAnHourOn)
{
    EXPECT_EQ(TPrelistenFrm::FormatTime(0), QStringLiteral("\u2013\u2013:\u2013\u2013"));
    EXPECT_EQ(TPrelistenFrm::FormatTime(-5), QStringLiteral("\u2013\u2013:\u2013\u2013"));
    EXPECT_EQ(TPrelistenFrm::FormatTime(59999), "00:59");
    EXPECT_EQ(TPrelistenFrm::FormatTime(61000), "01:01");
    EXPECT_EQ(TPrelistenFrm::FormatTime(3600000), "1:00:00");
    EXPECT_EQ(TPrelistenFrm::FormatTime(3723000), "1:02:03");
}

TEST(PrelistenUnit, SharingRule)
{
    const auto lists = [](vc::TSoundDeviceListKind k) {
        vc::TSoundDeviceList l;
        switch (k) {
        case vc::TSoundDeviceListKind::Output:
            l = {{QStringLiteral("No sound"), QString()}, {QStringLiteral("Default"), QStringLiteral("default")},
                 {QStringLiteral("vcnull"), QStringLiteral("vcnull")}, {QStringLiteral("pulse"), QStringLiteral("pulse")}};
            break;
        case vc::TSoundDeviceListKind::Wasapi:
            l = {{QStringLiteral("Card 0"), QStringLiteral("hw:0")}, {QStringLiteral("Card 1"), QStringLiteral("hw:1")}};
            break;
        case vc::TSoundDeviceListKind::Asio:
            l = {{QStringLiteral("jack"), QStringLiteral("jack")}};
            break;
        default:
            break;
        }
        return l;
    };
    struct Dev
    {
        int Method;
        const char *Id;
        int Chan1 = 0, Chan2 = 1;
        TOutputDevType Type = TOutputDevType::odMixer;
    };
    struct Case
    {
        const char *What;
        Dev Pre, Main;
        bool Shared, Works;
    } cases[] = {
        {"alone on a device", {0, "vcnull"}, {0, "pulse"}, false, true},
        {"method 0, same device", {0, "vcnull"}, {0, "vcnull"}, true, true},
        {"method 0 default and method 1 default", {0, ":default"}, {1, ":default"}, true, true},
        {"method 1 default both", {1, ":default"}, {1, ":default"}, true, true},
        {"method 1 hardware, same card", {1, "hw:0"}, {1, "hw:0"}, true, false},
        {"method 1 hardware, other card", {1, "hw:0"}, {1, "hw:1"}, false, true},
        {"method 1 hardware beside its own default", {1, "hw:0"}, {0, ":default"}, false, true},
        {"method 2, other channels", {2, "jack", 2, 3}, {2, "jack", 0, 1}, true, true},
        {"method 2, same channels", {2, "jack", 0, 1}, {2, "jack", 1, 2}, true, false},
        {"a slot not used does not count", {1, "hw:0"}, {1, "hw:0", 0, 1, TOutputDevType::odNotUsed}, false, true},
        {"a slot without method does not count", {0, "vcnull"}, {-1, "vcnull"}, false, true},
    };
    for (const Case &c : cases) {
        TSystemIni ini;
        ini.PadDevices();
        for (int i = 0; i < ini.OutputDevice->Count(); ++i)
            ini.OutputDevice->Items(i)->Method = -1;
        for (auto [slot, d] : {std::pair{2, c.Pre}, std::pair{0, c.Main}}) {
            TOutputDevice *o = ini.OutputDevice->Items(slot);
            o->Method = d.Method;
            o->DeviceID = QLatin1String(d.Id);
            o->DeviceName2 = d.Method == 1 ? QString::fromLatin1(o->DeviceID == "hw:0" ? "Card 0" : "Card 1")
                                            : QString::fromLatin1(d.Id);
            o->Chan1 = d.Chan1;
            o->Chan2 = d.Chan2;
            o->DevType = d.Type;
        }
        EXPECT_EQ(IsPrelistenDeviceShared(*ini.OutputDevice, lists), c.Shared) << c.What;
        EXPECT_EQ(PrelistenDeviceSharingWorks(*ini.OutputDevice, lists), c.Works) << c.What;
    }
}

TEST_F(Prelisten, SlotTwoCarriesTheTrackWhileTheMainMixerStaysSilent)
{
    TPrelistenFrm *f = Open(Track(QStringLiteral("a.wav"), 120));
    ASSERT_NE(f, nullptr);
    if (!SlotAvailable())
        GTEST_SKIP() << "no ALSA null device available";
    ASSERT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
    EXPECT_EQ(f->windowTitle(), "Monitor");
    EXPECT_FALSE(f->Button5->isVisible());
    ASSERT_TRUE(f->Player);
    EXPECT_TRUE(f->Player->IsPrelisten());
    EXPECT_EQ(f->Player->PlaybackState(), TPlaybackState::psPlay);

    const TSplitterArray outs = Audio->Outputs();
    ASSERT_NE(outs[2].Handle, 0u);
    EXPECT_EQ(BASS_Split_StreamGetSource(outs[2].Handle), f->PlaybackMixer);
    TLevel slot, main;
    BASS_ChannelSetDSP(outs[2].Handle, TLevel::Proc, &slot, 0);
    BASS_ChannelSetDSP(Audio->MainMixer(), TLevel::Proc, &main, 0);
    ASSERT_TRUE(vctest::waitUntil([&] { return slot.Samples() > Rate; }, 10000));
    for (int i = 0; i < 10; ++i)
        vc::audiolib::AdvanceClock(Rate / 100);
    EXPECT_GT(main.Samples(), int64_t(Rate / 10));
    EXPECT_LT(main.Rms(), 1e-4);
    EXPECT_GT(slot.Rms(), 0.1); // the 0.5 sine, less its fade-in
    BASS_ChannelRemoveDSP(outs[2].Handle, 0); // handles only; the log outlives nothing below
    ClosePrelisten();
    EXPECT_EQ(CurrentPrelisten(), nullptr);
    EXPECT_EQ(Audio->Outputs()[2].Handle, 0u);
}

TEST_F(Prelisten, AClickAtHalfTheBarJumpsToHalfTheLengthAtOnce)
{
    TPrelistenFrm *f = Open(Track(QStringLiteral("a.wav"), 120));
    ASSERT_NE(f, nullptr);
    if (!SlotAvailable())
        GTEST_SKIP() << "no ALSA null device available";
    ASSERT_TRUE(f->Player);
    f->pb->resize(400, 20);
    const int64_t len = f->Player->GetPlaybackLen();
    ASSERT_EQ(len, 120000);
    // The null device takes audio as fast as it is made: paused, the position stays where
    // the click put it.
    f->Player->Pause(0);
    f->SeekAt(200);
    EXPECT_EQ(f->pb->value(), 500);
    const int64_t pos = f->Player->GetPlaybackPos();
    // the device buffer was emptied: what is heard next is from the middle
    EXPECT_GE(pos, len / 2 - 50);
    EXPECT_LT(pos, len / 2 + 5000);
}

TEST_F(Prelisten, VolumeAndSecondOpenLeavesOneWindowAtTheSamePlace)
{
    Prof.RearVolume = 150;
    TPrelistenFrm *f = Open(Track(QStringLiteral("a.wav"), 30));
    ASSERT_NE(f, nullptr);
    if (!SlotAvailable())
        GTEST_SKIP() << "no ALSA null device available";
    EXPECT_EQ(f->tbVolume->Position(), 150);
    EXPECT_EQ(f->Label1->text(), "150");
    ASSERT_TRUE(f->Player);
    EXPECT_DOUBLE_EQ(f->Player->Preamp()->Volume(), 150);
    f->tbVolume->SetPosition(40);
    EXPECT_EQ(Prof.RearVolume, 40);
    EXPECT_DOUBLE_EQ(f->Player->Preamp()->Volume(), 40);
    f->move(123, 77);
    const QPointer<TPrelistenFrm> first(f);

    TPrelistenFrm *g = Open(Track(QStringLiteral("b.wav"), 30));
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g, f);
    vctest::waitUntil([&] { return first.isNull(); }, 2000);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(CurrentPrelisten(), g);
    EXPECT_EQ(g->pos(), QPoint(123, 77));
    EXPECT_EQ(g->tbVolume->Position(), 40);
    EXPECT_NE(Audio->Outputs()[2].Handle, 0u);
}

TEST_F(Prelisten, SteppingSkipsCommentRowsAndClosesPastEitherEnd)
{
    const QString a = Track(QStringLiteral("a.wav"), 30), c = Track(QStringLiteral("c.wav"), 30);
    TRows rows;
    rows.Rows = {QString(), QString(), QString(), a, QString(), c};
    rows.Initial = 3;
    TPrelistenFrm *f = Open(a, &rows);
    ASSERT_NE(f, nullptr);
    if (!SlotAvailable())
        GTEST_SKIP() << "no ALSA null device available";
    EXPECT_EQ(f->windowTitle(), "[4] a.wav");
    EXPECT_FALSE(f->Button5->isHidden());
    f->Button5->click();
    EXPECT_EQ(f->FIdx, 5);
    EXPECT_EQ(f->windowTitle(), "[6] c.wav");
    EXPECT_EQ(f->Player->FN(), c);
    f->Button5->click(); // past the end
    EXPECT_TRUE(f->tmrClose->isActive());
    EXPECT_TRUE(vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 2000));

    f = Open(a, &rows);
    ASSERT_NE(f, nullptr);
    f->Button6->click(); // nothing playable above row 4
    EXPECT_TRUE(vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 2000));
}

TEST_F(Prelisten, TheStepTimerFollowsTheBoxAndTheNumber)
{
    const QString a = Track(QStringLiteral("a.wav"), 30), b = Track(QStringLiteral("b.wav"), 30);
    TRows rows;
    rows.Rows = {a, b};
    rows.Initial = 0;
    Prof.RearNextSec = 7;
    TPrelistenFrm *f = Open(a, &rows);
    ASSERT_NE(f, nullptr);
    if (!SlotAvailable())
        GTEST_SKIP() << "no ALSA null device available";
    EXPECT_EQ(f->nbNext->ValueInt(), 7);
    EXPECT_FALSE(f->tmrNextTrack->isActive());
    f->CheckBox1->setChecked(true);
    EXPECT_TRUE(f->tmrNextTrack->isActive());
    EXPECT_EQ(f->tmrNextTrack->interval(), 7000);
    f->nbNext->SetValueInt(10);
    EXPECT_EQ(Prof.RearNextSec, 10);
    EXPECT_EQ(f->tmrNextTrack->interval(), 10000);
    f->CheckBox1->setChecked(false);
    EXPECT_FALSE(f->tmrNextTrack->isActive());

    // at 0 seconds the timer steps at once: row 2, then past the end
    f->nbNext->SetValueInt(0);
    f->CheckBox1->setChecked(true);
    EXPECT_TRUE(vctest::waitUntil([&] { return CurrentPrelisten() != f || f->FIdx == 1; }, 2000));
    EXPECT_TRUE(vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 3000));
}

TEST_F(Prelisten, MutesAreSwitchedOnForTheWindowAndOffOnlyWhereTheyWereOff)
{
    struct Case
    {
        bool MutedBefore, Allow, Stored;
        bool MutedWhileOpen, MutedAfter, Enabled, Ticked;
    } cases[] = {
        {false, true, true, true, false, true, true},
        {true, true, true, true, true, true, true},
        {false, true, false, false, false, true, false},
        {false, false, true, false, false, false, false},
        {true, false, true, true, true, false, false},
    };
    const QString a = Track(QStringLiteral("a.wav"), 30);
    for (const Case &c : cases) {
        bool main = c.MutedBefore, mon = c.MutedBefore;
        SetPrelistenMuteHandlers([&] { return main; }, [&] { return mon; }, [&] { main = !main; },
                                 [&] { mon = !mon; });
        Prof.AllowPrelistenMutePlaylist = c.Allow;
        PlayerIni()->MutePlaybackOnPrelisten = c.Stored;
        PlayerIni()->MuteMonitorOnPrelisten = c.Stored;
        ShowPrelisten(a, nullptr);
        TPrelistenFrm *f = CurrentPrelisten();
        ASSERT_NE(f, nullptr);
        const std::string what = std::to_string(&c - cases);
        EXPECT_EQ(f->chMutePlaylist->isEnabled(), c.Enabled) << what;
        EXPECT_EQ(f->chMutePlaylist->isChecked(), c.Ticked) << what;
        EXPECT_EQ(f->chMuteMonitor->isChecked(), c.Ticked) << what;
        EXPECT_EQ(main, c.MutedWhileOpen) << what;
        EXPECT_EQ(mon, c.MutedWhileOpen) << what;
        ClosePrelisten();
        EXPECT_EQ(main, c.MutedAfter) << what;
        EXPECT_EQ(mon, c.MutedAfter) << what;
    }
    // a box whose getter is missing is hidden
    SetPrelistenMuteHandlers({}, [] { return false; }, {}, {});
    ShowPrelisten(a, nullptr);
    ASSERT_NE(CurrentPrelisten(), nullptr);
    EXPECT_TRUE(CurrentPrelisten()->chMutePlaylist->isHidden());
    EXPECT_FALSE(CurrentPrelisten()->chMuteMonitor->isHidden());
}

TEST_F(Prelisten, AddressesAreShownWithoutTheirCredentials)
{
    TRows rows;
    rows.Rows = {QStringLiteral("http://dj:s3cret@127.0.0.1:9/live")};
    rows.Initial = 0;
    TPrelistenFrm *f = Open(rows.Rows[0], &rows);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "[1] http://127.0.0.1:9/live");
    EXPECT_FALSE(f->lbTrackTitle->text().contains(QLatin1String("s3cret")));
    EXPECT_FALSE(f->lbTrackTitle->toolTip().contains(QLatin1String("s3cret")));
    EXPECT_FALSE(f->lbTrackTitle->text().isEmpty());
    // nothing listens there: the stream's error is told and the window closes
    EXPECT_TRUE(vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 30000));
    ASSERT_FALSE(Boxes.isEmpty());
    EXPECT_TRUE(Boxes.last().startsWith(QLatin1String("Error playing network stream: Unable to play! Error code ")))
        << Boxes.join('\n').toStdString();
    EXPECT_FALSE(Boxes.join('\n').contains(QLatin1String("s3cret")));
}

TEST_F(Prelisten, TheMicrophonePlaysOnTheRecorder)
{
    TPlaybackEngineLineIn::SetInputManager(Audio.get());
    TPrelistenFrm *f = Open(QStringLiteral("mic.in"));
    ASSERT_NE(f, nullptr);
    if (!SlotAvailable())
        GTEST_SKIP() << "no ALSA null device available";
    ASSERT_TRUE(f->Player);
    EXPECT_EQ(f->Player->Kind(), TPlayerKind::pkLineInput);
    auto *e = dynamic_cast<TPlaybackEngineBass *>(f->Player.get());
    ASSERT_NE(e, nullptr);
    if (!e->SourceStream())
        GTEST_SKIP() << "no recording device";
    EXPECT_EQ(f->Player->ErrorCode(), 0u);
    EXPECT_EQ(f->Player->PlaybackState(), TPlaybackState::psPlay);
    EXPECT_EQ(BASS_Mixer_ChannelGetMixer(e->Stream()), f->PlaybackMixer);
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

TEST_F(Prelisten, TheWindowClosesByItselfOnceTheTrackEndedAndTheBufferDrained)
{
    TPrelistenFrm *f = Open(Track(QStringLiteral("short.wav"), 0.5));
    ASSERT_NE(f, nullptr);
    if (!SlotAvailable())
        GTEST_SKIP() << "no ALSA null device available";
    const QPointer<TPrelistenFrm> w(f);
    // the manual clock hands the end over only when asked to
    const auto ended = [&] {
        vc::audiolib::DeliverSyncs();
        return w.isNull() || w->tmrClose->isActive();
    };
    ASSERT_TRUE(vctest::waitUntil(ended, 10000));
    if (!w.isNull()) {
        EXPECT_EQ(w->tmrClose->interval(), 100); // the slot's 100 ms buffer, within 50..500
    }
    EXPECT_TRUE(vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 5000));
    EXPECT_EQ(Audio->Outputs()[2].Handle, 0u);
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

TEST_F(Prelisten, TheTimeAndTheVolumeBar)
{
    TPrelistenFrm *f = Open(Track(QStringLiteral("a.wav"), 120));
    ASSERT_NE(f, nullptr);
    if (!SlotAvailable())
        GTEST_SKIP() << "no ALSA null device available";
    f->PlaybackTick();
    EXPECT_TRUE(f->Label3->text().endsWith(QLatin1String(" / 02:00"))) << f->Label3->text().toStdString();
    f->tbVolume->SetPosition(30);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(f->tbVolume, &right);
    EXPECT_EQ(f->tbVolume->Position(), 100);
    EXPECT_EQ(Prof.RearVolume, 100);
    QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(f->tbVolume, &up);
    EXPECT_EQ(f->tbVolume->Position(), 100 + 2 * f->tbVolume->singleStep());
}

TEST_F(Prelisten, ADeviceThatDoesNotOpenIsToldAndTheWindowCloses)
{
    SetSlot(SystemIni()->OutputDevice->Items(2), 0, QStringLiteral("no-such-device"));
    SystemIni()->OutputDevice->Items(2)->DeviceName2 = QStringLiteral("no-such-device");
    TPrelistenFrm *f = Open(Track(QStringLiteral("a.wav"), 5));
    ASSERT_NE(f, nullptr);
    EXPECT_NE(Audio->Outputs()[2].InitResult, 0u);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QLatin1String("Preview device: The \"Prelisten\" sound device \"no-such-device\" "
                                                  "could not be opened: ")))
        << Boxes[0].toStdString();
    EXPECT_FALSE(Boxes[0].contains(QLatin1String("Code:"))) << Boxes[0].toStdString();
    EXPECT_FALSE(f->Player);
    EXPECT_TRUE(vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 2000));
}

// Pre-listen on no device: the box says so in words, and offers the settings only where a
// window can open them.
TEST_F(Prelisten, NoPrelistenDeviceIsToldInWordsAndTheSettingsOffered)
{
    struct TCase
    {
        const char *Name;
        int Method;
        QString Id;
        bool WithSettings;
        int Answer;
        const char *Words;
        int Asked;
    };
    const TCase cases[] = {
        {"not set up, no settings window", vc::DeviceMethodNone, QString(), false, IDOK, "No sound device is chosen for pre-listen", 0},
        {"not set up, settings taken", vc::DeviceMethodNone, QString(), true, IDYES, "No sound device is chosen for pre-listen", 1},
        {"not set up, settings declined", vc::DeviceMethodNone, QString(), true, IDNO, "No sound device is chosen for pre-listen", 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        int asked = 0;
        if (c.WithSettings)
            SetPrelistenOpenSettingsHandler([&] { ++asked; });
        Answer = c.Answer;
        Boxes.clear();
        SetSlot(SystemIni()->OutputDevice->Items(2), c.Method, c.Id);
        TPrelistenFrm *f = Open(Track(QStringLiteral("a.wav"), 5));
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(Boxes.size(), 1);
        const QString &box = Boxes[0];
        EXPECT_TRUE(box.startsWith(QLatin1String("Preview device: "))) << box.toStdString();
        EXPECT_TRUE(box.contains(QLatin1String(c.Words))) << box.toStdString();
        EXPECT_FALSE(box.contains(QLatin1String("Code:"))) << box.toStdString();
        EXPECT_FALSE(box.contains(QLatin1String("Help button"))) << box.toStdString();
        EXPECT_EQ(box.contains(QLatin1String("Open the settings")), c.WithSettings) << box.toStdString();
        EXPECT_FALSE(f->Player);
        EXPECT_TRUE(vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 20000));
        EXPECT_TRUE(vctest::waitUntil([&] { return asked == c.Asked; }, c.Asked ? 20000 : 0));
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, c.Asked);
        SetPrelistenOpenSettingsHandler({});
    }
}

// A computer without a sound card: pre-listen on the "No sound" device (either method)
// opens without a box and its time runs with the clock.
TEST_F(Prelisten, TheNoSoundDevicePrelistensInSilenceWithItsTimeRunning)
{
    for (const int method : {vc::DeviceMethodDirectSound, vc::DeviceMethodWasapi}) {
        SCOPED_TRACE(method);
        Boxes.clear();
        TOutputDevice *d = SystemIni()->OutputDevice->Items(2);
        SetSlot(d, method, TSoundDevice::DecodeDeviceID);
        d->DevType = TOutputDevType::odRegular; // as the settings store slot 2
        TPrelistenFrm *f = Open(Track(QStringLiteral("a.wav"), 30));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Audio->Outputs()[2].InitResult, 0u);
        ASSERT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
        ASSERT_TRUE(f->Player);
        EXPECT_EQ(f->Player->PlaybackState(), TPlaybackState::psPlay);
        const int64_t before = f->Player->GetPlaybackPos();
        for (int i = 0; i < 100; ++i)
            vc::audiolib::AdvanceClock(Rate / 100);
        EXPECT_TRUE(vctest::waitUntil([&] {
            QCoreApplication::processEvents();
            return f->Player && f->Player->GetPlaybackPos() >= before + 500;
        }, 10000)) << "position " << (f->Player ? f->Player->GetPlaybackPos() : -1);
        ClosePrelisten();
        EXPECT_TRUE(vctest::waitUntil([] { return CurrentPrelisten() == nullptr; }, 2000));
    }
}

// A file that cannot be played: the box names the error, and asks to open the settings only
// when there is a settings window to open.
TEST_F(Prelisten, AFileThatCannotPlayOffersTheSettingsOnlyWhenThereAreAny)
{
    if (!SlotAvailable())
        GTEST_SKIP() << "no ALSA null device available";
    const QString junk = Dir.filePath(QStringLiteral("junk.wav"));
    ASSERT_TRUE(vctest::writeFile(junk, QByteArray(4096, 'x')));
    for (const bool withSettings : {false, true}) {
        SCOPED_TRACE(withSettings ? "with a settings window" : "without one");
        int asked = 0;
        if (withSettings)
            SetPrelistenOpenSettingsHandler([&] { ++asked; });
        Answer = IDYES;
        Boxes.clear();
        ShowPrelisten(junk, nullptr);
        ASSERT_TRUE(vctest::waitUntil([&] {
            QCoreApplication::processEvents();
            return !Boxes.isEmpty();
        }, 20000));
        const QString box = Boxes.join('\n');
        EXPECT_TRUE(box.contains(QLatin1String("Error playing file (code "))) << box.toStdString();
        EXPECT_EQ(box.contains(QLatin1String("Do you want to open Settings window now?")), withSettings) << box.toStdString();
        EXPECT_TRUE(vctest::waitUntil([&] {
            QCoreApplication::processEvents();
            return asked == (withSettings ? 1 : 0) && CurrentPrelisten() == nullptr;
        }, 20000));
        SetPrelistenOpenSettingsHandler({});
    }
}
