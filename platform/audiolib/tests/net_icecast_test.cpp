// The network reader against a real Icecast 2 server fed by ffmpeg; skipped where
// icecast2 or ffmpeg is not installed.
#include "platform/audiolib/net_reader.h"

#include "testsupport/icecast.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

using namespace vc::net;

// Everything here is private to this file: the test executable is shared.
namespace {

class NetIcecast : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        std::string why;
        if (!icecast_.start(vctest::IcecastFeed{QStringLiteral("sine=f=440:d=120")}, &why))
            FAIL() << why;
    }

    void TearDown() override { icecast_.stop(); }

    QByteArray url(const QByteArray &path) const { return icecast_.url(path); }
    bool setTitle(const QString &title) { return icecast_.setTitle(title); }

    vctest::IcecastServer icecast_;
};

TEST_F(NetIcecast, ReadsTheStreamAndItsTitlesWithSemicolonsAndQuotes)
{
    const QString first = QStringLiteral("AC;DC - Don't Stop");
    ASSERT_TRUE(setTitle(first));

    NetReader r(url("/test"));
    std::mutex m;
    std::vector<QByteArray> metas;
    r.onMetadata = [&](const QByteArray &block, int64_t) {
        std::lock_guard lock(m);
        metas.push_back(block);
    };
    ASSERT_TRUE(r.open()) << r.errorString().toStdString();
    EXPECT_FALSE(r.isIcyResponse());
    EXPECT_GT(r.metaInterval(), 0);
    EXPECT_EQ(r.headerValue("Content-Type"), "audio/mpeg");
    EXPECT_EQ(r.headerValue("icy-name"), "Vellacast Test");

    // Read as a decoder would until a title shows up (the stream runs in real time).
    auto readUntilTitle = [&](const QString &title) {
        std::vector<char> buf(8192);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (r.read(buf.data(), static_cast<int64_t>(buf.size())) <= 0)
                return false;
            std::lock_guard lock(m);
            for (const QByteArray &b : metas)
                if (QString::fromUtf8(parseIcyMetadata(b).streamTitle) == title)
                    return true;
        }
        return false;
    };
    EXPECT_TRUE(readUntilTitle(first));

    const QString second = QStringLiteral("Guns N' Roses - Sweet Child o' Mine; Live");
    ASSERT_TRUE(setTitle(second));
    EXPECT_TRUE(readUntilTitle(second));
    EXPECT_EQ(QString::fromUtf8(parseIcyMetadata(r.metadata()).streamTitle), second);
    EXPECT_GT(r.downloadPosition(), 0);
    EXPECT_EQ(r.error(), NetError::None);
}

} // namespace
