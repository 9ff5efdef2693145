/*
 * Gives tests known signals, ways to pull a channel's output, and a base class that sets the same
 * starting state before each test. Sample vectors are interleaved floats: their sizes count
 * samples over all channels, while calls into the library count bytes, four to a sample. A test
 * builds a signal, queues it with PushOf or writes and opens a file, registers the handle through
 * Own, and checks what ReadFrames or ReadAll returns. TearDown then frees the registered handles.
 */
#pragma once
// Shared ground of the audio library's tests: generated audio, files made by
// ffmpeg, and reading whole channels.
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vctest {
void countAllocationsOnThisThread(bool on);
long allocationsOnThisThread();
void countForeignAllocations(bool on);
long foreignAllocations();
} // namespace vctest

namespace altest {

// The channel index is added to the phase in radians, so channels differ and a swap shows: at
// frame 0 with amp 0.5, channel 0 is 0 and channel 1 about 0.42.
inline std::vector<float> Sine(int frames, int chans, double freq, double rate, float amp = 0.5f)
{
    std::vector<float> v(size_t(frames) * chans);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < chans; ++c)
            v[size_t(i) * chans + c] = amp * float(std::sin(2 * M_PI * freq * i / rate + c));
    return v;
}

// A RIFF WAVE file of float (bits 32) or 16-bit samples.
inline bool WriteWav(const QString &path, const std::vector<float> &samples, int chans, int rate, int bits = 32)
{
    QByteArray data;
    if (bits == 32) {
        data.resize(int(samples.size() * 4));
        std::memcpy(data.data(), samples.data(), samples.size() * 4);
    } else {
        data.resize(int(samples.size() * 2));
        auto *d = reinterpret_cast<int16_t *>(data.data());
        // The upper clamp stops one step short of 1.0, since 1.0 * 32768 does not fit int16_t: 1.0
        // becomes 32767, -1.0 becomes -32768 and 0.5 becomes 16384.
        for (size_t i = 0; i < samples.size(); ++i)
            d[i] = int16_t(std::lround(std::clamp(samples[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
    }
    return vctest::writeWavFile(path, data, bits == 32 ? 3 : 1, chans, rate, bits);
}

// Runs ffmpeg quietly; true when it succeeded.
inline bool Ffmpeg(const QStringList &args, QByteArray *out = nullptr)
{
    QStringList a{"-hide_banner", "-loglevel", "error", "-nostdin"};
    a += args;
    return vctest::runProgram("ffmpeg", a, out, 120000) == 0;
}

// The reference decode: ffmpeg to raw float at the file's own rate.
inline std::vector<float> FfmpegDecode(const QString &file, const QStringList &filter = {})
{
    const QString raw = file + ".ref.f32";
    QStringList a{"-i", file};
    a += filter;
    a += QStringList{"-f", "f32le", "-y", raw};
    if (!Ffmpeg(a))
        return {};
    QByteArray out = vctest::readFile(raw);
    QFile::remove(raw);
    std::vector<float> v(size_t(out.size()) / 4);
    std::memcpy(v.data(), out.constData(), v.size() * 4);
    return v;
}

// Everything a decoding channel gives, as float.
inline std::vector<float> ReadAll(DWORD h, size_t limitSamples = size_t(1) << 28)
{
    std::vector<float> all;
    std::vector<float> buf(16384);
    // The limit bounds channels that never end, such as a nonstop mixer. It is checked before each
    // read, so the result may pass it by just under one buffer.
    while (all.size() < limitSamples) {
        DWORD r = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT);
        if (r == DWORD(-1) || r == 0)
            break;
        all.insert(all.end(), buf.begin(), buf.begin() + r / 4);
    }
    return all;
}

// Returns fewer samples than asked when the channel gives less, and an empty vector on an error,
// so callers check the size before indexing.
inline std::vector<float> ReadFrames(DWORD h, int frames, int chans)
{
    std::vector<float> v(size_t(frames) * chans);
    DWORD r = BASS_ChannelGetData(h, v.data(), DWORD(v.size() * 4) | BASS_DATA_FLOAT);
    if (r == DWORD(-1))
        r = 0;
    v.resize(r / 4);
    return v;
}

// Compares just the overlap. With no overlap the result is 0, so lengths need their own check.
inline float MaxDiff(const std::vector<float> &a, const std::vector<float> &b, size_t offsetB = 0)
{
    float m = 0;
    for (size_t i = 0; i < a.size() && i + offsetB < b.size(); ++i)
        m = std::max(m, std::fabs(a[i] - b[i + offsetB]));
    return m;
}

// A decoding float push stream holding samples, ended.
inline HSTREAM PushOf(const std::vector<float> &s, DWORD rate, DWORD chans, DWORD extra = 0)
{
    HSTREAM h = BASS_StreamCreate(rate, chans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | extra, STREAMPROC_PUSH, nullptr);
    if (h && !s.empty())
        BASS_StreamPutData(h, s.data(), DWORD(s.size() * 4));
    if (h)
        BASS_StreamPutData(h, nullptr, BASS_STREAMPROC_END);
    return h;
}

inline HSTREAM OpenFile(const QString &path, DWORD flags)
{
    return BASS_StreamCreateFile(FALSE, path.utf16(), 0, 0, flags | BASS_UNICODE);
}

// Each test starts on the no-sound device with its clock under the test's hand.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        vc::audiolib::SetManualClock(true);
        BASS_SetDevice(0);
        // Set before the test creates a channel, as it is the default resampling quality new
        // channels take.
        BASS_SetConfig(BASS_CONFIG_SRC, 2);
    }
    void TearDown() override
    {
        for (DWORD h : owned)
            BASS_StreamFree(h);
        // Syncs still queued by the frees above are delivered here, not during the next test.
        vc::audiolib::DeliverSyncs();
    }
    DWORD Own(DWORD h)
    {
        if (h)
            owned.push_back(h);
        return h;
    }
    QString Path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::vector<DWORD> owned;
};

} // namespace altest
