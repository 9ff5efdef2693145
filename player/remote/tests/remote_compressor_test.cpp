// The compressor actions on a real DSP chain.
#include "audio/vc_dspmanager.h"
#include "core/playerini.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"

#include <gtest/gtest.h>

namespace {

using namespace remotetest;

// Runs getcompressor and setcompressor as real requests against a two-item chain, an equalizer
// first and a compressor second. The fixture is itself the remote host, so the server gets the
// test's own DSP manager through MainDSP. Item points at the second list entry, which lets a test
// prepare or inspect it directly and compare it with the replies. The chain is complete before the
// server starts.
class RemoteCompressor : public ::testing::Test, public vc::IRemoteHost
{
protected:
    void SetUp() override
    {
        TDSPItemC *eq = List.Add();
        eq->T = TDSPType::dspIntegrated;
        eq->IntDSPKind = TIntDSPKind::dspEqualizer;
        Item = List.Add();
        Item->T = TDSPType::dspIntegrated;
        Item->IntDSPKind = TIntDSPKind::dspCompressor;
        Dsp.SetDSPList(&List);
        Client.Start(this);
    }
    void TearDown() override
    {
        // The server stops first, so no request can still ask for a chain that is being shut down.
        Client.Remote.Stop();
        Dsp.StopDSP(1);
    }
    TDSPManager *MainDSP() override { return &Dsp; }
    TReply Ask(const QString &AQuery) const { return Client.Ask(AQuery); }

    TDSPItemsC List;
    TDSPItemC *Item = nullptr;
    TDSPManager Dsp{QStringLiteral("Main")};
    TRemoteClient Client;
};

TEST_F(RemoteCompressor, DefaultsThenSetThenGet)
{
    TReply r = Ask(QStringLiteral("action=getcompressor"));
    EXPECT_EQ(r.Body, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<DSP>\r\n"
                                 "<Compressor On=\"False\" Value0=\"3\" Value1=\"-16\" Value2=\"5\" Value3=\"10\" Value4=\"200\" />\r\n"
                                 "</DSP>\r\n"));
    EXPECT_TRUE(Item->Params.isEmpty()); // the defaults are only shown
    // VALUE0 is in capitals because parameter names must match in any case: 2.5 still has to
    // arrive as the first parameter.
    r = Ask(QStringLiteral("action=setcompressor&on=True&VALUE0=2.5&value1=-20&value2=4&value3=5&value4=300"));
    EXPECT_EQ(r.Body, QByteArray("OK"));
    EXPECT_EQ(Item->State, TPluginState::psActive);
    EXPECT_EQ(Item->Params, QStringList({"2.5", "-20", "4", "5", "300"}));
    r = Ask(QStringLiteral("action=getcompressor"));
    EXPECT_TRUE(r.Body.contains("<Compressor On=\"True\" Value0=\"2.5\" Value1=\"-20\" Value2=\"4\" Value3=\"5\" Value4=\"300\" />"));
    // "true" in lower case, or no "on", switches it off.
    Ask(QStringLiteral("action=setcompressor&on=true&value0=2.5&value1=-20&value2=4&value3=5&value4=300"));
    EXPECT_EQ(Item->State, TPluginState::psOff);
}

TEST_F(RemoteCompressor, BadValuesChangeNothing)
{
    // The queries below carry -20, 4, 5 and 300 where these differ, so even a partly applied
    // request would show.
    Item->Params = QStringList({"1", "-10", "2", "20", "100"});
    // Each query spoils one value: no number, a decimal comma, value1 at 10, value2 at 0, value4
    // missing, and value4 at 1e9.
    const char *bad[] = {"value0=x&value1=-20&value2=4&value3=5&value4=300",
                         "value0=1,5&value1=-20&value2=4&value3=5&value4=300",
                         "value0=1&value1=10&value2=4&value3=5&value4=300",
                         "value0=1&value1=-20&value2=0&value3=5&value4=300",
                         "value0=1&value1=-20&value2=4&value3=5",
                         "value0=1&value1=-20&value2=4&value3=5&value4=1e9"};
    for (const char *q : bad) {
        const TReply r = Ask(QStringLiteral("action=setcompressor&on=True&") + QLatin1String(q));
        EXPECT_EQ(r.Status, 400) << q;
        EXPECT_EQ(r.Body, QByteArray("E009: Invalid value"));
    }
    EXPECT_EQ(Item->Params, QStringList({"1", "-10", "2", "20", "100"}));
    // Each refused query also said on=True, so the switch must wait until the values have passed.
    EXPECT_EQ(Item->State, TPluginState::psOff);
}

TEST_F(RemoteCompressor, NoCompressorAtTheSecondPlace)
{
    // With a gain in the compressor's place, get answers 200 with an empty body and set still says
    // OK, yet neither the state nor the parameters of the item change.
    Item->IntDSPKind = TIntDSPKind::dspGain;
    const TReply r = Ask(QStringLiteral("action=getcompressor"));
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(r.Body.isEmpty());
    EXPECT_EQ(Ask(QStringLiteral("action=setcompressor&on=True&value0=2.5&value1=-20&value2=4&value3=5&value4=300")).Body,
              QByteArray("OK"));
    EXPECT_EQ(Item->State, TPluginState::psOff);
    EXPECT_TRUE(Item->Params.isEmpty());
}

} // namespace
