/*
 * Checks the messages exchanged with the player, using a window that acts as the player and
 * records what arrives. Commands come as WM_COPYDATA and are kept decoded, apart from the plain
 * messages, which are kept raw. The tests cover the probe before a playlist is handed over, the
 * size limit and byte layout of the command record, and the start check that depends on a
 * permissions file and a live player window.
 */
#include "core/datafolder.h"
#include "core/tracklisthandover.h"
#include "core/eventshandover.h"
#include "listsmith/ls_exchange.h"
#include "ls_testutil.h"

#include <vector>

using namespace vc::ls;

namespace {

// A stand-in for the player's endpoint: answers the probe with AReady and keeps what it got.
struct TFakePlayer
{
    struct TMsg
    {
        UINT Msg;
        WPARAM W;
        LPARAM L;
    };
    std::vector<TMsg> Got;
    QStringList Commands;
    QList<HWND> CommandSenders;
    LRESULT Ready;
    HWND Wnd = 0;
    // The window procedure holds this object's address, so a TFakePlayer must stay where it was
    // built and not be copied; a copy would also release the window twice.
    explicit TFakePlayer(LRESULT AReady, const QString &AClass = QStringLiteral("TForm1")) : Ready(AReady)
    {
        Wnd = AllocateHWnd(
            [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m == WM_COPYDATA) {
                    const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(l);
                    // Records of another kind are answered with 1 as well but not kept.
                    if (cds->dwData == vc::kNewEventCommandKind)
                        if (const auto cmd = vc::DecodeNewEventCommand(cds->lpData, qsizetype(cds->cbData))) {
                            Commands << *cmd;
                            CommandSenders << HWND(w);
                        }
                    return 1;
                }
                Got.push_back({m, w, l});
                // Only the probe gets the configured answer.
                return m == vc::kTrackListReady ? Ready : 0;
            },
            AClass);
    }
    ~TFakePlayer() { DeallocateHWnd(Wnd); }
    // Counts plain messages; WM_COPYDATA never gets into Got.
    int Count(UINT AMsg) const
    {
        int n = 0;
        for (const TMsg &m : Got)
            n += m.Msg == AMsg ? 1 : 0;
        return n;
    }
};

} // namespace

using ListsmithExchange = ListsmithWindows;

TEST_F(ListsmithExchange, PlaylistGoesOnlyToAPlayerThatAnswersTheProbe)
{
    struct TCase
    {
        LRESULT Ready;
        int InsPos;
        bool Sent;
    };
    // The answer 10000 lets the playlist through at each insert position; 1 and 0 do not, although
    // 1 is nonzero.
    for (const TCase c : {TCase{10000, 1, true}, TCase{10000, 2, true}, TCase{10000, 3, true}, TCase{10000, 4, true},
                          TCase{1, 2, false}, TCase{0, 1, false}}) {
        // A new player for each case, so the counts start at zero.
        TFakePlayer player(c.Ready);
        ASSERT_NE(player.Wnd, 0u);
        EXPECT_EQ(SendPlaylistToPlayer(player.Wnd, c.InsPos), c.Sent) << c.Ready;
        EXPECT_EQ(player.Count(vc::kTrackListReady), 1);
        // The insert message must be absent after a refusal, not just reported as unsent.
        ASSERT_EQ(player.Count(vc::kTrackListInsert), c.Sent ? 1 : 0) << c.Ready;
        if (c.Sent) {
            EXPECT_EQ(player.Got.back().W, 0u); // the generator's temporary playlist
            EXPECT_EQ(player.Got.back().L, c.InsPos);
        }
    }
    EXPECT_FALSE(SendPlaylistToPlayer(0, 1));
}

TEST_F(ListsmithExchange, PlaylistWindowRequestCarriesTheEnginesId)
{
    TFakePlayer player(10000);
    vc::RequestPlaylistWindow(player.Wnd, 4711);
    vc::RequestPlaylistWindow(0, 1);
    // The request to window 0 reaches nobody, so the count stays at one.
    ASSERT_EQ(player.Count(vc::kPlaylistWindowRequest), 1);
    EXPECT_EQ(player.Got.back().W, 4711u);
}

TEST_F(ListsmithExchange, EventCommandFitsUpTo1025UnitsAndIsNeverCut)
{
    TFakePlayer player(10000);
    const HWND sender = 77;
    // 9 + 1016 = 1025 units. The accented letter takes two bytes in UTF-8, so a limit counted in
    // such bytes would fail here.
    const QString fits = QStringLiteral("generate ") + QString(1016, u'é');
    ASSERT_EQ(fits.size(), 1025);
    EXPECT_TRUE(SendNewEventCommand(player.Wnd, sender, fits));
    ASSERT_EQ(player.Commands, QStringList{fits});
    EXPECT_EQ(player.CommandSenders.value(0), sender);
    EXPECT_TRUE(Told.isEmpty());

    // One unit more, 1026, must be refused whole and with a message.
    const QString tooLong = QStringLiteral("generate ") + QString(1017, u'x');
    EXPECT_FALSE(SendNewEventCommand(player.Wnd, sender, tooLong));
    EXPECT_EQ(player.Commands.size(), 1);
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Create event|The command is too long"))) << Told[0].toStdString();
}

TEST_F(ListsmithExchange, NewEventRecordCodec)
{
    const auto r = vc::EncodeNewEventCommand(QStringLiteral("run \"Listsmith\" \"-preset=A\""));
    ASSERT_TRUE(r);
    // 1025 UTF-16 units and a closing zero: 1026 * 2 = 2052 bytes.
    ASSERT_EQ(r->size(), 2052);
    EXPECT_EQ(r->at(0), 'r');
    EXPECT_EQ(r->at(1), '\0');
    // The command has 27 units, so from byte 54 on the record must be zero.
    EXPECT_EQ(r->mid(2 * 27), QByteArray(2052 - 2 * 27, '\0'));
    EXPECT_EQ(vc::DecodeNewEventCommand(r->constData(), r->size()), QStringLiteral("run \"Listsmith\" \"-preset=A\""));
    // A record one unit short is rejected.
    EXPECT_FALSE(vc::DecodeNewEventCommand(r->constData(), 2050));
    // A full record without a zero ends at its 1025th unit.
    QByteArray full(2052, 'a');
    full[2050] = full[2051] = '\0';
    EXPECT_EQ(vc::DecodeNewEventCommand(full.constData(), full.size())->size(), 1025);
}

TEST_F(ListsmithExchange, StartRightsAreAskedUnlessALivePlayerStartedUs)
{
    TFakePlayer player(10000);
    TFakePlayer other(10000, QStringLiteral("TSomeOtherWindow"));
    struct TCase
    {
        const char *Ptemp; // null: no file
        HWND Wnd;
        bool Allowed;
    };
    // A "pd1" line, in either case and on a later line too, blocks the start unless the handle is
    // a live window of the player's class. The last handle belongs to no window.
    const TCase cases[] = {
        {nullptr, 0, true},          {"pd2\r\n", 0, true},          {"x\r\nPD1\r\n", 0, false},
        {"pd1\n", player.Wnd, true}, {"pd1\n", other.Wnd, false},   {"pd1\n", 987654321, false},
    };
    for (const TCase &c : cases) {
        // Removes the previous case's file, so that the null case really runs without one.
        QFile::remove(GetPermissionsFileName());
        if (c.Ptemp)
            PutDataFile(QStringLiteral("Temp/ptemp.dat"), c.Ptemp);
        Told.clear();
        EXPECT_EQ(CheckStartRights(c.Wnd), c.Allowed) << (c.Ptemp ? c.Ptemp : "-") << c.Wnd;
        EXPECT_EQ(Told.size(), c.Allowed ? 0 : 1);
        if (!c.Allowed) {
            EXPECT_EQ(Told.value(0), QStringLiteral("User|Application launch blocked due to insufficient user rights."));
        }
    }
}
