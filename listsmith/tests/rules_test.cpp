/*
 * Checks how generator rules are put into words and how their dialogs load and store them. The
 * text tests build rules in memory and compare the finished lines, first with the built-in words
 * and then with words from language files they write themselves. The rule dialogs get their rule
 * through the pointer R before show, since the controls must hold its values once the window is
 * up; the tests then change controls, press OK or Cancel and read the rule again. The sub-category
 * picker works the same way on an id and a weight. The lists of genres and languages come from
 * data files written at the start of a test.
 */
#include "core/gensettings.h"
#include "core/libraryutils.h"
#include "listsmith/frm_rules.h"
#include "listsmith/ls_intervalmenu.h"
#include "listsmith/ls_ruletexts.h"
#include "listsmith/ls_lang.h"
#include "controls/suaccessible.h"
#include "controls/tagslist.h"
#include "ls_testutil.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

using Cond = TPriorityRuleCond;
using Cmp = TPriorityRuleCmp;

// One row of the text table: the values LineOf copies into a rule, and the line expected from it.
// LineOf does not read Line, so a caller that compares by itself may leave it empty.
struct TPriorityCase
{
    TPriorityRuleKind Kind;
    Cond C;
    Cmp L;
    const char *Val;
    TPriorityRuleAction A;
    int N;
    // They only switch the two tag conditions on. The tag strings themselves are fixed in LineOf
    // and present in every rule it builds.
    bool Has, Dont;
    const char *Line;
};

QString LineOf(const TPriorityCase &K, const QString &ALang)
{
    TPriorityRule r;
    r.Kind = K.Kind;
    r.Cond = K.C;
    r.CondLE = K.L;
    r.CondVal = QString::fromUtf8(K.Val);
    r.Actn = K.A;
    r.ActnVal = K.N;
    r.HasTagsEnabled = K.Has;
    // The tabs at both ends make empty pieces. The expected lines hold "Summer Rock " with single
    // blanks, so empty tags must be skipped.
    r.HasTagsString = QStringLiteral("\tSummer\tRock\t");
    r.DontHaveTagsEnabled = K.Dont;
    r.DontHaveTagsString = QStringLiteral("Live");
    return PriorityRuleText(r, ALang);
}

// After the tags Summer and Rock, do not select a genre compared by ACmp with Metal.
QString ConstraintLine(TConstraintRuleCmp ACmp, const QString &ALang)
{
    TConstraintRule c;
    // Prv and Cur are usable as soon as the rule exists, so only their contents are set here.
    c.Prv->SetTags(QStringLiteral("Summer\tRock"));
    c.Cur->Field = TConstraintRuleType::crGenre;
    c.Cur->Cmp = ACmp;
    c.Cur->SetValue(QStringLiteral("Metal"));
    return ConstraintRuleText(c, ALang);
}

constexpr auto kC = TPriorityRuleKind::rkConditional;
constexpr auto kT = TPriorityRuleKind::rkTags;
constexpr auto dec = TPriorityRuleAction::rcDec;
constexpr auto inc = TPriorityRuleAction::rcInc;

} // namespace

TEST_F(ListsmithWindows, RuleLinesWithTheBuiltInWords)
{
    const QString lang = GenLangFileName();
    // The two date conditions end in "days ago"; the other conditional rows end in a blank behind
    // the value. "AVG" passes into the line as it stands. In the last row both tag conditions are
    // off, which gives "!invalid rule", and its value "x" does not show up.
    const TPriorityCase cases[] = {
        {kC, Cond::prLastplayed, Cmp::rcLess, "3", dec, 10, false, false,
         "Decrease priority by 10 for tracks where last played less than 3 days ago"},
        {kC, Cond::prPlaycount, Cmp::rcGreater, "AVG", inc, 5, false, false,
         "Increase priority by 5 for tracks where playcount greater than AVG "},
        {kC, Cond::prYear, Cmp::rcEquals, "1999", dec, 0, false, false,
         "Decrease priority by 0 for tracks where year equals 1999 "},
        {kC, Cond::prGenre, Cmp::rcEquals, "Rock", inc, 1, false, false,
         "Increase priority by 1 for tracks where genre equals Rock "},
        {kC, Cond::prDateAdded, Cmp::rcLess, "7", inc, 2, false, false,
         "Increase priority by 2 for tracks where date added less than 7 days ago"},
        {kC, Cond::prLanguage, Cmp::rcEquals, "German", dec, 3, false, false,
         "Decrease priority by 3 for tracks where language equals German "},
        {kT, Cond::prPlaycount, Cmp::rcLess, "", inc, 4, true, false, "Increase priority by 4 if has tags: Summer Rock "},
        {kT, Cond::prPlaycount, Cmp::rcLess, "", dec, 4, false, true, "Decrease priority by 4 if don't have tags: Live "},
        {kT, Cond::prPlaycount, Cmp::rcLess, "", dec, 4, true, true,
         "Decrease priority by 4 if has tags: Summer Rock don't have tags: Live "},
        {kT, Cond::prPlaycount, Cmp::rcLess, "x", dec, 4, false, false, "Decrease priority by 4 if !invalid rule"},
    };
    for (const TPriorityCase &k : cases)
        EXPECT_EQ(LineOf(k, lang), QString::fromUtf8(k.Line)) << k.Line;

    // A rule stores its field as an index into this list, so the order matters: index 4 has to be
    // Tags.
    const QStringList fields = GetSeparationFieldNames();
    EXPECT_EQ(fields, (QStringList{"Genre", "Year", "Language", "Gender", "Tags"}));
    TSeparationRule s;
    s.Field = 4;
    s.Period = 90;
    // The line names only the field, so this tag does not appear in it.
    s.TagsString = QStringLiteral("Summer");
    EXPECT_EQ(SeparationRuleText(s, lang, fields), QStringLiteral("Do not repeat Tags for 90 minutes"));
    s.Field = 7; // only a hand-edited file holds this: no field name
    // An index past the end of the names gives an empty name, which leaves two blanks in a row.
    EXPECT_EQ(SeparationRuleText(s, lang, fields), QStringLiteral("Do not repeat  for 90 minutes"));

    // Without a language file the constraint words are "-".
    EXPECT_EQ(ConstraintLine(TConstraintRuleCmp::ccContains, lang),
              QStringLiteral("after - Summer Rock Do not select - - Metal"));
}

TEST_F(ListsmithWindows, RuleLinesTakeTheLanguageFilesWords)
{
    // Some values stand in single quotes here, yet the lines below show them bare: t0='Tag' comes
    // out as Tag.
    PutLangFile(QStringLiteral("lang_listsmith.ini"),
                "[PriorityStr]\r\ns0=Senke\r\ns7=Prioritaet\r\ns8=um\r\ns9=fuer Titel mit\r\ns3=zuletzt gespielt\r\n"
                "s4=weniger als\r\ns6=Tagen\r\n"
                "[SeparationStr]\r\ns0=Nicht wiederholen\r\ns1=fuer\r\ns2=Minuten\r\n"
                "[ConstraintRule]\r\nt0='Tag'\r\nt3=Genre\r\nc2='mehr als'\r\nc5=enthaelt\r\nlbAfter='nach'\r\n"
                "lbDoNotSelect=nicht waehlen\r\n");
    PutLangFile(QStringLiteral("lang.ini"), "[Cuebench]\r\nLabel5=Stil\r\nLabel17=Etiketten\r\n");
    const QString lang = GenLangFileName();
    // Built in the order s0, s7, s8, the amount 10, s9, s3, s4, the value 3, s6. The keys' order
    // in the file has no bearing on it.
    EXPECT_EQ(LineOf({kC, Cond::prLastplayed, Cmp::rcLess, "3", dec, 10, false, false, ""}, lang),
              QStringLiteral("Senke Prioritaet um 10 fuer Titel mit zuletzt gespielt weniger als 3 Tagen"));

    // Only two labels are translated. Each missing name falls back to its English word by itself,
    // so one list can mix both languages.
    const QStringList fields = GetSeparationFieldNames();
    EXPECT_EQ(fields, (QStringList{"Stil", "Year", "Language", "Gender", "Etiketten"}));
    TSeparationRule s;
    // Field keeps its default, which has to be index 0, as the line names the first field, "Stil".
    s.Period = 30;
    EXPECT_EQ(SeparationRuleText(s, lang, fields), QStringLiteral("Nicht wiederholen Stil fuer 30 Minuten"));

    // Between the two lines only the comparison word differs: ccContains takes c5 and ccMoreThan
    // takes c2.
    EXPECT_EQ(ConstraintLine(TConstraintRuleCmp::ccContains, lang),
              QStringLiteral("nach Tag Summer Rock nicht waehlen Genre enthaelt Metal"));
    EXPECT_EQ(ConstraintLine(TConstraintRuleCmp::ccMoreThan, lang),
              QStringLiteral("nach Tag Summer Rock nicht waehlen Genre mehr als Metal"));
}

TEST_F(ListsmithWindows, PriorityDialogRefusesABlankConditionAndFixesEqualsForLanguage)
{
    TPriorityRule r;
    r.CondVal = QStringLiteral("5");
    r.ActnVal = 7;
    TPriorityRuleFrm f;
    f.R = &r;
    f.show();
    EXPECT_TRUE(f.rbConditional->isChecked());
    EXPECT_EQ(f.cbValue->currentText(), QStringLiteral("5"));
    EXPECT_EQ(f.cbValue->count(), 5); // MIN .. PREVIOUS
    // The default condition is not a date, so "days ago" stays hidden; with prLastplayed, in the
    // next test, it shows.
    EXPECT_FALSE(f.lbDaysAgo->isVisible());

    // Blanks alone count as empty. The check has to come before anything is stored: afterwards the
    // dialog is still open and the rule still holds "5".
    f.cbValue->setEditText(QStringLiteral("   "));
    f.OkClick();
    EXPECT_EQ(Told, QStringList{QStringLiteral("Error|Condition is empty.")});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(r.CondVal, QStringLiteral("5"));

    // Language: the comparison gives way to the fixed "equals", and OK stores rcEquals.
    f.cbCond->setCurrentIndex(int(Cond::prLanguage));
    EXPECT_FALSE(f.cbCmp->isVisible());
    EXPECT_TRUE(f.lbEquals->isVisible());
    // The hidden combo still stands on "less", so OK has to derive rcEquals from the chosen
    // condition and not from this index.
    EXPECT_EQ(f.cbCmp->currentIndex(), int(Cmp::rcLess));
    f.cbValue->setEditText(QStringLiteral(" German "));
    f.edAmount->setValue(12);
    f.OkClick();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(r.Cond, Cond::prLanguage);
    EXPECT_EQ(r.CondLE, Cmp::rcEquals);
    EXPECT_EQ(r.CondVal, QStringLiteral(" German ")); // stored as typed
    EXPECT_EQ(r.ActnVal, 12);
}

TEST_F(ListsmithWindows, PriorityDialogTagsRuleKeepsItsHiddenHalfAndCancelChangesNothing)
{
    TPriorityRule r;
    r.Cond = Cond::prLastplayed;
    r.CondVal = QStringLiteral("3");
    {
        // The block ends this dialog before the second one opens on the same rule. Both work on r,
        // so a change leaking past Cancel would show in the checks here.
        TPriorityRuleFrm f;
        f.R = &r;
        f.show();
        EXPECT_TRUE(f.lbDaysAgo->isVisible());
        f.rbTags->setChecked(true);
        f.chHasTags->setChecked(true);
        f.tlHasTags->SetTagsString(QStringLiteral("Summer\tRock"));
        f.btCancel->click();
        EXPECT_EQ(r.Kind, TPriorityRuleKind::rkConditional);
        EXPECT_FALSE(r.HasTagsEnabled);
    }
    TPriorityRuleFrm f;
    f.R = &r;
    f.show();
    f.rbTags->setChecked(true);
    // Card 0 holds the conditional half, card 1 the tags half.
    EXPECT_EQ(f.Cards->currentIndex(), 1);
    f.cbValue->setEditText(QString()); // a tags rule needs no value
    f.chHasTags->setChecked(true);
    f.tlHasTags->SetTagsString(QStringLiteral("Summer\tRock"));
    f.OkClick();
    EXPECT_TRUE(Told.isEmpty());
    EXPECT_EQ(r.Kind, TPriorityRuleKind::rkTags);
    EXPECT_TRUE(r.HasTagsEnabled);
    EXPECT_EQ(r.HasTagsString, QStringLiteral("Summer\tRock"));
    // OK stores the hidden half too: the condition comes through unchanged, and the combo emptied
    // above leaves an empty value in the rule.
    EXPECT_EQ(r.Cond, Cond::prLastplayed);
    EXPECT_TRUE(r.CondVal.isEmpty());
}

TEST_F(ListsmithWindows, ValueListsOfferEveryLineDuplicatesIncluded)
{
    // "pop" is in lower case and Rock occurs twice. Sorting by character code would put "pop"
    // last; the order expected below ignores case and keeps both Rocks.
    PutDataFile(QStringLiteral("genre.lst"), "Rock\r\npop\r\nJazz\r\nRock\r\n");
    TGenreListFrm g;
    g.Init(GetGenreListFileName(), QStringLiteral("Genre"));
    g.show();
    ASSERT_EQ(g.lbItems->count(), 4);
    EXPECT_EQ(g.lbItems->item(0)->text(), QStringLiteral("Jazz"));
    EXPECT_EQ(g.lbItems->item(1)->text(), QStringLiteral("pop"));
    EXPECT_EQ(g.lbItems->item(2)->text(), QStringLiteral("Rock"));
    EXPECT_EQ(g.lbItems->item(3)->text(), QStringLiteral("Rock"));
    g.lbItems->item(0)->setSelected(true);
    // Row 3 is the second Rock. Selection goes by row and not by text, so its twin in row 2 is not
    // returned as well.
    g.lbItems->item(3)->setSelected(true);
    EXPECT_EQ(g.SelectedLines(), (QStringList{"Jazz", "Rock"}));
    EXPECT_EQ(g.windowTitle(), QStringLiteral("Genre"));

    // The priority dialog's value combo offers the same lines for "Genre".
    TPriorityRule r;
    r.Cond = Cond::prGenre;
    r.CondVal = QStringLiteral("Rock");
    TPriorityRuleFrm f;
    f.R = &r;
    f.show();
    // These are the four lines of the file, the double Rock included. The MIN .. PREVIOUS words
    // offered for the default condition are gone.
    EXPECT_EQ(f.cbValue->count(), 4);
    EXPECT_EQ(f.cbValue->currentText(), QStringLiteral("Rock"));
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(ListsmithWindows, TagRuleStoresOneTagPerLine)
{
    TTagRule r;
    r.Tags = QStringList{QStringLiteral("Old")};
    TTagRuleFrm f;
    f.R = &r;
    f.show();
    EXPECT_EQ(f.tlTags->TagsString(), QStringLiteral("Old"));
    EXPECT_TRUE(f.tlTags->ReplaceOnSelect());
    EXPECT_EQ(f.tlTags->AddButtonCaption(), QStringLiteral("..."));
    f.cbKind->setCurrentIndex(1);
    // The tag control joins tags with tabs, while the rule holds a list, so OK has to split:
    // "Summer\tRock" becomes two entries.
    f.tlTags->SetTagsString(QStringLiteral("Summer\tRock"));
    f.OkClick();
    EXPECT_EQ(r.Kind, TTagRuleKind::tkExclude);
    EXPECT_EQ(r.Tags, (QStringList{"Summer", "Rock"}));
}

TEST_F(ListsmithWindows, SeparationDialogShowsTagsOnlyForTagsAndTakesTheIntervalMenu)
{
    TIntervalMenu menu;
    TSeparationRule r;
    // Index 1 is Year in the order of GetSeparationFieldNames and 4 is Tags, the field for which
    // the tag list appears.
    r.Field = 1;
    r.Period = 30;
    TSeparationRuleFrm f(&menu);
    f.R = &r;
    f.show();
    EXPECT_EQ(f.cbField->count(), 5);
    EXPECT_EQ(f.cbField->currentIndex(), 1);
    EXPECT_FALSE(f.tlTags->isVisible());
    f.cbField->setCurrentIndex(4);
    EXPECT_TRUE(f.tlTags->isVisible());
    f.tlTags->SetTagsString(QStringLiteral("Summer"));

    // The callback refreshes the label after a choice. It holds a reference to f, and menu
    // outlives f, so nothing may be chosen from the menu once the dialog is gone.
    menu.SetTarget(f.edPeriod, [&f] { ShowUpDownMinutes(f.edPeriod, f.lbMinutes); });
    menu.Choose(6); // 2 days
    // Two days in minutes: 2 * 24 * 60 = 2880.
    EXPECT_EQ(f.edPeriod->value(), 2880);
    EXPECT_FALSE(f.lbMinutes->text().isEmpty());
    f.OkClick();
    EXPECT_EQ(r.Field, 4);
    EXPECT_EQ(r.Period, 2880);
    EXPECT_EQ(r.TagsString, QStringLiteral("Summer"));
}

TEST_F(ListsmithWindows, ConstraintDialogKeepsTheTypedValueAcrossATypeChange)
{
    // Plain line feeds here, where the genre file above has carriage returns too: both endings
    // have to give clean items.
    PutDataFile(QStringLiteral("language.lst"), "German\nEnglish\n");
    TConstraintRule r;
    r.Prv->SetTags(QStringLiteral("Summer"));
    r.Cur->Field = TConstraintRuleType::crComment;
    r.Cur->SetValue(QStringLiteral("Live"));
    TConstraintRuleFrm f;
    f.R = &r;
    f.show();
    // Card 0 shows the tags, card 1 the value box: the first half of the rule holds tags, the
    // second a comment.
    EXPECT_EQ(f.Prv.Cards->currentIndex(), 0);
    EXPECT_EQ(f.Cur.Cards->currentIndex(), 1);
    EXPECT_EQ(f.Cur.cbValue->currentText(), QStringLiteral("Live"));
    EXPECT_EQ(f.Cur.cbValue->count(), 0);
    // Differs from the list's "German" in case, so the check below also catches a value replaced
    // by the matching item.
    f.Cur.cbValue->setEditText(QStringLiteral("GERman"));
    f.Cur.cbType->setCurrentIndex(int(TConstraintRuleType::crLanguage));
    // A QComboBox makes the first item current when an empty list is filled, so the typed text
    // survives only if the dialog takes care to keep it.
    EXPECT_EQ(f.Cur.cbValue->count(), 2);
    EXPECT_EQ(f.Cur.cbValue->currentText(), QStringLiteral("GERman"));
    f.Cur.cbCmp->setCurrentIndex(int(TConstraintRuleCmp::ccStartsWith));
    f.OkClick();
    EXPECT_EQ(r.Cur->Field, TConstraintRuleType::crLanguage);
    EXPECT_EQ(r.Cur->Cmp, TConstraintRuleCmp::ccStartsWith);
    EXPECT_EQ(r.Cur->GetValue(), QStringLiteral("GERman"));
    // The lower-case copy has to follow the value whenever it is set; TagsLC below does the same
    // for the tags.
    EXPECT_EQ(r.Cur->ValueLC, QStringLiteral("german"));
    EXPECT_EQ(r.Prv->GetTags(), QStringLiteral("Summer"));
    EXPECT_EQ(r.Prv->TagsLC, QStringLiteral("summer"));
}

TEST_F(ListsmithWindows, SubCategoryPickerOffersTrackCategoriesAndNeedsAChoice)
{
    TGenSettings preset, global;
    auto add = [](TGenSettings &G, const char *AId, const char *AName, int AType) {
        TCategory *c = G.GetCategories()->Add();
        c->CategoryID = QString::fromLatin1(AId);
        c->Name = QString::fromLatin1(AName);
        c->SrcType = AType;
    };
    // Hits and Mix come from the preset, Oldies from the global settings. The list shows Hits,
    // then Oldies: the preset's come first and Mix, with type 1, is left out.
    add(preset, "{a}", "Hits", 0);
    add(preset, "{b}", "Mix", 1);
    add(global, "{c}", "Oldies", 0);

    TPartCatSelectFrm f(&preset, &global);
    // No category has this id. The picker then opens with nothing selected, and OK refuses until a
    // row is chosen.
    f.FCatId = QStringLiteral("{gone}");
    f.FWeight = 40;
    f.show();
    ASSERT_EQ(f.lvCats->topLevelItemCount(), 2);
    EXPECT_EQ(f.lvCats->topLevelItem(0)->text(0), QStringLiteral("Hits"));
    EXPECT_EQ(f.lvCats->topLevelItem(1)->text(0), QStringLiteral("Oldies"));
    EXPECT_TRUE(f.lvCats->selectedItems().isEmpty());
    EXPECT_EQ(f.nbWeight->ValueInt(), 40);
    f.OkClick();
    EXPECT_EQ(Told, QStringList{QStringLiteral("Error|No category selected.")});
    EXPECT_TRUE(f.isVisible());

    f.lvCats->setCurrentItem(f.lvCats->topLevelItem(1));
    f.nbWeight->SetValueInt(250); // above the box's range
    f.OkClick();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(f.FCatId, QStringLiteral("{c}"));
    // The 250 set above is cut to the upper limit, 100.
    EXPECT_EQ(f.FWeight, 100);

    // Through the function: the stored id is preselected, Cancel changes nothing.
    QString id = QStringLiteral("{a}");
    int w = 5;
    // The handler only looks and presses no button. A dialog that ends without OK returns false
    // and leaves the id and the weight as they were.
    OnNextModal([](QWidget *AW) {
        auto *p = qobject_cast<TPartCatSelectFrm *>(AW);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->lvCats->currentItem(), p->lvCats->topLevelItem(0));
    });
    EXPECT_FALSE(SelectPartCategory(id, w, nullptr, &preset, &global));
    EXPECT_EQ(id, QStringLiteral("{a}"));
    EXPECT_EQ(w, 5);
}
