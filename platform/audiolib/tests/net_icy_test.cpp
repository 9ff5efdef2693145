// ICY metadata and remote playlists, byte level.
#include "platform/audiolib/net_icy.h"
#include "platform/audiolib/net_playlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vc::net;

// Everything here is private to this file: the test executable is shared.
namespace {

struct TitleCase {
    const char *name;
    QByteArray block;
    QByteArray title;
    QByteArray url;
    bool hasTitle;
};

class NetIcyFields : public ::testing::TestWithParam<TitleCase> {};

TEST_P(NetIcyFields, ReadsTitleToTheClosingQuoteSemicolon)
{
    const TitleCase c = GetParam();
    const IcyMetadata m = parseIcyMetadata(c.block);
    EXPECT_EQ(m.hasStreamTitle, c.hasTitle);
    EXPECT_EQ(m.streamTitle, c.title);
    EXPECT_EQ(m.streamUrl, c.url);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, NetIcyFields,
    ::testing::Values(
        TitleCase{"plain", "StreamTitle='Artist - Song';", "Artist - Song", "", true},
        TitleCase{"withUrl", "StreamTitle='Artist - Song';StreamUrl='http://x.example/a?b=1';", "Artist - Song",
                  "http://x.example/a?b=1", true},
        TitleCase{"semicolonInTitle", "StreamTitle='AC;DC - T.N.T.';StreamUrl='';", "AC;DC - T.N.T.", "", true},
        TitleCase{"quotesInTitle", "StreamTitle='Guns N' Roses - Don't Cry';", "Guns N' Roses - Don't Cry", "", true},
        TitleCase{"bothInTitle", "StreamTitle='Rock 'n; Roll - It's ok';StreamUrl='u';", "Rock 'n; Roll - It's ok", "u",
                  true},
        TitleCase{"equalsQuoteInTitle", "StreamTitle='a='b';", "a='b", "", true},
        TitleCase{"empty", "StreamTitle='';", "", "", true},
        TitleCase{"unterminated", "StreamTitle='Cut off'", "Cut off", "", true},
        TitleCase{"utf8Kept", "StreamTitle='Bj\xC3\xB6rk - J\xC3\xB3ga';", "Bj\xC3\xB6rk - J\xC3\xB3ga", "", true},
        TitleCase{"urlFirst", "StreamUrl='http://u';StreamTitle='T';", "T", "http://u", true},
        TitleCase{"noTitle", "StreamUrl='http://u';", "", "http://u", false},
        TitleCase{"garbage", "nothing here", "", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Demuxer --------------------------------------------------------------------

namespace {

// Builds what a server sends: payload bytes with metadata every `interval` bytes.
// metas[i] is sent after the i-th interval (empty = a zero length byte).
QByteArray icyStream(const QByteArray &payload, int interval, const std::vector<QByteArray> &metas)
{
    QByteArray out;
    size_t m = 0;
    for (qsizetype pos = 0; pos < payload.size(); pos += interval) {
        out += payload.mid(pos, interval);
        if (pos + interval > payload.size())
            break;
        const QByteArray meta = m < metas.size() ? metas[m++] : QByteArray();
        const int blocks = static_cast<int>((meta.size() + 15) / 16);
        out += static_cast<char>(blocks);
        out += meta;
        out += QByteArray(blocks * 16 - meta.size(), '\0');
    }
    return out;
}

QByteArray pattern(int n)
{
    QByteArray p(n, '\0');
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return p;
}

} // namespace

class NetIcySplit : public ::testing::TestWithParam<int> {};

TEST_P(NetIcySplit, SeparatesPayloadAndMetadataWhateverThePieceSize)
{
    const QByteArray payload = pattern(5000);
    const std::vector<QByteArray> metas{"StreamTitle='One';", "", "StreamTitle='AC;DC - Two';StreamUrl='x';",
                                        QByteArray(255 * 16, 'z')};
    const QByteArray wire = icyStream(payload, 1000, metas);
    IcyDemuxer demux(1000);
    QByteArray got;
    std::vector<QByteArray> blocks;
    const int piece = GetParam();
    for (qsizetype pos = 0; pos < wire.size(); pos += piece)
        demux.feed(
            wire.constData() + pos, static_cast<size_t>(std::min<qsizetype>(piece, wire.size() - pos)),
            [&](const char *p, size_t n) { got.append(p, static_cast<qsizetype>(n)); },
            [&](const QByteArray &b) { blocks.push_back(b); });
    EXPECT_EQ(got, payload);
    ASSERT_EQ(blocks.size(), 3u) << "the empty block is not reported";
    EXPECT_EQ(blocks[0], "StreamTitle='One';");
    EXPECT_EQ(blocks[1], "StreamTitle='AC;DC - Two';StreamUrl='x';");
    EXPECT_EQ(blocks[2].size(), 255 * 16) << "the largest block a length byte allows";
}

INSTANTIATE_TEST_SUITE_P(Pieces, NetIcySplit, ::testing::Values(1, 7, 999, 1000, 1001, 100000));

TEST(NetIcySplitEdge, NoIntervalMeansEverythingIsPayload)
{
    IcyDemuxer demux(0);
    QByteArray got;
    int metas = 0;
    const QByteArray data = pattern(3000);
    demux.feed(data.constData(), data.size(), [&](const char *p, size_t n) { got.append(p, n); },
               [&](const QByteArray &) { ++metas; });
    EXPECT_EQ(got, data);
    EXPECT_EQ(metas, 0);
}

// --- Remote playlists -------------------------------------------------------------

TEST(NetRemotePlaylist, PlsTakesNetworkEntriesInNumberOrder)
{
    const QByteArray body = "\xEF\xBB\xBF[playlist]\r\nNumberOfEntries=4\r\n"
                            "File3=http://c.example/3\r\n"
                            "File1=file:///etc/passwd\r\n"
                            "File2=https://b.example:8443/live\r\n"
                            "Title2=B\r\n"
                            "File4=/home/user/x.mp3\r\nVersion=2\r\n";
    const PlaylistEntries p = parseRemotePlaylist(body);
    EXPECT_EQ(p.kind, PlaylistKind::Pls);
    EXPECT_EQ(p.entries, (QList<QByteArray>{"https://b.example:8443/live", "http://c.example/3"}));
    EXPECT_EQ(p.refused, 2);
}

TEST(NetRemotePlaylist, M3uSkipsCommentsAndNonNetworkEntries)
{
    const QByteArray body = "#EXTM3U\n#EXTINF:-1,Station\nC:\\music\\a.mp3\nsmb://nas/x.mp3\n\n"
                            "HTTP://Upper.example/live\nhttp://b.example/live\n";
    const PlaylistEntries p = parseRemotePlaylist(body);
    EXPECT_EQ(p.kind, PlaylistKind::M3u);
    EXPECT_EQ(p.entries, (QList<QByteArray>{"HTTP://Upper.example/live", "http://b.example/live"}));
    EXPECT_EQ(p.refused, 2);
}

TEST(NetRemotePlaylist, HlsIsRecognisedAndNotOpened)
{
    const PlaylistEntries p = parseRemotePlaylist("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\nseg1.ts\n");
    EXPECT_EQ(p.kind, PlaylistKind::Hls);
    EXPECT_TRUE(p.entries.isEmpty());
}

TEST(NetRemotePlaylist, DetectionByTypeOrExtension)
{
    EXPECT_TRUE(looksLikePlaylist("audio/x-scpls", "http://h/listen"));
    EXPECT_TRUE(looksLikePlaylist("audio/x-mpegurl; charset=utf-8", "http://h/listen"));
    EXPECT_TRUE(looksLikePlaylist("", "http://h/listen.pls?sid=1"));
    EXPECT_TRUE(looksLikePlaylist("text/plain", "http://h/a/LISTEN.M3U"));
    EXPECT_FALSE(looksLikePlaylist("audio/mpeg", "http://h/stream"));
    EXPECT_FALSE(looksLikePlaylist("application/vnd.apple.mpegurl", "http://h/live.m3u8"));
    EXPECT_FALSE(looksLikePlaylist("audio/mpeg", "http://h/stream?x=.pls"));
}

TEST(NetRemotePlaylist, OnlyHttpAndHttpsCountAsNetworkAddresses)
{
    EXPECT_TRUE(isNetworkUrl("http://h/x"));
    EXPECT_TRUE(isNetworkUrl("https://user:pw@h:8000/x"));
    EXPECT_FALSE(isNetworkUrl("file:///etc/passwd"));
    EXPECT_FALSE(isNetworkUrl("ftp://h/x"));
    EXPECT_FALSE(isNetworkUrl("/etc/passwd"));
    EXPECT_FALSE(isNetworkUrl("http:///nohost"));
    EXPECT_FALSE(isNetworkUrl("mms://h/x"));
}

} // namespace
