// The container editor on its private playlist: what OK makes of the list and the name.
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/containers.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_container.h"
#include "player/scheduler/vc_itemeditors.h"
#include "player/panels/tests/panel_testutil.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using vc::TContainerFrm;

// Runs each test with a fresh standard profile installed for the whole test body. The editors are
// locals of the test bodies, so they are destroyed before TearDown withdraws the profile.
class ContainerEditor : public ::testing::Test
{
protected:
    void SetUp() override { SetProfile(&Prof); }
    // Clears the global pointer before Prof is destroyed with the fixture, so nothing is left
    // pointing at a dead profile.
    void TearDown() override { SetProfile(nullptr); }
    TProfileStd Prof;
};

TEST_F(ContainerEditor, NameAndFilesAreKeptAnotherPropertyIsDropped)
{
    QString entry = MakeContainerText({QStringLiteral("/m/a b.mp3"), QStringLiteral("/m/c.mp3"), QStringLiteral("/m/d.mp3")});
    // The name holds spaces and a bar, so the checks below also show that these characters survive
    // the trip through LoadEntry and ResultText.
    SetContainerProp(entry, 0, QStringLiteral("Morning | Show"));
    // Gives the entry a second property for the editor to drop: two go in, and one is counted in
    // the result.
    SetContainerProp(entry, 1, QStringLiteral("255"));
    TContainerFrm f;
    f.Init();
    f.LoadEntry(entry);
    EXPECT_EQ(f.edContainerName->text(), QStringLiteral("Morning | Show"));
    ASSERT_EQ(f.FFrame->Playlist()->Count(), 3);
    const QString out = f.ResultText();
    EXPECT_EQ(GetContainerFiles(out), GetContainerFiles(entry));
    EXPECT_EQ(GetContainerProp(out, 0), QStringLiteral("Morning | Show"));
    EXPECT_EQ(GetContainerProp(out, 1), QString()) << "only the name is carried over";
    EXPECT_EQ(GetContainerProps(out).size(), 1);

    f.edContainerName->clear();
    // pos starts at 0, so the -1 expected below must have been written by FindContainerProps.
    int pos = 0, len = 0;
    FindContainerProps(f.ResultText(), pos, len);
    EXPECT_EQ(pos, -1) << "no property block without a name";
    EXPECT_EQ(f.ResultText(), MakeContainerText(GetContainerFiles(entry)));
}

TEST_F(ContainerEditor, AnEmptiedListAndAddedStreams)
{
    TContainerFrm f;
    f.Init();
    f.LoadEntry(MakeContainerText({QStringLiteral("/m/a.mp3")}));
    f.FFrame->Playlist()->ClearPlaylist(TPlaylistClearFlag::cfAll);
    EXPECT_EQ(f.ResultText(), QStringLiteral("container="));
    f.edContainerName->setText(QStringLiteral("Ads"));
    // The expected text comes from the same helper the entries use, so the test demands a name
    // without files but does not fix how the property block is laid out.
    QString named = QStringLiteral("container=");
    SetContainerProp(named, 0, QStringLiteral("Ads"));
    EXPECT_EQ(f.ResultText(), named);

    // The list is empty at this point, so the stream takes index 0 and the two files follow, which
    // makes three.
    f.AddStream(QStringLiteral("http://example.org/live"), QStringLiteral("Live title"));
    f.AddFiles({QStringLiteral("/m/x.mp3"), QStringLiteral("/m/y.mp3")});
    ASSERT_EQ(f.FFrame->Playlist()->Count(), 3);
    EXPECT_EQ(f.FFrame->Playlist()->GetPlaylistItem(0)->BroadcastTitle, QStringLiteral("Live title"))
        << "the title shows while editing";
    const QString out = f.ResultText();
    // The search is case-sensitive: "Live" would match the title, but not the lower-case "live"
    // that ends the stream's address.
    EXPECT_FALSE(out.contains(QStringLiteral("Live"))) << out.toStdString();
    EXPECT_EQ(GetContainerFiles(out).value(0), QStringLiteral("http://example.org/live"));
    EXPECT_EQ(GetContainerFiles(out).size(), 3);

    // A new container: an empty text adds nothing.
    TContainerFrm g;
    g.Init();
    g.LoadEntry(QString());
    EXPECT_EQ(g.FFrame->Playlist()->Count(), 0);
    EXPECT_EQ(g.ResultText(), QStringLiteral("container="));
}

TEST_F(ContainerEditor, TheAddCommandsTakeTheMainMenusCaptions)
{
    // The language is set up before the form, because Init must already find it. The quotes around
    // the Ordner value keep its outer spaces, which the expected caption has too. The two escaped
    // bytes are the UTF-8 form of "ü".
    paneltest::TestLanguage lang(QStringLiteral("ContainerTest"),
                                 "[Form1.MenuItems]\r\nN25=Titel hinzuf\xC3\xBCgen...\r\nAddfolder1=' Ordner... '\r\n"
                                 "Addtrack1=not this key\r\n[Container.Captions]\r\nlbName=Bezeichnung\r\n");
    ASSERT_TRUE(lang.Ok);
    TContainerFrm f;
    f.Init();
    QStringList texts;
    for (QAction *a : f.pmAdd->actions())
        texts << a->text();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Titel hinzufügen..."), QStringLiteral(" Ordner... "),
                                  QStringLiteral("Add network stream...")}))
        << "a missing key keeps the item's own caption";
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("lbName"))->text(), QStringLiteral("Bezeichnung"));
}

} // namespace
