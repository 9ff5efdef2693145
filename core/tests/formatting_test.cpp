#include "core/formatting.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct MsCase
{
    int64_t Ms;
    const char *Expected;
};

TEST(FormatTimeTenths, Table)
{
    const MsCase cases[] = {
        {0, "00:00.0"},
        {61234, "01:01.2"},
        {3600000 + 2 * 60000 + 3456, "1:02:03.4"},
        {999, "00:00.9"},
        {59999, "00:59.9"},
        {3599999, "59:59.9"},
        {36000000, "10:00:00.0"},
        {90000000, "25:00:00.0"},   // hours are not wrapped into days
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatTimeTenths(c.Ms), QString::fromLatin1(c.Expected)) << c.Ms;
}

TEST(FormatDurationMS, Table)
{
    struct Case
    {
        int64_t Ms;
        const char *Suffix;
        bool ForceHours;
        const char *Expected;
    };
    const Case cases[] = {
        {59000, "d", false, "00:59"},
        {59000, "d", true, "0:00:59"},
        {86400000LL + 3600000 + 60000 + 1000, "d", false, "1d 1:01:01"},
        {-1, "d", false, "error"},
        {0, "d", false, "00:00"},
        {3599999, "d", false, "59:59"},
        {3600000, "d", false, "1:00:00"},
        {2 * 86400000LL, "T", false, "2T 0:00:00"},
        {23 * 3600000LL + 59 * 60000 + 59999, "d", false, "23:59:59"},
        {400LL * 86400000, "d", false, "400d 0:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDurationMS(c.Ms, QString::fromLatin1(c.Suffix), c.ForceHours),
                  QString::fromLatin1(c.Expected))
            << c.Ms;
    EXPECT_EQ(FormatDurationMS(59000), QStringLiteral("00:59"));
}

TEST(FormatCueSheetTime, Table)
{
    const MsCase cases[] = {
        {0, "00:00:00"},
        {1500, "00:01:38"},      // 37.5 frames round to the even 38
        {999, "00:00:74"},       // 74.925 would round to 75: at most 74
        {3600000, "60:00:00"},   // minutes are not wrapped
        {1020, "00:01:02"},      // 1.5 -> 2
        {1060, "00:01:04"},      // 4.5 -> 4 (even)
        {1007, "00:01:01"},      // 0.525 -> 1
        {1006, "00:01:00"},      // 0.45 -> 0
        {125 * 60000 + 59000, "125:59:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatCueSheetTime(c.Ms), QString::fromLatin1(c.Expected)) << c.Ms;
}

TEST(ExpandDateTimeMacros, EnglishLocale)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QDateTime at(QDate(2024, 3, 5), QTime(0, 7, 9));
    struct Case
    {
        const char *In;
        const char *Out;
    };
    const Case cases[] = {
        {"%D.%M %hp:%m", "5.March 12:7"},
        {"%dw", "Tuesday"},
        {"%h:%m:%s", "0:7:9"},
        {"%M %M", "March March"},
        {"no macros", "no macros"},
        {"%d %H %S", "%d %H %S"},   // case-sensitive: nothing to replace
    };
    for (const auto &c : cases) {
        QString s = QString::fromLatin1(c.In);
        ExpandDateTimeMacros(s, at, en);
        EXPECT_EQ(s, QString::fromLatin1(c.Out)) << c.In;
    }
}

TEST(ExpandDateTimeMacros, TwelveHourClock)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const int hours[] = {0, 1, 11, 12, 13, 23};
    const char *expected[] = {"12 0", "1 1", "11 11", "12 12", "1 13", "11 23"};
    for (int i = 0; i < 6; ++i) {
        QString s = QStringLiteral("%hp %h");
        ExpandDateTimeMacros(s, QDateTime(QDate(2024, 3, 5), QTime(hours[i], 0)), en);
        EXPECT_EQ(s, QString::fromLatin1(expected[i])) << hours[i];
    }
}

TEST(ExpandDateTimeMacros, OtherLocaleNames)
{
    QString s = QStringLiteral("%dw %D. %M");
    ExpandDateTimeMacros(s, QDateTime(QDate(2024, 3, 5), QTime(12, 0)), QLocale(QLocale::German));
    EXPECT_EQ(s, QStringLiteral("Dienstag 5. März"));
}

TEST(XMLEscape, Table)
{
    struct Case
    {
        QString In;
        QString Out;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const Case cases[] = {
        {QStringLiteral("a<b&\"c\""), QStringLiteral("a&lt;b&amp;&quot;c&quot;")},
        {QStringLiteral("x>'y'"), QStringLiteral("x&gt;&#39;y&#39;")},
        {QStringLiteral("a\r\n\tb"), QStringLiteral("a&#13;&#10;&#09;b")},
        {QStringLiteral("a\ab\x01"), QStringLiteral("ab")},        // controls dropped
        {emoji, emoji},                                             // a pair stays
        {QString(QChar(0xD801)) + QLatin1Char('x'), QString(QChar(0xFFFD)) + QLatin1Char('x')},
        {QString(QChar(0xD800)), QString(QChar(0xFFFD))},
        {QString(QChar(0xDC00)) + QLatin1Char('y'), QString(QChar(0xFFFD)) + QLatin1Char('y')},
        {QString(QChar(0xFFFE)) + QString(QChar(0xFFFF)), QString()},
        {QString(QChar(0xE000)) + QString(QChar(0xFFFD)) + QString(QChar(0xD7FF)),
         QString(QChar(0xE000)) + QString(QChar(0xFFFD)) + QString(QChar(0xD7FF))},
        {QStringLiteral("Größe 5€"), QStringLiteral("Größe 5€")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XMLEscape(c.In), c.Out) << c.In.toStdString();
}

TEST(XMLEscape, NeverEmitsASurrogateReference)
{
    // Every surrogate on its own, between ordinary letters.
    QString s;
    for (char32_t u = 0xD800; u <= 0xDFFF; u += 0x11)
        s += QChar(char16_t(u)) + QStringLiteral("x");
    const QString out = XMLEscape(s);
    EXPECT_FALSE(out.contains(QLatin1String("&#")));
    for (const QChar c : out)
        EXPECT_FALSE(c.isSurrogate());
    EXPECT_EQ(out.count(QChar(0xFFFD)), out.count(QLatin1Char('x')));
}

TEST(TextHelpers, RemoveInvalidFileNameChars)
{
    EXPECT_EQ(RemoveInvalidFileNameChars(QStringLiteral("a\"b*c/d:e<f>g?h\\i|j")), QStringLiteral("abcdefghij"));
    EXPECT_EQ(RemoveInvalidFileNameChars(QStringLiteral("Ünïcödé ☃ (1).mp3")), QStringLiteral("Ünïcödé ☃ (1).mp3"));
}

TEST(TextHelpers, RPos)
{
    EXPECT_EQ(RPos(QStringLiteral("ab"), QStringLiteral("abcab")), 4);
    EXPECT_EQ(RPos(QStringLiteral("ab"), QStringLiteral("ab")), 1);
    EXPECT_EQ(RPos(QStringLiteral("x"), QStringLiteral("abc")), 0);
    EXPECT_EQ(RPos(QString(), QStringLiteral("abc")), 0);
}

TEST(CompareStrLogical, Table)
{
    struct Case
    {
        const char *A;
        const char *B;
        int Sign;
    };
    const Case cases[] = {
        {"a2", "a10", -1},
        {"a10", "a2", 1},
        {"Track 9.mp3", "Track 10.mp3", -1},
        {"file1.txt", "FILE1.TXT", 0},
        {"x", "x1", -1},
        {"abc", "abd", -1},
        {"1", "01", -1},   // equal values: fewer leading zeros first
        {"007", "7", 1},
        {"a007b", "a7c", -1},   // the value ties, the letters decide
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {"99999999999999999999", "100000000000000000000", -1},
        {"", "", 0},
        {"", "a", -1},
    };
    for (const auto &c : cases) {
        const int r = CompareStrLogical(QString::fromLatin1(c.A), QString::fromLatin1(c.B));
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " vs " << c.B;
        const int back = CompareStrLogical(QString::fromLatin1(c.B), QString::fromLatin1(c.A));
        EXPECT_EQ((back > 0) - (back < 0), -c.Sign) << c.B << " vs " << c.A;
    }
}

TEST(CompareStrLogical, SortsLikeAPerson)
{
    QStringList names = {QStringLiteral("jingle 10"), QStringLiteral("Jingle 2"), QStringLiteral("jingle 1"),
                         QStringLiteral("jingle 1b"), QStringLiteral("ad 3")};
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return CompareStrLogical(a, b) < 0; });
    EXPECT_EQ(names, (QStringList{QStringLiteral("ad 3"), QStringLiteral("jingle 1"), QStringLiteral("jingle 1b"),
                                  QStringLiteral("Jingle 2"), QStringLiteral("jingle 10")}));
}

// Fields are filled like record layouts shared with other programs: a sentinel after the
// field shows nothing is written beyond it.
TEST(StrToAnsiBuf, FixedFieldsWithAndWithoutTerminator)
{
    char buf[10];
    std::memset(buf, 'X', sizeof buf);
    StrToAnsiBuf(QStringLiteral("1111111"), buf, 6);
    EXPECT_EQ(std::string(buf, 7), "1111111");
    EXPECT_EQ(buf[7], 'X');   // no terminator: the field is full
    EXPECT_EQ(AnsiBufToStr(buf, 7), QStringLiteral("1111111"));

    std::memset(buf, 'X', sizeof buf);
    StrToAnsiBuf(QStringLiteral("101"), buf, 6);
    EXPECT_EQ(std::string(buf, 5), std::string("101\0X", 5));
    EXPECT_EQ(AnsiBufToStr(buf, 7), QStringLiteral("101"));

    std::memset(buf, 'X', sizeof buf);
    StrToAnsiBuf(QStringLiteral("a long text that does not fit"), buf, 4);
    EXPECT_EQ(std::string(buf, 6), "a lonX");
}

TEST(StrToAnsiBuf, ConvertsToWindows1252)
{
    char field[8];
    std::memset(field, 0x55, sizeof field);
    StrToAnsiBuf(QString::fromUtf8("€äŁ\xF0\x9F\x98\x80."), field);   // MaxLen from the array: 7
    EXPECT_EQ(uchar(field[0]), 0x80);
    EXPECT_EQ(uchar(field[1]), 0xE4);
    EXPECT_EQ(field[2], '?');
    EXPECT_EQ(field[3], '?');   // one "?" for a surrogate pair
    EXPECT_EQ(field[4], '.');
    EXPECT_EQ(field[5], 0);
    EXPECT_EQ(field[6], 0x55);
    EXPECT_EQ(AnsiBufToStr(field, 8), QString::fromUtf8("€ä??."));
}

TEST(StrToWideBuf, FixedFields)
{
    char16_t buf[6];
    std::fill(std::begin(buf), std::end(buf), u'#');
    StrToWideBuf(QString::fromUtf8("abcd\xF0\x9F\x98\x80"), buf, 4);   // 6 units, 5 fit
    EXPECT_EQ(QString::fromUtf16(buf, 5), QString::fromUtf8("abcd") + QChar(0xD83D));
    EXPECT_EQ(buf[5], u'#');
    EXPECT_EQ(WideBufToStr(buf, 5).size(), 5);

    std::fill(std::begin(buf), std::end(buf), u'#');
    StrToWideBuf(QStringLiteral("ab"), buf);
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(buf[3], u'#');
    EXPECT_EQ(WideBufToStr(buf, 6), QStringLiteral("ab"));
}

TEST(AnsiCodec, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = vc::AnsiToString(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(text.at(0x81), QChar(0x81));
    EXPECT_EQ(vc::StringToAnsi(text), all);
    EXPECT_TRUE(vc::IsAnsiRepresentable(text));
    EXPECT_FALSE(vc::IsAnsiRepresentable(QString::fromUtf8("Łódź")));
    EXPECT_EQ(vc::StringToAnsi(QString::fromUtf8("Łódź")), QByteArray("?\xF3""d?"));
}

TEST(Arithmetic, RoundHalfEvenAndMulDiv)
{
    EXPECT_EQ(vc::RoundHalfEven(0.5), 0);
    EXPECT_EQ(vc::RoundHalfEven(1.5), 2);
    EXPECT_EQ(vc::RoundHalfEven(2.5), 2);
    EXPECT_EQ(vc::RoundHalfEven(-1.5), -2);
    EXPECT_EQ(vc::RoundHalfEven(2.6), 3);
    EXPECT_EQ(vc::MulDiv(100, 144, 96), 150);
    EXPECT_EQ(vc::MulDiv(3, 1, 2), 2);     // halves away from zero
    EXPECT_EQ(vc::MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(vc::MulDiv(1, 1, 0), -1);
    EXPECT_EQ(vc::MulDiv(2000000000, 2, 1), -1);   // does not fit
    EXPECT_EQ(vc::MulDiv(2000000000, 3, 4), 1500000000);
}

TEST(TDateTime, DayNumbers)
{
    struct Case
    {
        double Value;
        QDateTime Expected;
    };
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {1.5, QDateTime(QDate(1899, 12, 31), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {45356.5, QDateTime(QDate(2024, 3, 5), QTime(12, 0))},
        {45356.0 + (3600.0 + 2 * 60 + 3.456) / 86400.0, QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3, 456))},
        {45356.9999999999, QDateTime(QDate(2024, 3, 6), QTime(0, 0))},   // rounds to the next day
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vc::FromTDateTime(c.Value), c.Expected) << c.Value;
        EXPECT_NEAR(vc::ToTDateTime(c.Expected), std::round(c.Value * 86400000.0) / 86400000.0, 1e-9)
            << c.Value;
    }
    EXPECT_EQ(vc::ToTDateTime(QDate(2024, 3, 5)), 45356.0);
    EXPECT_FALSE(vc::FromTDateTime(std::nan("")).isValid());
    EXPECT_FALSE(vc::FromTDateTime(1e12).isValid());
    EXPECT_FALSE(vc::FromTDateTime(2958466.0).isValid());   // 10000-01-01
    EXPECT_TRUE(vc::FromTDateTime(2958465.5).isValid());    // 9999-12-31 12:00
    EXPECT_EQ(vc::ToTDateTime(QDateTime()), 0.0);
}

} // namespace
