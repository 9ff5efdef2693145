/*
 * Checks how generator presets, program settings and track list presets are turned into component
 * text and back, and how the rule objects behind them copy and decide. Tests that read files write
 * the text into a temporary data folder, load it through the program's own functions and compare
 * the fields; tests that save turn an object into text and compare its key names with the expected
 * order. The key tables and the small text helpers at the top serve both directions. The fixture
 * points the program's shared settings at a new folder before each test and releases them
 * afterwards, so no test depends on files left by another.
 */
#include "core/datafolder.h"
#include "core/gensettings.h"
#include "core/tracklistpreset.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Turns the bare line feeds of a literal into CR LF, the line ending that KeysAtIndent splits on
// and that the saved text is checked for. The input must not contain CR LF already: "a\r\n" would
// become "a\r\r\n".
QByteArray Crlf(const char *AText)
{
    return QByteArray(AText).replace("\n", "\r\n");
}

// A preset as the generator writes it, with a value for every key (none at its default).
const char *const kFullPreset = R"(object TGenSettings
  Parts = <
    item
      CatID = '{11111111-2222-3333-4444-555555555555}'
      Weight = 3
      Cnt = 9
    end>
  UseLen = True
  Len = 1500
  DontRepeatArtist = True
  DontRepeatArtistMin = 61
  DontRepeatArtistComparePercent = 90
  DontRepeatArtistUseMultiple = True
  DontRepeatTrack = True
  DontRepeatTrackMin = 121
  DontRepeatAlbum = True
  DontRepeatAlbumMin = 62
  DontRepeatAlbumSameArtist = False
  DontRepeatTitle = True
  DontRepeatTitleMin = 63
  UsePlaylistWindowTracks = True
  PlaylistWindowTracksMaxTracks = 31
  PlaylistWindowTracksMaxMinutes = 64
  PlaylistWindowTracksConsiderStartTime = False
  UseLastPlayed = False
  DetectRemixes = True
  OverlapAmount = 3000
  EmptyOnError = True
  FilterNonPlayable = True
  Group = 'Morning'
  Priority = '210'
  Categories = <
    item
      CategoryID = '{11111111-2222-3333-4444-555555555555}'
      Name = 'Hits'
      LengthType = 1
      Length0 = 4
      Length1 = 30
      IgnoreDoNotRepeat = True
      DoNotLoop = True
      Outro = True
      SrcType = 1
      SrcBase = 'old base'
      SrcPlaylists = '  /music/a'#13#10'/music/b  '#13#10
      SrcFolder = 'old folder'
      SrcTrack = 'old track'
      SrcIncludeSubfolders = False
      SrcInsertType = 2
      SrcPos = 17
      SrcPosAutoAdvance = True
      SrcCategories = <
        item
          CatID = '{AAAAAAAA-2222-3333-4444-555555555555}'
          Weight = 7
        end>
      FYearFrom = '1980'
      FYearTo = '1989'
      FYearExclude = True
      FComment = 'a;b'
      FLengthEnabled = True
      FLengthTo = 6.500000000000000000
      FLengthFrom = 1.500000000000000000
      FBPMFrom = '90'
      FBPMTo = '130'
      FBPMExclude = True
      FRatingFrom = 2
      FRatingTo = 9
      FRatingExclude = True
      FGenreFilter = True
      FGenreFilterString = 'Pop'
      FGenderFilter = True
      FGenderFilterString = 'F'
      FLanguageFilter = True
      FLanguageFilterString = 'de'
      TagRules = <
        item
          Kind = tkExclude
          Tags.Strings = (
            'Xmas'
            'Summer')
        end>
      PriorityRules = <
        item
          Kind = rkTags
          Cond = prLanguage
          CondLE = rcEquals
          CondVal = 'MAX'
          Actn = rcInc
          ActnVal = 250
          HasTagsEnabled = True
          HasTagsString = 'a'#9'b'
          DontHaveTagsEnabled = True
          DontHaveTagsString = 'c'
        end>
      PriorityRating = <
        item
          Value = 1
        end
        item
          Value = 2
        end>
      UsePriorityRating = True
      ConstraintRules = <
        item
          Prv.Field = crGenre
          Prv.Cmp = ccContains
          Prv.Value = 'Rock'
          Prv.Tags = 'T1'
          Cur.Field = crYear
          Cur.Cmp = ccLessThan
          Cur.Value = '1970'
        end>
      CheckConstraints = False
      OverrideArtistRpt = True
      DontRepeatArtistMin = 100
      OverrideTrackRpt = True
      DontRepeatTrackMin = 101
      OverrideAlbumRpt = True
      DontRepeatAlbumMin = 102
      OverrideTitleRpt = True
      DontRepeatTitleMin = 103
      SeparationRules = <
        item
          Period = 45
          Field = 4
          TagsString = 'Live'
        end>
      ColorBack = clRed
      ColorFont = clWhite
    end>
end
)";

// The keys of a preset and of a category in the order the files keep them.
const QStringList kPresetOrder = {
    "Parts", "UseLen", "Len", "DontRepeatArtist", "DontRepeatArtistMin", "DontRepeatArtistComparePercent",
    "DontRepeatArtistUseMultiple", "DontRepeatTrack", "DontRepeatTrackMin", "DontRepeatAlbum",
    "DontRepeatAlbumMin", "DontRepeatAlbumSameArtist", "DontRepeatTitle", "DontRepeatTitleMin",
    "UsePlaylistWindowTracks", "PlaylistWindowTracksMaxTracks", "PlaylistWindowTracksMaxMinutes",
    "PlaylistWindowTracksConsiderStartTime", "UseLastPlayed", "DetectRemixes", "OverlapAmount", "EmptyOnError",
    "FilterNonPlayable", "Group", "Priority", "Categories"};
// The order matters for both users of this table: InOrder looks up positions in it, and a key that
// is not listed counts as out of order. A new category key therefore has to be added here at the
// place where it is written. FLengthTo really does stand before FLengthFrom.
const QStringList kCategoryOrder = {
    "CategoryID", "Name", "LengthType", "Length0", "Length1", "IgnoreDoNotRepeat", "DoNotLoop", "Outro",
    "SrcType", "SrcBase", "SrcPlaylists", "SrcFolder", "SrcTrack", "SrcIncludeSubfolders", "SrcInsertType",
    "SrcPos", "SrcPosAutoAdvance", "SrcCategories", "FYearFrom", "FYearTo", "FYearExclude", "FComment",
    "FLengthEnabled", "FLengthTo", "FLengthFrom", "FBPMFrom", "FBPMTo", "FBPMExclude", "FRatingFrom", "FRatingTo",
    "FRatingExclude", "FGenreFilter", "FGenreFilterString", "FGenderFilter", "FGenderFilterString",
    "FLanguageFilter", "FLanguageFilterString", "TagRules", "PriorityRules", "PriorityRating",
    "UsePriorityRating", "ConstraintRules", "CheckConstraints", "OverrideArtistRpt", "DontRepeatArtistMin",
    "OverrideTrackRpt", "DontRepeatTrackMin", "OverrideAlbumRpt", "DontRepeatAlbumMin", "OverrideTitleRpt",
    "DontRepeatTitleMin", "SeparationRules", "ColorBack", "ColorFont"};

// The "Key = " names at one indentation depth of a component text, read line by line.
QStringList KeysAtIndent(const QByteArray &AText, int AIndent)
{
    QStringList keys;
    // The match needs a name followed by " = " at the start of a line, so "item", "end>" and the
    // quoted lines of a string list are passed over. The optional ".Strings" is dropped from the
    // captured name, while other dotted keys such as "Prv.Field" do not match at all.
    const QRegularExpression re(QStringLiteral("^( *)([A-Za-z0-9_]+)(\\.Strings)? = "));
    // Text with bare line feeds would stay one single line here, and since it starts with "object
    // ..." the result would be an empty list.
    for (const QString &line : QString::fromUtf8(AText).split(QStringLiteral("\r\n"))) {
        const auto m = re.match(line);
        // The depth must be equal, not just at least as large; this keeps the keys of nested items
        // out of their owner's list.
        if (m.hasMatch() && m.captured(1).size() == AIndent)
            keys << m.captured(2);
    }
    return keys;
}

// True when the keys appear in the same relative order as in AOrder. Gaps are allowed, so keys
// left out at their defaults do no harm: CategoryID, Name, Length0 have positions 0, 1, 3 and
// pass. An empty list passes too.
bool InOrder(const QStringList &AKeys, const QStringList &AOrder)
{
    int at = -1;
    for (const QString &k : AKeys) {
        const int i = AOrder.indexOf(k);
        // One comparison covers three failures: a key in the wrong place has a smaller position, a
        // repeated key has the same one, and an unknown key gives -1, which is never above the
        // starting value of -1.
        if (i <= at)
            return false;
        at = i;
    }
    return true;
}

// Gives each test a data folder of its own with freshly initialised shared settings. GoogleTest
// builds a new fixture object for every test, and Dir removes its folder only when that object is
// destroyed, so the folder still exists while TearDown runs.
class RuleModel : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    // The data folder with its closing slash; tests append file names to it directly.
    QString P;
    void SetUp() override
    {
        P = Dir.path() + QLatin1Char('/');
        // The folder has to be set before InitGenSettings, because the settings files are looked
        // for in it.
        vc::SetupDataFolder(P, {});
        vc::InitGenSettings();
    }
    void TearDown() override { vc::DoneGenSettings(); }
    // Writes AText unchanged as the preset AName and returns the full path, which LoadGenPreset
    // also accepts in place of a name. The check is an EXPECT because a GoogleTest ASSERT cannot
    // be used in a function that returns a value.
    QString Preset(const QString &AName, const QByteArray &AText)
    {
        const QString f = GetGenPresetFileName(AName);
        EXPECT_TRUE(vctest::writeFile(f, AText));
        return f;
    }
};

// Each field is compared with the literal value in kFullPreset, so a changed value there has to be
// changed here as well.
TEST_F(RuleModel, PresetWithEveryKeyLoads)
{
    Preset(QStringLiteral("full"), Crlf(kFullPreset));
    TGenSettings s;
    ASSERT_TRUE(LoadGenPreset(QStringLiteral("full"), &s));
    EXPECT_TRUE(s.UseLen);
    EXPECT_EQ(s.Len, 1500);
    EXPECT_EQ(s.DontRepeatArtistMin, 61);
    EXPECT_EQ(s.DontRepeatArtistComparePercent, 90);
    EXPECT_TRUE(s.DontRepeatArtistUseMultiple);
    EXPECT_EQ(s.DontRepeatTrackMin, 121);
    EXPECT_FALSE(s.DontRepeatAlbumSameArtist);
    EXPECT_EQ(s.DontRepeatTitleMin, 63);
    EXPECT_EQ(s.PlaylistWindowTracksMaxTracks, 31);
    EXPECT_EQ(s.PlaylistWindowTracksMaxMinutes, 64);
    EXPECT_FALSE(s.PlaylistWindowTracksConsiderStartTime);
    EXPECT_FALSE(s.UseLastPlayed);
    EXPECT_TRUE(s.DetectRemixes);
    EXPECT_EQ(s.OverlapAmount, 3000);
    EXPECT_TRUE(s.EmptyOnError);
    EXPECT_TRUE(s.FilterNonPlayable);
    EXPECT_EQ(s.Group, QStringLiteral("Morning"));
    EXPECT_EQ(s.Priority, QStringLiteral("210"));
    // The count is asserted, not just expected, so that a list that failed to load ends the test
    // before GetItem(0) asks for an item that is not there. The other lists below follow the same
    // pattern.
    ASSERT_EQ(s.GetParts()->Count(), 1);
    EXPECT_EQ(s.GetParts()->GetItem(0)->Weight, 3);
    EXPECT_EQ(s.GetParts()->GetItem(0)->Cnt, 9);

    ASSERT_EQ(s.GetCategories()->Count(), 1);
    const TCategory *c = s.GetCategories()->GetItem(0);
    EXPECT_EQ(c->CategoryID, QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    EXPECT_EQ(c->Name, QStringLiteral("Hits"));
    EXPECT_EQ(c->LengthType, 1);
    EXPECT_EQ(c->Length0, 4);
    EXPECT_EQ(c->Length1, 30);
    EXPECT_TRUE(c->IgnoreDoNotRepeat && c->DoNotLoop && c->Outro);
    EXPECT_EQ(c->SrcType, 1);
    // Format-only keys are cleared; the sources are trimmed.
    EXPECT_TRUE(c->SrcBase.isEmpty());
    EXPECT_TRUE(c->SrcFolder.isEmpty());
    EXPECT_TRUE(c->SrcTrack.isEmpty());
    // The file holds "  /music/a", a line break, "/music/b  " and a second line break. Only the
    // outer blanks and the closing break go; the CR LF between the two paths stays, as it
    // separates the entries.
    EXPECT_EQ(c->SrcPlaylists, QStringLiteral("/music/a\r\n/music/b"));
    EXPECT_FALSE(c->SrcIncludeSubfolders);
    EXPECT_EQ(c->SrcInsertType, 2);
    EXPECT_EQ(c->SrcPos, 17);
    EXPECT_TRUE(c->SrcPosAutoAdvance);
    ASSERT_EQ(c->SrcCategories->Count(), 1);
    EXPECT_EQ(c->SrcCategories->GetItem(0)->Weight, 7);
    EXPECT_EQ(c->FYearFrom, QStringLiteral("1980"));
    EXPECT_EQ(c->FYearTo, QStringLiteral("1989"));
    EXPECT_TRUE(c->FYearExclude);
    EXPECT_EQ(c->FComment, QStringLiteral("a;b"));
    EXPECT_TRUE(c->FLengthEnabled);
    EXPECT_DOUBLE_EQ(c->FLengthTo, 6.5);
    EXPECT_DOUBLE_EQ(c->FLengthFrom, 1.5);
    EXPECT_EQ(c->FBPMFrom, QStringLiteral("90"));
    EXPECT_EQ(c->FBPMTo, QStringLiteral("130"));
    EXPECT_TRUE(c->FBPMExclude);
    EXPECT_EQ(c->FRatingFrom, 2);
    EXPECT_EQ(c->FRatingTo, 9);
    EXPECT_TRUE(c->FRatingExclude);
    EXPECT_TRUE(c->FGenreFilter && c->FGenderFilter && c->FLanguageFilter);
    EXPECT_EQ(c->FGenreFilterString, QStringLiteral("Pop"));
    EXPECT_EQ(c->FGenderFilterString, QStringLiteral("F"));
    EXPECT_EQ(c->FLanguageFilterString, QStringLiteral("de"));
    ASSERT_EQ(c->TagRules->Count(), 1);
    EXPECT_EQ(c->TagRules->GetItem(0)->Kind, TTagRuleKind::tkExclude);
    EXPECT_EQ(c->TagRules->GetItem(0)->Tags, (QStringList{"Xmas", "Summer"}));
    // Tags keeps the spelling of the file. TagsArray is the lower-case copy, which is filled by
    // this call, so it must run before the comparison below.
    c->TagRules->GetItem(0)->InitTagsArray();
    EXPECT_EQ(c->TagRules->GetItem(0)->TagsArray, (QStringList{"xmas", "summer"}));
    ASSERT_EQ(c->PriorityRules->Count(), 1);
    const TPriorityRule *pr = c->PriorityRules->GetItem(0);
    EXPECT_EQ(pr->Kind, TPriorityRuleKind::rkTags);
    EXPECT_EQ(pr->Cond, TPriorityRuleCond::prLanguage);
    EXPECT_EQ(pr->CondLE, TPriorityRuleCmp::rcEquals);
    EXPECT_EQ(pr->CondVal, QStringLiteral("MAX"));
    EXPECT_EQ(pr->Actn, TPriorityRuleAction::rcInc);
    EXPECT_EQ(pr->ActnVal, 250);
    EXPECT_TRUE(pr->HasTagsEnabled && pr->DontHaveTagsEnabled);
    // The #9 between the quoted parts in the file is a tab character, and it has to survive
    // loading inside the string.
    EXPECT_EQ(pr->HasTagsString, QStringLiteral("a\tb"));
    EXPECT_EQ(pr->DontHaveTagsString, QStringLiteral("c"));
    ASSERT_EQ(c->PriorityRating->Count(), 2); // the file's list replaces the ten defaults
    EXPECT_EQ(c->PriorityRating->GetItem(1)->Value, 2);
    EXPECT_TRUE(c->UsePriorityRating);
    ASSERT_EQ(c->ConstraintRules->Count(), 1);
    const TConstraintRule *cr = c->ConstraintRules->GetItem(0);
    EXPECT_EQ(cr->Prv->Field, TConstraintRuleType::crGenre);
    EXPECT_EQ(cr->Prv->Cmp, TConstraintRuleCmp::ccContains);
    // The rule's value and tags are compared through their lower-case forms: 'Rock' in the file
    // gives "rock" and 'T1' gives "t1".
    EXPECT_EQ(cr->Prv->ValueLC, QStringLiteral("rock"));
    EXPECT_EQ(cr->Prv->TagsLC, QStringLiteral("t1"));
    EXPECT_EQ(cr->Cur->Field, TConstraintRuleType::crYear);
    EXPECT_EQ(cr->Cur->Cmp, TConstraintRuleCmp::ccLessThan);
    EXPECT_EQ(cr->Cur->GetValue(), QStringLiteral("1970"));
    EXPECT_FALSE(c->CheckConstraints);
    EXPECT_TRUE(c->OverrideArtistRpt && c->OverrideTrackRpt && c->OverrideAlbumRpt && c->OverrideTitleRpt);
    // The preset has keys of the same names at its own level with 61, 121, 62 and 63. The category
    // uses 100 to 103, so a value that ended up at the wrong level would show.
    EXPECT_EQ(c->DontRepeatArtistMin, 100);
    EXPECT_EQ(c->DontRepeatTrackMin, 101);
    EXPECT_EQ(c->DontRepeatAlbumMin, 102);
    EXPECT_EQ(c->DontRepeatTitleMin, 103);
    ASSERT_EQ(c->SeparationRules->Count(), 1);
    EXPECT_EQ(c->SeparationRules->GetItem(0)->Period, 45);
    EXPECT_EQ(c->SeparationRules->GetItem(0)->TagsString, QStringLiteral("Live"));
    EXPECT_EQ(c->ColorBack, clRed);
    EXPECT_EQ(c->ColorFont, clWhite);
}

// Saves a nearly untouched preset and looks at which keys are in the text, then loads that text
// again.
TEST_F(RuleModel, SavingWritesKeysInTableOrderWithDefaultsLeftOut)
{
    TGenSettings s;
    TCategory *c = s.GetCategories()->Add();
    c->Name = QStringLiteral("Hits");
    c->SeparationRules->Add()->Period = 5;
    const QByteArray text = vc::ComponentToText(&s);
    ASSERT_TRUE(text.startsWith("object TGenSettings\r\n")) << text.constData();

    // Every ordinal key of the preset is written, strings only when set.
    QStringList expected = kPresetOrder;
    // Group is the one preset key expected to be missing, as it is empty here. Priority is a
    // string as well but stays in the expected list, and so does Parts although the test adds no
    // part.
    expected.removeAll(QStringLiteral("Group"));
    EXPECT_EQ(KeysAtIndent(text, 2), expected) << text.constData();

    // The category: simple keys in table order; empty strings and zero floats left out.
    const QStringList cat = KeysAtIndent(text, 6);
    // Category keys sit at depth 6: Categories at 2, its item at 4, the keys at 6. Only the
    // relative order is tested, as unset keys are missing. Items of Parts have their keys at depth
    // 6 too, so adding a part to this preset would bring CatID into the list and fail the check.
    EXPECT_TRUE(InOrder(cat, kCategoryOrder)) << cat.join(QLatin1Char(',')).toStdString();
    for (const char *absent : {"SrcBase", "SrcFolder", "SrcTrack", "SrcPlaylists", "FLengthFrom", "FYearFrom"})
        EXPECT_FALSE(cat.contains(QLatin1String(absent))) << absent;
    // FLengthTo is expected although the test never sets it, while FLengthFrom is among the absent
    // keys above: a new category has a non-zero upper length and a zero lower one.
    for (const char *present : {"CategoryID", "Name", "FLengthTo", "SrcIncludeSubfolders", "CheckConstraints",
                                "ColorBack", "ColorFont", "PriorityRating", "DontRepeatTitleMin"})
        EXPECT_TRUE(cat.contains(QLatin1String(present))) << present;
    // Colours are written by name, not as numbers.
    EXPECT_TRUE(text.contains("      ColorBack = clWindow\r\n"));
    EXPECT_TRUE(text.contains("          Period = 5\r\n"));

    // And the text reads back to the same values.
    const QString f = Preset(QStringLiteral("roundtrip"), text);
    // A second object receives the text, so the values compared below can only come from the file
    // or from the defaults.
    TGenSettings back;
    ASSERT_TRUE(LoadGenPreset(f, &back)); // a full path
    ASSERT_EQ(back.GetCategories()->Count(), 1);
    EXPECT_EQ(back.GetCategories()->GetItem(0)->CategoryID, c->CategoryID);
    // The new category brings ten default ratings and the file lists ten more. The count stays 10
    // because the list read replaces the defaults; appending would give 20.
    EXPECT_EQ(back.GetCategories()->GetItem(0)->PriorityRating->Count(), 10);
}

// Program settings follow another rule than presets: a key whose value equals its stored default
// is not written, whereas a preset writes its numbers and flags even at their defaults.
TEST_F(RuleModel, ProgramSettingsLeaveStoredDefaultsOut)
{
    TComGenSettings s;
    EXPECT_EQ(s.ArtistSeparator.size(), 10);
    QByteArray text = vc::ComponentToText(&s);
    QStringList keys = KeysAtIndent(text, 2);
    for (const char *absent : {"State", "X", "Y", "W", "H", "ExportType", "PrsW", "PrsH", "MultiGenNum",
                               "MultiGenStart", "ImportSplitter", "LastPreset"})
        EXPECT_FALSE(keys.contains(QLatin1String(absent))) << absent;
    // The complete list for an untouched object, in order. A new program setting that is written
    // at its default changes this list.
    EXPECT_EQ(keys, (QStringList{"ShowNumberInRotation", "RelatedArtists", "MultiGenFile", "ArtistSeparator"}));
    // Once a value leaves its default, its key appears in the text.
    s.MultiGenNum = 2;
    s.State = 1;
    keys = KeysAtIndent(vc::ComponentToText(&s), 2);
    EXPECT_TRUE(keys.contains(QStringLiteral("MultiGenNum")));
    EXPECT_TRUE(keys.contains(QStringLiteral("State")));
}

// Loads two presets into the same object. What the first one set and the second one does not
// mention must go back to its default and not linger.
TEST_F(RuleModel, EachLoadStartsFromDefaults)
{
    Preset(QStringLiteral("a"), Crlf("object TGenSettings\n  DontRepeatArtistMin = 5\n  Group = 'G'\nend\n"));
    Preset(QStringLiteral("b"), Crlf("object TGenSettings\n  Len = 10\nend\n"));
    TGenSettings s;
    ASSERT_TRUE(LoadGenPreset(QStringLiteral("a"), &s));
    EXPECT_EQ(s.DontRepeatArtistMin, 5);
    ASSERT_TRUE(LoadGenPreset(QStringLiteral("b"), &s));
    // Preset "a" had set 5 and "b" has no such key, so the default of 60 returns.
    EXPECT_EQ(s.DontRepeatArtistMin, 60);
    EXPECT_TRUE(s.Group.isEmpty());
    EXPECT_EQ(s.Len, 10);
}

// A load that fails must return false and leave the target as it was, whether the text is
// malformed, the file is missing or the name is not acceptable.
TEST_F(RuleModel, FailedLoadsKeepTheSettings)
{
    Preset(QStringLiteral("ok"), Crlf("object TGenSettings\n  Len = 10\nend\n"));
    // The key has no value after the equals sign, which makes the whole text unreadable.
    Preset(QStringLiteral("bad"), Crlf("object TGenSettings\n  Len = \nend\n"));
    // A valid preset outside the preset folder, with a Len of its own. Loading it by mistake would
    // show as 99 in place of 10.
    ASSERT_TRUE(vctest::writeFile(P + QStringLiteral("outside.genprs"), Crlf("object TGenSettings\n  Len = 99\nend\n")));
    TGenSettings s;
    ASSERT_TRUE(LoadGenPreset(QStringLiteral("ok"), &s));
    struct Case
    {
        const char *Name;
    } cases[] = {{"bad"}, {"missing"}, {"../outside"}, {"x/../../outside"}, {"..\\outside"}, {""}};
    // All names run against the same object without reloading "ok", so the 10 must survive every
    // failure in turn.
    for (const Case &c : cases) {
        EXPECT_FALSE(LoadGenPreset(QString::fromUtf8(c.Name), &s)) << c.Name;
        EXPECT_EQ(s.Len, 10) << c.Name;
    }
    // The functions that build a file name report a bad name by throwing, while LoadGenPreset and
    // DeleteGenPreset answer false for it. Code that calls the name functions directly has to
    // handle EInvalidPresetName.
    EXPECT_THROW(GetGenPresetFileName(QStringLiteral("../outside")), EInvalidPresetName);
    EXPECT_THROW(GetTrackListPresetFileName(QStringLiteral("a/b")), EInvalidPresetName);
    EXPECT_FALSE(DeleteGenPreset(QStringLiteral("../outside")));
    EXPECT_TRUE(QFile::exists(P + QStringLiteral("outside.genprs")));
    EXPECT_TRUE(DeleteGenPreset(QStringLiteral("ok")));
    EXPECT_FALSE(QFile::exists(GetGenPresetFileName(QStringLiteral("ok"))));
}

// Without a second argument LoadGenPreset fills the shared object that GenSettings() returns.
TEST_F(RuleModel, CurrentPresetIsTheDefaultTarget)
{
    Preset(QStringLiteral("a"), Crlf("object TGenSettings\n  Len = 7\nend\n"));
    ASSERT_TRUE(LoadGenPreset(QStringLiteral("a")));
    EXPECT_EQ(GenSettings()->Len, 7);
}

// Covers what a new category starts with and what Assign carries over, including the nested lists.
TEST_F(RuleModel, CategoryIdsAndAssignment)
{
    TCategories cats;
    TCategory *a = cats.Add();
    TCategory *b = cats.Add();
    EXPECT_NE(a->CategoryID, b->CategoryID);
    const QUuid id(a->CategoryID);
    // QUuid yields a null id for text it cannot parse, so this also proves that the id is well
    // formed.
    EXPECT_FALSE(id.isNull());
    EXPECT_TRUE(a->CategoryID.startsWith(QLatin1Char('{')) && a->CategoryID.endsWith(QLatin1Char('}')));
    EXPECT_EQ(a->PriorityRating->Count(), 10);
    EXPECT_EQ(a->PriorityRating->GetItem(0)->Value, -40);
    EXPECT_EQ(a->PriorityRating->GetItem(9)->Value, 40);

    a->Name = QStringLiteral("A");
    a->FLengthTo = 3;
    a->ColorBack = clRed;
    a->UsePriorityRating = true;
    a->PriorityRules->Add()->ActnVal = 12;
    // Changes one of the ten default ratings in place. As b has ten of its own, the check of index
    // 3 after Assign shows that b's list was replaced; had a's been appended, index 3 would still
    // hold b's old value.
    a->PriorityRating->GetItem(3)->Value = 99;
    a->TagRules->Add()->Tags = QStringList{QStringLiteral("x")};
    TSeparationRule *sep = a->SeparationRules->Add();
    sep->Field = 4;
    sep->TagsString = QStringLiteral("Live");
    a->ConstraintRules->Add()->Cur->SetValue(QStringLiteral("Abc"));
    TIntListItem *sub = a->SrcCategories->Add();
    sub->CatID = b->CategoryID;
    sub->Cnt = 5;

    b->Assign(a);
    // Assign copies the id as well, so both categories now have the same one. Code that needs a
    // distinct copy has to give it a new id afterwards.
    EXPECT_EQ(b->CategoryID, a->CategoryID);
    EXPECT_EQ(b->Name, QStringLiteral("A"));
    EXPECT_EQ(b->FLengthTo, 3.0);
    EXPECT_EQ(b->ColorBack, clRed);
    ASSERT_EQ(b->PriorityRules->Count(), 1);
    EXPECT_EQ(b->PriorityRules->GetItem(0)->ActnVal, 12);
    EXPECT_EQ(b->PriorityRating->GetItem(3)->Value, 99);
    ASSERT_EQ(b->TagRules->Count(), 1);
    ASSERT_EQ(b->SeparationRules->Count(), 1);
    EXPECT_EQ(b->SeparationRules->GetItem(0)->TagsString, QStringLiteral("Live"));
    EXPECT_EQ(b->ConstraintRules->GetItem(0)->Cur->ValueLC, QStringLiteral("abc"));
    ASSERT_EQ(b->SrcCategories->Count(), 1);
    EXPECT_EQ(b->SrcCategories->GetItem(0)->Cnt, 0); // the running counter is not copied
    EXPECT_TRUE(b->UsePriority());
}

// A truth table for UsePriority: it is true when the rating flag is set or at least one priority
// rule exists, unless the insert type is 1, which turns both off. The ten default ratings alone do
// not count, as the first case shows.
TEST_F(RuleModel, UsePriority)
{
    struct Case
    {
        int InsertType;
        bool Rating;
        bool Rule;
        bool Expected;
    } cases[] = {{0, false, false, false}, {0, true, false, true}, {0, false, true, true}, {2, true, false, true},
                 {2, false, true, true},   {1, true, true, false}, {1, true, false, false}};
    for (const Case &c : cases) {
        // A new category for every case, so a rule added in one does not affect the next.
        TCategories cats;
        TCategory *cat = cats.Add();
        cat->SrcInsertType = c.InsertType;
        cat->UsePriorityRating = c.Rating;
        if (c.Rule)
            cat->PriorityRules->Add();
        EXPECT_EQ(cat->UsePriority(), c.Expected) << c.InsertType << c.Rating << c.Rule;
    }
}

TEST_F(RuleModel, ProgramSettingsFiles)
{
    // The program settings come from their backup; a damaged global-categories file is
    // ignored without stopping anything.
    ASSERT_TRUE(vctest::writeFile(GetComGenSettingsFileName() + QStringLiteral(".bak"),
                                  Crlf("object TComGenSettings\n  LastPreset = 'Evening'\n  MultiGenNum = 4\n"
                                       "  RelatedArtists = <\n    item\n      Artist = ' Abba '\n"
                                       "      Related.Strings = (\n        ' Boney M. ')\n    end>\nend\n")));
    // The text breaks off inside the open Categories list, so it cannot be read to its end.
    ASSERT_TRUE(vctest::writeFile(GetGlobalCategoriesFileName(), "object TGenSettings\r\n  Categories = <\r\n"));
    // SetUp already ran this before the two files existed; the second call is what reads them.
    vc::InitGenSettings();
    EXPECT_EQ(ComGenSettings()->LastPreset, QStringLiteral("Evening"));
    EXPECT_EQ(ComGenSettings()->MultiGenNum, 4);
    // Nothing of the damaged file is taken over; the shared object exists and has no categories.
    EXPECT_EQ(GlobalCategories()->GetCategories()->Count(), 0);
    TComGenSettings other;
    other.PrepareRelatedArtists(); // works on the program's instance
    ASSERT_EQ(ComGenSettings()->RelatedArtists->Count(), 1);
    // The file has ' Abba ' and ' Boney M. ' with outer blanks. PrepareRelatedArtists trims both
    // the artist and the related names, and leaves the blank inside "Boney M." alone.
    EXPECT_EQ(ComGenSettings()->RelatedArtists->GetItem(0)->Artist, QStringLiteral("Abba"));
    EXPECT_EQ(ComGenSettings()->RelatedArtists->GetItem(0)->Related, (QStringList{"Boney M."}));
}

// Pins the location, file extension, class name and key order of track list presets, which have to
// stay the same for the files to be exchanged.
TEST_F(RuleModel, TrackListPresetFileAsTheOtherProgramsWriteIt)
{
    const QString f = GetTrackListPresetFileName(QStringLiteral("Rock & Roll"));
    EXPECT_EQ(f, P + QStringLiteral("Presets/TrackList/Rock & Roll.ttprs"));
    TTrackListPreset p;
    p.DoNotRepeatArtist = true;
    p.DoNotRepeatArtistTime = 90;
    const QByteArray text = vc::ComponentToText(&p);
    // Only the first two values were set, yet the other keys are expected too, so this compares
    // the full list and not just the order.
    EXPECT_EQ(KeysAtIndent(text, 2),
              (QStringList{"DoNotRepeatArtist", "DoNotRepeatArtistTime", "DoNotRepeatTrack", "DoNotRepeatTrackTime",
                           "DoNotRepeatAlbum", "DoNotRepeatAlbumTime", "DoNotRepeatTrackTitle",
                           "DoNotRepeatTrackTitleTime", "SeparateArtists", "ArtistSeparator", "CheckLastPlayed"}));
    EXPECT_TRUE(text.startsWith("object TTrackListPreset\r\n"));
}

} // namespace
