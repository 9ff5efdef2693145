// MIDI files play through FluidSynth with the system's General MIDI soundfont: a song written
// here, as a sequencer writes it, opens like any file, with its length, a seek and its sound;
// a second open reads the render cache; a damaged file or a missing soundfont is refused.
#include "audiolib_fixture.h"

#include "platform/audiolib/al_midi.h"

#include <QElapsedTimer>

#include <cmath>

using namespace altest;

namespace {

QByteArray Be(uint32_t AValue, int ABytes)
{
    QByteArray b;
    for (int i = ABytes - 1; i >= 0; --i)
        b += char((AValue >> (8 * i)) & 0xff);
    return b;
}

// A Standard MIDI File, format 0, 480 ticks a beat at 120 beats a minute: ANotes notes of a
// beat each (half a second), one after the other.
QByteArray Song(int ANotes)
{
    QByteArray t;
    t += QByteArray("\x00\xff\x51\x03", 4) + Be(500000, 3); // tempo
    t += QByteArray("\x00\xc0\x00", 3);                      // piano
    for (int i = 0; i < ANotes; ++i) {
        t += QByteArray("\x00\x90", 2) + char(60 + 2 * i) + char(100);
        t += QByteArray("\x83\x60\x80", 3) + char(60 + 2 * i) + char(0); // 480 ticks later
    }
    t += QByteArray("\x00\xff\x2f\x00", 4);
    return QByteArray("MThd") + Be(6, 4) + Be(0, 2) + Be(1, 2) + Be(480, 2) + QByteArray("MTrk") + Be(uint32_t(t.size()), 4) + t;
}

double Rms(const std::vector<float> &AData, size_t AFrom, size_t ATo)
{
    double s = 0;
    ATo = std::min(ATo, AData.size());
    for (size_t i = AFrom; i < ATo; ++i)
        s += double(AData[i]) * AData[i];
    return ATo > AFrom ? std::sqrt(s / double(ATo - AFrom)) : 0;
}

class Midi : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        OldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Path("cache")));
        BASS_SetConfigPtr(BASS_CONFIG_MIDI_DEFFONT, nullptr);
        if (vc::al::DefaultMidiFont().empty())
            GTEST_SKIP() << "no General MIDI soundfont installed";
    }
    void TearDown() override
    {
        AudioTest::TearDown();
        qputenv("XDG_CACHE_HOME", OldCache);
    }
    QByteArray OldCache;
};

TEST_F(Midi, ASongPlaysWithItsLengthASeekAndItsSound)
{
    const QString song = Path("song.mid");
    ASSERT_TRUE(vctest::writeFile(song, Song(4)));
    HSTREAM h = Own(OpenFile(song, BASS_STREAM_DECODE | BASS_STREAM_PRESCAN | BASS_SAMPLE_FLOAT));
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.chans, 2u);
    // Four half-second notes, then the last one's release: two seconds and a short tail.
    const double len = BASS_ChannelBytes2Seconds(h, BASS_ChannelGetLength(h, BASS_POS_BYTE));
    EXPECT_GE(len, 2.0);
    EXPECT_LT(len, 4.5);
    const std::vector<float> all = ReadAll(h);
    const size_t rate = info.freq;
    EXPECT_GT(Rms(all, 0, rate * 2), 0.002); // sound in the first second (stereo frames)
    // A seek lands where asked, and sound goes on there.
    ASSERT_TRUE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 1.0), BASS_POS_BYTE));
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h, BASS_POS_BYTE)), 1.0, 0.001);
    std::vector<float> after(rate, 0.f);
    EXPECT_GT(BASS_ChannelGetData(h, after.data(), DWORD(after.size() * sizeof(float)) | BASS_DATA_FLOAT), 0);
    EXPECT_GT(Rms(after, 0, after.size()), 0.002);
    // The file name stays the song's.
    EXPECT_EQ(QString::fromUtf8(info.filename), song);

    // A second open reads the render; a longer song is a render of its own.
    const QDir cache(QString::fromStdString(vc::al::MidiCacheFolder()));
    EXPECT_EQ(cache.entryList({QStringLiteral("*.wav")}, QDir::Files).size(), 1);
    EXPECT_TRUE(cache.entryList({QStringLiteral("*.part*")}, QDir::Files).isEmpty());
    HSTREAM again = Own(OpenFile(song, BASS_STREAM_DECODE));
    ASSERT_NE(again, 0u);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(again, BASS_ChannelGetLength(again, BASS_POS_BYTE)), len);
    ASSERT_TRUE(vctest::writeFile(song, Song(6)));
    HSTREAM longer = Own(OpenFile(song, BASS_STREAM_DECODE | BASS_STREAM_PRESCAN));
    ASSERT_NE(longer, 0u);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(longer, BASS_ChannelGetLength(longer, BASS_POS_BYTE)) - len, 1.0, 0.3);
}

TEST_F(Midi, RefusalsAndTheCacheBound)
{
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        const char *Font;
        int Code;
    };
    const Case cases[] = {
        {"cut.mid", Song(4).left(20), nullptr, BASS_ERROR_FILEFORM},      // a header and nothing playable
        {"song.mid", Song(2), "/nonexistent/font.sf2", BASS_ERROR_NOTAVAIL}, // the soundfont is gone
    };
    for (const Case &c : cases) {
        const QString f = Path(QLatin1String(c.Name));
        ASSERT_TRUE(vctest::writeFile(f, c.Bytes));
        BASS_SetConfigPtr(BASS_CONFIG_MIDI_DEFFONT, c.Font);
        EXPECT_EQ(OpenFile(f, BASS_STREAM_DECODE), 0u) << c.Name;
        EXPECT_EQ(BASS_ErrorGetCode(), c.Code) << c.Name;
    }
    BASS_SetConfigPtr(BASS_CONFIG_MIDI_DEFFONT, nullptr);
    // The bound keeps the newest render.
    vc::al::SetMidiCacheLimit(1);
    for (int n : {1, 2, 3}) {
        const QString f = Path(QStringLiteral("s%1.mid").arg(n));
        ASSERT_TRUE(vctest::writeFile(f, Song(n)));
        ASSERT_NE(Own(OpenFile(f, BASS_STREAM_DECODE)), 0u);
    }
    vc::al::SetMidiCacheLimit(int64_t(1) << 30);
    EXPECT_EQ(QDir(QString::fromStdString(vc::al::MidiCacheFolder())).entryList({QStringLiteral("*.wav")}, QDir::Files).size(), 1);
}

} // namespace
