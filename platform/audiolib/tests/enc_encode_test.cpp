// Encoders on channels: real command-line encoders and libFLAC, their output read
// back by ffprobe/ffmpeg; stopping, pausing, notifications and dying programs.
#include "platform/audiolib/audiolib_encode.h"
#include "platform/winapi/cmdline.h"

#include "audiolib_fixture.h"
#include "enc_support.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <mutex>
#include <thread>

using namespace altest;

namespace {

class Encode : public AudioTest
{
protected:
    // A decoding float stream of a sine, read by the test (no end).
    HSTREAM Tone(double freq, DWORD rate = 44100, DWORD chans = 2)
    {
        tone_ = {freq, rate, chans, 0};
        return Own(BASS_StreamCreate(rate, chans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &SineProc, &tone_));
    }
    // Reads seconds of the channel through its encoders.
    static void Pull(DWORD h, double seconds, DWORD rate = 44100, DWORD chans = 2)
    {
        std::vector<float> buf(4410 * chans);
        for (size_t left = size_t(seconds * rate) * chans; left > 0;) {
            const size_t n = std::min(left, buf.size());
            ASSERT_EQ(BASS_ChannelGetData(h, buf.data(), DWORD(n * 4)), DWORD(n * 4));
            left -= n;
        }
    }
    enctest::ToneState tone_;
    static DWORD SineProc(HSTREAM, void *buf, DWORD len, void *user)
    {
        return enctest::FillSine(buf, len, static_cast<enctest::ToneState *>(user));
    }
};

struct ProgramCase
{
    const char *name;
    const char *program;
    QString line;   // {rate}, {out}: the sample rate, the output file
    const char *codec;
};

TEST_F(Encode, CommandLineEncodersWriteTheirFilesWithTheTone)
{
    const std::vector<ProgramCase> cases = {
        {"mp3", "lame", "lame -r -s 44.1 --cbr -b 128 - {out}", "mp3"},
        {"ogg", "oggenc", "oggenc -Q --ignorelength -r --raw-rate={rate} --raw-chan=2 --raw-bits=16 -b 128 -o {out} -", "vorbis"},
        {"aac", "ffmpeg", "ffmpeg -loglevel -8 -f s16le -ac 2 -ar {rate} -i pipe: -f adts -b:a 128k -c:a aac {out}", "aac"},
        {"opus", "opusenc", "opusenc --quiet --bitrate 128 --raw --raw-bits=16 --raw-rate={rate} --raw-chan=2 --ignorelength --raw-endianness 0 - {out}", "opus"},
    };
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (!vctest::haveProgram(c.program))
            GTEST_SKIP() << c.program << " not installed";
        // A file name with a quote, a dollar, a semicolon and blanks reaches the program whole.
        const QString out = Path(QStringLiteral("a \"b\" $HOME; c.") + c.name);
        const QString line = QString(c.line).replace("{rate}", "44100").replace("{out}", vc::QuoteCommandLineArg(out));
        HSTREAM h = Tone(1000);
        HENCODE e = BASS_Encode_Start(h, line.utf16(), BASS_UNICODE | BASS_ENCODE_NOHEAD | BASS_ENCODE_FP_16BIT, nullptr, nullptr);
        ASSERT_NE(e, 0u) << BASS_ErrorGetCode();
        EXPECT_EQ(BASS_Encode_IsActive(e), BASS_ACTIVE_PLAYING);
        Pull(h, 3.0);
        ASSERT_TRUE(BASS_Encode_StopEx(e, TRUE)) << BASS_ErrorGetCode();
        EXPECT_EQ(BASS_Encode_IsActive(e), BASS_ACTIVE_STOPPED);
        const enctest::Probe p = enctest::ProbeFile(out);
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.rate, c.name == std::string("opus") ? 48000 : 44100);
        EXPECT_EQ(p.channels, 2);
        const std::vector<float> pcm = FfmpegDecode(out, {"-ac", "1", "-ar", "44100"});
        ASSERT_GT(pcm.size(), size_t(44100 * 2.5));
        enctest::ExpectTone(pcm, 44100, 1000);
    }
}

TEST_F(Encode, WavHeaderUnlessAskedNotTo)
{
    // Without NOHEAD the program gets a WAV header and can read the format from it.
    const QString out = Path("headed.flac");
    HSTREAM h = Tone(440, 48000, 1);
    const QString line = "flac --silent --ignore-chunk-sizes -o " + vc::QuoteCommandLineArg(out) + " -";
    HENCODE e = BASS_Encode_Start(h, line.utf16(), BASS_UNICODE | BASS_ENCODE_FP_24BIT, nullptr, nullptr);
    ASSERT_NE(e, 0u) << BASS_ErrorGetCode();
    Pull(h, 1.0, 48000, 1);
    ASSERT_TRUE(BASS_Encode_StopEx(e, TRUE));
    const enctest::Probe p = enctest::ProbeFile(out);
    EXPECT_EQ(p.codec, "flac");
    EXPECT_EQ(p.rate, 48000);
    EXPECT_EQ(p.channels, 1);
    EXPECT_EQ(p.bits, 24);
}

TEST_F(Encode, StopExLosesNoTailAndPausedTakesNothing)
{
    // A program that copies its input: the file must hold exactly what was read.
    const QString out = Path("raw.s16");
    HSTREAM h = Tone(1000);
    const QString line = "dd status=none bs=4096 of=" + vc::QuoteCommandLineArg(out);
    HENCODE e = BASS_Encode_Start(h, line.utf16(), BASS_UNICODE | BASS_ENCODE_NOHEAD | BASS_ENCODE_FP_16BIT | BASS_ENCODE_PAUSE,
                                  nullptr, nullptr);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(BASS_Encode_IsActive(e), BASS_ACTIVE_PAUSED);
    Pull(h, 0.5);   // paused: nothing taken
    ASSERT_TRUE(BASS_Encode_SetPaused(e, FALSE));
    const int frames = 44100 * 2 + 123;
    std::vector<float> got(size_t(frames) * 2);
    ASSERT_EQ(BASS_ChannelGetData(h, got.data(), DWORD(got.size() * 4)), DWORD(got.size() * 4));
    ASSERT_TRUE(BASS_Encode_StopEx(e, TRUE));
    const QByteArray raw = vctest::readFile(out);
    ASSERT_EQ(raw.size(), frames * 4);
    const auto *s = reinterpret_cast<const int16_t *>(raw.constData());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(int(s[i]) - int(std::lrint(got[i] * 32768.0f))));
    EXPECT_LE(worst, 1);
}

TEST_F(Encode, FlacFileMatchesItsInputWithinOne24BitStep)
{
    const QString out = Path(QStringLiteral("x \"y\"; z.flac"));
    HSTREAM h = Tone(997, 44100, 2);
    HENCODE e = BASS_Encode_FLAC_StartFile(h, nullptr, BASS_ENCODE_FP_24BIT | BASS_ENCODE_AUTOFREE | BASS_UNICODE, out.utf16());
    ASSERT_NE(e, 0u) << BASS_ErrorGetCode();
    std::vector<float> in(44100 * 2 * 2);
    ASSERT_EQ(BASS_ChannelGetData(h, in.data(), DWORD(in.size() * 4)), DWORD(in.size() * 4));
    ASSERT_TRUE(BASS_Encode_StopEx(e, TRUE));
    const enctest::Probe p = enctest::ProbeFile(out);
    EXPECT_EQ(p.codec, "flac");
    EXPECT_EQ(p.bits, 24);
    const std::vector<float> back = FfmpegDecode(out);
    ASSERT_EQ(back.size(), in.size());
    EXPECT_LE(MaxDiff(in, back), 1.0f / 8388608.0f * 1.001f);
}

TEST_F(Encode, AutofreeEncoderEndsWithItsChannel)
{
    const QString out = Path("auto.flac");
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &SineProc, &tone_);
    tone_ = {440, 44100, 2, 0};
    HENCODE e = BASS_Encode_FLAC_StartFile(h, "--ogg", BASS_ENCODE_FP_16BIT | BASS_ENCODE_AUTOFREE, out.toUtf8().constData());
    ASSERT_NE(e, 0u) << BASS_ErrorGetCode();
    Pull(h, 1.0);
    ASSERT_TRUE(BASS_StreamFree(h));
    vc::audiolib::DeliverSyncs();
    ASSERT_TRUE(vctest::waitUntil([&] { return BASS_Encode_IsActive(e) == BASS_ACTIVE_STOPPED && BASS_ErrorGetCode() == BASS_ERROR_HANDLE; }, 20000));
    ASSERT_TRUE(vctest::waitUntil([&] { return enctest::ProbeFile(out).codec == "flac"; }, 20000));
    const enctest::Probe p = enctest::ProbeFile(out);
    EXPECT_EQ(p.format, "ogg");
    EXPECT_NEAR(p.duration, 1.0, 0.05);
}

TEST_F(Encode, StartErrors)
{
    HSTREAM h = Tone(440);
    struct Case
    {
        const char *line;
        int error;
    } cases[] = {
        {"vellacast-no-such-encoder -", BASS_ERROR_FILEOPEN},
        {"/nonexistent/lame -", BASS_ERROR_FILEOPEN},
        {"", BASS_ERROR_ILLPARAM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BASS_Encode_Start(h, c.line, 0, nullptr, nullptr), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
    }
    EXPECT_EQ(BASS_Encode_Start(0x12345, "cat", 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_Encode_FLAC_StartFile(h, "--no-such-option", 0, "/tmp/x.flac"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(BASS_Encode_FLAC_StartFile(h, nullptr, 0, "/nonexistent/folder/x.flac"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
    EXPECT_FALSE(BASS_Encode_Stop(0x7E00FFFF));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(Encode, ProgramThatFailsMakesStopFail)
{
    // The exit status is never ignored: a program that ends with an error fails the stop.
    HSTREAM h = Tone(440);
    HENCODE e = BASS_Encode_Start(h, "sh -c \"cat >/dev/null; exit 3\"", BASS_ENCODE_NOHEAD, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    Pull(h, 0.2);
    EXPECT_FALSE(BASS_Encode_StopEx(e, TRUE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
}

struct NotifyLog
{
    std::mutex m;
    std::vector<DWORD> codes;
    bool stopInside = false;
    void add(DWORD c)
    {
        std::lock_guard g(m);
        codes.push_back(c);
    }
    size_t count(DWORD c)
    {
        std::lock_guard g(m);
        return size_t(std::count(codes.begin(), codes.end(), c));
    }
};

void OnNotify(HENCODE h, DWORD status, void *user)
{
    auto *log = static_cast<NotifyLog *>(user);
    log->add(status);
    if (log->stopInside && status == BASS_ENCODE_NOTIFY_ENCODER) {
        BASS_Encode_SetNotify(h, nullptr, nullptr);
        BASS_Encode_Stop(h);
    }
}

TEST_F(Encode, KilledEncoderIsReportedOnceAndCanBeStoppedInsideTheCallback)
{
    HSTREAM h = Tone(440);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        NotifyLog log;
        log.stopInside = round == 1;
        const QString pidFile = Path(QString("pid%1").arg(round));
        // The program notes its id, then copies its input away until it is killed.
        const QString line = "sh -c " + vc::QuoteCommandLineArg("echo $$ > " + pidFile + "; exec cat >/dev/null");
        HENCODE e = BASS_Encode_Start(h, line.utf16(), BASS_UNICODE | BASS_ENCODE_NOHEAD, nullptr, nullptr);
        ASSERT_NE(e, 0u);
        ASSERT_TRUE(BASS_Encode_SetNotify(e, &OnNotify, &log));
        ASSERT_TRUE(vctest::waitUntil([&] { return vctest::readFile(pidFile).trimmed().toInt() > 0; }, 10000));
        Pull(h, 0.5);
        ASSERT_EQ(::kill(vctest::readFile(pidFile).trimmed().toInt(), SIGKILL), 0);
        ASSERT_TRUE(vctest::waitUntil([&] { return log.count(BASS_ENCODE_NOTIFY_ENCODER) > 0; }, 10000));
        // Reading on after its death neither blocks nor takes the player down.
        Pull(h, 3.0);
        EXPECT_EQ(log.count(BASS_ENCODE_NOTIFY_ENCODER), 1u);
        if (round == 0) {
            EXPECT_EQ(BASS_Encode_IsActive(e), BASS_ACTIVE_STOPPED);
            EXPECT_FALSE(BASS_Encode_Stop(e));   // killed: not a clean end
            EXPECT_EQ(log.count(BASS_ENCODE_NOTIFY_FREE), 1u);
        } else {
            ASSERT_TRUE(vctest::waitUntil([&] { return BASS_Encode_IsActive(e) == BASS_ACTIVE_STOPPED; }, 10000));
            EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        }
    }
    // And a new encoder starts on the same channel.
    const QString out = Path("again.flac");
    HENCODE e = BASS_Encode_FLAC_StartFile(h, nullptr, 0, out.toUtf8().constData());
    ASSERT_NE(e, 0u);
    Pull(h, 0.5);
    ASSERT_TRUE(BASS_Encode_StopEx(e, TRUE));
    EXPECT_EQ(enctest::ProbeFile(out).codec, "flac");
}

struct Collected
{
    std::mutex m;
    QByteArray data;
};

void Collect(HENCODE, DWORD, const void *buf, DWORD len, QWORD, void *user)
{
    auto *c = static_cast<Collected *>(user);
    std::lock_guard g(c->m);
    c->data.append(static_cast<const char *>(buf), qsizetype(len));
}

TEST_F(Encode, SeveralEncodersSeeTheBlockAfterTheChannelsDsps)
{
    HSTREAM h = Tone(440, 8000, 1);
    // A DSP that halves the signal runs before the encoders, whatever the order they were set.
    Collected a, b;
    HENCODE ea = BASS_Encode_StartUser(h, nullptr, BASS_ENCODE_NOHEAD | BASS_ENCODE_FP_16BIT, &Collect, &a);
    ASSERT_NE(ea, 0u);
    BASS_ChannelSetDSP(h, [](HDSP, DWORD, void *buf, DWORD len, void *) {
        auto *f = static_cast<float *>(buf);
        for (DWORD i = 0; i < len / 4; ++i)
            f[i] *= 0.5f;
    }, nullptr, -1000);
    HENCODE eb = BASS_Encode_StartUser(h, nullptr, BASS_ENCODE_NOHEAD, &Collect, &b);
    ASSERT_NE(eb, 0u);
    std::vector<float> got(8000);
    ASSERT_EQ(BASS_ChannelGetData(h, got.data(), DWORD(got.size() * 4)), DWORD(got.size() * 4));
    ASSERT_TRUE(BASS_Encode_StopEx(ea, TRUE));
    ASSERT_TRUE(BASS_Encode_StopEx(eb, TRUE));
    ASSERT_EQ(a.data.size(), qsizetype(got.size() * 2));
    ASSERT_EQ(b.data.size(), qsizetype(got.size() * 4)); // the channel's own format: float
    const auto *s16 = reinterpret_cast<const int16_t *>(a.data.constData());
    const auto *f32 = reinterpret_cast<const float *>(b.data.constData());
    for (size_t i = 0; i < got.size(); i += 97) {
        EXPECT_NEAR(s16[i] / 32768.0f, got[i], 1.0f / 32768.0f);
        EXPECT_FLOAT_EQ(f32[i], got[i]);
    }
}

TEST_F(Encode, NoAllocationOnTheUpdateThreadWithAnEncoder)
{
    ASSERT_TRUE(BASS_Init(0, 44100, 0) || BASS_ErrorGetCode() == BASS_ERROR_ALREADY);
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, &SineProc, &tone_);
    tone_ = {440, 44100, 2, 0};
    ASSERT_NE(h, 0u);
    Collected c;
    HENCODE e = BASS_Encode_StartUser(h, nullptr, BASS_ENCODE_NOHEAD | BASS_ENCODE_FP_16BIT, &Collect, &c);
    ASSERT_NE(e, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    vc::audiolib::AdvanceClock(44100);
    vctest::countAllocationsOnThisThread(true);
    for (int i = 0; i < 100; ++i)
        vc::audiolib::AdvanceClock(441);
    vctest::countAllocationsOnThisThread(false);
    EXPECT_EQ(vctest::allocationsOnThisThread(), 0);
    ASSERT_TRUE(BASS_Encode_StopEx(e, TRUE));
    EXPECT_GE(c.data.size(), qsizetype(44100 * 2 * 4));
    BASS_StreamFree(h);
}

TEST_F(Encode, DevicePlayedChannelDropsInsteadOfWaiting)
{
    // A program that never reads: the device's clock must run on and the excess be counted.
    vc::audiolib::SetManualClock(false);
    ASSERT_TRUE(BASS_Init(0, 44100, 0) || BASS_ErrorGetCode() == BASS_ERROR_ALREADY);
    HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, &SineProc, &tone_);
    tone_ = {440, 44100, 2, 0};
    HENCODE e = BASS_Encode_Start(h, "sleep 60", BASS_ENCODE_NOHEAD, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    // The pipe and the two-second queue fill, then blocks are dropped while the clock runs.
    EXPECT_TRUE(vctest::waitUntil([&] { return BASS_Encode_GetDropped(e) > 0; }, 30000));
    const QWORD p1 = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    EXPECT_TRUE(vctest::waitUntil([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) > p1; }, 10000));
    BASS_Encode_Stop(e);
    BASS_StreamFree(h);
    vc::audiolib::SetManualClock(true);
}

} // namespace

namespace {

TEST_F(Encode, ProgramKeepsThePlayersNiceValue)
{
    errno = 0;
    const int ours = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    const QString file = Path("nice");
    HSTREAM h = Tone(440);
    const QString line = "sh -c " + vc::QuoteCommandLineArg("cut -d' ' -f19 /proc/$$/stat > " + file + "; cat >/dev/null");
    HENCODE e = BASS_Encode_Start(h, line.utf16(), BASS_UNICODE | BASS_ENCODE_NOHEAD, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    ASSERT_TRUE(vctest::waitUntil([&] { return !vctest::readFile(file).trimmed().isEmpty(); }, 10000));
    EXPECT_EQ(vctest::readFile(file).trimmed().toInt(), ours);
    EXPECT_TRUE(BASS_Encode_StopEx(e, TRUE));
}

} // namespace

namespace {

TEST_F(Encode, MonoAndBigEndianSamples)
{
    // A copying program sees one channel, the mean of the two, most significant byte first.
    struct Case
    {
        const char *name;
        DWORD flags;
        int bytes;
    };
    const std::vector<Case> cases = {
        {"16-bit", BASS_ENCODE_FP_16BIT, 2},
        {"24-bit", BASS_ENCODE_FP_24BIT, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = Path(QString("mono-be-%1.raw").arg(c.bytes));
        HSTREAM h = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
        ASSERT_NE(h, 0u);
        Own(h);
        const int frames = 3000;
        std::vector<float> in(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            in[size_t(i) * 2] = 0.5f * float(std::sin(i * 0.01));
            in[size_t(i) * 2 + 1] = 0.25f * float(std::cos(i * 0.03));
        }
        ASSERT_NE(BASS_StreamPutData(h, in.data(), DWORD(in.size() * 4)), DWORD(-1));
        const QString line = "dd status=none bs=4096 of=" + vc::QuoteCommandLineArg(out);
        HENCODE e = BASS_Encode_Start(h, line.utf16(),
                                      BASS_UNICODE | BASS_ENCODE_NOHEAD | BASS_ENCODE_MONO | BASS_ENCODE_BIGEND | c.flags,
                                      nullptr, nullptr);
        ASSERT_NE(e, 0u) << BASS_ErrorGetCode();
        std::vector<float> got(in.size());
        ASSERT_EQ(BASS_ChannelGetData(h, got.data(), DWORD(got.size() * 4)), DWORD(got.size() * 4));
        ASSERT_TRUE(BASS_Encode_StopEx(e, TRUE));
        const QByteArray raw = vctest::readFile(out);
        ASSERT_EQ(raw.size(), frames * c.bytes);
        const double full = c.bytes == 2 ? 32768.0 : 8388608.0;
        for (int i = 0; i < frames; i += 7) {
            const auto *p = reinterpret_cast<const unsigned char *>(raw.constData()) + i * c.bytes;
            int32_t v = int8_t(p[0]); // sign from the first (most significant) byte
            for (int b = 1; b < c.bytes; ++b)
                v = v * 256 + p[b];
            const double mean = (double(in[size_t(i) * 2]) + in[size_t(i) * 2 + 1]) / 2;
            EXPECT_NEAR(v / full, mean, 1.5 / full) << i;
        }
    }
}

TEST_F(Encode, BigEndianNeedsNoHeaderAndMonoHeaderSaysOneChannel)
{
    // With a WAV header the samples stay little-endian and the header names one channel.
    const QString out = Path("mono.wav");
    HSTREAM h = Tone(1000);
    const QString line = "dd status=none bs=4096 of=" + vc::QuoteCommandLineArg(out);
    HENCODE e = BASS_Encode_Start(h, line.utf16(), BASS_UNICODE | BASS_ENCODE_MONO | BASS_ENCODE_BIGEND | BASS_ENCODE_FP_16BIT,
                                  nullptr, nullptr);
    ASSERT_NE(e, 0u);
    Pull(h, 2.0);
    ASSERT_TRUE(BASS_Encode_StopEx(e, TRUE));
    const enctest::Probe p = enctest::ProbeFile(out);
    EXPECT_EQ(p.codec, "pcm_s16le");
    EXPECT_EQ(p.channels, 1);
    const std::vector<float> pcm = FfmpegDecode(out, {"-ac", "1", "-ar", "44100"});
    enctest::ExpectTone(pcm, 44100, 1000);
}

TEST_F(Encode, LimitHoldsAReaderToRealTime)
{
    // The same two seconds read with and without the limit, in one run: the limited
    // read takes at least the audio's own length, the other one much less.
    auto readTwoSeconds = [&](DWORD flags) {
        HSTREAM h = Tone(440);
        HENCODE e = BASS_Encode_StartUser(h, nullptr, BASS_ENCODE_NOHEAD | flags, nullptr, nullptr);
        EXPECT_NE(e, 0u);
        const auto t0 = std::chrono::steady_clock::now();
        Pull(h, 2.0);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_TRUE(BASS_Encode_Stop(e));
        return took;
    };
    const double limited = readTwoSeconds(BASS_ENCODE_LIMIT);
    const double free = readTwoSeconds(0);
    EXPECT_GE(limited, 1.9);
    EXPECT_LT(free, limited / 2);
}

TEST_F(Encode, StopReturnsWhileALimitedReaderWaits)
{
    HSTREAM h = Tone(440);
    HENCODE e = BASS_Encode_StartUser(h, nullptr, BASS_ENCODE_NOHEAD | BASS_ENCODE_LIMIT, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        Pull(h, 30.0);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(BASS_Encode_Stop(e));
    // Once the encoder is gone the reader runs free.
    EXPECT_TRUE(vctest::waitUntil([&] { return done.load(); }, 20000));
    reader.join();
}

} // namespace
