/*
 * Pins down the text form of a teaser playlist entry, parsed by ParseTeaserEntry and written by
 * MakeTeaserEntry, and the title GetTeaserTitle builds from it. The first test takes one struct
 * through parse, edit, write and parse again, so each step depends on the one before. The second
 * runs a table of entries that are accepted or refused, and checks that a refused entry leaves the
 * tag list alone.
 */
#include "audio/teaser_entry.h"

#include <gtest/gtest.h>

using namespace vc;

TEST(TeaserEntry, ReadsTheDialogDefaultsAndRoundTrips)
{
    TTeaser t;
    ASSERT_TRUE(ParseTeaserEntry("TEASER=|||P|10||4|R|5000|R|0", t));
    EXPECT_EQ(t.TrackSrcType, "P");
    EXPECT_EQ(t.TrackAhead, 10);
    EXPECT_EQ(t.Cnt, 4);
    EXPECT_TRUE(t.Shuffle);
    EXPECT_EQ(t.AutoHook, 5000);
    EXPECT_TRUE(t.ShuffleTransition);
    EXPECT_FALSE(t.TagsFilter);
    EXPECT_EQ(t.TagsList, "");
    EXPECT_EQ(MakeTeaserEntry(t), "TEASER=|||P|10||4|R|5000|R|0");
    // The hook is stored in milliseconds and shown in seconds, so 5000 becomes "5s".
    EXPECT_EQ(GetTeaserTitle(t), "(Teaser) upcoming 4/10T shuffle AutoHook 5s");

    t.TagsFilter = true;
    t.TagsList = "rock, 80s";
    t.Shuffle = false;
    t.AutoHook = -5000;
    const QString e = MakeTeaserEntry(t);
    // The leading 1 of the last field is the filter switch and the rest is the encoded tag list:
    // the comma becomes %2C and the space a plus sign.
    EXPECT_EQ(e, "TEASER=|||P|10||4|S|-5000|R|1rock%2C+80s");
    TTeaser back;
    ASSERT_TRUE(ParseTeaserEntry(e, back));
    EXPECT_TRUE(back.TagsFilter);
    EXPECT_EQ(back.TagsList, "rock, 80s");
    // A negative hook is kept in the entry but not shown, which leaves the title ending in a
    // space.
    EXPECT_EQ(GetTeaserTitle(back, "Tz"), "Tz upcoming 4/10T order ");

    // Percent signs in names are text, never placeholders for later fields.
    TTeaser pct = back;
    pct.S = "/jingles/100%1 start.mp3";
    pct.E = "/jingles/%10 end.mp3";
    TTeaser pctBack;
    ASSERT_TRUE(ParseTeaserEntry(MakeTeaserEntry(pct), pctBack));
    EXPECT_EQ(pctBack.S, pct.S);
    EXPECT_EQ(pctBack.E, pct.E);
    EXPECT_EQ(pctBack.TagsList, "rock, 80s");
}

TEST(TeaserEntry, FieldRules)
{
    struct Case
    {
        const char *Entry;
        bool Valid;
        bool ShuffleTransition;
        QString Tags;
    } cases[] = {
        {"teaser=a.mp3|t|e|F|0|/music*|3|S|0", true, true, ""}, // nine fields: random transitions
        {"Teaser=a|t|e|F|0|/m|3|S|0|S", true, false, ""},
        {"TEASER=a|t|e|F|0|/m|3|S|0|S|", true, false, ""},
        {"TEASER=a|t|e|F|0|/m|3|S|0|S|1caf%C3%A9", true, false, QString::fromUtf8("café")},
        {"TEASER=a|t|e|F|0|/m|x|S|0", false, false, ""},   // a letter in the count
        {"TEASER=a|t|e|F|0|/m|3|S", false, false, ""},     // eight fields
        {"TEASER=a|t|e|F|0|/m|3|S|1.5", false, false, ""}, // hook not an integer
        {"TEASER=a|t|e|F|0|/m|3|S|0|S|1bad%G1", false, false, ""},
        {"TEASER=a|t|e|F|0|/m|3|S|0|S|1cut%4", false, false, ""},
        {"tts=a|t|e|F|0|/m|3|S|0", false, false, ""},
    };
    for (const Case &c : cases) {
        TTeaser t;
        // A marker value, so that a parse that fails after storing some tags would show up.
        t.TagsList = "unchanged";
        EXPECT_EQ(ParseTeaserEntry(c.Entry, t), c.Valid) << c.Entry;
        if (c.Valid) {
            EXPECT_EQ(t.ShuffleTransition, c.ShuffleTransition) << c.Entry;
            EXPECT_EQ(t.TagsList, c.Tags) << c.Entry;
        } else {
            EXPECT_EQ(t.TagsList, "unchanged") << c.Entry;
        }
    }
}
