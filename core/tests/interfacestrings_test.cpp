// Interface strings over the language file, gender names and column layouts kept in the
// settings collections.
#include "core/interfacestrings.h"
#include "testsupport/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class InterfaceStrings : public ::testing::Test
{
protected:
    // Loaded language strings outlive the fixture object. Without the reset, an s7 loaded in one
    // test would still be there when BuiltInDefaults asks for string 7.
    void TearDown() override { vc::ResetInterfaceStrings(); }
};

} // namespace

TEST_F(InterfaceStrings, BuiltInDefaults)
{
    // Cyrillic "В", not a Latin "B".
    EXPECT_EQ(InterfaceString(7), QStringLiteral("\u0412\u043a\u043b"));
    EXPECT_EQ(InterfaceString(8), QStringLiteral("\u0412\u044b\u043a\u043b"));
    EXPECT_FALSE(InterfaceString(7).contains(QLatin1Char('B')));
    EXPECT_EQ(InterfaceString(34), QStringLiteral("S|M|T|W|T|F|S"));
    EXPECT_EQ(InterfaceString(29), QStringLiteral("Error playing file (code %d: \"%s\"). Please check \"Prelisten\" "
                                                  "device settings. Do you want to open Settings window now?"));
    EXPECT_TRUE(InterfaceString(45).contains(QStringLiteral("configuration.\r\nClick \"Yes\" to use")));
    EXPECT_EQ(InterfaceString(46), QStringLiteral("> right-click: seek \r\n> middle-click: switch mode"));
    // A number that has no string gives an empty one rather than an error, negative numbers
    // included.
    EXPECT_EQ(InterfaceString(17), QString());
    EXPECT_EQ(InterfaceString(82), QString());
    EXPECT_EQ(InterfaceString(-1), QString());
}

TEST_F(InterfaceStrings, LanguageFileOverDefaults)
{
    QTemporaryDir dir;
    const QString fn = dir.filePath(QStringLiteral("lang.ini"));
    vctest::writeFile(fn, "[Strings]\r\ns31=Are you\tsure?\r\ns7='On '\r\ns18=Mann\r\n");
    vc::LoadLanguageStringsFrom(fn);
    // An INI value has to fit on one line, so a tab in the language file stands for a line break.
    EXPECT_EQ(InterfaceString(31), QStringLiteral("Are you\r\nsure?"));
    EXPECT_EQ(InterfaceString(7), QStringLiteral("On "));
    // The file has no s30, so the built-in text remains.
    EXPECT_EQ(InterfaceString(30), QStringLiteral("Not found."));
    // Gender 1 is read from string 18, which the file replaces; passing true gives the built-in
    // English name instead. 0 and 7 lie outside the known genders and give an empty name.
    EXPECT_EQ(GetGenderName(1, false), QStringLiteral("Mann"));
    EXPECT_EQ(GetGenderName(1, true), QStringLiteral("Male"));
    EXPECT_EQ(GetGenderName(6, false), QStringLiteral("Duet"));
    EXPECT_EQ(GetGenderName(0, true), QString());
    EXPECT_EQ(GetGenderName(7, false), QString());
    // A missing file keeps what is there.
    vc::LoadLanguageStringsFrom(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(InterfaceString(18), QStringLiteral("Mann"));
}

