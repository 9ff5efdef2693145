// The INI reader and writer: encodings, quoting modes, key order and whole-file saving.
#include "core/inifile.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(IniFile, ReadsEncodingsAndKeepsOrder)
{
    QTemporaryDir dir;
    // The same three lines in four encodings. In "ansi" the bytes \xFC\xDF are not valid UTF-8, so
    // the reader has to fall back to a single-byte character set. In "utf16" the 2 taken off
    // sizeof drops the literal's terminating null character.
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
        // Section and key are asked for in the other case than the file has them: lookups ignore
        // case, while Keys() below returns the file's own spelling.
        EXPECT_EQ(ini.ReadString("s", "B", {}), QStringLiteral("Grüße")) << c.Name;
        // b stands before a in the file, so a sorted list would fail here.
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
    // A matching pair of quotes is removed and the blanks inside it are kept; a quote without a
    // partner stays part of the value.
    EXPECT_EQ(strip.ReadString("S", "d", {}), QStringLiteral("x y "));
    EXPECT_EQ(strip.ReadString("S", "s", {}), QStringLiteral("a b "));
    EXPECT_EQ(strip.ReadString("S", "one", {}), QStringLiteral("'alone"));
    // k and K are the same key, and the first line in the file wins.
    EXPECT_EQ(strip.ReadString("S", "k", {}), QStringLiteral("first"));
    // A leading $ marks a hexadecimal number: $1F is 1 * 16 + 15 = 31. The value 12x is not a
    // number as a whole, so the default -5 comes back and not 12.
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
    // The folder "sub" doesn't exist yet, so Save() has to create it.
    const QString fn = dir.filePath("sub/w.ini");
    vc::TIniFile ini;
    ini.WriteString("Win", "X", "10");
    ini.WriteInteger("Win", "Y", -3);
    ini.WriteString("win", "x", "11"); // same key, other case: replaced
    ASSERT_TRUE(ini.Save(fn));
    // The second write to X changed the value in place: the key keeps its first spelling and its
    // position before Y. Lines end with \r\n, and no byte order mark is written.
    EXPECT_EQ(vctest::readFile(fn), QByteArray("[Win]\r\nX=11\r\nY=-3\r\n"));
    vc::TIniFile back(fn);
    EXPECT_EQ(back.ReadInteger("Win", "Y", 0), -3);
    // A failed Load() leaves the object empty; the Win section read before is gone.
    EXPECT_FALSE(back.Load(dir.filePath("missing.ini")));
    EXPECT_TRUE(back.Sections().isEmpty());
    // A folder where the file should be: not written, and said so.
    QDir(dir.path()).mkpath("isdir.ini");
    EXPECT_FALSE(ini.Save(dir.filePath("isdir.ini")));
}

namespace {

struct IniValueCase
{
    const char *Name;
    QString Value;
    bool PlainForOthers; // written as it is: other INI readers get it unchanged too
};

// Python's configparser as another program reads the file: each "section\tkey\tvalue"
// on a line of its own, the value's characters as code points.
QStringList ReadWithConfigParser(const QString &AFile)
{
    // RawConfigParser leaves percent signs in values alone, the = as sole delimiter keeps colons
    // out of the splitting, and optionxform=str stops the parser from lowercasing keys.
    QProcess py;
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import configparser,sys\n"
                             "c=configparser.RawConfigParser(delimiters=('=',),comment_prefixes=(';',),"
                             "strict=False,empty_lines_in_values=False)\n"
                             "c.optionxform=str\n"
                             "c.read(sys.argv[1],encoding='utf-8')\n"
                             "for s in c.sections():\n"
                             "  for k,v in c.items(s):\n"
                             "    print(s+'\\t'+k+'\\t'+' '.join(str(ord(ch)) for ch in v))\n"),
              AFile});
    // A failure comes back as a line of its own, so the contains() checks in the test fail and
    // print the reason.
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return {QStringLiteral("configparser failed: ") + QString::fromUtf8(py.readAllStandardError())};
    return QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Has to match the output of the Python line: decimal numbers with one blank between them, so "ab"
// gives "97 98". toUcs4 is used because ord() counts whole code points, while a QString holds a
// character above U+FFFF as two units.
QString CodePoints(const QString &s)
{
    QStringList l;
    for (char32_t c : s.toUcs4())
        l << QString::number(c);
    return l.join(QLatin1Char(' '));
}

} // namespace

TEST(IniFile, EveryValueReadsBackAsWritten)
{
    // False stands for values that would lose something if written as they are: blanks at the ends
    // would be trimmed and a matching pair of quotes removed. For these, only the class's own
    // reader is checked. A single quote mark needs no such protection.
    const IniValueCase cases[] = {
        {"plain", QStringLiteral("plain text"), true},
        {"empty", QString(), true},
        {"equals and semicolon", QStringLiteral("a=b ; c"), true},
        {"unicode", QStringLiteral("Grüße ♫"), true},
        {"one quote", QStringLiteral("\"open"), true},
        {"brackets", QStringLiteral("[not a section]"), true},
        {"leading blanks", QStringLiteral("  lead"), false},
        {"trailing blanks", QStringLiteral("trail  "), false},
        {"tab at the end", QStringLiteral("tab\t"), false},
        {"double quoted", QStringLiteral("\"quoted\""), false},
        {"single quoted", QStringLiteral("'quoted'"), false},
        {"blank only", QStringLiteral(" "), false},
    };
    QTemporaryDir dir;
    const QString fn = dir.filePath(QStringLiteral("v.ini"));
    vc::TIniFile ini;
    for (const IniValueCase &c : cases)
        ASSERT_TRUE(ini.WriteString(QStringLiteral("Values"), QString::fromLatin1(c.Name).replace(u' ', u'_'), c.Value))
            << c.Name;
    ASSERT_TRUE(ini.Save(fn));

    vc::TIniFile back(fn);
    // The value "[not a section]" must not have opened a second section.
    EXPECT_EQ(back.Sections(), QStringList{QStringLiteral("Values")});
    const QStringList other = ReadWithConfigParser(fn);
    for (const IniValueCase &c : cases) {
        const QString key = QString::fromLatin1(c.Name).replace(u' ', u'_');
        // The default differs from all the values, so a lost key can't pass for the empty one.
        EXPECT_EQ(back.ReadString(QStringLiteral("Values"), key, QStringLiteral("missing")), c.Value) << c.Name;
        if (c.PlainForOthers) {
            EXPECT_TRUE(other.contains(QStringLiteral("Values\t%1\t%2").arg(key, CodePoints(c.Value))))
                << c.Name << ": " << other.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST(IniFile, WhatCannotBeReadBackIsRefused)
{
    // Written as it is, the first value would put "[Evil]" on a line of its own and read back as a
    // new section with the key x.
    const struct
    {
        const char *Name;
        QString Section, Key, Value;
    } refused[] = {
        {"line break in a value", QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("one\n[Evil]\nx=1")},
        {"carriage return in a value", QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\rb")},
        {"key with =", QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("v")},
        {"empty key", QStringLiteral("S"), QString(), QStringLiteral("v")},
        {"key like a section", QStringLiteral("S"), QStringLiteral("[k]"), QStringLiteral("v")},
        {"key like a comment", QStringLiteral("S"), QStringLiteral(";k"), QStringLiteral("v")},
        {"key with blanks at its ends", QStringLiteral("S"), QStringLiteral(" k"), QStringLiteral("v")},
        {"key with a line break", QStringLiteral("S"), QStringLiteral("k\nl"), QStringLiteral("v")},
        {"section with ]", QStringLiteral("a]b"), QStringLiteral("k"), QStringLiteral("v")},
        {"section with a line break", QStringLiteral("a\nb"), QStringLiteral("k"), QStringLiteral("v")},
        {"section with blanks at its ends", QStringLiteral("S "), QStringLiteral("k"), QStringLiteral("v")},
    };
    QTemporaryDir dir;
    for (const auto &c : refused) {
        vc::TIniFile ini;
        // A value stored beforehand shows that a refused write changes nothing, neither in memory
        // nor in the saved file. Several cases aim at this very key.
        ASSERT_TRUE(ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("before")));
        EXPECT_FALSE(ini.WriteString(c.Section, c.Key, c.Value)) << c.Name;
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("before")) << c.Name;
        const QString fn = dir.filePath(QStringLiteral("r.ini"));
        ASSERT_TRUE(ini.Save(fn));
        vc::TIniFile back(fn);
        EXPECT_EQ(back.Sections(), QStringList{QStringLiteral("S")}) << c.Name;
        EXPECT_EQ(back.Keys(QStringLiteral("S")), QStringList{QStringLiteral("k")}) << c.Name;
    }
}
