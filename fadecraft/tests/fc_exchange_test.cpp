// The editor's exchange with a player window: the result record as another reader reads
// it, its delivery to a live and to a vanished window, the ask for another set, and the
// replies the player sends.
#include "fadecraft/fc_exchange.h"
#include "testsupport/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vc::fadecraft;

// Slot 2 is filled although the tests pass a count of 2: a BuildResult that ignored the count
// would let 777 or the third name into the record.
std::array<TTrack, kMaxTracks> TwoTracks()
{
    std::array<TTrack, kMaxTracks> t;
    t[0].ST.Filename = QStringLiteral("/music/ä one.flac");
    t[0].ST.CueIn = 120;
    t[0].ST.FadeIn = 900;
    t[0].ST.FadeOut = 4000;
    t[0].ST.CueOut = 181000;
    t[0].ST.MixPoint = 2500;
    t[0].ST.Level = -2.5;
    t[1].ST.Filename = QStringLiteral("/music/two.mp3");
    t[1].ST.CueIn = 0;
    t[1].ST.MixPoint = -1; // the last track's own value travels as it is
    t[1].ST.Level = 1.25;
    t[2].ST.Filename = QStringLiteral("/music/not in the set.mp3");
    t[2].ST.CueIn = 777;
    return t;
}

// Reads the bytes with Python instead of the project's own decoder, so a layout mistake shared by
// encoder and decoder cannot cancel itself out.
TEST(FadecraftExchange, TheResultRecordReadsBackWithAnotherReader)
{
    vc::TCrossfadeResultData r;
    QString err;
    ASSERT_TRUE(BuildResult(TwoTracks(), 2, r, err)) << err.toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rec.bin"));
    ASSERT_TRUE(vctest::writeFile(file, vc::EncodeCrossfadeResult(r)));
    QByteArray out;
    // The layout is packed and little-endian: 16 integers and 3 floats take 76 bytes, three names
    // of 602 bytes (301 UTF-16 units) bring it to 1882, and two closing bytes make 1884. The
    // integers are grouped by field, not by track, so the three cue-ins stand together. Unset
    // points of track 1 travel as -1, while the unused slot holds 0.
    const QString script = QStringLiteral(
        "import struct,sys\n"
        "b=open(sys.argv[1],'rb').read()\n"
        "assert len(b)==1884\n"
        "v=struct.unpack_from('<16i3f',b,0)\n"
        "names=[b[76+602*i:76+602*(i+1)].decode('utf-16-le').split('\\0')[0] for i in range(3)]\n"
        "print(' '.join(str(x) for x in v[:16]), ' '.join('%g'%x for x in v[16:]), '|'.join(names), b[1882:].hex())\n");
    ASSERT_EQ(vctest::runProgram(QStringLiteral("python3"), {"-c", script, file}, &out), 0);
    // Count; CueIn, FadeIn, FadeOut, CueOut, MixPoint of three slots; levels; names.
    EXPECT_EQ(QString::fromUtf8(out).trimmed().toStdString(),
              "2 120 0 0 900 -1 0 4000 -1 0 181000 -1 0 2500 -1 0 -2.5 1.25 0 /music/ä one.flac|/music/two.mp3| 0000");
}

// A name field has 301 units, so the path of 251 characters fits and the one of 401 does not.
TEST(FadecraftExchange, APathTheRecordCannotHoldIsRefused)
{
    std::array<TTrack, kMaxTracks> t = TwoTracks();
    vc::TCrossfadeResultData r;
    QString err;
    t[1].ST.Filename = QStringLiteral("/") + QString(250, QLatin1Char('a'));
    EXPECT_TRUE(BuildResult(t, 2, r, err));
    t[1].ST.Filename = QStringLiteral("/") + QString(400, QLatin1Char('a'));
    // The successful build above left Count at 2; without this reset the check for a half-built
    // record would see that old value.
    r = {};
    EXPECT_FALSE(BuildResult(t, 2, r, err));
    EXPECT_TRUE(err.contains(QStringLiteral("too long"))) << err.toStdString();
    EXPECT_EQ(r.Count, 0) << "nothing half-built";
    // Four tracks exceed the record's three slots.
    EXPECT_FALSE(BuildResult(t, 4, r, err));
}

// A player's window: records what reaches it.
struct TPlayerWindow
{
    HWND Wnd = 0;
    std::optional<vc::TCrossfadeResultData> Result;
    HWND ResultFrom = 0;
    std::vector<std::pair<WPARAM, LPARAM>> Asks;
    TPlayerWindow()
    {
        // The handler captures this, so the object must stay where it was built as long as its
        // window lives.
        Wnd = AllocateHWnd([this](HWND, UINT AMsg, WPARAM AW, LPARAM AL) -> LRESULT {
            if (AMsg == WM_COPYDATA) {
                const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(AL));
                if (cds->dwData == vc::kCrossfadeResultKind) {
                    // Decoded at once, because the sender's memory behind lpData is valid only
                    // while the message is being handled.
                    Result = vc::DecodeCrossfadeResult(cds->lpData, cds->cbData);
                    ResultFrom = HWND(AW);
                }
                return 1;
            }
            if (AMsg == WM_ASK_SET)
                Asks.emplace_back(AW, AL);
            return 0;
        });
    }
    ~TPlayerWindow()
    {
        // Wnd is 0 when a test has already destroyed the window itself.
        if (Wnd)
            DeallocateHWnd(Wnd);
    }
};

// Covers both directions of failure too: a handle that was valid once and a handle of 0 must each
// give false.
TEST(FadecraftExchange, TheTransitionReachesALivePlayerAndAGoneOneIsReported)
{
    AllowExchangeMessages();
    vc::TCrossfadeResultData r;
    QString err;
    ASSERT_TRUE(BuildResult(TwoTracks(), 2, r, err));
    // The sending window ignores what it gets; it exists so that its handle can be recognised on
    // the player's side.
    const HWND self = AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_NE(self, 0u);
    TPlayerWindow player;
    ASSERT_NE(player.Wnd, 0u);
    // The result is checked straight afterwards with no waiting, so SendTransition may return only
    // once the player has handled the record.
    ASSERT_TRUE(SendTransition(player.Wnd, self, r, err)) << err.toStdString();
    ASSERT_TRUE(player.Result);
    EXPECT_EQ(player.ResultFrom, self);
    EXPECT_EQ(player.Result->Count, 2);
    EXPECT_EQ(player.Result->FileName[0], QStringLiteral("/music/ä one.flac"));
    EXPECT_EQ(player.Result->Mix[1], -1);

    ASSERT_TRUE(AskForSet(player.Wnd, self, 2, true));
    ASSERT_TRUE(AskForSet(player.Wnd, self, 3, false));
    // Unlike the transition, the asks may arrive after AskForSet has returned, so the test waits
    // for both.
    ASSERT_TRUE(vctest::waitUntil([&] { return player.Asks.size() == 2; }, 30000));
    // The high word carries the number of tracks and the low word the flag, 1 for true and 2 for
    // false: 2 with true gives 0x20001, 3 with false gives 0x30002.
    EXPECT_EQ(player.Asks[0].first, 0x20001u);
    EXPECT_EQ(player.Asks[1].first, 0x30002u);
    EXPECT_EQ(HWND(player.Asks[0].second), self);

    // The handle is copied first, because Wnd is zeroed below to keep the destructor from freeing
    // the window a second time.
    const HWND gone = player.Wnd;
    DeallocateHWnd(player.Wnd);
    player.Wnd = 0;
    // Cleared so that a text found afterwards can only come from the failed send.
    err.clear();
    EXPECT_FALSE(SendTransition(gone, self, r, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(SendTransition(0, self, r, err)) << "no player window";
    EXPECT_FALSE(AskForSet(0, self, 2, true));
    DeallocateHWnd(self);
}

TEST(FadecraftExchange, RepliesAsThePlayerSendsThem)
{
    // An empty files value means ReadReply must return no set, and params is then not compared.
    struct Case
    {
        const char *name;
        vc::TCrossfadeFilesData rec;
        std::optional<QStringList> files;
        QStringList params;
    };
    const std::vector<Case> cases = {
        {"three", {" /a.mp3 ", "/b.mp3", "/c.mp3", "-handle=5 -lv0=-250"}, QStringList{"/a.mp3", "/b.mp3", "/c.mp3"},
         {"-handle=5", "-lv0=-250"}},
        {"no third file gives two", {"/a.mp3", "/b.mp3", "", "-fi1=300"}, QStringList{"/a.mp3", "/b.mp3"}, {"-fi1=300"}},
        {"all empty: the playlist's end", {}, std::nullopt, {}},
        {"one file is no set", {"/a.mp3", "", "", "-x=1"}, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        const QByteArray block = vc::EncodeCrossfadeFiles(c.rec);
        COPYDATASTRUCT cds;
        cds.dwData = vc::kCrossfadeFilesKind;
        cds.cbData = DWORD(block.size());
        // Points into block, which therefore has to outlive the ReadReply call.
        cds.lpData = block.constData();
        const std::optional<TReplySet> set = ReadReply(cds);
        // Has to stop the test on a mismatch, since the lines below dereference both optionals.
        ASSERT_EQ(set.has_value(), c.files.has_value()) << c.name;
        if (set) {
            EXPECT_EQ(set->Files, *c.files) << c.name;
            EXPECT_EQ(set->Params, c.params) << c.name;
        }
    }
    // Claims one byte less than the encoded record; the size alone must get it refused.
    const QByteArray block = vc::EncodeCrossfadeFiles({"/a.mp3", "/b.mp3", "", ""});
    COPYDATASTRUCT cds{vc::kCrossfadeFilesKind, DWORD(block.size() - 1), block.constData()};
    EXPECT_FALSE(ReadReply(cds)) << "a record of another size";
    // The same complete bytes again, so only the kind number can be the reason for the refusal.
    cds = {0x8087, DWORD(block.size()), block.constData()};
    EXPECT_FALSE(ReadReply(cds)) << "a record of another kind";
}

} // namespace
