// WMA pull streams with real listeners: ffprobe and ffmpeg over plain HTTP and over
// FFmpeg's own MMS-over-HTTP client, the listener limit, a late listener, tags and the
// refusals.
#include "platform/audiolib/audiolib_wma.h"

#include "audiolib_fixture.h"
#include "enc_support.h"

#include <QProcess>

#include <atomic>
#include <thread>

using namespace altest;

namespace {

// Serves a generated tone as a WMA stream and checks it with ffprobe, ffmpeg and curl as
// listeners. Start opens the encoder with its network port, sets a title if one is given, and
// leaves a thread writing 20 ms blocks at the audio's own pace. That thread writes through enc_,
// so StopFeeding has to come before the encoder is closed, in a test as in TearDown. The last test
// works without the fixture and checks the error codes of refused calls.
class WmaStream : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        if (!vctest::haveProgram("ffprobe") || !vctest::haveProgram("curl"))
            GTEST_SKIP() << "ffprobe or curl not installed";
        // No rates for an ordinary format means there is no encoder to test, so the tests are
        // skipped and not failed.
        if (!BASS_WMA_EncodeGetRates(44100, 2, 0))
            GTEST_SKIP() << "FFmpeg has no WMA encoder";
    }
    void TearDown() override
    {
        StopFeeding();
        // enc_ is zero when Start failed to open the encoder or the test closed it itself.
        // Otherwise the close must succeed.
        if (enc_) {
            EXPECT_TRUE(BASS_WMA_EncodeClose(enc_));
        }
        AudioTest::TearDown();
    }
    // A tone written at about real time into a WMA stream served on a free port.
    int Start(DWORD rate, DWORD chans, DWORD clients, const char16_t *title = nullptr)
    {
        const int port = vctest::freePort();
        enc_ = BASS_WMA_EncodeOpenNetwork(rate, chans, BASS_SAMPLE_FLOAT | BASS_WMA_ENCODE_SCRIPT, 64000, DWORD(port),
                                          clients);
        if (!enc_)
            return 0;
        // The title is set before the first block is written, so it is in place for the first
        // listener. When this fails enc_ stays set and TearDown closes it.
        if (title && !BASS_WMA_EncodeSetTag(enc_, u"Title", title, BASS_WMA_TAG_UNICODE))
            return 0;
        tone_ = {1000, rate, chans, 0};
        feeding_ = true;
        feeder_ = std::thread([this] {
            // A fiftieth of the rate is 20 ms of frames: 882 at 44100 Hz, 441 at 22050 and 960 at
            // 48000.
            std::vector<float> buf(size_t(tone_.rate / 50) * tone_.chans);
            auto next = std::chrono::steady_clock::now();
            while (feeding_.load()) {
                enctest::FillSine(buf.data(), DWORD(buf.size() * 4), &tone_);
                // A failed write is only noted here, and the thread goes on. A test can look at
                // the flag once it has joined the thread.
                if (!BASS_WMA_EncodeWrite(enc_, buf.data(), DWORD(buf.size() * 4)))
                    writeFailed_ = true;
                // The deadline moves on from the previous deadline and not from the present time,
                // so the time spent writing does not add up to drift. After a delay sleep_until
                // returns at once until the feeder has caught up.
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
            }
        });
        return port;
    }
    // Can be called more than once: after the first join the thread is no longer joinable, so
    // TearDown may follow a test that already stopped it.
    void StopFeeding()
    {
        feeding_ = false;
        if (feeder_.joinable())
            feeder_.join();
    }

    enctest::ToneState tone_;
    HWMENCODE enc_ = 0;
    std::atomic<bool> feeding_{false};
    std::atomic<bool> writeFailed_{false};
    std::thread feeder_;
};

QString Url(int port) { return QString("http://127.0.0.1:%1/").arg(port); }

// The status line curl sees at the address (the body is left unread).
QString StatusOf(const QString &url)
{
    QByteArray out;
    // An accepted stream would run on for ever, so curl is cut off after three seconds. It still
    // prints the status it received, which is why its exit code is ignored.
    vctest::runProgram("curl", {"-s", "-m", "3", "-o", "/dev/null", "-w", "%{http_code}", url}, &out, 10000);
    return QString::fromUtf8(out).trimmed();
}

TEST_F(WmaStream, FfprobeReadsTheFormatAsked)
{
    struct Case
    {
        DWORD rate, chans;
    };
    for (const Case c : {Case{44100, 2}, Case{22050, 1}, Case{48000, 2}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.chans << " channels");
        const int port = Start(c.rate, c.chans, 1);
        ASSERT_GT(port, 0) << BASS_ErrorGetCode();
        const enctest::Probe p = enctest::ProbeFile(Url(port));
        EXPECT_EQ(p.format, "asf");
        EXPECT_EQ(p.codec, "wmav2");
        EXPECT_EQ(p.rate, int(c.rate));
        EXPECT_EQ(p.channels, int(c.chans));
        StopFeeding();
        // Checked after the thread is joined, so it covers the writes made for this format.
        EXPECT_FALSE(writeFailed_.load());
        EXPECT_TRUE(BASS_WMA_EncodeClose(enc_));
        // Zeroed so that TearDown does not close the handle a second time, which would fail its
        // check.
        enc_ = 0;
    }
}

TEST_F(WmaStream, TheTitleGoesIntoTheHeaderAndACaptionToLaterListeners)
{
    const int port = Start(44100, 2, 5, u"Morning Show \u00e9");
    ASSERT_GT(port, 0) << BASS_ErrorGetCode();
    // Every call starts a new ffprobe and so a new listener, which sees the header as it stands at
    // that moment. The output options leave the bare value without its key.
    const auto title = [&] {
        QByteArray out;
        vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1:nk=1",
                                       Url(port)},
                           &out, 30000);
        return QString::fromUtf8(out).trimmed();
    };
    EXPECT_EQ(title(), QString::fromUtf16(u"Morning Show \u00e9"));
    // Mid-stream a caption reaches the listeners that come from then on, who still decode.
    EXPECT_TRUE(BASS_WMA_EncodeSetTag(enc_, "CAPTION", "Next Track", BASS_WMA_TAG_UTF8));
    // For listeners who come now the caption has taken the place of the title set at the start.
    EXPECT_EQ(title(), QStringLiteral("Next Track"));
    EXPECT_EQ(enctest::ProbeFile(Url(port)).codec, "wmav2");
    enctest::ExpectTone(enctest::DecodeUrl(Url(port), 2, 44100, Path("after.f32")), 44100, 1000);
    EXPECT_FALSE(BASS_WMA_EncodeSetTag(enc_, "NoSuchTag", "x", BASS_WMA_TAG_UTF8));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
}

TEST_F(WmaStream, ListenersPastTheLimitAreRefused)
{
    const int port = Start(44100, 2, 1);
    ASSERT_GT(port, 0) << BASS_ErrorGetCode();
    QProcess first;
    first.start("curl", {"-s", "-m", "8", "-o", Path("first.wma"), Url(port)});
    // The second request must wait until the first listener is counted, or it could take the only
    // place itself.
    ASSERT_TRUE(vctest::waitUntil([&] { return BASS_WMA_EncodeGetClients(enc_) == 1; }, 10000));
    EXPECT_EQ(StatusOf(Url(port)), "503");
    // The refused request did not change the count.
    EXPECT_EQ(BASS_WMA_EncodeGetClients(enc_), 1u);
    first.kill();
    first.waitForFinished();
    // Its place is free again once it has gone.
    ASSERT_TRUE(vctest::waitUntil([&] { return BASS_WMA_EncodeGetClients(enc_) == 0; }, 10000));
    // With a limit of one, this probe gets in only because the first listener's place was given
    // back.
    EXPECT_EQ(enctest::ProbeFile(Url(port)).codec, "wmav2");
}

TEST_F(WmaStream, ALateListenerGetsTheHeaderFirstAndHearsTheTone)
{
    const int port = Start(44100, 2, 2);
    ASSERT_GT(port, 0) << BASS_ErrorGetCode();
    // Well past the burst a new listener is given, so it starts in the middle.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    // curl is stopped by its two-second limit, so its result is ignored and only the bytes it
    // wrote are kept.
    const QByteArray head = [&] {
        QByteArray out;
        vctest::runProgram("curl", {"-s", "-m", "2", Url(port)}, &out, 10000);
        return out;
    }();
    // The ASF header object's id comes first.
    ASSERT_GE(head.size(), 16);
    // Four bytes of the sixteen-byte id are compared. Finding them at the very start shows that a
    // listener joining mid-stream does not begin with audio packets.
    EXPECT_EQ(head.left(4).toHex(), QByteArray("3026b275"));
    enctest::ExpectTone(enctest::DecodeUrl(Url(port), 3, 44100, Path("late.f32")), 44100, 1000);
}

TEST_F(WmaStream, AnMmsOverHttpPlayerIsServedTheChunks)
{
    // The player's first request asks for the header only and is no listener: with a
    // limit of one its second request, which starts the stream, still gets in.
    const int port = Start(44100, 2, 1);
    ASSERT_GT(port, 0) << BASS_ErrorGetCode();
    // The mmsh scheme makes FFmpeg use its MMS-over-HTTP client against the same port that serves
    // plain HTTP.
    const QString mmsh = QString("mmsh://127.0.0.1:%1/").arg(port);
    const enctest::Probe p = enctest::ProbeFile(mmsh);
    EXPECT_EQ(p.codec, "wmav2");
    EXPECT_EQ(p.rate, 44100);
    EXPECT_EQ(p.channels, 2);
    // The probe's place has to be free before ffmpeg connects, since the limit is one listener.
    ASSERT_TRUE(vctest::waitUntil([&] { return BASS_WMA_EncodeGetClients(enc_) == 0; }, 10000));
    enctest::ExpectTone(enctest::DecodeUrl(mmsh, 3, 44100, Path("mmsh.f32")), 44100, 1000);
}

TEST(WmaRefusals, BadArgumentsPublishingAndABusyPort)
{
    if (!BASS_WMA_EncodeGetRates(44100, 2, 0))
        GTEST_SKIP() << "FFmpeg has no WMA encoder";
    const int port = vctest::freePort();
    struct Case
    {
        DWORD rate, chans, bitrate, port, clients;
        int error;
    };
    // Each case departs in a single value from arguments that are otherwise accepted: 0 and 51
    // clients, a port above 65535, three channels, and a rate of 96000.
    for (const Case c : {Case{44100, 2, 64000, DWORD(port), 0, BASS_ERROR_ILLPARAM},
                         Case{44100, 2, 64000, DWORD(port), 51, BASS_ERROR_ILLPARAM},
                         Case{44100, 2, 64000, 70000, 5, BASS_ERROR_ILLPARAM},
                         Case{44100, 3, 64000, DWORD(port), 5, BASS_ERROR_FORMAT},
                         Case{96000, 2, 64000, DWORD(port), 5, BASS_ERROR_FORMAT}}) {
        SCOPED_TRACE(testing::Message() << c.rate << "/" << c.chans << "/" << c.port << "/" << c.clients);
        EXPECT_EQ(BASS_WMA_EncodeOpenNetwork(c.rate, c.chans, BASS_SAMPLE_FLOAT, c.bitrate, c.port, c.clients), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
    }
    EXPECT_EQ(BASS_WMA_EncodeOpenPublish(44100, 2, BASS_SAMPLE_FLOAT, 64000, "host/point", "u", "p"), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    // This opens the port named in most of the refused calls, so it also shows that they did not
    // keep it.
    const HWMENCODE first = BASS_WMA_EncodeOpenNetwork(44100, 2, 0, 64000, DWORD(port), 5);
    ASSERT_NE(first, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_WMA_EncodeOpenNetwork(44100, 2, 0, 64000, DWORD(port), 5), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_BUSY);
    EXPECT_TRUE(BASS_WMA_EncodeClose(first));
    // Closing the same handle again must report that it is no longer valid.
    EXPECT_FALSE(BASS_WMA_EncodeClose(first));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // For a dead handle the count is DWORD(-1), which cannot be mistaken for a stream with no
    // listeners.
    EXPECT_EQ(BASS_WMA_EncodeGetClients(first), DWORD(-1));
}

} // namespace
