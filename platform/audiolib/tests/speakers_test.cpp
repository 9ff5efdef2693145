// Speaker pairs on a multichannel card: a private ALSA "file" device of several channels,
// opened with speaker assignment, takes three streams on the front, rear and centre/LFE
// pairs; what it played is read back and each tone is found only on its own pair.
#include "alsa_config.h"
#include "platform/audiolib/audiolib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace vc;

namespace {

constexpr int Rate = 48000;

// Faded in and out (Hann), so that its edges leak nothing into the other tones' bins.
std::vector<float> Tone(double AHz, int AFrames)
{
    std::vector<float> v(size_t(AFrames) * 2);
    for (int i = 0; i < AFrames; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (AFrames - 1));
        v[size_t(i) * 2] = v[size_t(i) * 2 + 1] = float(0.5 * w * std::sin(2 * M_PI * AHz * i / Rate));
    }
    return v;
}

// The tone's level in one channel of interleaved frames (Goertzel), over AFrames frames
// from AFrom.
double Level(const std::vector<float> &AData, int AChans, int AChan, double AHz, size_t AFrom, size_t AFrames)
{
    const double k = 2 * std::cos(2 * M_PI * AHz / Rate);
    double s1 = 0, s2 = 0;
    size_t n = 0;
    const size_t end = std::min(AData.size(), (AFrom + AFrames) * size_t(AChans));
    for (size_t i = AFrom * size_t(AChans) + size_t(AChan); i < end; i += size_t(AChans), ++n) {
        const double s = AData[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return n ? std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(n) : 0;
}

TEST(Speakers, EachStreamPlaysOnlyOnItsPair)
{
    AlsaConfig cfg;
    const QString raw = cfg.path(QStringLiteral("multi.raw"));
    ASSERT_EQ(cfg.use(QStringLiteral("pcm.!default { type null }\n"
                                     "pcm.vcsink { type null }\n"
                                     "pcm.vcmulti { type file slave.pcm \"vcsink\" file \"%1\" format \"raw\" }\n")
                          .arg(raw)),
              PaStatus::Ok);
    int device = -1;
    BASS_DEVICEINFO di{};
    for (DWORD i = 1; BASS_GetDeviceInfo(i, &di); ++i)
        if (std::strcmp(di.driver, "vcmulti") == 0)
            device = int(i);
    ASSERT_GT(device, 0) << "the private device is not listed";
    ASSERT_TRUE(BASS_Init(device, Rate, BASS_DEVICE_SPEAKERS, 0, nullptr)) << BASS_ErrorGetCode();
    BASS_INFO info{};
    ASSERT_TRUE(BASS_GetInfo(&info));
    const int chans = int(info.speakers);
    ASSERT_GE(chans, 6);

    struct Pair
    {
        DWORD Speakers;
        double Hz;
        int First; // its pair's first channel, in ALSA's order
    };
    const Pair pairs[] = {{BASS_SPEAKER_FRONT, 500, 0}, {BASS_SPEAKER_REAR, 1100, 2}, {BASS_SPEAKER_CENLFE, 2300, 4}};
    const int frames = Rate; // a second each
    std::vector<HSTREAM> streams;
    for (const Pair &s : pairs) {
        const HSTREAM h = BASS_StreamCreate(Rate, 2, BASS_SAMPLE_FLOAT | s.Speakers, STREAMPROC_PUSH, nullptr);
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        const std::vector<float> tone = Tone(s.Hz, frames);
        BASS_StreamPutData(h, tone.data(), DWORD(tone.size() * sizeof(float)));
        BASS_StreamPutData(h, nullptr, BASS_STREAMPROC_END);
        streams.push_back(h);
    }
    for (HSTREAM h : streams)
        ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    // The file device plays as fast as it is fed.
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            for (HSTREAM h : streams)
                if (BASS_ChannelIsActive(h) != BASS_ACTIVE_STOPPED)
                    return false;
            return true;
        },
        20000));
    for (HSTREAM h : streams)
        BASS_StreamFree(h);
    BASS_Free();

    const QByteArray bytes = vctest::readFile(raw);
    std::vector<float> played(size_t(bytes.size()) / sizeof(float));
    std::memcpy(played.data(), bytes.constData(), played.size() * sizeof(float));
    ASSERT_GE(played.size(), size_t(frames) * chans / 2);
    // The device may start and run on with silence around the streams: the second they play.
    size_t from = 0;
    while (from * size_t(chans) < played.size() && std::fabs(played[from * size_t(chans)]) < 1e-6f &&
           std::fabs(played[from * size_t(chans) + 2]) < 1e-6f && std::fabs(played[from * size_t(chans) + 4]) < 1e-6f)
        ++from;
    ASSERT_GE(played.size(), (from + size_t(frames)) * size_t(chans)) << "the streams did not play whole";
    for (const Pair &s : pairs) {
        double on = 1, off = 0;
        for (int c = 0; c < chans; ++c) {
            const double level = Level(played, chans, c, s.Hz, from, size_t(frames));
            if (c == s.First || c == s.First + 1)
                on = std::min(on, level);
            else
                off = std::max(off, level);
        }
        EXPECT_GT(on, 1e-3) << s.Hz << " Hz missing on its pair";
        EXPECT_LT(off, on / 100) << s.Hz << " Hz heard outside its pair"; // the other tones leak a little into its bin
    }
}

} // namespace
