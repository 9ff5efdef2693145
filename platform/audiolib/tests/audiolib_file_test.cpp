// File streams: decoding against ffmpeg, exact lengths, sample-exact seeks,
// bounded memory and bad input.
#include "audiolib_fixture.h"
#include "platform/audiolib/audiolib_handover.h"
#include "platform/audiolib/audiolib_media.h"

#include <QFileInfo>

#include <random>
#include <unistd.h>

using namespace altest;

namespace {

struct Format
{
    const char *name;
    const char *ext;
    QStringList encode; // ffmpeg output options
    DWORD ctype;
    // codecs whose state reaches back further than the seek's lead-in converge
    // to the straight decode instead of matching it; a sample off would show
    // as more than 0.02 on these tones
    float seekTolerance;
};

const std::vector<Format> &Formats()
{
    static const std::vector<Format> f = {
        {"wav16", "wav", {"-c:a", "pcm_s16le"}, BASS_CTYPE_STREAM_WAV_PCM, 0},
        {"wavfloat", "wav", {"-c:a", "pcm_f32le"}, BASS_CTYPE_STREAM_WAV_FLOAT, 0},
        {"aiff", "aiff", {"-c:a", "pcm_s16be"}, BASS_CTYPE_STREAM_AIFF, 0},
        {"flac", "flac", {"-c:a", "flac"}, BASS_CTYPE_STREAM_FLAC, 0},
        {"mp3", "mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, BASS_CTYPE_STREAM_MP3, 1e-6f},
        {"mp3vbr", "mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, BASS_CTYPE_STREAM_MP3, 1e-6f},
        {"vorbis", "ogg", {"-c:a", "libvorbis", "-q:a", "4"}, BASS_CTYPE_STREAM_OGG, 1e-6f},
        {"opus", "opus", {"-c:a", "libopus", "-b:a", "96k"}, BASS_CTYPE_STREAM_OPUS, 1e-6f},
        {"aac", "m4a", {"-c:a", "aac", "-b:a", "128k"}, BASS_CTYPE_STREAM_MP4, 3e-3f},
    };
    return f;
}

class FileFormats : public AudioTest, public ::testing::WithParamInterface<Format>
{
protected:
    // 7 seconds of a stereo tone sweep, with a little noise when asked, so every
    // block differs (noise makes AAC substitute random noise, which no seek can
    // reproduce, so seeks are checked on the tones alone)
    QString Make(const Format &f, bool noise)
    {
        const QString path = Path(QString("src_%1%2.%3").arg(f.name, noise ? "_n" : "", f.ext));
        QStringList a{"-f", "lavfi", "-i",
                      QString("aevalsrc=0.4*sin(2*PI*(300+200*t)*t)%1|0.3*sin(2*PI*523*t):s=44100:d=7")
                          .arg(noise ? "+0.05*random(0)" : "")};
        a += f.encode;
        a += path;
        EXPECT_TRUE(Ffmpeg(a)) << f.name;
        return path;
    }
};

} // namespace

TEST_P(FileFormats, DecodesLikeFfmpegWithExactLength)
{
    const Format &f = GetParam();
    const QString path = Make(f, true);
    const std::vector<float> ref = FfmpegDecode(path);
    ASSERT_FALSE(ref.empty());
    HSTREAM h = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_STREAM_PRESCAN));
    ASSERT_NE(h, 0u) << f.name << " error " << BASS_ErrorGetCode();
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.ctype, f.ctype) << f.name;
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), ref.size() * 4) << f.name;
    const std::vector<float> got = ReadAll(h);
    ASSERT_EQ(got.size(), ref.size()) << f.name;
    EXPECT_LE(MaxDiff(got, ref), 1e-6f) << f.name;
    // at the end: -1 with "ended"
    float b[64];
    EXPECT_EQ(BASS_ChannelGetData(h, b, sizeof b), DWORD(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    // decoded ahead by the worker: the same samples
    HSTREAM ahead = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_ASYNCFILE));
    ASSERT_NE(ahead, 0u);
    EXPECT_EQ(ReadAll(ahead), got) << f.name;
}

TEST_P(FileFormats, SeeksLandOnTheRequestedSample)
{
    const Format &f = GetParam();
    const QString path = Make(f, false);
    const std::vector<float> ref = FfmpegDecode(path);
    ASSERT_FALSE(ref.empty());
    HSTREAM h = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_STREAM_PRESCAN));
    ASSERT_NE(h, 0u);
    const int64_t total = int64_t(ref.size() / 2);
    std::mt19937 rng(7);
    std::vector<int64_t> targets = {0, 1, 1105, 4095, total / 2, total - 5000, 12345, 3};
    for (int i = 0; i < 6; ++i)
        targets.push_back(std::uniform_int_distribution<int64_t>(0, total - 4096)(rng));
    for (int64_t t : targets) {
        ASSERT_TRUE(BASS_ChannelSetPosition(h, QWORD(t) * 8, BASS_POS_BYTE)) << f.name << " " << t;
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(t) * 8);
        const std::vector<float> got = ReadFrames(h, 2048, 2);
        ASSERT_EQ(got.size(), size_t(std::min<int64_t>(2048, total - t) * 2)) << f.name << " at " << t;
        EXPECT_LE(MaxDiff(got, ref, size_t(t) * 2), f.seekTolerance) << f.name << " at " << t;
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(t + int64_t(got.size() / 2)) * 8);
    }
    // past the end is refused
    EXPECT_FALSE(BASS_ChannelSetPosition(h, QWORD(total + 10) * 8, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
}

INSTANTIATE_TEST_SUITE_P(Formats, FileFormats, ::testing::ValuesIn(Formats()),
                         [](const auto &info) { return std::string(info.param.name); });

class FileStream : public AudioTest
{
};

TEST_F(FileStream, MonoIsTheAverageOfTheChannels)
{
    const QString path = Path("stereo.flac");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=48000:d=2", path}));
    const std::vector<float> ref = FfmpegDecode(path, {"-af", "pan=mono|c0=0.5*c0+0.5*c1"});
    HSTREAM h = Own(OpenFile(path, 0x80200102)); // unicode, decode, float, mono: the waveform's flags
    ASSERT_NE(h, 0u);
    BASS_CHANNELINFO info;
    BASS_ChannelGetInfo(h, &info);
    EXPECT_EQ(info.chans, 1u);
    EXPECT_EQ(info.freq, 48000u);
    const std::vector<float> got = ReadAll(h);
    ASSERT_EQ(got.size(), ref.size());
    EXPECT_LE(MaxDiff(got, ref), 1e-6f);
}

TEST_F(FileStream, SixteenBitOutputAndByteConversions)
{
    const QString path = Path("s16.wav");
    std::vector<float> src = Sine(44100, 2, 1000, 44100, 0.5f);
    ASSERT_TRUE(WriteWav(path, src, 2, 44100, 16));
    HSTREAM h = Own(OpenFile(path, BASS_STREAM_DECODE));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), 44100u * 4);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, 44100 * 4), 1.0);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 0.5), 22050u * 4);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 0.1), 4410u * 4); // whole frames
    std::vector<int16_t> pcm(2000);
    ASSERT_EQ(BASS_ChannelGetData(h, pcm.data(), 4000), 4000u);
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(pcm[i], int16_t(std::lround(std::clamp(src[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f))) << i;
}

TEST_F(FileStream, ThreeHourFileHoldsTheSameBuffersAsAThreeMinuteOne)
{
    // sparse WAV files: 8 kHz mono 16-bit, silence
    auto make = [&](const QString &name, int64_t seconds) {
        const QString path = Path(name);
        EXPECT_TRUE(WriteWav(path, std::vector<float>(16, 0.0f), 1, 8000, 16));
        const int64_t dataBytes = seconds * 8000 * 2;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(4);
        uint32_t riff = uint32_t(36 + dataBytes);
        f.write(reinterpret_cast<const char *>(&riff), 4);
        f.seek(40);
        uint32_t data = uint32_t(dataBytes);
        f.write(reinterpret_cast<const char *>(&data), 4);
        f.close();
        EXPECT_EQ(::truncate(path.toUtf8().constData(), 44 + dataBytes), 0);
        return path;
    };
    HSTREAM shortOne = Own(OpenFile(make("short.wav", 180), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    HSTREAM longOne = Own(OpenFile(make("long.wav", 3 * 3600), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    ASSERT_NE(shortOne, 0u);
    ASSERT_NE(longOne, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(longOne, BASS_POS_BYTE), QWORD(3 * 3600) * 8000 * 4);
    for (HSTREAM h : {shortOne, longOne}) {
        ReadFrames(h, 8000 * 20, 1);
        BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 170), BASS_POS_BYTE);
        ReadFrames(h, 8000 * 5, 1);
    }
    const int64_t a = vc::audiolib::StreamBufferBytes(shortOne);
    const int64_t b = vc::audiolib::StreamBufferBytes(longOne);
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_LT(b, 8000 * 4 * 10); // a few seconds of audio, never the file
}

// A stream that is read in places (a scanner's: a piece at the start, then a seek
// near the end) decodes what is read; one that is played decodes ahead from the
// start (BASS_ASYNCFILE) or from when it joins a mixer.
TEST_F(FileStream, DecodesAheadOnlyForStreamsThatPlay)
{
    const QString path = Path("ahead.flac");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=20", "-ac", "2", path}));
    const int64_t chunk = 8192; // the most the worker decodes for one wait

    HSTREAM direct = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    ASSERT_NE(direct, 0u);
    EXPECT_EQ(vc::audiolib::DecodedFrames(direct), 0);
    ASSERT_EQ(ReadFrames(direct, 1000, 2).size(), 2000u);
    const int64_t first = vc::audiolib::DecodedFrames(direct);
    EXPECT_GE(first, 1000);
    EXPECT_LE(first, chunk);
    ASSERT_TRUE(BASS_ChannelSetPosition(direct, BASS_ChannelSeconds2Bytes(direct, 15), BASS_POS_BYTE));
    ASSERT_EQ(ReadFrames(direct, 1000, 2).size(), 2000u);
    EXPECT_LE(vc::audiolib::DecodedFrames(direct), first + chunk);

    HSTREAM async = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_ASYNCFILE));
    ASSERT_NE(async, 0u);
    EXPECT_TRUE(vctest::waitUntil([&] { return vc::audiolib::DecodedFrames(async) >= 44100; }));

    HSTREAM mixer = Own(BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    HSTREAM source = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    ASSERT_NE(source, 0u);
    EXPECT_EQ(vc::audiolib::DecodedFrames(source), 0);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, source, 0));
    EXPECT_TRUE(vctest::waitUntil([&] { return vc::audiolib::DecodedFrames(source) >= 44100; }));
}

TEST_F(FileStream, BadInputFailsWithTheRightCode)
{
    const QString text = Path("notes.txt");
    vctest::writeFile(text, QByteArray("Nothing to hear here, just words.\n").repeated(200));
    const QString empty = Path("empty.mp3");
    vctest::writeFile(empty, QByteArray());
    const QString cutHeader = Path("cut.wav");
    vctest::writeFile(cutHeader, QByteArray("RIFF\x24\x00\x00\x00WAVEfm", 14));
    const QString random = Path("noise.mp3");
    QByteArray junk(65536, '\0');
    std::mt19937 rng(3);
    for (char &c : junk)
        c = char(rng());
    vctest::writeFile(random, junk);
    const QString folder = Path("sub");
    QDir().mkpath(folder);
    const QString image = Path("picture.png");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16:d=1", "-frames:v", "1", image}));
    const QString silentVideo = Path("silent.mkv");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc=s=32x32:d=1", "-c:v", "ffv1", silentVideo}));

    struct Case
    {
        QString path;
        int code;
    };
    const std::vector<Case> cases = {
        {Path("missing.mp3"), BASS_ERROR_FILEOPEN},
        {folder, BASS_ERROR_FILEOPEN},
        {empty, BASS_ERROR_FILEFORM},
        {text, BASS_ERROR_FILEFORM},
        {cutHeader, BASS_ERROR_FILEFORM},
        {random, BASS_ERROR_FILEFORM},
        {image, BASS_ERROR_FILEFORM},
        {silentVideo, BASS_ERROR_NOTAUDIO},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OpenFile(c.path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT), 0u) << c.path.toStdString();
        EXPECT_EQ(BASS_ErrorGetCode(), c.code) << c.path.toStdString();
    }
}

namespace {
void CountSync(HSYNC, DWORD, DWORD, void *user)
{
    ++*static_cast<int *>(user);
}
} // namespace

// Read by its caller and read ahead by the worker: what is there, as ffmpeg decodes
// it, then the end; the length the file gave at opening is corrected then, and the
// owner told once.
TEST_F(FileStream, TruncatedFilePlaysWhatIsThereAndEnds)
{
    const QString full = Path("full.mp3");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=10", "-c:a", "libmp3lame", full}));
    QByteArray data = vctest::readFile(full);
    const QString cut = Path("cut.mp3");
    vctest::writeFile(cut, data.left(data.size() / 2 + 77));
    const std::vector<float> ref = FfmpegDecode(cut);
    ASSERT_FALSE(ref.empty());
    for (const DWORD mode : {DWORD(0), BASS_ASYNCFILE}) {
        HSTREAM h = Own(OpenFile(cut, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | mode));
        ASSERT_NE(h, 0u);
        const QWORD opened = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        int told = 0;
        ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_LENGTH | BASS_SYNC_MIXTIME, 0, &CountSync, &told), 0u);
        const std::vector<float> got = ReadAll(h);
        ASSERT_EQ(got.size(), ref.size()) << mode;
        EXPECT_EQ(MaxDiff(got, ref), 0.0f) << mode;
        // the exact length is known now that the end was reached
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), got.size() * 4) << mode;
        EXPECT_NE(opened, got.size() * 4) << "the length at opening was right: nothing to tell";
        EXPECT_EQ(told, 1) << mode;
    }
}

// A WAV whose header says 16-bit PCM but whose data are MP3 frames (as some editors write)
// plays as MP3, found from its first packets.
TEST_F(FileStream, MpegFramesInAWavTaggedAsPcmPlayAsMpeg)
{
    const QString mp3 = Path("inside.mp3");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=4", "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0",
                        "-id3v2_version", "0", mp3}));
    const QByteArray frames = vctest::readFile(mp3);
    ASSERT_GT(frames.size(), 20000);
    const auto le = [](quint32 AValue, int ABytes) {
        QByteArray b;
        for (int i = 0; i < ABytes; ++i)
            b += char((AValue >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray wav = "RIFF" + le(quint32(36 + frames.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
                     le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(quint32(frames.size()), 4) + frames;
    const QString path = Path("tagged_pcm.wav");
    ASSERT_TRUE(vctest::writeFile(path, wav));
    const std::vector<float> ref = FfmpegDecode(mp3);
    ASSERT_FALSE(ref.empty());
    HSTREAM h = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    const std::vector<float> got = ReadAll(h);
    // read as PCM the same bytes would give frames.size() / 4 stereo frames of noise
    EXPECT_NEAR(double(got.size()), double(ref.size()), 2 * 1152 * 2) << frames.size() / 2;
}

// The length a file states survives its cut (WAV data chunk, MP3 encoder header); a length
// the demuxer guesses from the bit rate is no statement; a file that does not open states none.
TEST_F(FileStream, DeclaredLengthIsTheFilesOwnStatement)
{
    const QString wav = Path("stated.wav");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=10", "-c:a", "pcm_s16le", wav}));
    const QString mp3 = Path("stated.mp3");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=10", "-c:a", "libmp3lame", mp3}));
    const QString bare = Path("bare.mp3");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=10", "-c:a", "libmp3lame", "-write_xing", "0", bare}));
    for (const QString &f : {wav, mp3}) {
        const QByteArray data = vctest::readFile(f);
        const QString cut = f + ".cut." + QFileInfo(f).suffix();
        vctest::writeFile(cut, data.left(data.size() / 2));
        for (const QString &g : {f, cut}) {
            double s = 0;
            ASSERT_TRUE(vc::audiolib::MediaDeclaredLength(QFile::encodeName(g).toStdString(), s)) << g.toStdString();
            EXPECT_NEAR(s, 10.0, 0.05) << g.toStdString();
        }
    }
    double s = 0;
    EXPECT_FALSE(vc::audiolib::MediaDeclaredLength(QFile::encodeName(bare).toStdString(), s));
    const QString text = Path("text.wav");
    vctest::writeFile(text, "no audio here");
    EXPECT_FALSE(vc::audiolib::MediaDeclaredLength(QFile::encodeName(text).toStdString(), s));
    EXPECT_FALSE(vc::audiolib::MediaDeclaredLength(QFile::encodeName(Path("missing.wav")).toStdString(), s));
}

TEST_F(FileStream, UnicodeAndUtf8NamesAndNoNetworkForFiles)
{
    const QString path = Path(QString::fromUtf8("Čajkovskij – ørken ♪.wav"));
    ASSERT_TRUE(WriteWav(path, Sine(1000, 1, 100, 8000), 1, 8000));
    HSTREAM a = Own(OpenFile(path, BASS_STREAM_DECODE));
    EXPECT_NE(a, 0u);
    HSTREAM b = Own(BASS_StreamCreateFile(FALSE, path.toUtf8().constData(), 0, 0, BASS_STREAM_DECODE));
    EXPECT_NE(b, 0u);
    // a name that looks like an address is a (missing) file, never a download
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, "http://127.0.0.1:9/x.mp3", 0, 0, BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

namespace {

struct CountCase
{
    const char *name;
    const char *ext;
    QString source; // lavfi source
    QStringList encode;
    bool counted; // the length comes from the packets, not from a decode
    int cutBytes = 0; // bytes cut off the end of the file
};

// a stereo tone sweep of an odd number of samples, so no length is a whole
// number of codec frames
QString Sweep(const char *secs, int rate = 44100, int chans = 2)
{
    const QString right = chans == 2 ? "|0.3*sin(2*PI*523*t)" : "";
    return QString("aevalsrc=0.4*sin(2*PI*(300+200*t)*t)+0.02*random(0)%1:s=%2:d=%3").arg(right).arg(rate).arg(secs);
}

const std::vector<CountCase> &CountCases()
{
    static const std::vector<CountCase> c = {
        {"mp3_cbr_lame", "mp3", Sweep("3.0123"), {"-c:a", "libmp3lame", "-b:a", "128k"}, true},
        {"mp3_vbr_lame", "mp3", Sweep("3.0123"), {"-c:a", "libmp3lame", "-q:a", "4"}, true},
        {"mp3_cbr_noheader", "mp3", Sweep("3.0123"), {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, true},
        {"mp3_vbr_noheader", "mp3", Sweep("3.0123"), {"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"}, true},
        {"mp3_id3v1", "mp3", Sweep("2.5"), {"-c:a", "libmp3lame", "-b:a", "192k", "-write_id3v1", "1"}, true},
        {"mp3_mono22k", "mp3", Sweep("2.2", 22050, 1), {"-c:a", "libmp3lame", "-b:a", "48k"}, true},
        {"mp3_8k", "mp3", Sweep("1.9", 8000, 1), {"-c:a", "libmp3lame", "-b:a", "16k"}, true},
        {"mp3_short", "mp3", Sweep("0.04"), {"-c:a", "libmp3lame", "-b:a", "128k"}, true},
        {"mp3_cover",
         "mp3",
         Sweep("2.5"),
         {"-f", "lavfi", "-i", "color=c=red:s=32x32:d=0.04", "-map", "0:a", "-map", "1:v", "-frames:v", "1", "-c:v", "mjpeg",
          "-disposition:v", "attached_pic", "-c:a", "libmp3lame", "-b:a", "160k"},
         true},
        {"mp2", "mp2", Sweep("2.7", 48000), {"-c:a", "mp2", "-b:a", "256k"}, true},
        {"aac_m4a", "m4a", Sweep("3.0123"), {"-c:a", "aac", "-b:a", "128k"}, true},
        {"aac_adts", "aac", Sweep("3.0123"), {"-c:a", "aac", "-b:a", "128k"}, true},
        {"opus", "opus", Sweep("3.0123", 48000), {"-c:a", "libopus", "-b:a", "96k"}, true},
        {"opus_44k", "opus", Sweep("2.5"), {"-c:a", "libopus", "-b:a", "64k"}, true},
        {"opus_webm", "webm", Sweep("3.0123", 48000), {"-c:a", "libopus", "-b:a", "96k"}, true},
        {"vorbis", "ogg", Sweep("3.0123"), {"-c:a", "libvorbis", "-q:a", "4"}, true},
        {"vorbis_mono", "ogg", Sweep("2.2", 22050, 1), {"-c:a", "libvorbis", "-q:a", "2"}, true},
        {"vorbis_webm", "webm", Sweep("2.5"), {"-c:a", "libvorbis", "-q:a", "4"}, true},
        {"flac", "flac", Sweep("3.0123"), {"-c:a", "flac"}, true},
        {"flac_mono22k", "flac", Sweep("2.2", 22050, 1), {"-c:a", "flac"}, true},
        {"flac24_96k", "flac", Sweep("1.5", 96000), {"-c:a", "flac", "-sample_fmt", "s32"}, true},
        {"flac_ogg", "oga", Sweep("3.0123"), {"-c:a", "flac"}, true},
        {"wav16", "wav", Sweep("3.0123"), {"-c:a", "pcm_s16le"}, true},
        {"wav24", "wav", Sweep("1.5", 96000), {"-c:a", "pcm_s24le"}, true},
        {"wavfloat", "wav", Sweep("3.0123"), {"-c:a", "pcm_f32le"}, true},
        {"aiff", "aiff", Sweep("3.0123"), {"-c:a", "pcm_s16be"}, true},
        // a cut WAV's header says more than the file holds: counted from what is there
        {"wav_cut", "wav", Sweep("3.0123"), {"-c:a", "pcm_s16le"}, true, 1000},
        // no certain count: decoded instead, and just as exact
        {"mp3_cut", "mp3", Sweep("3.0123"), {"-c:a", "libmp3lame", "-b:a", "128k"}, false, 203},
        // the header's total no longer ends the last frame
        {"flac_cut", "flac", Sweep("3.0123"), {"-c:a", "flac"}, false, 301},
        {"wav_cut_midframe", "wav", Sweep("3.0123"), {"-c:a", "pcm_s16le"}, false, 1001},
        {"alac", "m4a", Sweep("2.5"), {"-c:a", "alac"}, false},
        {"opus_speech", "opus", Sweep("2.5", 16000, 1), {"-c:a", "libopus", "-b:a", "12k", "-application", "voip"}, false},
    };
    return c;
}

class LengthCount : public AudioTest, public ::testing::WithParamInterface<CountCase>
{
};

} // namespace

// BASS_STREAM_PRESCAN counts the length from the packets where that is exact:
// the counted length, a straight decode and ffmpeg's decode agree to the sample.
TEST_P(LengthCount, CountedLengthIsTheDecodedLength)
{
    const CountCase &c = GetParam();
    const QString path = Path(QString("count_%1.%2").arg(c.name, c.ext));
    QStringList a{"-f", "lavfi", "-i", c.source};
    a += c.encode;
    a += path;
    ASSERT_TRUE(Ffmpeg(a)) << c.name;
    if (c.cutBytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() - c.cutBytes));
    }
    const std::vector<float> ref = FfmpegDecode(path);
    ASSERT_FALSE(ref.empty());
    HSTREAM h = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_STREAM_PRESCAN));
    ASSERT_NE(h, 0u) << c.name << " error " << BASS_ErrorGetCode();
    EXPECT_EQ(vc::audiolib::LengthCounted(h), c.counted) << c.name;
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    const QWORD counted = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    EXPECT_EQ(counted, ref.size() * 4) << c.name;
    // the count leaves the stream at its start: a straight decode follows
    const std::vector<float> got = ReadAll(h);
    ASSERT_EQ(got.size(), ref.size()) << c.name;
    EXPECT_LE(MaxDiff(got, ref), 1e-6f) << c.name;
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), counted) << c.name;

    // an MP3 whose encoder header gives frames, delay and padding has that
    // length from its creation, without a count
    if (QString(c.ext) == "mp3" && !c.encode.contains("-write_xing") && !c.cutBytes) {
        HSTREAM plain = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
        ASSERT_NE(plain, 0u);
        EXPECT_EQ(BASS_ChannelGetLength(plain, BASS_POS_BYTE), ref.size() * 4) << c.name << " at creation";
        EXPECT_FALSE(vc::audiolib::LengthCounted(plain));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LengthCount, ::testing::ValuesIn(CountCases()),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {
// The pages of an Ogg file, each with its bytes.
QList<QByteArray> OggPages(const QByteArray &AData)
{
    QList<QByteArray> pages;
    for (qsizetype at = 0; at + 27 <= AData.size();) {
        const int segs = uchar(AData[at + 26]);
        qsizetype len = 27 + segs;
        for (int i = 0; i < segs; ++i)
            len += uchar(AData[at + 27 + i]);
        pages << AData.mid(at, len);
        at += len;
    }
    return pages;
}
} // namespace

// Ogg Vorbis takes its length from its last page when the file holds its one stream
// whole, and counts the packets otherwise: either way the length given at creation is
// what the decode gives. A file cut inside a page, a page lost in the middle (the
// sequence numbers tell), two streams one after the other, a stream not starting at its
// first sample, and a last page whose CRC does not hold are all counted.
TEST_F(FileStream, OggVorbisLengthIsTheLastPagesWhenTheStreamIsWhole)
{
    const QString a = Path("a.ogg"), b = Path("b.ogg");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", Sweep("12.0123"), "-c:a", "libvorbis", "-q:a", "4", a}));
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=f=660:d=2.5", "-ac", "2", "-c:a", "libvorbis", "-q:a", "4", b}));
    const QByteArray whole = vctest::readFile(a);
    const QList<QByteArray> pages = OggPages(whole);
    ASSERT_GT(pages.size(), 6);
    QByteArray gap;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (i != pages.size() / 2)
            gap += pages[i];
    QByteArray badCrc = whole;
    badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 0x55);
    const QString late = Path("late.ogg");
    ASSERT_TRUE(Ffmpeg({"-ss", "1.3", "-i", a, "-c:a", "copy", late}));
    struct TCase
    {
        const char *name;
        QByteArray data;
        bool fromPages;
    };
    const std::vector<TCase> cases{
        {"whole", whole, true},
        {"cut", whole.left(whole.size() - 777), false},
        {"gap", gap, false},
        {"chained", whole + vctest::readFile(b), false},
        {"late", vctest::readFile(late), false},
        {"badcrc", badCrc, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = Path(QString("ogg_%1.ogg").arg(c.name));
        ASSERT_TRUE(vctest::writeFile(f, c.data));
        const std::vector<float> ref = FfmpegDecode(f);
        ASSERT_FALSE(ref.empty());
        HSTREAM h = Own(OpenFile(f, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_STREAM_PRESCAN));
        ASSERT_NE(h, 0u);
        if (c.fromPages) {
            EXPECT_TRUE(vc::audiolib::LengthCounted(h));
        }
        if (std::string(c.name) != "badcrc") { // a damaged last page may decode to less: the end tells
            EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), ref.size() * 4);
        }
        const std::vector<float> got = ReadAll(h);
        ASSERT_EQ(got.size(), ref.size());
        EXPECT_LE(MaxDiff(got, ref), 1e-6f);
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), ref.size() * 4);
    }
}

// A raw FLAC stream is sought through its frame headers, for other rates, depths and block
// sizes, and past a cover picture (whose bytes may look like a frame header); Ogg Vorbis
// decodes nothing of the page it lands on before the pre-roll. Either way a seek gives the
// straight decode's samples.
TEST_F(FileStream, FlacAndVorbisSeeksGiveTheStraightDecodeExactly)
{
    const std::vector<std::pair<const char *, QStringList>> cases{
        {"plain.flac", {"-f", "lavfi", "-i", Sweep("20.0123"), "-c:a", "flac"}},
        {"hires.flac", {"-f", "lavfi", "-i", Sweep("6.5", 96000), "-c:a", "flac", "-sample_fmt", "s32"}},
        {"mono_bigblocks.flac", {"-f", "lavfi", "-i", Sweep("9.1", 8000, 1), "-c:a", "flac", "-frame_size", "4608"}},
        {"cover.flac",
         {"-f", "lavfi", "-i", Sweep("12.3"), "-f", "lavfi", "-i", "testsrc=s=320x240:d=0.04", "-map", "0:a", "-map",
          "1:v", "-frames:v", "1", "-c:v", "mjpeg", "-disposition:v", "attached_pic", "-c:a", "flac"}},
        {"vorbis.ogg", {"-f", "lavfi", "-i", Sweep("20.0123"), "-c:a", "libvorbis", "-q:a", "5"}},
        {"vorbis_mono.ogg", {"-f", "lavfi", "-i", Sweep("9.1", 22050, 1), "-c:a", "libvorbis", "-q:a", "2"}},
    };
    // seeks to the ends, around block edges and to random places
    auto expectExact = [this](const QString &APath) {
        HSTREAM straight = Own(OpenFile(APath, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
        ASSERT_NE(straight, 0u);
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(straight, &info));
        const int chans = int(info.chans);
        const std::vector<float> ref = ReadAll(straight);
        const int64_t total = int64_t(ref.size()) / chans;
        ASSERT_GT(total, 50000);
        HSTREAM h = Own(OpenFile(APath, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
        ASSERT_NE(h, 0u);
        std::mt19937 rng(59);
        std::vector<int64_t> targets = {total - 3000, 0, 4095, 4096, 4097, total / 2, 1, total - 1};
        for (int i = 0; i < 20; ++i)
            targets.push_back(std::uniform_int_distribution<int64_t>(0, total - 1)(rng));
        for (int64_t t : targets) {
            ASSERT_TRUE(BASS_ChannelSetPosition(h, QWORD(t) * 4 * chans, BASS_POS_BYTE)) << t;
            const std::vector<float> got = ReadFrames(h, 3000, chans);
            ASSERT_EQ(got.size(), size_t(std::min<int64_t>(3000, total - t) * chans)) << t;
            EXPECT_EQ(MaxDiff(got, ref, size_t(t) * chans), 0.0f) << "at " << t;
        }
    };
    for (const auto &[name, args] : cases) {
        SCOPED_TRACE(name);
        const QString path = Path(QString("seek_%1").arg(name));
        ASSERT_TRUE(Ffmpeg(args + QStringList{path}));
        expectExact(path);
    }
}

TEST_F(FileStream, OpusSeeksEqualTheStraightDecode)
{
    // Opus's decoder state converges only after a good deal of sound: 80 ms
    // of pre-roll (the minimum the Ogg mapping recommends) is far from it,
    // 200 ms still leaves some seeks 3e-6 off
    const QString path = Path("seek.opus");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", Sweep("20.0123", 48000), "-c:a", "libopus", "-b:a", "96k", path}));
    HSTREAM straight = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    ASSERT_NE(straight, 0u);
    const std::vector<float> ref = ReadAll(straight);
    const int64_t total = int64_t(ref.size() / 2);
    ASSERT_GT(total, 48000 * 20);
    HSTREAM h = Own(OpenFile(path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    ASSERT_NE(h, 0u);
    std::mt19937 rng(2025);
    for (int i = 0; i < 30; ++i) {
        const int64_t t = std::uniform_int_distribution<int64_t>(0, total - 9600)(rng);
        ASSERT_TRUE(BASS_ChannelSetPosition(h, QWORD(t) * 8, BASS_POS_BYTE)) << t;
        const std::vector<float> got = ReadFrames(h, 9600, 2);
        ASSERT_EQ(got.size(), size_t(9600 * 2)) << t;
        EXPECT_LE(MaxDiff(got, ref, size_t(t) * 2), 1e-6f) << "at " << t;
    }
}

namespace {
struct Mp3Case
{
    const char *name;
    const char *program; // "lame" or "ffmpeg"
    QStringList encode;  // options before the input (lame) or after it (ffmpeg)
    bool header;         // a Xing/Info frame leads the file
};

// The seconds an MP3 file's stream lasts by ffprobe (its header's claim where it has one).
double FfprobeSeconds(const QString &APath)
{
    QByteArray out;
    if (vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", APath}, &out,
                           60000) != 0)
        return -1;
    return out.trimmed().toDouble();
}
} // namespace

// MP3 files made by lame and by ffmpeg, constant and variable bit rate, with and without a
// Xing/Info frame and with tags at both ends: opened for an exact length, every seek gives
// the samples ffmpeg decodes there, the length is ffmpeg's decoded length, and, where a
// header states the length, it is no further from ffprobe's than an open without the count.
TEST_F(FileStream, Mp3SeeksAndLengthsMatchFfmpegWithOrWithoutAHeader)
{
    const QString wav = Path("mp3src.wav");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", Sweep("21.0123"), "-c:a", "pcm_s16le", wav}));
    const std::vector<Mp3Case> cases{
        {"lame_cbr", "lame", {"-b", "192"}, true},
        {"lame_vbr", "lame", {"-V", "4"}, true},
        {"lame_cbr_noxing", "lame", {"-b", "128", "-t"}, false},
        {"lame_vbr_noxing", "lame", {"-V", "2", "-t"}, false},
        {"lame_tags", "lame", {"-V", "5", "--add-id3v2", "--pad-id3v2-size", "3000", "--tt", "t", "--ta", "a"}, true},
        {"ffmpeg_cbr", "ffmpeg", {"-c:a", "libmp3lame", "-b:a", "160k"}, true},
        {"ffmpeg_vbr", "ffmpeg", {"-c:a", "libmp3lame", "-q:a", "3"}, true},
        {"ffmpeg_cbr_noxing", "ffmpeg", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, false},
        {"ffmpeg_vbr_noxing_id3v1", "ffmpeg", {"-c:a", "libmp3lame", "-q:a", "5", "-write_xing", "0", "-write_id3v1", "1"},
         false},
        {"ffmpeg_mono22k", "ffmpeg", {"-ar", "22050", "-ac", "1", "-c:a", "libmp3lame", "-b:a", "48k"}, true},
    };
    for (const Mp3Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = Path(QString("seek_%1.mp3").arg(c.name));
        if (QString(c.program) == "lame")
            ASSERT_EQ(vctest::runProgram("lame", QStringList{"--quiet"} + c.encode + QStringList{wav, f}, nullptr, 120000), 0);
        else
            ASSERT_TRUE(Ffmpeg(QStringList{"-i", wav} + c.encode + QStringList{f}));
        const QByteArray head = vctest::readFile(f).left(8192);
        EXPECT_EQ(head.contains("Xing") || head.contains("Info"), c.header);
        const std::vector<float> ref = FfmpegDecode(f);
        ASSERT_FALSE(ref.empty());
        HSTREAM h = Own(OpenFile(f, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_STREAM_PRESCAN));
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
        const int chans = int(info.chans);
        const int64_t total = int64_t(ref.size()) / chans;
        EXPECT_TRUE(vc::audiolib::LengthCounted(h));
        const QWORD len = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        EXPECT_EQ(len, ref.size() * 4);
        HSTREAM plain = Own(OpenFile(f, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
        ASSERT_NE(plain, 0u);
        const double probe = FfprobeSeconds(f);
        ASSERT_GT(probe, 0);
        // without a header ffprobe guesses from the bit rate: only the decode tells then
        if (c.header) {
            EXPECT_LE(std::fabs(BASS_ChannelBytes2Seconds(h, len) - probe),
                      std::fabs(BASS_ChannelBytes2Seconds(plain, BASS_ChannelGetLength(plain, BASS_POS_BYTE)) - probe) +
                          1e-9);
        }
        std::mt19937 rng(31);
        std::vector<int64_t> targets = {total - 2000, 0, 1, 1151, 1152, 1153, total / 2, total - 1, 529, total * 9 / 10};
        for (int i = 0; i < 12; ++i)
            targets.push_back(std::uniform_int_distribution<int64_t>(0, total - 1)(rng));
        for (int64_t t : targets) {
            ASSERT_TRUE(BASS_ChannelSetPosition(h, QWORD(t) * 4 * chans, BASS_POS_BYTE)) << t;
            const std::vector<float> got = ReadFrames(h, 2500, chans);
            ASSERT_EQ(got.size(), size_t(std::min<int64_t>(2500, total - t) * chans)) << t;
            EXPECT_LE(MaxDiff(got, ref, size_t(t) * chans), 1e-6f) << "at " << t;
        }
    }
}

// A stream opened for a scan (exact length, read in places) and taken over for playing is
// what a fresh open of the file gives: the same samples from the first on, the same
// length, the new flags, read ahead from then on. A stream of other sample flags is refused.
TEST_F(FileStream, TakenOverScanStreamPlaysAsAFreshOpen)
{
    const std::vector<std::pair<const char *, QStringList>> cases{
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"flac", {"-c:a", "flac"}},
        {"ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
        {"m4a", {"-c:a", "aac", "-b:a", "128k"}},
        {"wav", {"-c:a", "pcm_s16le"}},
    };
    const DWORD playFlags = BASS_UNICODE | BASS_ASYNCFILE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
    for (const auto &[ext, enc] : cases) {
        SCOPED_TRACE(ext);
        const QString f = Path(QString("take.%1").arg(ext));
        ASSERT_TRUE(Ffmpeg(QStringList{"-f", "lavfi", "-i", Sweep("6.0123")} + enc + QStringList{f}));
        HSTREAM fresh = Own(OpenFile(f, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
        ASSERT_NE(fresh, 0u);
        const std::vector<float> ref = ReadAll(fresh);
        ASSERT_FALSE(ref.empty());
        HSTREAM h = Own(OpenFile(f, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_STREAM_PRESCAN));
        ASSERT_NE(h, 0u);
        const QWORD len = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        // as a scan reads: the start, then the end
        ReadFrames(h, 20000, 2);
        ASSERT_TRUE(BASS_ChannelSetPosition(h, len - 65536, BASS_POS_BYTE));
        ReadFrames(h, 8192, 2);
        EXPECT_FALSE(vc::audiolib::TakeOverFileStream(h, BASS_STREAM_DECODE | BASS_ASYNCFILE));
        ASSERT_TRUE(vc::audiolib::TakeOverFileStream(h, playFlags));
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
        EXPECT_EQ(info.flags, playFlags);
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 0u);
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), len);
        const std::vector<float> got = ReadAll(h);
        ASSERT_EQ(got.size(), ref.size());
        EXPECT_EQ(MaxDiff(got, ref), 0.0f);
        EXPECT_GT(vc::audiolib::DecodedFrames(h), 0); // the worker decoded it, ahead
    }
    EXPECT_FALSE(vc::audiolib::TakeOverFileStream(0, playFlags));
    HSTREAM push = Own(PushOf(Sine(100, 2, 440, 44100), 44100, 2));
    EXPECT_FALSE(vc::audiolib::TakeOverFileStream(push, playFlags));
}
