/*
 * Turns rule objects into editable forms and back, and offers two pickers, one for a sub-category
 * with its weight and one for lines of a text file. A rule form works on the object its R points
 * to: the first show with R set translates the lists and loads the controls, and OkClick() writes
 * them back and accepts, so Cancel leaves the rule alone. Combo positions are cast to enum values
 * and back, which ties the order of the text lists to the enums. Refilling a list therefore keeps
 * the position, or the typed text where the combo is editable.
 */
#include "listsmith/frm_rules.h"

#include "controls/suaccessible.h"
#include "controls/tagslist.h"
#include "core/datafolder.h"
#include "core/libraryutils.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "listsmith/ls_intervalmenu.h"
#include "listsmith/ls_lang.h"
#include "listsmith/ls_ruletexts.h"
#include "player/playout/ui/dialogbuttons.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Splits at line feeds and drops one empty entry at the end, the one a closing line break leaves:
// Pop and Rock, each ended by a line feed, split into three parts and come out as two. An empty
// text splits into a single empty entry and so gives an empty list. Blank lines elsewhere are
// kept.
QStringList ReadListLines(const QString &AFileName)
{
    QStringList lines = LoadListFile(AFileName).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {

QLabel *MakeLabel(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *l = new QLabel(AText, AParent);
    l->setObjectName(AName);
    return l;
}

// Returns the same pointer with its own type, so a control can be created, named and stored in one
// expression.
template <class T> T *Named(T *AWidget, const QString &AName)
{
    AWidget->setObjectName(AName);
    return AWidget;
}

// Items read from keys APrefix0, APrefix1, ... of ASection, each defaulting to its text.
void SetItemsFrom(QComboBox *ACombo, const TSuMemIniFile &ALang, const QString &ASection, const QString &APrefix,
                  const QStringList &ADefaults)
{
    // clear() drops the current position, so it is saved here and set again once the new texts are
    // in. The number of items follows ADefaults: prefix cm with three defaults reads cm0, cm1 and
    // cm2. The refill makes the combo signal index changes, so a caller whose handler must not run
    // has to block them.
    const int idx = ACombo->currentIndex();
    ACombo->clear();
    for (int i = 0; i < ADefaults.size(); ++i)
        ACombo->addItem(ALang.ReadString(ASection, APrefix + QString::number(i), ADefaults[i]));
    ACombo->setCurrentIndex(idx);
}

// Replaces the items of an editable combo and keeps the typed text.
void SetValueItems(QComboBox *ACombo, const QStringList &AItems)
{
    // Filling an empty combo selects its first item and writes it into the edit field, so the text
    // is taken before clear() and put back last. With Jazz typed and a new list that starts with
    // Blues, the field still reads Jazz, whether or not the list contains it.
    const QString text = ACombo->currentText();
    ACombo->clear();
    ACombo->addItems(AItems);
    ACombo->setCurrentIndex(-1);
    ACombo->setEditText(text);
}

TTagsList *MakeTagsList(const QString &AName, QWidget *AParent)
{
    auto *t = new TTagsList(AParent);
    t->setObjectName(AName);
    t->setMinimumWidth(240);
    return t;
}

// Kept out of MakeTagsList(): the forms call it at their first show, so merely building a form
// does not look up the tags file yet.
void GiveTagsFile(TTagsList *AList) { AList->SetTagsFN(GetTagsListFileName()); }

// The position of a text here is cast to TPriorityRuleCond and back, so the order has to match
// that enum; moving or inserting a text means changing the enum in step. The position also forms
// the translation key, cnd0 for the first.
const QStringList PriorityCondTexts = {QStringLiteral("Playcount"), QStringLiteral("Last played"),
                                       QStringLiteral("Year"),      QStringLiteral("Genre"),
                                       QStringLiteral("Date added"), QStringLiteral("Language")};
// Position 2 has a second use as the fixed word in lbEquals, shown where the condition leaves no
// choice of comparison.
const QStringList PriorityCmpTexts = {QStringLiteral("less than"), QStringLiteral("more than"),
                                      QStringLiteral("equals")};
const QStringList PriorityActionTexts = {QStringLiteral("decrease priority by"),
                                         QStringLiteral("increase priority by")};
const QStringList ConstraintTypeTexts = {QStringLiteral("Tag"),   QStringLiteral("Comment"), QStringLiteral("Language"),
                                         QStringLiteral("Genre"), QStringLiteral("BPM"),     QStringLiteral("Year")};
// Not interchangeable with the priority comparisons: position 0 is "Equals" here and "less than"
// there, and each list goes with an enum of its own.
const QStringList ConstraintCmpTexts = {QStringLiteral("Equals"),      QStringLiteral("Less than"),
                                        QStringLiteral("More than"),   QStringLiteral("Starts with"),
                                        QStringLiteral("Ends with"),   QStringLiteral("Contains")};

} // namespace

// ---- priority rule ---------------------------------------------------------------------------

TPriorityRuleFrm::TPriorityRuleFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("PriorityRuleFrm"));
    setWindowTitle(QStringLiteral("Priority Rule"));
    auto *root = new QVBoxLayout(this);
    auto *kinds = new QHBoxLayout;
    rbConditional = Named(new QRadioButton(QStringLiteral("Conditional rules"), this), QStringLiteral("rbConditional"));
    rbTags = Named(new QRadioButton(QStringLiteral("Rule based on Tags"), this), QStringLiteral("rbTags"));
    kinds->addWidget(rbConditional);
    kinds->addWidget(rbTags);
    kinds->addStretch();
    root->addLayout(kinds);

    // ShowKind() relies on the order in which the pages are added: the conditional page is 0, the
    // tags page is 1.
    Cards = new QStackedWidget(this);
    auto *cond = new QWidget(Cards);
    auto *cl = new QGridLayout(cond);
    cl->addWidget(MakeLabel(QStringLiteral("lbCondition"), QStringLiteral("Condition"), cond), 0, 0);
    cbCond = Named(new QComboBox(cond), QStringLiteral("cbCond"));
    cbCond->addItems(PriorityCondTexts);
    cbCmp = Named(new QComboBox(cond), QStringLiteral("cbCmp"));
    cbCmp->addItems(PriorityCmpTexts);
    // Shares its place in the row with cbCmp; ApplyCondition() shows one of the two and hides the
    // other.
    lbEquals = MakeLabel(QStringLiteral("lbEquals"), PriorityCmpTexts[2], cond);
    cbValue = Named(new QComboBox(cond), QStringLiteral("cbValue"));
    // The drop-down holds suggestions only. OkClick() reads the text and not the position, so a
    // value that is not in the list can be entered.
    cbValue->setEditable(true);
    lbDaysAgo = MakeLabel(QStringLiteral("lbDaysAgo"), QStringLiteral("days ago"), cond);
    auto *condRow = new QHBoxLayout;
    condRow->addWidget(cbCond);
    condRow->addWidget(cbCmp);
    condRow->addWidget(lbEquals);
    condRow->addWidget(cbValue, 1);
    condRow->addWidget(lbDaysAgo);
    cl->addLayout(condRow, 1, 0);
    Cards->addWidget(cond);

    auto *tags = new QWidget(Cards);
    auto *tl = new QGridLayout(tags);
    chHasTags = Named(new QCheckBox(QStringLiteral("Has tags"), tags), QStringLiteral("chHasTags"));
    tlHasTags = MakeTagsList(QStringLiteral("tlHasTags"), tags);
    chDontHaveTags = Named(new QCheckBox(QStringLiteral("Does not have tags"), tags), QStringLiteral("chDontHaveTags"));
    tlDontHaveTags = MakeTagsList(QStringLiteral("tlDontHaveTags"), tags);
    tl->addWidget(chHasTags, 0, 0);
    tl->addWidget(tlHasTags, 0, 1);
    tl->addWidget(chDontHaveTags, 1, 0);
    tl->addWidget(tlDontHaveTags, 1, 1);
    Cards->addWidget(tags);
    root->addWidget(Cards);

    auto *act = new QHBoxLayout;
    auto *lbAction = MakeLabel(QStringLiteral("lbAction"), QStringLiteral("Action"), this);
    cbAction = Named(new QComboBox(this), QStringLiteral("cbAction"));
    cbAction->addItems(PriorityActionTexts);
    lbAction->setBuddy(cbAction);
    edAmount = Named(new QSpinBox(this), QStringLiteral("edAmount"));
    // The amount has no sign; whether it raises or lowers the priority is held in cbAction.
    edAmount->setRange(0, 1000);
    act->addWidget(lbAction);
    act->addWidget(cbAction);
    act->addWidget(edAmount);
    act->addStretch();
    root->addLayout(act);
    vc::AddOkCancelRow(this, root, btOK, btCancel);

    // Connected after the lists are filled, so building the form does not run the handlers.
    // Listening to one radio button is enough, since the two exclude each other and a switch in
    // either direction toggles rbConditional.
    connect(rbConditional, &QRadioButton::toggled, this, [this] { ShowKind(); });
    connect(cbCond, &QComboBox::currentIndexChanged, this, [this] { ApplyCondition(); });
    connect(btOK, &QPushButton::clicked, this, &TPriorityRuleFrm::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPriorityRuleFrm::ShowKind() { Cards->setCurrentIndex(rbTags->isChecked() ? 1 : 0); }

// Fits the row to the chosen condition while SetValueItems() keeps the typed value. Last played
// gives the free comparison, the MIN to PREVIOUS words and "days ago"; Genre gives the genre
// file's lines and the fixed "equals", and hides both cbCmp and "days ago". With no condition
// selected the position is -1, which takes the last branch like a plain number condition.
void TPriorityRuleFrm::ApplyCondition()
{
    const auto c = TPriorityRuleCond(cbCond->currentIndex());
    if (c == TPriorityRuleCond::prGenre)
        SetValueItems(cbValue, ReadListLines(GetGenreListFileName()));
    else if (c == TPriorityRuleCond::prLanguage)
        SetValueItems(cbValue, ReadListLines(GetLanguageListFileName()));
    else
        SetValueItems(cbValue, {QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("AVG"),
                                QStringLiteral("CURRENT"), QStringLiteral("PREVIOUS")});
    const bool fixed = c == TPriorityRuleCond::prGenre || c == TPriorityRuleCond::prLanguage;
    cbCmp->setVisible(!fixed);
    lbEquals->setVisible(fixed);
    lbDaysAgo->setVisible(c == TPriorityRuleCond::prLastplayed || c == TPriorityRuleCond::prDateAdded);
}

void TPriorityRuleFrm::showEvent(QShowEvent *AEvent)
{
    // With R unset nothing is loaded and FShown stays false, so a later show with R set still
    // loads the rule.
    if (!FShown && R) {
        FShown = true;
        const QString langFile = GenLangFileName();
        TranslateComponent(this, langFile, QStringLiteral("PriorityRule"), QStringLiteral("Caption"), false);
        const TSuMemIniFile lang(langFile);
        const QString sec = QStringLiteral("PriorityRule");
        SetItemsFrom(cbCond, lang, sec, QStringLiteral("cnd"), PriorityCondTexts);
        SetItemsFrom(cbAction, lang, sec, QStringLiteral("pr"), PriorityActionTexts);
        SetItemsFrom(cbCmp, lang, sec, QStringLiteral("cm"), PriorityCmpTexts);
        // Taken from the combo after its translation, so the fixed word and the list entry agree.
        lbEquals->setText(cbCmp->itemText(2));
        GiveTagsFile(tlHasTags);
        GiveTagsFile(tlDontHaveTags);
        ApplyDefaultFormFont(this);

        (R->Kind == TPriorityRuleKind::rkTags ? rbTags : rbConditional)->setChecked(true);
        // Needed although the toggled signal is connected: for a tag rule rbConditional was
        // unchecked from the start and does not toggle, so nothing else would bring up the tags
        // page.
        ShowKind();
        {
            // Blocked so that selecting the stored condition does not refill the value list before
            // the value is there. ApplyCondition() is called below instead, once the text it has
            // to keep has been set.
            const QSignalBlocker b(cbCond);
            cbCond->setCurrentIndex(int(R->Cond));
        }
        cbCmp->setCurrentIndex(int(R->CondLE));
        cbValue->setEditText(R->CondVal);
        cbAction->setCurrentIndex(int(R->Actn));
        edAmount->setValue(R->ActnVal);
        ApplyCondition();
        chHasTags->setChecked(R->HasTagsEnabled);
        tlHasTags->SetTagsString(R->HasTagsString);
        chDontHaveTags->setChecked(R->DontHaveTagsEnabled);
        tlDontHaveTags->SetTagsString(R->DontHaveTagsString);
    }
    TFormEx::showEvent(AEvent);
}

void TPriorityRuleFrm::OkClick()
{
    if (!R)
        return;
    // Only a conditional rule needs a value; a tag rule may be saved with this field empty. Blanks
    // alone count as empty, but a value that passes is stored as typed, without trimming.
    if (rbConditional->isChecked() && cbValue->currentText().trimmed().isEmpty()) {
        MyMessageBox(QStringLiteral("Condition is empty."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // A combo with nothing selected reports -1, which max() turns into 0, the first enum value.
    R->Cond = TPriorityRuleCond(std::max(0, cbCond->currentIndex()));
    R->CondLE = TPriorityRuleCmp(std::max(0, cbCmp->currentIndex()));
    R->CondVal = cbValue->currentText();
    R->Actn = TPriorityRuleAction(std::max(0, cbAction->currentIndex()));
    R->ActnVal = edAmount->value();
    // The hidden cbCmp may still hold a comparison made for an earlier condition. Going from Year
    // with "more than" to Genre would otherwise store "more than" while the form shows "equals".
    if (R->Cond == TPriorityRuleCond::prGenre || R->Cond == TPriorityRuleCond::prLanguage)
        R->CondLE = TPriorityRuleCmp::rcEquals;
    R->Kind = rbTags->isChecked() ? TPriorityRuleKind::rkTags : TPriorityRuleKind::rkConditional;
    // Both cards are kept, so a rule keeps its hidden half.
    R->HasTagsEnabled = chHasTags->isChecked();
    R->HasTagsString = tlHasTags->TagsString();
    R->DontHaveTagsEnabled = chDontHaveTags->isChecked();
    R->DontHaveTagsString = tlDontHaveTags->TagsString();
    accept();
}

// ---- tag rule ----------------------------------------------------------------------------

TTagRuleFrm::TTagRuleFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("TagRuleFrm"));
    setWindowTitle(QStringLiteral("Tag rule"));
    auto *root = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    cbKind = Named(new QComboBox(this), QStringLiteral("cbKind"));
    // The positions 0 and 1 are stored as TTagRuleKind, so the order of the two texts has to
    // follow that enum.
    cbKind->addItems({QStringLiteral("Include"), QStringLiteral("Exclude")});
    lbAnyOf = MakeLabel(QStringLiteral("lbAnyOf"), QStringLiteral("any of"), this);
    tlTags = MakeTagsList(QStringLiteral("tlTags"), this);
    tlTags->SetReplaceOnSelect(true);
    tlTags->SetHideDelButton(true);
    tlTags->SetAddButtonCaption(QStringLiteral("..."));
    row->addWidget(cbKind);
    row->addWidget(lbAnyOf);
    row->addWidget(tlTags, 1);
    root->addLayout(row);
    vc::AddOkCancelRow(this, root, btOK, btCancel);
    connect(btOK, &QPushButton::clicked, this, &TTagRuleFrm::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TTagRuleFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown && R) {
        FShown = true;
        TranslateComponent(this, GenLangFileName(), QStringLiteral("TagRule"), QStringLiteral("Caption"), false);
        GiveTagsFile(tlTags);
        ApplyDefaultFormFont(this);
        cbKind->setCurrentIndex(int(R->Kind));
        // The tags Rock and Slow go in as one string with a tab between them; OkClick() reads them
        // back as a list, with no splitting of its own.
        tlTags->SetTagsString(R->Tags.join(u'\t'));
    }
    TFormEx::showEvent(AEvent);
}

void TTagRuleFrm::OkClick()
{
    if (!R)
        return;
    // With nothing selected the rule keeps its present kind, unlike the priority rule, where a
    // missing choice becomes the first entry.
    if (cbKind->currentIndex() >= 0)
        R->Kind = TTagRuleKind(cbKind->currentIndex());
    R->Tags = tlTags->Tags();
    accept();
}

// ---- separation rule ------------------------------------------------------------------------

TSeparationRuleFrm::TSeparationRuleFrm(TIntervalMenu *AIntervalMenu, QWidget *AParent)
    : TFormEx(AParent), FIntervalMenu(AIntervalMenu)
{
    setObjectName(QStringLiteral("SeparationRuleFrm"));
    setWindowTitle(QStringLiteral("Separation rule"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *lbField = MakeLabel(QStringLiteral("lbDoNotRepeat"), QStringLiteral("Do not repeat"), this);
    cbField = Named(new QComboBox(this), QStringLiteral("cbField"));
    lbField->setBuddy(cbField);
    grid->addWidget(lbField, 0, 0);
    grid->addWidget(cbField, 0, 1);
    auto *lbPeriod = MakeLabel(QStringLiteral("lbPeriod"), QStringLiteral("Period"), this);
    edPeriod = Named(new QSpinBox(this), QStringLiteral("edPeriod"));
    // This range also limits what can be saved: the spin box clamps on loading, so a stored period
    // of 20000 shows as 10800, and OK writes back the number shown.
    edPeriod->setRange(0, 10800);
    lbPeriod->setBuddy(edPeriod);
    lbMin = MakeLabel(QStringLiteral("lbMin"), QStringLiteral("min"), this);
    btInterval = Named(new QToolButton(this), QStringLiteral("btInterval"));
    btInterval->setText(QStringLiteral("..."));
    // The interval menu is optional; without one the button is hidden and the period is entered in
    // the spin box alone.
    btInterval->setVisible(AIntervalMenu != nullptr);
    lbMinutes = MakeLabel(QStringLiteral("lbMinutes"), QString(), this);
    auto *periodRow = new QHBoxLayout;
    periodRow->addWidget(edPeriod);
    periodRow->addWidget(btInterval);
    periodRow->addWidget(lbMin);
    periodRow->addWidget(lbMinutes);
    periodRow->addStretch();
    grid->addWidget(lbPeriod, 1, 0);
    grid->addLayout(periodRow, 1, 1);
    tlTags = MakeTagsList(QStringLiteral("tlTags"), this);
    grid->addWidget(tlTags, 2, 1);
    root->addLayout(grid);
    vc::AddOkCancelRow(this, root, btOK, btCancel);

    connect(edPeriod, &QSpinBox::valueChanged, this, [this] { ShowUpDownMinutes(edPeriod, lbMinutes); });
    connect(cbField, &QComboBox::currentIndexChanged, this, [this] { FieldChanged(); });
    // The menu gets the spin box as its target and a callback that brings the minutes label up to
    // date.
    connect(btInterval, &QToolButton::clicked, this, [this] {
        if (FIntervalMenu)
            FIntervalMenu->PopupFor(edPeriod, [this] { ShowUpDownMinutes(edPeriod, lbMinutes); }, btInterval);
    });
    connect(btOK, &QPushButton::clicked, this, &TSeparationRuleFrm::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Position 4 is the one field that goes with a tags list. Hiding the list does not empty it, and
// OkClick() saves its text for every field, so the tags survive a switch to another field and
// back.
void TSeparationRuleFrm::FieldChanged() { tlTags->setVisible(cbField->currentIndex() == 4); }

void TSeparationRuleFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown && R) {
        FShown = true;
        TranslateComponent(this, GenLangFileName(), QStringLiteral("SeparationRule"), QStringLiteral("Caption"),
                           false);
        GiveTagsFile(tlTags);
        ApplyDefaultFormFont(this);
        // The position in this list is the number kept in Field. The names have to be in before
        // the range test below, which relies on count().
        cbField->addItems(GetSeparationFieldNames());
        edPeriod->setValue(R->Period);
        // A field outside the list (a hand-edited file) shows no choice and stays as it is.
        cbField->setCurrentIndex(R->Field >= 0 && R->Field < cbField->count() ? R->Field : -1);
        // setCurrentIndex() is silent when the position stays the same, so the visibility of the
        // tags list is set outright here.
        FieldChanged();
        tlTags->SetTagsString(R->TagsString);
        // A stored period of 0 equals the spin box's starting value and raises no valueChanged, so
        // the label is filled by a direct call.
        ShowUpDownMinutes(edPeriod, lbMinutes);
    }
    TFormEx::showEvent(AEvent);
}

void TSeparationRuleFrm::OkClick()
{
    if (!R)
        return;
    R->Period = edPeriod->value();
    // When no choice is shown the position is -1: Field keeps its old number, while the period and
    // the tags are still saved.
    if (cbField->currentIndex() >= 0)
        R->Field = cbField->currentIndex();
    R->TagsString = tlTags->TagsString();
    accept();
}

// ---- constraint --------------------------------------------------------------------------

TConstraintRuleFrm::TConstraintRuleFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("ConstraintRuleFrm"));
    setWindowTitle(QStringLiteral("Constraint"));
    auto *root = new QVBoxLayout(this);
    lbAfter = MakeLabel(QStringLiteral("lbAfter"), QStringLiteral("After"), this);
    root->addWidget(lbAfter);
    MakeSide(Prv, QStringLiteral("Prv"), root);
    lbDoNotSelect = MakeLabel(QStringLiteral("lbDoNotSelect"), QStringLiteral("Do not select"), this);
    root->addWidget(lbDoNotSelect);
    MakeSide(Cur, QStringLiteral("Cur"), root);
    vc::AddOkCancelRow(this, root, btOK, btCancel);
    connect(btOK, &QPushButton::clicked, this, &TConstraintRuleFrm::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds one half of the constraint. Both halves run through the same code and differ in the
// suffix of their object names, as in cbTypePrv and cbTypeCur.
void TConstraintRuleFrm::MakeSide(TSide &ASide, const QString &AName, QVBoxLayout *ALayout)
{
    auto *row = new QHBoxLayout;
    ASide.cbType = Named(new QComboBox(this), QStringLiteral("cbType") + AName);
    ASide.cbType->addItems(ConstraintTypeTexts);
    ASide.Cards = new QStackedWidget(this);
    auto *tagCard = new QWidget(ASide.Cards);
    auto *tl = new QHBoxLayout(tagCard);
    tl->setContentsMargins(0, 0, 0, 0);
    ASide.lbAnyOf = MakeLabel(QStringLiteral("lbAnyOf") + AName, QStringLiteral("any of"), tagCard);
    ASide.tlTags = MakeTagsList(QStringLiteral("tlTags") + AName, tagCard);
    ASide.tlTags->SetReplaceOnSelect(true);
    tl->addWidget(ASide.lbAnyOf);
    tl->addWidget(ASide.tlTags, 1);
    auto *valueCard = new QWidget(ASide.Cards);
    auto *vl = new QHBoxLayout(valueCard);
    vl->setContentsMargins(0, 0, 0, 0);
    ASide.cbCmp = Named(new QComboBox(valueCard), QStringLiteral("cbCmp") + AName);
    ASide.cbCmp->addItems(ConstraintCmpTexts);
    ASide.cbValue = Named(new QComboBox(valueCard), QStringLiteral("cbValue") + AName);
    ASide.cbValue->setEditable(true);
    vl->addWidget(ASide.cbCmp);
    vl->addWidget(ASide.cbValue, 1);
    // TypeChanged() relies on this order: page 0 holds the tags, page 1 the comparison and value.
    ASide.Cards->addWidget(tagCard);
    ASide.Cards->addWidget(valueCard);
    row->addWidget(ASide.cbType);
    row->addWidget(ASide.Cards, 1);
    ALayout->addLayout(row);
    // The handler keeps the address of the side and not a copy, so ASide must live as long as the
    // form, as the members Prv and Cur do. Connecting last matters too: filling cbType signals
    // position 0 at a point where the controls TypeChanged() works on do not exist yet.
    TSide *side = &ASide;
    connect(ASide.cbType, &QComboBox::currentIndexChanged, this, [this, side] { TypeChanged(*side); });
}

// Tag brings up page 0, and the five other types share page 1. Of those only Language and Genre
// get a drop-down list; for Comment, BPM and Year it is emptied, while the typed text stays in the
// field.
void TConstraintRuleFrm::TypeChanged(TSide &ASide)
{
    const auto t = TConstraintRuleType(ASide.cbType->currentIndex());
    ASide.Cards->setCurrentIndex(t == TConstraintRuleType::crTag ? 0 : 1);
    if (t == TConstraintRuleType::crLanguage)
        SetValueItems(ASide.cbValue, ReadListLines(GetLanguageListFileName()));
    else if (t == TConstraintRuleType::crGenre)
        SetValueItems(ASide.cbValue, ReadListLines(GetGenreListFileName()));
    else
        SetValueItems(ASide.cbValue, {});
}

// The order counts: the type is set silently, then the value text, and only then does
// TypeChanged() fill the list around that text. The direct call also covers a stored type that is
// already selected, for which the combo would not signal.
void TConstraintRuleFrm::LoadSide(TSide &ASide, const TConstraintRuleSet &ASet)
{
    {
        const QSignalBlocker b(ASide.cbType);
        ASide.cbType->setCurrentIndex(int(ASet.Field));
    }
    ASide.cbCmp->setCurrentIndex(int(ASet.Cmp));
    ASide.cbValue->setEditText(ASet.GetValue());
    TypeChanged(ASide);
    ASide.tlTags->SetTagsString(ASet.GetTags());
}

// Saves the value and the tags whichever page is showing, so a side switched from Tag to Genre
// keeps its tags for a switch back. A missing selection is stored as the first entry.
void TConstraintRuleFrm::StoreSide(const TSide &ASide, TConstraintRuleSet &ASet) const
{
    ASet.Field = TConstraintRuleType(std::max(0, ASide.cbType->currentIndex()));
    ASet.Cmp = TConstraintRuleCmp(std::max(0, ASide.cbCmp->currentIndex()));
    ASet.SetValue(ASide.cbValue->currentText());
    ASet.SetTags(ASide.tlTags->TagsString());
}

void TConstraintRuleFrm::showEvent(QShowEvent *AEvent)
{
    // A rule handed in must come with both its Prv and its Cur set, since loading and saving
    // dereference the two.
    if (!FShown && R) {
        FShown = true;
        const QString langFile = GenLangFileName();
        const QString sec = QStringLiteral("ConstraintRule");
        TranslateComponent(this, langFile, sec, QStringLiteral("Caption"), false);
        // The two labels have different object names; copying the translated text lets one wording
        // serve both.
        Cur.lbAnyOf->setText(Prv.lbAnyOf->text());
        GiveTagsFile(Prv.tlTags);
        GiveTagsFile(Cur.tlTags);
        const TSuMemIniFile lang(langFile);
        for (TSide *s : {&Prv, &Cur}) {
            // Refilling cbType moves its position away and back. Blocking the signals holds off
            // TypeChanged(), and with it the reading of the list files, until LoadSide() calls it.
            const QSignalBlocker b(s->cbType);
            SetItemsFrom(s->cbType, lang, sec, QStringLiteral("t"), ConstraintTypeTexts);
            SetItemsFrom(s->cbCmp, lang, sec, QStringLiteral("c"), ConstraintCmpTexts);
        }
        ApplyDefaultFormFont(this);
        LoadSide(Prv, *R->Prv);
        LoadSide(Cur, *R->Cur);
    }
    TFormEx::showEvent(AEvent);
}

void TConstraintRuleFrm::OkClick()
{
    if (!R)
        return;
    StoreSide(Prv, *R->Prv);
    StoreSide(Cur, *R->Cur);
    accept();
}

// ---- sub-category picker --------------------------------------------------------------------

TPartCatSelectFrm::TPartCatSelectFrm(const TGenSettings *APreset, const TGenSettings *AGlobal, QWidget *AParent)
    : TFormEx(AParent), FPreset(APreset), FGlobal(AGlobal)
{
    setObjectName(QStringLiteral("PartCatSelectFrm"));
    setWindowTitle(QStringLiteral("Category"));
    auto *root = new QVBoxLayout(this);
    lvCats = Named(new QTreeWidget(this), QStringLiteral("lvCats"));
    lvCats->setColumnCount(1);
    lvCats->setHeaderHidden(true);
    lvCats->setRootIsDecorated(false);
    lvCats->setAccessibleName(QStringLiteral("Category"));
    root->addWidget(lvCats);
    auto *row = new QHBoxLayout;
    auto *lbWeight = MakeLabel(QStringLiteral("lbWeight"), QStringLiteral("Weight"), this);
    nbWeight = Named(new TSuNumberBox(this), QStringLiteral("nbWeight"));
    nbWeight->SetMinValue(1);
    nbWeight->SetMaxValue(100);
    lbWeight->setBuddy(nbWeight);
    row->addWidget(lbWeight);
    row->addWidget(nbWeight);
    row->addStretch();
    root->addLayout(row);
    vc::AddOkCancelRow(this, root, btOK, btCancel);
    // The double click has already selected the row, so OkClick() finds it just as if OK had been
    // pressed.
    connect(lvCats, &QTreeWidget::itemDoubleClicked, this, [this] { OkClick(); });
    connect(btOK, &QPushButton::clicked, this, &TPartCatSelectFrm::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPartCatSelectFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        FShown = true;
        ApplyFormSettings(this);
        lvCats->clear();
        FCatIdList.clear();
        // Categories of categories are never offered: a category may only draw on tracks.
        for (const TGenSettings *g : {FPreset, FGlobal}) {
            // Either settings object may be null; its categories are then simply not offered.
            if (!g)
                continue;
            for (int i = 0; i < g->GetCategories()->Count(); ++i) {
                const TCategory *c = g->GetCategories()->Items(i);
                if (c->SrcType != 0)
                    continue;
                // Row and id are added as a pair, after the skip above, so row n of the tree
                // belongs to entry n of FCatIdList. With three preset categories, one of them
                // skipped, the global ones start at row 2. Sorting the tree would break this link.
                new QTreeWidgetItem(lvCats, {c->Name});
                FCatIdList << c->CategoryID;
            }
        }
        // An id found in both settings selects its first row, the preset's. An unknown or new id
        // selects nothing, so OK asks for a choice first.
        const int row = FCatIdList.indexOf(FCatId);
        if (row >= 0)
            lvCats->setCurrentItem(lvCats->topLevelItem(row));
        else
            lvCats->clearSelection();
        nbWeight->SetValueInt(FWeight);
    }
    TFormEx::showEvent(AEvent);
}

void TPartCatSelectFrm::OkClick()
{
    const QList<QTreeWidgetItem *> sel = lvCats->selectedItems();
    if (sel.isEmpty()) {
        MyMessageBox(QStringLiteral("No category selected."), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
        return;
    }
    // The row number leads back to the id through the parallel list; value() gives an empty id,
    // not a failure, for a row outside it.
    FCatId = FCatIdList.value(lvCats->indexOfTopLevelItem(sel.first()));
    FWeight = nbWeight->ValueInt();
    accept();
}

// ACatId and AWeight carry the starting choice in and the result out. They go into the form before
// exec() because its first show reads them, and they are copied back only after OK, so a cancelled
// pick returns false and leaves both unchanged.
bool SelectPartCategory(QString &ACatId, int &AWeight, QWidget *AOwner, const TGenSettings *APreset,
                        const TGenSettings *AGlobal)
{
    TPartCatSelectFrm f(APreset, AGlobal, AOwner);
    f.FCatId = ACatId;
    f.FWeight = AWeight;
    if (f.exec() != QDialog::Accepted)
        return false;
    ACatId = f.FCatId;
    AWeight = f.FWeight;
    return true;
}

// ---- value list picker -----------------------------------------------------------------------

TGenreListFrm::TGenreListFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("GenreListFrm"));
    auto *root = new QVBoxLayout(this);
    lbItems = Named(new QListWidget(this), QStringLiteral("lbItems"));
    lbItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    root->addWidget(lbItems);
    vc::AddOkCancelRow(this, root, btOK, btCancel);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Has to run before the first show, which is when the file named by FN is read.
void TGenreListFrm::Init(const QString &AFN, const QString &ACaption)
{
    FN = AFN;
    setWindowTitle(ACaption);
    lbItems->setAccessibleName(ACaption);
    TranslateComponent(this, GenLangFileName(), QStringLiteral("ReportForm"), QStringLiteral("Caption"), false);
    // Set a second time so that ACaption stands even if the translation has put another title on
    // the form.
    setWindowTitle(ACaption);
}

void TGenreListFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        FShown = true;
        ApplyDefaultFormFont(this);
        // Without a file name the list is left as it is, with whatever items the caller has put
        // into lbItems.
        if (!FN.isEmpty()) {
            lbItems->clear();
            lbItems->addItems(ReadListLines(FN));
        }
    }
    TFormEx::showEvent(AEvent);
}

QStringList TGenreListFrm::SelectedLines() const
{
    QStringList out;
    for (int i = 0; i < lbItems->count(); ++i)
        if (lbItems->item(i)->isSelected())
            out << lbItems->item(i)->text();
    return out;
}
