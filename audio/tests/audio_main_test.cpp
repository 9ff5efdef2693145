// TAudio on the no-sound device with the manual clock, and on a real (ALSA "null") sound
// device that this test process defines for itself.
#include "audio/audio_main.h"
#include "audio/tests/audio_testutil.h"
#include "core/playerini.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>

using namespace vc::audiotest;

namespace {

// A sound device without a sound card: ALSA's null PCM under a name of our own, read
// from this process's private home folder before the device layer starts.
const bool GNullDevice = vctest::definePrivateNullSoundDevice();

constexpr int Rate = 48000;

// A decoding source whose every sample is its own frame number (scaled), so order and
// gaps show in whatever reads it.
struct TRamp
{
    std::atomic<int64_t> Next{0};
    static DWORD Proc(HSTREAM, void *buffer, DWORD length, void *user)
    {
        auto *r = static_cast<TRamp *>(user);
        float *s = static_cast<float *>(buffer);
        const DWORD frames = length / 8;
        for (DWORD i = 0; i < frames; ++i) {
            const float v = float(double(r->Next++) / 16777216.0);
            s[2 * i] = v;
            s[2 * i + 1] = v;
        }
        return frames * 8;
    }
};

struct TSineSource
{
    double Freq = 1000;
    double Peak = 0.5;
    int64_t Pos = 0;
    static DWORD Proc(HSTREAM, void *buffer, DWORD length, void *user)
    {
        auto *s = static_cast<TSineSource *>(user);
        const int frames = int(length / 8);
        std::vector<float> v = Sine(s->Freq, s->Peak, Rate, frames, int(s->Pos));
        s->Pos += frames;
        memcpy(buffer, v.data(), size_t(frames) * 8);
        return DWORD(frames) * 8;
    }
};

// Records the first sample of every block a DSP sees, and the frames.
struct TBlockLog
{
    std::mutex M;
    std::vector<float> First;
    std::vector<int> Frames;
    double SumSq = 0;
    int64_t Count = 0;
    static void Proc(HDSP, DWORD, void *buffer, DWORD length, void *user)
    {
        auto *l = static_cast<TBlockLog *>(user);
        std::lock_guard g(l->M);
        const float *s = static_cast<const float *>(buffer);
        if (length >= 8) {
            l->First.push_back(s[0]);
            l->Frames.push_back(int(length / 8));
        }
        for (DWORD i = 0; i < length / 4; ++i)
            l->SumSq += double(s[i]) * s[i];
        l->Count += length / 4;
    }
    void Clear()
    {
        std::lock_guard g(M);
        First.clear();
        Frames.clear();
        SumSq = 0;
        Count = 0;
    }
    int64_t Samples()
    {
        std::lock_guard g(M);
        return Count;
    }
    double RmsDb()
    {
        std::lock_guard g(M);
        return Count ? 10 * std::log10(SumSq / double(Count)) : -300;
    }
};

void SetSlot(TOutputDevice *D, int AMethod, const QString &AId, TOutputDevType AType = TOutputDevType::odMixer)
{
    D->Method = AMethod;
    D->DeviceID = AId;
    D->DeviceName2 = AId == QLatin1String("vcnull") ? AId : QString();
    D->DevType = AType;
    D->SampleFreq = Rate;
    D->BufSize = 100;
}

class AudioGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vc::audiolib::SetManualClock(true);
        Ini.PadDevices();
        Ini.MixerFreq = Rate;
        for (int i = 0; i < Ini.OutputDevice->Count(); ++i)
            SetSlot(Ini.OutputDevice->Items(i), 0, TSoundDevice::DecodeDeviceID);
    }
    void TearDown() override
    {
        Audio.reset();
        vc::audiolib::SetManualClock(false);
        Held.clear(); // after the graph: its threads call into these to the end
    }
    // Sources and logs the graph's procedures use: kept until the graph is gone
    template <class T, class... A> T &Hold(A &&...AArgs)
    {
        auto p = std::make_shared<T>(T{std::forward<A>(AArgs)...});
        Held.push_back(p);
        return *p;
    }
    template <class T> T &Hold()
    {
        auto p = std::make_shared<T>();
        Held.push_back(p);
        return *p;
    }
    std::vector<std::shared_ptr<void>> Held;
    void Start()
    {
        Audio = std::make_unique<TAudio>(&Ini, [this](const QString &S) { Reports << S; }, &Player);
        Audio->InitInputs();
        Audio->InitMixer();
        Audio->InitMainOutputs(-1);
    }
    // Plays a decoding user stream into a mixer.
    DWORD AddSource(DWORD AMixer, STREAMPROC *AProc, void *AUser)
    {
        BASS_SetDevice(0);
        const DWORD h = BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, AProc, AUser);
        EXPECT_NE(h, 0u);
        EXPECT_TRUE(BASS_Mixer_StreamAddChannel(AMixer, h, 0));
        return h;
    }

    TSystemIni Ini;
    TPlayerIni Player;
    QStringList Reports;
    std::unique_ptr<TAudio> Audio;
};

} // namespace

TEST(AudioUnit, OutputNamesAndErrorCheck)
{
    const char *names[] = {"Main", "Monitor", "Prelisten", "Jingles", "Cart", "AUX1", "AUX2", "Device 7"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(GetOutputDeviceName(i), QString::fromLatin1(names[i]));

    BASS_Init(0, Rate, 0);
    BASS_SetDevice(0);
    BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE, STREAMPROC_DUMMY, nullptr); // sets BASS_OK
    EXPECT_NO_THROW(CheckBassError());
    BASS_Init(0, Rate, 0); // already initialised: 14 counts as success
    ASSERT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_NO_THROW(CheckBassError());
    BASS_ChannelPlay(0xDEAD, TRUE);
    try {
        CheckBassError(QStringLiteral("Play 100%"));
        FAIL() << "no exception";
    } catch (const EAudioException &e) {
        EXPECT_EQ(e.ErrCode(), BASS_ERROR_HANDLE);
        EXPECT_EQ(e.Message(), "5 Play 100%");
    }
}

TEST_F(AudioGraph, WithoutSoundCardTheReaderDrivesTheGraphAndTheHookSeesEveryBlockInOrder)
{
    Start();
    EXPECT_TRUE(Audio->StreamReaderRunning());
    for (const TSplitter &s : Audio->Outputs()) {
        EXPECT_EQ(s.Handle, 0u);
        EXPECT_EQ(s.InitResult, 0u);
    }
    TRamp &ramp = Hold<TRamp>();
    AddSource(Audio->MusicMixer(), TRamp::Proc, &ramp);
    // the main DSP chain's place: the processing stream
    TBlockLog &log = Hold<TBlockLog>();
    ASSERT_NE(BASS_ChannelSetDSP(Audio->MainMixerDSPChan(), TBlockLog::Proc, &log, 0), 0u);
    const int64_t before = GetLastDeviceDataTick();
    for (int i = 0; i < 50; ++i)
        vc::audiolib::AdvanceClock(Rate / 50);
    ASSERT_GE(log.First.size(), 2u);
    int64_t expected = 0;
    for (size_t i = 0; i < log.First.size(); ++i) {
        ASSERT_EQ(int64_t(double(log.First[i]) * 16777216.0 + 0.5), expected) << "block " << i;
        expected += log.Frames[i];
    }
    EXPECT_GE(expected, Rate); // at least one second went through, without a gap
    EXPECT_GE(GetLastDeviceDataTick(), before);
    EXPECT_GT(GetLastDeviceDataTick(), 0);
}

TEST_F(AudioGraph, MasterFiltersShapeTheMainMixer)
{
    Player.UseHPF = true;
    Player.HPFCutOffFreq = 1000;
    Start();
    TSineSource &low = Hold<TSineSource>(100.0, 0.5);
    AddSource(Audio->MusicMixer(), TSineSource::Proc, &low);
    // a stream output's own splitter of the main mixer
    const DWORD tap = BASS_Split_StreamCreate(Audio->MainMixer(), BASS_STREAM_DECODE, nullptr);
    ASSERT_NE(tap, 0u);
    std::vector<float> out(size_t(Rate) * 2);
    ASSERT_EQ(BASS_ChannelGetData(tap, out.data(), DWORD(out.size() * 4)), DWORD(out.size() * 4));
    const double unfiltered = 20 * std::log10(0.5 / std::sqrt(2.0));
    EXPECT_LT(RmsDb(out, Rate / 4) - unfiltered, -30.0);

    // switched off: the sine passes untouched
    Player.UseHPF = false;
    Audio->AddHPF();
    ASSERT_EQ(BASS_ChannelGetData(tap, out.data(), DWORD(out.size() * 4)), DWORD(out.size() * 4));
    EXPECT_NEAR(RmsDb(out, Rate / 4), unfiltered, 0.05);
}

TEST_F(AudioGraph, MicrophoneReachesTheMainMixerUnlessMutedLocally)
{
    for (bool mute : {false, true}) {
        Ini.MicLocalMute = mute;
        Start();
        TSineSource &mic = Hold<TSineSource>(440.0, 0.25);
        AddSource(Audio->MicMixer(), TSineSource::Proc, &mic);
        const DWORD tap = BASS_Split_StreamCreate(Audio->MainMixer(), BASS_STREAM_DECODE, nullptr);
        std::vector<float> out(size_t(Rate / 2) * 2);
        ASSERT_NE(BASS_ChannelGetData(tap, out.data(), DWORD(out.size() * 4)), DWORD(-1));
        if (mute)
            EXPECT_LT(RmsDb(out), -200.0);
        else
            EXPECT_NEAR(RmsDb(out), 20 * std::log10(0.25 / std::sqrt(2.0)), 0.05);
        Audio.reset();
    }
}

TEST_F(AudioGraph, SlotsOnASoundDeviceGetTheProgrammeAndALostDeviceIsReopened)
{
    ASSERT_TRUE(GNullDevice);
    SetSlot(Ini.OutputDevice->Items(0), 0, QStringLiteral("vcnull"));
    SetSlot(Ini.OutputDevice->Items(1), -1, QString());
    SetSlot(Ini.OutputDevice->Items(3), 0, QStringLiteral("vcnull"));
    SetSlot(Ini.OutputDevice->Items(4), 0, QStringLiteral("vcnull"), TOutputDevType::odRegular);
    Start();
    TSplitterArray outs = Audio->Outputs();
    if (outs[0].InitResult == BASS_ERROR_DEVICE)
        GTEST_SKIP() << "no ALSA null device available";
    ASSERT_EQ(outs[0].InitResult, 0u);
    ASSERT_NE(outs[0].Handle, 0u);
    ASSERT_NE(outs[3].Handle, 0u);
    EXPECT_EQ(outs[4].Handle, 0u); // regular slots are opened by their own players
    EXPECT_FALSE(Audio->StreamReaderRunning());

    TSineSource &tone = Hold<TSineSource>(1000.0, 0.5);
    AddSource(Audio->MusicMixer(), TSineSource::Proc, &tone);
    TBlockLog &slot0 = Hold<TBlockLog>(), &slot3 = Hold<TBlockLog>();
    BASS_ChannelSetDSP(outs[0].Handle, TBlockLog::Proc, &slot0, 0);
    BASS_ChannelSetDSP(outs[3].Handle, TBlockLog::Proc, &slot3, 0);
    // the device pulls in real time
    ASSERT_TRUE(vctest::waitUntil([&] { return slot0.Samples() > Rate && slot3.Samples() > Rate; }, 10000));
    // what the splitters had buffered before the tone began is behind us now
    slot0.Clear();
    slot3.Clear();
    ASSERT_TRUE(vctest::waitUntil([&] { return slot0.Samples() > Rate && slot3.Samples() > Rate; }, 10000));
    const double level = 20 * std::log10(0.5 / std::sqrt(2.0));
    // the null device pulls far faster than real time, so a slot that falls behind may
    // lose a piece to the splitter buffer's limit: the tone is there, not louder
    for (TBlockLog *l : {&slot0, &slot3}) {
        EXPECT_GT(l->RmsDb(), level - 3.0);
        EXPECT_LT(l->RmsDb(), level + 0.1);
    }

    Audio->SetVolume(0, 50);
    float vol = 0;
    BASS_ChannelGetAttribute(outs[0].Handle, BASS_ATTRIB_VOL, &vol);
    EXPECT_FLOAT_EQ(vol, 0.5f);
    EXPECT_EQ(Audio->Outputs()[0].Volume, 50);

    // another open slot on the same device keeps playing when one slot closes
    Audio->FreeOutput(3);
    Audio->SetVolume(3, 100);
    Audio->InitOutput(3, 0);
    EXPECT_NE(Audio->Outputs()[3].Handle, 0u);
    Audio->FreeOutput(0);
    EXPECT_NE(Audio->Outputs()[3].Handle, 0u);
    EXPECT_TRUE(BASS_ChannelIsActive(Audio->Outputs()[3].Handle) == BASS_ACTIVE_PLAYING);
    Audio->FreeOutput(3);
    Audio->InitOutput(0, 0);

    // the device goes away; only the no-sound device's reader is left to pull the graph
    Audio->OutputDeviceLost(0, 10, QStringLiteral("vcnull"));
    ASSERT_EQ(Reports.size(), 1);
    EXPECT_EQ(Reports[0], "Playback device disconnected (Main). Sound processing stopped. "
                          "Attempt to reinit device (vcnull).");
    outs = Audio->Outputs();
    EXPECT_EQ(outs[0].Handle, 0u);
    EXPECT_EQ(outs[0].Volume, 50);
    // meanwhile playout goes on on the no-sound device
    EXPECT_TRUE(Audio->StreamReaderRunning());
    TBlockLog &chain = Hold<TBlockLog>();
    BASS_ChannelSetDSP(Audio->MainMixerDSPChan(), TBlockLog::Proc, &chain, 0);
    vc::audiolib::AdvanceClock(Rate / 10);
    EXPECT_GE(chain.Samples(), int64_t(Rate / 10) * 2);

    // after the delay the slot is open again with its volume
    ASSERT_TRUE(vctest::waitUntil([&] { return Audio->Outputs()[0].Handle != 0; }, 5000));
    outs = Audio->Outputs();
    EXPECT_EQ(outs[0].InitResult, 0u);
    BASS_ChannelGetAttribute(outs[0].Handle, BASS_ATTRIB_VOL, &vol);
    EXPECT_FLOAT_EQ(vol, 0.5f);
    EXPECT_FALSE(Audio->StreamReaderRunning());

    // a lost device in slot 3: a message only
    Audio->InitOutput(3, 0);
    Audio->OutputDeviceLost(3, 10, QStringLiteral("vcnull"));
    EXPECT_EQ(Reports.last(), "Playback device disconnected (Jingles). Sound processing stopped. ");
    EXPECT_NE(Audio->Outputs()[3].Handle, 0u);
}

TEST_F(AudioGraph, SlotsWithoutMethodOrNotMixedStayClosedAndMissingDeviceKeepsItsCode)
{
    SetSlot(Ini.OutputDevice->Items(0), -1, QString());
    SetSlot(Ini.OutputDevice->Items(2), 0, QStringLiteral("no-such-device"));
    SetSlot(Ini.OutputDevice->Items(5), 0, QStringLiteral("no-such-device"), TOutputDevType::odNotUsed);
    Start();
    const TSplitterArray outs = Audio->Outputs();
    ASSERT_EQ(outs.size(), 7u);
    EXPECT_EQ(outs[0].Handle, 0u);
    EXPECT_EQ(outs[0].InitResult, 0u);
    EXPECT_EQ(outs[2].Handle, 0u);
    EXPECT_NE(outs[2].InitResult, 0u); // the open failed; the code is kept for the caller
    EXPECT_EQ(outs[5].InitResult, 0u); // never tried
    EXPECT_TRUE(Audio->StreamReaderRunning());
    // a closed slot only remembers its volume
    Audio->SetVolume(2, 30);
    EXPECT_EQ(Audio->Outputs()[2].Volume, 30);
}

TEST_F(AudioGraph, InputsAreKeptByPlace)
{
    Start();
    ASSERT_NE(Audio->GetMic(0), nullptr);
    EXPECT_EQ(Audio->GetMicInput(0), Audio->GetMic(0));
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(Audio->GetLine(i), nullptr);
        EXPECT_EQ(Audio->GetLine(i)->InputIdx(), i + 1);
    }
    EXPECT_EQ(Audio->GetLine(3), nullptr);
    EXPECT_EQ(Audio->GetMic(-1), nullptr);
    Audio->FreeMic(0);
    Audio->FreeMic(5); // out of range: nothing
    EXPECT_EQ(Audio->GetMic(0), nullptr);
    Audio->InitMic(0, 0);
    EXPECT_NE(Audio->GetMic(0), nullptr);
}
