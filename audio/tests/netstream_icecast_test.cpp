// The network stream against a real Icecast 2 server fed by ffmpeg; skipped where
// icecast2 or ffmpeg is not installed.
#include "audio/netstream_stream.h"
#include "platform/audiolib/net_reader.h"
#include "platform/winapi/ipc_window.h"

#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <signal.h>

#include <vector>

using namespace vc::net;

namespace {

class NetStreamIcecast : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        std::string why;
        if (!icecast_.start(vctest::IcecastFeed{}, &why))
            FAIL() << why;
        BASS_Init(0, 44100, 0, 0, nullptr);
        wnd_ = AllocateHWnd([this](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_NETSTREAM_NOTICE) {
                notices_.push_back(int(wp));
                EXPECT_EQ(lp, 77);
            }
            return 0;
        });
        ASSERT_NE(wnd_, 0u);
    }
    void TearDown() override
    {
        stream_.reset();
        if (wnd_)
            DeallocateHWnd(wnd_);
        if (icecast_.serverRunning())
            ::kill(pid_t(icecast_.serverPid()), SIGCONT);
        icecast_.stop();
    }
    QByteArray url(const QByteArray &path) const { return icecast_.url(path); }
    bool setTitle(const QString &title) { return icecast_.setTitle(title); }
    bool has(int kind) const { return std::find(notices_.begin(), notices_.end(), kind) != notices_.end(); }
    void connect(int bufferMs, int readTimeoutMs)
    {
        stream_ = std::make_unique<TNetworkStream>(QString::fromUtf8(url("/test")), 77, wnd_, bufferMs, readTimeoutMs);
        stream_->OnError.connect([this](TNetworkStream *) { ++errors_; });
        mixer_ = stream_->StreamCreate(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 2, 200, 0);
        ASSERT_NE(mixer_, 0u);
        ASSERT_TRUE(vctest::waitUntil([&] { return has(nsNoticeConnected) || errors_ > 0; }, 30000));
        ASSERT_EQ(errors_, 0) << stream_->ErrCode();
    }
    HWND wnd_ = 0;
    std::vector<int> notices_;
    int errors_ = 0;
    std::unique_ptr<TNetworkStream> stream_;
    HSTREAM mixer_ = 0;
    vctest::IcecastServer icecast_;
};

TEST_F(NetStreamIcecast, ConnectsReadsTheStationAndFollowsTitles)
{
    ASSERT_TRUE(setTitle("First; Song"));
    connect(2000, 5000);
    EXPECT_NE(stream_->Chan(), 0u);
    EXPECT_EQ(stream_->StreamName(), "Vellacast Test");
    EXPECT_TRUE(has(nsNoticeStatus));
    EXPECT_TRUE(stream_->CheckStream());
    // Pull the mixer as an output would, so the metadata of the stream is decoded.
    std::vector<float> buf(9600);
    auto pullUntil = [&](const QString &title) {
        return vctest::waitUntil(
            [&] {
                BASS_ChannelGetData(mixer_, buf.data(), DWORD(buf.size() * sizeof(float)));
                return stream_->SongTitle() == title;
            },
            30000);
    };
    EXPECT_TRUE(pullUntil("First; Song")) << stream_->SongTitle().toStdString();
    notices_.clear();
    ASSERT_TRUE(setTitle("Second - It's ; Here"));
    EXPECT_TRUE(pullUntil("Second - It's ; Here")) << stream_->SongTitle().toStdString();
    EXPECT_TRUE(vctest::waitUntil([&] { return has(nsNoticeTitle); }, 10000));
}

TEST_F(NetStreamIcecast, ADroppedConnectionIsNoticed)
{
    connect(500, 3000);
    stream_->UseDisconnectTimeout = true;
    ASSERT_TRUE(stream_->CheckStream());
    icecast_.killSource(); // the source goes: the server closes the listeners
    EXPECT_TRUE(vctest::waitUntil([&] { return !stream_->CheckStream(); }, 20000));
}

TEST_F(NetStreamIcecast, AStalledServerIsNoticed)
{
    connect(500, 1500);
    stream_->UseDisconnectTimeout = true;
    stream_->StallTimeout = 1000;
    stream_->BufferStateCheckEnabled = true;
    ASSERT_TRUE(stream_->CheckStream());
    ::kill(pid_t(icecast_.serverPid()), SIGSTOP); // nothing more arrives, the socket stays open
    std::vector<float> buf(9600);
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            BASS_ChannelGetData(mixer_, buf.data(), DWORD(buf.size() * sizeof(float)));
            return !stream_->CheckStream();
        },
        20000));
    ::kill(pid_t(icecast_.serverPid()), SIGCONT);
}

TEST_F(NetStreamIcecast, ConnectFailureAfterEveryAttempt)
{
    const QString dead = QStringLiteral("http://127.0.0.1:%1/none").arg(icecast_.port());
    stream_ = std::make_unique<TNetworkStream>(dead, 77, wnd_, 1000, 1000);
    stream_->OnError.connect([this](TNetworkStream *) { ++errors_; });
    QElapsedTimer t;
    t.start();
    stream_->StreamCreate(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 3, 300, 0);
    ASSERT_TRUE(vctest::waitUntil([&] { return errors_ > 0; }, 20000));
    EXPECT_GE(t.elapsed(), 900); // three attempts, each followed by its pause
    EXPECT_NE(stream_->ErrCode(), 0);
    EXPECT_TRUE(has(nsNoticeError));
    EXPECT_EQ(stream_->Chan(), 0u);
}

TEST_F(NetStreamIcecast, DestroyedWhileConnectingStaysSilent)
{
    auto s = std::make_unique<TNetworkStream>(QString::fromUtf8(url("/test")), 77, wnd_, 1000, 2000);
    s->StreamCreate(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 1, 0, 0);
    s.reset();
    QElapsedTimer t;
    t.start();
    vctest::waitUntil([] { return false; }, 1500);
    EXPECT_FALSE(has(nsNoticeConnected));
}

} // namespace
