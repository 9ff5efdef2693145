/*
 * Tests how a getfile command picks one file from a folder, and what happens to that file once it
 * has been played. The usual path is that ProcessGetfileCommand returns a file and, with /delete
 * or /move, keeps it in Items(), MarkGetfileItemPlayed flags it, and the next command or
 * ProcessPlayedGetfileItems trashes, deletes or moves it. The fixture supplies a scratch folder
 * and redirects XDG_DATA_HOME, so the real trash is left alone. A list built with a state file
 * path also stores its pending items there, which the restart tests rely on.
 */
#include "playback/m3u.h"
#include "player/scheduler/vc_getfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

using namespace vc;

namespace {

// An ASSERT in a helper returns only from the helper, so after a failed open the calling test
// carries on without the file.
void Touch(const QString &AFN, qint64 AModSecs = 0)
{
    QFile f(AFN);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
    f.close();
    QThread::msleep(15); // birth times a few milliseconds apart
    // Zero leaves the current time in place. utime sets access and modification time but not the
    // birth time, so a test can make the two orders disagree.
    if (AModSecs) {
        struct utimbuf t{time_t(AModSecs), time_t(AModSecs)};
        ASSERT_EQ(utime(QFile::encodeName(AFN).constData(), &t), 0);
    }
}

struct GetfileTest : ::testing::Test
{
    QTemporaryDir Tmp;
    // Dir ends in a slash, so tests append file names directly. Trash is the data home itself;
    // trashed files land in Trash/files below it.
    QString Dir, Trash, StateFile;
    QByteArray OldXdg;
    void SetUp() override
    {
        InitSupportedExtensions();
        Dir = Tmp.path() + "/My News/";
        Trash = Tmp.path() + "/xdg";
        StateFile = Tmp.path() + "/pending.json";
        QDir().mkpath(Dir);
        QDir().mkpath(Trash);
        // The environment belongs to the whole process, so the old value is kept for TearDown.
        OldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", Trash.toLocal8Bit());
    }
    void TearDown() override
    {
        // qgetenv gives an empty array both for an unset and for an empty variable, so either one
        // ends up unset.
        if (OldXdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", OldXdg);
    }
    // The folder contains a blank and must be quoted to stay one word. The two-argument arg fills
    // both places in one pass, so a percent sign in the path is not taken for a place marker.
    QString Cmd(const QString &ARest) const { return QStringLiteral("getfile \"%1\" %2").arg(Dir, ARest); }
};

} // namespace

// Each single blank separates, so two in a row yield an empty word between them. A tab is ordinary
// text, and quotes group words and are dropped.
TEST(GetfileWords, SplitsLikeTheCommandLanguage)
{
    EXPECT_EQ(SplitGetfileWords("getfile \"a b\" /first"), QStringList({"getfile", "a b", "/first"}));
    EXPECT_EQ(SplitGetfileWords("getfile  x"), QStringList({"getfile", "", "x"}));
    EXPECT_EQ(SplitGetfileWords("getfile a\tb /x"), QStringList({"getfile", "a\tb", "/x"}));
}

TEST_F(GetfileTest, CommandsPickTheRightFile)
{
    // Modification times run against the names, so /first and /newest differ; birth times
    // (where kept) follow the creation order a1, a2, a10.
    Touch(Dir + "a1.wav", 3000);
    Touch(Dir + "a2.wav", 2000);
    Touch(Dir + "a10.wav", 1000);
    Touch(Dir + "list.m3u8", 500);
    // This file and the folder sub.wav are made last and have the latest modification times, so
    // either would win /newest if it counted as a candidate.
    Touch(Dir + "notes.txt", 9000);
    QDir().mkpath(Dir + "sub.wav");
    // Without birth times the expected picks follow modification time: a1.wav with 3000 is the
    // newest and list.m3u8 with 500 the oldest, the reverse of the creation order.
    const bool birth = QFileInfo(Dir + "a1.wav").birthTime().isValid();
    struct TCase
    {
        QString Rest;
        QString Expect; // empty: nothing
    } cases[] = {
        {"/first", "a1.wav"},
        {"/first /first", "a1.wav"},
        {"/FIRST", "a1.wav"},
        {"/newest /first", birth ? "list.m3u8" : "a1.wav"},
        {"/oldest", birth ? "a1.wav" : "list.m3u8"},
    };
    TGetfileList l;
    for (const TCase &c : cases)
        EXPECT_EQ(l.ProcessGetfileCommand(Cmd(c.Rest)), Dir + c.Expect) << c.Rest.toStdString();
    // Random stays among the candidates; folder alone or a missing folder gives nothing.
    const QStringList ok{Dir + "a1.wav", Dir + "a2.wav", Dir + "a10.wav", Dir + "list.m3u8"};
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(ok.contains(l.ProcessGetfileCommand(Cmd("/random"))));
    EXPECT_EQ(l.ProcessGetfileCommand(QStringLiteral("getfile \"%1\"").arg(Dir)), QString());
    // The two blanks make the folder word empty, so /first has no folder to search.
    EXPECT_EQ(l.ProcessGetfileCommand("getfile  /first"), QString());
    EXPECT_EQ(l.ProcessGetfileCommand("getfile " + Tmp.path() + "/none /first"), QString());
    EXPECT_TRUE(l.Items().empty()); // nothing pending without delete or move
}

// Runs of digits compare as numbers, so 2 sorts before 10 although the character 2 is greater than
// 1, and 9b sorts before 10a because the number decides before the letter. Names that differ only
// in case must still not compare equal.
TEST_F(GetfileTest, NaturalOrder)
{
    auto cmp = [](const char *A, const char *B) {
        return CompareGetfileItems({A, {}}, {B, {}});
    };
    EXPECT_LT(cmp("/x/track2.mp3", "/x/track10.mp3"), 0);
    EXPECT_LT(cmp("/x/track02.mp3", "/x/track10.mp3"), 0);
    EXPECT_LT(cmp("/x/a9b.mp3", "/x/a10a.mp3"), 0);
    EXPECT_GT(cmp("/x/b.mp3", "/x/A.mp3"), 0);
    EXPECT_NE(cmp("/x/a.mp3", "/x/A.mp3"), 0);
}

TEST_F(GetfileTest, PlayedFileIsTrashedAtTheNextCommand)
{
    Touch(Dir + "a1.wav");
    Touch(Dir + "a2.wav");
    TGetfileList l(StateFile);
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first /delete")), Dir + "a1.wav");
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first /delete")), Dir + "a1.wav"); // not played yet
    // Asking twice for the same file leaves one entry, not two.
    ASSERT_EQ(l.Items().size(), 1u);
    l.MarkGetfileItemPlayed(Dir + "a1.wav");
    l.MarkGetfileItemPlayed(Dir + "other.wav"); // not pending: nothing
    EXPECT_TRUE(QFileInfo::exists(Dir + "a1.wav")); // stays until the next command
    // Played items are dealt with before the pick, so a1.wav is already gone when /first looks and
    // a2.wav is returned.
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first")), Dir + "a2.wav");
    EXPECT_FALSE(QFileInfo::exists(Dir + "a1.wav"));
    EXPECT_TRUE(QFileInfo::exists(Trash + "/Trash/files/a1.wav"));
    EXPECT_TRUE(l.Items().empty());
}

TEST_F(GetfileTest, DeleteWithoutTrashAndReadOnlyFile)
{
    Touch(Dir + "a1.wav");
    // On Linux, removing a file needs write permission on its folder, not on the file, so a
    // read-only file must still go.
    QFile(Dir + "a1.wav").setPermissions(QFileDevice::ReadOwner);
    TGetfileList l;
    // Answering false here makes the disposal remove the file outright, so it must not turn up in
    // the trash either.
    l.DeleteToTrash = [] { return false; };
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first /delete")), Dir + "a1.wav");
    l.MarkGetfileItemPlayed(Dir + "a1.wav");
    l.ProcessPlayedGetfileItems();
    EXPECT_FALSE(QFileInfo::exists(Dir + "a1.wav"));
    EXPECT_FALSE(QFileInfo::exists(Trash + "/Trash/files/a1.wav"));
}

TEST_F(GetfileTest, MoveWinsOverDeleteAndKeepsTheTargetsCase)
{
    const QString target = Tmp.path() + "/Played Items";
    QDir().mkpath(target);
    Touch(Dir + "a1.wav");
    Touch(target + "/a1.wav"); // replaced
    TGetfileList l;
    // The whole /MOVE word is quoted because the target holds a blank. The switch is accepted in
    // capitals while the path keeps its own case.
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first /delete \"/MOVE=" + target + "\"")), Dir + "a1.wav");
    ASSERT_EQ(l.Items().size(), 1u);
    EXPECT_EQ(l.Items()[0].Move, target);
    l.MarkGetfileItemPlayed(Dir + "a1.wav");
    // Move mode still offers a played file that waits for its move.
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first")), QString()); // moved first: folder empty
    EXPECT_TRUE(QFileInfo::exists(target + "/a1.wav"));
    EXPECT_TRUE(l.Items().empty());
}

TEST_F(GetfileTest, FailedMoveStaysPendingAndIsRetried)
{
    Touch(Dir + "a1.wav");
    Touch(Dir + "a2.wav");
    const QString target = Tmp.path() + "/later";
    TGetfileList l;
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first /move=" + target)), Dir + "a1.wav");
    l.MarkGetfileItemPlayed(Dir + "a1.wav");
    // The target folder is missing: the move fails, the file stays pending and, in move
    // mode, can be picked again; delete mode skips it.
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first /move=" + target)), Dir + "a1.wav");
    EXPECT_EQ(l.Items().size(), 1u);
    // Delete mode passes over the played a1.wav and makes a2.wav pending as well, so two entries
    // now wait and only the first is marked played.
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first /delete")), Dir + "a2.wav");
    QDir().mkpath(target);
    l.ProcessPlayedGetfileItems();
    EXPECT_TRUE(QFileInfo::exists(target + "/a1.wav"));
    ASSERT_EQ(l.Items().size(), 1u); // a2 waits, not played
    EXPECT_EQ(l.Items()[0].FN, Dir + "a2.wav");
}

TEST_F(GetfileTest, PendingListSurvivesARestart)
{
    Touch(Dir + "a1.wav");
    {
        TGetfileList l(StateFile);
        l.DeleteToTrash = [] { return false; };
        EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first /delete")), Dir + "a1.wav");
        l.MarkGetfileItemPlayed(Dir + "a1.wav");
    }
    // The second list gets its entry, with the played flag, from the state file alone.
    // DeleteToTrash belongs to the object and is set again.
    TGetfileList l(StateFile);
    l.DeleteToTrash = [] { return false; };
    ASSERT_EQ(l.Items().size(), 1u);
    EXPECT_TRUE(l.Items()[0].Played);
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first")), QString());
    EXPECT_FALSE(QFileInfo::exists(Dir + "a1.wav"));
    // A third list reads the file once more, which shows that the removal of the entry was saved
    // too.
    EXPECT_TRUE(TGetfileList(StateFile).Items().empty());
}

// A state file that cannot be parsed sets LoadError and does not stop commands from working, but a
// new pending item must not overwrite its contents.
TEST_F(GetfileTest, UnreadableListIsKept)
{
    {
        QFile f(StateFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[{\"file\": broken");
    }
    Touch(Dir + "a1.wav");
    TGetfileList l(StateFile);
    EXPECT_FALSE(l.LoadError().isEmpty());
    EXPECT_EQ(l.ProcessGetfileCommand(Cmd("/first /delete")), Dir + "a1.wav");
    QFile f(StateFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[{\"file\": broken"));
}

// A plain rename cannot cross file systems, so the move has to carry the contents over, replace
// the old x.wav and remove the source.
TEST(GetfileMove, AcrossFileSystems)
{
    // /dev/shm is a tmpfs, the temp folder usually another file system.
    QTemporaryDir a, b(QStringLiteral("/dev/shm/getfile-XXXXXX"));
    if (!b.isValid())
        GTEST_SKIP() << "no /dev/shm";
    QFile f(a.path() + "/x.wav");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(200000, 'z'));
    f.close();
    QFile old(b.path() + "/x.wav");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    EXPECT_TRUE(MoveFileIntoFolder(a.path() + "/x.wav", b.path()));
    EXPECT_FALSE(QFileInfo::exists(a.path() + "/x.wav"));
    EXPECT_EQ(QFileInfo(b.path() + "/x.wav").size(), 200000);
    // Hidden files are counted too, so a leftover temporary file in the target would fail this.
    EXPECT_EQ(QDir(b.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
