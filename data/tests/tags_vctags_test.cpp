// Track tag lists: the list file, the filters, ordering, chip layout and dialog sizes.
#include "core/formatting.h"
#include "data/tags_vctags.h"
#include "data/tests/tags_testsupport.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the TVcTags functions and the layout and size functions used with them, on plain values
// and small files written on the spot. A track's tags are one tab-separated string, which Tabs
// builds and the filters and chip layout take apart again. The list file supplies the master list
// of names and colours. The form position file and the init callback are static settings of
// TVcTags, so the tests that set them also clear them at the end.
QString Tabs(const QStringList &ATags)
{
    return ATags.join('\t');
}

TEST(VcTags, Filters)
{
    struct
    {
        QStringList search;
        QString track;
        // Three separate answers: an empty search makes all of them true, so "none" is not simply
        // the reverse of "any".
        bool all, any, none;
    } cases[] = {
        {{"rock", "slow"}, Tabs({"rock", "fast", "slow"}), true, true, false},
        {{"rock", "slow"}, Tabs({"Rock", "slow"}), false, true, false}, // case counts
        {{}, Tabs({"rock"}), true, true, true},
        {{"rock"}, "   ", false, false, true},
        {{"rock"}, "", false, false, true},
        {{"rock"}, Tabs({" rock"}), false, false, true},                // parts are not trimmed
        {{"rock"}, "rock slow", false, false, true},                     // blanks do not split
        {{"café"}, Tabs({"cafe"}), false, false, true},                  // accents count
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TVcTags::ContainsAllTags(c.search, c.track), c.all) << c.track.toStdString();
        EXPECT_EQ(TVcTags::ContainsAnyTags(c.search, c.track), c.any) << c.track.toStdString();
        EXPECT_EQ(TVcTags::ContainsNoneOfTags(c.search, c.track), c.none) << c.track.toStdString();
    }
    EXPECT_TRUE(TVcTags::ContainsNoneOfTags({"x"}, "   ")); // spaces only: none, whatever the search
}

// The result follows the master list in order and spelling: "Alpha" and "ALPHA" both match "alpha"
// and become one entry, while "polka" is not in the list and is dropped.
TEST(VcTags, SortByTheMasterList)
{
    QStringList tags{"zeta", "Alpha", "polka", "ALPHA"};
    TVcTags::SortTagsStringList(tags, QStringList{"alpha", "beta", "zeta"});
    EXPECT_EQ(tags, QStringList({"alpha", "zeta"}));
}

// Backgrounds with a brightness of 150 or more get black text, darker ones white. The brightness
// must not be rounded before the comparison: 149.93 would become 150 and turn the text black.
TEST(VcTags, FontColour)
{
    EXPECT_EQ(TVcTags::GetTrackTagFontColor(vc::RGBToColor(150, 150, 149)), 0xFFFFFFu); // 149.93
    EXPECT_EQ(TVcTags::GetTrackTagFontColor(vc::RGBToColor(150, 150, 150)), 0u);        // 150
    EXPECT_EQ(TVcTags::GetTrackTagFontColor(0xFFFFFF), 0u);
    EXPECT_EQ(TVcTags::GetTrackTagFontColor(0), 0xFFFFFFu);
}

class VcTagsFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString FN() const { return dir.filePath("tagslist.lst"); }
};

TEST_F(VcTagsFile, EncodingsSectionsAndColours)
{
    // Five sections give four tags, because [ROCK] merges into [Rock]. Its Color=1 does not
    // replace the earlier 16711680. "Color=red" is not a number and falls back to white, as a
    // missing colour does.
    const QString text = QStringLiteral("[Énergie]\r\nColor=255\r\n[slow]\r\n\r\n[Rock]\r\nColor=16711680\r\n"
                                        "[ROCK]\r\nColor=1\r\n[bad]\r\nColor=red\r\n");
    QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    // The same text in four encodings: UTF-8, UTF-16 little endian and big endian, each with a
    // byte order mark, and ANSI without one. The É of the first name shows whether the right one
    // was chosen.
    const QByteArray files[] = {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QByteArray(le.encode(text)),
                                QByteArray(be.encode(text)), vc::StringToAnsi(text)};
    for (const QByteArray &bytes : files) {
        ASSERT_TRUE(vctest::writeFile(FN(), bytes));
        const TVcTrackTags tags = TVcTags::LoadVcTrackTags(FN());
        ASSERT_EQ(tags.size(), 4) << bytes.left(4).toHex().toStdString();
        EXPECT_EQ(tags[0].Name, QStringLiteral("Énergie"));
        EXPECT_EQ(tags[0].Color, 255u);
        EXPECT_EQ(tags[1].Name, "slow");
        EXPECT_EQ(tags[1].Color, 0xFFFFFFu); // no "Color": white
        EXPECT_EQ(tags[2].Name, "Rock");     // the same section in another case adds to the first
        EXPECT_EQ(tags[2].Color, 16711680u);
        EXPECT_EQ(tags[3].Color, 0xFFFFFFu);
    }
    // Reads the ANSI file, which the last pass of the loop left in place. The lookup ignores case,
    // unlike the track filters.
    auto colors = TVcTags::GetTagColors(FN());
    TColor c = 0;
    ASSERT_TRUE(colors->TryGetValue("rOCK", c));
    EXPECT_EQ(c, 16711680u);
    EXPECT_FALSE(colors->Contains("jazz"));
}

TEST_F(VcTagsFile, MissingAndUnreadableFiles)
{
    tagtest::TCaughtBoxes boxes;
    EXPECT_TRUE(TVcTags::LoadVcTrackTags(FN()).isEmpty());
    EXPECT_TRUE(boxes.Boxes().isEmpty()); // a missing file is no error
    // A directory under the list's name passes as existing but cannot be opened for reading, which
    // brings out the error box without touching permissions.
    QDir().mkpath(FN());                    // exists, cannot be read as a file
    EXPECT_TRUE(TVcTags::LoadVcTrackTags(FN()).isEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes()[0].startsWith("Error: Unable to load list of tags: "));
}

TEST(VcTagsCell, ChipLayout)
{
    const TVcTrackTags master = {{"alpha", 0x000000}, {"beta", vc::RGBToColor(200, 200, 200)}, {"gamma", 0xFFFFFF}};
    // Ten pixels a character, so the expected positions do not depend on an installed font.
    auto width = [](const QString &S) { return int(S.size()) * 10; };
    // " alpha " is 70 wide, " beta " 60: gap 4, the first at 4.
    vc::TTagChipLayout l = vc::LayoutTagsCell(Tabs({"beta", "alpha", "unknown"}), master, 200, 20, 4, 1, width, 12);
    ASSERT_EQ(l.Chips.size(), 2); // in master order; names not in the list are not shown
    EXPECT_EQ(l.Chips[0].Text, " alpha ");
    EXPECT_EQ(l.Chips[0].X, 4);
    EXPECT_EQ(l.Chips[0].Fore, 0xFFFFFFu);
    // Left edge, chip width and gap: the second chip starts at 78 and ends at 138, inside the 200
    // pixels.
    EXPECT_EQ(l.Chips[1].X, 4 + 70 + 4);
    EXPECT_EQ(l.Chips[1].Back, vc::RGBToColor(200, 200, 200));
    EXPECT_EQ(l.Chips[1].Fore, 0u);
    // The text is centred in the row: (20 - 12) / 2 = 4.
    EXPECT_EQ(l.TextY, 4);
    EXPECT_FALSE(l.Ellipsis);

    // At 130 pixels "beta" would end at 138 and is left out. The dots go one pixel after the end
    // of "alpha": 78 - 4 + 1 = 75.
    l = vc::LayoutTagsCell(Tabs({"alpha", "beta"}), master, 130, 20, 4, 1, width, 12);
    ASSERT_EQ(l.Chips.size(), 1);
    EXPECT_TRUE(l.Ellipsis);
    EXPECT_EQ(l.EllipsisX, 78 - 4 + 1);

    // When the first chip does not fit, only "..." shows, one pixel from the left.
    l = vc::LayoutTagsCell("alpha", master, 50, 20, 4, 1, width, 12);
    EXPECT_TRUE(l.Chips.isEmpty());
    EXPECT_TRUE(l.Ellipsis);
    EXPECT_EQ(l.EllipsisX, 1);
}

TEST(VcTagsForms, DialogSizesInTheWindowPositionFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("windowpos.ini");
    // Passed by reference and changed only by values found in the file, so the caller must fill in
    // its defaults first.
    int w = 300, h = 200;
    vc::ReadIniSize(ini, "Tags.Add", w, h); // no file: the defaults stay
    EXPECT_EQ(w, 300);
    ASSERT_TRUE(vctest::writeFile(ini, "[Main]\r\nLeft=5\r\n[tags.add]\r\nW=10\r\nX=1\r\n"));
    ASSERT_TRUE(vc::WriteIniSize(ini, "Tags.Add", 640, 480));
    ASSERT_TRUE(vc::WriteIniSize(ini, "Tags.Delete", 320, 240));
    // The section is found whatever its case and keeps its spelling. W is replaced where it
    // stands, X is left alone, the missing H goes to the end of the section, and an unknown
    // section is added at the end of the file.
    EXPECT_EQ(vctest::readFile(ini),
              "[Main]\r\nLeft=5\r\n[tags.add]\r\nW=640\r\nX=1\r\nH=480\r\n[Tags.Delete]\r\nW=320\r\nH=240\r\n");
    vc::ReadIniSize(ini, "Tags.Add", w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    TVcTags::SetFormPosFile(ini);
    EXPECT_EQ(TVcTags::FormPosFile(), ini);
    // A file that is there but cannot be read (here: larger than any window-position file)
    // is not written over.
    const QString big = dir.filePath("big.ini");
    const QByteArray huge = "[Main]\r\n" + QByteArray(9 * 1024 * 1024, ';');
    ASSERT_TRUE(vctest::writeFile(big, huge));
    // A failed read must stop the write. Taking the content for empty would replace the whole file
    // with one new section.
    EXPECT_FALSE(vc::WriteIniSize(big, "Tags.Add", 640, 480));
    EXPECT_EQ(vctest::readFile(big), huge);
    // Nothing happens while no file is set.
    TVcTags::SetFormPosFile({});
    EXPECT_TRUE(TVcTags::FormPosFile().isEmpty());
}

// Kept at file scope because InitForm is a plain function with no object to count in.
int GCalled = 0;
void InitForm(QWidget *)
{
    ++GCalled;
}

TEST(VcTagsForms, InitCallback)
{
    // With no callback set the call does nothing.
    TVcTags::CallInitFormCallback(nullptr);
    EXPECT_EQ(GCalled, 0);
    TVcTags::SetInitFormCallback(&InitForm);
    TVcTags::CallInitFormCallback(nullptr);
    EXPECT_EQ(GCalled, 1);
    // Cleared so that forms created later in this process do not call InitForm.
    TVcTags::SetInitFormCallback(nullptr);
}

} // namespace
