// The LV2 host with plug-ins as Debian installs them (lv2-examples' amplifier, swh-lv2's
// lookahead limiter) on decoding channels of generated sines, each compared sample by sample
// with the same signal read dry.
#include "platform/lv2host/lv2host.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

using namespace vc::lv2;

constexpr DWORD kRate = 48000;
const char *const kAmp = "http://lv2plug.in/plugins/eg-amp";
const char *const kLimiter = "http://plugin.org.uk/swh-plugins/fastLookaheadLimiter";

// A sine per channel, each channel its own phase and level, so a swapped or shared channel
// shows.
struct TSine
{
    int Chans = 2;
    int64_t Frame = 0;
    static float At(int64_t AFrame, int AChan)
    {
        return (0.2f + 0.1f * float(AChan)) * float(std::sin(2 * M_PI * 440.0 * double(AFrame) / kRate + AChan));
    }
};

DWORD SineProc(HSTREAM, void *ABuffer, DWORD ALength, void *AUser)
{
    auto *s = static_cast<TSine *>(AUser);
    auto *out = static_cast<float *>(ABuffer);
    const DWORD frames = ALength / (4 * DWORD(s->Chans));
    for (DWORD i = 0; i < frames; ++i, ++s->Frame)
        for (int c = 0; c < s->Chans; ++c)
            out[size_t(i) * s->Chans + c] = TSine::At(s->Frame, c);
    return frames * 4 * DWORD(s->Chans);
}

class Lv2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BASS_Init(0, kRate, 0);
        SetExtraFolders({});
    }
    void TearDown() override
    {
        for (HSTREAM h : Streams)
            BASS_StreamFree(h);
        EXPECT_EQ(RunningCount(), 0);
    }
    HSTREAM Stream(int AChans)
    {
        Sines.push_back(std::make_unique<TSine>());
        Sines.back()->Chans = AChans;
        const HSTREAM h =
            BASS_StreamCreate(kRate, DWORD(AChans), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, SineProc, Sines.back().get());
        Streams.push_back(h);
        return h;
    }
    // AFrames frames read in reads of ABlock frames.
    static std::vector<float> Read(HSTREAM AChan, int AChans, int AFrames, int ABlock = 1024)
    {
        std::vector<float> v(size_t(AFrames) * AChans);
        int done = 0;
        while (done < AFrames) {
            const int n = std::min(ABlock, AFrames - done);
            const DWORD got = BASS_ChannelGetData(AChan, v.data() + size_t(done) * AChans, DWORD(n * AChans * 4));
            if (got == 0 || got == DWORD(-1))
                break;
            done += int(got / DWORD(AChans * 4));
        }
        v.resize(size_t(done) * AChans);
        return v;
    }
    static DWORD Start(HSTREAM AChan, const char *AUri) { return BASS_VST_ChannelSetDSP(AChan, AUri, 0, 0); }
    // AUri started on a new stereo channel AChan, its information in AInfo; 0 when it failed.
    DWORD StartStereo(const char *AUri, HSTREAM &AChan, BASS_VST_INFO &AInfo)
    {
        AChan = Stream(2);
        const DWORD h = Start(AChan, AUri);
        AInfo = BASS_VST_INFO{};
        return h && BASS_VST_GetInfo(h, &AInfo) ? h : 0;
    }
    // The normalized value of a plain port value.
    static float Normal(DWORD AH, int AIndex, float APlain)
    {
        TControlDesc d;
        EXPECT_TRUE(GetControlDesc(AH, AIndex, d));
        return NormalizedValue(d, APlain);
    }

    std::vector<std::unique_ptr<TSine>> Sines;
    std::vector<HSTREAM> Streams;
};

// The amplifier multiplies by 10^(gain/20) exactly as its source says (and by 0 at its
// -90 dB floor); the mono plug-in gets an instance per channel of a stereo channel, each
// channel keeping its own signal, also in reads longer than the plug-in's longest block.
TEST_F(Lv2Host, AmplifierGainIsExactOnEachChannelOfAStereoChannel)
{
    HSTREAM chan = 0;
    BASS_VST_INFO info{};
    const DWORD h = StartStereo(kAmp, chan, info);
    ASSERT_NE(h, 0u);
    EXPECT_STREQ(info.effectName, "Simple Amplifier");
    EXPECT_EQ(info.chansIn, 2u) << "one mono instance per channel";
    EXPECT_EQ(info.chansOut, 2u);
    EXPECT_EQ(info.initialDelay, 0u);
    EXPECT_EQ(info.hasEditor, 1u);
    int64_t frame = 0;
    const struct
    {
        float Db;
        int Block;
    } cases[] = {{0, 1024}, {-6, 1024}, {12, 10000}, {-90, 333}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Db);
        ASSERT_TRUE(BASS_VST_SetParam(h, 0, Normal(h, 0, c.Db)));
        TControlDesc d;
        ASSERT_TRUE(GetControlDesc(h, 0, d));
        const float plain = PlainValue(d, Normal(h, 0, c.Db));
        EXPECT_NEAR(plain, c.Db, 1e-4);
        const float coef = plain > -90.f ? std::pow(10.f, plain * 0.05f) : 0.f;
        const std::vector<float> v = Read(chan, 2, 20000, c.Block);
        ASSERT_EQ(v.size(), size_t(40000));
        for (int i = 0; i < 20000; ++i, ++frame)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_FLOAT_EQ(v[size_t(i) * 2 + ch], TSine::At(frame, ch) * coef) << "frame " << i << " ch " << ch;
    }
    // removing it restores the dry signal
    EXPECT_TRUE(BASS_VST_ChannelRemoveDSP(chan, h));
    EXPECT_FALSE(BASS_VST_ChannelRemoveDSP(chan, h));
    const std::vector<float> dry = Read(chan, 2, 4000);
    for (int i = 0; i < 4000; ++i, ++frame)
        ASSERT_EQ(dry[size_t(i) * 2 + 1], TSine::At(frame, 1));
    EXPECT_EQ(BASS_VST_GetParamCount(h), 0);
}

// Parameters are the input controls in port order with their name, unit, default and the
// value shown; a value set is the value read back; out-of-range values are clamped and bad
// handles or indexes answer nothing.
TEST_F(Lv2Host, ParametersRoundTripAndDescribeTheirPorts)
{
    const HSTREAM chan = Stream(2);
    const DWORD h = Start(chan, kLimiter);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(BASS_VST_GetParamCount(h), 3); // input gain, limit, release; the outputs are no parameters
    BASS_VST_PARAM_INFO pi{};
    ASSERT_TRUE(BASS_VST_GetParamInfo(h, 0, &pi));
    EXPECT_STREQ(pi.name, "Input gain (dB)");
    EXPECT_FLOAT_EQ(pi.defaultValue, 0.5f); // 0 dB in -20..20
    EXPECT_STREQ(pi.display, "0.00");
    EXPECT_FLOAT_EQ(BASS_VST_GetParam(h, 0), 0.5f);
    for (float v : {0.f, 0.125f, 0.3333f, 1.f}) {
        ASSERT_TRUE(BASS_VST_SetParam(h, 2, v));
        EXPECT_EQ(BASS_VST_GetParam(h, 2), v);
    }
    EXPECT_TRUE(BASS_VST_SetParam(h, 1, 7.f));
    EXPECT_EQ(BASS_VST_GetParam(h, 1), 1.f);
    EXPECT_TRUE(BASS_VST_SetParam(h, 1, -1.f)); // the text window's sliders reach -1
    EXPECT_EQ(BASS_VST_GetParam(h, 1), 0.f);
    ASSERT_TRUE(BASS_VST_GetParamInfo(h, 1, &pi));
    EXPECT_STREQ(pi.display, "-20.00");
    EXPECT_FALSE(BASS_VST_SetParam(h, 3, 0.5f));
    EXPECT_FALSE(BASS_VST_SetParam(h, 0, NAN));
    EXPECT_FALSE(BASS_VST_GetParamInfo(h, -1, &pi));
    EXPECT_FALSE(BASS_VST_GetParamInfo(h + 1000, 0, &pi));

    const DWORD amp = Start(chan, kAmp);
    ASSERT_TRUE(BASS_VST_GetParamInfo(amp, 0, &pi));
    EXPECT_STREQ(pi.name, "Gain");
    EXPECT_STREQ(pi.unit, "dB");
    EXPECT_STREQ(pi.display, "0.00 dB");
    BASS_VST_SetParam(amp, 0, Normal(amp, 0, -6.f));
    ASSERT_TRUE(BASS_VST_GetParamInfo(amp, 0, &pi));
    EXPECT_STREQ(pi.display, "-6.00 dB");
    TControlDesc d;
    ASSERT_TRUE(GetControlDesc(amp, 0, d));
    EXPECT_EQ(d.Min, -90.f);
    EXPECT_EQ(d.Max, 24.f);
    EXPECT_EQ(d.ScalePoints.size(), 4);
    BASS_VST_ChannelRemoveDSP(chan, amp);
    BASS_VST_ChannelRemoveDSP(chan, h);
}

// The stereo limiter runs as one instance on both channels, reports its lookahead as the
// chain's latency, and below its limit gives each channel's own signal that many samples
// later, scaled by its input gain.
TEST_F(Lv2Host, StereoPluginReportsLatencyAndKeepsTheChannelsApart)
{
    HSTREAM chan = 0;
    BASS_VST_INFO info{};
    const DWORD h = StartStereo(kLimiter, chan, info);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(info.chansIn, 2u);
    const int latency = int(info.initialDelay);
    EXPECT_GT(latency, 0);
    EXPECT_EQ(Latency(h), latency);
    BASS_VST_SetParam(h, 0, Normal(h, 0, -6.f)); // input gain
    const std::vector<float> v = Read(chan, 2, 24000, 4800);
    ASSERT_EQ(v.size(), size_t(48000));
    const float gain = std::pow(10.f, -6.f / 20.f);
    for (int i = 12000; i < 24000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR(v[size_t(i) * 2 + ch], TSine::At(i - latency, ch) * gain, 2e-3) << "frame " << i;
    EXPECT_EQ(Latency(h), latency);
    BASS_VST_ChannelRemoveDSP(chan, h);
}

// What cannot run is refused with the reason, and the channel plays on dry: a stereo
// plug-in on a mono channel, a plug-in that is not installed, a Windows DLL of old
// settings, and a plug-in whose library is missing.
TEST_F(Lv2Host, RefusalsSayWhyAndLeaveTheChannelDry)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("gone.lv2"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    ASSERT_TRUE(vctest::writeFile(bundle + QStringLiteral("/manifest.ttl"),
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "<urn:vellacast:test:gone> a lv2:Plugin ; lv2:binary <gone.so> ;\n"
                                  "  <http://www.w3.org/2000/01/rdf-schema#seeAlso> <gone.ttl> .\n"));
    ASSERT_TRUE(vctest::writeFile(bundle + QStringLiteral("/gone.ttl"),
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                  "<urn:vellacast:test:gone> a lv2:Plugin ; doap:name \"Gone Gain\" ;\n"
                                  "  lv2:port [ a lv2:AudioPort, lv2:InputPort ; lv2:index 0 ; lv2:symbol \"in\" ; "
                                  "lv2:name \"In\" ] ,\n"
                                  "  [ a lv2:AudioPort, lv2:OutputPort ; lv2:index 1 ; lv2:symbol \"out\" ; "
                                  "lv2:name \"Out\" ] .\n"));
    SetExtraFolders({dir.path()});
    EXPECT_TRUE(SearchPath().endsWith(QLatin1Char(':') + dir.path()));

    const HSTREAM mono = Stream(1);
    const HSTREAM stereo = Stream(2);
    auto why = [](HSTREAM AChan, const char *AName) -> std::string {
        try {
            const DWORD h = BASS_VST_ChannelSetDSP(AChan, AName, 0, 0);
            BASS_VST_ChannelRemoveDSP(AChan, h);
            return "started";
        } catch (const std::runtime_error &e) {
            return e.what();
        }
    };
    EXPECT_NE(why(mono, kLimiter).find("2 audio inputs and 2 outputs, the channel 1 channels"), std::string::npos);
    EXPECT_NE(why(stereo, "urn:vellacast:none").find("is not installed"), std::string::npos);
    EXPECT_NE(why(stereo, "/usr/lib/vst/reverb.so").find("by their URI"), std::string::npos);
    EXPECT_NE(why(stereo, "C:\\Program Files\\VST\\reverb.dll").find("Windows plug-in"), std::string::npos);
    EXPECT_NE(why(stereo, "urn:vellacast:test:gone").find("could not be started"), std::string::npos);
    EXPECT_EQ(why(stereo, kAmp), "started");
    EXPECT_EQ(BASS_VST_ChannelSetDSP(0xDEAD, kAmp, 0, 0), 0u) << "no channel: no plug-in";
    const std::vector<float> v = Read(stereo, 2, 1000);
    ASSERT_EQ(v.size(), size_t(2000));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(v[size_t(i) * 2], TSine::At(i, 0));
    SetExtraFolders({});
}

// The catalogue: every installed plug-in with an audio input, by name, with its URI and
// bundle, as lilv's own lister (lv2ls) finds them; plug-ins of an extra folder join it; an
// incomplete description is reported as broken.
TEST_F(Lv2Host, InstalledPluginsAreListedWithNames)
{
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("lv2ls"), {}, &out, 60000), 0);
    const QStringList lv2ls = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QList<TPluginDesc> list = InstalledPlugins();
    ASSERT_FALSE(list.isEmpty());
    bool amp = false, limiter = false;
    for (const TPluginDesc &d : list) {
        EXPECT_FALSE(d.Name.isEmpty()) << qPrintable(d.Uri);
        EXPECT_TRUE(lv2ls.contains(d.Uri)) << qPrintable(d.Uri);
        EXPECT_GT(d.AudioIn, 0);
        if (d.Uri == QLatin1String(kAmp)) {
            amp = true;
            EXPECT_EQ(d.Name, QStringLiteral("Simple Amplifier"));
            EXPECT_EQ(d.BundleName, QStringLiteral("eg-amp.lv2"));
            EXPECT_TRUE(d.Problem.isEmpty());
        }
        if (d.Uri == QLatin1String(kLimiter)) {
            limiter = true;
            EXPECT_EQ(d.Name, QStringLiteral("Fast Lookahead limiter"));
            EXPECT_EQ(d.Author, QStringLiteral("Steve Harris"));
            EXPECT_TRUE(d.Problem.isEmpty());
        }
    }
    EXPECT_TRUE(amp);
    EXPECT_TRUE(limiter);

    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("nameless.lv2"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    ASSERT_TRUE(vctest::writeFile(bundle + QStringLiteral("/manifest.ttl"),
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "<urn:vellacast:test:nameless> a lv2:Plugin ; lv2:binary <x.so> .\n"));
    SetExtraFolders({dir.path()});
    int broken = 0;
    for (const TPluginDesc &d : InstalledPlugins())
        if (d.Uri == QLatin1String("urn:vellacast:test:nameless")) {
            ++broken;
            EXPECT_TRUE(d.Broken);
            EXPECT_EQ(d.BundleName, QStringLiteral("nameless.lv2"));
        }
    EXPECT_EQ(broken, 1);
    SetExtraFolders({});
    for (const TPluginDesc &d : InstalledPlugins())
        EXPECT_NE(d.Uri, QStringLiteral("urn:vellacast:test:nameless"));
}

// Values 0..1 over a port: linear, logarithmic, stepped and toggled ports.
TEST(Lv2Values, NormalizedValuesFollowThePortsScale)
{
    TControlDesc lin;
    lin.Min = -20;
    lin.Max = 20;
    TControlDesc log = lin;
    log.Min = 20;
    log.Max = 20000;
    log.Logarithmic = true;
    TControlDesc step = lin;
    step.Integer = true;
    TControlDesc toggle;
    toggle.Toggled = true;
    const struct
    {
        const TControlDesc *D;
        float Normal, Plain;
    } cases[] = {{&lin, 0.5f, 0}, {&lin, 0.f, -20}, {&lin, 2.f, 20},       {&log, 0.5f, float(std::sqrt(20 * 20000.))},
                 {&log, 0.f, 20}, {&step, 0.51f, 0}, {&step, 0.53f, 1},   {&toggle, 0.49f, 0},
                 {&toggle, 0.5f, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Normal);
        EXPECT_NEAR(PlainValue(*c.D, c.Normal), c.Plain, 1e-3 * std::max(1.f, std::fabs(c.Plain)));
    }
    EXPECT_NEAR(NormalizedValue(log, 2000), 2.0 / 3.0, 1e-6);
    EXPECT_EQ(DisplayText(toggle, 1), QStringLiteral("on"));
    step.ScalePoints = {{1, QStringLiteral("Fast")}};
    EXPECT_EQ(DisplayText(step, 1), QStringLiteral("Fast"));
}

} // namespace
