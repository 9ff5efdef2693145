/*
 * Checks container entries from the encoding of their text up to their expansion in a playlist.
 * File names are form-encoded so that a bare "|" can separate them, and an optional "<...>" block
 * in front carries properties such as the name and the colour. The first tests cover the encoder
 * alone, the next ones the entry text built on it, and the last insert the files into a real
 * TPlaylist while message boxes are recorded instead of shown.
 */
#include "playback/containers.h"

#include "core/sysutils.h"
#include "playback/playlist.h"
#include "playback/tests/testsettings.h"
#include "playback/urlencoding.h"

#include <gtest/gtest.h>

namespace {

// A blank becomes "+", so a real plus has to become "%2B" or decoding would turn it into a blank.
// Other characters are encoded byte by byte as UTF-8: "€" gives three escapes. A character outside
// the basic plane is two units in a QString, which must be joined first to give one 4-byte
// sequence. Decoding also accepts lower-case hex digits.
TEST(URLEncoding, FormEncoding)
{
    EXPECT_EQ(URLEncode(QStringLiteral("Az09!$'()*-.@_")), QStringLiteral("Az09!$'()*-.@_"));
    EXPECT_EQ(URLEncode(QStringLiteral("a b|c<d>e%f+g/h:i\\")), QStringLiteral("a+b%7Cc%3Cd%3Ee%25f%2Bg%2Fh%3Ai%5C"));
    EXPECT_EQ(URLEncode(QStringLiteral("é€")), QStringLiteral("%C3%A9%E2%82%AC"));
    EXPECT_EQ(URLEncode(QString::fromUtf8("\xF0\x9F\x8E\xB5")), QStringLiteral("%F0%9F%8E%B5")); // one 4-byte sequence
    for (const QString &s : {QStringLiteral("a b|c"), QString::fromUtf8("Ünï ©ødé 曲 \xF0\x9F\x8E\xB5"), QString()})
        EXPECT_EQ(URLDecode(URLEncode(s)), s);
    EXPECT_EQ(URLDecode(QStringLiteral("a+b%2bc%c3%A9")), QStringLiteral("a b+cé"));
}

// Positions count from 0 and point at the "%": 2 in "ab%zz". An escape cut off by the end of the
// text, as in "abc%4", has its own message.
TEST(URLEncoding, MalformedTextRaises)
{
    try {
        URLDecode(QStringLiteral("ab%zz"));
        FAIL() << "no error";
    } catch (const EURLDecodeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid URL encoded character (%zz) at position 2"));
    }
    try {
        URLDecode(QStringLiteral("abc%4"));
        FAIL() << "no error";
    } catch (const EURLDecodeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error decoding URL style (%XX) encoded string at position 3"));
    }
    // Filled beforehand to show that a failed decode leaves the caller's result untouched.
    QString r = QStringLiteral("kept");
    QString error;
    EXPECT_FALSE(vc::TryURLDecode(QStringLiteral("%"), r, &error));
    EXPECT_EQ(r, QStringLiteral("kept"));
    EXPECT_FALSE(error.isEmpty());
}

// The list is split at "|" before decoding, so the "%7C" inside a file name never separates files.
// "a||b" keeps its empty middle entry, yet "container=" alone gives no files rather than one empty
// name.
TEST(Containers, TextAndFiles)
{
    const QString c = MakeContainerText({QStringLiteral("/a b/x.mp3"), QStringLiteral("/d/y|z.mp3")});
    EXPECT_EQ(c, QStringLiteral("container=%2Fa+b%2Fx.mp3|%2Fd%2Fy%7Cz.mp3"));
    EXPECT_EQ(GetContainerFiles(c), QStringList({QStringLiteral("/a b/x.mp3"), QStringLiteral("/d/y|z.mp3")}));
    EXPECT_EQ(GetContainerFirstFile(c), QStringLiteral("/a b/x.mp3"));
    EXPECT_EQ(MakeContainerText({}), QStringLiteral("container="));
    EXPECT_EQ(MakeContainerText({QStringLiteral("/one.mp3")}), QStringLiteral("container=%2Fone.mp3"));
    EXPECT_TRUE(GetContainerFiles(QStringLiteral("container=")).isEmpty());
    EXPECT_EQ(GetContainerFiles(QStringLiteral("CONTAINER=a||b")),
              QStringList({QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_TRUE(GetContainerFiles(QStringLiteral("cont")).isEmpty()); // shorter than the prefix
}

// The block is encoded as a whole: "name=value" lines joined by CR LF, which appear as "%3D" and
// "%0D%0A". A ">" inside a value would be encoded too and so cannot close the block early.
TEST(Containers, Properties)
{
    QString c = MakeContainerText({QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")});
    const QString files = QStringLiteral("%2Fa.mp3|%2Fb.mp3");
    SetContainerProp(c, 0, QStringLiteral("Morning Show"));
    EXPECT_EQ(c, QStringLiteral("container=<name%3DMorning+Show>") + files);
    EXPECT_EQ(GetContainerProp(c, 0), QStringLiteral("Morning Show"));
    SetContainerProp(c, 1, QStringLiteral("#FF0000"));
    EXPECT_EQ(c, QStringLiteral("container=<name%3DMorning+Show%0D%0Acolor%3D%23FF0000>") + files);
    EXPECT_EQ(GetContainerProps(c), QStringList({QStringLiteral("name=Morning Show"), QStringLiteral("color=#FF0000")}));
    EXPECT_EQ(GetContainerFiles(c), QStringList({QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")}));
    SetContainerProp(c, 0, QStringLiteral("Evening"));
    EXPECT_EQ(GetContainerProp(c, 0), QStringLiteral("Evening"));
    // An empty value removes its property. When the last one goes, the "<>" goes with it, and the
    // text equals an entry that never had properties.
    SetContainerProp(c, 0, QString());
    SetContainerProp(c, 1, QString());
    EXPECT_EQ(c, QStringLiteral("container=") + files);
    EXPECT_EQ(ContainerPropName(2), QString());
    EXPECT_EQ(GetContainerProp(c, 7), QString());

    // Properties without files.
    const QString bare = QStringLiteral("container=<name%3DA>");
    EXPECT_TRUE(GetContainerFiles(bare).isEmpty());
    EXPECT_EQ(GetContainerFirstFile(bare), QString());
    // A block without its ">" is no block: it stays in front of the file list.
    const QString open = QStringLiteral("container=<name%3DA|b");
    // A position of -1 means that no block was found; stripping the header then removes only the
    // "container=" prefix.
    int pos = 0, len = 0;
    FindContainerProps(open, pos, len);
    EXPECT_EQ(pos, -1);
    EXPECT_TRUE(GetContainerProps(open).isEmpty());
    QString stripped = open;
    StripContainerHeader(stripped);
    EXPECT_EQ(stripped, QStringLiteral("<name%3DA|b"));
}

// Collects message box texts and answers IDOK at once, so no test waits for a user. The presenter
// captures this fixture, so the earlier one must be put back before the fixture is destroyed.
class ContainerExpansion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = vc::SetMessageBoxPresenter([this](const QString &t, const QString &, int) {
            boxes << t;
            return IDOK;
        });
    }
    void TearDown() override { vc::SetMessageBoxPresenter(previous); }
    QStringList boxes;
    vc::TMessageBoxPresenter previous;
};

TEST_F(ContainerExpansion, InsertsEachFileInOneUpdate)
{
    TTestSettings settings;
    TPlaylist pl;
    TPlaylistAddParams p;
    pl.AddTrack(QStringLiteral("/first.mp3"), p);
    pl.AddTrack(QStringLiteral("/last.mp3"), p);
    int changes = 0;
    // Connected after the two AddTrack calls so that only the insertion is counted: two files, one
    // change signal.
    pl.OnPlaylistChange.connect([&] { ++changes; });
    const QString c = MakeContainerText({QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")});
    EXPECT_EQ(InsertContainerTracks(c, pl, 1, true), 2);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(pl.Count(), 4);
    EXPECT_EQ(pl.GetPlaylistItem(1)->FN, QStringLiteral("/a.mp3"));
    EXPECT_EQ(pl.GetPlaylistItem(2)->FN, QStringLiteral("/b.mp3"));
    EXPECT_TRUE(pl.GetPlaylistItem(2)->Scheduled);
    EXPECT_EQ(pl.GetPlaylistItem(3)->FN, QStringLiteral("/last.mp3"));
    EXPECT_EQ(MakeContainerFromPlaylist(pl),
              QStringLiteral("container=%2Ffirst.mp3|%2Fa.mp3|%2Fb.mp3|%2Flast.mp3"));
}

// The first file is readable and the second is not, and still nothing is inserted. The reported
// position is 0 because it counts within the broken name "%ZZ.mp3", not within the whole entry.
// The same text fails in three ways: a false result with a message, an exception, and a message
// box with -1 returned.
TEST_F(ContainerExpansion, MalformedEntryIsReportedNotRaised)
{
    TPlaylist pl;
    QStringList files;
    QString error;
    const QString bad = QStringLiteral("container=%2Fa.mp3|%ZZ.mp3");
    EXPECT_FALSE(vc::TryGetContainerFiles(bad, files, &error));
    EXPECT_EQ(error, QStringLiteral("Invalid URL encoded character (%ZZ) at position 0"));
    EXPECT_THROW(GetContainerFiles(bad), EURLDecodeError);
    EXPECT_EQ(InsertContainerTracks(bad, pl, -1, false), -1);
    EXPECT_EQ(pl.Count(), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Container entry cannot be read: Invalid URL encoded character (%ZZ) at position 0"));
}

} // namespace
