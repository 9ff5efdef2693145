// Casting to a real Icecast 2 server: each format read back from the mount by ffprobe
// and ffmpeg, titles in two charsets, listener statistics, refusals and a lost server.
#include "platform/audiolib/audiolib_encode.h"

#include "audiolib_fixture.h"
#include "enc_support.h"
#include "testsupport/icecast.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

using namespace altest;

namespace {

void OnNotify(HENCODE, DWORD status, void *user);

class Cast : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        Prepare();
        std::string why;
        if (!icecast_.start(vctest::IcecastFeed{QStringLiteral("sine=f=440:d=600")}, &why))
            FAIL() << why;
        const QUrl src(icecast_.sourceUrl());
        password_ = src.password().toStdString();
        server_ = "127.0.0.1:" + std::to_string(icecast_.port()) + "/enc";
    }
    // Before the server starts: extra listen sockets.
    virtual void Prepare() {}
    void TearDown() override
    {
        StopFeeding();
        icecast_.stop();
        AudioTest::TearDown();
    }

    // A decoding tone read by a thread at about real time, as the player's feeder does.
    HSTREAM StartTone(double freq, DWORD rate = 44100)
    {
        tone_ = {freq, rate, 2, 0};
        HSTREAM h = Own(BASS_StreamCreate(rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &SineProc, &tone_));
        return h;
    }
    void Feed(HSTREAM h)
    {
        feeding_ = true;
        feeder_ = std::thread([this, h] {
            // Paced by the clock, not by the sleeps: a thread held back on a loaded machine
            // catches up instead of leaving the mount short.
            const size_t block = size_t(tone_.rate / 50);
            std::vector<float> buf(block * 2);
            const auto start = std::chrono::steady_clock::now();
            size_t fed = 0;
            while (feeding_.load()) {
                const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                while (fed + block <= size_t(elapsed * tone_.rate) + block && feeding_.load()) {
                    BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
                    fed += block;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(19));
            }
        });
    }
    void StopFeeding()
    {
        feeding_ = false;
        if (feeder_.joinable())
            feeder_.join();
    }
    // An MP3 encoder cast to /enc and fed; 0 when the mount did not come up.
    HENCODE CastMp3(void *notifyUser = nullptr)
    {
        HSTREAM h = StartTone(440);
        HENCODE e = BASS_Encode_Start(h, "lame -r -s 44.1 -b 128 - -", 0x41025, nullptr, nullptr);
        if (!e || !BASS_Encode_CastInit(e, server_.c_str(), password_.c_str(), "audio/mpeg", "T", nullptr, nullptr, nullptr,
                                        nullptr, 128, 0))
            return 0;
        if (notifyUser)
            BASS_Encode_SetNotify(e, &OnNotify, notifyUser);
        BASS_Encode_SetPaused(e, FALSE);
        Feed(h);
        return vctest::waitUntil([&] { return Listed(); }, 10000) ? e : 0;
    }
    // A paused encoder on the channel: the program's command line, or libFLAC's options
    // when program is empty.
    static HENCODE StartEncoder(HSTREAM h, const char *program, const char *line)
    {
        return *program ? BASS_Encode_Start(h, line, 0x41025 /* no head, 16-bit, paused, no limit, autofree */, nullptr, nullptr)
                        : BASS_Encode_FLAC_Start(h, line, 0x41026 /* 24-bit, paused, no limit, autofree */, nullptr, nullptr);
    }
    // A tone and a paused encoder on it for a case's program; no tone (and a failure) when
    // the program is not installed.
    HENCODE ToneEncoder(const char *program, const char *line, HSTREAM *h)
    {
        *h = 0;
        if (*program && !vctest::haveProgram(program)) {
            ADD_FAILURE() << program << " not installed";
            return 0;
        }
        *h = StartTone(1000);
        return StartEncoder(*h, program, line);
    }
    QString MountUrl() const { return QString::fromLatin1(icecast_.url("/enc")); }
    QByteArray Status()
    {
        QByteArray out;
        vctest::runProgram("curl", {"-s", "-m", "5", QString::fromLatin1(icecast_.url("/status-json.xsl"))}, &out, 10000);
        return out;
    }
    bool Listed() { return Status().contains("/enc\""); }
    // The User-Agent the server's statistics give for a mount's source.
    // Asked again until the statistics name it: a loaded machine can make one request time out.
    QString SourceAgent(const QString &mount)
    {
        QString agent;
        vctest::waitUntil(
            [&] {
                QByteArray xml;
                vctest::runProgram(
                    "curl", {"-s", "-m", "5", "-u", "admin:admpw", QString::fromLatin1(icecast_.url("/admin/stats"))},
                    &xml, 10000);
                const QRegularExpressionMatch m =
                    QRegularExpression(
                        QString("<source mount=\"%1\">((?!</source>).)*<user_agent>([^<]*)</user_agent>").arg(mount),
                        QRegularExpression::DotMatchesEverythingOption)
                        .match(QString::fromUtf8(xml));
                agent = m.hasMatch() ? m.captured(2) : QString();
                return !agent.isEmpty();
            },
            30000);
        return agent;
    }
    static DWORD SineProc(HSTREAM, void *buf, DWORD len, void *user)
    {
        return enctest::FillSine(buf, len, static_cast<enctest::ToneState *>(user));
    }

    vctest::IcecastServer icecast_;
    std::string password_;
    std::string server_;
    enctest::ToneState tone_;
    std::atomic<bool> feeding_{false};
    std::thread feeder_;
};

struct FormatCase
{
    const char *name;
    const char *program;   // empty: libFLAC
    const char *line;
    const char *content;
    const char *codec;
    int rate;
    bool libshout;         // else our own source client
    const char *headers = "icy-irc:\r\n";
};

TEST_F(Cast, EachFormatReachesTheMountWithItsToneAndNoGap)
{
    const std::vector<FormatCase> cases = {
        {"flac", "", "--ogg --no-padding --no-seektable --limit-min-bitrate", "audio/ogg", "flac", 44100, true},
        {"mp3", "lame", "lame -r -s 44.1 --cbr --flush -h -b 128 --resample 44.1 - -", "audio/mpeg", "mp3", 44100, true},
        {"vorbis", "oggenc", "oggenc -Q --ignorelength -r --raw-rate=44100 --raw-chan=2 --raw-bits=16 -b 128 -", "audio/ogg", "vorbis", 44100, true},
        {"aac", "ffmpeg", "ffmpeg -loglevel -8 -f s16le -ac 2 -ar 44100 -i pipe: -f adts -b:a 128k  -c:a aac pipe:", "audio/aac", "aac", 44100, false},
        {"opus", "opusenc", "opusenc  --bitrate 128 --raw --raw-bits=16 --raw-rate=44100 --raw-chan=2 --ignorelength --raw-endianness 0 - -", "audio/ogg", "opus", 48000, true},
        {"flac", "", "--ogg --no-padding --no-seektable --limit-min-bitrate", "audio/ogg", "flac", 44100, true},
        // Which client carries what: libshout where it announces the type and the header
        // lines as asked, our own client otherwise.
        {"opus as application/ogg", "opusenc", "opusenc --bitrate 128 --raw --raw-bits=16 --raw-rate=44100 --raw-chan=2 --ignorelength - -", "application/ogg", "opus", 48000, true},
        {"mp3 with irc", "lame", "lame -r -s 44.1 --cbr -b 128 - -", "audio/mpeg", "mp3", 44100, true, "icy-irc:#vc\r\nicy-aim:\r\n"},
        {"custom type", "lame", "lame -r -s 44.1 --cbr -b 128 - -", "audio/x-vellacast", "mp3", 44100, false},
        {"custom header", "lame", "lame -r -s 44.1 --cbr -b 128 - -", "audio/mpeg", "mp3", 44100, false, "X-Station: one\r\n"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.program && !vctest::haveProgram(c.program)) {
            ADD_FAILURE() << c.program << " not installed";
            continue;
        }
        HSTREAM h = StartTone(1000);
        const HENCODE e = StartEncoder(h, c.program, c.line);
        ASSERT_NE(e, 0u) << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_Encode_CastInit(e, server_.c_str(), password_.c_str(), c.content, "Vellacast Enc", "http://example.org",
                                         "Test", "A tone", c.headers, 128, 0))
            << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_Encode_SetPaused(e, FALSE));
        Feed(h);
        ASSERT_TRUE(vctest::waitUntil([&] { return Listed(); }, 10000));
        // The server's statistics name the source's User-Agent: it tells the clients apart.
        const QString agent = SourceAgent("/enc");
        EXPECT_EQ(agent.contains("libshout/"), c.libshout) << agent.toStdString();
        EXPECT_TRUE(agent.startsWith("Vellacast")) << agent.toStdString();
        // Either way the mount has the caller's content type, bitrate and header lines.
        const QByteArray json = Status();
        EXPECT_TRUE(json.contains(QByteArray("\"server_type\":\"") + c.content + "\"")) << json.toStdString();
        EXPECT_TRUE(json.contains("\"bitrate\":128") || json.contains("\"bitrate\":\"128\"")) << json.toStdString();
        if (QByteArray(c.headers).contains("#vc")) {
            QByteArray head;
            vctest::runProgram("curl", {"-s", "-D", "-", "-o", "/dev/null", "-m", "2", MountUrl()}, &head, 10000);
            EXPECT_TRUE(head.toLower().contains("icy-irc:#vc")) << head.toStdString();
        }
        const enctest::Probe p = enctest::ProbeFile(MountUrl());
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.rate, c.rate);
        EXPECT_EQ(p.channels, 2);
        const std::vector<float> pcm = enctest::DecodeUrl(MountUrl(), 3, 44100, Path("heard.f32"));
        enctest::ExpectTone(pcm, 44100, 1000);
        StopFeeding();
        EXPECT_TRUE(BASS_Encode_StopEx(e, TRUE));
        BASS_StreamFree(h);
        ASSERT_TRUE(vctest::waitUntil([&] { return !Listed(); }, 10000));
    }
}

// The server's status writes characters beyond Latin-1 as "&#NNNN;".
QString Unescape(const QByteArray &json)
{
    QString s = QString::fromUtf8(json);
    static const QRegularExpression entity("&#(\\d+);");
    for (QRegularExpressionMatch m = entity.match(s); m.hasMatch(); m = entity.match(s))
        s.replace(m.capturedStart(), m.capturedLength(), QString(QChar(m.captured(1).toInt())));
    return s;
}

struct TitleCase
{
    const char *name;
    QByteArray bytes;   // what the caller passes
};

TEST_F(Cast, TitlesInUtf8AndWindows1252ArriveIntact)
{
    const HENCODE e = CastMp3();
    ASSERT_NE(e, 0u);
    const QString expected = QString::fromUtf8("é ü €");
    const std::vector<TitleCase> cases = {
        {"utf-8", expected.toUtf8()},
        {"windows-1252", QByteArray("\xE9 \xFC \x80")},
    };
    for (const TitleCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(BASS_Encode_CastSetTitle(e, c.bytes.constData(), nullptr)) << BASS_ErrorGetCode();
        // The server's statistics take the title over shortly after.
        QByteArray json;
        EXPECT_TRUE(vctest::waitUntil([&] { return Unescape(json = Status()).contains("\"title\":\"" + expected + "\""); }, 10000))
            << json.toStdString();
        ASSERT_TRUE(BASS_Encode_CastSetTitle(e, "between", nullptr));
        ASSERT_TRUE(vctest::waitUntil([&] { return Status().contains("\"title\":\"between\""); }, 10000));
    }
    StopFeeding();
    BASS_Encode_Stop(e);
}

// Each logical stream of a chained Ogg file as a file of its own ("name.0", "name.1", ...),
// found by the pages that begin one.
QStringList OggChains(const QString &file)
{
    const QByteArray d = vctest::readFile(file);
    std::vector<qsizetype> starts;
    qsizetype i = d.indexOf("OggS");
    while (i >= 0 && i + 27 <= d.size()) {
        const int segs = uint8_t(d[i + 26]);
        if (i + 27 + segs > d.size())
            break;
        qsizetype body = 0;
        for (int k = 0; k < segs; ++k)
            body += uint8_t(d[i + 27 + k]);
        if (uint8_t(d[i + 5]) & 0x02)
            starts.push_back(i);
        i += 27 + segs + body;
    }
    starts.push_back(std::min(i, d.size()));
    QStringList out;
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        const QString name = file + "." + QString::number(k);
        QFile f(name);
        if (f.open(QIODevice::WriteOnly))
            f.write(d.mid(starts[k], starts[k + 1] - starts[k]));
        out << name;
    }
    return out;
}

struct OggTitleCase
{
    const char *name;
    const char *program; // empty: libFLAC
    const char *line;
    const char *codec;
};

// An Ogg mount's titles travel in the stream's own comments: the title given at the
// connect is in the first stream's, a new one starts the chain's next stream with its
// own headers (a listener hears it go on, and a decoder reads the new comments), and a
// listener who comes later gets the current stream's headers, title and all.
TEST_F(Cast, OggTitlesTravelInTheStreamsOwnComments)
{
    const std::vector<OggTitleCase> cases = {
        {"vorbis", "oggenc", "oggenc -Q --ignorelength -r --raw-rate=44100 --raw-chan=2 --raw-bits=16 -b 128 -", "vorbis"},
        {"opus", "opusenc", "opusenc --bitrate 96 --raw --raw-bits=16 --raw-rate=44100 --raw-chan=2 --ignorelength --raw-endianness 0 - -", "opus"},
        {"flac", "", "--ogg --no-padding --no-seektable --limit-min-bitrate", "flac"},
    };
    const std::string second = "Second \xC3\xA9 title";
    for (const OggTitleCase &c : cases) {
        SCOPED_TRACE(c.name);
        HSTREAM h;
        const HENCODE e = ToneEncoder(c.program, c.line, &h);
        if (!h)
            continue;
        ASSERT_NE(e, 0u);
        ASSERT_TRUE(BASS_Encode_CastInit(e, server_.c_str(), password_.c_str(), "audio/ogg", "Vellacast", nullptr,
                                         nullptr, nullptr, nullptr, 128, 0))
            << BASS_ErrorGetCode();
        // Taken at once, before any audio: it goes in the first stream's comments.
        ASSERT_TRUE(BASS_Encode_CastSetTitle(e, "First Artist - First Song", nullptr)) << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_Encode_SetPaused(e, FALSE));
        Feed(h);
        ASSERT_TRUE(vctest::waitUntil([&] { return Listed(); }, 10000));
        const QString overFile = Path("over.ogg");
        QFile::remove(overFile);
        QProcess over;
        // Long enough for the new stream to follow: it begins a page of the encoder after the title.
        over.start("curl", {"-s", "-m", "9", "-o", overFile, MountUrl()});
        ASSERT_TRUE(vctest::waitUntil([&] { return QFileInfo(overFile).size() > 0; }, 5000));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // In Windows-1252, as the player sends it for these formats.
        ASSERT_TRUE(BASS_Encode_CastSetTitle(e, "Second \xE9 title", nullptr)) << BASS_ErrorGetCode();
        over.waitForFinished(15000);
        const QStringList chains = OggChains(overFile);
        std::string lengths;
        for (const QString &f : chains)
            lengths += std::to_string(enctest::ProbeFile(f).duration) + " s ";
        std::printf("%s: a listener over the change heard streams of %s\n", c.name, lengths.c_str());
        ASSERT_GE(chains.size(), 2) << QFileInfo(overFile).size();
        const enctest::Probe first = enctest::ProbeFile(chains.first());
        EXPECT_EQ(first.codec, c.codec);
        EXPECT_EQ(first.tag("ARTIST"), "First Artist");
        EXPECT_EQ(first.tag("TITLE"), "First Song");
        const enctest::Probe next = enctest::ProbeFile(chains.last());
        EXPECT_EQ(next.codec, c.codec);
        EXPECT_EQ(next.tag("TITLE"), second);
        EXPECT_EQ(next.tags.count("ARTIST"), 0u);
        // The new stream plays on with the tone.
        enctest::ExpectTone(enctest::DecodeUrl(chains.last(), 3, 44100, Path("next.f32")), 44100, 1000);
        const QString laterFile = Path("later.ogg");
        QFile::remove(laterFile);
        vctest::runProgram("curl", {"-s", "-m", "2", "-o", laterFile, MountUrl()}, nullptr, 10000);
        // The server's burst may begin in the stream before: the last one is the current.
        const QStringList laterChains = OggChains(laterFile);
        ASSERT_FALSE(laterChains.isEmpty());
        const enctest::Probe later = enctest::ProbeFile(laterChains.last());
        EXPECT_EQ(later.codec, c.codec);
        EXPECT_EQ(later.tag("TITLE"), second);
        StopFeeding();
        BASS_Encode_Stop(e);
        BASS_StreamFree(h);
        ASSERT_TRUE(vctest::waitUntil([&] { return !Listed(); }, 10000));
    }
}

// A tone that steps to the next of Steps frequencies every StepFrames frames: where a
// stretch of decoded audio is in the signal, and how long each step lasted for the listener.
struct StepTone
{
    static constexpr int Steps = 60;
    static constexpr DWORD Rate = 44100;
    static constexpr uint64_t StepFrames = 21168; // 0.48 s, 12 frames of Window
    static constexpr size_t Window = 1764;
    static double Freq(int step) { return 300 + 40 * step; }
    uint64_t frame = 0;
    double phase = 0;
    static DWORD Proc(HSTREAM, void *buf, DWORD len, void *user)
    {
        auto *t = static_cast<StepTone *>(user);
        auto *f = static_cast<float *>(buf);
        const DWORD frames = len / 8;
        for (DWORD i = 0; i < frames; ++i, ++t->frame) {
            t->phase += 2 * M_PI * Freq(int(t->frame / StepFrames % Steps)) / Rate;
            f[2 * i] = f[2 * i + 1] = 0.5f * float(std::sin(t->phase));
        }
        return frames * 8;
    }
    // The step each window of mono audio at Rate holds.
    static std::vector<int> Read(const std::vector<float> &x)
    {
        std::vector<int> out;
        for (size_t at = 0; at + Window <= x.size(); at += Window) {
            int best = 0;
            double top = -1;
            for (int k = 0; k < Steps; ++k) {
                const double p = enctest::Goertzel(x.data() + at, Window, Freq(k), Rate);
                if (p > top) {
                    top = p;
                    best = k;
                }
            }
            out.push_back(best);
        }
        return out;
    }
};

std::vector<float> MonoOf16BitStereo(const QByteArray &raw)
{
    std::vector<float> v(size_t(raw.size()) / 4);
    for (size_t i = 0; i < v.size(); ++i) {
        int16_t l, r;
        std::memcpy(&l, raw.constData() + 4 * i, 2);
        std::memcpy(&r, raw.constData() + 4 * i + 2, 2);
        v[i] = (float(l) + float(r)) / 65536.0f;
    }
    return v;
}

struct JoinDecoder
{
    const char *name;
    const char *program;
    // What it makes of a chained file: mono floats at the tone's rate.
    std::function<std::vector<float>(const QString &file, const QString &raw)> decode;
};

// A listener connected through title changes hears every step of the signal for as long
// as it was sent: a new stream in the chain loses none of the audio around the change,
// for a decoder that goes on across the join and for one that starts afresh at each stream.
TEST_F(Cast, OggListenerThroughTitleChangesHearsAllTheAudio)
{
    if (!vctest::haveProgram("oggenc"))
        GTEST_SKIP() << "oggenc not installed";
    const std::vector<JoinDecoder> decoders = {
        {"ffmpeg", "ffmpeg",
         [](const QString &file, const QString &raw) {
             vctest::runProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", file, "-ac", "1",
                                           "-ar", QString::number(StepTone::Rate), "-f", "f32le", "-y", raw},
                                nullptr, 60000);
             const QByteArray b = vctest::readFile(raw);
             std::vector<float> v(size_t(b.size()) / 4);
             std::memcpy(v.data(), b.constData(), v.size() * 4);
             return v;
         }},
        {"oggdec", "oggdec",
         [](const QString &file, const QString &raw) {
             vctest::runProgram("oggdec", {"-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", raw, file}, nullptr, 60000);
             return MonoOf16BitStereo(vctest::readFile(raw));
         }},
    };
    StepTone tone;
    HSTREAM h = Own(BASS_StreamCreate(StepTone::Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &StepTone::Proc, &tone));
    tone_ = {0, StepTone::Rate, 2, 0}; // the feeder's pace
    const HENCODE e = StartEncoder(h, "oggenc", "oggenc -Q --ignorelength -r --raw-rate=44100 --raw-chan=2 --raw-bits=16 -b 128 -");
    ASSERT_NE(e, 0u);
    ASSERT_TRUE(BASS_Encode_CastInit(e, server_.c_str(), password_.c_str(), "audio/ogg", "Vellacast", nullptr, nullptr,
                                     nullptr, nullptr, 128, 0))
        << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_Encode_CastSetTitle(e, "Song 0", nullptr));
    ASSERT_TRUE(BASS_Encode_SetPaused(e, FALSE));
    Feed(h);
    ASSERT_TRUE(vctest::waitUntil([&] { return Listed(); }, 10000));
    const QString capture = Path("through.ogg");
    QProcess listener;
    listener.start("curl", {"-s", "-m", "19", "-o", capture, MountUrl()});
    ASSERT_TRUE(vctest::waitUntil([&] { return QFileInfo(capture).size() > 0; }, 5000));
    for (int n = 1; n <= 5; ++n) {
        // Apart by more than the encoder's pages of a tone (up to 2 s) take.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        ASSERT_TRUE(BASS_Encode_CastSetTitle(e, ("Song " + std::to_string(n)).c_str(), nullptr));
    }
    listener.waitForFinished(25000);
    StopFeeding();
    BASS_Encode_Stop(e);
    const QStringList chains = OggChains(capture);
    std::string titles;
    for (const QString &f : chains)
        titles += enctest::ProbeFile(f).tag("TITLE") + "; ";
    ASSERT_GE(chains.size(), 5) << "the listener heard the streams of " << titles;
    for (const JoinDecoder &d : decoders) {
        SCOPED_TRACE(d.name);
        if (!vctest::haveProgram(d.program)) {
            ADD_FAILURE() << d.program << " not installed";
            continue;
        }
        const std::vector<int> steps = StepTone::Read(d.decode(capture, Path(QString("through.%1.raw").arg(d.name))));
        // How many windows each step held, in the order heard; the first and last are cut
        // by the start and end of the capture.
        std::vector<std::pair<int, int>> runs;
        for (int s : steps) {
            if (!runs.empty() && runs.back().first == s)
                ++runs.back().second;
            else
                runs.push_back({s, 1});
        }
        std::string heard;
        for (const auto &[s, n] : runs)
            heard += std::to_string(s) + "x" + std::to_string(n) + " ";
        std::printf("%s over %lld streams: step x windows heard: %s\n", d.name, static_cast<long long>(chains.size()),
                    heard.c_str());
        ASSERT_GE(runs.size(), 20u) << heard;
        for (size_t i = 1; i + 1 < runs.size(); ++i) {
            // Each step follows the one before, and lasts its 12 windows: a join may cost
            // a decoder that starts afresh its first packet (1024 samples), never more.
            EXPECT_EQ(runs[i].first, (runs[i - 1].first + 1) % StepTone::Steps) << heard;
            EXPECT_GE(runs[i].second, 11) << "step " << runs[i].first << ": " << heard;
            EXPECT_LE(runs[i].second, 13) << "step " << runs[i].first << ": " << heard;
        }
    }
}

struct ConnectCase
{
    const char *name;
    const char *program; // empty: libFLAC
    const char *line;
    const char *content;
    const char *codec;
    bool ogg; // the title in the stream's comments, else in the server's statistics
};

// What a listener gets in its first two seconds: bytes, and what ffprobe reads.
struct Heard
{
    qint64 bytes = 0;
    enctest::Probe probe;
};

// Every connect, as the player makes it at a start and after each server restart: the
// title is taken at once and is the right one (in an Ogg stream's own comments, in the
// server's statistics for MP3), a listener from the very start keeps hearing the stream,
// and one who comes later hears audio within 2 s.
TEST_F(Cast, EveryConnectIsHeardAtOnceAndGetsItsTitle)
{
    const std::vector<ConnectCase> cases = {
        {"vorbis", "oggenc", "oggenc -Q --ignorelength -r --raw-rate=44100 --raw-chan=2 --raw-bits=16 -b 128 -", "audio/ogg", "vorbis", true},
        {"opus", "opusenc", "opusenc --bitrate 96 --raw --raw-bits=16 --raw-rate=44100 --raw-chan=2 --ignorelength --raw-endianness 0 - -", "audio/ogg", "opus", true},
        {"mp3", "lame", "lame -r -s 44.1 -b 128 - -", "audio/mpeg", "mp3", false},
    };
    const QString capture = Path("heard.bin");
    const auto listen = [&] {
        Heard h;
        QFile::remove(capture);
        vctest::runProgram("curl", {"-s", "-m", "2", "-o", capture, MountUrl()}, nullptr, 10000);
        h.bytes = QFileInfo(capture).size();
        h.probe = enctest::ProbeFile(capture);
        return h;
    };
    constexpr int cConnects = 11; // the start and ten server restarts
    for (const ConnectCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < cConnects; ++k) {
            SCOPED_TRACE(k);
            const std::string title = std::string("Song ") + c.name + " " + std::to_string(k);
            HSTREAM h;
            const HENCODE e = ToneEncoder(c.program, c.line, &h);
            if (!h)
                break;
            ASSERT_NE(e, 0u);
            ASSERT_TRUE(BASS_Encode_CastInit(e, server_.c_str(), password_.c_str(), c.content, "Vellacast", nullptr,
                                             nullptr, nullptr, nullptr, 128, 0))
                << BASS_ErrorGetCode();
            QElapsedTimer connected;
            connected.start();
            // At once, as the player's title thread asks on every connect.
            bool taken = BASS_Encode_CastSetTitle(e, title.c_str(), nullptr);
            if (c.ogg) {
                EXPECT_TRUE(taken) << BASS_ErrorGetCode();
            }
            ASSERT_TRUE(BASS_Encode_SetPaused(e, FALSE));
            Feed(h);
            ASSERT_TRUE(vctest::waitUntil([&] { return Listed(); }, 10000));
            // A listener from the start: it must keep hearing the stream past its first burst.
            QProcess early;
            const QString earlyFile = Path("early.bin");
            QFile::remove(earlyFile);
            early.start("curl", {"-s", "-m", "8", "-o", earlyFile, MountUrl()});
            // Asked again as the title thread does, until the server takes it.
            ASSERT_TRUE(vctest::waitUntil([&] { return taken || (taken = BASS_Encode_CastSetTitle(e, title.c_str(), nullptr)); }, 15000));
            if (!c.ogg) {
                EXPECT_TRUE(vctest::waitUntil([&] { return Status().contains(QByteArray("\"title\":\"") + title.c_str() + "\""); }, 10000))
                    << Status().toStdString();
            }
            // A listener once the encoder's first audio is out (Opus's comes 2 s after its
            // input) hears the stream within 2 s, with its title.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, 3000 - connected.elapsed())));
            const Heard after = listen();
            const double afterSeconds = double(enctest::DecodeUrl(capture, 3, 8000, Path("after.f32")).size()) / 8000;
            EXPECT_GT(afterSeconds, 1.0) << after.bytes;
            EXPECT_EQ(after.probe.codec, c.codec);
            if (c.ogg) {
                EXPECT_EQ(after.probe.tag("TITLE"), title);
            }
            early.waitForFinished(15000);
            const double earlySeconds = double(enctest::DecodeUrl(earlyFile, 10, 8000, Path("early.f32")).size()) / 8000;
            const enctest::Probe earlyProbe = enctest::ProbeFile(earlyFile);
            std::printf("%s connect %d: a listener from the start heard %.1f s in 8 s, one 3 s after the connect %.1f s in 2 s\n",
                        c.name, k, earlySeconds, afterSeconds);
            // Most of the 8 s (it had stalled with nothing or the first pages only).
            EXPECT_GT(earlySeconds, 5.0);
            EXPECT_EQ(earlyProbe.codec, c.codec);
            if (c.ogg) {
                EXPECT_EQ(earlyProbe.tag("TITLE"), title);
            }
            StopFeeding();
            BASS_Encode_Stop(e);
            BASS_StreamFree(h);
            std::string why;
            icecast_.stop();
            // Each connect is a new encoder, so the port may change: Icecast 2.4.4 now and
            // then keeps crashing as it starts again on the port it had.
            if (!icecast_.restart(&why)) {
                std::printf("restart on the same port failed (%s); on a fresh one\n", why.c_str());
                ASSERT_TRUE(icecast_.start(vctest::IcecastFeed{QStringLiteral("sine=f=440:d=600")}, &why)) << why;
                server_ = "127.0.0.1:" + std::to_string(icecast_.port()) + "/enc";
            }
        }
    }
}

TEST_F(Cast, StatisticsCountTheListeners)
{
    const HENCODE e = CastMp3();
    ASSERT_NE(e, 0u);
    QProcess l1, l2;
    for (QProcess *l : {&l1, &l2})
        l->start("curl", {"-s", "-o", "/dev/null", "-m", "60", MountUrl()});
    auto listeners = [&] {
        const char *xml = BASS_Encode_CastGetStats(e, BASS_ENCODE_STATS_ICE, nullptr);
        if (!xml)
            return -1;
        const QRegularExpressionMatch m = QRegularExpression("<Listeners>(\\d+)</Listeners>").match(QString::fromUtf8(xml));
        return m.hasMatch() ? m.captured(1).toInt() : -2;
    };
    EXPECT_TRUE(vctest::waitUntil([&] { return listeners() == 2; }, 10000)) << listeners();
    for (QProcess *l : {&l1, &l2}) {
        l->kill();
        l->waitForFinished();
    }
    StopFeeding();
    BASS_Encode_Stop(e);
}

TEST_F(Cast, RefusalsGiveTheirErrorCodes)
{
    HSTREAM h = StartTone(440);
    HENCODE e = BASS_Encode_Start(h, "lame -r -s 44.1 -b 128 - -", 0x41025, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    const std::string port = std::to_string(icecast_.port());
    // The server's own words come with the code, from libshout (audio/mpeg) and from our
    // own client (audio/aac) alike: a busy mount is no wrong password.
    struct Case
    {
        std::string server;
        std::string pass;
        int error;
        const char *answer;
    } cases[] = {
        {"127.0.0.1:" + port + "/enc", "wrong", BASS_ERROR_CAST_DENIED, "401 You need to authenticate"},
        {"127.0.0.1:" + port + "/enc", "source:wrong", BASS_ERROR_CAST_DENIED, "401 You need to authenticate"},
        {"127.0.0.1:" + port + "/test", password_, BASS_ERROR_CAST_DENIED, "403 Mountpoint in use"},
        {"127.0.0.1:1/enc", password_, BASS_ERROR_FILEOPEN, ""},                   // nobody listens
        {"no-such-host.invalid:8000/enc", password_, BASS_ERROR_FILEOPEN, ""},
    };
    for (const char *content : {"audio/mpeg", "audio/aac"})
        for (const Case &c : cases) {
            SCOPED_TRACE(c.server + " " + c.pass + " " + content);
            EXPECT_FALSE(BASS_Encode_CastInit(e, c.server.c_str(), c.pass.c_str(), content, "T", nullptr, nullptr,
                                              nullptr, nullptr, 128, 0));
            EXPECT_EQ(BASS_ErrorGetCode(), c.error);
            EXPECT_STREQ(BASS_Encode_CastGetAnswer(), c.answer);
        }
    // The mount is still the other source's.
    EXPECT_TRUE(icecast_.mountListed());
    BASS_Encode_Stop(e);
}

// A server that takes the connection and then says nothing fails the login with the
// time-out, on either client and on Shoutcast 1 (whose source port is the one above).
TEST_F(Cast, ASilentServerTimesTheLoginOut)
{
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(silent, 16), 0);   // never accepted: the kernel completes the connections
    socklen_t len = sizeof a;
    ::getsockname(silent, reinterpret_cast<sockaddr *>(&a), &len);
    const int port = ntohs(a.sin_port);
    const DWORD before = BASS_GetConfig(BASS_CONFIG_NET_TIMEOUT);
    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 1000));
    HSTREAM h = StartTone(440);
    HENCODE e = BASS_Encode_Start(h, "lame -r -s 44.1 -b 128 - -", 0x41025, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    struct Case
    {
        std::string server;
        const char *content;
    } cases[] = {
        {"127.0.0.1:" + std::to_string(port) + "/enc", "audio/mpeg"},   // libshout
        {"127.0.0.1:" + std::to_string(port) + "/enc", "audio/aac"},    // our own client
        {"127.0.0.1:" + std::to_string(port - 1), "audio/mpeg"},        // Shoutcast 1 through libshout
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server + " " + c.content);
        EXPECT_FALSE(BASS_Encode_CastInit(e, c.server.c_str(), password_.c_str(), c.content, "T", nullptr, nullptr, nullptr,
                                          nullptr, 128, 0));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_TIMEOUT);
    }
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, before);
    BASS_Encode_Stop(e);
    ::close(silent);
}

struct Codes
{
    std::mutex m;
    std::vector<DWORD> list;
    size_t count(DWORD c)
    {
        std::lock_guard g(m);
        return size_t(std::count(list.begin(), list.end(), c));
    }
};

void OnNotify(HENCODE h, DWORD status, void *user)
{
    auto *c = static_cast<Codes *>(user);
    {
        std::lock_guard g(c->m);
        c->list.push_back(status);
    }
    // As the player does: a lost connection stops its encoder from inside the notice.
    if (status == BASS_ENCODE_NOTIFY_CAST)
        BASS_Encode_Stop(h);
}

TEST_F(Cast, ServerGoneIsReportedOnce)
{
    Codes codes;
    const HENCODE e = CastMp3(&codes);
    ASSERT_NE(e, 0u);
    icecast_.stop();
    EXPECT_TRUE(vctest::waitUntil([&] { return codes.count(BASS_ENCODE_NOTIFY_CAST) > 0; }, 20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(codes.count(BASS_ENCODE_NOTIFY_CAST), 1u);
    EXPECT_EQ(codes.count(BASS_ENCODE_NOTIFY_ENCODER), 0u);
    EXPECT_TRUE(vctest::waitUntil([&] { return codes.count(BASS_ENCODE_NOTIFY_FREE) == 1; }, 20000));
    EXPECT_EQ(BASS_Encode_IsActive(e), BASS_ACTIVE_STOPPED);
    StopFeeding();
}

TEST_F(Cast, StoppedServerIsGivenUpAfterTheCastTimeOut)
{
    // The server process is held: its connection stays open but takes nothing.
    const DWORD before = BASS_GetConfig(BASS_CONFIG_ENCODE_CAST_TIMEOUT);
    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_ENCODE_CAST_TIMEOUT, 1000));
    Codes codes;
    HSTREAM h = StartTone(440);
    HENCODE e = BASS_Encode_Start(h, "lame -r -s 44.1 -b 320 - -", 0x41025, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    ASSERT_TRUE(BASS_Encode_CastInit(e, server_.c_str(), password_.c_str(), "audio/mpeg", "T", nullptr, nullptr, nullptr,
                                     nullptr, 320, 0));
    BASS_Encode_SetNotify(e, &OnNotify, &codes);
    BASS_Encode_SetPaused(e, FALSE);
    const pid_t server = pid_t(icecast_.serverPid());
    ASSERT_GT(server, 0);
    ::kill(server, SIGSTOP);
    // Fed as fast as the encoder takes it, so that the connection's buffers fill.
    feeding_ = true;
    feeder_ = std::thread([this, h] {
        std::vector<float> buf(4410 * 2);
        while (feeding_.load())
            BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
    });
    const bool given = vctest::waitUntil([&] { return codes.count(BASS_ENCODE_NOTIFY_CAST) > 0; }, 90000);
    ::kill(server, SIGCONT);
    StopFeeding();
    BASS_SetConfig(BASS_CONFIG_ENCODE_CAST_TIMEOUT, before);
    EXPECT_TRUE(given);
    EXPECT_EQ(codes.count(BASS_ENCODE_NOTIFY_CAST_TIMEOUT), 1u);
    EXPECT_EQ(codes.count(BASS_ENCODE_NOTIFY_CAST), 1u);
    EXPECT_EQ(codes.count(BASS_ENCODE_NOTIFY_ENCODER), 0u);
    EXPECT_TRUE(vctest::waitUntil([&] { return codes.count(BASS_ENCODE_NOTIFY_FREE) == 1; }, 20000));
}

// The same server with a Shoutcast 1 port and a TLS port.
class CastMore : public Cast
{
protected:
    void Prepare() override
    {
        const QString cert = Path("cert.pem");
        const QString key = Path("key.pem");
        haveTls_ = vctest::runProgram("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                                  key, "-out", cert},
                                      nullptr, 60000)
                   == 0;
        certFile_ = cert;
        vctest::writeFile(Path("both.pem"), vctest::readFile(cert) + vctest::readFile(key));
        icecast_.enableShoutcast();
        if (haveTls_)
            icecast_.enableTls(Path("both.pem"));
    }
    bool haveTls_ = false;
    QString certFile_;
};

TEST_F(CastMore, ShoutcastOneSourceWithTitle)
{
    HSTREAM h = StartTone(1000);
    HENCODE e = BASS_Encode_Start(h, "lame -r -s 44.1 --cbr -b 128 - -", 0x41025, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    const std::string server = "127.0.0.1:" + std::to_string(icecast_.shoutcastPort());
    EXPECT_FALSE(BASS_Encode_CastInit(e, server.c_str(), "wrong", "audio/mpeg", "SC", nullptr, nullptr, nullptr, nullptr, 128, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CAST_DENIED);
    ASSERT_TRUE(BASS_Encode_CastInit(e, server.c_str(), password_.c_str(), "audio/mpeg", "SC", "http://example.org", "Test",
                                     nullptr, "icy-irc:\r\n", 128, BASS_ENCODE_CAST_PUBLIC))
        << BASS_ErrorGetCode();
    BASS_Encode_SetPaused(e, FALSE);
    Feed(h);
    ASSERT_TRUE(vctest::waitUntil([&] { return Status().contains("/sc\""); }, 10000)) << Status().toStdString();
    const QString url = QString::fromLatin1(icecast_.url("/sc"));
    EXPECT_EQ(enctest::ProbeFile(url).codec, "mp3");
    const std::vector<float> pcm = enctest::DecodeUrl(url, 3, 44100, Path("sc.f32"));
    enctest::ExpectTone(pcm, 44100, 1000);
    // Shoutcast titles are the caller's bytes; this server reads them as Latin-1.
    ASSERT_TRUE(BASS_Encode_CastSetTitle(e, "Shout \xE9", nullptr)) << BASS_ErrorGetCode();
    EXPECT_TRUE(vctest::waitUntil([&] { return Unescape(Status()).contains(QString::fromUtf8("\"title\":\"Shout \xC3\xA9\"")); }, 10000))
        << Status().toStdString();
    StopFeeding();
    EXPECT_TRUE(BASS_Encode_StopEx(e, TRUE));
}

TEST_F(CastMore, TlsSourceChecksTheServersCertificate)
{
    if (!haveTls_)
        GTEST_SKIP() << "openssl could not make a certificate";
    HSTREAM h = StartTone(1000);
    HENCODE e = BASS_Encode_Start(h, "lame -r -s 44.1 --cbr -b 128 - -", 0x41025, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    const std::string server = "127.0.0.1:" + std::to_string(icecast_.tlsPort()) + "/tls";
    // A certificate nobody vouches for is refused.
    qunsetenv("SSL_CERT_FILE");
    EXPECT_FALSE(BASS_Encode_CastInit(e, server.c_str(), password_.c_str(), "audio/mpeg", "TLS", nullptr, nullptr, nullptr,
                                      nullptr, 128, BASS_ENCODE_CAST_SSL));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_SERVER_CERT);
    qputenv("SSL_CERT_FILE", certFile_.toLocal8Bit());
    const bool ok = BASS_Encode_CastInit(e, server.c_str(), password_.c_str(), "audio/mpeg", "TLS", nullptr, nullptr, nullptr,
                                         nullptr, 128, BASS_ENCODE_CAST_SSL);
    const int err = BASS_ErrorGetCode();
    qunsetenv("SSL_CERT_FILE");
    ASSERT_TRUE(ok) << err;
    BASS_Encode_SetPaused(e, FALSE);
    Feed(h);
    ASSERT_TRUE(vctest::waitUntil([&] { return Status().contains("/tls\""); }, 10000)) << Status().toStdString();
    EXPECT_EQ(enctest::ProbeFile(QString::fromLatin1(icecast_.url("/tls"))).codec, "mp3");
    // Our own client carries it (libshout can hold neither the protocol floor nor the
    // host-name check), and its titles and statistics go over TLS too.
    EXPECT_EQ(SourceAgent("/tls"), "Vellacast");
    qputenv("SSL_CERT_FILE", certFile_.toLocal8Bit());
    EXPECT_TRUE(BASS_Encode_CastSetTitle(e, "over tls", nullptr)) << BASS_ErrorGetCode();
    EXPECT_NE(BASS_Encode_CastGetStats(e, BASS_ENCODE_STATS_ICE, nullptr), nullptr) << BASS_ErrorGetCode();
    qunsetenv("SSL_CERT_FILE");
    EXPECT_TRUE(vctest::waitUntil([&] { return Status().contains("\"title\":\"over tls\""); }, 10000)) << Status().toStdString();
    StopFeeding();
    EXPECT_TRUE(BASS_Encode_StopEx(e, TRUE));
}

// A small HTTP proxy that takes CONNECT with Basic credentials and relays bytes both
// ways; it counts the tunnels it made. It can spoil the next tunnels the way a faulty
// server does: some bytes (or none) to the client, then a close, before any answer.
class ConnectProxy
{
public:
    explicit ConnectProxy(std::string credentials) : creds_(std::move(credentials))
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~ConnectProxy()
    {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
        for (auto &t : relays_)
            t.join();
    }
    int port() const { return port_; }
    int tunnels() const { return tunnels_.load(); }
    // Set while no tunnel is being made.
    void SpoilNext(int count, const std::string &stray)
    {
        std::lock_guard lock(spoilMutex_);
        spoilFrom_ = tunnels_.load();
        spoilCount_ = count;
        stray_ = stray;
    }

private:
    void Run()
    {
        while (!stop_) {
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0)
                break;
            relays_.emplace_back([this, c] { Relay(c); });
        }
    }
    void Relay(int c)
    {
        std::string head;
        char ch;
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(c, &ch, 1, 0) == 1)
            head.push_back(ch);
        const std::string want = "Proxy-Authorization: Basic " + QByteArray::fromStdString(creds_).toBase64().toStdString();
        int port = 0;
        char host[64] = {};
        if (head.find(want) == std::string::npos || std::sscanf(head.c_str(), "CONNECT %63[^:]:%d", host, &port) != 2) {
            const char no[] = "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n";
            ::send(c, no, sizeof no - 1, MSG_NOSIGNAL);
            ::close(c);
            return;
        }
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, host, &a.sin_addr);
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(s);
            ::close(c);
            return;
        }
        const int tunnel = tunnels_++;
        const char ok[] = "HTTP/1.0 200 Connection established\r\n\r\n";
        ::send(c, ok, sizeof ok - 1, MSG_NOSIGNAL);
        {
            std::lock_guard lock(spoilMutex_);
            if (tunnel >= spoilFrom_ && tunnel < spoilFrom_ + spoilCount_) {
                ::send(c, stray_.data(), stray_.size(), MSG_NOSIGNAL);
                ::close(s);
                ::close(c);
                return;
            }
        }
        pollfd p[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
        char buf[16384];
        while (!stop_ && ::poll(p, 2, 200) >= 0) {
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
                done = n <= 0 || ::send(p[1 - i].fd, buf, size_t(n), MSG_NOSIGNAL) != n;
            }
            if (done)
                break;
        }
        ::close(s);
        ::close(c);
    }

    std::string creds_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> tunnels_{0};
    std::mutex spoilMutex_;
    int spoilFrom_ = 0;
    int spoilCount_ = 0;
    std::string stray_;
    std::thread thread_;
    std::vector<std::thread> relays_;
};

TEST_F(Cast, CastProxyCarriesTheSourceAndItsRequests)
{
    ConnectProxy proxy("pu:pp");
    const std::string good = "pu:pp@127.0.0.1:" + std::to_string(proxy.port());
    const std::string bad = "pu:wrong@127.0.0.1:" + std::to_string(proxy.port());
    HSTREAM h = StartTone(440);
    HENCODE e = BASS_Encode_Start(h, "lame -r -s 44.1 -b 128 - -", 0x41025, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    ASSERT_TRUE(BASS_SetConfigPtr(BASS_CONFIG_ENCODE_CAST_PROXY, bad.c_str()));
    EXPECT_FALSE(BASS_Encode_CastInit(e, server_.c_str(), password_.c_str(), "audio/mpeg", "P", nullptr, nullptr, nullptr,
                                      nullptr, 128, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CAST_DENIED);
    ASSERT_TRUE(BASS_SetConfigPtr(BASS_CONFIG_ENCODE_CAST_PROXY, good.c_str()));
    const bool ok = BASS_Encode_CastInit(e, server_.c_str(), password_.c_str(), "audio/mpeg", "P", nullptr, nullptr, nullptr,
                                         nullptr, 128, 0);
    EXPECT_TRUE(ok) << BASS_ErrorGetCode();
    BASS_Encode_SetPaused(e, FALSE);
    Feed(h);
    EXPECT_TRUE(vctest::waitUntil([&] { return Listed(); }, 10000));
    EXPECT_TRUE(BASS_Encode_CastSetTitle(e, "via proxy", nullptr));
    EXPECT_EQ(proxy.tunnels(), 2);   // the source and the title request
    BASS_SetConfigPtr(BASS_CONFIG_ENCODE_CAST_PROXY, nullptr);
    StopFeeding();
    BASS_Encode_Stop(e);
}

// A TLS server may spoil an admin connection before it answers (icecast's TLS port
// sends an answered connection's close notice after closing its socket, so the notice
// can reach the next connection it accepts ahead of the handshake). Those requests are
// idempotent and are tried again, a bounded number of times; a refused certificate is not.
TEST_F(CastMore, TlsAdminRequestsSurviveConnectionsSpoiltBeforeTheAnswer)
{
    if (!haveTls_)
        GTEST_SKIP() << "openssl could not make a certificate";
    ConnectProxy proxy("pu:pp");
    const std::string via = "pu:pp@127.0.0.1:" + std::to_string(proxy.port());
    HSTREAM h = StartTone(1000);
    HENCODE e = BASS_Encode_Start(h, "lame -r -s 44.1 --cbr -b 128 - -", 0x41025, nullptr, nullptr);
    ASSERT_NE(e, 0u);
    const std::string server = "127.0.0.1:" + std::to_string(icecast_.tlsPort()) + "/tls";
    qputenv("SSL_CERT_FILE", certFile_.toLocal8Bit());
    ASSERT_TRUE(BASS_SetConfigPtr(BASS_CONFIG_ENCODE_CAST_PROXY, via.c_str()));
    const bool ok = BASS_Encode_CastInit(e, server.c_str(), password_.c_str(), "audio/mpeg", "TLS", nullptr, nullptr, nullptr,
                                         nullptr, 128, BASS_ENCODE_CAST_SSL);
    ASSERT_TRUE(ok) << BASS_ErrorGetCode();
    BASS_Encode_SetPaused(e, FALSE);
    Feed(h);
    ASSERT_TRUE(vctest::waitUntil([&] { return Status().contains("/tls\""); }, 10000)) << Status().toStdString();

    // A TLS 1.3 record as a stray close notice arrives: outer type application data.
    const std::string strayRecord = std::string("\x17\x03\x03\x00\x13", 5) + std::string(19, '\x5a');
    struct Case
    {
        const char *what;
        std::string stray;
        int spoilt;
        bool trusted;
        bool answered;
        int tunnels; // the request's connections
    };
    const Case cases[] = {
        {"dropped every time: given up after three", "", 100, true, false, 3},
        {"certificate refused: not tried again", "", 0, false, false, 1},
        {"stray record ahead of the handshake", strayRecord, 1, true, true, 2},
        {"closed before the answer", "", 1, true, true, 2},
        {"closed twice before the answer", "", 2, true, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.trusted)
            qunsetenv("SSL_CERT_FILE");
        proxy.SpoilNext(c.spoilt, c.stray);
        const int before = proxy.tunnels();
        const char *stats = BASS_Encode_CastGetStats(e, BASS_ENCODE_STATS_ICE, nullptr);
        const int err = BASS_ErrorGetCode();
        qputenv("SSL_CERT_FILE", certFile_.toLocal8Bit());
        EXPECT_EQ(stats != nullptr, c.answered) << err;
        if (!c.answered) {
            EXPECT_EQ(err, BASS_ERROR_FILEOPEN);
        }
        EXPECT_EQ(proxy.tunnels() - before, c.tunnels);
    }
    // A title too, and the cast went on through all of it.
    proxy.SpoilNext(1, strayRecord);
    EXPECT_TRUE(BASS_Encode_CastSetTitle(e, "after a spoilt connection", nullptr)) << BASS_ErrorGetCode();
    EXPECT_TRUE(vctest::waitUntil([&] { return Status().contains("\"title\":\"after a spoilt connection\""); }, 10000))
        << Status().toStdString();
    BASS_SetConfigPtr(BASS_CONFIG_ENCODE_CAST_PROXY, nullptr);

    // Straight to the server, request after request: its own stray notices land often.
    for (int i = 0; i < 10; ++i) {
        const std::string title = "tls " + std::to_string(i);
        EXPECT_TRUE(BASS_Encode_CastSetTitle(e, title.c_str(), nullptr)) << i << ": " << BASS_ErrorGetCode();
        EXPECT_NE(BASS_Encode_CastGetStats(e, BASS_ENCODE_STATS_ICE, nullptr), nullptr) << i << ": " << BASS_ErrorGetCode();
    }
    qunsetenv("SSL_CERT_FILE");
    StopFeeding();
    EXPECT_TRUE(BASS_Encode_StopEx(e, TRUE));
}

} // namespace
