// Casting to a Shoutcast 2 server: the test's own receiver (testsupport/uvoxreceiver.h)
// stands in for one.
#include "platform/audiolib/audiolib_encode.h"

#include "audiolib_fixture.h"
#include "enc_support.h"
#include "testsupport/uvoxreceiver.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace altest;
using vctest::Frame;
using vctest::Receiver;

namespace {

// Casts an MP3 encoder to a local Shoutcast 2 receiver and checks the login, the set-up frames,
// titles and pictures, the audio itself, and how refusals and lost connections are reported. The
// fixture starts the receiver first, because Server builds the cast address from its port.
// Mp3Encoder makes a tone channel with lame on it, and audio moves only while that channel is
// read, by Feed's thread or by a loop in the test. What arrives is read back from rx_, under its
// lock while a cast is running, and notices are gathered in Notes by OnNotify.
struct Notes
{
    std::mutex lock;
    std::vector<DWORD> codes;
};

// Codes are kept in the order they come, so a test can compare the whole sequence and notice a
// repeated or extra one. The Notes object must outlive the registration, which is why the tests
// clear the notice before their local one goes out of scope.
void OnNotify(HENCODE, DWORD status, void *user)
{
    auto *n = static_cast<Notes *>(user);
    std::lock_guard g(n->lock);
    n->codes.push_back(status);
}

class Shoutcast2 : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        if (!vctest::haveProgram("lame"))
            GTEST_SKIP() << "lame not installed";
        ASSERT_TRUE(rx_.Start());
    }
    void TearDown() override
    {
        // The feeder is joined while the receiver is still up, and the receiver stops before the
        // base class cleans up. Tests that already joined the thread leave it not joinable, and
        // the join is skipped.
        feeding_ = false;
        if (feeder_.joinable())
            feeder_.join();
        rx_.Stop();
        AudioTest::TearDown();
    }
    std::string Server(const char *sid = "7") const { return "127.0.0.1:" + std::to_string(rx_.port) + "," + sid; }
    // The channel is handed back through tone because the caller has to read it to drive the
    // encoder. The generator's position lives in the one tone_, so a second call in the same test
    // would restart the tone for the first channel too.
    HENCODE Mp3Encoder(HSTREAM *tone, DWORD flags = 0x41025)
    {
        tone_ = {1000, 44100, 2, 0};
        *tone = Own(BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &SineProc, &tone_));
        return BASS_Encode_Start(*tone, "lame -r -s 44.1 --cbr -b 128 - -", flags, nullptr, nullptr);
    }
    // Reads the channel as a player's feeder does, in 20 ms blocks.
    void Feed(HSTREAM h, bool paced)
    {
        feeding_ = true;
        // The handle and the pacing flag are captured by value, since the thread goes on after
        // Feed has returned. A running feeder must be joined before Feed is called again, because
        // assigning to a joinable std::thread ends the program.
        feeder_ = std::thread([this, h, paced] {
            std::vector<float> buf(882 * 2);
            while (feeding_.load()) {
                BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
                if (paced)
                    std::this_thread::sleep_for(std::chrono::milliseconds(19));
            }
        });
    }
    static DWORD SineProc(HSTREAM, void *buf, DWORD len, void *user)
    {
        return enctest::FillSine(buf, len, static_cast<enctest::ToneState *>(user));
    }
    std::string SetupPayload(uint16_t type)
    {
        std::lock_guard g(rx_.lock);
        for (const Frame &f : rx_.setup)
            if (f.type == type)
                return f.payload;
        return "<none>";
    }

    Receiver rx_;
    enctest::ToneState tone_;
    std::atomic<bool> feeding_{false};
    std::thread feeder_;
};

TEST_F(Shoutcast2, StreamTitlesAndPicturesReachTheServer)
{
    HSTREAM h = 0;
    HENCODE e = Mp3Encoder(&h);
    ASSERT_NE(e, 0u) << BASS_ErrorGetCode();
    // User and password are joined by a colon, and this password has a colon of its own. The login
    // checks below hold only if the text is split at the first one: "dj" and "s3cret:with colon".
    const std::string pass = rx_.user + ":" + rx_.password;
    ASSERT_TRUE(BASS_Encode_CastInit(e, Server().c_str(), pass.c_str(), "audio/mpeg", "Station <One>", "http://example.org/",
                                     "Jazz", "unused", nullptr, 128, BASS_ENCODE_CAST_PUBLIC))
        << BASS_ErrorGetCode();
    // The set-up, in the protocol's order, with the station's texts.
    EXPECT_EQ(rx_.loginSid, "7");
    EXPECT_EQ(rx_.loginUser, "dj");
    EXPECT_EQ(rx_.loginPassword, "s3cret:with colon");
    EXPECT_EQ(SetupPayload(0x1040), "audio/mpeg");
    // The bit rate was given as 128 kbit/s and is sent in bits per second, twice.
    EXPECT_EQ(SetupPayload(0x1002), "128000:128000");
    EXPECT_EQ(SetupPayload(0x1008), "16377:0");
    EXPECT_EQ(SetupPayload(0x1100), "Station <One>");
    EXPECT_EQ(SetupPayload(0x1101), "Jazz");
    EXPECT_EQ(SetupPayload(0x1102), "http://example.org/");
    EXPECT_EQ(SetupPayload(0x1103), "1");
    {
        std::lock_guard g(rx_.lock);
        std::vector<uint16_t> order;
        for (const Frame &f : rx_.setup)
            order.push_back(f.type);
        const std::vector<uint16_t> expected = {0x1009, 0x1001, 0x1040, 0x1002, 0x1003, 0x1008,
                                                0x1100, 0x1101, 0x1102, 0x1103, 0x1006, 0x1004};
        // Comparing the complete list also catches a set-up frame that is missing, repeated or
        // added, not just one out of place.
        EXPECT_EQ(order, expected);
    }

    BASS_Encode_SetPaused(e, FALSE);
    Feed(h, true);
    // A title in UTF-8 and the same in Windows-1252 both arrive as UTF-8 XML, escaped.
    ASSERT_TRUE(BASS_Encode_CastSetTitle(e, "A & B \xC3\xA9 \xC3\xBC \xE2\x82\xAC", nullptr));
    // These bytes are not valid UTF-8, so they are taken as Windows-1252: 0xE9 becomes C3 A9 and
    // 0x80, the euro sign, becomes E2 82 AC.
    ASSERT_TRUE(BASS_Encode_CastSetTitle(e, "<C> \xE9 \xFC \x80", nullptr));
    // A picture over several frames: album art PNG (0x4101).
    std::string picture(40000, '\0');
    // The bytes run 3, 10, 17 and so on, wrapping at 256, and pass through zero on the way. A
    // picture cut at a zero byte or joined in the wrong order would not compare equal.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 + 3);
    ASSERT_TRUE(BASS_Encode_CastSendMeta(e, 0x4101, picture.data(), DWORD(picture.size())));
    // 0x7000 is the type the audio frames carry, so it is refused as metadata. The count of three
    // metadata messages below confirms that nothing was sent for it.
    EXPECT_FALSE(BASS_Encode_CastSendMeta(e, 0x7000, "x", 1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    // Three seconds leave room for ExpectTone, which needs more than 1.3 seconds of decoded audio.
    // The lock is taken anew in each poll, so the receiver can go on storing data in between.
    ASSERT_TRUE(vctest::waitUntil([&] {
        std::lock_guard g(rx_.lock);
        return rx_.data.size() > 16000 * 3; // three seconds at 128 kbit/s
    }, 20000));
    feeding_ = false;
    feeder_.join();
    ASSERT_TRUE(BASS_Encode_Stop(e));
    // The encoder's stop is followed by a wait for the receiver to see the end of the cast, so the
    // comparisons below work on complete data.
    ASSERT_TRUE(vctest::waitUntil([&] {
        std::lock_guard g(rx_.lock);
        return rx_.terminated;
    }, 10000));

    std::lock_guard g(rx_.lock);
    EXPECT_EQ(rx_.framingError, "");
    ASSERT_EQ(rx_.meta.size(), 3u);
    EXPECT_EQ(rx_.meta[0].type, 0x3902);
    EXPECT_EQ(rx_.meta[0].Whole(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><metadata><TIT2>A &amp; B \xC3\xA9 \xC3\xBC \xE2\x82\xAC</TIT2></metadata>");
    EXPECT_NE(rx_.meta[1].Whole().find("<TIT2>&lt;C&gt; \xC3\xA9 \xC3\xBC \xE2\x82\xAC</TIT2>"), std::string::npos);
    EXPECT_EQ(rx_.meta[2].type, 0x4101);
    // The picture took three frames, and Whole() puts the pieces together again for the comparison
    // on the next line.
    EXPECT_EQ(rx_.meta[2].span, 3);
    EXPECT_EQ(rx_.meta[2].Whole(), picture);
    for (uint16_t t : rx_.dataTypes)
        ASSERT_EQ(t, 0x7000);
    // The data frames' bytes are the MP3 stream itself.
    const QString file = Path("received.mp3");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rx_.data.data(), qint64(rx_.data.size()));
    // Closing the file writes out what is still buffered before ffprobe and ffmpeg open it.
    f.close();
    const enctest::Probe p = enctest::ProbeFile(file);
    EXPECT_EQ(p.codec, "mp3");
    EXPECT_EQ(p.rate, 44100);
    EXPECT_EQ(p.channels, 2);
    enctest::ExpectTone(FfmpegDecode(file, {"-ac", "1", "-ar", "44100"}), 44100, 1000);
}

TEST_F(Shoutcast2, CastIsFedAtRealTimeWithoutTheNoLimitFlag)
{
    // The feeder reads as fast as it can; the cast holds it to the audio's own pace.
    HSTREAM h = 0;
    // These flags differ from the default only in lacking 0x1000, and that is what the timing
    // below depends on.
    HENCODE e = Mp3Encoder(&h, 0x40025);
    ASSERT_NE(e, 0u);
    const std::string pass = rx_.user + ":" + rx_.password;
    ASSERT_TRUE(BASS_Encode_CastInit(e, Server().c_str(), pass.c_str(), "audio/mpeg", "S", nullptr, nullptr, nullptr, nullptr,
                                     128, 0));
    BASS_Encode_SetPaused(e, FALSE);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<float> buf(882 * 2);
    // 100 reads of 882 frames are 88200 frames, two seconds at 44100 Hz. They run on the test's
    // own thread, so any holding back shows as elapsed time, and they must still return full
    // blocks. The limit of 1.9 seconds allows a little slack.
    for (int i = 0; i < 100; ++i) // two seconds
        ASSERT_EQ(BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4)), DWORD(buf.size() * 4));
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.9);
    EXPECT_TRUE(BASS_Encode_Stop(e));
}

TEST_F(Shoutcast2, RefusalsAndALostServer)
{
    HSTREAM h = 0;
    HENCODE e = Mp3Encoder(&h);
    ASSERT_NE(e, 0u);
    // A wrong password is refused as such, and nothing is streamed.
    EXPECT_FALSE(BASS_Encode_CastInit(e, Server().c_str(), "dj:wrong", "audio/mpeg", "S", nullptr, nullptr, nullptr, nullptr,
                                      128, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CAST_DENIED);
    // A content type the protocol has no data frame for.
    const std::string pass = rx_.user + ":" + rx_.password;
    // The same encoder is used for a second refused attempt and then for a successful cast, so a
    // refusal must leave it usable.
    EXPECT_FALSE(BASS_Encode_CastInit(e, Server().c_str(), pass.c_str(), "audio/x-unknown", "S", nullptr, nullptr, nullptr,
                                      nullptr, 128, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);

    // The server drops the source: reported once as a lost cast.
    rx_.hangUpAfter = 20000;
    Notes notes;
    ASSERT_TRUE(BASS_Encode_CastInit(e, Server().c_str(), pass.c_str(), "audio/mpeg", "S", nullptr, nullptr, nullptr, nullptr,
                                     128, 0))
        << BASS_ErrorGetCode();
    // The notice is registered before audio is released, so the loss that follows cannot come too
    // early to be recorded.
    BASS_Encode_SetNotify(e, &OnNotify, &notes);
    BASS_Encode_SetPaused(e, FALSE);
    Feed(h, true);
    ASSERT_TRUE(vctest::waitUntil([&] {
        std::lock_guard g(notes.lock);
        return !notes.codes.empty();
    }, 20000));
    // The extra half second gives a second notice time to arrive, which the exact comparison below
    // would then reject.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        std::lock_guard g(notes.lock);
        EXPECT_EQ(notes.codes, std::vector<DWORD>{BASS_ENCODE_NOTIFY_CAST});
    }
    // With the cast gone there is no server to take a title, although the encoder still exists.
    EXPECT_FALSE(BASS_Encode_CastSetTitle(e, "t", nullptr));
    // The notices' target ends with this test.
    BASS_Encode_SetNotify(e, nullptr, nullptr);
    EXPECT_TRUE(BASS_Encode_Stop(e));
}


TEST_F(Shoutcast2, AServerThatTakesNothingIsGivenUpAfterTheCastTimeOut)
{
    // The connection stays open but the server stops reading: without a limit the
    // output's data would pile up behind it for ever.
    const DWORD before = BASS_GetConfig(BASS_CONFIG_ENCODE_CAST_TIMEOUT);
    // Checks the default as well as saving it. The shorter limit set next is put back near the end
    // of the test.
    EXPECT_EQ(before, 5000u);
    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_ENCODE_CAST_TIMEOUT, 1000));
    rx_.stallAfter = 50000;
    HSTREAM h = 0;
    HENCODE e = Mp3Encoder(&h);
    ASSERT_NE(e, 0u);
    const std::string pass = rx_.user + ":" + rx_.password;
    ASSERT_TRUE(BASS_Encode_CastInit(e, Server().c_str(), pass.c_str(), "audio/mpeg", "S", nullptr, nullptr, nullptr, nullptr,
                                     128, 0));
    Notes notes;
    BASS_Encode_SetNotify(e, &OnNotify, &notes);
    BASS_Encode_SetPaused(e, FALSE);
    // Without pacing the connection's buffers fill quickly once the server stops reading, so the
    // test need not wait for real time to fill them.
    Feed(h, false); // as fast as the encoder takes it
    EXPECT_TRUE(vctest::waitUntil([&] {
        std::lock_guard g(notes.lock);
        return notes.codes.size() >= 2;
    }, 60000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        std::lock_guard g(notes.lock);
        // The time-out is reported first and the loss of the cast after it, with nothing further.
        EXPECT_EQ(notes.codes, (std::vector<DWORD>{BASS_ENCODE_NOTIFY_CAST_TIMEOUT, BASS_ENCODE_NOTIFY_CAST}));
    }
    // The encoder itself runs on, taking data as before.
    EXPECT_EQ(BASS_Encode_IsActive(e), DWORD(BASS_ACTIVE_PLAYING));
    BASS_SetConfig(BASS_CONFIG_ENCODE_CAST_TIMEOUT, before);
    // The feeder is joined before the notice is cleared and the encoder stopped, so no audio is
    // being pushed through while they are taken down.
    feeding_ = false;
    feeder_.join();
    BASS_Encode_SetNotify(e, nullptr, nullptr);
    EXPECT_TRUE(BASS_Encode_Stop(e));
}

} // namespace
