#pragma once
// Helpers of the encoder tests: a generated tone, ffprobe's view of a file or a
// stream, and a check that decoded audio is that tone without gaps.
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace enctest {

struct ToneState
{
    double freq = 440;
    DWORD rate = 44100;
    DWORD chans = 2;
    uint64_t frame = 0;
};

// A stream procedure's body: the next block of a sine at half scale on every channel.
inline DWORD FillSine(void *buf, DWORD len, ToneState *t)
{
    auto *f = static_cast<float *>(buf);
    const DWORD frames = len / (4 * t->chans);
    for (DWORD i = 0; i < frames; ++i, ++t->frame) {
        const float v = 0.5f * float(std::sin(2 * M_PI * t->freq * double(t->frame) / t->rate));
        for (DWORD c = 0; c < t->chans; ++c)
            f[i * t->chans + c] = v;
    }
    return frames * 4 * t->chans;
}

struct Probe
{
    std::string format;
    std::string codec;
    int rate = 0;
    int channels = 0;
    int bits = 0;
    double duration = 0;
    std::map<std::string, std::string> tags; // the stream's, keys in capitals
    std::string tag(const std::string &key) const
    {
        const auto it = tags.find(key);
        return it == tags.end() ? std::string() : it->second;
    }
};

// What ffprobe sees in a file or at an address (the first audio stream).
inline Probe ProbeFile(const QString &what)
{
    Probe p;
    QByteArray out;
    if (vctest::runProgram("ffprobe", {"-v", "error", "-rw_timeout", "10000000", "-show_streams", "-show_format",
                                       "-of", "json", what},
                           &out, 30000) != 0)
        return p;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    p.format = root.value("format").toObject().value("format_name").toString().toStdString();
    p.duration = root.value("format").toObject().value("duration").toString().toDouble();
    for (const QJsonValue &v : root.value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value("codec_type").toString() != "audio")
            continue;
        p.codec = s.value("codec_name").toString().toStdString();
        p.rate = s.value("sample_rate").toString().toInt();
        p.channels = s.value("channels").toInt();
        p.bits = s.value("bits_per_raw_sample").toString().toInt();
        if (p.bits == 0)
            p.bits = s.value("bits_per_sample").toInt();
        const QJsonObject tags = s.value("tags").toObject();
        for (auto it = tags.begin(); it != tags.end(); ++it)
            p.tags[it.key().toUpper().toStdString()] = it.value().toString().toStdString();
        break;
    }
    return p;
}

// The first seconds a listener of url hears, mono at rate.
inline std::vector<float> DecodeUrl(const QString &url, double seconds, int rate, const QString &rawPath)
{
    // A live mount read on a loaded machine can come up short (its source fell behind the
    // clock for a while): read it again, a bounded number of times, for enough to judge.
    std::vector<float> v;
    for (int attempt = 0; attempt < 3 && v.size() < size_t(seconds * 0.6 * rate); ++attempt) {
        if (vctest::runProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-rw_timeout", "10000000", "-i",
                                          url, "-t", QString::number(seconds), "-ac", "1", "-ar", QString::number(rate),
                                          "-f", "f32le", "-y", rawPath},
                               nullptr, 60000) != 0)
            return {};
        const QByteArray raw = vctest::readFile(rawPath);
        v.assign(size_t(raw.size()) / 4, 0.0f);
        std::memcpy(v.data(), raw.constData(), v.size() * 4);
    }
    return v;
}

inline double Goertzel(const float *x, size_t n, double freq, double rate)
{
    const double w = 2 * M_PI * freq / rate;
    const double k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(n);
}

// Mono audio holds the tone at freq, far above the neighbouring frequencies, with no
// silent stretch of 20 ms after its start (a lost block shows as a gap).
inline void ExpectTone(const std::vector<float> &x, double rate, double freq)
{
    const size_t skip = size_t(rate * 0.3); // encoder start-up and priming
    ASSERT_GT(x.size(), skip + size_t(rate));
    const size_t n = x.size() - skip - size_t(rate * 0.1);
    const double at = Goertzel(x.data() + skip, n, freq, rate);
    const double below = Goertzel(x.data() + skip, n, freq * 0.7, rate);
    const double above = Goertzel(x.data() + skip, n, freq * 1.4, rate);
    EXPECT_GT(at, 0.1);
    EXPECT_GT(at, 20 * below);
    EXPECT_GT(at, 20 * above);
    const size_t win = size_t(rate * 0.02);
    for (size_t i = skip; i + win <= skip + n; i += win) {
        double e = 0;
        for (size_t j = 0; j < win; ++j)
            e += double(x[i + j]) * x[i + j];
        if (std::sqrt(e / double(win)) < 0.05) {
            ADD_FAILURE() << "gap at " << double(i) / rate << " s";
            return;
        }
    }
}

} // namespace enctest
