// The meters and the spectrum on the real mixer graph (manual audio clock), a generated
// sine in the main mix, the meter thread stepped tick by tick.
#include "audio/audio_main.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_vismeter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <thread>

// Allocations made by the thread that counts them (the mixing thread under the manual clock).
// Every form that allocates with malloc is replaced, the nothrow ones included: an
// address sanitizer brings its own of each form left out (std::stable_sort's buffer comes
// from the nothrow one), and its block would reach the free below.
namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
} // namespace

void *operator new(std::size_t ASize)
{
    if (t_counting)
        ++t_allocations;
    if (void *p = std::malloc(ASize ? ASize : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t ASize)
{
    return ::operator new(ASize);
}
void *operator new(std::size_t ASize, const std::nothrow_t &) noexcept
{
    try {
        return ::operator new(ASize);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t ASize, const std::nothrow_t &) noexcept
{
    return ::operator new(ASize, std::nothrow);
}
void operator delete(void *APtr, const std::nothrow_t &) noexcept
{
    std::free(APtr);
}
void operator delete[](void *APtr, const std::nothrow_t &) noexcept
{
    std::free(APtr);
}
void operator delete(void *APtr) noexcept
{
    std::free(APtr);
}
void operator delete[](void *APtr) noexcept
{
    std::free(APtr);
}
void operator delete(void *APtr, std::size_t) noexcept
{
    std::free(APtr);
}
void operator delete[](void *APtr, std::size_t) noexcept
{
    std::free(APtr);
}

namespace {

// A stereo sine of AAmp at AFreq, made as the mixer asks for it.
struct TSine
{
    double Freq = 1000;
    double Rate = 48000;
    float Amp = 0.5f;
    uint64_t Frame = 0;
    static DWORD Proc(HSTREAM, void *ABuffer, DWORD ALength, void *AUser)
    {
        auto *s = static_cast<TSine *>(AUser);
        float *out = static_cast<float *>(ABuffer);
        for (DWORD i = 0; i < ALength / 8; ++i, ++s->Frame) {
            const float v = float(s->Amp * std::sin(2 * M_PI * s->Freq * double(s->Frame) / s->Rate));
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
        return ALength;
    }
};

// Holds the meter thread between ticks; the test lets one tick run at a time and serves
// the hand-overs meanwhile.
struct TStepper
{
    QSemaphore Go;
    std::atomic<int> Arrived{0};
    void Wait(const vc::TVisTimer &ATimer)
    {
        ++Arrived;
        while (!Go.tryAcquire(1, 5))
            if (ATimer.Terminated())
                return;
    }
    // Waits (serving the main thread) until the thread has arrived AAt times.
    bool Reach(int AAt)
    {
        QElapsedTimer watchdog;
        watchdog.start();
        while (Arrived.load() < AAt) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (watchdog.elapsed() > 10000)
                return false;
        }
        return true;
    }
    bool Step()
    {
        const int at = Arrived.load();
        Go.release();
        return Reach(at + 1);
    }
};

class VisMeter : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        playouttest::UseDecodingOutputs();
        Sys = SystemIni();
        SavedFreq = Sys->MixerFreq;
        SavedMute = Sys->MicLocalMute;
        vc::SetVisTickWait([this](const vc::TVisTimer &t) { Stepper.Wait(t); });
        vc::VisValues().WindowAttached = true;
        vc::VisValues().BarMode = TNPVisMode::visSpectrum;
        PlayerIni()->VisSource = TNPVisSource::vsAudioMix;
    }
    void TearDown() override
    {
        vc::StopVisUpdate();
        if (Done) {
            EXPECT_TRUE(Done->WaitFor(10000));
        }
        vc::SetVisTickWait({});
        vc::SetVisRMSMode(false);
        vc::VisValues().WindowAttached = false;
        vc::VisValues().LevelsAtRest = false;
        vc::VisValues().SpectrumAtRest = false;
        vc::VisValues().Reset();
        if (Sine)
            BASS_StreamFree(Sine);
        if (MicSine)
            BASS_StreamFree(MicSine);
        Audio.reset();
        Sys->MixerFreq = SavedFreq;
        Sys->MicLocalMute = SavedMute;
        vc::audiolib::SetManualClock(false);
    }
    // The graph at ARate with the sine in the main mix; the meter thread after tick 0.
    void Make(int ARate, double AFreq, float AAmp, bool AInMain = true)
    {
        Sys->MixerFreq = ARate;
        Audio = std::make_unique<TAudio>(Sys, [](const QString &) {}, PlayerIni());
        Audio->InitMixer();
        Audio->InitMainOutputs(-1);
        Gen = {AFreq, double(ARate), AAmp, 0};
        if (AInMain) {
            Sine = BASS_StreamCreate(DWORD(ARate), 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &TSine::Proc, &Gen);
            ASSERT_TRUE(BASS_Mixer_StreamAddChannel(Audio->MainMixer(), Sine, 0));
        }
        Start();
    }
    void Start()
    {
        const int at = Stepper.Arrived.load();
        vc::StartVisUpdate();
        ASSERT_NE(vc::VisTimer(), nullptr);
        Done = vc::VisTimer()->WaitHandle();
        ASSERT_TRUE(Stepper.Reach(at + 1));
    }
    // One tick over a tenth of a second of new sound.
    void Tick()
    {
        vc::audiolib::AdvanceClock(uint32_t(Sys->MixerFreq / 10));
        ASSERT_TRUE(Stepper.Step());
    }

    TSystemIni *Sys = nullptr;
    int SavedFreq = 0;
    bool SavedMute = false;
    TStepper Stepper;
    std::unique_ptr<TAudio> Audio;
    TSine Gen;
    HSTREAM Sine = 0;
    HSTREAM MicSine = 0;
    TThreadWaitHandle Done;
};

struct TRateCase
{
    const char *Name;
    int Rate;
    int Values;
    int BarValues;
};

class VisMeterRates : public VisMeter, public ::testing::WithParamInterface<TRateCase>
{
};

// The spectrum peaks at bin f·N/sr, with the size the rate asks for.
TEST_P(VisMeterRates, SpectrumPeaksAtTheSineBin)
{
    const TRateCase c = GetParam();
    EXPECT_EQ(vc::VisFFTSize(uint32_t(c.Rate)).Values, c.Values);
    const int n = 2 * c.Values; // the transform's length
    const double freq = double(c.Rate) * 20 / n;
    Make(c.Rate, freq, 0.5f);
    Tick();
    Tick();
    const std::vector<float> &fft = vc::VisValues().FFT;
    ASSERT_EQ(int(fft.size()), c.BarValues);
    EXPECT_EQ(int(vc::VisTimer()->FFTData.size()), c.Values);
    EXPECT_EQ(std::max_element(fft.begin(), fft.end()) - fft.begin(), 20);
}

INSTANTIATE_TEST_SUITE_P(, VisMeterRates,
                         ::testing::Values(TRateCase{"44k1", 44100, 256, 256}, TRateCase{"48k", 48000, 256, 256},
                                           TRateCase{"96k", 96000, 512, 512},
                                           TRateCase{"192k", 192000, 1024, 512}),
                         playouttest::CaseName<TRateCase>);

TEST_F(VisMeter, PeakAndRmsOfAHalfSine)
{
    Make(48000, 1000, 0.5f);
    int levels = 0;
    vc::ScopedConnection c = vc::VisValues().OnLevels.connect([&] { ++levels; });
    Tick();
    Tick(); // even tick: handed over
    EXPECT_EQ(levels, 1);
    EXPECT_NEAR(vc::VisValues().LevelL, 0.5, 0.01);
    EXPECT_NEAR(vc::VisValues().LevelR, 0.5, 0.01);
    vc::SetVisRMSMode(true); // the next tick reads RMS, no restart
    Tick();
    EXPECT_NEAR(vc::VisTimer()->Levels[0], 0.354, 0.01);
    Tick();
    EXPECT_EQ(levels, 2);
    EXPECT_NEAR(vc::VisValues().LevelL, 0.354, 0.01);
}

TEST_F(VisMeter, MagnitudesAreCappedAtFive)
{
    Make(48000, 48000.0 * 20 / 512, 40.0f);
    Tick();
    Tick();
    EXPECT_GT(vc::VisTimer()->FFTData[20], 5.0f);
    EXPECT_EQ(*std::max_element(vc::VisValues().FFT.begin(), vc::VisValues().FFT.end()), 5.0f);
}

TEST_F(VisMeter, NoSpectrumUnlessTheBarShowsIt)
{
    vc::VisValues().BarMode = TNPVisMode::visWave;
    int spectra = 0;
    vc::ScopedConnection c = vc::VisValues().OnSpectrum.connect([&] { ++spectra; });
    Make(48000, 1000, 0.5f);
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_EQ(spectra, 0);
    EXPECT_NEAR(vc::VisValues().LevelL, 0.5, 0.01);
}

// Each hand-over wakes the main thread: with the window's meters and spectrum at rest,
// numbers that did not change are not handed over (but for the settings' refresh every
// eighth tick); a change, or a bar still falling, is.
struct TQuietCase
{
    const char *Name;
    float Amp;       // of the sine in the mix, 0 silence
    bool AtRest;     // what the window says of its meters and spectrum
    int Levels;      // level hand-overs in ticks 1 to 8
    int Spectra;     // spectrum hand-overs in ticks 1 to 8
};

class VisMeterQuiet : public VisMeter, public ::testing::WithParamInterface<TQuietCase>
{
};

TEST_P(VisMeterQuiet, HandsOverOnlyWhatChanged)
{
    const TQuietCase c = GetParam();
    vc::VisValues().LevelsAtRest = c.AtRest;
    vc::VisValues().SpectrumAtRest = c.AtRest;
    Make(48000, 997, c.Amp); // not a whole number of periods a tick: every tick's numbers differ
    Tick(); // the first numbers of the sound (or of silence) after tick 0's
    int levels = 0, spectra = 0;
    vc::ScopedConnection l = vc::VisValues().OnLevels.connect([&] { ++levels; });
    vc::ScopedConnection s = vc::VisValues().OnSpectrum.connect([&] { ++spectra; });
    for (int i = 2; i <= 9; ++i)
        Tick();
    EXPECT_EQ(levels, c.Levels);
    EXPECT_EQ(spectra, c.Spectra);
}

INSTANTIATE_TEST_SUITE_P(, VisMeterQuiet,
                         ::testing::Values(TQuietCase{"SilenceAtRest", 0.0f, true, 1, 0},
                                           TQuietCase{"SilenceStillFalling", 0.0f, false, 4, 8},
                                           TQuietCase{"SoundAtRest", 0.5f, true, 4, 8}),
                         playouttest::CaseName<TQuietCase>);

// With the local echo off the microphone is not in the main mix: the meters add it.
TEST_F(VisMeter, MicrophoneJoinsWithinTwoTicksWhenLocalEchoIsOff)
{
    Sys->MicLocalMute = false;
    Make(48000, 1000, 0.5f, false);
    Gen = {1000, 48000, 0.5f, 0};
    MicSine = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &TSine::Proc, &Gen);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(Audio->MicMixer(), MicSine, 0));
    BASS_ChannelSetAttribute(Audio->MicMixerSplit(), BASS_ATTRIB_VOL, 0); // held out of the mix
    Tick();
    Tick(); // tick 2 hands over
    EXPECT_LT(vc::VisTimer()->Levels[0], 0.01);
    Sys->MicLocalMute = true;
    Tick();
    Tick(); // tick 4 hands the state over
    int ticks = 0;
    while (vc::VisTimer()->Levels[0] < 0.4f && ticks < 2) {
        Tick();
        ++ticks;
    }
    EXPECT_NEAR(vc::VisTimer()->Levels[0], 0.5, 0.01);
    Sys->MicLocalMute = false;
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_LT(vc::VisTimer()->Levels[0], 0.01);
}

// A source switch restarts the thread: the old one ends without another hand-over. No
// line input gives a channel here, so the new one measures the main mix.
TEST_F(VisMeter, SourceSwitchLeavesTheOldThreadSilent)
{
    Make(48000, 1000, 0.5f);
    Tick();
    Tick();
    EXPECT_NEAR(vc::VisValues().LevelL, 0.5, 0.01);
    const TThreadWaitHandle old = Done;
    int levels = 0;
    vc::ScopedConnection c = vc::VisValues().OnLevels.connect([&] { ++levels; });
    PlayerIni()->VisSource = TNPVisSource::vsInput2;
    Start(); // tick 0 of the new thread: one hand-over
    EXPECT_TRUE(old->WaitFor(10000));
    EXPECT_EQ(levels, 1);
    Tick();
    Tick();
    EXPECT_EQ(levels, 2);
    EXPECT_NEAR(vc::VisValues().LevelL, 0.5, 0.01);
}

TEST_F(VisMeter, HandOversDoNothingWithoutAWindowAndStopNeverWaits)
{
    vc::VisValues().WindowAttached = false;
    Make(48000, 1000, 0.5f);
    Tick();
    Tick();
    EXPECT_EQ(vc::VisValues().LevelL, 0.0f);
    // The worker stays held in its pace; stopping returns at once and the worker ends.
    vc::StopVisUpdate();
    EXPECT_EQ(vc::VisTimer(), nullptr);
    EXPECT_TRUE(Done->WaitFor(10000));
}

// The meter thread runs at its own pace beside the mixing: the graph's pulls allocate
// nothing while the meters read through their slave splitters.
TEST_F(VisMeter, MixingAllocatesNothingWhileTheMetersRun)
{
    vc::VisValues().WindowAttached = false;
    Make(48000, 1000, 0.5f);
    Stepper.Go.release(100000); // no more holding between ticks
    for (int i = 0; i < 20; ++i) // warm up: first blocks may size buffers
        vc::audiolib::AdvanceClock(480);
    // The counter sees an allocation of this thread.
    t_allocations = 0;
    t_counting = true;
    int *probe = new int(1);
    asm volatile("" : : "g"(probe) : "memory");
    delete probe;
    t_counting = false;
    ASSERT_EQ(t_allocations, 1);
    long allocations = 0;
    for (int i = 0; i < 300; ++i) {
        t_allocations = 0;
        t_counting = true;
        vc::audiolib::AdvanceClock(480);
        t_counting = false;
        allocations += t_allocations;
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(allocations, 0);
}


// With the main mix silent and the window's meters at rest the worker stops ticking and
// waits; the first block with sound ends the wait, and the meters show it.
TEST_F(VisMeter, AQuietMixLetsTheWorkerWaitUntilItSounds)
{
    vc::SetVisTickWait({}); // its own pace
    vc::VisValues().LevelsAtRest = true;
    vc::VisValues().SpectrumAtRest = true;
    Sys->MixerFreq = 48000;
    Audio = std::make_unique<TAudio>(Sys, [](const QString &) {}, PlayerIni());
    Audio->InitMixer();
    Audio->InitMainOutputs(-1);
    vc::StartVisUpdate();
    ASSERT_NE(vc::VisTimer(), nullptr);
    Done = vc::VisTimer()->WaitHandle();
    const auto until = [](const std::function<bool()> &ADone) {
        QElapsedTimer watchdog;
        watchdog.start();
        while (!ADone() && watchdog.elapsed() < 20000) {
            vc::audiolib::AdvanceClock(480);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return ADone();
    };
    ASSERT_TRUE(until([] { return vc::VisTimer()->QuietWaits.load() > 0; }));
    EXPECT_EQ(vc::VisTimer()->SoundWakes.load(), 0);
    EXPECT_EQ(vc::VisValues().LevelL, 0.0f);
    Gen = {1000, 48000, 0.5f, 0};
    Sine = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &TSine::Proc, &Gen);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(Audio->MainMixer(), Sine, 0));
    EXPECT_TRUE(until([] { return vc::VisTimer()->SoundWakes.load() > 0; }));
    EXPECT_TRUE(until([] { return vc::VisValues().LevelL > 0.4f; })) << vc::VisValues().LevelL;
}


// The worker waits for the main thread in a hand-over while the main thread stops it: the
// stop returns at once and the worker gives the hand-over up and ends, the main thread never
// serving it.
TEST_F(VisMeter, StopWhileAHandOverWaitsForTheMainThread)
{
    Make(48000, 1000, 0.5f);
    int spectra = 0;
    vc::ScopedConnection c = vc::VisValues().OnSpectrum.connect([&] { ++spectra; });
    vc::audiolib::AdvanceClock(4800);
    Stepper.Go.release(); // tick 1: its spectrum hand-over waits for this thread
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    vc::StopVisUpdate();
    EXPECT_TRUE(Done->WaitFor(10000)); // no event served meanwhile
    QCoreApplication::processEvents();
    EXPECT_EQ(spectra, 0);
}

} // namespace
