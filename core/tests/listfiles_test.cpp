// Word-list files: reading in any encoding, sorting with one entry per word, the UTF-16LE
// form on disk, and adding a word without touching a file that already has it.
#include "core/listfiles.h"
#include "core/libraryutils.h"
#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

struct Boxes
{
    QStringList Texts;
    vc::TMessageBoxPresenter Old;
    Boxes()
    {
        Old = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int F) {
            Texts << C + u'|' + QString::number(F) + u'|' + T;
            return IDOK;
        });
    }
    ~Boxes() { vc::SetMessageBoxPresenter(Old); }
};

} // namespace

TEST(ListFiles, SortedEntriesOncePerWord)
{
    const struct
    {
        QStringList In, Out;
    } cases[] = {
        {{"beta", "Alpha", "beta"}, {"Alpha", "beta"}},
        {{"Beta", "beta", "BETA", "alpha"}, {"alpha", "Beta"}},
        {{}, {}},
        {{"Жанр", "жанр", "Арт"}, {"Арт", "Жанр"}},
        {{"b", "", "a"}, {"", "a", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::SortedListEntries(c.In), c.Out) << c.In.join(',').toStdString();
}

TEST(ListFiles, ReadsEveryEncodingAndWritesUtf16)
{
    QTemporaryDir d;
    const QString f = d.filePath("genre.lst");
    QStringList got;
    QString err;
    EXPECT_TRUE(vc::ReadListFile(f, got, err)); // missing: nothing, no error
    EXPECT_TRUE(got.isEmpty());
    const struct
    {
        QByteArray Bytes;
        QStringList Lines;
    } cases[] = {
        {vctest::utf16LeWithBom("Rock\r\nПоп\r\n"), {"Rock", "Поп"}},
        {"\xEF\xBB\xBFRock\r\nJazz", {"Rock", "Jazz"}},
        {"Caf\xC3\xA9\nRock\n", {"Café", "Rock"}},
        {"Caf\xE9\r\n", {"Café"}}, // not UTF-8: the ANSI code page
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(vctest::writeFile(f, c.Bytes));
        ASSERT_TRUE(vc::ReadListFile(f, got, err));
        EXPECT_EQ(got, c.Lines);
    }
    vc::SaveListFile(f, {"Alpha", "beta", "Ёлка"});
    EXPECT_EQ(vctest::readFile(f), vctest::utf16LeWithBom("Alpha\r\nbeta\r\nЁлка\r\n"));
    QByteArray py;
    ASSERT_EQ(vctest::runProgram("python3",
                                 {"-c", "import sys;print(open(sys.argv[1],encoding='utf-16',newline='').read().split('\\r\\n'))", f},
                                 &py),
              0);
    EXPECT_EQ(QString::fromUtf8(py).trimmed(), QString("['Alpha', 'beta', 'Ёлка', '']"));
}

TEST(ListFiles, AddToListFile)
{
    QTemporaryDir d;
    const QString f = d.filePath("language.lst");
    Boxes boxes;
    AddToListFile(f, QString()); // nothing to add: no file made
    EXPECT_FALSE(QFile::exists(f));
    AddToListFile(f, "German");
    AddToListFile(f, "english");
    EXPECT_EQ(vctest::readFile(f), vctest::utf16LeWithBom("German\r\nenglish\r\n")); // appended, not sorted
    // Present in another case: the file is not touched at all (not even rewritten).
    const QByteArray before = vctest::readFile(f);
    const QDateTime mtime = QFileInfo(f).lastModified();
    AddToListFile(f, "GERMAN");
    EXPECT_EQ(vctest::readFile(f), before);
    EXPECT_EQ(QFileInfo(f).lastModified(), mtime);
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_EQ(LoadListFile(f), "english\nGerman\n");
    // Reading keeps a duplicate another program wrote: the pickers offer every line.
    QTemporaryDir other;
    const QString dup = other.filePath("genre.lst");
    vc::SaveListFile(dup, {"Rock", "jazz", "Rock"});
    EXPECT_EQ(LoadListFile(dup), "jazz\nRock\nRock\n");

    // A list that is not a regular file: the box, and it stays what it was.
    const QString fifo = d.filePath("fifo.lst");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    AddToListFile(fifo, "Rock");
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith("Error|16|Unable to add to list: ")) << boxes.Texts[0].toStdString();
    EXPECT_FALSE(QFileInfo(fifo).isFile());

    // A write that fails half-way (the file-size limit; root may write anywhere): the old
    // list stays whole.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = before.size() + 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    AddToListFile(f, "Portuguese");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(vctest::readFile(f), before);
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_TRUE(boxes.Texts[1].startsWith("Error|16|Unable to add to list: "));
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}
