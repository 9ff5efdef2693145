#include "core/utils.h"
#include "platform/winapi/oserror.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace {

QString Touch(const QString &APath, const QByteArray &AData = {})
{
    QDir().mkpath(QFileInfo(APath).absolutePath());
    EXPECT_TRUE(vctest::writeFile(APath, AData)) << APath.toStdString();
    return APath;
}

// --- Command lines ----------------------------------------------------------------------

TEST(SplitCommandLine, Table)
{
    struct Case
    {
        QString Line;
        QStringList Args;
    };
    const Case cases[] = {
        {QStringLiteral("prog a b"), {QStringLiteral("prog"), QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("  lead \t trail  "), {QStringLiteral("lead"), QStringLiteral("trail")}},
        {QStringLiteral("\"/opt/My Programs/Cuebench\" \"a b.mp3\" --profile=x"),
         {QStringLiteral("/opt/My Programs/Cuebench"), QStringLiteral("a b.mp3"), QStringLiteral("--profile=x")}},
        {QStringLiteral("a \"\" b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("x\"y z\"w"), {QStringLiteral("xy zw")}},
        {QStringLiteral("\"a\\\"b\""), {QStringLiteral("a\"b")}},
        {QStringLiteral("\"a\"\"b\""), {QStringLiteral("a\"b")}},
        {QStringLiteral("C:\\dir\\file c\\\\"), {QStringLiteral("C:\\dir\\file"), QStringLiteral("c\\\\")}},
        {QStringLiteral("a\\\\\"b c\""), {QStringLiteral("a\\b c")}},
        {QStringLiteral("\"unterminated arg"), {QStringLiteral("unterminated arg")}},
        // Nothing a shell would act on means anything here.
        {QStringLiteral("x;rm -rf / $(id) `id` | cat > f &"),
         {QStringLiteral("x;rm"), QStringLiteral("-rf"), QStringLiteral("/"), QStringLiteral("$(id)"),
          QStringLiteral("`id`"), QStringLiteral("|"), QStringLiteral("cat"), QStringLiteral(">"),
          QStringLiteral("f"), QStringLiteral("&")}},
        {QStringLiteral("it's 'single'"), {QStringLiteral("it's"), QStringLiteral("'single'")}},
        {QString(), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::SplitCommandLine(c.Line), c.Args) << c.Line.toStdString();
}

TEST(SplitCommandLine, QuotedArgumentsComeBackUnchanged)
{
    const QStringList args = {QStringLiteral("plain"), QString(), QStringLiteral("two words"),
                              QStringLiteral("quote\"inside"), QStringLiteral("trailing\\"),
                              QStringLiteral("sp ace\\"), QStringLiteral("\\\\server\\share"),
                              QStringLiteral("\\\"x\\\\\""), QStringLiteral("tab\there")};
    QStringList quoted;
    for (const QString &a : args)
        quoted << vc::QuoteCommandLineArg(a);
    EXPECT_EQ(vc::SplitCommandLine(quoted.join(QLatin1Char(' '))), args);
}

// --- Processes ---------------------------------------------------------------------------

class StartProcessTest : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Path(const QString &AName) const { return Dir.filePath(AName); }
};

TEST_F(StartProcessTest, BlankLineStartsNothing)
{
    vc::ProcessHandle h;
    EXPECT_EQ(StartProcess(QStringLiteral("   \t "), &h), QString());
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(StartProcess(QString()), QString());
}

TEST_F(StartProcessTest, ArgumentsReachTheProgramLiterally)
{
    const QStringList names = {QStringLiteral("a b"), QStringLiteral("x;touch pwned"),
                               QStringLiteral("$(id)"), QStringLiteral("q\"uote"), QStringLiteral("*")};
    QString line = QStringLiteral("touch");
    for (const QString &n : names)
        line += QLatin1Char(' ') + vc::QuoteCommandLineArg(Path(n));
    vc::ProcessHandle h;
    ASSERT_EQ(StartProcess(QStringLiteral("  ") + line + QStringLiteral("  "), &h), QString());
    ASSERT_EQ(h.Wait(30000), vc::ProcessHandle::WaitResult::Ended);
    EXPECT_EQ(h.ExitCode(), 0);
    QStringList made = QDir(Dir.path()).entryList(QDir::Files, QDir::Name);
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(made, expected);
}

TEST_F(StartProcessTest, FailureGivesTheSystemMessage)
{
    vc::ProcessHandle h;
    EXPECT_EQ(StartProcess(QStringLiteral("\"/nonexistent/Spotwright\" -hidden"), &h),
              QStringLiteral("No such file or directory"));
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(StartProcess(QStringLiteral("vellacast-no-such-program-xyz")),
              vc::SysErrorMessage(ENOENT));
    const QString script = Touch(Path(QStringLiteral("not-executable")), "#!/bin/sh\n");
    EXPECT_EQ(StartProcess(vc::QuoteCommandLineArg(script)), QStringLiteral("Permission denied"));
}

TEST_F(StartProcessTest, HandleGivesTheExitCode)
{
    vc::ProcessHandle h;
    ASSERT_EQ(StartProcess(QStringLiteral("sh -c \"exit 3\""), &h), QString());
    ASSERT_EQ(h.Wait(30000), vc::ProcessHandle::WaitResult::Ended);
    EXPECT_EQ(h.ExitCode(), 3);
}

TEST_F(StartProcessTest, StartProgramThrdRunsWithoutWaiting)
{
    const QString target = Path(QStringLiteral("made by thread"));
    StartProgramThrd(QStringLiteral("touch ") + vc::QuoteCommandLineArg(target));
    EXPECT_TRUE(vctest::waitUntil([&] { return QFileInfo::exists(target); }, 30000));
}

TEST_F(StartProcessTest, ShellExecuteElevatedRunsAsTheUser)
{
    const QString target = Path(QStringLiteral("elevated file"));
    vc::ProcessHandle h;
    ASSERT_TRUE(ShellExecuteElevated(nullptr, QStringLiteral("touch"), vc::QuoteCommandLineArg(target), &h));
    ASSERT_EQ(h.Wait(30000), vc::ProcessHandle::WaitResult::Ended);
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(ShellExecuteElevated(nullptr, QStringLiteral("/nonexistent/installer"), QString(), &h));
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(ShellExecuteElevated(nullptr, QStringLiteral("  "), QString()));
}

TEST(GetTickCountMS, NeverGoesBack)
{
    int64_t last = GetTickCountMS();
    EXPECT_GT(last, 0);
    for (int i = 0; i < 1000; ++i) {
        const int64_t now = GetTickCountMS();
        ASSERT_GE(now, last);
        last = now;
    }
}

// --- Files and paths ---------------------------------------------------------------------

TEST(GetFileSizeSafe, SizesAndFailures)
{
    QTemporaryDir dir;
    const QString file = Touch(dir.filePath(QStringLiteral("f.bin")), QByteArray(1234, 'x'));
    EXPECT_EQ(GetFileSizeSafe(file), 1234);
    EXPECT_EQ(GetFileSizeSafe(Touch(dir.filePath(QStringLiteral("empty")))), 0);
    EXPECT_EQ(GetFileSizeSafe(dir.filePath(QStringLiteral("missing"))), 0);
    EXPECT_EQ(GetFileSizeSafe(dir.path()), 0);
    EXPECT_EQ(GetFileSizeSafe(QString()), 0);
}

class FolderTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Root = Dir.path();
        Touch(Root + QStringLiteral("/b.txt"));
        Touch(Root + QStringLiteral("/a.mp3"));
        Touch(Root + QStringLiteral("/.hidden.mp3"));
        Touch(Root + QStringLiteral("/sub/c.mp3"));
        Touch(Root + QStringLiteral("/sub/deeper/d.wav"));
        Touch(Root + QStringLiteral("/z/e.mp3"));
        // A linked folder pointing back up must not make the walk loop or repeat files.
        QFile::link(Root, Root + QStringLiteral("/sub/loop"));
        QFile::link(Root + QStringLiteral("/a.mp3"), Root + QStringLiteral("/linked.mp3"));
    }
    QTemporaryDir Dir;
    QString Root;
    QStringList Rel(const QStringList &AFiles) const
    {
        QStringList out;
        for (const QString &f : AFiles)
            out << f.mid(Root.size() + 1);
        return out;
    }
};

TEST_F(FolderTree, ListsSortedByName)
{
    EXPECT_EQ(Rel(GetFolderFiles(Root, false)),
              (QStringList{QStringLiteral(".hidden.mp3"), QStringLiteral("a.mp3"), QStringLiteral("b.txt"),
                           QStringLiteral("linked.mp3")}));
    EXPECT_EQ(Rel(GetFolderFiles(Root, true)),
              (QStringList{QStringLiteral(".hidden.mp3"), QStringLiteral("a.mp3"), QStringLiteral("b.txt"),
                           QStringLiteral("linked.mp3"), QStringLiteral("sub/c.mp3"),
                           QStringLiteral("sub/deeper/d.wav"), QStringLiteral("z/e.mp3")}));
}

TEST_F(FolderTree, FilterDecides)
{
    const TFileFilter mp3 = [](const QString &p) { return p.endsWith(QLatin1String(".mp3")); };
    EXPECT_EQ(Rel(GetFolderFiles(Root + QStringLiteral("/sub"), true, mp3)), QStringList{QStringLiteral("sub/c.mp3")});
}

TEST_F(FolderTree, MissingOrMalformedFolderGivesNothing)
{
    EXPECT_TRUE(GetFolderFiles(Root + QStringLiteral("/missing"), true).isEmpty());
    EXPECT_TRUE(GetFolderFiles(Root + QStringLiteral("/a.mp3"), true).isEmpty());
    EXPECT_TRUE(GetFolderFiles(QString(), true).isEmpty());   // not the current folder
}

class PathInFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Root = QFileInfo(Dir.path()).canonicalFilePath();
        Touch(Root + QStringLiteral("/music/x.mp3"));
        Touch(Root + QStringLiteral("/music2/x.mp3"));
        Touch(Root + QStringLiteral("/secret/passwords.txt"));
        QFile::link(Root + QStringLiteral("/secret"), Root + QStringLiteral("/music/escape"));
        QFile::link(Root + QStringLiteral("/secret/new.txt"), Root + QStringLiteral("/music/dangling"));
        QFile::link(Root + QStringLiteral("/music"), Root + QStringLiteral("/musiclink"));
    }
    QTemporaryDir Dir;
    QString Root;
};

TEST_F(PathInFolder, WholeCanonicalComponents)
{
    struct Case
    {
        const char *Path;
        const char *Folder;
        bool Inside;
    };
    const Case cases[] = {
        {"/music/x.mp3", "/music", true},
        {"/music/x.mp3", "/music/", true},
        {"/music", "/music", true},
        {"/music/not-yet-there.mp3", "/music", true},
        {"/music/new/deeper/file.mp3", "/music", true},
        {"/music2/x.mp3", "/music", false},            // a sibling that starts with the name
        {"/Music/x.mp3", "/music", false},             // case counts
        {"/music/../secret/passwords.txt", "/music", false},
        {"/music/new/../../secret/passwords.txt", "/music", false},
        {"/music/escape/passwords.txt", "/music", false},   // a link out of the folder
        {"/music/dangling", "/music", false},               // could point anywhere
        {"/musiclink/x.mp3", "/music", true},                // a link into it
        {"/music/x.mp3", "/musiclink", true},
        {"/secret/passwords.txt", "/music", false},
        {"/music/./x.mp3", "/music/../music", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPathInFolder(Root + QLatin1String(c.Path), Root + QLatin1String(c.Folder)), c.Inside)
            << c.Path << " in " << c.Folder;
}

TEST_F(PathInFolder, RelativeAndEmpty)
{
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Root));
    EXPECT_TRUE(IsPathInFolder(QStringLiteral("music/x.mp3"), Root + QStringLiteral("/music")));
    EXPECT_FALSE(IsPathInFolder(QStringLiteral("music2/x.mp3"), QStringLiteral("music")));
    QDir::setCurrent(old);
    EXPECT_FALSE(IsPathInFolder(QString(), Root));
    EXPECT_FALSE(IsPathInFolder(Root, QString()));
    EXPECT_TRUE(IsPathInFolder(Root + QStringLiteral("/music/x.mp3"), QStringLiteral("/")));
}

TEST(CanonicalizePath, ResolvesDotsByText)
{
    EXPECT_EQ(CanonicalizePath(QStringLiteral("/a/./b/../c")), QStringLiteral("/a/c"));
    EXPECT_EQ(CanonicalizePath(QStringLiteral("/a/b/")), QStringLiteral("/a/b"));
    EXPECT_EQ(CanonicalizePath(QString()), QString());
}

// --- Dates ---------------------------------------------------------------------------------

TEST(ISODateTime, Parse)
{
    struct Case
    {
        const char *Text;
        bool Ok;
        QDateTime Value;
    };
    const Case cases[] = {
        {"2024-03-05", true, QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"2024-03-05 10:11", true, QDateTime(QDate(2024, 3, 5), QTime(10, 11))},
        {"2024-03-05 10:11:12", true, QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12))},
        {" 2024-3-5 1:02:03 ", true, QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3))},
        {"", false, {}},
        {"2024-02-30", false, {}},
        {"2024-03-05 24:00", false, {}},
        {"2024-03-05 10:60", false, {}},
        {"05.03.2024", false, {}},
        {"2024/03/05", false, {}},
        {"2024-03-05T10:11", false, {}},
        {"2024-03-05 10", false, {}},
        {"2024-03-05 10:11:12 junk", false, {}},
    };
    for (const auto &c : cases) {
        QDateTime dt;
        EXPECT_EQ(TryISOStrToDateTime(QString::fromLatin1(c.Text), dt), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(dt, c.Value) << c.Text;
        }
        TDateTime day = -7;
        EXPECT_EQ(TryISOStrToDateTime(QString::fromLatin1(c.Text), day), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(vc::FromTDateTime(day), c.Value) << c.Text;
        } else {
            EXPECT_EQ(day, -7);   // untouched on failure
        }
    }
}

TEST(ISODateTime, Format)
{
    EXPECT_EQ(DateTimeToISOStr(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7, 600))),
              QStringLiteral("2024-03-05 09:08:07"));
    EXPECT_EQ(DateTimeToISOStr(TDateTime(45356.5)), QStringLiteral("2024-03-05 12:00:00"));
    EXPECT_EQ(DateTimeToISOStr(QDateTime()), QString());

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString shown = FormatISODateTime(QStringLiteral("2024-03-05 14:07:09"), us);
    EXPECT_TRUE(shown.startsWith(us.toString(QDate(2024, 3, 5), QLocale::ShortFormat) + QLatin1Char(' ')))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QLatin1String("2:07:09 PM"))) << shown.toStdString();   // no zone name
    EXPECT_EQ(FormatISODateTime(QStringLiteral("yesterday"), us), QString());
}

// --- "tts=" entries ----------------------------------------------------------------------------

TEST(TTSEntries, Parameters)
{
    EXPECT_TRUE(GetTTSParams(QStringLiteral("tts=Hello")).isEmpty());
    EXPECT_EQ(GetTTSParams(QStringLiteral("tts=2:Anna;Hello")), (QStringList{QStringLiteral("2"), QStringLiteral("Anna")}));
    EXPECT_TRUE(GetTTSParams(QStringLiteral("tts=;Hello")).isEmpty());

    const QString full = QStringLiteral("tts=-3:Anna:de-DE:female;Hallo; Welt");
    EXPECT_EQ(GetTTSParamInt(full), -3);
    EXPECT_EQ(GetTTSVoice(full), QStringLiteral("Anna"));
    EXPECT_EQ(GetTTSLanguage(full), QStringLiteral("de-DE"));
    EXPECT_EQ(GetTTSGender(full), QStringLiteral("female"));
    EXPECT_EQ(GetTTSParam(full, 4), QString());
    EXPECT_EQ(GetTTSParam(full, -1), QString());
    EXPECT_EQ(GetTTSParamInt(QStringLiteral("tts=fast:Anna;Hi")), 0);
    EXPECT_EQ(GetTTSLanguage(QStringLiteral("tts=2:Anna;Hi")), QString());
}

TEST(TTSEntries, Text)
{
    EXPECT_EQ(GetTTSText(QStringLiteral("tts=2:Anna;Hello; there")), QStringLiteral("Hello; there"));
    EXPECT_EQ(GetTTSText(QStringLiteral("tts=Hello")), QStringLiteral("Hello"));
    EXPECT_EQ(GetTTSText(QStringLiteral("tts=;It is %h:%m")), QStringLiteral("It is %h:%m"));
    EXPECT_EQ(GetTTSText(QStringLiteral("tts=;It is %h:%m"), true,
                         QDateTime(QDate(2024, 3, 5), QTime(14, 7))),
              QStringLiteral("It is 14:7"));
}

// --- Stream server texts and credentials --------------------------------------------------------

TEST(ServerTexts, Types)
{
    struct Case
    {
        const char *Text;
        int Type;
    };
    const Case cases[] = {
        {"", 0},
        {"WMA=8080", 5},
        {"radio.example.org", 1},
        {"host:8000/live", 1},
        {"host:8000,2", 2},
        {"host:8000", 0},
        {"a,b:8000", 2},   // the comma may stand before the colon
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetServerType(QString::fromLatin1(c.Text)), c.Type) << c.Text;
}

TEST(ServerTexts, WMAParts)
{
    EXPECT_EQ(GetWMAPort(QStringLiteral("WMA=8080")), 8080);
    EXPECT_EQ(GetWMAPort(QStringLiteral("WMA=8080,50")), 8080);
    EXPECT_EQ(GetWMAPort(QStringLiteral("WMA=x")), 0);
    EXPECT_EQ(GetWMAPort(QStringLiteral("WMA=99999999999999")), 0);
    EXPECT_EQ(GetWMAMaxClients(QStringLiteral("WMA=8080,50")), 50);
    EXPECT_EQ(GetWMAMaxClients(QStringLiteral("WMA=8080,150")), 15);
    EXPECT_EQ(GetWMAMaxClients(QStringLiteral("WMA=8080,")), 0);
    EXPECT_EQ(GetWMAMaxClients(QStringLiteral("WMA=7")), 0);   // the first character never counts
    EXPECT_EQ(GetWMAAddress(QStringLiteral("WMA=host/pub")), QStringLiteral("host/pub"));
    EXPECT_TRUE(IsWMAPublishAddress(QStringLiteral("WMA=host/pub")));
    EXPECT_FALSE(IsWMAPublishAddress(QStringLiteral("WMA=8080")));
}

TEST(ServerTexts, Credentials)
{
    EXPECT_EQ(GetCredentialUser(QStringLiteral("secretonly")), QString());
    EXPECT_EQ(GetCredentialPassword(QStringLiteral("secretonly")), QStringLiteral("secretonly"));
    EXPECT_EQ(GetCredentialUser(QStringLiteral("dj:pa:ss")), QStringLiteral("dj"));
    EXPECT_EQ(GetCredentialPassword(QStringLiteral("dj:pa:ss")), QStringLiteral("pa:ss"));
    EXPECT_EQ(GetCredentialPassword(QStringLiteral("dj:")), QString());
}

// --- Text helpers ---------------------------------------------------------------------------------

TEST(TextHelpers, Ampersands)
{
    EXPECT_EQ(EscapeAmpersands(QStringLiteral("R&B && Soul")), QStringLiteral("R&&B &&&& Soul"));
    EXPECT_EQ(RemoveAmpersands(QStringLiteral("&File && more")), QStringLiteral("File  more"));
}

TEST(TextHelpers, Diacritics)
{
    EXPECT_EQ(RemoveDiacritics(QStringLiteral("Ångström café Dvořák ñ")), QStringLiteral("Angstrom cafe Dvorak n"));
    EXPECT_EQ(RemoveDiacritics(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(CompareTextIgnoreAccents(QStringLiteral("Café"), QStringLiteral("CAFE")), 0);
    EXPECT_EQ(CompareTextIgnoreAccents(QStringLiteral("a"), QStringLiteral("B")), -1);
    EXPECT_EQ(CompareTextIgnoreAccents(QStringLiteral("é"), QStringLiteral("d")), 1);
}

TEST(TextHelpers, RemoveEmptyLines)
{
    QStringList l = {QStringLiteral("a"), QString(), QStringLiteral("  "), QStringLiteral("b"), QStringLiteral("\t")};
    RemoveEmptyLines(l);
    EXPECT_EQ(l, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(TextHelpers, ShuffleReachesEveryOrderAndLosesNothing)
{
    const QStringList base = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QSet<QString> seen;
    for (int i = 0; i < 300; ++i) {
        QStringList l = base;
        ShuffleStrings(l);
        QStringList sorted = l;
        sorted.sort();
        ASSERT_EQ(sorted, base);
        seen.insert(l.join(QString()));
    }
    EXPECT_EQ(seen.size(), 6);   // all orders, so the last item can stay put too
    QStringList one = {QStringLiteral("x")}, none;
    ShuffleStrings(one);
    ShuffleStrings(none);
    EXPECT_EQ(one, QStringList{QStringLiteral("x")});
}

TEST(TextHelpers, RandomLetters)
{
    const QString s = RandomLetters(200);
    ASSERT_EQ(s.size(), 200);
    for (const QChar c : s)
        EXPECT_TRUE(c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    EXPECT_EQ(RandomLetters(0), QString());
}

TEST(Decibels, Conversions)
{
    EXPECT_EQ(AmplitudeToDB(0, 1), -101);
    EXPECT_EQ(AmplitudeToDB(-0.5, 1), -101);
    EXPECT_DOUBLE_EQ(AmplitudeToDB(1, 1), 0);
    EXPECT_DOUBLE_EQ(AmplitudeToDB(10, 1), 20);
    EXPECT_NEAR(AmplitudeToDB(16384, 32768), -6.0206, 1e-4);
    EXPECT_DOUBLE_EQ(DBToAmplitude(20), 10);
    EXPECT_NEAR(DBToAmplitude(-6.0206), 0.5, 1e-5);
    EXPECT_NEAR(DBToAmplitude(AmplitudeToDB(0.3)), 0.3, 1e-12);
}

TEST(MediaExtensions, Lists)
{
    const QStringList &audio = AudioFileExtensions();
    ASSERT_EQ(audio.size(), 39);
    EXPECT_EQ(audio.first(), QStringLiteral("wav"));
    EXPECT_EQ(audio.at(1), QStringLiteral("mp3"));
    EXPECT_EQ(audio.at(20), QStringLiteral("mp3"));
    EXPECT_EQ(audio.at(23), QStringLiteral("mp+"));
    EXPECT_EQ(audio.last(), QStringLiteral("ts"));
    const QStringList &video = VideoFileExtensions();
    ASSERT_EQ(video.size(), 15);
    EXPECT_EQ(video.first(), QStringLiteral("3gp"));
    EXPECT_EQ(video.last(), QStringLiteral("webm"));
    for (const QString &e : audio + video)
        EXPECT_EQ(e, e.toLower());
}

} // namespace
