// Engines playing real generated audio into a decoding mixer the test pulls by hand:
// where the syncs fire, a crossfade sample by sample, seeks past marks, pause and fades.
#include "audio/autogain_autoamp.h"
#include "audio/engine_simple.h"
#include "audio/engine_url.h"
#include "audio/tests/engine_testutil.h"
#include "core/audioexception.h"
#include "core/settingbases.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

bool Pump()
{
    vc::audiolib::DeliverSyncs();
    return vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); });
}

using vc::audiotest::WriteWav;

std::vector<float> Tone(int frames, int chans, double freq, int rate)
{
    std::vector<float> v(size_t(frames) * chans);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < chans; ++c)
            v[size_t(i) * chans + c] = float(0.4 * std::sin(2 * M_PI * freq * i / rate + c));
    return v;
}

struct THost : TPlaybackEngineHost
{
    TPlayerSettings S;
    // The item the engine is handed, as the controller would describe it.
    bool HasItem = false;
    TEngineItemInfo Info;
    TVIParams VI;
    QDateTime Now = QDateTime::currentDateTime();
    QStringList Errors, Log;
    const TPlayerSettings *PlayerSettings() const override { return &S; }
    bool GetItemInfo(const TPlaylistItem &, TEngineItemInfo &AInfo) const override
    {
        AInfo = Info;
        return HasItem;
    }
    bool ParseVIParams(const QString &AText, TVIParams &AParams) const override
    {
        AParams = VI;
        return AText == QLatin1String("vi");
    }
    QDateTime CurrentTime() const override { return Now; }
    void ReportPlaybackError(const QString &AText) override { Errors << AText; }
    void WriteDebugLog(const QString &AText) override { Log << AText; }
};

// A stand-in for the playlist item: the engine only holds the pointer and asks the host.
std::shared_ptr<TPlaylistItem> OpaqueItem()
{
    static int tag;
    return std::shared_ptr<TPlaylistItem>(std::shared_ptr<void>(), reinterpret_cast<TPlaylistItem *>(&tag));
}

std::vector<float> Constant(int frames, int chans, float v)
{
    return std::vector<float>(size_t(frames) * chans, v);
}

// Stereo, each frame's value tells its position: 0.05 + 0.9 * frame / frames.
std::vector<float> Ramp(int frames)
{
    std::vector<float> v(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        v[2 * size_t(i)] = v[2 * size_t(i) + 1] = float(0.05 + 0.9 * i / frames);
    return v;
}

// A decoding output mixer pulled by the test, counting frames.
struct TOutput
{
    int Chans;
    HSTREAM Mixer;
    int64_t Frames = 0;
    std::vector<float> Data;
    TOutput(int ARate, int AChans)
        : Chans(AChans),
          Mixer(BASS_Mixer_StreamCreate(DWORD(ARate), DWORD(AChans),
                                        BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP))
    {
    }
    ~TOutput() { BASS_StreamFree(Mixer); }
    // Pulls exactly AFrames, then lets every event of them be handled.
    void Pull(int64_t AFrames)
    {
        std::vector<float> buf(4096 * size_t(Chans));
        while (AFrames > 0) {
            const int64_t n = std::min<int64_t>(AFrames, 4096);
            const DWORD got = BASS_ChannelGetData(Mixer, buf.data(), DWORD(n * Chans * 4));
            ASSERT_EQ(got, DWORD(n * Chans * 4));
            Data.insert(Data.end(), buf.begin(), buf.begin() + n * Chans);
            Frames += n;
            AFrames -= n;
        }
        ASSERT_TRUE(Pump());
    }
    void PullTo(int64_t AFrame) { Pull(AFrame - Frames); }
};

class EnginePlayback : public ::testing::Test
{
protected:
    void SetUp() override { vc::audiolib::SetManualClock(true); }
    void TearDown() override { vc::audiolib::SetManualClock(false); }
    struct TEventCounts
    {
        int Ends = 0, Mixes = 0, Fades = 0;
    };
    // An engine on ASeconds of a constant 0.5 at 8 kHz, linear fades, cue-out at the end,
    // the given marks set, its end, mix and fade-out events counted in ACounts.
    std::unique_ptr<TPlaybackEngineFile> ConstantEngine(const QString &AName, int ASeconds, HSTREAM AMixer,
                                                        TEventCounts &ACounts,
                                                        std::initializer_list<std::pair<TTimeMarkType, int>> AMarks)
    {
        const QString file = Dir.filePath(AName);
        EXPECT_TRUE(WriteWav(file, std::vector<float>(size_t(ASeconds) * 8000, 0.5f), 1, 8000));
        Host.S.CrossfadeCurve = TCrossfadeCurveShape::csLine;
        auto e = std::make_unique<TPlaybackEngineFile>(file, AMixer);
        e->SetPlayback(&Host);
        e->InitPlayback();
        e->SetTimeMark(TTimeMarkType::tmCueOut, ASeconds * 1000);
        for (const auto &[mark, value] : AMarks)
            e->SetTimeMark(mark, value);
        e->OnEndEvent.connect([&ACounts](TPlaybackEngine *) { ++ACounts.Ends; });
        e->OnMixEvent.connect([&ACounts](TPlaybackEngine *) { ++ACounts.Mixes; });
        e->OnFadeOutEvent.connect([&ACounts](TPlaybackEngine *) { ++ACounts.Fades; });
        return e;
    }
    QTemporaryDir Dir;
    THost Host;
};

} // namespace

TEST_F(EnginePlayback, MixAndPreloadFireAtTheirExactSamples)
{
    const int rate = 8000;
    const QString file = Dir.filePath(QStringLiteral("long.wav"));
    ASSERT_TRUE(WriteWav(file, std::vector<float>(size_t(200) * rate, 0.25f), 1, rate));
    Host.S.PreloadTime = 10000;
    TOutput out(rate, 1);
    TPlaybackEngineFile e(file, out.Mixer);
    e.SetPlayback(&Host);
    e.InitPlayback();
    ASSERT_EQ(e.ErrorCode(), 0u);
    ASSERT_EQ(e.GetPlaybackLen(), 200000);
    e.SetTimeMark(TTimeMarkType::tmMix, 8000);
    e.SetTimeMark(TTimeMarkType::tmCueOut, 200000);
    e.SetTimeMark(TTimeMarkType::tmFadeOut, 0);
    int64_t mixAt = -1, preloadAt = -1, endAt = -1;
    int mixes = 0, ends = 0;
    e.OnMixEvent.connect([&](TPlaybackEngine *) { mixAt = out.Frames, ++mixes; });
    e.OnPreloadEvent.connect([&](TPlaybackEngine *) { preloadAt = out.Frames; });
    e.OnEndEvent.connect([&](TPlaybackEngine *) { endAt = out.Frames, ++ends; });
    e.Play();
    ASSERT_TRUE(Pump());
    EXPECT_EQ(e.SyncMixPos(), 192000);
    EXPECT_EQ(e.SyncPreloadPos(), 182000);

    // The sync at a sample fires when that sample is processed.
    out.PullTo(int64_t(182) * rate);
    EXPECT_EQ(preloadAt, -1);
    out.Pull(1);
    EXPECT_EQ(preloadAt, int64_t(182) * rate + 1);
    out.PullTo(int64_t(192) * rate);
    EXPECT_EQ(mixAt, -1);
    out.Pull(1);
    EXPECT_EQ(mixAt, int64_t(192) * rate + 1);
    out.PullTo(int64_t(200) * rate + 100);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(mixes, 1);
    EXPECT_EQ(e.PlaybackState(), TPlaybackState::psEnd);
    // Every sample of the item went out once.
    for (int64_t i = 0; i < int64_t(200) * rate; i += 997)
        ASSERT_EQ(out.Data[size_t(i)], 0.25f) << i;
    EXPECT_EQ(out.Data[size_t(200) * rate + 50], 0.0f);
}

TEST_F(EnginePlayback, MixBeforeZeroPreloadsAtOnce)
{
    const int rate = 8000;
    const QString file = Dir.filePath(QStringLiteral("short.wav"));
    ASSERT_TRUE(WriteWav(file, std::vector<float>(size_t(10) * rate, 0.1f), 1, rate));
    TOutput out(rate, 1);
    TPlaybackEngineFile e(file, out.Mixer);
    e.SetPlayback(&Host);
    e.InitPlayback();
    e.SetTimeMark(TTimeMarkType::tmMix, 9500);
    e.SetTimeMark(TTimeMarkType::tmCueOut, 10000);
    int preloads = 0;
    e.OnPreloadEvent.connect([&](TPlaybackEngine *) { ++preloads; });
    e.Play();
    ASSERT_TRUE(Pump());
    EXPECT_EQ(preloads, 1);
    out.Pull(rate);
    EXPECT_EQ(preloads, 1);
}

TEST_F(EnginePlayback, CrossfadeIsTheSumOfTheFadedTracks)
{
    const int rate = 8000, chans = 2;
    const auto a = Tone(3 * rate, chans, 440, rate);
    const auto b = Tone(3 * rate, chans, 660, rate);
    const QString fa = Dir.filePath(QStringLiteral("a.wav")), fb = Dir.filePath(QStringLiteral("b.wav"));
    ASSERT_TRUE(WriteWav(fa, a, chans, rate));
    ASSERT_TRUE(WriteWav(fb, b, chans, rate));
    TOutput out(rate, chans);
    // Default crossfade curve (parabola down).
    auto A = std::make_unique<TPlaybackEngineFile>(fa, out.Mixer);
    A->SetPlayback(&Host);
    A->InitPlayback();
    A->SetTimeMark(TTimeMarkType::tmFadeOut, 1000);
    A->SetTimeMark(TTimeMarkType::tmFadeOutDuration, 500);
    A->SetTimeMark(TTimeMarkType::tmMix, 1000);
    A->SetTimeMark(TTimeMarkType::tmCueOut, 3000);
    std::unique_ptr<TPlaybackEngineFile> B;
    int64_t bStart = -1;
    int aEnds = 0, aMixes = 0;
    A->OnMixEvent.connect([&](TPlaybackEngine *) {
        ++aMixes;
        B = std::make_unique<TPlaybackEngineFile>(fb, out.Mixer);
        B->SetPlayback(&Host);
        B->InitPlayback();
        B->SetTimeMark(TTimeMarkType::tmFadeIn, 300);
        B->SetTimeMark(TTimeMarkType::tmCueOut, 3000);
        B->Play();
        bStart = out.Frames;
    });
    A->OnEndEvent.connect([&](TPlaybackEngine *) { ++aEnds; });
    A->Play();
    ASSERT_TRUE(Pump());
    out.PullTo(2 * rate); // up to the mix and fade-out point
    EXPECT_EQ(aMixes, 0);
    out.Pull(1);
    ASSERT_EQ(aMixes, 1);
    ASSERT_EQ(bStart, 2 * rate + 1);
    while (out.Frames < 5 * rate + 500)
        out.Pull(331); // odd blocks: the ramps run across buffer edges
    EXPECT_EQ(aEnds, 1);
    EXPECT_EQ(A->PlaybackState(), TPlaybackState::psEnd);

    // The golden output: A as is up to the fade, then A under its falling ramp (500 ms,
    // counted in single samples) plus B under its rising one (300 ms); nothing else.
    const int64_t fadeFrom = bStart;
    const double fOut = 0.5 * rate * chans, fIn = 0.3 * rate * chans;
    size_t bad = 0;
    for (int64_t f = 0; f < out.Frames; ++f)
        for (int c = 0; c < chans; ++c) {
            const size_t i = size_t(f) * chans + c;
            double want = 0;
            if (f < int64_t(3) * rate) {
                double g = 1;
                if (f >= fadeFrom) {
                    const double k = double((f - fadeFrom) * chans + c);
                    g = k < fOut ? std::clamp(1 - (k / fOut) * (k / fOut), 0.0, 1.0) : 0.0;
                }
                want += a[i] * g;
            }
            if (f >= bStart && f - bStart < int64_t(3) * rate) {
                const double k = double((f - bStart) * chans + c);
                const double g = k < fIn ? std::clamp(1 - (k / fIn - 1) * (k / fIn - 1), 0.0, 1.0) : 1.0;
                want += b[size_t(f - bStart) * chans + c] * g;
            }
            if (std::fabs(out.Data[i] - want) > 1e-5 && bad++ < 5)
                ADD_FAILURE() << "frame " << f << " chan " << c << " got " << out.Data[i] << " want " << want;
        }
    EXPECT_EQ(bad, 0u);
}

TEST_F(EnginePlayback, SeekPastMarksStillFiresThemOnce)
{
    // A pause of 30 s: mix at 25 s, outro at 22 s, preload (5 s before the mix) at 20 s.
    TOutput out(44100, 2);
    TPlaybackEnginePause e(QStringLiteral("pause #30"), out.Mixer);
    e.SetPlayback(&Host);
    e.InitPlayback();
    e.SetTimeMark(TTimeMarkType::tmMix, 5000);
    e.SetTimeMark(TTimeMarkType::tmFadeOut, 0);
    e.SetTimeMark(TTimeMarkType::tmOutro, 8000);
    e.SetTimeMark(TTimeMarkType::tmCueOut, 30000);
    int mixes = 0, outros = 0, preloads = 0, ends = 0;
    e.OnMixEvent.connect([&](TPlaybackEngine *) { ++mixes; });
    e.OnOutroEvent.connect([&](TPlaybackEngine *) { ++outros; });
    e.OnPreloadEvent.connect([&](TPlaybackEngine *) { ++preloads; });
    e.OnEndEvent.connect([&](TPlaybackEngine *) { ++ends; });
    e.Play();
    out.Pull(44100);
    EXPECT_EQ(mixes + outros + preloads, 0);
    e.SetPlaybackPos(26000);
    EXPECT_EQ(e.GetPlaybackPos(), 26000);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(mixes, 1);
    EXPECT_EQ(outros, 1);
    EXPECT_EQ(preloads, 1);
    EXPECT_EQ(ends, 0);
    // The cue-out moved with the seek: 4 s of real time remain.
    out.Pull(4 * 44100);
    EXPECT_EQ(ends, 0);
    out.Pull(1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(mixes, 1);
    EXPECT_EQ(outros, 1);
    EXPECT_EQ(preloads, 1);
}

TEST_F(EnginePlayback, StaleRampEndIsIgnoredAfterUnpause)
{
    TOutput out(44100, 2);
    TPlaybackEnginePause e(QStringLiteral("pause #60"), out.Mixer);
    e.SetPlayback(&Host);
    e.InitPlayback();
    e.SetTimeMark(TTimeMarkType::tmCueOut, 60000);
    e.Play();
    out.Pull(1000);
    e.Pause(100);
    EXPECT_EQ(e.PlaybackState(), TPlaybackState::psPause);
    // The ramp finishes and queues its notice; Unpause drops the ramp before it arrives.
    std::vector<float> buf(2 * 8000);
    BASS_ChannelGetData(out.Mixer, buf.data(), DWORD(buf.size() * 4));
    e.Unpause(0);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(e.PlaybackState(), TPlaybackState::psPlay);
    EXPECT_EQ(e.GetVolume(), -1.0);
    EXPECT_EQ(BASS_Mixer_ChannelFlags(e.Stream(), 0, 0) & BASS_MIXER_CHAN_PAUSE, 0u);
}

TEST_F(EnginePlayback, PauseFadesAndManualFadeOut)
{
    const int rate = 8000;
    TOutput out(rate, 1);
    TEventCounts n;
    const auto owned = ConstantEngine(QStringLiteral("c.wav"), 20, out.Mixer, n,
                                      {{TTimeMarkType::tmMix, 1000}, {TTimeMarkType::tmFadeOutDuration, 1000}});
    TPlaybackEngineFile &e = *owned;
    e.Play();
    out.Pull(rate);
    // Pause 0 / Unpause 0: silence, then full level at once.
    e.Pause(0);
    out.Pull(100);
    EXPECT_EQ(out.Data.back(), 0.0f);
    e.Unpause(0);
    out.Pull(100);
    EXPECT_EQ(out.Data.back(), 0.5f);
    // Pause 2000 ramps to 0 and pauses; Unpause 1000 ramps up from 0.
    e.Pause(2000);
    out.Pull(3 * rate);
    EXPECT_EQ(out.Data.back(), 0.0f);
    EXPECT_NE(BASS_Mixer_ChannelFlags(e.Stream(), 0, 0) & BASS_MIXER_CHAN_PAUSE, 0u);
    e.Unpause(1000);
    out.Pull(rate / 2);
    EXPECT_NEAR(out.Data.back(), 0.25, 0.01);
    out.Pull(rate);
    EXPECT_EQ(out.Data.back(), 0.5f);
    // A manual fade-out ends the item once, with no mix event.
    e.FadeOut();
    out.Pull(2 * rate);
    EXPECT_EQ(n.Ends, 1);
    EXPECT_EQ(n.Mixes, 0);
    EXPECT_EQ(e.PlaybackState(), TPlaybackState::psEnd);
    EXPECT_EQ(out.Data.back(), 0.0f);
}

// A manual fade longer than what is left of the file: the file's end still ends the item
// once (the end sync stays through the fade; without it the item would never end), and
// the item's own fade-out point, passed during the manual fade, starts no second fade.
TEST_F(EnginePlayback, ManualFadeOutLongerThanTheRestEndsWithTheFile)
{
    const int rate = 8000;
    TOutput out(rate, 1);
    TEventCounts n;
    const auto owned = ConstantEngine(QStringLiteral("short.wav"), 3, out.Mixer, n,
                                      {{TTimeMarkType::tmMix, 500},
                                       {TTimeMarkType::tmFadeOut, 500},
                                       {TTimeMarkType::tmFadeOutDuration, 5000}});
    TPlaybackEngineFile &e = *owned;
    e.Play();
    out.Pull(2 * rate);
    e.FadeOut();
    out.Pull(rate / 4);
    EXPECT_LT(out.Data.back(), 0.5f);
    out.Pull(2 * rate);
    EXPECT_EQ(n.Ends, 1);
    EXPECT_EQ(n.Mixes, 0);
    EXPECT_EQ(n.Fades, 0);
    EXPECT_EQ(e.PlaybackState(), TPlaybackState::psEnd);
}

// A network item whose stream is not there yet (connecting, or reconnecting after a drop)
// has no source in its own mixer; that mixer keeps giving silence, so the item's clock
// runs on (its planned play time counts) instead of standing still until a stream joins.
TEST_F(EnginePlayback, ANetworkItemWithoutItsStreamYetKeepsPlaying)
{
    QTcpServer silent; // accepts and never answers: the connection stays pending
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const int rate = 8000;
    TOutput out(rate, 1);
    Host.S.NetReadTimeout = 60000;
    Host.S.StreamRestartAttempts = 1;
    Host.S.StreamRestartTimeoutMS = 60000;
    TPlaybackEngineURL e(QStringLiteral("http://127.0.0.1:%1/live 30").arg(silent.serverPort()), out.Mixer);
    e.SetPlayback(&Host);
    int ends = 0;
    e.OnEndEvent.connect([&](TPlaybackEngine *) { ++ends; });
    e.InitPlayback();
    ASSERT_EQ(e.ErrorCode(), 0u);
    e.Play();
    out.Pull(2 * rate);
    EXPECT_NEAR(e.GetPlaybackPos(), 2000, 50);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(e.PlaybackState(), TPlaybackState::psPlay);
    EXPECT_EQ(BASS_Mixer_ChannelGetMixer(e.Stream()), out.Mixer);
    e.Stop();
}

// ---- overlays: bed, voice-over, automatic intro, start delay ------------------------

namespace {

constexpr int Rate = 8000;
// A source that enters a mixer without the no-ramp flag fades in over its first frames.
constexpr int64_t RampIn = 64;

// An engine on a file, marks set for a plain play to the end, on the fixture's host.
std::unique_ptr<TPlaybackEngineFile> MakeEngine(const QString &AFile, HSTREAM AMixer, THost &AHost, int ALenMs)
{
    auto e = std::make_unique<TPlaybackEngineFile>(AFile, AMixer);
    e->SetPlayback(&AHost);
    e->InitPlayback();
    e->SetTimeMark(TTimeMarkType::tmCueOut, ALenMs);
    return e;
}

// Left channel of output frame AFrame.
float L(const TOutput &AOut, int64_t AFrame)
{
    return AOut.Data[size_t(AFrame) * 2];
}

} // namespace

TEST_F(EnginePlayback, BedLoopsUnderTheTrackAtItsOwnLevel)
{
    const QString track = Dir.filePath(QStringLiteral("t.wav")), bed = Dir.filePath(QStringLiteral("bed.wav"));
    ASSERT_TRUE(WriteWav(track, Constant(4 * Rate, 2, 0.25f), 2, Rate));
    ASSERT_TRUE(WriteWav(bed, Constant(Rate, 2, 0.1f), 2, Rate)); // 1 s, shorter than the track
    TOutput out(Rate, 2);
    auto e = MakeEngine(track, out.Mixer, Host, 4000);
    e->Bed()->Enabled = true;
    e->Bed()->FN = bed;
    e->Bed()->Level = -6;
    // The track's normalisation must not reach the bed.
    e->Preamp()->SetByIndex(TPreampValues::piReplayGain, 6);
    int ends = 0;
    e->OnEndEvent.connect([&](TPlaybackEngine *) { ++ends; });
    e->Play();
    EXPECT_NE(e->EngineMixer(), 0u);
    EXPECT_NE(e->Bed()->Chan, 0u);
    const double bedLevel = 0.1 * DBToAmplitude(-6);
    out.PullTo(2 * Rate);
    for (int64_t f : {RampIn, int64_t(Rate - 1), int64_t(Rate), int64_t(Rate) + 1, int64_t(2 * Rate - 1)})
        EXPECT_NEAR(L(out, f), 0.25 * DBToAmplitude(6) + bedLevel, 1e-5) << f;
    // A level change of the track while playing leaves the bed where it is.
    e->Preamp()->SetByIndex(TPreampValues::piReplayGain, 0);
    out.PullTo(4 * Rate - 1);
    EXPECT_NEAR(L(out, 3 * Rate), 0.25 + bedLevel, 1e-5);
    EXPECT_EQ(ends, 0);
    // The looping bed does not keep the item alive.
    out.PullTo(4 * Rate);
    out.Pull(1);
    EXPECT_EQ(ends, 1);
    out.Pull(100);
    EXPECT_EQ(L(out, 4 * Rate + 50), 0.0f);
}

TEST_F(EnginePlayback, BedErrorsAndTheVoicetrackBed)
{
    const QString track = Dir.filePath(QStringLiteral("t.wav")), bed = Dir.filePath(QStringLiteral("bed.wav"));
    ASSERT_TRUE(WriteWav(track, Constant(2 * Rate, 2, 0.25f), 2, Rate));
    ASSERT_TRUE(WriteWav(bed, Constant(Rate, 2, 0.1f), 2, Rate));
    {
        // A bed that cannot be opened is reported; the track plays without it.
        TOutput out(Rate, 2);
        auto e = MakeEngine(track, out.Mixer, Host, 2000);
        e->Bed()->Enabled = true;
        e->Bed()->FN = Dir.filePath(QStringLiteral("missing.wav"));
        e->Play();
        out.Pull(100);
        EXPECT_EQ(L(out, 50), 0.25f);
        ASSERT_EQ(Host.Errors.size(), 1);
        EXPECT_EQ(Host.Errors[0], QStringLiteral("Bed playback error: 2 (%1)").arg(e->Bed()->FN));
    }
    {
        // A voice-track bed waits muted for the stream manager to fade it in.
        TOutput out(Rate, 2);
        auto e = MakeEngine(track, out.Mixer, Host, 2000);
        e->Bed()->Enabled = true;
        e->Bed()->FN = bed;
        e->Bed()->IsVTBed = true;
        e->Play();
        out.Pull(200);
        EXPECT_TRUE(e->Bed()->IsMuted);
        EXPECT_EQ(L(out, 150), 0.25f);
    }
}

TEST_F(EnginePlayback, VoiceOverBeforeTheCueInDelaysAndDucksTheTrack)
{
    // VoiceIns 5000, position 0, a 4000 ms file, cue-in 8000: the voice-over ends at
    // 9000, so it starts at once and the track starts 3000 ms later, ducked.
    const QString track = Dir.filePath(QStringLiteral("t.wav")), vo = Dir.filePath(QStringLiteral("vo.wav"));
    const auto ramp = Ramp(20 * Rate);
    ASSERT_TRUE(WriteWav(track, ramp, 2, Rate));
    ASSERT_TRUE(WriteWav(vo, Constant(4 * Rate, 2, 0.1f), 2, Rate));
    Host.HasItem = true;
    Host.Info = {7, 5000, QStringLiteral("vi")};
    Host.VI.Path = vo;
    Host.VI.Position = 0;
    TOutput out(Rate, 2);
    auto e = MakeEngine(track, out.Mixer, Host, 20000);
    e->AssignItem(OpaqueItem());
    e->SetTimeMark(TTimeMarkType::tmCueIn, 8000);
    e->Play();
    EXPECT_EQ(e->VOPos(), 5000);
    EXPECT_EQ(e->VOLen(), 4000);
    const double duck = DBToAmplitude(Host.S.MusicAttForVT);
    const int64_t trackAt = 3 * Rate, unduckAt = int64_t(3400) * Rate / 1000;
    out.PullTo(unduckAt);
    out.Pull(1); // the voice-over reaches its unduck point; the track slides back up from here
    for (int64_t f = RampIn; f < trackAt; f += 97)
        ASSERT_NEAR(L(out, f), 0.1, 1e-6) << f;
    auto trackSample = [&](int64_t f) { return double(ramp[size_t(8 * Rate + (f - trackAt)) * 2]); };
    for (int64_t f = trackAt + RampIn; f < unduckAt; f += 13)
        ASSERT_NEAR(L(out, f), 0.1 + duck * trackSample(f), 1e-5) << f;
    out.PullTo(6 * Rate);
    // Fully back once the unduck time has passed; the voice-over is over at 4000 ms.
    const int64_t upAt = unduckAt + 1 + int64_t(Host.S.MusicAttForVTFadeIn) * Rate / 1000;
    for (int64_t f = upAt + 1; f < 4 * Rate; f += 13)
        ASSERT_NEAR(L(out, f), 0.1 + trackSample(f), 1e-5) << f;
    for (int64_t f = std::max(upAt + 1, int64_t(4 * Rate)); f < 6 * Rate; f += 13)
        ASSERT_NEAR(L(out, f), trackSample(f), 1e-5) << f;
    // In between the gain rises without a step.
    double last = duck;
    for (int64_t f = unduckAt + 1; f <= upAt; ++f) {
        const double g = (L(out, f) - (f < 4 * Rate ? 0.1 : 0.0)) / trackSample(f);
        ASSERT_GE(g, last - 1e-4) << f;
        ASSERT_LE(g, 1.0 + 1e-4) << f;
        last = g;
    }
}

TEST_F(EnginePlayback, VoiceOverAfterTheCueInStartsAtItsPoint)
{
    // Position 1 (ends at VoiceIns 6000) with a 4000 ms file: it starts at 2000.
    const QString track = Dir.filePath(QStringLiteral("t.wav")), vo = Dir.filePath(QStringLiteral("vo.wav"));
    const auto ramp = Ramp(10 * Rate);
    ASSERT_TRUE(WriteWav(track, ramp, 2, Rate));
    ASSERT_TRUE(WriteWav(vo, Constant(4 * Rate, 2, 0.1f), 2, Rate));
    Host.HasItem = true;
    Host.Info = {7, 6000, QStringLiteral("vi")};
    Host.VI.Path = vo;
    Host.VI.Position = 1;
    Host.VI.Level = -6;
    TOutput out(Rate, 2);
    auto e = MakeEngine(track, out.Mixer, Host, 10000);
    e->AssignItem(OpaqueItem());
    e->Play();
    EXPECT_EQ(e->VOPos(), 2000);
    out.PullTo(2 * Rate);
    out.Pull(1);
    const int64_t start = 2 * Rate + 1;
    for (int64_t f = RampIn; f < start; f += 7)
        ASSERT_NEAR(L(out, f), ramp[size_t(f) * 2], 1e-6) << f;
    out.PullTo(5 * Rate);
    const double duck = DBToAmplitude(Host.S.MusicAttForVT), vo6 = 0.1 * DBToAmplitude(-6);
    const int64_t ducked = start + int64_t(Host.S.MusicAttForVTFade) * Rate / 1000 + 1;
    for (int64_t f = ducked; f < 5 * Rate; f += 13)
        ASSERT_NEAR(L(out, f), vo6 + duck * ramp[size_t(f) * 2], 1e-5) << f;
}

TEST_F(EnginePlayback, VoiceOverLeftOut)
{
    const QString track = Dir.filePath(QStringLiteral("t.wav")), vo = Dir.filePath(QStringLiteral("vo.wav"));
    ASSERT_TRUE(WriteWav(track, Constant(16 * Rate, 2, 0.25f), 2, Rate));
    ASSERT_TRUE(WriteWav(vo, Constant(4 * Rate, 2, 0.1f), 2, Rate));
    struct TCase
    {
        const char *Name;
        int32_t VoiceIns, Position, CueIn, Probability;
        bool Expired, Enabled, HostKnowsItem;
    } cases[] = {
        {"ends before the cue-in", 5000, 1, 8000, 100, false, true, true},
        {"starts and ends before the cue-in", 3000, 0, 8000, 100, false, true, true},
        {"probability 0", 1000, 0, 0, 0, false, true, true},
        {"expired", 1000, 0, 0, 100, true, true, true},
        {"voice-overs disabled", 1000, 0, 0, 100, false, false, true},
        {"host cannot describe the item", 1000, 0, 0, 100, false, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Host.HasItem = c.HostKnowsItem;
        Host.Info = {7, c.VoiceIns, QStringLiteral("vi")};
        Host.VI.Path = vo;
        Host.VI.Position = c.Position;
        Host.VI.Probability = c.Probability;
        Host.VI.Expiration = c.Expired;
        Host.VI.Expires = Host.Now.addSecs(-1);
        VoiceOverEnabled = c.Enabled;
        TOutput out(Rate, 2);
        auto e = MakeEngine(track, out.Mixer, Host, 16000);
        e->AssignItem(OpaqueItem());
        e->SetTimeMark(TTimeMarkType::tmCueIn, c.CueIn);
        e->Play();
        VoiceOverEnabled = true;
        EXPECT_EQ(e->VOPos(), 0);
        EXPECT_EQ(e->VOLen(), 0);
        out.Pull(6 * Rate);
        for (int64_t f = 0; f < 6 * Rate; f += 101)
            ASSERT_EQ(L(out, f), 0.25f) << f;
    }
}

TEST_F(EnginePlayback, AutoIntroStartsAtItsPointWithItsEnvelope)
{
    // StartAt off, Pos 12000, a 10000 ms intro, cue-in 0: the intro starts when the track
    // reaches 2000 ms, ducks it, and unducks 600 ms before the intro ends.
    const QString track = Dir.filePath(QStringLiteral("t.wav")), intro = Dir.filePath(QStringLiteral("aj.wav"));
    const auto ramp = Ramp(14 * Rate);
    ASSERT_TRUE(WriteWav(track, ramp, 2, Rate));
    ASSERT_TRUE(WriteWav(intro, Constant(10 * Rate, 2, 0.2f), 2, Rate));
    TOutput out(Rate, 2);
    auto e = MakeEngine(track, out.Mixer, Host, 14000);
    TAJParams aj;
    aj.Enabled = true;
    aj.FN = intro;
    aj.Pos = 12000;
    e->SetAutoIntro(aj);
    e->Play();
    EXPECT_EQ(e->AJPosStart(), 2000);
    out.PullTo(Rate / 2);
    EXPECT_EQ(e->AJBeforeStart(), 1500);
    EXPECT_EQ(e->AJRemain(), -1);
    out.PullTo(2 * Rate);
    out.Pull(1);
    const int64_t s = 2 * Rate + 1;
    for (int64_t f = RampIn; f < s; f += 7)
        ASSERT_NEAR(L(out, f), ramp[size_t(f) * 2], 1e-6) << f;
    out.PullTo(3 * Rate + 1);
    EXPECT_EQ(e->AJBeforeStart(), 0);
    EXPECT_EQ(e->AJRemain(), 9000);
    // Blocks of 10 ms, as a device would take them: each block's events are handled
    // before the next is mixed.
    while (out.Frames < 13 * Rate)
        out.Pull(Rate / 100);
    const double duck = DBToAmplitude(Host.S.MusicAttForAutoIntro);
    const int64_t fadeIn = int64_t(Host.S.AutoIntroFadeIn) * Rate / 1000;
    const int64_t fadeOut = int64_t(Host.S.AutoIntroFadeOut) * Rate / 1000;
    const int64_t ducked = s + int64_t(Host.S.MusicAttForAutoIntoFade) * Rate / 1000 + 1;
    const int64_t unduck = s + int64_t(10000 - Host.S.MusicAttForAutoIntoFade) * Rate / 1000;
    // The intro's envelope: 0 -> 1 over the fade-in, 1, 1 -> 0 over the fade-out.
    auto env = [&](int64_t k) {
        if (k < fadeIn)
            return double(k) / fadeIn;
        if (k < 10 * Rate - fadeOut)
            return 1.0;
        return std::max(0.0, double(10 * Rate - k) / fadeOut);
    };
    for (int64_t f = ducked; f < unduck; f += 11)
        ASSERT_NEAR(L(out, f), duck * ramp[size_t(f) * 2] + 0.2 * env(f - s), 1e-4) << f;
    for (int64_t f = s; f < s + fadeIn; ++f) {
        const double introPart = L(out, f) - ramp[size_t(f) * 2] * 1.0;
        ASSERT_LE(introPart, 0.2 * env(f - s) + 1e-3) << f; // the intro rises, the track only falls
    }
    // After the intro the track is back at full level.
    const int64_t up = unduck + Rate / 100 + int64_t(Host.S.MusicAttForAutoIntoFade) * Rate / 1000 + 1;
    for (int64_t f = std::max(up, s + 10 * Rate); f < 13 * Rate; f += 11)
        ASSERT_NEAR(L(out, f), ramp[size_t(f) * 2], 1e-5) << f;
}

TEST_F(EnginePlayback, AutoIntroBeforeTheTrackDelaysIt)
{
    // StartAt on: Pos is the intro's start (0), moved to its end (3000); cue-in 1000:
    // the intro begins 1000 ms before the track's cue-in.
    const QString track = Dir.filePath(QStringLiteral("t.wav")), intro = Dir.filePath(QStringLiteral("aj.wav"));
    const auto ramp = Ramp(8 * Rate);
    ASSERT_TRUE(WriteWav(track, ramp, 2, Rate));
    ASSERT_TRUE(WriteWav(intro, Constant(3 * Rate, 2, 0.2f), 2, Rate));
    TOutput out(Rate, 2);
    auto e = MakeEngine(track, out.Mixer, Host, 8000);
    TAJParams aj;
    aj.Enabled = true;
    aj.FN = intro;
    aj.Pos = 0;
    aj.StartAt = true;
    e->SetAutoIntro(aj);
    e->SetTimeMark(TTimeMarkType::tmCueIn, 1000);
    e->Play();
    EXPECT_EQ(e->AJPosStart(), 0);
    out.PullTo(2 * Rate);
    const double duck = DBToAmplitude(Host.S.MusicAttForAutoIntro);
    const int64_t fadeIn = int64_t(Host.S.AutoIntroFadeIn) * Rate / 1000;
    for (int64_t f = fadeIn; f < Rate; f += 7)
        ASSERT_NEAR(L(out, f), 0.2, 1e-4) << f;
    // The track enters at the cue-in, 1000 ms late, already ducked.
    for (int64_t f = Rate + RampIn; f < 2 * Rate; f += 7)
        ASSERT_NEAR(L(out, f), 0.2 + duck * ramp[size_t(Rate + (f - Rate)) * 2], 1e-4) << f;
    // A voice track gets no intro.
    TOutput out2(Rate, 2);
    auto v = MakeEngine(track, out2.Mixer, Host, 8000);
    v->SetAutoIntro(aj);
    v->SetIsVoicetrack(true);
    v->Play();
    out2.Pull(100);
    EXPECT_EQ(v->EngineMixer(), 0u);
    EXPECT_EQ(v->AJBeforeStart(), -1);
    EXPECT_EQ(L(out2, 50), ramp[100]);
}

TEST_F(EnginePlayback, StartDelayPlaysSilenceFirst)
{
    const QString track = Dir.filePath(QStringLiteral("t.wav"));
    ASSERT_TRUE(WriteWav(track, Constant(3 * Rate, 2, 0.25f), 2, Rate));
    TOutput out(Rate, 2);
    auto e = MakeEngine(track, out.Mixer, Host, 3000);
    e->SetTimeMark(TTimeMarkType::tmMix, 1000);
    e->SetStartDelay(1500);
    int silenceEnds = 0, ends = 0;
    int64_t mixAt = -1;
    e->OnStartSilenceEnd.connect([&](TPlaybackEngine *) { ++silenceEnds; });
    e->OnMixEvent.connect([&](TPlaybackEngine *) { mixAt = out.Frames; });
    e->OnEndEvent.connect([&](TPlaybackEngine *) { ++ends; });
    e->Play();
    EXPECT_TRUE(e->SilenceNow());
    const int64_t delay = int64_t(1500) * Rate / 1000;
    out.PullTo(delay - 1);
    EXPECT_EQ(silenceEnds, 0);
    out.PullTo(delay + 1);
    EXPECT_EQ(silenceEnds, 1);
    EXPECT_FALSE(e->SilenceNow());
    // Mix point 2000 ms into the track: 1500 ms later in real time.
    out.PullTo(delay + 2 * Rate);
    EXPECT_EQ(mixAt, -1);
    out.Pull(1);
    EXPECT_EQ(mixAt, delay + 2 * Rate + 1);
    out.PullTo(delay + 3 * Rate + 100);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(silenceEnds, 1);
    for (int64_t f = 0; f < delay; f += 7)
        ASSERT_EQ(L(out, f), 0.0f) << f;
    for (int64_t f = delay + RampIn; f < delay + 3 * Rate; f += 7)
        ASSERT_EQ(L(out, f), 0.25f) << f;
}

// ---- seeking, tempo, watchdog ---------------------------------------------------------

TEST_F(EnginePlayback, SmoothSeekCrossfadesOldAndNewPosition)
{
    const QString track = Dir.filePath(QStringLiteral("t.wav"));
    const auto ramp = Ramp(10 * Rate);
    ASSERT_TRUE(WriteWav(track, ramp, 2, Rate));
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "plain");
        Host.S.SmoothSeek = smooth;
        TOutput out(Rate, 2);
        auto e = MakeEngine(track, out.Mixer, Host, 10000);
        e->Play();
        out.PullTo(Rate);
        e->SetPlaybackPos(5000);
        EXPECT_EQ(e->GetPlaybackPos(), 5000);
        out.PullTo(2 * Rate + Rate / 2);
        const int64_t half = Rate / 2;
        // The old audio goes on without a dip at the seek.
        if (smooth) {
            EXPECT_NEAR(L(out, Rate), ramp[size_t(Rate) * 2], 1e-6);
        }
        for (int64_t k = RampIn; k < 2 * half; ++k) {
            const double oldPart = k < half ? ramp[size_t(Rate + k) * 2] * (1.0 - double(k) / half) : 0.0;
            const double newGain = smooth ? std::min(1.0, double(k) / half) : 1.0;
            const double want = (smooth ? oldPart : 0.0) + ramp[size_t(5 * Rate + k) * 2] * newGain;
            ASSERT_NEAR(L(out, Rate + k), want, 2e-3) << k;
        }
    }
}

// The smooth seek keeps half a second of the old place sounding. Taken just before the mix
// point, that half second must not pass the point: the mix (and the next item's start)
// belongs to where the item plays after the seek.
TEST_F(EnginePlayback, ASmoothSeekJustBeforeTheMixPointDoesNotMixEarly)
{
    const int rate = 8000;
    const QString file = Dir.filePath(QStringLiteral("seekmix.wav"));
    ASSERT_TRUE(WriteWav(file, std::vector<float>(size_t(20) * rate, 0.25f), 1, rate));
    Host.S.SmoothSeek = true;
    Host.S.PreloadTime = 0;
    TOutput out(rate, 1);
    TPlaybackEngineFile e(file, out.Mixer);
    e.SetPlayback(&Host);
    e.InitPlayback();
    ASSERT_EQ(e.ErrorCode(), 0u);
    e.SetTimeMark(TTimeMarkType::tmMix, 10000);
    e.SetTimeMark(TTimeMarkType::tmCueOut, 20000);
    e.SetTimeMark(TTimeMarkType::tmFadeOut, 0);
    int mixes = 0;
    int64_t mixAt = -1;
    e.OnMixEvent.connect([&](TPlaybackEngine *) { mixAt = out.Frames, ++mixes; });
    e.Play();
    ASSERT_TRUE(Pump());
    ASSERT_EQ(e.SyncMixPos(), 10000);
    out.PullTo(int64_t(9800) * rate / 1000);
    e.SetPlaybackPos(2000);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(mixes, 0) << "the copied half second reached the mix point";
    // From 2 s the mix point is 8 s of playing away.
    const int64_t seekAt = out.Frames;
    out.PullTo(seekAt + int64_t(8) * rate - 1);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(mixes, 0);
    out.PullTo(seekAt + int64_t(8) * rate + rate / 10);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(mixes, 1);
}

// A VBR MP3 without a header, cut short: the length at opening is the demuxer's guess
// (about twice the truth here). Once the decoder finds the real end, the length and
// the marks counted from the end follow it, in time for a mix point half a second
// before it (the read-ahead keeps at least a second decoded: the test waits for that).
TEST_F(EnginePlayback, MarksFollowTheRealEndOfAFileCutShort)
{
    if (!vctest::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    const int rate = 44100;
    const QString file = Dir.filePath(QStringLiteral("cut.mp3"));
    // quiet first (small frames), then noise (large ones): a guess from the first
    // frame's bit rate is far off
    ASSERT_EQ(vctest::runProgram("ffmpeg",
                                 {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  "aevalsrc='if(lt(t,6),0.01*sin(2*PI*440*t),0.5*(random(0)-0.5))|"
                                  "if(lt(t,6),0.01*sin(2*PI*440*t),0.5*(random(1)-0.5))':s=44100:d=20",
                                  "-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0", file}),
              0);
    {
        QFile f(file);
        ASSERT_TRUE(f.resize(f.size() * 6 / 10));
    }
    QByteArray pcm;
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-f", "f32le", "-"}, &pcm), 0);
    const int64_t trueFrames = pcm.size() / 8;
    const int32_t trueMs = int32_t(trueFrames * 1000 / rate);

    TOutput out(rate, 2);
    TPlaybackEngineFile e(file, out.Mixer);
    e.SetPlayback(&Host);
    e.InitPlayback();
    ASSERT_EQ(e.ErrorCode(), 0u);
    ASSERT_GT(e.GetPlaybackLen(), trueMs + 5000) << "the guess is right: nothing to correct";
    e.SetTimeMark(TTimeMarkType::tmMix, 500);
    e.SetTimeMark(TTimeMarkType::tmFadeOut, 0);
    int64_t mixAt = -1, endAt = -1;
    int mixes = 0, ends = 0;
    e.OnMixEvent.connect([&](TPlaybackEngine *) { mixAt = out.Frames, ++mixes; });
    e.OnEndEvent.connect([&](TPlaybackEngine *) { endAt = out.Frames, ++ends; });
    e.Play();
    ASSERT_TRUE(Pump());
    const int step = rate / 20;
    const HSTREAM src = e.SourceStream();
    while (out.Frames < trueFrames + rate && ends == 0) {
        ASSERT_TRUE(vctest::waitUntil([&] {
            return vc::audiolib::DecodedFrames(src) >= std::min<int64_t>(out.Frames + rate * 3 / 4, trueFrames);
        }));
        out.Pull(step);
    }
    EXPECT_NEAR(e.GetPlaybackLen(), trueMs, 1);
    EXPECT_EQ(mixes, 1);
    EXPECT_EQ(ends, 1);
    // the mix sync at its sample (to the ms the marks count in), the end at the end
    const int64_t mixFrame = int64_t(e.GetPlaybackLen() - 500) * rate / 1000;
    EXPECT_GE(mixAt, mixFrame - rate / 1000);
    EXPECT_LE(mixAt, mixFrame + step + rate / 1000);
    EXPECT_GE(endAt, trueFrames);
    EXPECT_LE(endAt, trueFrames + step);
    // what was played is the file as ffmpeg decodes it
    ASSERT_GE(out.Data.size(), size_t(trueFrames) * 2);
    EXPECT_EQ(std::memcmp(out.Data.data(), pcm.constData(), size_t(pcm.size())), 0);
}

TEST_F(EnginePlayback, TimeStretchKeepsPitchAndShortensTheItem)
{
    const QString track = Dir.filePath(QStringLiteral("t.wav"));
    ASSERT_TRUE(WriteWav(track, Tone(10 * Rate, 2, 440, Rate), 2, Rate));
    TOutput out(Rate, 2);
    auto e = std::make_unique<TPlaybackEngineFile>(track, out.Mixer);
    e->SetPlayback(&Host);
    e->SetTimeStretchPercent(25);
    e->InitPlayback();
    ASSERT_EQ(e->ErrorCode(), 0u);
    EXPECT_NE(e->SourceStream(), 0u);
    EXPECT_EQ(e->GetPlaybackLen(), 10000);
    e->SetTimeMark(TTimeMarkType::tmCueOut, 10000);
    e->SetTimeMark(TTimeMarkType::tmMix, 2000);
    int64_t mixAt = -1, endAt = -1;
    e->OnMixEvent.connect([&](TPlaybackEngine *) { mixAt = out.Frames; });
    e->OnEndEvent.connect([&](TPlaybackEngine *) { endAt = out.Frames; });
    e->Play();
    while (out.Frames < 10 * Rate && endAt < 0)
        out.Pull(80);
    // 25 % faster: the mix point (8 s of the file) after 6.4 s, the end after 8 s.
    EXPECT_NEAR(double(mixAt), 6.4 * Rate, 0.05 * Rate);
    EXPECT_NEAR(double(endAt), 8.0 * Rate, 0.1 * Rate);
    // Same pitch: 440 Hz is 880 sign changes a second.
    int crossings = 0;
    for (int64_t f = 2 * Rate; f < 3 * Rate; ++f)
        crossings += (L(out, f) >= 0) != (L(out, f + 1) >= 0);
    EXPECT_NEAR(crossings, 880, 10);
}

namespace {

// A file engine whose source already sits in a mixer, so a tempo stream cannot wrap it.
struct TMixedFileEngine : TPlaybackEngineFile
{
    HSTREAM Holder = BASS_Mixer_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    using TPlaybackEngineFile::TPlaybackEngineFile;
    ~TMixedFileEngine() override { BASS_StreamFree(Holder); }
    void CreateStream() override
    {
        TPlaybackEngineFile::CreateStream();
        BASS_Mixer_StreamAddChannel(Holder, FStream, 0);
    }
};

// Reaches the watchdog timer and the sync removal.
struct TWatchedEngine : TPlaybackEngineFile
{
    using TPlaybackEngineFile::TPlaybackEngineFile;
    QTimer *Timer() const { return FWatchdog.get(); }
    void LoseSyncs() { RemoveSyncs(); }
};

} // namespace

TEST_F(EnginePlayback, TimeStretchFailureReportsAndPlaysAtNormalSpeed)
{
    const QString track = Dir.filePath(QStringLiteral("t.wav"));
    ASSERT_TRUE(WriteWav(track, Constant(Rate, 2, 0.25f), 2, Rate));
    TMixedFileEngine e(track, 0);
    e.SetPlayback(&Host);
    e.SetTimeStretchPercent(10);
    e.InitPlayback();
    const HSTREAM src = e.SourceStream();
    ASSERT_NE(src, 0u);
    EXPECT_EQ(e.ErrorCode(), 0u);
    ASSERT_EQ(Host.Errors.size(), 1);
    EXPECT_EQ(Host.Errors[0], QStringLiteral("Error applying time stretch (code %1)").arg(BASS_ERROR_ALREADY));
    EXPECT_EQ(Host.Log.filter(QStringLiteral("Error applying time stretch")).size(), 1);
}

TEST_F(EnginePlayback, WatchdogEndsAStreamWhoseEndWasMissed)
{
    const QString track = Dir.filePath(QStringLiteral("t.wav"));
    ASSERT_TRUE(WriteWav(track, Constant(Rate, 2, 0.25f), 2, Rate));
    {
        TWatchedEngine off(track, 0);
        EXPECT_EQ(off.Timer(), nullptr);
    }
    StreamWatchdogEnabled = true;
    TOutput out(Rate, 2);
    auto e = std::make_unique<TWatchedEngine>(track, out.Mixer);
    StreamWatchdogEnabled = false;
    ASSERT_NE(e->Timer(), nullptr);
    EXPECT_EQ(e->Timer()->interval(), 200);
    EXPECT_TRUE(e->Timer()->isActive());
    e->SetPlayback(&Host);
    e->InitPlayback();
    e->SetTimeMark(TTimeMarkType::tmCueOut, 1000);
    int ends = 0;
    e->OnEndEvent.connect([&](TPlaybackEngine *) { ++ends; });
    e->Play();
    e->LoseSyncs(); // as if the end sync never came
    out.PullTo(Rate + 200);
    EXPECT_EQ(ends, 0);
    // Paused: the watchdog leaves it alone.
    e->Pause(0);
    e->CheckWatchdog();
    EXPECT_EQ(ends, 0);
    e->Unpause(0);
    // The 200 ms tick finds the stream at its end.
    ASSERT_TRUE(vctest::waitUntil([&] { return ends > 0; }));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(e->PlaybackState(), TPlaybackState::psEnd);
    EXPECT_EQ(Host.Log.filter(QStringLiteral("WatchdogTimer - stream end detected. A = ")).size(), 1);
    e->CheckWatchdog();
    EXPECT_EQ(ends, 1);
}

// ---- silence scan and automatic gain ---------------------------------------------------

TEST_F(EnginePlayback, ScanTrackMovesTheCuePointsPastSilence)
{
    // 1 s of silence, 3 s of tone, 2 s of silence.
    std::vector<float> v(size_t(6) * Rate * 2, 0.0f);
    const auto tone = Tone(3 * Rate, 2, 440, Rate);
    std::copy(tone.begin(), tone.end(), v.begin() + 2 * Rate);
    const QString file = Dir.filePath(QStringLiteral("s.wav"));
    ASSERT_TRUE(WriteWav(file, v, 2, Rate));
    struct TCase
    {
        const char *Name;
        int32_t CueIn, CueOut;
        bool Cut;
        bool Moved;
    } cases[] = {
        {"cut, no cue points given", -1, -1, true, true},
        {"no cut", -1, -1, false, false},
        {"both cue points given", 0, 6000, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPlaybackEngineFile e(file, 0);
        e.SetPlayback(&Host);
        e.SetIsSimpleStream(true);
        e.InitPlayback();
        e.SetTimeMark(TTimeMarkType::tmCueOut, e.GetPlaybackLen());
        TPlaylistEntry t;
        t.Filename = file;
        t.CueIn = c.CueIn;
        t.CueOut = c.CueOut;
        e.ScanTrack(t, c.Cut);
        if (c.Moved) {
            // The scanner keeps a short margin before the first sound.
            EXPECT_NEAR(e.GetTimeMark(TTimeMarkType::tmCueIn), 1000, 50);
            EXPECT_NEAR(e.GetTimeMark(TTimeMarkType::tmCueOut), 4000, 50);
            EXPECT_EQ(e.GetTimeMark(TTimeMarkType::tmCueIn), int32_t(e.ScanData().start_sec * 1000));
        } else {
            EXPECT_EQ(e.GetTimeMark(TTimeMarkType::tmCueIn), 0);
            EXPECT_EQ(e.GetTimeMark(TTimeMarkType::tmCueOut), 6000);
        }
    }
}

TEST_F(EnginePlayback, AutoAmpRaisesAQuietTrackWithoutReplayGain)
{
    const QString file = Dir.filePath(QStringLiteral("q.wav"));
    ASSERT_TRUE(WriteWav(file, Tone(8 * Rate, 2, 440, Rate), 2, Rate)); // peak 0.4
    for (bool hasRG : {false, true}) {
        SCOPED_TRACE(hasRG ? "with ReplayGain" : "without ReplayGain");
        TOutput out(Rate, 2);
        auto e = MakeEngine(file, out.Mixer, Host, 8000);
        ASSERT_NE(e->AutoAmp(), nullptr);
        e->SetHasReplayGain(hasRG);
        e->AutoAmp()->Add();
        EXPECT_EQ(e->AutoAmp()->IsAutoAmp(), !hasRG);
        e->Play();
        while (out.Frames < 6 * Rate)
            out.Pull(Rate / 10);
        float peak = 0;
        for (int64_t f = 5 * Rate; f < 6 * Rate; ++f)
            peak = std::max(peak, std::fabs(L(out, f)));
        if (hasRG)
            EXPECT_NEAR(peak, 0.4, 0.01);
        else
            EXPECT_GT(peak, 0.5);
    }
}

// An automatic intro or a voice-over due inside the item starts, ducks the item and brings
// it back up on their samples from the mixing thread: rendered while no event is handled,
// in blocks of any size, the output is the one rendered with every event handled at once.
class OverlaysWithoutTheMainThread : public EnginePlayback, public ::testing::WithParamInterface<std::tuple<bool, int>>
{
protected:
    // 14 s of the ramp with the overlay starting at 2 s; the output of 13 s pulled in
    // blocks of ABlock, events handled after each block only when AHandle.
    std::vector<float> Render(int ABlock, bool AHandle)
    {
        const bool intro = std::get<0>(GetParam());
        const QString track = Dir.filePath(QStringLiteral("t.wav")), over = Dir.filePath(QStringLiteral("o.wav"));
        EXPECT_TRUE(WriteWav(track, Ramp(14 * Rate), 2, Rate));
        EXPECT_TRUE(WriteWav(over, Constant(10 * Rate, 2, 0.2f), 2, Rate));
        TOutput out(Rate, 2);
        auto e = MakeEngine(track, out.Mixer, Host, 14000);
        if (intro) {
            TAJParams aj;
            aj.Enabled = true;
            aj.FN = over;
            aj.Pos = 12000;
            e->SetAutoIntro(aj);
        } else {
            Host.HasItem = true;
            Host.Info = {7, 2000, QStringLiteral("vi")};
            Host.VI.Path = over;
            Host.VI.Position = 0;
            e->AssignItem(OpaqueItem());
        }
        e->Play();
        std::vector<float> buf(size_t(ABlock) * 2);
        for (int64_t done = 0; done < 13 * Rate;) {
            const int n = int(std::min<int64_t>(ABlock, 13 * Rate - done));
            EXPECT_EQ(BASS_ChannelGetData(out.Mixer, buf.data(), DWORD(n) * 8), DWORD(n) * 8);
            out.Data.insert(out.Data.end(), buf.begin(), buf.begin() + n * 2);
            done += n;
            if (AHandle)
                EXPECT_TRUE(Pump());
            else
                vc::audiolib::DeliverSyncs();
        }
        EXPECT_TRUE(Pump());
        return out.Data;
    }
};

TEST_P(OverlaysWithoutTheMainThread, StartDuckAndUnduckOnTheirSamples)
{
    const std::vector<float> handled = Render(Rate / 100, true);
    const std::vector<float> held = Render(std::get<1>(GetParam()), false);
    ASSERT_EQ(held.size(), handled.size());
    const auto ramp = Ramp(14 * Rate);
    // The item alone up to the overlay's sample; from the next one on it is ducked.
    int64_t first = -1;
    for (size_t f = RampIn; f < held.size() / 2 && first < 0; ++f)
        if (std::fabs(held[2 * f] - ramp[2 * f]) > 1e-6)
            first = int64_t(f);
    EXPECT_EQ(first, 2 * Rate + 1);
    for (size_t i = 0; i < held.size(); ++i)
        ASSERT_NEAR(held[i], handled[i], 1e-6) << i / 2;
    // Back up before the overlay ends (at 12 s), while nothing was handled.
    const bool intro = std::get<0>(GetParam());
    const int64_t up = 12 * Rate - int64_t(intro ? Host.S.MusicAttForAutoIntoFade : Host.S.MusicAttForVTFadeIn) * Rate / 1000;
    const int64_t f = up - Rate / 100;
    const double duck = DBToAmplitude(intro ? Host.S.MusicAttForAutoIntro : Host.S.MusicAttForVT);
    EXPECT_NEAR(held[size_t(f) * 2] - 0.2, duck * ramp[size_t(f) * 2], 1e-4);
    const int64_t g = 12 * Rate + Rate / 2;
    EXPECT_NEAR(held[size_t(g) * 2], ramp[size_t(g) * 2], 1e-5);
}

INSTANTIATE_TEST_SUITE_P(OverlaysAndBlocks, OverlaysWithoutTheMainThread,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(64, 441, 4096, 16384)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>> &i) {
                             return std::string(std::get<0>(i.param) ? "AutoIntro" : "VoiceOver") + "_" +
                                    std::to_string(std::get<1>(i.param));
                         });

// The stream a scan of the track opened is the one its engine plays: from the first
// sample, with the scan's length; a stream the engine cannot play as its own (other sample
// flags) is freed and the file opened again.
TEST_F(EnginePlayback, AFileEnginePlaysFromTheStreamItsScanOpened)
{
    const int rate = 8000;
    const auto ramp = Ramp(2 * rate);
    const QString f = Dir.filePath(QStringLiteral("scanned.wav"));
    ASSERT_TRUE(WriteWav(f, ramp, 2, rate));
    struct TCase
    {
        const char *Name;
        bool FromScan;
    };
    for (const TCase &c : {TCase{"the scan's stream", true}, TCase{"a stream of other flags", false}}) {
        SCOPED_TRACE(c.Name);
        HSTREAM h = 0;
        if (c.FromScan) {
            TTrackScanner s(TTrackScanner::DefaultThresholdStart, TTrackScanner::DefaultThresholdEnd, 0, 0.1, true, 0, 0);
            s.KeepChannel();
            const TTrackScanData d = s.Scan(f, stSilence | stMix);
            EXPECT_EQ(d.length_bytes, int64_t(ramp.size()) * 4);
            h = s.TakeChannel();
            EXPECT_EQ(s.TakeChannel(), 0u);
        } else {
            h = BASS_StreamCreateFile(FALSE, f.utf16(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
        }
        ASSERT_NE(h, 0u);
        TOutput out(rate, 2);
        auto e = std::make_unique<TPlaybackEngineFile>(f, out.Mixer);
        e->SetPlayback(&Host);
        ASSERT_TRUE(e->TakeScanStream(h));
        EXPECT_FALSE(e->TakeScanStream(h)); // one stream only
        e->InitPlayback();
        ASSERT_EQ(e->ErrorCode(), 0u);
        EXPECT_EQ(e->Stream() == h, c.FromScan);
        if (!c.FromScan) {
            BASS_CHANNELINFO info{};
            EXPECT_FALSE(BASS_ChannelGetInfo(h, &info)); // freed
        }
        EXPECT_EQ(e->GetPlaybackLen(), 2000);
        e->SetTimeMark(TTimeMarkType::tmCueOut, 2000);
        e->Play();
        ASSERT_TRUE(Pump());
        out.Pull(rate);
        EXPECT_LE(std::fabs(out.Data[0] - ramp[0]), 1e-6f);
        size_t bad = 0;
        for (size_t i = 0; i < out.Data.size(); ++i)
            if (std::fabs(out.Data[i] - ramp[i]) > 1e-6f && bad++ < 3)
                ADD_FAILURE() << "sample " << i << " got " << out.Data[i] << " want " << ramp[i];
        e->Stop();
        ASSERT_TRUE(Pump());
    }
}
