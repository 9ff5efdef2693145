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

// A tone faded in and out (Hann).
std::vector<float> Tone(double AHz, int AFrames)
{
    std::vector<float> v(size_t(AFrames) * 2);
    for (int i = 0; i < AFrames; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (AFrames - 1));
        v[size_t(i) * 2] = v[size_t(i) * 2 + 1] = float(0.5 * w * std::sin(2 * M_PI * AHz * i / Rate));
    }
    return v;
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
    // One after another, so that while one plays every other channel must be silent.
    for (const Pair &s : pairs) {
        const HSTREAM h = BASS_StreamCreate(Rate, 2, BASS_SAMPLE_FLOAT | s.Speakers, STREAMPROC_PUSH, nullptr);
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        const std::vector<float> tone = Tone(s.Hz, frames);
        BASS_StreamPutData(h, tone.data(), DWORD(tone.size() * sizeof(float)));
        BASS_StreamPutData(h, nullptr, BASS_STREAMPROC_END);
        ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
        // The file device plays as fast as it is fed.
        ASSERT_TRUE(vctest::waitUntil([&] { return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }, 20000));
        BASS_StreamFree(h);
    }
    BASS_Free();

    const QByteArray bytes = vctest::readFile(raw);
    std::vector<float> played(size_t(bytes.size()) / sizeof(float));
    std::memcpy(played.data(), bytes.constData(), played.size() * sizeof(float));
    ASSERT_GE(played.size(), size_t(frames) * chans / 2);
    // Each stream's stretch: from the first to the last sample its pair carries.
    const size_t total = played.size() / size_t(chans);
    for (const Pair &s : pairs) {
        const auto onPair = [&](size_t AFrame) {
            return std::max(std::fabs(played[AFrame * size_t(chans) + size_t(s.First)]),
                            std::fabs(played[AFrame * size_t(chans) + size_t(s.First) + 1]));
        };
        size_t from = 0, to = total;
        while (from < total && onPair(from) < 1e-6f)
            ++from;
        while (to > from && onPair(to - 1) < 1e-6f)
            --to;
        EXPECT_GT(to - from, size_t(frames) * 9 / 10) << s.Hz << " Hz did not play whole on its pair";
        float peak = 0, elsewhere = 0;
        for (size_t f = from; f < to; ++f) {
            peak = std::max(peak, onPair(f));
            for (int c = 0; c < chans; ++c)
                if (c != s.First && c != s.First + 1)
                    elsewhere = std::max(elsewhere, std::fabs(played[f * size_t(chans) + size_t(c)]));
        }
        EXPECT_GT(peak, 0.4f) << s.Hz << " Hz missing on its pair";
        EXPECT_EQ(elsewhere, 0.0f) << s.Hz << " Hz heard outside its pair";
    }
}

} // namespace
