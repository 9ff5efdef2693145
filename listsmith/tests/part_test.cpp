/*
 * Drives the category editor offscreen, through its controls, its rule lists and the dialogs it
 * opens. The editor is handed a category and a context of settings; its lists work on copies, and
 * OK writes them back to the category, so the tests compare the category before and after. Dialogs
 * are answered by a handler that must be registered before the call that opens them. Questions are
 * answered from one shared value, and their texts are collected for checking.
 */
#include "controls/suaccessible.h"
#include "controls/tagslist.h"
#include "core/gensettings.h"
#include "generator/gen_store.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "listsmith/frm_part.h"
#include "listsmith/frm_rules.h"
#include "listsmith/ls_intervalmenu.h"
#include "listsmith/ls_lang.h"
#include "ls_testutil.h"
#include "player/panels/frm_additem.h"
#include "player/reports/ui/suconfirmcheckbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The settings are plain members here and not the program's global ones, so each test starts with
// a preset of one category.
class PartEditor : public ListsmithWindows
{
protected:
    TGenSettings Preset, Global;
    TComGenSettings Com;
    // Points into Preset, which owns the category; it is the one most tests edit.
    TCategory *C = nullptr;

    void SetUp() override
    {
        ListsmithWindows::SetUp();
        C = Preset.GetCategories()->Add();
        C->CategoryID = QStringLiteral("{c}");
        C->Name = QStringLiteral("Hits");
    }
    // Leaves the database, the interval menu and the captions unset, as the editor must also work
    // without them. A test that needs one adds it to its own copy.
    TPartEditorContext Context()
    {
        TPartEditorContext x;
        x.Preset = &Preset;
        x.Global = &Global;
        x.Com = &Com;
        return x;
    }
    // The preset holding the category as settings text.
    QByteArray PresetText()
    {
        // Writes the whole preset as text, so comparing two results byte by byte shows a change in
        // any stored property, even one the test does not name.
        const QString f = P + QStringLiteral("preset.txt");
        WriteComponentTextFile(&Preset, f);
        return vctest::readFile(f);
    }
};

// Confirms the next rule dialog of type T after AEdit changed its rule.
template <class T> void ConfirmNext(std::function<void(T *)> AEdit)
{
    // A dialog of another type fails the test with its class name. Otherwise the edit runs first
    // and OkClick then takes the values over.
    OnNextModal([AEdit](QWidget *AW) {
        auto *d = qobject_cast<T *>(AW);
        ASSERT_TRUE(d) << AW->metaObject()->className();
        AEdit(d);
        d->OkClick();
    });
}

} // namespace

TEST_F(PartEditor, LengthsAndDurationsShowAndStoreAsTheirUnits)
{
    // Length1 is in minutes: 125 shows as 2 hours 5 minutes, and 1 hour with 60 minutes is stored
    // as 120. The upper length is in minutes with a fraction: 4.5 shows as 4:30, and 59 seconds
    // are stored as 59/60.
    struct TCase
    {
        int Length1;
        double LengthTo;
        int ShowH, ShowM, ShowToMin, ShowToSec;
        int SetH, SetM, SetToMin, SetToSec;
        int Stored1;
        double StoredTo;
    } cases[] = {
        {125, 4.5, 2, 5, 4, 30, 1, 60, 9999, 0, 120, 9999.0},
        {0, 9999.0, 0, 0, 9999, 0, 500, 0, 0, 59, 30000, 59 / 60.0},
        {59, 0.25, 0, 59, 0, 15, 0, 0, 10000, 1, 0, 10000 + 1 / 60.0},
    };
    for (const TCase &k : cases) {
        C->Length1 = k.Length1;
        C->FLengthTo = k.LengthTo;
        // A new editor for each row of the table, so the controls are filled from the category
        // again and hold nothing from the row before.
        TfrmPart f(Context());
        f.Part = C;
        f.show();
        EXPECT_EQ(f.edHours->value(), k.ShowH) << k.Length1;
        EXPECT_EQ(f.edMinutes->value(), k.ShowM) << k.Length1;
        EXPECT_EQ(f.edToMin->value(), k.ShowToMin) << k.LengthTo;
        EXPECT_EQ(f.edToSec->value(), k.ShowToSec) << k.LengthTo;
        f.edHours->setValue(k.SetH);
        f.edMinutes->setValue(k.SetM);
        f.edToMin->setValue(k.SetToMin);
        f.edToSec->setValue(k.SetToSec);
        f.OkClick();
        EXPECT_EQ(C->Length1, k.Stored1);
        EXPECT_DOUBLE_EQ(C->FLengthTo, k.StoredTo);
    }
}

TEST_F(PartEditor, CategoriesSourceLeavesTwoTabsAndTakesTracksForAll)
{
    // Type 2 is the "all tracks" choice, which a source made of categories does not offer.
    C->LengthType = 2;
    C->PriorityRating->Items(2)->Value = 3;
    TfrmPart f(Context());
    f.Part = C;
    f.show();
    EXPECT_TRUE(f.rbAll->isChecked());
    // Positive priorities are shown with a plus sign.
    EXPECT_EQ(f.edRP[2]->text(), QStringLiteral("+3"));
    // Index 1 makes other categories the source. "All" is then disabled, and because it was
    // chosen, the choice moves to a number of tracks.
    f.cbSrcType->setCurrentIndex(1);
    EXPECT_TRUE(f.rbTracks->isChecked());
    EXPECT_FALSE(f.rbAll->isEnabled());
    int visible = 0;
    for (int i = 0; i < f.Tabs->count(); ++i)
        visible += f.Tabs->isTabVisible(i) ? 1 : 0;
    EXPECT_EQ(visible, 2);
    // A text that is no number is stored as 0. The value was 3 before, so the 0 checked below was
    // really written.
    f.edRP[2]->setText(QStringLiteral("x"));
    f.edRP[4]->setText(QStringLiteral("-7"));
    f.OkClick();
    EXPECT_EQ(C->LengthType, 0);
    EXPECT_EQ(C->SrcType, 1);
    EXPECT_EQ(C->PriorityRating->Items(2)->Value, 0);
    EXPECT_EQ(C->PriorityRating->Items(4)->Value, -7);

    // Back to tracks: every tab again.
    TfrmPart g(Context());
    // This editor opens on the stored source type, so the tabs must be hidden on showing and not
    // just when the box changes.
    g.Part = C;
    g.show();
    EXPECT_FALSE(g.Tabs->isTabVisible(2));
    g.cbSrcType->setCurrentIndex(0);
    EXPECT_TRUE(g.Tabs->isTabVisible(5));
    EXPECT_TRUE(g.rbAll->isEnabled());
}

TEST_F(PartEditor, CancelAfterChangingEveryRuleListLeavesTheCategory)
{
    // Each list starts with one rule, so an edit can be seen against existing content.
    C->TagRules->Add()->Tags = QStringList{QStringLiteral("Summer")};
    C->SeparationRules->Add()->Period = 30;
    C->PriorityRules->Add()->CondVal = QStringLiteral("1");
    C->ConstraintRules->Add();
    const QByteArray before = PresetText();

    TfrmPart f(Context());
    f.Part = C;
    f.show();
    ConfirmNext<TTagRuleFrm>([](TTagRuleFrm *d) { d->tlTags->SetTagsString(QStringLiteral("Rock")); });
    f.AddRule(TfrmPart::rlTags);
    ConfirmNext<TPriorityRuleFrm>([](TPriorityRuleFrm *d) { d->cbValue->setEditText(QStringLiteral("5")); });
    f.AddRule(TfrmPart::rlPriority);
    ConfirmNext<TConstraintRuleFrm>([](TConstraintRuleFrm *) {});
    f.AddRule(TfrmPart::rlConstraints);
    f.lvRules[TfrmPart::rlSeparation]->setCurrentRow(0);
    // Deleting asks first, and it works on the row selected just before.
    f.DeleteRule(TfrmPart::rlSeparation);
    EXPECT_EQ(Told, QStringList{QStringLiteral("Question|Are you sure?")});
    // One rule from the category and one added. These counts are those of the working copy; the
    // category still has its own single rule.
    EXPECT_EQ(f.RuleCount(TfrmPart::rlTags), 2);
    EXPECT_EQ(f.RuleCount(TfrmPart::rlPriority), 2);
    EXPECT_EQ(f.RuleCount(TfrmPart::rlConstraints), 2);
    EXPECT_EQ(f.RuleCount(TfrmPart::rlSeparation), 0);
    f.btCancel->click();
    // Equal bytes prove that neither the added rules nor the deletion reached the preset.
    EXPECT_EQ(PresetText(), before);

    // OK writes them all.
    TfrmPart g(Context());
    g.Part = C;
    g.show();
    ConfirmNext<TTagRuleFrm>([](TTagRuleFrm *d) { d->tlTags->SetTagsString(QStringLiteral("Rock")); });
    g.AddRule(TfrmPart::rlTags);
    g.OkClick();
    ASSERT_EQ(C->TagRules->Count(), 2);
    EXPECT_EQ(C->TagRules->Items(1)->Tags, QStringList{QStringLiteral("Rock")});
    // The deletion in the cancelled editor left no trace: the separation rule is still there and
    // is written back.
    EXPECT_EQ(C->SeparationRules->Count(), 1);
}

TEST_F(PartEditor, RuleDialogsThatAreNotConfirmedAddNothing)
{
    TfrmPart f(Context());
    f.Part = C;
    f.show();
    for (TfrmPart::TRuleList l : {TfrmPart::rlTags, TfrmPart::rlPriority, TfrmPart::rlSeparation, TfrmPart::rlConstraints}) {
        // Each registration answers one dialog, so it is repeated for every kind of rule.
        OnNextModal([](QWidget *AW) { qobject_cast<QDialog *>(AW)->reject(); });
        f.AddRule(l);
        EXPECT_EQ(f.RuleCount(l), 0) << int(l);
        // The rules and the rows that show them are kept side by side, so both must stay empty.
        EXPECT_EQ(f.lvRules[l]->count(), 0);
    }
    // Clearing asks; No keeps the rules.
    f.WorkPriorityRules()->Add();
    // The answer applies to the questions that follow until it is changed again.
    Answer = IDNO;
    f.ClearRules(TfrmPart::rlPriority);
    EXPECT_EQ(f.RuleCount(TfrmPart::rlPriority), 1);
    Answer = IDYES;
    f.ClearRules(TfrmPart::rlPriority);
    EXPECT_EQ(f.RuleCount(TfrmPart::rlPriority), 0);
}

TEST_F(PartEditor, ASeparationRuleForAKnownFieldMergesButTagsRulesStayApart)
{
    TSeparationRule *genre = C->SeparationRules->Add();
    // Field 0 is a field that may have one rule; field 4 is tags, where rules for different tags
    // can stand side by side.
    genre->Field = 0;
    genre->Period = 30;
    TSeparationRule *tags = C->SeparationRules->Add();
    tags->Field = 4;
    tags->Period = 60;
    tags->TagsString = QStringLiteral("Summer");
    TfrmPart f(Context());
    f.Part = C;
    f.show();
    ASSERT_EQ(f.lvRules[TfrmPart::rlSeparation]->count(), 2);
    EXPECT_EQ(f.lvRules[TfrmPart::rlSeparation]->item(1)->text(), QStringLiteral("Do not repeat Tags for 60 minutes"));

    ConfirmNext<TSeparationRuleFrm>([](TSeparationRuleFrm *d) {
        d->cbField->setCurrentIndex(0);
        d->edPeriod->setValue(90);
    });
    f.AddRule(TfrmPart::rlSeparation);
    // The new rule names a field that already has one, so the old rule takes its period, 30
    // becoming 90, and the count stays at 2.
    ASSERT_EQ(f.RuleCount(TfrmPart::rlSeparation), 2);
    EXPECT_EQ(f.WorkSeparationRules()->Items(0)->Period, 90);

    ConfirmNext<TSeparationRuleFrm>([](TSeparationRuleFrm *d) {
        d->cbField->setCurrentIndex(4);
        d->edPeriod->setValue(120);
        d->tlTags->SetTagsString(QStringLiteral("Rock"));
    });
    f.AddRule(TfrmPart::rlSeparation);
    // Here the field is known as well, but the rule is for another tag, so it is added as the
    // third and the 60 minutes for Summer stay.
    ASSERT_EQ(f.RuleCount(TfrmPart::rlSeparation), 3);
    EXPECT_EQ(f.WorkSeparationRules()->Items(1)->Period, 60);
    EXPECT_EQ(f.WorkSeparationRules()->Items(2)->TagsString, QStringLiteral("Rock"));
    f.OkClick();
    ASSERT_EQ(C->SeparationRules->Count(), 3);
    EXPECT_EQ(C->SeparationRules->Items(0)->Period, 90);
}

TEST_F(PartEditor, RuleFilesAppendToTheList)
{
    for (int i = 0; i < 2; ++i) {
        TPriorityRule *r = C->PriorityRules->Add();
        r->CondVal = QString::number(i);
        r->ActnVal = 10 + i;
    }
    const QString file = P + QStringLiteral("two.rules");
    {
        TfrmPart f(Context());
        f.Part = C;
        f.show();
        // Saves the editor's working list, with no OK needed first.
        f.SaveRules(TfrmPart::rlPriority, file);
    }
    const QString text = QString::fromUtf8(vctest::readFile(file));
    EXPECT_TRUE(text.startsWith(QStringLiteral("object TPriorityRuleStorage"))) << text.toStdString();

    TCategory *other = Preset.GetCategories()->Add();
    other->PriorityRules->Add()->CondVal = QStringLiteral("own");
    TfrmPart f(Context());
    f.Part = other;
    f.show();
    EXPECT_TRUE(f.LoadRules(TfrmPart::rlPriority, file));
    // One own rule and two from the file. The own one keeps its place and the loaded ones follow
    // in file order, so index 2 holds the second, with 10 + 1 = 11.
    ASSERT_EQ(f.RuleCount(TfrmPart::rlPriority), 3);
    EXPECT_EQ(f.WorkPriorityRules()->Items(0)->CondVal, QStringLiteral("own"));
    EXPECT_EQ(f.WorkPriorityRules()->Items(2)->ActnVal, 11);
    EXPECT_EQ(f.lvRules[TfrmPart::rlPriority]->count(), 3);

    // A damaged or missing file is told and adds nothing.
    ASSERT_TRUE(vctest::writeFile(P + QStringLiteral("bad.rules"), "object TPriorityRuleStorage\r\n  Rules = <\r\n"));
    EXPECT_FALSE(f.LoadRules(TfrmPart::rlPriority, P + QStringLiteral("bad.rules")));
    EXPECT_FALSE(f.LoadRules(TfrmPart::rlPriority, P + QStringLiteral("missing.rules")));
    // The failed reads left no half-read rules behind.
    EXPECT_EQ(f.RuleCount(TfrmPart::rlPriority), 3);
    ASSERT_EQ(Told.size(), 2);
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Error|Unable to read rules: ")));

    // Separation and constraint files too.
    f.WorkSeparationRules()->Add()->Period = 45;
    f.WorkConstraintRules()->Add()->Cur->SetValue(QStringLiteral("x"));
    f.SaveRules(TfrmPart::rlSeparation, P + QStringLiteral("s.rules2"));
    f.SaveRules(TfrmPart::rlConstraints, P + QStringLiteral("c.rules3"));
    EXPECT_TRUE(f.LoadRules(TfrmPart::rlSeparation, P + QStringLiteral("s.rules2")));
    EXPECT_TRUE(f.LoadRules(TfrmPart::rlConstraints, P + QStringLiteral("c.rules3")));
    // Each list held one rule, was saved and then loaded onto itself, so index 1 is the copy that
    // came through the file.
    EXPECT_EQ(f.WorkSeparationRules()->Items(1)->Period, 45);
    EXPECT_EQ(f.WorkConstraintRules()->Items(1)->Cur->GetValue(), QStringLiteral("x"));
}

TEST_F(PartEditor, AKnownNetworkStreamMovesToTheTopOfTwentyAndTheLanguageFileComesBack)
{
    QStringList hist;
    // Fills the history to the twenty entries it keeps.
    for (int i = 0; i < 20; ++i)
        hist << QStringLiteral("http://s%1.example/live #0").arg(i);
    Com.UrlHistory = hist.join(u'\n') + u'\n';
    // The language file name is shared by the whole program. The stream dialog belongs to the
    // player and needs the player's file while it is open.
    SetProgramLangFileName(QStringLiteral("lang_listsmith.ini"));
    TfrmPart f(Context());
    f.Part = C;
    f.show();
    QString seen;
    OnNextModal([&seen](QWidget *AW) {
        auto *d = qobject_cast<TStringQryFrm *>(AW);
        ASSERT_TRUE(d);
        // Read inside the handler, because the name is switched back when the dialog has closed.
        seen = ProgramLangFileName();
        d->ComboBox1->setEditText(QStringLiteral("http://s7.example/live"));
        d->accept();
    });
    f.AddNetworkStream();
    EXPECT_EQ(seen, QStringLiteral("lang.ini"));
    EXPECT_EQ(ProgramLangFileName(), QStringLiteral("lang_listsmith.ini"));
    ASSERT_EQ(f.lbSources->count(), 1);
    const QString entry = f.lbSources->item(0)->text();
    // The entry may carry more than the typed address, so just its beginning is compared here; the
    // history must then hold the same full text.
    EXPECT_TRUE(entry.startsWith(QStringLiteral("http://s7.example/live"))) << entry.toStdString();
    const QStringList after = QString(Com.UrlHistory).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(after.size(), 20);
    EXPECT_EQ(after.first(), entry);
    // The known address was moved to the top, not added a second time, so the history still has
    // twenty entries.
    EXPECT_EQ(after.count(entry), 1);

    OnNextModal([](QWidget *AW) {
        auto *d = qobject_cast<TStringQryFrm *>(AW);
        ASSERT_TRUE(d);
        d->ComboBox1->setEditText(QStringLiteral("http://new.example/live"));
        d->accept();
    });
    f.AddNetworkStream();
    const QStringList last = QString(Com.UrlHistory).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
    // A new address goes on top and the list is cut back to twenty.
    ASSERT_EQ(last.size(), 20);
    EXPECT_TRUE(last.first().startsWith(QStringLiteral("http://new.example/live")));

    // A dialog that raises still gives the program its language file back.
    try {
        // The switch lasts as long as this object. Leaving the block by an exception destroys it
        // too, and that puts the old name back.
        const vc::ls::TPlayerLangScope lang;
        EXPECT_EQ(ProgramLangFileName(), QStringLiteral("lang.ini"));
        throw Exception(QStringLiteral("dialog failed"));
    } catch (const Exception &) {
    }
    EXPECT_EQ(ProgramLangFileName(), QStringLiteral("lang_listsmith.ini"));
    // Clears the shared name so that later tests do not look for this language file.
    SetProgramLangFileName(QString());
}

TEST_F(PartEditor, SourceLinesCommentsAndFilterPickers)
{
    // One source on each line, ended by CR and LF; the stored text keeps that form after an edit.
    C->SrcPlaylists = QStringLiteral("/music/a\r\nLibrary: Rock\r\n");
    TfrmPart f(Context());
    f.Part = C;
    f.show();
    ASSERT_EQ(f.lbSources->count(), 2);
    OnNextModal([](QWidget *AW) {
        auto *d = qobject_cast<TStringQryFrm *>(AW);
        EXPECT_FALSE(d); // the one-line entry, not the address dialog
        auto *e = AW->findChild<QLineEdit *>();
        ASSERT_TRUE(e);
        e->setText(QStringLiteral("Top of the hour"));
        qobject_cast<QDialog *>(AW)->accept();
    });
    f.AddComment();
    ASSERT_EQ(f.lbSources->count(), 3);
    // A comment is kept among the sources as a line ending in ".comment".
    EXPECT_EQ(f.lbSources->item(2)->text(), QStringLiteral("Top of the hour.comment"));
    // The first and the last row are deleted together. Removing one shifts the rows after it,
    // which must not make the second deletion hit the library line.
    f.lbSources->item(0)->setSelected(true);
    f.lbSources->item(2)->setSelected(true);
    f.DeleteSelectedSources();
    f.OkClick();
    EXPECT_EQ(C->SrcPlaylists, QStringLiteral("Library: Rock\r\n"));

    // Blank values are skipped and the separator comes between values only, so neither an empty
    // start nor an empty pick leaves a stray comma.
    EXPECT_EQ(AppendFilterValues(QStringLiteral("Rock"), {"Pop", "  ", "Jazz"}), QStringLiteral("Rock, Pop, Jazz"));
    EXPECT_EQ(AppendFilterValues(QString(), {"Pop"}), QStringLiteral("Pop"));
    EXPECT_EQ(AppendFilterValues(QString(), {""}), QString());
}

TEST_F(PartEditor, GlobalCategoryAsksBeforeItIsUncheckedAndOverridesShowAtSpecify)
{
    TCategory *g = Global.GetCategories()->Add();
    g->CategoryID = QStringLiteral("{g}");
    g->OverrideTrackRpt = true;
    g->DontRepeatTrackMin = 1565;
    g->DontRepeatArtistMin = 30;
    TIntervalMenu menu;
    TPartEditorContext x = Context();
    x.IntervalMenu = &menu;
    // Only the first caption is given; the rows without one fall back to the built-in text.
    x.RepeatCaptions = QStringList{QStringLiteral("Artist rest:")};
    TfrmPart f(x);
    f.Part = g;
    f.show();
    EXPECT_EQ(f.Overrides[0].Caption->text(), QStringLiteral("Artist rest:"));
    EXPECT_EQ(f.Overrides[1].Caption->text(), QStringLiteral("Do not repeat track for:"));
    EXPECT_TRUE(f.chGlobal->isChecked());
    // The minutes show for a row whose override is on: off for the artist, on for the track.
    EXPECT_TRUE(f.Overrides[0].Minutes->isHidden());
    EXPECT_FALSE(f.Overrides[1].Minutes->isHidden());
    EXPECT_FALSE(f.Overrides[1].Text->isHidden());
    EXPECT_FALSE(f.Overrides[1].Text->text().isEmpty());

    Answer = IDNO;
    f.chGlobal->click();
    // Answering No puts the check mark back, although the click had already removed it.
    EXPECT_TRUE(f.chGlobal->isChecked());
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Global category|Removing a category")));
    Answer = IDYES;
    f.chGlobal->click();
    EXPECT_FALSE(f.chGlobal->isChecked());
    f.chGlobal->click(); // checking asks nothing
    // Two questions for three clicks: the last one checked the box and asked nothing.
    EXPECT_EQ(Told.size(), 2);

    // The interval menu sets a row's minutes; OK stores every row's minutes.
    f.Overrides[0].Combo->setCurrentIndex(1);
    // The menu is shared between rows, so it must be told which box to fill before an entry is
    // chosen.
    menu.SetTarget(f.Overrides[0].Minutes, {});
    menu.Choose(9);
    f.chIgnoreRpt->setChecked(true);
    EXPECT_FALSE(f.gbOverride->isEnabled());
    EXPECT_FALSE(f.btRuleAdd[TfrmPart::rlSeparation]->isEnabled());
    f.OkClick();
    EXPECT_TRUE(g->OverrideArtistRpt);
    // Entry 9 is seven days: 7 * 1440 = 10080 minutes.
    EXPECT_EQ(g->DontRepeatArtistMin, 10080);
    // Ignoring the repeat rules greys the group out but does not clear it; its minutes are stored
    // as they stand.
    EXPECT_EQ(g->DontRepeatTrackMin, 1565);
    EXPECT_TRUE(g->IgnoreDoNotRepeat);
}

TEST_F(PartEditor, SubCategoriesGoThroughTheWorkingCopyAndLoseDeletedCategories)
{
    TCategory *a = Preset.GetCategories()->Add();
    a->CategoryID = QStringLiteral("{a}");
    a->Name = QStringLiteral("Oldies");
    TIntListItem *e = C->SrcCategories->Add();
    e->CatID = QStringLiteral("{a}");
    e->Weight = 3;
    TIntListItem *gone = C->SrcCategories->Add();
    // No category has this identifier, so the editor leaves the entry out of its working copy when
    // it opens.
    gone->CatID = QStringLiteral("{gone}");
    C->SrcType = 1;
    TfrmPart f(Context());
    f.Part = C;
    f.show();
    ASSERT_EQ(f.lvSubCats->topLevelItemCount(), 1);
    EXPECT_EQ(f.lvSubCats->topLevelItem(0)->text(0), QStringLiteral("Oldies"));
    EXPECT_EQ(f.lvSubCats->topLevelItem(0)->text(1), QStringLiteral("3"));
    EXPECT_EQ(C->SrcCategories->Count(), 2); // the category itself waits for OK
    OnNextModal([](QWidget *AW) {
        auto *p = qobject_cast<TPartCatSelectFrm *>(AW);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->lvCats->topLevelItemCount(), 1); // a category of categories is not offered
        p->lvCats->setCurrentItem(p->lvCats->topLevelItem(0));
        p->nbWeight->SetValueInt(7);
        p->OkClick();
    });
    f.AddSubCategory();
    ASSERT_EQ(f.lvSubCats->topLevelItemCount(), 2);
    f.OkClick();
    ASSERT_EQ(C->SrcCategories->Count(), 2);
    // The unknown entry went and the new one came, so there are two again. The same category may
    // be listed twice: index 0 keeps weight 3, index 1 has 7.
    EXPECT_EQ(C->SrcCategories->Items(1)->CatID, QStringLiteral("{a}"));
    EXPECT_EQ(C->SrcCategories->Items(1)->Weight, 7);
}

TEST_F(PartEditor, TagRulesAreDrawnAsChipsInTheTagsListsColours)
{
    // The colours are TColor numbers with red in the lowest byte: 255 is pure red and 16711680 =
    // 255 * 65536 is pure blue.
    PutDataFile(QStringLiteral("tagslist.lst"), "[Summer]\r\nColor=255\r\n[Rock]\r\nColor=16711680\r\n");
    TTagRule *r = C->TagRules->Add();
    r->Kind = TTagRuleKind::tkExclude;
    r->Tags = QStringList{QStringLiteral("Summer"), QStringLiteral("Rock"), QStringLiteral("Unlisted")};
    TfrmPart f(Context());
    f.Part = C;
    f.resize(800, 600);
    f.show();
    f.Tabs->setCurrentIndex(2);
    QListWidget *lv = f.lvRules[TfrmPart::rlTags];
    ASSERT_EQ(lv->count(), 1);
    EXPECT_EQ(lv->item(0)->text(), QStringLiteral("Exclude"));
    // A selected row would be painted in the selection colour, so nothing may be selected before
    // the picture is taken.
    lv->clearSelection();
    lv->setCurrentRow(-1);
    const QImage img = lv->viewport()->grab().toImage();
    const QRect row = lv->visualItemRect(lv->item(0));
    // Looks for one pixel of exactly this colour in the row. Positions are scaled, since on a
    // high-density display the picture has more pixels than the widget has units.
    auto has = [&](QColor AColor) {
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                if (img.pixelColor(x * img.width() / lv->viewport()->width(), y * img.height() / lv->viewport()->height()) == AColor)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(QColor(255, 0, 0)));    // Summer: TColor 255 is red
    EXPECT_TRUE(has(QColor(0, 0, 255)));    // Rock: blue
    EXPECT_FALSE(has(QColor(0, 182, 255))); // not selected: no selection colour
}

TEST_F(PartEditor, LibraryMenuListsTheDatabasesLibraries)
{
    {
        TfrmPart f(Context());
        f.Part = C;
        f.show();
        // Without a database the menu still has one entry, disabled, so that it does not open
        // empty.
        ASSERT_EQ(f.pmLibrary->actions().size(), 1);
        EXPECT_EQ(f.pmLibrary->actions().at(0)->text(), QStringLiteral("(none)"));
        EXPECT_FALSE(f.pmLibrary->actions().at(0)->isEnabled());
    }
    TDatabaseParams db;
    db.DBPath = P + QStringLiteral("tracks.db");
    db.UsrDir = P;
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, db);
    ASSERT_TRUE(dmSQLite);
    int32_t id = 0;
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Rock"), id));
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Jazz"), id));
    TPartEditorContext x = Context();
    x.DB = dmSQLite;
    TfrmPart f(x);
    f.Part = C;
    f.show();
    const QList<QAction *> acts = f.pmLibrary->actions();
    ASSERT_EQ(acts.size(), 2);
    // The libraries come sorted by name: Rock was created first but is listed second.
    EXPECT_EQ(acts.at(0)->text(), QStringLiteral("Jazz"));
    EXPECT_EQ(acts.at(1)->text(), QStringLiteral("Rock"));
    // Choosing an entry adds a source line with the prefix "Library: ".
    acts.at(1)->trigger();
    ASSERT_EQ(f.lbSources->count(), 1);
    EXPECT_EQ(f.lbSources->item(0)->text(), QStringLiteral("Library: Rock"));
    DoneAdditionalInfoStorage();
}

TEST_F(PartEditor, ArrowKeysWalkTheLengthChoices)
{
    TfrmPart f(Context());
    f.Part = C;
    f.show();
    f.activateWindow();
    // Sends the key straight to the given button, so the test does not depend on which widget has
    // the focus.
    auto press = [](QWidget *AW, Qt::Key AKey) {
        QKeyEvent e(QEvent::KeyPress, AKey, Qt::NoModifier);
        QApplication::sendEvent(AW, &e);
    };
    // Right and Down go forward through tracks, duration and all; Left and Up go back.
    press(f.rbTracks, Qt::Key_Right);
    EXPECT_TRUE(f.rbDuration->isChecked());
    press(f.rbDuration, Qt::Key_Down);
    EXPECT_TRUE(f.rbAll->isChecked());
    press(f.rbAll, Qt::Key_Up);
    EXPECT_TRUE(f.rbDuration->isChecked());
    press(f.rbDuration, Qt::Key_Left);
    EXPECT_TRUE(f.rbTracks->isChecked());
    // The input boxes follow the choice made by key just as they follow a click: the track count
    // is open and the hours are locked.
    EXPECT_TRUE(f.edLength0->isEnabled());
    EXPECT_FALSE(f.edHours->isEnabled());
}
