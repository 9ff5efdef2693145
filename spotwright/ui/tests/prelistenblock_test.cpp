// The block prelisten on the no-sound device with the manual clock: every slot on device
// 0, tracks made at test time.
#include "spotwright/ui/frm_prelistenblock.h"

#include "audio/audio_main.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/playback.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int Rate = 48000;

// Sum of squares and count of what a DSP on a channel sees.
struct TLevel
{
    // Taken by Proc and by the two readers, because the DSP may run on another thread than the
    // test.
    std::mutex M;
    double SumSq = 0;
    int64_t Count = 0;
    float Peak = 0;
    static void Proc(HDSP, DWORD, void *buffer, DWORD length, void *user)
    {
        auto *l = static_cast<TLevel *>(user);
        const float *s = static_cast<const float *>(buffer);
        std::lock_guard g(l->M);
        // The length is in bytes and a sample is a 4-byte float, so 400 bytes are 100 samples.
        // Channels are interleaved and each is counted, so one second of stereo at 48000 Hz adds
        // 96000.
        for (DWORD i = 0; i < length / 4; ++i) {
            l->SumSq += double(s[i]) * s[i];
            l->Peak = std::max(l->Peak, std::fabs(s[i]));
        }
        l->Count += length / 4;
    }
    double Rms()
    {
        std::lock_guard g(M);
        // Without any samples the level is 0, which avoids a division by zero.
        return Count ? std::sqrt(SumSq / double(Count)) : 0;
    }
    int64_t Samples()
    {
        std::lock_guard g(M);
        return Count;
    }
};

} // namespace

class PrelistenBlock : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (PlayerIni())
            return;
        // Static, so the folder behind the settings outlives this function; the settings are
        // started only if no earlier suite has done so.
        static QTemporaryDir prog;
        vc::StartSettingsModule(prog.filePath(QStringLiteral("Spotwright")), {});
    }
    void SetUp() override
    {
        ASSERT_NE(SystemIni(), nullptr);
        // Set before the audio objects are built and reset only after they are gone, so no device
        // ever runs on its own clock during a test.
        vc::audiolib::SetManualClock(true);
        TSystemIni &ini = *SystemIni();
        ini.PadDevices();
        ini.MixerFreq = Rate;
        for (int i = 0; i < ini.OutputDevice->Count(); ++i) {
            TOutputDevice *d = ini.OutputDevice->Items(i);
            d->Method = 0;
            d->DeviceID = TSoundDevice::DecodeDeviceID;
            d->DeviceName2.clear();
            d->DevType = TOutputDevType::odMixer;
            d->SampleFreq = Rate;
            d->BufSize = 100;
        }
        for (int i = 0; i < ini.Inputs->Count(); ++i) {
            TInputDevice *d = ini.Inputs->Items(i);
            d->Method = 0;
            d->SetIsDefault();
            d->Stereo = true;
        }
        // Whole tracks without fades or overlaps, so each one is heard at its level.
        TFileTypesArray *types = Prof.GetFileTypes();
        for (int i = 0; i < types->Count(); ++i) {
            TPlFileType *t = types->Items(i);
            t->IsFadeIn = t->IsFadeOut = t->IsMix = t->MixPointDetect = false;
        }
        // The profile is a member of the fixture, so TearDown has to unset it before the fixture
        // is destroyed.
        SetProfile(&Prof);
        Audio = std::make_unique<TAudio>(&ini, [](const QString &) {}, PlayerIni());
        Audio->InitInputs();
        Audio->InitMixer();
        Audio->InitMainOutputs(-1);
        // Messages are collected instead of shown, since a real box would wait for a click. The
        // lambda captures the fixture, which is why TearDown puts the old presenter back.
        Old = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            Boxes << C + QStringLiteral(": ") + T;
            return 1;
        });
    }
    void TearDown() override
    {
        // The audio goes first, while the profile and the manual clock it was built with are still
        // in place.
        Audio.reset();
        SetProfile(nullptr);
        vc::SetMessageBoxPresenter(Old);
        vc::audiolib::SetManualClock(false);
    }
    // A mono sine of ASec seconds at 8 kHz.
    QString Track(const QString &AName, double ASec, double AFreq)
    {
        // One second gives 8000 samples with a peak of 0.5, which is the level the checks on the
        // block's mixer are measured against.
        std::vector<float> s(size_t(ASec * 8000));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(0.5 * std::sin(2 * M_PI * AFreq * double(i) / 8000));
        const QString f = Dir.filePath(AName);
        EXPECT_TRUE(vctest::writeFloatWav(f, s, 1, 8000));
        return f;
    }
    // Runs the clock and the event loop until APred holds (60 s of real time at most). The
    // clock never runs ahead of real time, as a device's would not: the window's and the
    // playback's timers count real time.
    bool RunUntil(const std::function<bool()> &APred)
    {
        QElapsedTimer real;
        real.start();
        int64_t played = 0; // ms
        return vctest::waitUntil(
            [&] {
                // Each pass moves the clock by the time it lags behind, at most 20 ms, which is
                // 48000 * 20 / 1000 = 960 samples. A lag of 50 ms is made up in steps of 20, 20
                // and 10.
                const int64_t step = std::min<int64_t>(real.elapsed() - played, 20);
                if (step > 0) {
                    vc::audiolib::AdvanceClock(uint32_t(Rate * step / 1000));
                    played += step;
                }
                return APred();
            },
            60000);
    }

    QTemporaryDir Dir;
    TProfileStd Prof;
    std::unique_ptr<TAudio> Audio;
    QStringList Boxes;
    vc::TMessageBoxPresenter Old;
};

TEST_F(PrelistenBlock, TwoFilesPlayInOrderOnSlotTwo)
{
    const QStringList files{Track(QStringLiteral("a.wav"), 1.0, 440), Track(QStringLiteral("b.wav"), 1.0, 660)};
    // Listens on the main mixer, where nothing of the prelisten may be heard.
    TLevel main;
    BASS_ChannelSetDSP(Audio->MainMixer(), TLevel::Proc, &main, 0);
    // Declared outside the block so that the handle can still be queried after the window has been
    // destroyed.
    DWORD reader = 0;
    {
        TPrelistenBlockFrm f(Audio.get());
        // The files have to be set before show(), which loads the list and starts the playback.
        f.Tracks = files;
        f.show();
        ASSERT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
        ASSERT_NE(f.FMixer, 0u);
        ASSERT_TRUE(f.FPlayback);
        // Slot 2 is the no-sound device: the slot's stream there pulls the block's mixer.
        reader = Audio->Outputs().at(2).Handle;
        ASSERT_NE(reader, 0u);
        EXPECT_EQ(BASS_Split_StreamGetSource(reader), f.FMixer);
        TLevel slot;
        BASS_ChannelSetDSP(f.FMixer, TLevel::Proc, &slot, 0);
        EXPECT_EQ(f.LV->model()->rowCount(), 2);
        EXPECT_EQ(f.LV->model()->index(1, 1).data().toString(), files[1]);

        // The bold row follows the playback; the focused row with it.
        QList<int> rows;
        // A row is noted only when it differs from the last one, so many passes over two tracks
        // leave just 0 and 1. Moments without a bold row are skipped, and the loop ends when the
        // window closes itself.
        ASSERT_TRUE(RunUntil([&] {
            const int r = f.BoldRow();
            if (r >= 0 && (rows.isEmpty() || rows.last() != r)) {
                rows << r;
                EXPECT_EQ(f.LV->currentIndex().row(), r);
                EXPECT_TRUE(f.LV->model()->index(r, 0).data(Qt::FontRole).value<QFont>().bold());
            }
            return !f.isVisible();
        }));
        EXPECT_EQ(rows, (QList<int>{0, 1}));
        EXPECT_GT(slot.Peak, 0.2) << slot.Rms() << " " << slot.Samples();
        // At least 48000 samples must have passed through the main mixer; otherwise its silence
        // would prove nothing, as it might simply not have run.
        EXPECT_GT(main.Samples(), int64_t(Rate));
        EXPECT_LT(main.Rms(), 1e-4);
    }
    EXPECT_EQ(BASS_ChannelIsActive(reader), DWORD(BASS_ACTIVE_STOPPED)); // freed with the window
    // A stream that has merely ended also reports stopped. The handle error tells the two apart,
    // and it has to be read before another BASS call replaces it.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(PrelistenBlock, AnEmptyBlockClosesOnTheFirstTickAndStopCloses)
{
    {
        TPrelistenBlockFrm f(Audio.get());
        f.show();
        EXPECT_EQ(f.LV->model()->rowCount(), 0);
        // Nobody presses Stop here: with no files the window has to close by itself.
        ASSERT_TRUE(RunUntil([&] { return !f.isVisible(); }));
    }
    {
        TPrelistenBlockFrm f(Audio.get());
        // At 30 seconds the track is far from its end when its row turns bold, so only the Stop
        // button can be what closes the window.
        f.Tracks = {Track(QStringLiteral("long.wav"), 30, 440)};
        f.show();
        ASSERT_TRUE(RunUntil([&] { return f.BoldRow() == 0; }));
        f.btStop->click();
        EXPECT_FALSE(f.isVisible());
    }
    EXPECT_TRUE(Boxes.isEmpty());
}
