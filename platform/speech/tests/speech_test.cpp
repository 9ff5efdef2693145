/*
 * Runs the real synthesiser and judges its WAV files by length, loudness and format, since the
 * exact samples depend on the installed engine. ReadWav parses a file independently of the code
 * that wrote it, and TWav derives the seconds and the level that the tests compare. The tests need
 * espeak-ng and its voice data on the machine.
 */
#include "platform/speech/speech.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vc::speech;

namespace {

struct TWav
{
    int Rate = 0, Channels = 0, Bits = 0;
    std::vector<int16_t> Samples;
    double Seconds() const { return Rate ? double(Samples.size()) / Rate : 0; }
    double Rms() const
    {
        double s = 0;
        for (int16_t v : Samples)
            s += double(v) * v;
        // Scaled to 0..1, where a constant sample of 16384 gives 0.5. Silence or an empty file
        // gives 0 and so fails the loudness checks.
        return Samples.empty() ? 0 : std::sqrt(s / Samples.size()) / 32768.0;
    }
};

bool ReadWav(const QString &AFN, TWav &W)
{
    QFile f(AFN);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray d = f.readAll();
    if (d.size() < 44 || !d.startsWith("RIFF") || d.mid(8, 8) != "WAVEfmt ")
        return false;
    auto le16 = [&](int o) { return int(uint8_t(d[o])) | int(uint8_t(d[o + 1])) << 8; };
    auto le32 = [&](int o) { return uint32_t(le16(o)) | uint32_t(le16(o + 2)) << 16; };
    W.Channels = le16(22);
    W.Rate = int(le32(24));
    W.Bits = le16(34);
    // The data chunk has to reach exactly to the end of the file, which catches a wrong length in
    // the header.
    if (d.mid(36, 4) != "data" || le32(40) != uint32_t(d.size() - 44))
        return false;
    W.Samples.resize(size_t(d.size() - 44) / 2);
    // The samples are little-endian in the file, so a plain copy fits a little-endian host.
    std::memcpy(W.Samples.data(), d.constData() + 44, W.Samples.size() * 2);
    return true;
}

} // namespace

TEST(Speech, SpeaksTextIntoAPlausibleWav)
{
    QTemporaryDir dir;
    const QString shortFN = dir.filePath("short.wav"), longFN = dir.filePath("long.wav");
    QString err;
    ASSERT_TRUE(SpeakToWavFile("Good morning.", {}, shortFN, &err)) << err.toStdString();
    ASSERT_TRUE(SpeakToWavFile("Good morning, this is the news at seven o'clock, read for you on a grey "
                               "and windy Tuesday, followed by the weather and the traffic.",
                               {}, longFN, &err))
        << err.toStdString();
    TWav s, l;
    ASSERT_TRUE(ReadWav(shortFN, s));
    ASSERT_TRUE(ReadWav(longFN, l));
    EXPECT_EQ(s.Channels, 1);
    EXPECT_EQ(s.Bits, 16);
    EXPECT_GE(s.Rate, 16000);
    // Two words take about a second; twenty-five words several seconds.
    EXPECT_GT(s.Seconds(), 0.4);
    EXPECT_LT(s.Seconds(), 3.0);
    EXPECT_GT(l.Seconds(), 4.0);
    EXPECT_LT(l.Seconds(), 20.0);
    EXPECT_GT(s.Rms(), 0.01);
    EXPECT_GT(l.Rms(), 0.01);
}

TEST(Speech, RateChangesTheLength)
{
    QTemporaryDir dir;
    const QString text = "One two three four five six seven eight nine ten.";
    TSpeechParams slow, fast;
    slow.Rate = -5;
    fast.Rate = 5;
    ASSERT_TRUE(SpeakToWavFile(text, slow, dir.filePath("s.wav")));
    ASSERT_TRUE(SpeakToWavFile(text, fast, dir.filePath("f.wav")));
    TWav s, f;
    ASSERT_TRUE(ReadWav(dir.filePath("s.wav"), s));
    ASSERT_TRUE(ReadWav(dir.filePath("f.wav"), f));
    // Rates -5 and 5 are factors of about 0.58 and 1.73, so speech alone would differ threefold.
    // Asking for 1.5 leaves room for pauses that do not scale.
    EXPECT_GT(s.Seconds(), f.Seconds() * 1.5);
}

TEST(Speech, VoicesAndLanguagesAreChosen)
{
    const QStringList voices = ListVoices();
    ASSERT_FALSE(voices.isEmpty());
    QStringList sorted = voices;
    sorted.sort();
    EXPECT_EQ(voices, sorted);
    QTemporaryDir dir;
    TSpeechParams p;
    p.Lang = "de";
    p.Gender = "female";
    EXPECT_TRUE(SpeakToWavFile("Guten Morgen", p, dir.filePath("de.wav")));
    // Clears the language and gender too, so that nothing but the unknown name is left to choose
    // by.
    p = {};
    p.Voice = "no such voice"; // falls back to the default voice
    EXPECT_TRUE(SpeakToWavFile("Hello", p, dir.filePath("x.wav")));
}

TEST(Speech, UnwritableTargetFailsWithAReason)
{
    QString err;
    // The folder does not exist, so the failure comes at saving, after synthesis has succeeded.
    EXPECT_FALSE(SpeakToWavFile("Hello", {}, "/nonexistent-folder/x.wav", &err));
    EXPECT_TRUE(err.startsWith("Unable to write the speech file /nonexistent-folder/x.wav")) << err.toStdString();
}
