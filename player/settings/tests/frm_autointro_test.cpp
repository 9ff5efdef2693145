// The automatic-intro dialogs on the process's profile: the rule dialog's checks and
// conversions, the list's commands and switches, the filters on the rule's temporary copy,
// the profile written on close and read back (by the store and by Python), and a rule made
// here chosen by the playout for a matching track only.
#include "player/settings/frm_autointro.h"
#include "player/settings/tests/settings_testutil.h"

#include "controls/suaccessible.h"
#include "controls/tagslist.h"
#include "core/carts.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "playback/tests/playout_fixture.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/playout/vc_autointro.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMetaProperty>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using settingstest::BoxRecorder;
using settingstest::SavedKeys;
using settingstest::WhenModal;

using settingstest::PropertyTexts;
// Takes all property texts of an object as one map, so two rules, or one rule before and after a
// step, can be compared whole with a single EXPECT_EQ.
auto Fields(const QObject *A) { return PropertyTexts(A); }

// The tests share the process's profile through P, so what one test leaves there is seen by the
// next. SetUp and TearDown both empty the rule list, and each test adds the rules it needs.
class AutoIntroDialogs : public ::testing::Test
{
protected:
    // Static, so one instance serves the whole suite: gtest starts it before the first test and
    // stops it after the last one.
    static inline playouttest::TTagStorage Store;
    static void SetUpTestSuite() { Store.Start(); }
    static void TearDownTestSuite() { Store.Stop(); }
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        P = Profile();
        ASSERT_NE(P, nullptr);
        P->AutoJingles->Clear();
        // Fixed starting values, because the list test changes both switches on this same profile.
        P->AutoJinglesEnabled = true;
        P->AutoJingleCheckOrder = 0;
    }
    void TearDown() override
    {
        P->AutoJingles->Clear();
        // A fatal assertion in the locale cases returns at once and could leave de_DE as the
        // default; this puts "C" back for the tests that follow.
        QLocale::setDefault(QLocale::c());
    }
    // The collection creates and keeps the rule. The caller must not delete the pointer, nor use
    // it after AutoJingles is cleared or the rule is deleted.
    TAutoJingle *Add(const QString &AName)
    {
        TAutoJingle *r = P->AutoJingles->Add();
        r->Name = AName;
        return r;
    }
    // Names in collection order, so a comparison checks the order of the rules as well as which
    // ones are left.
    QStringList Names() const
    {
        QStringList r;
        for (int i = 0; i < P->AutoJingles->Count(); ++i)
            r << P->AutoJingles->Items(i)->Name;
        return r;
    }
    // gtest makes a new fixture for each test, so the folder starts empty and a profile file found
    // in it was written by that same test.
    QTemporaryDir Dir;
    TProfileStd *P = nullptr;
};

} // namespace

// OK refuses an empty first condition and a range that is not two values; the second
// condition is not checked; commas leave the name; a typed position is read in the user's
// locale, then with "."; a new rule is added at the end.
TEST_F(AutoIntroDialogs, RuleOkChecksAndConverts)
{
    struct Case
    {
        const char *Name;
        const char *Locale;
        bool Cond1, Cond2;
        int Rule;
        const char *Text;
        const char *RuleName;
        const char *Pos;
        const char *Box; // the refusal, empty when accepted
        // Expected position in milliseconds: "2,5" typed under de_DE is 2.5 seconds, so 2500. It
        // is compared only for rows whose position is not "Fade in".
        int PosMs;
        const char *StoredName;
    } cases[] = {
        {"empty condition", "C", true, false, 0, "  ", "R", "Fade in", "Error: Rule condition value can not be empty.", 0, ""},
        {"empty second condition", "C", false, true, 0, "", "R", "Fade in", "", 0, "R"},
        {"range of two", "C", true, false, 6, "10-20", "R", "Fade in", "", 0, "R"},
        {"range of one", "C", true, false, 6, "10", "R", "Fade in", "Error: Range condition is not correctly defined.", 0, ""},
        {"range of three", "C", true, false, 6, "10-20-30", "R", "Fade in", "Error: Range condition is not correctly defined.", 0, ""},
        {"commas dropped", "C", false, false, 0, "", "Morning, ID", "Fade in", "", 0, "Morning ID"},
        {"comma locale", "de_DE", false, false, 0, "", "R", "2,5", "", 2500, "R"},
        {"point in a comma locale", "de_DE", false, false, 0, "", "R", "2.5", "", 2500, "R"},
        {"point", "C", false, false, 0, "", "R", "2.5", "", 2500, "R"},
        {"no number", "C", false, false, 0, "", "R", "abc", "", 0, "R"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Set before the dialog is built, so that both its display and its reading of the typed
        // position work under the locale of this row.
        QLocale::setDefault(QLocale(QLatin1String(c.Locale)));
        // Emptied for each row: the suggested name is then AutoJingle1 again, and the count after
        // OK is 0 or 1 from this row alone.
        P->AutoJingles->Clear();
        // A new recorder for each row, so Texts holds only the boxes this OK click raised.
        BoxRecorder boxes;
        TAutoIntroRuleFrm f(P);
        f.show();
        EXPECT_EQ(f.edName->text(), QStringLiteral("AutoJingle1"));
        EXPECT_EQ(f.uProbability->ValueInt(), 100);
        f.edName->setText(QLatin1String(c.RuleName));
        f.chCondition->setChecked(c.Cond1);
        f.chCondition2->setChecked(c.Cond2);
        f.cbConditionRule->setCurrentIndex(c.Rule);
        f.edConditionText->setText(QLatin1String(c.Text));
        f.cbPos->setEditText(QString::fromUtf8(c.Pos));
        f.btOK->click();
        const bool refused = *c.Box != 0;
        EXPECT_EQ(boxes.Texts, refused ? QStringList{QLatin1String(c.Box)} : QStringList());
        // A refusal leaves the dialog open with the typed values; an accepted OK closes it.
        EXPECT_EQ(f.isVisible(), refused);
        ASSERT_EQ(P->AutoJingles->Count(), refused ? 0 : 1);
        // A refused row has added no rule, so there is nothing at index 0 to look at.
        if (refused)
            continue;
        const TAutoJingle *r = P->AutoJingles->Items(0);
        EXPECT_EQ(r->Name, QLatin1String(c.StoredName));
        if (QLatin1String(c.Pos) == QLatin1String("Fade in")) {
            EXPECT_EQ(r->PosSpecial, TAJPosSpecial::psFadeIn);
        } else {
            // A typed position clears the special one. Text that is no number, such as "abc", is
            // not refused: it is stored as position 0 with psNone.
            EXPECT_EQ(r->PosSpecial, TAJPosSpecial::psNone);
            EXPECT_EQ(r->PosValue, c.PosMs);
        }
    }
}

// Cancel adds no rule and changes none; the filters dialog works on the rule dialog's copy,
// so its values reach the rule only with the rule's OK.
TEST_F(AutoIntroDialogs, CancelChangesNothingAndFiltersWaitForTheRulesOk)
{
    TAutoJingle *r = Add(QStringLiteral("Rule"));
    r->IntroFilterMinDuration = true;
    r->IntroFilterMinDurationValue = 3;
    // Taken after the filter values are set, so any later difference comes from the dialogs.
    const auto before = Fields(r);
    // The handler has to be registered before EditAutoIntroRule, because that call returns only
    // when its dialog has been closed.
    WhenModal<TAutoIntroRuleFrm>([](TAutoIntroRuleFrm *f) { f->btCancel->click(); });
    // Index -1 asks for a new rule, while 0 below edits the existing one. The result tells whether
    // the dialog ended with OK.
    EXPECT_FALSE(EditAutoIntroRule(nullptr, P, -1));
    EXPECT_EQ(P->AutoJingles->Count(), 1);

    // The cancelled pass comes first: both passes expect the rule's maximum to be still 0 while
    // the dialog is open, which would fail once an OK had stored 40.
    for (bool ruleOk : {false, true}) {
        SCOPED_TRACE(ruleOk);
        WhenModal<TAutoIntroRuleFrm>([ruleOk](TAutoIntroRuleFrm *f) {
            // Filters cancelled: the copy keeps its values.
            WhenModal<TAutoIntrofiltersFrm>([](TAutoIntrofiltersFrm *g) {
                EXPECT_TRUE(g->chMinDuration->isChecked());
                EXPECT_EQ(g->nbMinDuration->ValueInt(), 3);
                // A value that must vanish: Cancel drops the 99, and the check after the click
                // still finds 3 in the copy.
                g->nbMinDuration->SetValueInt(99);
                g->btCancel->click();
            });
            f->btFilters->click();
            EXPECT_EQ(f->TmpRule()->IntroFilterMinDurationValue, 3);
            // Registered anew, since each handler serves one opening of the filters dialog and
            // this is the second.
            WhenModal<TAutoIntrofiltersFrm>([](TAutoIntrofiltersFrm *g) {
                g->nbMaxDuration->SetValueInt(40);
                g->chMaxDuration->setChecked(true);
                // This check box is stored in IntroFilterFitMusic, despite its different name.
                g->chPlayWithinMusic->setChecked(true);
                g->btOK->click();
            });
            f->btFilters->click();
            EXPECT_EQ(f->TmpRule()->IntroFilterMaxDurationValue, 40);
            // InAJ is the rule in the profile and TmpRule the working copy. After the filters' OK
            // the copy holds 40 and the rule still 0, so a Cancel here has nothing to undo.
            EXPECT_EQ(f->InAJ->IntroFilterMaxDurationValue, 0);
            (ruleOk ? f->btOK : f->btCancel)->click();
        });
        EXPECT_EQ(EditAutoIntroRule(nullptr, P, 0), ruleOk);
        if (!ruleOk)
            EXPECT_EQ(Fields(r), before);
    }
    // The pointer taken before the edits is still good: OK changes the existing rule in place and
    // does not replace it.
    EXPECT_TRUE(r->IntroFilterMaxDuration);
    EXPECT_EQ(r->IntroFilterMaxDurationValue, 40);
    EXPECT_TRUE(r->IntroFilterFitMusic);
    EXPECT_EQ(r->IntroFilterMinDurationValue, 3);
}

// Every field set in the dialog is stored, survives the profile file (read back by the
// store into a fresh profile and by Python) and is shown again the same way.
TEST_F(AutoIntroDialogs, EveryFieldIsStoredAndReadBack)
{
    // The dialog's list leaves out the first two file types, so its row 1 is type 3 and the
    // profile needs at least four types.
    ASSERT_GE(P->FileTypes->Count(), 4);
    const QString thirdType = P->FileTypes->Items(3)->Name;
    TAutoIntroRuleFrm f(P);
    f.show();
    f.edName->setText(QStringLiteral("Morning ID"));
    f.edPath->setText(QStringLiteral("/jingles/morning"));
    f.uProbability->SetValueInt(40);
    f.nbCooldown->SetValueInt(600);
    f.chCondition->setChecked(true);
    // The indexes chosen here and on the next line are stored as cfYear and crRange, so the order
    // of the combo items must stay in step with those enums.
    f.cbConditionField->setCurrentIndex(4);
    f.cbConditionRule->setCurrentIndex(6);
    f.edConditionText->setText(QStringLiteral("1970-1979"));
    f.chCondition2->setChecked(true);
    f.cbConditionField2->setCurrentIndex(1);
    f.cbConditionRule2->setCurrentIndex(2);
    f.edConditionText2->setText(QStringLiteral("rock"));
    f.chTagsFilter->setChecked(true);
    // Tags are passed as one string with a tab between them, here two tags.
    f.TagsList1->SetTagsString(QStringLiteral("Gold\tSummer"));
    f.cbTagsType->setCurrentIndex(0);
    f.chNotTagsFilter->setChecked(true);
    f.TagsList2->SetTagsString(QStringLiteral("Xmas"));
    f.cbNotTagsType->setCurrentIndex(1);
    f.chSkipFileTypes->setChecked(true);
    f.chSkipAfterFileTypes->setChecked(true);
    ASSERT_EQ(f.clFileTypes->count(), P->FileTypes->Count() - 2);
    f.clFileTypes->item(1)->setCheckState(Qt::Checked);
    f.cbPosType->setCurrentIndex(0);
    // Typed in seconds and stored in milliseconds: 12.3 becomes 12300, and the second dialog below
    // shows it as 12.3 again.
    f.cbPos->setEditText(QStringLiteral("12.3"));
    f.btOK->click();
    ASSERT_EQ(P->AutoJingles->Count(), 1);
    const TAutoJingle *r = P->AutoJingles->Items(0);
    EXPECT_EQ(r->CondField, TAJConditionField::cfYear);
    EXPECT_EQ(r->CondRule, TAJConditionRule::crRange);
    EXPECT_EQ(r->SkipFTList, QStringList{thirdType});
    EXPECT_EQ(r->PosType, TAJPosType::ptStartAt);
    EXPECT_EQ(r->PosValue, 12300);

    const QString path = Dir.filePath(QStringLiteral("Work.prf"));
    ASSERT_TRUE(P->Save(path, false));
    // A separate profile object, so the values compared below can only have come through the file.
    TProfileStd back;
    back.Read(path);
    ASSERT_EQ(back.AutoJingles->Count(), 1);
    // Comparing the whole map also covers the fields not checked one by one, such as the second
    // condition and the tags.
    EXPECT_EQ(Fields(back.AutoJingles->Items(0)), Fields(r));
    // Takes the first line of the whole file that starts with each key. A key that is absent makes
    // the [0] raise an error, so Python ends with a nonzero code and the assertion on the result
    // fails.
    const QString script = QStringLiteral(
        "import sys\n"
        "t=open(sys.argv[1],encoding='utf-8').read()\n"
        "for k in ['Name','Path','Cooldown','CondText','CondRule','PosType','PosValue']:\n"
        "  print([l.strip() for l in t.split('\\n') if l.strip().startswith(k+' = ')][0])\n");
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, path}, &out), 0);
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("Name = 'Morning ID'"))) << out.constData();
    EXPECT_TRUE(lines.contains(QStringLiteral("Cooldown = 600"))) << out.constData();
    EXPECT_TRUE(lines.contains(QStringLiteral("CondText = '1970-1979'"))) << out.constData();
    EXPECT_TRUE(lines.contains(QStringLiteral("PosValue = 12300"))) << out.constData();

    // Shown again as it was stored.
    TAutoIntroRuleFrm g(P);
    // Set between construction and show. Left unset, as for the first dialog above, the form makes
    // a new rule instead of showing this one.
    g.InAJ = P->AutoJingles->Items(0);
    g.show();
    EXPECT_EQ(g.edName->text(), QStringLiteral("Morning ID"));
    EXPECT_EQ(g.cbConditionField->currentIndex(), 4);
    EXPECT_EQ(g.cbConditionRule2->currentIndex(), 2);
    EXPECT_EQ(g.cbTagsType->currentIndex(), 0);
    EXPECT_EQ(g.TagsList1->TagsString(), QStringLiteral("Gold\tSummer"));
    // Row 1 was ticked and row 0 was not; checking both shows that the stored type name is matched
    // to its own row.
    EXPECT_EQ(g.clFileTypes->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(g.clFileTypes->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(g.cbPos->currentText(), QStringLiteral("12.3"));
    EXPECT_TRUE(g.clFileTypes->isEnabled());
    // Clearing this one switch is enough to disable the list of types.
    g.chSkipAfterFileTypes->setChecked(false);
    EXPECT_FALSE(g.clFileTypes->isEnabled());
}

// The list: rows with check marks, Up on the first and Down on the last do nothing, a drag
// of the third onto the first, Ctrl+arrows, duplicate, delete after "Yes" only; the close
// stores the switches (an order out of range shown as the last) and writes the profile.
TEST_F(AutoIntroDialogs, ListCommandsAndTheCloseWritesTheProfile)
{
    Add(QStringLiteral("A"))->Enabled = false;
    // The cooldown marks B, so that the duplicate can be shown to copy values and not just the
    // name.
    Add(QStringLiteral("B"))->Cooldown = 30;
    Add(QStringLiteral("C"));
    P->AutoJingleCheckOrder = 5;
    P->AutoJinglesEnabled = false;
    const QString path = Dir.filePath(QStringLiteral("Work.prf"));
    TAutoIntroFrm f(P, path);
    f.show();
    ASSERT_EQ(f.lvRules->count(), 3);
    EXPECT_EQ(f.lvRules->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.lvRules->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(f.cbRuleCheckOrder->currentText(), QStringLiteral("Random"));
    EXPECT_FALSE(f.chAutoIntroRules->isChecked());
    // The check mark reaches the rule at once, unlike the two switches further down, which are
    // stored on close.
    f.lvRules->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(P->AutoJingles->Items(0)->Enabled);

    f.lvRules->setCurrentRow(0);
    f.btUp->click();
    f.lvRules->setCurrentRow(2);
    f.btDown->click();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // The arguments are the old and the new index: moving 2 to 0 turns A, B, C into C, A, B, and
    // the selection goes with the moved rule.
    f.MoveRule(2, 0);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(f.lvRules->currentRow(), 0);
    EXPECT_EQ(f.lvRules->item(0)->text(), QStringLiteral("C"));
    // Acts on the selected row, which is C at 0 after the move; C changes places with A and stays
    // selected at row 1.
    QTest::keyClick(f.lvRules, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
    EXPECT_EQ(f.lvRules->currentRow(), 1);

    f.lvRules->setCurrentRow(2);
    f.btDuplicate->click();
    ASSERT_EQ(P->AutoJingles->Count(), 4);
    // The copy goes to the end of the list with " (copy)" after its name.
    EXPECT_EQ(P->AutoJingles->Items(3)->Name, QStringLiteral("B (copy)"));
    EXPECT_EQ(P->AutoJingles->Items(3)->Cooldown, 30);
    {
        // Answers the question with No. The block ends this recorder before the next one, which
        // answers Yes, is made.
        BoxRecorder no(IDNO);
        f.lvRules->setCurrentRow(0);
        f.btDelete->click();
        EXPECT_EQ(no.Texts, QStringList{QStringLiteral("Clear: Are you sure?")});
        EXPECT_EQ(P->AutoJingles->Count(), 4);
    }
    {
        BoxRecorder yes(IDYES);
        f.lvRules->setCurrentRow(0);
        f.btDelete->click();
    }
    // The order was A, C, B, B (copy); deleting row 0 removed A.
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("B (copy)")}));
    EXPECT_EQ(f.lvRules->count(), 3);

    f.chAutoIntroRules->setChecked(true);
    f.cbRuleCheckOrder->setCurrentIndex(0);
    // None of the commands so far has written the file, so its content below comes from the close.
    EXPECT_FALSE(QFileInfo::exists(path));
    // Escape stores and saves here, whereas Cancel in the rule dialog drops the changes.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(P->AutoJinglesEnabled);
    EXPECT_EQ(P->AutoJingleCheckOrder, 0);
    const auto keys = SavedKeys(path);
    // The store leaves out keys that hold their default, so a missing key is read as True.
    EXPECT_EQ(keys.count(QStringLiteral("AutoJinglesEnabled")) ? keys.at(QStringLiteral("AutoJinglesEnabled")) : QStringLiteral("True"),
              QStringLiteral("True"));
    TProfileStd back;
    back.Read(path);
    EXPECT_EQ(back.AutoJingleCheckOrder, 0);
    EXPECT_TRUE(back.AutoJinglesEnabled);
    ASSERT_EQ(back.AutoJingles->Count(), 3);
    EXPECT_EQ(back.AutoJingles->Items(2)->Name, QStringLiteral("B (copy)"));
}

// Captions and list items come from the language file, the second condition's lists from
// the first's.
TEST_F(AutoIntroDialogs, ListsAreTranslated)
{
    // Made before the dialogs, whose captions are expected to be translated as soon as they are
    // shown. Texts it does not list, such as "Genre", keep their English wording.
    paneltest::TestLanguage lang(QStringLiteral("AutoIntroTest"),
                                 "[AutoIntroRule.Captions]\nchCondition=Bedingung\nCF0=Kuenstler\nCR8=Mehr als\n"
                                 "PV1=Einblenden\nTagType0=Alle\n[AutoIntro.Captions]\nc1=Zufall\n");
    ASSERT_TRUE(lang.Ok);
    TAutoIntroRuleFrm f(P);
    f.show();
    EXPECT_EQ(f.chCondition2->text(), QStringLiteral("Bedingung"));
    EXPECT_EQ(f.cbConditionField->itemText(0), QStringLiteral("Kuenstler"));
    EXPECT_EQ(f.cbConditionField2->itemText(0), QStringLiteral("Kuenstler"));
    EXPECT_EQ(f.cbConditionField->itemText(1), QStringLiteral("Genre"));
    EXPECT_EQ(f.cbConditionRule2->itemText(8), QStringLiteral("Mehr als"));
    EXPECT_EQ(f.cbPos->currentText(), QStringLiteral("Einblenden"));
    EXPECT_EQ(f.cbTagsType->itemText(0), QStringLiteral("Alle"));
    // TagType0 changes the list of cbTagsType only; this one keeps "All".
    EXPECT_EQ(f.cbNotTagsType->itemText(0), QStringLiteral("All"));
    f.btOK->click();
    ASSERT_EQ(P->AutoJingles->Count(), 1);
    // OK was clicked with "Einblenden" as the position text, so the fade-in choice must be
    // recognised in the translated wording too.
    EXPECT_EQ(P->AutoJingles->Items(0)->PosSpecial, TAJPosSpecial::psFadeIn);
    TAutoIntroFrm l(P, QString());
    l.show();
    EXPECT_EQ(l.cbRuleCheckOrder->itemText(1), QStringLiteral("Zufall"));
    EXPECT_EQ(l.cbRuleCheckOrder->itemText(0), QStringLiteral("Top to bottom"));
}

// A rule made in the dialog is the one the playout takes for a track it matches, and not
// for a track its second condition or tags exclude.
TEST_F(AutoIntroDialogs, ARuleMadeHereIsTakenByThePlayout)
{
    const QString jingle = Dir.filePath(QStringLiteral("id.wav"));
    ASSERT_TRUE(vctest::WriteWav(jingle, vctest::Rate, 440));
    TAutoIntroRuleFrm f(P);
    f.show();
    f.edName->setText(QStringLiteral("Beatles ID"));
    f.edPath->setText(jingle);
    f.chCondition->setChecked(true);
    f.cbConditionField->setCurrentIndex(0);
    f.cbConditionRule->setCurrentIndex(0);
    // The first condition accepts the artist "The Beatles" and turns down "Abba".
    f.edConditionText->setText(QStringLiteral("The"));
    f.chCondition2->setChecked(true);
    f.cbConditionField2->setCurrentIndex(1);
    // Rule 5 excludes: a track of genre "Christmas" fails this condition and "Rock" passes it.
    // Both conditions must hold, so only The Beatles with Rock gets the jingle.
    f.cbConditionRule2->setCurrentIndex(5);
    f.edConditionText2->setText(QStringLiteral("Christmas"));
    f.cbPos->setEditText(QStringLiteral("5"));
    f.btOK->click();
    ASSERT_EQ(P->AutoJingles->Count(), 1);

    // Declared before pb because the Report callback keeps a reference to it; locals are destroyed
    // in reverse order, so the list outlives the callback.
    QStringList lines;
    vc::TAutoIntroPlayback pb;
    pb.Report = [&lines](const QString &AMsg, int) { lines << AMsg; };
    struct Case
    {
        const char *Artist, *Genre;
        bool Taken;
    } cases[] = {{"The Beatles", "Rock", true}, {"The Beatles", "Christmas", false}, {"Abba", "Rock", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Artist + std::string(" / ") + c.Genre);
        TPlaylistEntry music;
        music.Filename = QStringLiteral("/music/song.mp3");
        music.Artist = QLatin1String(c.Artist);
        music.Genre = QLatin1String(c.Genre);
        music.Duration = 180000;
        // New for each track, so a jingle chosen for the previous one cannot be mistaken for this
        // result.
        TAJParams p;
        vc::GetAutoIntro(p, music, pb);
        // Both parts are needed: an intro must be enabled and its file must be the one named in
        // the rule made above.
        EXPECT_EQ(p.Enabled && p.FN == jingle, c.Taken);
    }
}

// Every input of the three dialogs is named and reached by Tab.
TEST_F(AutoIntroDialogs, InputsAreNamedAndReachedByTab)
{
    Add(QStringLiteral("A"));
    TAutoIntroFrm l(P, QString());
    EXPECT_EQ(settingstest::KeyboardFaults(&l), QStringList());
    TAutoIntroRuleFrm r(P);
    r.show();
    // Switched on first so that the inputs depending on them are enabled; Qt skips disabled
    // widgets when Tab moves the focus, and they would be reported as out of reach.
    for (QCheckBox *c : {r.chCondition, r.chCondition2, r.chTagsFilter, r.chNotTagsFilter, r.chSkipAfterFileTypes})
        c->setChecked(true);
    EXPECT_EQ(settingstest::KeyboardFaults(&r), QStringList());
    // Declared before the filters dialog, which is given its address, so the rule is still there
    // when the dialog is destroyed.
    TAutoJingle aj;
    TAutoIntrofiltersFrm g(&aj);
    EXPECT_EQ(settingstest::KeyboardFaults(&g), QStringList());
}
