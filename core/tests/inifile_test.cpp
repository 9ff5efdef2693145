// The INI reader and writer: encodings, quoting modes, key order and whole-file saving.
#include "core/inifile.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(IniFile, ReadsEncodingsAndKeepsOrder)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
    } cases[] = {
        {"utf8", QByteArray("[S]\r\nb=Gr\xC3\xBC\xC3\x9F" "e\r\na=1\r\n")},
        {"bom", QByteArray("\xEF\xBB\xBF[S]\nb=Gr\xC3\xBC\xC3\x9F" "e\na=1\n")},
        {"ansi", QByteArray("[S]\r\nb=Gr\xFC\xDF" "e\r\na=1\r\n")},
        {"utf16", QByteArray("\xFF\xFE", 2) + QByteArray::fromRawData(reinterpret_cast<const char *>(u"[S]\nb=Grüße\na=1\n"),
                                                               int(sizeof(u"[S]\nb=Grüße\na=1\n") - 2))},
    };
    for (const Case &c : cases) {
        const QString fn = dir.filePath(QString::fromLatin1(c.Name));
        vctest::writeFile(fn, c.Bytes);
        vc::TIniFile ini(fn);
        EXPECT_EQ(ini.ReadString("s", "B", {}), QStringLiteral("Grüße")) << c.Name;
        EXPECT_EQ(ini.Keys("S"), QStringList({"b", "a"})) << c.Name;
        EXPECT_EQ(ini.ReadInteger("S", "a", 0), 1) << c.Name;
    }
}

TEST(IniFile, QuotesAndDuplicates)
{
    QTemporaryDir dir;
    const QString fn = dir.filePath("q.ini");
    vctest::writeFile(fn, "; comment\r\n[S]\r\nd=\"x y \"\r\ns='a b '\r\none='alone\r\nk=first\r\nK=second\r\nn=$1F\r\nbad=12x\r\n");
    vc::TIniFile strip(fn);
    EXPECT_EQ(strip.ReadString("S", "d", {}), QStringLiteral("x y "));
    EXPECT_EQ(strip.ReadString("S", "s", {}), QStringLiteral("a b "));
    EXPECT_EQ(strip.ReadString("S", "one", {}), QStringLiteral("'alone"));
    EXPECT_EQ(strip.ReadString("S", "k", {}), QStringLiteral("first"));
    EXPECT_EQ(strip.ReadInteger("S", "n", 0), 31);
    EXPECT_EQ(strip.ReadInteger("S", "bad", -5), -5);
    vc::TIniFile raw(fn, vc::TIniFile::TQuotes::Raw);
    EXPECT_EQ(raw.ReadString("S", "s", {}), QStringLiteral("'a b '"));
    EXPECT_EQ(raw.ReadString("S", "d", {}), QStringLiteral("\"x y \""));
    EXPECT_TRUE(raw.Keys("none").isEmpty());
}

TEST(IniFile, SaveRoundTripAndFailure)
{
    QTemporaryDir dir;
    const QString fn = dir.filePath("sub/w.ini");
    vc::TIniFile ini;
    ini.WriteString("Win", "X", "10");
    ini.WriteInteger("Win", "Y", -3);
    ini.WriteString("win", "x", "11"); // same key, other case: replaced
    ASSERT_TRUE(ini.Save(fn));
    EXPECT_EQ(vctest::readFile(fn), QByteArray("[Win]\r\nX=11\r\nY=-3\r\n"));
    vc::TIniFile back(fn);
    EXPECT_EQ(back.ReadInteger("Win", "Y", 0), -3);
    EXPECT_FALSE(back.Load(dir.filePath("missing.ini")));
    EXPECT_TRUE(back.Sections().isEmpty());
    // A folder where the file should be: not written, and said so.
    QDir(dir.path()).mkpath("isdir.ini");
    EXPECT_FALSE(ini.Save(dir.filePath("isdir.ini")));
}
