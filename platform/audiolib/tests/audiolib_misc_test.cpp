// URL streams against a local server, tempo, effects, levels and spectra,
// devices of a machine without sound hardware, and the error numbers.
#include "audiolib_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace altest;

namespace {

// A one-connection Icecast-like server on 127.0.0.1: sends the body with
// ICY metadata every `metaint` bytes, then either closes or stalls.
class IcyServer
{
public:
    // The socket is bound with port 0, so the system picks a free port; getsockname() reads it
    // back before the thread starts. Url() is therefore valid as soon as the constructor returns,
    // and listen() lets a client connect before Serve() reaches accept().
    IcyServer(QByteArray body, int metaint, bool stallAfter, QByteArray title)
        : m_body(std::move(body)), m_metaint(metaint), m_stall(stallAfter), m_title(std::move(title))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~IcyServer()
    {
        // The flag goes first so that the send loop and the stall loop see it. Shutting down the
        // listening socket wakes an accept() that no client ever answered, and the join must come
        // before the members go, because Serve() reads m_body and m_title.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        if (m_thread.joinable())
            m_thread.join();
    }
    QByteArray Url() const { return "http://127.0.0.1:" + QByteArray::number(m_port) + "/live"; }

private:
    void Serve()
    {
        int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        char req[4096];
        ::recv(c, req, sizeof req, 0);
        QByteArray head = "ICY 200 OK\r\nicy-name: Test FM\r\ncontent-type: audio/mpeg\r\nicy-metaint: " +
                          QByteArray::number(m_metaint) + "\r\n\r\n";
        Send(c, head);
        int since = 0;
        int block = 0;
        for (int i = 0; i < m_body.size() && !m_stop;) {
            // A chunk never crosses a metadata boundary: with a metaint of 8192 the body goes out
            // as two chunks of 4096, then a metadata block. The last chunk is what remains of the
            // body.
            const int n = std::min<int>(m_metaint - since, std::min<int>(4096, int(m_body.size()) - i));
            Send(c, m_body.mid(i, n));
            i += n;
            since += n;
            if (since == m_metaint) {
                since = 0;
                // a new title with every block
                QByteArray meta = "StreamTitle='" + m_title + " " + QByteArray::number(++block) + "';";
                // ICY metadata is preceded by one byte counting units of 16 bytes, so the text is
                // padded with zeros to a multiple of 16. "StreamTitle='Artist - Song 1';" is 30
                // bytes, padded to 32, and its length byte is 2.
                while (meta.size() % 16)
                    meta.append('\0');
                Send(c, QByteArray(1, char(meta.size() / 16)) + meta);
            }
        }
        // Keeps the connection open but silent, so the client sees neither data nor an end until
        // the destructor sets m_stop.
        while (m_stall && !m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(c);
    }
    // MSG_NOSIGNAL keeps a client that has hung up from ending the test process with SIGPIPE.
    // Empty data goes out as a single zero byte, which in ICY framing is a metadata block of
    // length 0.
    void Send(int c, const QByteArray &d)
    {
        if (d.isEmpty()) {
            char z = 0;
            ::send(c, &z, 1, MSG_NOSIGNAL);
            return;
        }
        ::send(c, d.constData(), size_t(d.size()), MSG_NOSIGNAL);
    }
    QByteArray m_body;
    int m_metaint;
    bool m_stall;
    QByteArray m_title;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class Network : public AudioTest
{
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed
    // encode shows as a test failure and whatever readFile gives. Call it once per test: ffmpeg is
    // not told to overwrite, so a second call would find radio.mp3 in place and fail.
    QByteArray Mp3(int seconds)
    {
        const QString p = Path("radio.mp3");
        EXPECT_TRUE(Ffmpeg({"-f", "lavfi", "-i", QString("sine=f=440:d=%1").arg(seconds), "-c:a", "libmp3lame", "-b:a", "64k", p}));
        return vctest::readFile(p);
    }
};

} // namespace

TEST_F(Network, IcecastStreamDecodesWithTagsMetaSyncAndFilePositions)
{
    IcyServer server(Mp3(20), 8192, false, "Artist - Song");
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 1000); // the server waits while the buffer is full
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
    // Atomic, since a sync callback may run on another thread than the test's.
    std::atomic<int> metas{0};
    HSTREAM h = Own(BASS_StreamCreateURL(server.Url().constData(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr));
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    BASS_ChannelSetSync(h, BASS_SYNC_META, 0, [](HSYNC, DWORD, DWORD, void *u) { ++*static_cast<std::atomic<int> *>(u); }, &metas);
    const char *icy = BASS_ChannelGetTags(h, BASS_TAG_ICY);
    ASSERT_NE(icy, nullptr);
    bool named = false;
    // Tags are strings laid end to end, each closed by a zero byte, with an empty string after the
    // last. Stepping by strlen + 1 lands on the next one.
    for (const char *t = icy; *t; t += strlen(t) + 1)
        named |= QByteArray(t).startsWith("icy-name: Test FM");
    EXPECT_TRUE(named);
    EXPECT_EQ(BASS_ChannelGetTags(h, BASS_TAG_HTTP), nullptr); // a Shoutcast v1 answer has ICY headers only
    EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_START), 0u);
    const std::vector<float> got = ReadAll(h);
    // The fixture does not reset this setting, which is library-wide. It is raised again only
    // after the read, which needs the small buffer.
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 5000);
    EXPECT_GT(got.size(), size_t(44100 * 19)); // mono, 20 s (the decoder's priming aside)
    const char *meta = BASS_ChannelGetTags(h, BASS_TAG_META);
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(QByteArray(meta).startsWith("StreamTitle='Artist - Song ")) << meta;
    // The sync was set without BASS_SYNC_MIXTIME, so its calls may still be queued; they are
    // delivered before the count is checked. The count is a lower bound because metadata that came
    // in before the sync was set need not be counted.
    vc::audiolib::DeliverSyncs();
    EXPECT_GE(metas.load(), 1);
    // 20 s at 64 kbit/s is about 160000 bytes, so 20000 is a loose floor that still proves the
    // download position moved well past the headers.
    EXPECT_GT(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD), 20000u);
}

TEST_F(Network, StalledServerHonoursTheReadTimeOut)
{
    IcyServer server(Mp3(2), 8192, true, "x");
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
    BASS_SetConfig(BASS_CONFIG_NET_READTIMEOUT, 400);
    HSTREAM h = Own(BASS_StreamCreateURL(server.Url().constData(), 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, nullptr, nullptr));
    // Put back before the first read, so the test relies on the stream having taken its time-out
    // when it was created. With no time-out in force, ReadAll would wait on a server that never
    // closes.
    BASS_SetConfig(BASS_CONFIG_NET_READTIMEOUT, 0);
    ASSERT_NE(h, 0u);
    // reading runs through the data, then ends once the server stayed silent past the time-out
    const std::vector<float> got = ReadAll(h);
    // The body holds 2 s at 44100 Hz; more than one second must come out, so the time-out may not
    // throw away data that had already arrived.
    EXPECT_GT(got.size(), size_t(44100));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
}

TEST_F(Network, OnlyNetworkProtocolsAndClearErrors)
{
    struct Case
    {
        const char *url;
        int code;
    };
    const Case cases[] = {
        {"file:///etc/passwd", BASS_ERROR_PROTOCOL},
        {"ftp://127.0.0.1/x.mp3", BASS_ERROR_PROTOCOL},
        {"http://127.0.0.1:1/nothing", BASS_ERROR_FILEOPEN},
    };
    // The error code is read straight after the failing call, before another library call can
    // replace it. The first two addresses are refused for their protocol; the third has an
    // accepted protocol but is expected to find nobody listening, which gives the file-open error.
    for (const Case &c : cases) {
        EXPECT_EQ(BASS_StreamCreateURL(c.url, 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u) << c.url;
        EXPECT_EQ(BASS_ErrorGetCode(), c.code) << c.url;
    }
}

TEST_F(Network, ChainedOggTellsItsNextSongAndTags)
{
    // two Ogg Vorbis songs one after the other, as an Icecast Ogg mount sends them
    const QString a = Path("a.ogg"), b = Path("b.ogg"), both = Path("both.ogg");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=2", "-c:a", "libvorbis", "-metadata", "title=First", a}));
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=f=660:d=2", "-c:a", "libvorbis", "-metadata", "title=Second", b}));
    // Ogg allows complete streams to follow each other in one file, so joining the bytes is enough
    // to make a valid chain.
    vctest::writeFile(both, vctest::readFile(a) + vctest::readFile(b));
    HSTREAM h = Own(OpenFile(both, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT));
    ASSERT_NE(h, 0u);
    std::atomic<int> changes{0};
    BASS_ChannelSetSync(h, BASS_SYNC_OGG_CHANGE, 0, [](HSYNC, DWORD, DWORD, void *u) { ++*static_cast<std::atomic<int> *>(u); }, &changes);
    // Looks through the current tag list on each call, so the same lambda reads the first title
    // before the data is read and the second after. Vorbis comment names ignore case, so the
    // comparison is done on a lower-case copy, while the value is cut from the original after the
    // 6 characters of "title=". No tags, or no title, gives an empty array.
    auto title = [&] {
        for (const char *t = BASS_ChannelGetTags(h, BASS_TAG_OGG); t && *t; t += strlen(t) + 1)
            if (QByteArray(t).toLower().startsWith("title="))
                return QByteArray(t).mid(6);
        return QByteArray();
    };
    EXPECT_EQ(title(), "First");
    // Reading to the end carries the decoder over the join, which is what raises the change sync
    // and swaps the tags.
    ReadAll(h);
    vc::audiolib::DeliverSyncs();
    EXPECT_GE(changes.load(), 1);
    EXPECT_EQ(title(), "Second");
}

class Processing : public AudioTest
{
};

// Threads that first use the no-sound device at once start it once: a second start would
// replace its running clock thread, which ends the process.
TEST_F(Processing, NoSoundDeviceStartedByManyThreadsAtOnce)
{
    for (int round = 0; round < 20; ++round) {
        // Each round starts from a running device, so that the free below succeeds and the eight
        // threads meet a device that is not started. Without this the race would be tried in the
        // first round alone.
        BASS_SetDevice(0);
        ASSERT_TRUE(BASS_Free());
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                ++ready;
                // A spinning barrier: no thread goes on until all eight have counted themselves
                // in, so their calls to BASS_SetDevice fall as close together as possible. The
                // counter is made anew each round, as it must start at 0.
                while (ready.load() < 8) {
                }
                BASS_SetDevice(0);
            });
        for (std::thread &t : threads)
            t.join();
        // The device choice belongs to the calling thread, so the main thread makes its own before
        // asking for it.
        BASS_SetDevice(0);
        EXPECT_EQ(BASS_GetDevice(), 0u);
    }
    ASSERT_TRUE(BASS_Free());
    EXPECT_FALSE(BASS_Free()); // started once, freed once
    // Starts the device again, so that the fixture's teardown and later tests do not find it
    // freed.
    BASS_SetDevice(0);
}


TEST_F(Processing, TempoChangesSpeedNotPitchAndCountsInSourceTime)
{
    const QString p = Path("tone.wav");
    ASSERT_TRUE(WriteWav(p, Sine(44100 * 4, 1, 440, 44100), 1, 44100));
    HSTREAM src = OpenFile(p, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    // BASS_FX_FREESOURCE hands src to the tempo stream, so only t is registered for freeing.
    HSTREAM t = Own(BASS_FX_TempoCreate(src, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE));
    ASSERT_NE(t, 0u);
    EXPECT_EQ(BASS_FX_TempoGetSource(t), src);
    // The tempo is a change in percent: 100 means twice the speed, so 4 s of source make 2 s of
    // output.
    ASSERT_TRUE(BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 100.0f));
    EXPECT_EQ(BASS_ChannelGetLength(t, BASS_POS_BYTE), 44100u * 4 * 4); // the source's length
    std::vector<float> out = ReadFrames(t, 44100, 1); // one second of output ...
    const QWORD pos = BASS_ChannelGetPosition(t, BASS_POS_BYTE | BASS_POS_DECODE);
    EXPECT_NEAR(double(pos) / 4, 88200.0, 4000.0); // ... is two seconds of the source
    int crossings = 0;
    // A sine crosses zero twice per period, hence the division by 2 below. The first 4410 samples
    // are left out as the start-up of the tempo processing; the remaining 0.9 s of a 440 Hz tone
    // should hold about 792 crossings. Had the pitch risen with the speed, the result would be
    // near 880 Hz.
    for (size_t i = 4410; i + 1 < out.size(); ++i)
        crossings += (out[i] < 0) != (out[i + 1] < 0);
    EXPECT_NEAR(crossings / (double(out.size() - 4410) / 44100.0) / 2, 440.0, 10.0); // pitch kept
    const std::vector<float> rest = ReadAll(t);
    // Both reads together are the whole output: 4 s at double speed is 2 s, or 88200 samples.
    EXPECT_NEAR(double(out.size() + rest.size()), 88200.0, 4000.0);
}

TEST_F(Processing, FiltersEqualizerAndCompressorShapeTheSound)
{
    // Sends a sine through one effect and returns the RMS level that comes out. Half of the
    // one-second signal is read first so that filter and compressor transients are gone, then 0.2
    // s is measured, well inside the 0.5 s left. The type behind params must match fxType, since
    // it is passed as an untyped pointer.
    auto rmsThrough = [&](double freq, DWORD fxType, const void *params, float amp = 0.5f) {
        HSTREAM s = PushOf(Sine(48000, 1, freq, 48000, amp), 48000, 1);
        HFX fx = BASS_ChannelSetFX(s, fxType, 0);
        EXPECT_NE(fx, 0u);
        EXPECT_TRUE(BASS_FXSetParameters(fx, params));
        ReadFrames(s, 24000, 1); // settle
        float lv = 0;
        BASS_ChannelGetLevelEx(s, &lv, 0.2f, BASS_LEVEL_MONO | BASS_LEVEL_RMS);
        BASS_StreamFree(s);
        return lv;
    };
    // The RMS of a sine is its amplitude over the square root of 2, here about 0.354. A tenth of
    // that is 20 dB down.
    const float plain = 0.5f / std::sqrt(2.0f);
    BASS_BFX_BQF lp{BASS_BFX_BQF_LOWPASS, 500, 0, 2.0f, 0, 0, BASS_BFX_CHANALL};
    EXPECT_LT(rmsThrough(5000, BASS_FX_BFX_BQF, &lp), plain / 10); // > 20 dB down
    EXPECT_NEAR(rmsThrough(100, BASS_FX_BFX_BQF, &lp), plain, plain * 0.05);
    BASS_BFX_BQF hp{BASS_BFX_BQF_HIGHPASS, 2000, 0, 2.0f, 0, 0, BASS_BFX_CHANALL};
    EXPECT_LT(rmsThrough(100, BASS_FX_BFX_BQF, &hp), plain / 10);
    // A gain of 6 dB at the centre frequency multiplies by 10^(6/20), about 1.995, so the expected
    // level is close to 0.705.
    BASS_BFX_PEAKEQ eq{0, 1.0f, 0, 1000, 6.0f, BASS_BFX_CHANALL};
    EXPECT_NEAR(rmsThrough(1000, BASS_FX_BFX_PEAKEQ, &eq), plain * std::pow(10.0f, 6.0f / 20), plain * 0.05);
    // The threshold is -20 dB and the ratio 4. A peak of 0.9 is about -0.9 dB, or 19.1 dB over the
    // threshold; a ratio of 4 leaves about 4.8 dB of that, a cut of some 14 dB. The check asks for
    // half the level, about 6 dB, which leaves room for how the compressor measures its input.
    BASS_BFX_COMPRESSOR2 comp{0, -20, 4, 1, 100, BASS_BFX_CHANALL};
    EXPECT_LT(rmsThrough(1000, BASS_FX_BFX_COMPRESSOR2, &comp, 0.9f), 0.9f / std::sqrt(2.0f) * 0.5f);
    // a type not offered
    HSTREAM s = Own(PushOf({0.0f}, 8000, 1));
    EXPECT_EQ(BASS_ChannelSetFX(s, 0x10005, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST_F(Processing, LevelsAndSpectrum)
{
    // Each measurement below pulls fresh data from this decoding stream, so the signal must be
    // long enough for all of them together; one second is.
    HSTREAM s = Own(PushOf(Sine(44100, 2, 1000, 44100, 0.5f), 44100, 2));
    float lv[2];
    ASSERT_TRUE(BASS_ChannelGetLevelEx(s, lv, 0.03f, BASS_LEVEL_STEREO));
    EXPECT_NEAR(lv[0], 0.5f, 0.01f);
    ASSERT_TRUE(BASS_ChannelGetLevelEx(s, lv, 0.1f, BASS_LEVEL_STEREO | BASS_LEVEL_RMS));
    // The right channel is checked here and the left one above. Their phases differ, but their
    // peak and RMS levels are the same.
    EXPECT_NEAR(lv[1], 0.5f / std::sqrt(2.0f), 0.01f);
    const DWORD packed = BASS_ChannelGetLevel(s);
    // The low word is the left level, with 32768 as full scale, so a peak of 0.5 reads as 16384.
    EXPECT_NEAR(double(packed & 0xffff), 16384.0, 400.0);
    float fft[1024];
    ASSERT_EQ(BASS_ChannelGetData(s, fft, BASS_DATA_FFT2048), 1024u * 4);
    int peak = int(std::max_element(fft, fft + 1024) - fft);
    // A bin is 44100 / 2048, about 21.5 Hz wide, so 1000 Hz falls at 46.4 and rounds to bin 46; a
    // neighbouring bin is accepted too. A transform of 2048 samples gives 1024 values.
    EXPECT_NEAR(peak, int(1000.0 * 2048 / 44100 + 0.5), 1);
    ASSERT_EQ(BASS_ChannelGetData(s, fft, BASS_DATA_FFT512), 256u * 4);
}

class DevicesAndErrors : public AudioTest
{
};

TEST_F(DevicesAndErrors, NoSoundDeviceAlwaysThereAndOthersFailCleanly)
{
    BASS_DEVICEINFO info;
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "No sound");
    // The index is far beyond the devices a machine has, so each of the interfaces below must
    // report the device error and not pick some default.
    EXPECT_FALSE(BASS_GetDeviceInfo(1000, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_Init(1000, 44100, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_SetDevice(1000));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    BASS_WASAPI_DEVICEINFO wi;
    EXPECT_FALSE(BASS_WASAPI_GetDeviceInfo(100000, &wi));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_WASAPI_Init(100000, 48000, 2, 0, 0.1f, 0, [](void *, DWORD, void *) -> DWORD { return 0; }, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_ASIO_Init(100000, 0));
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_RecordGetDeviceInfo(100000, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    // format plug-ins are Windows libraries
    EXPECT_EQ(BASS_PluginLoad("bassflac.dll", 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    // the handle count follows streams
    const DWORD before = BASS_GetConfig(BASS_CONFIG_HANDLES);
    HSTREAM s = BASS_StreamCreate(8000, 1, BASS_STREAM_DECODE, STREAMPROC_PUSH, nullptr);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_HANDLES), before + 1);
    BASS_StreamFree(s);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_HANDLES), before);
}

TEST_F(DevicesAndErrors, ErrorNumbersAndBadHandles)
{
    // the numbers the suite's error texts quote
    static_assert(BASS_ERROR_FILEOPEN == 2 && BASS_ERROR_DRIVER == 3 && BASS_ERROR_HANDLE == 5 &&
                  BASS_ERROR_FORMAT == 6 && BASS_ERROR_SSL == 10 && BASS_ERROR_ALREADY == 14 &&
                  BASS_ERROR_NOTAUDIO == 17 && BASS_ERROR_ILLTYPE == 19 && BASS_ERROR_ILLPARAM == 20 &&
                  BASS_ERROR_DEVICE == 23 && BASS_ERROR_FREQ == 25 && BASS_ERROR_NOTFILE == 27 &&
                  BASS_ERROR_NOTAVAIL == 37 && BASS_ERROR_DX == 39 && BASS_ERROR_TIMEOUT == 40 &&
                  BASS_ERROR_FILEFORM == 41 && BASS_ERROR_SPEAKER == 42 && BASS_ERROR_CODEC == 44 &&
                  BASS_ERROR_BUSY == 46 && BASS_ERROR_PROTOCOL == 48 && BASS_ERROR_DENIED == 49);
    // The flags are added, not or-ed: if two of them shared a bit, the sum would carry and differ
    // from the expected value. It is checked at compile time, so a changed constant stops the
    // build.
    static_assert(BASS_UNICODE + BASS_STREAM_DECODE + BASS_SAMPLE_FLOAT + BASS_SAMPLE_MONO == 0x80200102);
    static_assert((BASS_MIXER_CHAN_PAUSE | BASS_STREAM_AUTOFREE) == 0x60000);
    static_assert((BASS_SYNC_FREE | BASS_SYNC_MIXTIME) == 0x40000008);
    // Stands for a handle that was not created here; each call must fail through its own error
    // value and set the handle error.
    EXPECT_EQ(BASS_ChannelGetData(12345, nullptr, 4), DWORD(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_ChannelSetAttribute(12345, BASS_ATTRIB_VOL, 1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_StreamCreate(0, 2, BASS_STREAM_DECODE, STREAMPROC_PUSH, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FREQ);
    // errors are per thread
    std::thread([] { EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK); }).join();
    // The other thread began with no error and asked for its code; neither may disturb the code
    // this thread got from its last failed call.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FREQ);
}
