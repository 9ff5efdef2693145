// The settings file store: the text form byte for byte, the binary form, the tolerant
// reader, and the save and load protocol with its backup.
#include "core/secrets.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/tests/storetestclasses.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cfloat>
#include <csignal>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <limits>

namespace {

// Expected file text: written here with "\n", stored with CR LF.
QByteArray Golden(const char *AText)
{
    // Turns each line feed into CR LF, so AText must not contain CR already: it would be doubled.
    return QByteArray(AText).replace("\n", "\r\n");
}

QString Str(const QByteArray &A)
{
    // Latin-1 maps each byte to one character, so comparing two such strings compares the bytes,
    // also those above 127.
    return QString::fromLatin1(A);
}

// ---- the text form, byte for byte ------------------------------------------------------

struct GoldenCase
{
    // Becomes part of the test's name once its blanks are replaced, so it must be unique and
    // otherwise hold just letters, digits and underscores.
    const char *Name;
    // Changes a freshly constructed object; whatever it leaves alone is expected in the text as
    // the class's default.
    std::function<void(TStoreSettings &)> Setup;
    const char *Expected;
    // "<>" and an unwritten empty list leave a reader's defaults: such a file does not
    // come back byte for byte.
    bool SameAfterReadBack = true;
};

// Keys such as Count, Mode and Ratio are missing from the "defaults" text because they hold their
// default, while Flag, Big and Always are written even so. The case at index 1, with a value of
// every kind, is also the sample for the binary and file tests, which address it as kGolden[1]; a
// new case must not move it.
const GoldenCase kGolden[] = {
    {"defaults", [](TStoreSettings &) {},
     R"(object TStoreSettings
  Flag = False
  Color = clNone
  Big = 0
  Opts = []
  Always = ''
  Lines.Strings = (
    'one'
    'two')
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = 'Segoe UI'
  Font.Style = []
  Items = <
    item
      Name = 'default'
    end>
end
)"},
    {"every kind",
     [](TStoreSettings &s) {
         s.Flag = true;
         s.Count = 7;
         s.Color = clBlack;
         // Needs more than 32 bits, so a writer or reader that narrows the value would be noticed.
         s.Big = 5000000000LL;
         s.Mode = TStoreSettings::TMode::mdAuto;
         s.Opts = TStoreSettings::opRed | TStoreSettings::opBlue;
         s.Ratio = 0.09;
         s.Gain = -65;
         // The quote and the tab cannot stand inside a quoted run, so each closes it and is
         // written as its decimal code: 'It', then #39, 's', #9 and 'here'.
         s.Text = QStringLiteral("It's\there");
         s.Always = QStringLiteral("x");
         s.Lines = QStringList{QStringLiteral("first"), QStringLiteral("it's here")};
         // Forty bytes fill one line of 32 bytes, written as 64 hex digits, and leave 8 bytes (20
         // to 27) for a second line.
         for (int i = 0; i < 40; ++i)
             s.Blob.append(char(i));
         s.Font->Charset = 204;
         // This colour has no name, so the file gets its decimal value: 0x123456 is 1193046.
         s.Font->Color = 0x123456;
         s.Font->Height = -16;
         s.Font->Name = QStringLiteral("Arial");
         s.Font->Pitch = TFontPitch::fpFixed;
         s.Font->Style = TFont::fsBold | TFont::fsItalic;
         // The constructor has already made one item, so this renames item 0 and the Add below
         // makes the second. Enabled appears in the text for the first item alone, where it
         // differs from its default.
         s.Items->GetItem(0)->Name = QStringLiteral("a");
         s.Items->GetItem(0)->Enabled = false;
         s.Items->Add()->Name = QStringLiteral("b");
         // Hidden is not a stored key: the expected text has no line for it, and an object read
         // back still holds 0.
         s.Hidden = 9;
     },
     R"(object TStoreSettings
  Flag = True
  Count = 7
  Color = clBlack
  Big = 5000000000
  Mode = mdAuto
  Opts = [opRed, opBlue]
  Ratio = 0.090000000000000000
  Gain = -65.000000000000000000
  Text = 'It'#39's'#9'here'
  Always = 'x'
  Lines.Strings = (
    'first'
    'it'#39's here')
  Blob = {
    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
    2021222324252627}
  Font.Charset = RUSSIAN_CHARSET
  Font.Color = 1193046
  Font.Height = -16
  Font.Name = 'Arial'
  Font.Pitch = fpFixed
  Font.Style = [fsBold, fsItalic]
  Items = <
    item
      Name = 'a'
      Enabled = False
    end
    item
      Name = 'b'
    end>
end
)"},
    {"130 characters on three lines",
     [](TStoreSettings &s) {
         // The writer puts at most 64 characters on a line, so the 130 here become pieces of 64,
         // 64 and 2 joined with "+", and the value starts on a line of its own.
         s.Text = QString(64, QLatin1Char('a')) + QString(64, QLatin1Char('b')) + QStringLiteral("cc");
         // An empty string list gets no line at all and an empty collection becomes "<>"; neither
         // empties the defaults of the object that reads the file, hence the false at the end of
         // this case.
         s.Lines.clear();
         s.Items->Clear();
     },
     R"(object TStoreSettings
  Flag = False
  Color = clNone
  Big = 0
  Opts = []
  Text = 
    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +
    'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb' +
    'cc'
  Always = ''
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = 'Segoe UI'
  Font.Style = []
  Items = <>
end
)",
     false},
    {"pieces count on a long line",
     [](TStoreSettings &s) {
         // 60 letters, then characters written as "#" pieces: each counts as one.
         s.Text = QString(60, QLatin1Char('a')) + QStringLiteral("\x01\x02\x03\x04\x05") + QString::fromUtf8("é");
         // Text now has 66 characters: the first line takes the 60 letters and four "#" pieces, 64
         // in all, and #5 and #233 move to the second line.
         s.Lines.clear();
         s.Items->Clear();
         // A string that is nothing but a quote becomes a bare #39 with no quoted run around it.
         s.Always = QStringLiteral("'");
     },
     R"(object TStoreSettings
  Flag = False
  Color = clNone
  Big = 0
  Opts = []
  Text = 
    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'#1#2#3#4 +
    #5#233
  Always = #39
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = 'Segoe UI'
  Font.Style = []
  Items = <>
end
)",
     false},
};

class StoreGolden : public ::testing::TestWithParam<GoldenCase>
{
};

// Runs each case in two directions: the object must give exactly the expected bytes, and a second
// object filled from those bytes must hold the same strings. Where the case allows it, the second
// object must also write the same bytes again, which covers the keys that are not compared one by
// one.
TEST_P(StoreGolden, WritesExactBytesAndReadsThemBack)
{
    const GoldenCase &c = GetParam();
    TStoreSettings s;
    c.Setup(s);
    const QByteArray text = vc::ComponentToText(&s);
    EXPECT_EQ(Str(text), Str(Golden(c.Expected)));

    // Read back into a fresh object, the object writes the same bytes again.
    TStoreSettings back;
    QStringList errors;
    vc::TextToComponent(&back, text, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // With Lines or Items emptied, the fresh object keeps its own "one", "two" and default item,
    // so its text has lines the first one lacks.
    if (c.SameAfterReadBack) {
        EXPECT_EQ(Str(vc::ComponentToText(&back)), Str(text));
    }
    EXPECT_EQ(back.Text, s.Text);
    EXPECT_EQ(back.Always, s.Always);
    EXPECT_EQ(back.Hidden, 0); // not stored
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreGolden, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<GoldenCase> &i) {
                             // googletest takes letters, digits and underscores in a parameter
                             // name; blanks are the one other character used in this table.
                             QString n = QString::fromLatin1(i.param.Name);
                             n.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return n.toStdString();
                         });

TEST(StoreText, EmptyStringListIsNotWrittenAndDefaultsComeBack)
{
    TStoreSettings s;
    // With no line for the key the reader has nothing to apply, so the two strings set by the
    // constructor of the second object survive. An emptied list therefore comes back empty only
    // where the class's default is empty.
    s.Lines.clear();
    const QByteArray text = vc::ComponentToText(&s);
    EXPECT_FALSE(text.contains("Lines"));
    TStoreSettings back;
    vc::TextToComponent(&back, text);
    EXPECT_EQ(back.Lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST(StoreText, NonAsciiNamesMakeAUtf8FileWithMark)
{
    TStoreSettings s;
    // Unlike a string value, an object name has no "#" spelling, so a character outside ASCII in
    // it needs a UTF-8 file.
    s.setObjectName(QString::fromUtf8("Név"));
    s.Count = 9;
    s.Text = QString::fromUtf8("é"); // strings stay ASCII with "#" pieces
    const QByteArray text = vc::ComponentToText(&s);
    // The file opens with the three bytes of the UTF-8 mark, and the letter é of the name is the
    // two bytes C3 A9; the same letter in Text stays ASCII as its code 233.
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBFobject N\xC3\xA9v: TStoreSettings\r\n"));
    EXPECT_TRUE(text.contains("  Text = #233\r\n"));
    TStoreSettings back;
    vc::TextToComponent(&back, text);
    EXPECT_EQ(back.Count, 9);
    EXPECT_EQ(back.Text, s.Text);
}

// ---- the tolerant reader -------------------------------------------------------------------

struct ReadCase
{
    const char *Name;
    const char *Text;
    // Gets the object after reading. The checks lean on the constructor's values, such as 5 for
    // Count, two strings in Lines and one item named "default": finding these means the reader
    // left the key alone.
    std::function<void(const TStoreSettings &)> Check;
    int Errors; // handled errors the reader reports
};

// The texts use plain line feeds; the test passes them through Golden to get the line ends of a
// real file.
const ReadCase kRead[] = {
    {"header and end only",
     "object TStoreSettings\nend\n",
     [](const TStoreSettings &s) {
         // Nothing in the file means nothing changed, so these are the constructor's values that
         // later cases compare with.
         EXPECT_EQ(s.Count, 5);
         EXPECT_EQ(s.Items->Count(), 1);
         EXPECT_EQ(s.Lines.size(), 2);
     },
     0},
    {"class name in the header is ignored",
     "object TProfile\n  Count = 9\nend\n",
     [](const TStoreSettings &s) { EXPECT_EQ(s.Count, 9); }, 0},
    {"named object and child position",
     "inherited Main: TOther [3]\n  Count = 9\nend\n",
     [](const TStoreSettings &s) { EXPECT_EQ(s.Count, 9); }, 0},
    {"unknown keys with list and collection values are skipped whole",
     "object TStoreSettings\n"
     "  Unknown.Strings = (\n    'x'\n    'y')\n"
     "  Gone = <\n    item\n      A = 1\n      B = (\n        1\n        2)\n    end>\n"
     "  Nested.Deep.Key = [a, b]\n"
     "  Count = 11\n  Text = 'after'\nend\n",
     [](const TStoreSettings &s) {
         // The skipped values hold lists, items and keys of their own, and reading must go on
         // exactly behind them for Count to arrive. Three errors are due, one for each unknown key
         // of the object itself; A and B inside the skipped item add none.
         EXPECT_EQ(s.Count, 11);
         EXPECT_EQ(s.Text, QStringLiteral("after"));
     },
     3},
    {"quoted string on an integer key",
     "object TStoreSettings\n  Count = 'abc'\n  Flag = True\nend\n",
     [](const TStoreSettings &s) {
         // The refused Count keeps its 5 and the line after it is still applied.
         EXPECT_EQ(s.Count, 5);
         EXPECT_TRUE(s.Flag);
     },
     1},
    {"empty collection keeps the default items",
     "object TStoreSettings\n  Items = <>\nend\n",
     [](const TStoreSettings &s) {
         // An empty collection in a file does not clear the items, so a user's emptied collection
         // cannot be expressed this way.
         ASSERT_EQ(s.Items->Count(), 1);
         EXPECT_EQ(s.Items->GetItem(0)->Name, QStringLiteral("default"));
     },
     0},
    {"one item replaces the defaults; an index is ignored",
     "object TStoreSettings\n  Items = <\n    item [7]\n      Name = 'only'\n      Enabled = False\n    end>\nend\n",
     [](const TStoreSettings &s) {
         // The item from the file takes the place of the default one instead of joining it, and it
         // sits at position 0 although the file says 7.
         ASSERT_EQ(s.Items->Count(), 1);
         EXPECT_EQ(s.Items->GetItem(0)->Name, QStringLiteral("only"));
         EXPECT_FALSE(s.Items->GetItem(0)->Enabled);
     },
     0},
    {"values of other kinds and unknown names are skipped",
     "object TStoreSettings\n  Mode = mdNope\n  Opts = [opRed, opPurple]\n  Color = clNotAColour\n"
     "  Flag = 1\n  Text = Ident\n  Lines.Strings = (\n    'a'\n    2)\n  Font.Nope = 1\n"
     "  ReadOnly = 3\n  Ratio = 'x'\nend\n",
     [](const TStoreSettings &s) {
         // Nine keys give nine errors. A value is taken whole or not at all: Opts stays empty
         // although opRed is a known member, and one number among the strings of Lines refuses the
         // whole list.
         EXPECT_EQ(s.Mode, TStoreSettings::TMode::mdOn);
         EXPECT_EQ(int(s.Opts), 0);
         EXPECT_EQ(s.Color, clNone);
         EXPECT_FALSE(s.Flag);
         EXPECT_TRUE(s.Text.isEmpty());
         EXPECT_EQ(s.Lines.size(), 2);
     },
     9},
    {"other spellings the reader accepts",
     "object TStoreSettings\n  count = $1F\n  COLOR = clskyblue\n  Mode = MDAUTO\n  Ratio = 2\n"
     "  Gain = 1.5s\n  Big = -7\n  Text = 'a' +\n    'b'#10'c''d'\n  Opts = [OPGREEN]\n"
     "  Items = <\n    ITEM\n    END>\nEND\n",
     [](const TStoreSettings &s) {
         // Keys, names and even "item" and "end" are matched without regard to case, and $1F is
         // hexadecimal for 31.
         EXPECT_EQ(s.Count, 31);
         // Lower-case "clskyblue" finds clSkyBlue, yet the last case of this table expects the
         // exact spelling "clSkyblue" to give the web colour 0xEBCE87. An exact match therefore
         // has to win over one that ignores case.
         EXPECT_EQ(s.Color, clSkyBlue);
         EXPECT_EQ(s.Mode, TStoreSettings::TMode::mdAuto);
         // A float key takes an integer, and Gain below takes a number with the suffix "s" for
         // single precision.
         EXPECT_EQ(s.Ratio, 2.0);
         EXPECT_EQ(s.Gain, 1.5f);
         EXPECT_EQ(s.Big, -7);
         // The "+" joins the pieces across lines, #10 is a line feed and the doubled quote stands
         // for one, which gives "ab", a line feed and "c'd".
         EXPECT_EQ(s.Text, QStringLiteral("ab\nc'd"));
         EXPECT_EQ(int(s.Opts), int(TStoreSettings::opGreen));
         ASSERT_EQ(s.Items->Count(), 1);
         // The item in the file has no keys, so its Name is empty: the default item called
         // "default" has been replaced, not reused.
         EXPECT_EQ(s.Items->GetItem(0)->Name, QString());
     },
     0},
    {"numbers no key can take keep the defaults; the rest loads",
     "object TStoreSettings\n  Ratio = -1e999\n  Gain = 1e39\n  Big = 99999999999999999999\n"
     "  Count = $1FFFFFFFFFFFFFFFF\n  Color = -INF\n  Text = 'after'\nend\n",
     [](const TStoreSettings &s) {
         // Each number is too large for its key: -1e999 lies outside the double range and 1e39
         // above the largest float, about 3.4e38. All five give an error and leave the default,
         // but none stops the reader before Text.
         EXPECT_EQ(s.Ratio, 0.0);
         EXPECT_EQ(s.Gain, 0.0f);
         EXPECT_EQ(s.Big, 0);
         EXPECT_EQ(s.Count, 5);
         EXPECT_EQ(s.Color, clNone);
         EXPECT_EQ(s.Text, QStringLiteral("after"));
     },
     5},
    {"infinities and NaN as earlier versions wrote them",
     "object TStoreSettings\n  Ratio = -INF\n  Gain = NAN\n  Count = 9\nend\n",
     [](const TStoreSettings &s) {
         // The words are understood as numbers but refused as values, one error each, so the file
         // as a whole stays readable.
         EXPECT_EQ(s.Ratio, 0.0);
         EXPECT_EQ(s.Gain, 0.0f);
         EXPECT_EQ(s.Count, 9);
     },
     2},
    {"a number beyond 64 bits is still a number for a float key",
     "object TStoreSettings\n  Ratio = 123456789012345678901234\nend\n",
     [](const TStoreSettings &s) { EXPECT_EQ(s.Ratio, 123456789012345678901234.0); }, 0},
    {"web colour spelt differently from a basic one",
     "object TStoreSettings\n  Color = clSkyblue\nend\n",
     [](const TStoreSettings &s) { EXPECT_EQ(s.Color, TColor(0xEBCE87)); }, 0},
};

class StoreRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(StoreRead, AppliesWhatFitsAndSkipsTheRest)
{
    const ReadCase &c = GetParam();
    TStoreSettings s;
    QStringList errors;
    // The list collects the errors the reader deals with by itself; it leaves out the key and goes
    // on, so no exception is expected here.
    vc::TextToComponent(&s, Golden(c.Text), &errors);
    c.Check(s);
    EXPECT_EQ(errors.size(), c.Errors) << errors.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreRead, ::testing::ValuesIn(kRead),
                         [](const ::testing::TestParamInfo<ReadCase> &i) {
                             QString n = QString::fromLatin1(i.param.Name);
                             // These names hold punctuation too, so each run of characters other
                             // than letters and digits becomes one underscore.
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return n.toStdString();
                         });

TEST(StoreRead, ErrorTextNamesClassAndKey)
{
    TStoreSettings s;
    QStringList errors;
    // The header says X, but the messages name TStoreSettings: the class comes from the object
    // being filled, not from the file.
    vc::TextToComponent(&s, Golden("object X\n  Count = 'abc'\n  Nope = 1\nend\n"), &errors);
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Error reading TStoreSettings.Count: Invalid property value"),
                                   QStringLiteral("Error reading TStoreSettings.Nope: Property Nope does not exist")}));
}

TEST(StoreText, ColoursWithoutANameAreWrittenSigned)
{
    TStoreSettings s;
    // As a signed 32-bit number 0xFF123456 is 4279383126 - 4294967296 = -15584170, and reading
    // must turn that back into the same unsigned colour.
    s.Color = 0xFF123456;
    EXPECT_TRUE(vc::ComponentToText(&s).contains("  Color = -15584170\r\n"));
    TStoreSettings back;
    vc::TextToComponent(&back, vc::ComponentToText(&s));
    EXPECT_EQ(back.Color, TColor(0xFF123456));
    // The unsigned hexadecimal spelling is accepted as well and names the same value as the
    // constant clWindow.
    vc::TextToComponent(&back, "object X\r\n  Color = $FF000005\r\nend\r\n");
    EXPECT_EQ(back.Color, clWindow);
}

TEST(StoreText, StoredTestDecidesWhetherAKeyIsWritten)
{
    TStoreSettingsDerived s;
    // The key's stored condition turns down 5 and lets 11 through. The second check also fixes the
    // place: the derived class's key comes last, directly before "end".
    s.Extra = 5;
    EXPECT_FALSE(vc::ComponentToText(&s).contains("Extra"));
    s.Extra = 11;
    EXPECT_TRUE(vc::ComponentToText(&s).contains("  Extra = 11\r\nend\r\n"));
}

TEST(StoreRead, FileFromOneClassLoadsIntoAnother)
{
    TStoreSettings a;
    a.Count = 77;
    // The header in the text names the base class and the object is of the derived one; keys are
    // matched by name, so the file still loads.
    TStoreSettingsDerived b;
    vc::TextToComponent(&b, vc::ComponentToText(&a));
    EXPECT_EQ(b.Count, 77);
}

struct ParseErrorCase
{
    const char *Text;
    const char *Message;
};

class StoreParseError : public ::testing::TestWithParam<ParseErrorCase>
{
};

// The whole text must parse before the first value is applied. The texts set Count to 1 on their
// second line or fail sooner, so a Count still at its default of 5 proves that the object was not
// half changed.
TEST_P(StoreParseError, StopsBeforeAnythingIsApplied)
{
    TStoreSettings s;
    try {
        // Unlike the tables above, these texts carry their CR LF themselves and go in without
        // Golden.
        vc::TextToComponent(&s, QByteArray(GetParam().Text));
        FAIL() << "no parser error";
    } catch (const EParserError &e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(GetParam().Message));
    }
    EXPECT_EQ(s.Count, 5); // the first line was not applied
}

// The text of the last case ends at its first zero byte, because it travels as a C string; the two
// bytes FF FE at its start are still there and are enough to show an encoding that is not
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreParseError,
    ::testing::Values(ParseErrorCase{"object X\r\n  Count = 1\r\n", "Identifier expected on line 3"},
                      ParseErrorCase{"object X\r\n  Count = 1\r\n  Text = 'abc", "Invalid string constant on line 3"},
                      ParseErrorCase{"object X\r\n  Count = 1\r\n  Text 'a'\r\nend\r\n", "'=' expected on line 3"},
                      ParseErrorCase{"", "'object' expected on line 1"},
                      ParseErrorCase{"object X\r\n  Count = 1\r\n  Blob = {0A1}\r\nend\r\n",
                                     "Invalid binary value on line 3"},
                      ParseErrorCase{"object X\r\n  Count = 1\r\n  Lines.Strings = (\r\n    'a'\r\n",
                                     "')' expected on line 5"},
                      ParseErrorCase{"object X\r\n  Count = 1\r\n  Items = <\r\n    thing\r\n",
                                     "'item' expected on line 4"},
                      ParseErrorCase{"\xFF\xFEo\0b\0", "ANSI or UTF8 encoding expected"}));

TEST(StoreText, ZeroBytesOfACrashedWriteAreAnError)
{
    // Some file systems leave zeros where a write did not reach the disk.
    const QByteArray text("object X\r\n  Count = 1\r\n  Te\0\0\0\0", 32);
    // The length is given because a C string would end at the first zero. The 32 bytes are 27
    // characters followed by five zeros, the last of them the literal's own terminator.
    TStoreSettings s;
    try {
        vc::TextToComponent(&s, text);
        FAIL() << "no parser error";
    } catch (const EParserError &e) {
        // A zero byte counts as an invalid character, not as the end of the text, so the error
        // names it and its line.
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid character #0 on line 3"));
    }
    EXPECT_EQ(s.Count, 5);
}

TEST(StoreText, WithoutMarkTheTextIsTheAnsiCodePage)
{
    TStoreSettings s;
    // In the Windows code page E9 is é and 80 is the euro sign, one byte each. With the UTF-8
    // mark, as in the second text, the two bytes C3 A9 make a single é.
    vc::TextToComponent(&s, QByteArray("object X\r\n  Text = 'caf\xE9 \x80'\r\nend\r\n"));
    EXPECT_EQ(s.Text, QString::fromUtf8("café €"));
    vc::TextToComponent(&s, QByteArray("\xEF\xBB\xBFobject X\r\n  Text = 'caf\xC3\xA9'\r\nend\r\n"));
    EXPECT_EQ(s.Text, QString::fromUtf8("café"));
}

// ---- floating point and the binary form --------------------------------------------------------

TEST(StoreFloat, EighteenDecimalsAndExactlyTheValue)
{
    // The rows show both notations. Plain numbers get at least 18 decimals, and more where the
    // value needs them: 0.0001234567890123456 has 19. Very small and very large values such as
    // 1e-20 and 1e17 change to the exponent form, which has no padding zeros.
    const struct
    {
        double V;
        const char *Text;
    } cases[] = {
        {0.09, "0.090000000000000000"},
        {-65, "-65.000000000000000000"},
        {0, "0.000000000000000000"},
        // 17 digits where 16 would read back one bit off
        {0.19952623149688797, "0.199526231496887970"},
        {1234567.891, "1234567.891000000000000000"},
        {0.0001234567890123456, "0.0001234567890123456"},
        {1e-20, "1E-20"},
        {-1e-20, "-1E-20"},
        {2.5, "2.500000000000000000"},
        {1e17, "1E17"},
        {-1.2345678901234567e200, "-1.2345678901234567E200"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::FormatStoreFloat(c.V), QString::fromLatin1(c.Text)) << c.V;
}

TEST(StoreFloat, EveryValueReadsBackExactly)
{
    // Doubles of every magnitude, and singles, through the text form and back.
    std::mt19937_64 gen(7);
    // Random bit patterns, not random values, spread the numbers over all exponents and both
    // signs. The generator's seed is fixed, so a failing value turns up again on the next run.
    std::uniform_int_distribution<quint64> bits;
    for (int n = 0; n < 20000; ++n) {
        quint64 b = bits(gen);
        double d;
        std::memcpy(&d, &b, sizeof d);
        // Infinities and NaN are left out because a float key refuses them when the text is read.
        if (!std::isfinite(d))
            continue;
        TStoreSettings s;
        s.Ratio = d;
        // Many doubles lie outside the range of a float and would turn into infinity or 0 when
        // narrowed; 1.5 is used for those so that Gain always has a finite value other than zero.
        s.Gain = float(d) == 0 || !std::isfinite(float(d)) ? 1.5f : float(d);
        TStoreSettings back;
        QStringList errors;
        vc::TextToComponent(&back, vc::ComponentToText(&s), &errors);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        // Compares the bits, so a loss in the last digit or a changed sign of zero counts as a
        // failure.
        ASSERT_EQ(std::memcmp(&back.Ratio, &s.Ratio, sizeof d), 0) << vc::FormatStoreFloat(d).toStdString();
        ASSERT_EQ(back.Gain, s.Gain);
    }
    // Singles, dates and currency in a stream as other writers make them.
    const QByteArray text = "object X\r\n  A = 0.1s\r\n  B = 45678.12345678901d\r\n  C = 123456789012c\r\nend\r\n";
    // The suffixes s, d and c keep the number's type across the binary form: without them a
    // single, a date or a currency value would come back as an ordinary number.
    EXPECT_EQ(vc::ObjectBinaryToText(vc::ObjectTextToBinary(text)), text);
}

TEST(StoreBinary, ExtendedNumbersKeepEveryDouble)
{
    // Besides ordinary numbers the list holds the edges of the format: both zeros, the smallest
    // subnormal 5e-324, the smallest normal number and infinity. The conversion has to carry
    // infinity although a settings key does not accept it.
    const double values[] = {0.0, -0.0, 1.0, -65.0, 0.09, 1e308, -1e-300, 5e-324, 2.2250738585072014e-308,
                             std::numeric_limits<double>::infinity()};
    for (double v : values) {
        unsigned char b[10];
        vc::DoubleToExtended(v, b);
        const double back = vc::ExtendedToDouble(b);
        // A comparison with == would take 0.0 and -0.0 for equal; the bytes tell them apart.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
#if defined(__x86_64__) || defined(__i386__)
        // The same bytes as the processor's own 80-bit format.
        long double ld = v;
        // Ten bytes are compared because a long double takes up more room than its 80 bits here,
        // and the padding has no defined content.
        EXPECT_EQ(std::memcmp(&ld, b, 10), 0) << v;
#endif
    }
    unsigned char b[10];
    // NaN differs from itself and is not expected to keep its exact bits, so it is checked apart
    // from the list, by kind.
    vc::DoubleToExtended(std::nan(""), b);
    EXPECT_TRUE(std::isnan(vc::ExtendedToDouble(b)));
}

TEST(StoreBinary, RoundTripAndSameContentAsText)
{
    TStoreSettings s;
    // Uses the "every kind" sample, so the binary form meets each type of value and two collection
    // items.
    kGolden[1].Setup(s);
    const QByteArray bin = vc::ComponentToBinary(&s);
    ASSERT_TRUE(bin.startsWith("TPF0"));

    TStoreSettings back;
    // With the default item removed beforehand, the items found afterwards can come from the
    // stream alone.
    back.Items->Clear();
    vc::BinaryToComponent(&back, bin);
    EXPECT_EQ(Str(vc::ComponentToText(&back)), Str(vc::ComponentToText(&s)));
    EXPECT_EQ(back.Big, 5000000000LL);
    EXPECT_EQ(back.Blob, s.Blob);

    // The two forms convert into each other exactly.
    EXPECT_EQ(Str(vc::ObjectBinaryToText(bin)), Str(vc::ComponentToText(&s)));
    // Going from text to binary must give the very bytes ComponentToBinary wrote, so both writers
    // have to choose the same type for each value.
    EXPECT_EQ(vc::ObjectTextToBinary(vc::ComponentToText(&s)).toHex(), bin.toHex());
}

TEST(StoreBinary, ValueTypesAsTheFormSays)
{
    // A hand-made stream with every type; converted to text and back it stays the same.
    QByteArray b("TPF0");
    // Writes a name as one length byte and its characters. The same layout serves for class and
    // key names, identifier values and set members; an empty name is a single zero byte.
    auto name = [&b](const char *n) {
        b.append(char(std::strlen(n)));
        b.append(n);
    };
    auto le = [&b](quint64 v, int n) {
        // Writes the lowest n bytes of v, lowest byte first: 1000 in two bytes becomes E8 03.
        for (int i = 0; i < n; ++i)
            b.append(char(v >> (8 * i)));
    };
    // After the signature come the class name and the object name, here empty. Then each key
    // follows as its name, one byte for the type and the value.
    name("TThing");
    name("");
    // Only the lowest byte of -5 is written, FB, which the reader must extend with its sign to get
    // -5 back.
    name("I8"), b.append(char(2)), le(quint64(-5), 1);
    name("I16"), b.append(char(3)), le(1000, 2);
    name("I32"), b.append(char(4)), le(100000, 4);
    name("I64"), b.append(char(19)), le(5000000000ULL, 8);
    // Type 5 holds ten bytes, the 80-bit number made by DoubleToExtended.
    name("Ext"), b.append(char(5));
    unsigned char ext[10];
    vc::DoubleToExtended(0.5, ext);
    b.append(reinterpret_cast<const char *>(ext), 10);
    // A string of type 6 has a one-byte length. Type 12, further down, has a four-byte length, but
    // both look the same in the text form.
    name("Short"), b.append(char(6)), b.append(char(2)), b.append("hi");
    name("Id"), b.append(char(7)), name("clRed");
    name("F"), b.append(char(8));
    name("T"), b.append(char(9));
    name("Bin"), b.append(char(10)), le(2, 4), b.append("\x01\xAB", 2);
    // A set is a run of member names without a count; the zero byte, an empty name, ends it.
    name("Set"), b.append(char(11)), name("a"), name("b"), b.append(char(0));
    name("Long"), b.append(char(12)), le(3, 4), b.append("abc");
    name("Nil"), b.append(char(13));
    // A collection in pieces: type 14, then the item's index as a one-byte integer (2, 4), the
    // byte 1 that opens the item, its key X with the value True (9), a zero that ends the item's
    // keys and a zero that ends the collection.
    name("Coll"), b.append(char(14)), b.append(char(2)), b.append(char(4)), b.append(char(1)), name("X"),
        b.append(char(9)), b.append(char(0)), b.append(char(0));
    name("Single"), b.append(char(15));
    const float f = 1.5f;
    quint32 fb;
    // Copies the float's bits into an integer so that le can write them in a fixed byte order; the
    // double below is handled alike.
    std::memcpy(&fb, &f, 4);
    le(fb, 4);
    // A currency value is a 64-bit integer, and the text shows it as it is stored, unscaled:
    // 15000c.
    name("Cur"), b.append(char(16)), le(15000, 8);
    // The length counts 16-bit units: two units for é (00E9) and the euro sign (20AC, decimal
    // 8364).
    name("Wide"), b.append(char(18)), le(2, 4), le(0x00E9, 2), le(0x20AC, 2);
    // Here the length counts bytes, not characters: two bytes make the single é that the text
    // shows as #233.
    name("Utf8"), b.append(char(20)), le(2, 4), b.append("\xC3\xA9");
    name("Dbl"), b.append(char(21));
    const double d = 0.25;
    quint64 db;
    std::memcpy(&db, &d, 8);
    le(db, 8);
    // A list is type 1, then values that each bring their own type byte, here the integer 1 and
    // the string 'z', and a closing zero.
    name("List"), b.append(char(1)), b.append(char(2)), b.append(char(1)), b.append(char(6)), b.append(char(1)),
        b.append("z"), b.append(char(0));
    b.append(char(0)); // end of properties
    b.append(char(0)); // no children

    // Several types share one spelling in the text: the four integer sizes are plain numbers, Ext
    // and Dbl both get 18 decimals, and the strings of every width become quoted or "#" pieces.
    // Single and Cur stay recognisable by their suffixes. The item keeps its index, [4], because
    // the stream gives one.
    const QByteArray text = vc::ObjectBinaryToText(b);
    EXPECT_EQ(Str(text), Str(Golden(R"(object TThing
  I8 = -5
  I16 = 1000
  I32 = 100000
  I64 = 5000000000
  Ext = 0.500000000000000000
  Short = 'hi'
  Id = clRed
  F = False
  T = True
  Bin = {01AB}
  Set = [a, b]
  Long = 'abc'
  Nil = nil
  Coll = <
    item [4]
      X = True
    end>
  Single = 1.5s
  Cur = 15000c
  Wide = #233#8364
  Utf8 = #233
  Dbl = 0.250000000000000000
  List = (
    1
    'z')
end
)")));
    // Text to binary takes the shortest forms and writes floats as extended numbers.
    const QByteArray again = vc::ObjectTextToBinary(text);
    EXPECT_EQ(Str(vc::ObjectBinaryToText(again)), Str(text).replace(QStringLiteral("0.250000000000000000"),
                                                                      QStringLiteral("0.250000000000000000")));
}

TEST(StoreBinary, LongClassNamesAreNotReadAsFlags)
{
    // A length byte from 240 up has its upper four bits set, the pattern that marks a flags byte
    // in front of the class name. The values sit on both sides of that limit, at 247 and 248
    // within the range, and at 255, the longest name one byte can announce.
    for (int n : {239, 240, 247, 248, 255}) {
        const QByteArray cls = "T" + QByteArray(n - 1, 'x');
        const QByteArray text = "object " + cls + "\r\n  Count = 9\r\nend\r\n";
        const QByteArray bin = vc::ObjectTextToBinary(text);
        EXPECT_EQ(Str(vc::ObjectBinaryToText(bin)), Str(text)) << n;
        TStoreSettings s;
        vc::BinaryToComponent(&s, bin);
        EXPECT_EQ(s.Count, 9) << n;
    }
}

TEST(StoreBinary, NamesTheTextFormCannotHoldAreADamagedStream)
{
    // A stream of class "TThing" with one key, whose names are given.
    auto stream = [](const QByteArray &cls, const QByteArray &obj, const QByteArray &key, const QByteArray &value) {
        // Builds the smallest stream that holds one key. The value has to bring its own type byte,
        // and the two zeros at the end close the key list and the list of children.
        QByteArray b("TPF0");
        b.append(char(cls.size())).append(cls);
        b.append(char(obj.size())).append(obj);
        b.append(char(key.size())).append(key).append(value);
        b.append(char(0)).append(char(0));
        return b;
    };
    // An identifier value: type 7, the length 5 and the five letters of "clRed".
    const QByteArray ident = QByteArray(1, char(7)) + char(5) + "clRed";
    // A well-formed stream from the same helper goes through, so the exceptions below are due to
    // the names and not to the way the stream is built.
    EXPECT_NO_THROW(vc::ObjectBinaryToText(stream("TThing", "Main", "Font.Color", ident)));
    // Each entry has one name that would change the meaning of the text form: a blank or quote
    // would split it, a key called "end" would close the object, and a comma would turn one set
    // member into two.
    const struct
    {
        const char *Name;
        QByteArray Stream;
    } bad[] = {
        {"blank in the class name", stream("T Thing", "", "Count", ident)},
        {"class name that starts with a digit", stream("1Thing", "", "Count", ident)},
        {"empty class name", stream("", "", "Count", ident)},
        {"quote in the object name", stream("TThing", "it's", "Count", ident)},
        {"key named end", stream("TThing", "", "end", ident)},
        {"key with a blank", stream("TThing", "", "Co unt", ident)},
        {"key with an empty part", stream("TThing", "", "Font..Color", ident)},
        {"identifier value with a blank", stream("TThing", "", "Color", QByteArray(1, char(7)) + char(6) + "cl Red")},
        {"set member with a comma", stream("TThing", "", "Opts", QByteArray(1, char(11)) + char(3) + "a,b" + char(0))},
    };
    for (const auto &c : bad) {
        EXPECT_THROW(vc::ObjectBinaryToText(c.Stream), EReadError) << c.Name;
        TStoreSettings s;
        // Loading directly never passes through text, yet it must refuse the same names, so that
        // both ways accept the same streams.
        EXPECT_THROW(vc::BinaryToComponent(&s, c.Stream), EReadError) << c.Name;
    }
}

TEST(StoreText, AnObjectNameTheTextCannotHoldIsLeftOut)
{
    TStoreSettings s;
    // The blank and the colon would break the header line, where a colon separates name and class.
    // The writer drops the name and keeps the settings, so the text stays readable.
    s.setObjectName(QStringLiteral("my settings: 2"));
    s.Count = 9;
    const QByteArray text = vc::ComponentToText(&s);
    EXPECT_TRUE(text.startsWith("object TStoreSettings\r\n")) << text.constData();
    TStoreSettings back;
    vc::TextToComponent(&back, text);
    EXPECT_EQ(back.Count, 9);
}

TEST(StoreBinary, DamagedStreamRaisesBeforeAnythingIsApplied)
{
    TStoreSettings s;
    kGolden[1].Setup(s);
    const QByteArray bin = vc::ComponentToBinary(&s);
    // Cuts the stream at every length from nothing to one byte short. The sample's Count is 7 and
    // the default 5, so a load that applied keys before it reached the cut would show.
    for (qsizetype n = 0; n < bin.size(); ++n) {
        TStoreSettings t;
        EXPECT_THROW(vc::BinaryToComponent(&t, bin.left(n)), EReadError) << n;
        EXPECT_EQ(t.Count, 5) << n;
    }
    QByteArray bad = bin;
    // The offset adds up to 25: 4 bytes of signature, a length byte and the 14 letters of
    // TStoreSettings, one byte for the empty object name, then a length byte and the 4 letters of
    // "Flag". It holds as long as Flag is the first key and the object has no name.
    bad[4 + 1 + 14 + 1 + 1 + 4] = char(99); // the first value's type
    TStoreSettings t;
    EXPECT_THROW(vc::BinaryToComponent(&t, bad), EReadError);
}

// ---- files and the save and load protocol -----------------------------------------------------

class StoreFiles : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString File;
    // Every message the user would get, in order, each as "caption|flags|text"; tests expect exact
    // strings in this layout.
    QStringList Told;
    vc::TSettingsMessageSink Sink = [this](const QString &t, const QString &c, int f) {
        Told << QStringLiteral("%1|%2|%3").arg(c).arg(f).arg(t);
    };
    // The presenter found at the start of the test, put back at its end because it is set for the
    // whole process.
    vc::TMessageBoxPresenter OldPresenter;

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        File = Dir.filePath(QStringLiteral("player.ini"));
        // Keeps the key for the secrets in the temporary folder, so a test works with a key of its
        // own that disappears with the folder.
        vc::SetSecretKeyFile(Dir.filePath(QStringLiteral("secret.key")));
        // Stands in for the message box, so no window waits for a click. It writes to the same
        // list as Sink, which brings messages from functions that take no sink into the checks
        // too.
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &t, const QString &c, int f) {
            Told << QStringLiteral("%1|%2|%3").arg(c).arg(f).arg(t);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Must happen before the fixture is destroyed, because the presenter set in SetUp refers
        // to this object.
        vc::SetMessageBoxPresenter(OldPresenter);
        vc::SetSecretKeyFile(QString());
    }
    vc::TSettingsLoadResult Load(TStoreSettings &s)
    {
        vc::TSettingsLoadOptions o;
        o.Sink = Sink;
        return vc::LoadSettingsFile(&s, File, o);
    }
    void SaveCount(int n)
    {
        // Saves an object in which everything but Count has its default, together with the .bak
        // copy. Later tests damage one or both of these files.
        TStoreSettings s;
        s.Count = n;
        vc::SaveSettingsFile(&s, File, true, Sink);
    }
};

// A signed 32-bit key takes only its range; a colour keeps the unsigned form files have.
TEST_F(StoreFiles, SignedKeysOutsideTheirRangeKeepTheirDefaults)
{
    // The first three rows lie just outside the signed 32-bit range or far above it and must be
    // refused; the next two are its limits. The colours take the same bit patterns: 4294967295 is
    // 0xFFFFFFFF, and -16777208 is 0xFF000008. The lowest integer is written as -2147483647 - 1
    // because 2147483648 does not fit an int.
    const struct
    {
        const char *Line;
        bool Refused;
        int Count;
        TColor Color;
    } cases[] = {
        {"  Count = 2147483648\n", true, 3, 0},
        {"  Count = 4294967295\n", true, 3, 0},
        {"  Count = -2147483649\n", true, 3, 0},
        {"  Count = 2147483647\n", false, 2147483647, 0},
        {"  Count = -2147483648\n", false, -2147483647 - 1, 0},
        {"  Color = 4294967295\n", false, 3, TColor(0xFFFFFFFFu)},
        {"  Color = -16777208\n", false, 3, TColor(0xFF000008u)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        Told.clear();
        // Without a backup beside it, the values can come from this row's file alone.
        QFile::remove(File + QStringLiteral(".bak"));
        ASSERT_TRUE(vctest::writeFile(File, Golden((QByteArray("object TStoreSettings\n") + c.Line + "end\n").constData())));
        TStoreSettings s;
        // Differs from the class default of 5, which shows that a refused key keeps what the
        // object held before the load.
        s.Count = 3;
        s.Color = 0;
        const vc::TSettingsLoadResult r = Load(s);
        EXPECT_EQ(r.Status, vc::TSettingsLoadStatus::Loaded);
        EXPECT_EQ(s.Count, c.Count);
        EXPECT_EQ(s.Color, c.Color);
        // A refused key is listed by name and told to the user once, yet the status stays Loaded:
        // it does not make the file a damaged one.
        EXPECT_EQ(r.Refused, c.Refused ? QStringList{QStringLiteral("Count")} : QStringList());
        EXPECT_EQ(Told.size(), c.Refused ? 1 : 0) << Told.join(u'\n').toStdString();
    }
}

TEST_F(StoreFiles, OneBadNumberInFileAndBackupCostsOnlyItsKey)
{
    // What an earlier version saved from "-1e999": the same line in the file and its backup.
    const QByteArray text = Golden("object TStoreSettings\n  Count = 9\n  Ratio = -INF\n  Text = 'kept'\nend\n");
    // With the same line in both files, treating it as damage would reject the backup as well and
    // lose Count and Text along with Ratio.
    ASSERT_TRUE(vctest::writeFile(File, text));
    ASSERT_TRUE(vctest::writeFile(File + QStringLiteral(".bak"), text));
    TStoreSettings s;
    // The value the object holds before loading; it must survive, and the save below then puts it
    // in the file in place of -INF.
    s.Ratio = 0.25;
    const vc::TSettingsLoadResult r = Load(s);
    EXPECT_EQ(r.Status, vc::TSettingsLoadStatus::Loaded);
    EXPECT_EQ(s.Count, 9);
    EXPECT_EQ(s.Text, QStringLiteral("kept"));
    EXPECT_EQ(s.Ratio, 0.25);
    EXPECT_EQ(r.Refused, QStringList{QStringLiteral("Ratio")});
    ASSERT_EQ(Told.size(), 1); // once, for all refused values
    EXPECT_TRUE(Told[0].contains(QStringLiteral("keep their defaults: Ratio."))) << Told[0].toStdString();

    // The next save leaves it loadable again.
    vc::SaveSettingsFile(&s, File, true, Sink);
    TStoreSettings back;
    Told.clear();
    EXPECT_EQ(Load(back).Status, vc::TSettingsLoadStatus::Loaded);
    EXPECT_EQ(back.Ratio, 0.25);
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(StoreFiles, ValuesTheReaderRefusesAreNeverWritten)
{
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        TStoreSettings s;
        s.Count = 9;
        s.Ratio = bad;
        s.Gain = float(bad);
        // An INF or NAN in the file would be refused at the next load and reported to the user, so
        // the empty Told below matters as much as the search in the text.
        vc::SaveSettingsFile(&s, File, true, Sink);
        const QByteArray text = vctest::readFile(File);
        EXPECT_FALSE(text.contains("INF") || text.contains("NAN")) << text.constData();
        TStoreSettings back;
        EXPECT_EQ(Load(back).Status, vc::TSettingsLoadStatus::Loaded);
        EXPECT_EQ(back.Count, 9);
        EXPECT_TRUE(Told.isEmpty()) << Told.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(StoreFiles, SaveWritesTheFileThenItsBackup)
{
    SaveCount(21);
    // A second object built the same way gives the expected bytes for both files.
    TStoreSettings s;
    s.Count = 21;
    EXPECT_EQ(vctest::readFile(File), vc::ComponentToText(&s));
    EXPECT_EQ(vctest::readFile(File + QStringLiteral(".bak")), vc::ComponentToText(&s));
    TStoreSettings back;
    const auto r = Load(back);
    EXPECT_EQ(r.Status, vc::TSettingsLoadStatus::Loaded);
    EXPECT_EQ(back.Count, 21);
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(StoreFiles, MissingOrEmptyFileWithoutBackupLoadsDefaults)
{
    TStoreSettings s;
    // Missing differs from Failed: there is nothing to report, the object keeps its defaults, and
    // later saves are not held back.
    EXPECT_EQ(Load(s).Status, vc::TSettingsLoadStatus::Missing);
    ASSERT_TRUE(vctest::writeFile(File, QByteArray()));
    EXPECT_EQ(Load(s).Status, vc::TSettingsLoadStatus::Missing);
    EXPECT_EQ(s.Count, 5);
    EXPECT_TRUE(Told.isEmpty());
    // Nothing was lost, so saving is allowed.
    EXPECT_NO_THROW(vc::SaveSettingsFile(&s, File, true, Sink));
}

TEST_F(StoreFiles, EmptyFileIsReplacedByItsBackup)
{
    SaveCount(33);
    ASSERT_TRUE(vctest::writeFile(File, QByteArray()));
    TStoreSettings s;
    // An empty file is taken as lost, not as damaged, so the status is Loaded and not
    // RestoredFromBackup. The file itself is also refilled with the backup's bytes.
    EXPECT_EQ(Load(s).Status, vc::TSettingsLoadStatus::Loaded);
    EXPECT_EQ(s.Count, 33);
    EXPECT_EQ(vctest::readFile(File), vctest::readFile(File + QStringLiteral(".bak")));
}

TEST_F(StoreFiles, TruncatedFileIsRestoredFromBackupAndTheUserTold)
{
    SaveCount(40);
    const QByteArray good = vctest::readFile(File);
    // Half of the file lacks the closing "end", so the parser fails and the load turns to the
    // backup.
    const QByteArray cut = good.left(good.size() / 2);
    ASSERT_TRUE(vctest::writeFile(File, cut));

    TStoreSettings s;
    const auto r = Load(s);
    // This status tells the caller that the values are the backup's. Three things must hold
    // together: the file has its good bytes again, the damaged bytes are kept beside it, and the
    // user is told once.
    EXPECT_EQ(r.Status, vc::TSettingsLoadStatus::RestoredFromBackup);
    EXPECT_EQ(s.Count, 40);
    EXPECT_EQ(vctest::readFile(File), good);                               // the good copy is back
    EXPECT_EQ(vctest::readFile(File + QStringLiteral(".damaged")), cut); // the damaged one is kept
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Error|16|The settings file %1 could not be read (").arg(File)))
        << Told[0].toStdString();
    EXPECT_TRUE(Told[0].contains(QStringLiteral("The damaged file was kept as %1.damaged.").arg(File)));
    // Saving goes on as usual.
    EXPECT_NO_THROW(vc::SaveSettingsFile(&s, File, true, Sink));
}

TEST_F(StoreFiles, NeitherFileNorBackupReadableNeverOverwrittenByDefaults)
{
    SaveCount(50);
    ASSERT_TRUE(vctest::writeFile(File, "object TStoreSettings\r\n  Count = 50\r\n  Text = 'half"));
    ASSERT_TRUE(vctest::writeFile(File + QStringLiteral(".bak"), "garbage"));
    // Taken before the load, so that the comparison at the end covers the failed load and the
    // refused save.
    const QByteArray damaged = vctest::readFile(File);

    TStoreSettings s;
    const auto r = Load(s);
    EXPECT_EQ(r.Status, vc::TSettingsLoadStatus::Failed);
    EXPECT_EQ(s.Count, 5);
    EXPECT_EQ(r.ErrorText, QStringLiteral("Invalid string constant on line 3"));
    ASSERT_EQ(Told.size(), 1);
    EXPECT_EQ(Told[0], QStringLiteral("Error|16|Unable to load file %1 (Invalid string constant on line 3). Its backup "
                                      "copy could not be loaded either ('object' expected on line 1). Default "
                                      "settings are in use; the file is left as it is and will not be overwritten.")
                           .arg(File));

    // The next save must not write the defaults over the only copy left.
    s.Count = 6;
    try {
        // The save gets nothing from the load's result, and the caller here has looked at the
        // failure already; it must still refuse by itself, with an exception that tells how to get
        // saving to work again.
        vc::SaveSettingsFile(&s, File, true, Sink);
        FAIL() << "saved over a file that could not be loaded";
    } catch (const EStreamError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("%1 was not saved: the file could not be loaded and is kept as it is. "
                                              "Repair or remove it to save these settings again.")
                                   .arg(File));
    }
    // Neither the file nor the backup may have changed, since a repair by hand needs what is left
    // in them.
    EXPECT_EQ(vctest::readFile(File), damaged);
    EXPECT_EQ(vctest::readFile(File + QStringLiteral(".bak")), QByteArray("garbage"));

    // Once the engineer has moved the file away, saving works again.
    ASSERT_TRUE(QFile::rename(File, File + QStringLiteral(".old")));
    EXPECT_NO_THROW(vc::SaveSettingsFile(&s, File, true, Sink));
    TStoreSettings back;
    EXPECT_EQ(Load(back).Status, vc::TSettingsLoadStatus::Loaded);
    EXPECT_EQ(back.Count, 6);
}

TEST_F(StoreFiles, FailedBackupCopyIsToldAndTheSaveStands)
{
    // The application name is the caption of the message expected below, unlike the load messages,
    // whose caption is "Error".
    QCoreApplication::setApplicationName(QStringLiteral("Vellacast"));
    ASSERT_TRUE(QDir().mkpath(File + QStringLiteral(".bak"))); // a folder where the copy goes
    TStoreSettings s;
    s.Count = 8;
    // The file is written before the copy is tried, so the failure of the copy is reported without
    // an exception and the new settings are in place.
    vc::SaveSettingsFile(&s, File, true, Sink);
    EXPECT_EQ(vctest::readFile(File), vc::ComponentToText(&s));
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Vellacast|16|Copy failed: %1.bak (").arg(File)))
        << Told[0].toStdString();
}

TEST_F(StoreFiles, RestoreFromBackupFailureMessage)
{
    SaveCount(3);
    // The backup alone remains, which is the state RestoreFromBackup is there for.
    ASSERT_TRUE(QFile::remove(File));
    // A copy that fails for another reason than a missing path: here the file-size limit
    // (root may write anywhere, so permissions cannot show it).
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit sends SIGXFSZ, which would end the process; once it is ignored, the
    // write fails with the error "File too large" instead.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    // Eight bytes are less than the backup holds, so the copy must fail. Only the soft limit is
    // lowered, so it can be raised again without special rights.
    tiny.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    bool raised = false;
    try {
        // The second argument decides how a failure is reported: this call must raise, while the
        // one below must return normally. Both together may give only one message.
        RestoreFromBackup(File, true);
    } catch (const EFCreateError &) {
        raised = true;
    }
    RestoreFromBackup(File, false);
    // The limit covers the whole process, so it is lifted before the checks, which may write
    // output of their own.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(raised);
    ASSERT_EQ(Told.size(), 1);
    EXPECT_EQ(Told[0], QStringLiteral("Error|16|Unable to load file %1 (File too large). Failed to restore file from "
                                      "backup. Loading default settings.")
                           .arg(File));
    // A copy that failed half-way must not stay behind under the file's name, where the next load
    // would take it for the settings.
    EXPECT_FALSE(QFileInfo::exists(File));
}

TEST_F(StoreFiles, BinaryFileRoundTrip)
{
    TStoreSettings s;
    kGolden[1].Setup(s);
    // These two functions use the binary form directly, without backup or messages, and a missing
    // file raises an exception instead of leaving the defaults.
    WriteComponentFile(&s, File);
    TStoreSettings back;
    ReadComponentFile(&back, File);
    EXPECT_EQ(Str(vc::ComponentToText(&back)), Str(vc::ComponentToText(&s)));
    EXPECT_THROW(ReadComponentFile(&back, Dir.filePath(QStringLiteral("none"))), EFOpenError);
}

TEST_F(StoreFiles, SecretsAreStoredProtectedAndOldClearOnesResaved)
{
    TStoreSettings s;
    s.Password = QStringLiteral("hunter2");
    vc::SaveSettingsFile(&s, File, true, Sink);
    QByteArray text = vctest::readFile(File);
    EXPECT_FALSE(text.contains("hunter2"));
    // The prefix marks a protected value, which lets the reader tell it from a password stored in
    // clear.
    EXPECT_TRUE(text.contains("{vcsec1}"));
    TStoreSettings back;
    auto r = Load(back);
    EXPECT_EQ(back.Password, QStringLiteral("hunter2"));
    EXPECT_FALSE(r.ClearSecrets);

    // A file from an older version keeps the password in clear: read once, saved protected.
    ASSERT_TRUE(vctest::writeFile(File, "object TPlayerIni\r\n  Password = 'old-clear'\r\nend\r\n"));
    ASSERT_TRUE(vctest::writeFile(File + QStringLiteral(".bak"), "object TPlayerIni\r\n  Password = 'old-clear'\r\nend\r\n"));
    TStoreSettings old;
    r = Load(old);
    // Set because a secret was found in clear. The load then rewrites the file and its backup by
    // itself, as the next lines check without any save in between.
    EXPECT_TRUE(r.ClearSecrets);
    EXPECT_EQ(old.Password, QStringLiteral("old-clear"));
    EXPECT_FALSE(vctest::readFile(File).contains("old-clear"));
    EXPECT_FALSE(vctest::readFile(File + QStringLiteral(".bak")).contains("old-clear"));
    TStoreSettings again;
    Load(again);
    EXPECT_EQ(again.Password, QStringLiteral("old-clear"));
}

TEST_F(StoreFiles, SecretOfAnotherKeyIsKeptAsStored)
{
    TStoreSettings s;
    s.Password = QStringLiteral("pw");
    // Saved without a backup, so the file is the only copy that takes part.
    vc::SaveSettingsFile(&s, File, false, Sink);
    const QByteArray first = vctest::readFile(File);
    // Another installation's key: the value cannot be read, and it is not lost either.
    vc::SetSecretKeyFile(Dir.filePath(QStringLiteral("other.key")));
    vc::ProtectSecret(QStringLiteral("x")); // makes the other key
    TStoreSettings back;
    const auto r = Load(back);
    EXPECT_EQ(r.Status, vc::TSettingsLoadStatus::Loaded);
    // The key reads as empty and the reason is put in Skipped, while the load as a whole succeeds.
    EXPECT_TRUE(back.Password.isEmpty());
    ASSERT_EQ(r.Skipped.size(), 1);
    EXPECT_TRUE(r.Skipped[0].startsWith(QStringLiteral("Error reading TStoreSettings.Password: the secret cannot be "
                                                        "decrypted")));
    vc::SaveSettingsFile(&back, File, false, Sink);
    // The object keeps the stored form it could not read and writes it out unchanged, so the file
    // is the same byte for byte and opens again with the first key.
    EXPECT_EQ(vctest::readFile(File), first);
}

// ---- a save killed half-way never costs the last good settings ---------------------------------

const char *const kCrashEnv = "VC_STORE_CRASH_FILE";

// One save holds this many lines, so a save takes long enough to be interrupted.
constexpr int kCrashLines = 4000;

// Puts the round number in Count and in every line, so the full content of a save can be worked
// out from its Count alone.
void FillForRound(TStoreSettings &s, int n)
{
    s.Count = n;
    s.Lines.clear();
    for (int i = 0; i < kCrashLines; ++i)
        s.Lines << QStringLiteral("round %1 line %2 of the settings that took months").arg(n).arg(i);
}

// Run by the test below in a child process, which it kills while this loop saves.
TEST(StoreCrashChild, SaveLoop)
{
    // The variable is what starts the endless loop: in an ordinary run it is not set and the test
    // skips itself.
    const QString file = qEnvironmentVariable(kCrashEnv);
    if (file.isEmpty())
        GTEST_SKIP() << "only run as the child of StoreCrash";
    TStoreSettings s;
    // There is no way out of this loop; the parent ends it by killing the process.
    for (int n = 1;; ++n) {
        FillForRound(s, n);
        vc::SaveSettingsFile(&s, file, true, [](const QString &, const QString &, int) {});
        // Printed after the save has returned, so the number of these lines is the number of
        // finished saves the parent can count on.
        std::printf("saved %d\n", n);
        // Output to a pipe is buffered; without the flush the parent would not see the lines in
        // time.
        std::fflush(stdout);
    }
}

TEST(StoreCrash, KilledDuringSavesTheLastGoodSettingsLoad)
{
    // One folder for all rounds, so each child saves over what the killed one before it left
    // there.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("player.ini"));
    int midSave = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCrashEnv), file);
        child.setProcessEnvironment(env);
        // Starts this same test program again, limited to the one looping test.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoreCrashChild.SaveLoop")});
        ASSERT_TRUE(child.waitForStarted());
        // Let it save a few times (more each round), then kill it: in odd rounds wherever
        // it is, in even rounds as soon as a new file is being written beside the old one.
        QByteArray out;
        const int wanted = 2 + round;
        // Also ends when the child stops by itself; the count is then too low and the ASSERT_GE
        // after the kill reports it.
        while (out.count("saved ") < wanted && child.state() == QProcess::Running) {
            child.waitForReadyRead(10000);
            out += child.readAllStandardOutput();
        }
        if (round % 2 == 0) {
            // Looks without pausing, because the unfinished file exists only briefly. If none
            // shows up within five seconds, the child is killed wherever it is.
            QDeadlineTimer deadline(5000);
            while (!deadline.hasExpired() && QDir(dir.path())
                                                 .entryList({QStringLiteral("player.ini*.vc*")}, QDir::Files)
                                                 .isEmpty()) {
            }
        }
        child.kill(); // SIGKILL: no clean-up of any kind
        child.waitForFinished();
        ASSERT_GE(out.count("saved "), wanted) << out.toStdString();
        // A kill inside a save leaves its unfinished new file behind, never in place.
        midSave += !QDir(dir.path()).entryList({QStringLiteral("player.ini*.vc*")}, QDir::Files).isEmpty();

        TStoreSettings s;
        QStringList told;
        vc::TSettingsLoadOptions o;
        o.Sink = [&told](const QString &t, const QString &, int) { told << t; };
        const auto r = vc::LoadSettingsFile(&s, file, o);
        // The status must be Loaded, not RestoredFromBackup: an interrupted save may not damage
        // the settings file at all, even though a backup could make up for it.
        EXPECT_EQ(r.Status, vc::TSettingsLoadStatus::Loaded) << told.join(QLatin1Char('\n')).toStdString();
        // At least this many, not exactly: the child may have finished more saves after its output
        // was last read.
        ASSERT_GE(s.Count, wanted);
        // Every line belongs to the same save: nothing half-written.
        ASSERT_EQ(s.Lines.size(), kCrashLines);
        TStoreSettings expect;
        // Builds the lines the loaded Count calls for; a mixture of two saves would differ in at
        // least one of them.
        FillForRound(expect, s.Count);
        EXPECT_EQ(s.Lines, expect.Lines);
        // The load cleared away what the killed save left unfinished.
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("player.ini*.vc*")}, QDir::Files).isEmpty());
        // And the backup is a whole file too.
        TStoreSettings b;
        // Checked for completeness only. The kill may fall between writing the file and its copy,
        // so the backup may belong to an earlier save than the file.
        vc::TextToComponent(&b, vctest::readFile(file + QStringLiteral(".bak")));
        EXPECT_EQ(b.Lines.size(), kCrashLines);
    }
    // How often the kill landed inside a save (timing decides; shown, not required).
    ::testing::Test::RecordProperty("KilledInsideASave", midSave);
    std::printf("killed inside a save in %d of 6 rounds\n", midSave);
}

} // namespace
