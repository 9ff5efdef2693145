// Colour tags at the end of display texts ("Rock[#Red]").
#include "core/colortag.h"

#include <gtest/gtest.h>

namespace {

struct TTagCase
{
    const char *Text;
    const char *Shown;
    TColor Color;
};

const TTagCase TagCases[] = {
    {"Rock[#Red]", "Rock", 0x0000FF},
    {"Rock[#red]", "Rock", 0x0000FF},
    {"Rock[#SkyBlue]", "Rock", 0xF0CAA6},
    {"Rock[##00FF8000]", "Rock", 0x00FF8000},
    {"Rock[#255]", "Rock", 0x0000FF},
    {"Jazz[#Navy]", "Jazz", 0x800000},
    {"Jazz[#NoSuchColour]", "Jazz", clNone},
    {"Jazz", "Jazz", clNone},
    {"Jazz[#]", "Jazz", clNone},
    {"Jazz[#Red] and more", "Jazz", clNone},  // the first "]" goes, "Red and more" is no name
    {"Jazz[#Red]]", "Jazz", clNone},          // "Red]" is no name either
    {"Jazz[#Navy][#Red]", "Jazz", clNone},    // the first tag starts it all
    {"[#Lime]", "", 0x00FF00},
    {"Soul[#AliceBlue]", "Soul", 0xFFF8F0},   // CSS names, as 00BBGGRR
    {"Soul[#Grey]", "Soul", 0x808080},
    {"Soul[#DarkSlateGrey]", "Soul", 0x4F4F2F},
    {"Soul[#MoneyGreen]", "Soul", 0xC0DCC0},
    {"Soul[#LegacySkyBlue]", "Soul", 0xF0CAA6},
    {"Soul[#BtnFace]", "Soul", clSystemColor | 15},
    {"Soul[#Default]", "Soul", clDefault},
    {"Soul[#None]", "Soul", clNone},
    {"Soul[#clRed]", "Soul", clNone},         // names are given without "cl"
    {"Soul[#Transparent]", "Soul", clNone},
    {"Pop[##XYZ]", "Pop", clNone},
    {"Pop[##123456789]", "Pop", clNone},
    {"Pop[#99999999999]", "Pop", clNone},
    {"Pop[#00065280]", "Pop", 65280},         // digits without "#" read as a decimal number
    {"Pop[#0000FF00]", "Pop", clNone},        // ... so hexadecimal letters there are no number
    {"Pop[#12ab]", "Pop", clNone},
};

TEST(ColorTags, ParseTable)
{
    for (const TTagCase &c : TagCases) {
        SCOPED_TRACE(c.Text);
        QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(ExtractColorTag(text), c.Color);
        EXPECT_EQ(text, QString::fromUtf8(c.Shown));
    }
}

} // namespace
