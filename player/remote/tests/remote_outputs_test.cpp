// The stream-output actions on a real settings object.
#include "core/broadcastsettings.h"
#include "core/playerini.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace remotetest;

// Tests reading, changing, adding and deleting stream outputs over real requests. The fixture is
// the remote host and lends the server its own Settings, holding two outputs that differ in name
// and source password. Saves, restarts and stops are only recorded, so a test can tell which side
// effects a request had. Requests go through Ask, directly or by way of Set and EncoderLine, which
// keeps the test's access to the settings ordered with the server's.
class RemoteOutputs : public ::testing::Test, public vc::IRemoteHost
{
protected:
    void SetUp() override
    {
        for (const char *name : {"One", "Two"}) {
            TBroadcastOutput *o = Settings.BOutputs->Add();
            o->sServer = QStringLiteral("stream.example.org:8000");
            // A password per output, so that a leak or a mix-up between the two can be told apart.
            o->sPassword = QStringLiteral("src-%1").arg(QLatin1String(name));
            o->sAdminPassword = QStringLiteral("adm & <x>");
            o->sDisplayName = QLatin1String(name);
            o->bEnabled = true;
        }
        Client.Start(this);
    }
    void TearDown() override { Client.Remote.Stop(); }
    TBroadcastSettings *BroadcastSettings() override { return &Settings; }
    void SavePlayerSettings() override { ++Saves; }
    void RestartOutput(int AIndex) override { Restarts << AIndex; }
    void StopOutput(int AIndex) override { Stops << AIndex; }
    // The server's thread reaches the settings under the broadcast lock. The test takes it
    // around each request too: the reply comes back through curl, a hand-over no thread
    // checker sees, and the lock orders the test's own reads and writes with the server's.
    TReply Ask(const QString &AQuery) const
    {
        { TBroadcastLock L; }
        const TReply r = Client.Ask(AQuery);
        { TBroadcastLock L; }
        return r;
    }
    // AMore carries the id or the limit. The XML is percent-encoded, as its quotes, spaces and
    // ampersands would otherwise break the query.
    TReply Set(const QString &AXml, const QString &AMore)
    {
        return Ask(QStringLiteral("action=setencoder&%1&data=%2").arg(AMore, QString::fromLatin1(QUrl::toPercentEncoding(AXml))));
    }
    // The element is on the second line, after the XML declaration. value(1) gives an empty array
    // when there is no such line, and trimmed drops the carriage return.
    QByteArray EncoderLine(int AId)
    {
        const TReply r = Ask(QStringLiteral("action=getencoder&id=%1").arg(AId));
        return r.Body.split('\n').value(1).trimmed();
    }

    TBroadcastSettings Settings;
    TRemoteClient Client;
    int Saves = 0;
    QList<int> Restarts, Stops;
};

TEST_F(RemoteOutputs, GetMasksAndGetThenSetChangesNothing)
{
    const QByteArray line = EncoderLine(1);
    EXPECT_EQ(line, QByteArray("<Encoder Server=\"stream.example.org:8000\" Password=\"********\" Public=\"False\" Format=\"0\" "
                               "Bitrate=\"128\" Encoding=\"0\" SampleRate=\"44100\" Channels=\"2\" StatPassword=\"********\" "
                               "DisplayName=\"Two\" Enabled=\"True\" UseStatsRelay=\"False\" RelayAddress=\"\" RelayType=\"0\" "
                               "RelayMount=\"\" RelaySSL=\"False\" ></Encoder>"));
    EXPECT_FALSE(Ask(QStringLiteral("action=getencoder&id=1")).Body.contains("src-Two"));
    // The line goes back just as it was read, with asterisks for both passwords. Those must be
    // taken as "unchanged", or a client that reads and writes back would wipe the stored
    // passwords.
    EXPECT_EQ(Set(QString::fromUtf8(line), QStringLiteral("id=1")).Body, QByteArray("OK"));
    EXPECT_EQ(Settings.BOutputs->Items(1)->sPassword, QStringLiteral("src-Two"));
    EXPECT_EQ(Settings.BOutputs->Items(1)->sAdminPassword, QStringLiteral("adm & <x>"));
    EXPECT_TRUE(Restarts.isEmpty());
    // The settings are saved even though nothing differs, but the output is not restarted.
    EXPECT_EQ(Saves, 1);
    // Out of range: an empty document.
    const TReply none = Ask(QStringLiteral("action=getencoder&id=2"));
    EXPECT_EQ(none.Status, 200);
    EXPECT_TRUE(none.Body.isEmpty());
}

TEST_F(RemoteOutputs, SetChangesOnlyGivenAttributes)
{
    EXPECT_EQ(Set(QStringLiteral("<Encoder DisplayName=\"Renamed\" />"), QStringLiteral("id=0")).Status, 200);
    const TBroadcastOutput *o = Settings.BOutputs->Items(0);
    EXPECT_EQ(o->sDisplayName, QStringLiteral("Renamed"));
    EXPECT_TRUE(o->bEnabled); // not given: kept
    EXPECT_EQ(o->sServer, QStringLiteral("stream.example.org:8000"));
    EXPECT_TRUE(Restarts.isEmpty()); // a name does not restart
    EXPECT_EQ(Saves, 1);
    // Several rules at once: booleans are read in any case, the unreadable bitrate leaves 128 in
    // place, and the other attributes still apply.
    Set(QStringLiteral("<Encoder Public=\"TRUE\" Bitrate=\"x\" Password=\"new\" Enabled=\"false\" />"), QStringLiteral("id=0"));
    EXPECT_TRUE(o->bPublic);
    EXPECT_FALSE(o->bEnabled);
    EXPECT_EQ(o->iBitrate, 128);
    EXPECT_EQ(o->sPassword, QStringLiteral("new"));
    // Three values changed in one request, and the output is restarted once.
    EXPECT_EQ(Restarts, QList<int>({0}));
}

TEST_F(RemoteOutputs, AddWithinTheLimit)
{
    const QString xml = QStringLiteral("<Encoder Server=\"other:8000\" />");
    // Without an id the request adds an output. Two exist, which is above a limit of 1, so it is
    // refused. Below, a limit of 2 still lets a third one in: only a count already over the limit
    // is turned away.
    TReply r = Set(xml, QStringLiteral("limit=1"));
    EXPECT_EQ(r.Status, 409);
    EXPECT_EQ(r.Body, QByteArray("Limit reached"));
    EXPECT_EQ(Settings.BOutputs->Count(), 2);
    EXPECT_EQ(Set(xml, QStringLiteral("limit=2")).Body, QByteArray("OK"));
    EXPECT_EQ(Settings.BOutputs->Count(), 3);
    EXPECT_EQ(Set(xml, QStringLiteral("id=99&limit=1")).Body, QByteArray("OK")); // a given id tests no limit
    EXPECT_EQ(Settings.BOutputs->Count(), 4);
    // The id 99 named no output, so the new one was appended at index 3 and not at the index asked
    // for.
    EXPECT_EQ(Settings.BOutputs->Items(3)->sServer, QStringLiteral("other:8000"));
    // An unclosed element, a wrong root and empty data. Each must be refused before an output is
    // added, as the count below confirms.
    for (const char *bad : {"<Encoder Server=\"x\"", "<Other />", ""}) {
        r = Set(QLatin1String(bad), QStringLiteral("id=-1"));
        EXPECT_EQ(r.Status, 400) << bad;
    }
    EXPECT_EQ(Settings.BOutputs->Count(), 4);
}

TEST_F(RemoteOutputs, DeleteSavesAndShifts)
{
    TReply r = Ask(QStringLiteral("action=deleteencoder&id=5"));
    EXPECT_EQ(r.Status, 404);
    // An unknown id leaves the settings unsaved.
    EXPECT_EQ(Saves, 0);
    r = Ask(QStringLiteral("action=deleteencoder&id=0"));
    EXPECT_EQ(r.Body, QByteArray("OK"));
    EXPECT_EQ(Stops, QList<int>({0}));
    ASSERT_EQ(Settings.BOutputs->Count(), 1);
    // The second output has moved to index 0. Ids are positions, so a client must read them again
    // after a delete.
    EXPECT_EQ(Settings.BOutputs->Items(0)->sDisplayName, QStringLiteral("Two"));
    EXPECT_EQ(Saves, 1);
}

TEST_F(RemoteOutputs, EncoderStatusLines)
{
    // Written without a lock of its own: the lock that Ask takes before sending hands these
    // changes to the server's thread.
    Settings.BOutputs->Items(0)->ConnectError = QStringLiteral("refused <x>");
    // With no display name, the status line falls back to the server address. The output is also
    // disabled, and is listed all the same.
    Settings.BOutputs->Items(1)->sDisplayName.clear();
    Settings.BOutputs->Items(1)->bEnabled = false;
    const TReply r = Ask(QStringLiteral("action=encoderstatus"));
    const QList<QByteArray> lines = r.Body.split('\n');
    // Six pieces: the declaration, the opening line, two encoders, the closing line and the empty
    // text after the last line break.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[2].startsWith("<Encoder index=\"0\" status=\"")) << lines[2].constData();
    EXPECT_TRUE(lines[2].contains("error=\"refused &lt;x&gt;\" name=\"One\" listeners=\"0\" />"));
    EXPECT_TRUE(lines[3].contains("error=\"\" name=\"stream.example.org:8000\""));
}

} // namespace
