#include "playback/playliststate.h"

#include "core/datafolder.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ShortStr(const char *s)
{
    return QByteArray(1, char(qstrlen(s))) + s;
}

TEST(PlaylistState, BinaryForm)
{
    QTemporaryDir dir;
    TPlaylistState st;
    st.C()->Add();
    TPlaylistStateItem *second = st.C()->Add();
    second->Played = true;
    second->CueIn = 1500;
    const QString fn = dir.path() + QStringLiteral("/a.m3u8.state");
    WriteComponentFile(&st, fn);
    QByteArray expected = "TPF0" + ShortStr("TPlaylistState") + ShortStr("") + ShortStr("C");
    expected += char(14);
    expected += char(1);
    expected += char(0); // the first item stores nothing
    expected += char(1);
    expected += ShortStr("Played") + char(9);
    expected += ShortStr("CueIn") + char(3) + QByteArray("\xDC\x05", 2);
    expected += char(0);
    expected += char(0);                  // end of the collection
    expected += QByteArray("\0\0", 2);    // end of properties, end of children
    EXPECT_EQ(vctest::readFile(fn).toHex(' '), expected.toHex(' '));

    TPlaylistState back;
    ReadComponentFile(&back, fn);
    ASSERT_EQ(back.C()->Count(), 2);
    EXPECT_FALSE(back.C()->GetItem(0)->Played);
    EXPECT_EQ(back.C()->GetItem(0)->CueIn, -1);
    EXPECT_TRUE(back.C()->GetItem(1)->Played);
    EXPECT_EQ(back.C()->GetItem(1)->CueIn, 1500);
}

TEST(PlaylistState, LevelAndWideIntegers)
{
    TPlaylistState st;
    TPlaylistStateItem *i = st.C()->Add();
    i->Level = -3.5;
    i->Mix = 100000;
    i->FadeOut = -100;
    const QByteArray bin = vc::ComponentToBinary(&st);
    EXPECT_TRUE(bin.contains(ShortStr("Level") + char(5))) << bin.toHex(' ').toStdString();
    EXPECT_TRUE(bin.contains(ShortStr("Mix") + char(4) + QByteArray("\xA0\x86\x01\x00", 4)));
    EXPECT_TRUE(bin.contains(ShortStr("FadeOut") + char(2) + char(-100)));
    TPlaylistState back;
    vc::BinaryToComponent(&back, bin);
    EXPECT_EQ(back.C()->GetItem(0)->Level, -3.5);
    EXPECT_EQ(back.C()->GetItem(0)->Mix, 100000);
    i->Level = 0;
    EXPECT_FALSE(vc::ComponentToBinary(&st).contains("Level"));
}

TEST(XMLItem, RoundTripResolvesEntities)
{
    const QString xml = StringsToXMLItem({QStringLiteral("ID=7"), QStringLiteral("Name=A&B \"<x>\""),
                                          QStringLiteral("Note=a=b")});
    EXPECT_EQ(xml, QStringLiteral("<item ID=\"7\" Name=\"A&amp;B &quot;&lt;x&gt;&quot;\" Note=\"a=b\" />"));
    EXPECT_EQ(XMLItemToStrings(xml), QStringList({QStringLiteral("ID=7"), QStringLiteral("Name=A&B \"<x>\""),
                                                  QStringLiteral("Note=a=b")}));
    EXPECT_EQ(StringsToXMLItem({}), QStringLiteral("<item />"));
    EXPECT_TRUE(XMLItemToStrings(QStringLiteral("<item />")).isEmpty());
}

TEST(XMLItem, SeveralItemsAndOtherElements)
{
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?><items><item a=\"1\"/><Item b=\"2\"/>"
                                       "<item c=\"&#233;\" d=\"x\"/></items>");
    EXPECT_EQ(XMLItemToStrings(xml), QStringList({QStringLiteral("a=1"), QStringLiteral("c=é"), QStringLiteral("d=x")}));
    EXPECT_EQ(XMLItemToStrings(QStringLiteral("<item a=\"1\"/><item b=\"2\"/>")),
              QStringList({QStringLiteral("a=1"), QStringLiteral("b=2")}));
    QString error;
    EXPECT_EQ(XMLItemToStrings(QStringLiteral("<item a=\"1\"/><item b=\"2"), &error), QStringList({QStringLiteral("a=1")}));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextConversion, Table)
{
    QTemporaryDir dir;
    vc::SetupDataFolder(dir.path(), {});
    EXPECT_EQ(ApplyTextConversion(QStringLiteral("Bär")), QStringLiteral("Bär")); // no table
    ASSERT_TRUE(vctest::writeFile(dir.path() + QStringLiteral("/textconversion.txt"),
                                  "[Other]\r\na=x\r\n[Convert]\r\n\xC3\xA4=ae\r\n\xC3\x9F=ss\r\n"
                                  "\xC3\x9F=second\r\n\xF0\x9F\x8E\xB5=(note)\r\nx=\r\n"));
    EXPECT_EQ(ApplyTextConversion(QStringLiteral("Bär ÄSSß x")), QStringLiteral("Baer aeSSss x"));
    EXPECT_EQ(ApplyTextConversion(QString::fromUtf8("a\xF0\x9F\x8E\xB5")), QStringLiteral("a(note)"));
    const QString other = dir.path() + QStringLiteral("/other.txt");
    ASSERT_TRUE(vctest::writeFile(other, "[convert]\nB=b\n"));
    EXPECT_EQ(ApplyTextConversion(QStringLiteral("Bär"), other), QStringLiteral("bär"));
}

} // namespace
