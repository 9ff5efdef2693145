/*
 * Three modal forms edit a profile's automatic intro rules: the rule list, one rule, and the
 * duration filters of a rule. The list form works on the profile's live TAutoJingles, refills its
 * rows after a change so that row and rule index stay equal, and stores its own two settings once
 * when it closes. The rule form loads a rule on first show and writes it back only when OK passes
 * its checks. The filters form is given a scratch rule held by the rule form, so cancelling the
 * rule also drops the filter changes.
 */
#include "player/settings/frm_autointro.h"

#include "player/settings/settings_dialog.h"

#include "controls/suaccessible.h"
#include "controls/tagslist.h"
#include "core/carts.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "playback/m3u.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace vc {

// Reads the text in the user's locale first and in the C locale second, then rounds the seconds to
// whole milliseconds: under a comma locale "2,5" passes the first try and "2.5" the second, both
// giving 2500. Text that neither accepts, empty text included, gives 0, the same as a typed 0.
int AutoIntroPositionMs(const QString &AText)
{
    const QString t = AText.trimmed();
    // A position in seconds has no thousands: "2.5" under a comma locale is 2.5 s, not 25.
    QLocale local;
    local.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = local.toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    return ok ? int(std::lround(v * 1000.0)) : 0;
}

// Drops the commas and keeps everything else, so "Jazz, slow" is stored as "Jazz slow"; a name
// made of commas alone becomes empty.
QString AutoIntroRuleName(const QString &AText)
{
    QString r = AText;
    return r.remove(u',');
}

} // namespace vc

namespace {

const QString HelpTopic = QStringLiteral("::/auto-intro.htm");

// AHint serves as tooltip and as accessible name, so a button whose caption is only a sign, such
// as "+" or an arrow, still has a word for screen readers.
QPushButton *Button(QWidget *AParent, const char *AName, const QString &ACaption, const QString &AHint)
{
    QPushButton *b = vc::NamedButton(AParent, AName, ACaption);
    b->setToolTip(AHint);
    b->setAccessibleName(AHint);
    return b;
}

QCheckBox *Check(QWidget *AParent, const char *AName, const QString &ACaption)
{
    auto *c = new QCheckBox(ACaption, AParent);
    c->setObjectName(QLatin1String(AName));
    return c;
}

QComboBox *Combo(QWidget *AParent, const char *AName, const QStringList &AItems, const QString &ASpoken)
{
    auto *c = new QComboBox(AParent);
    c->setObjectName(QLatin1String(AName));
    c->addItems(AItems);
    c->setAccessibleName(ASpoken);
    return c;
}

// ASpoken names the box for screen readers, since the visible label is a separate widget.
TSuNumberBox *IntBox(QWidget *AParent, const char *AName, int AMin, int AMax, const QString &ASpoken)
{
    auto *b = new TSuNumberBox(AParent);
    b->setObjectName(QLatin1String(AName));
    b->SetMode(TNumberBoxMode::nbmInteger);
    b->SetMinValue(AMin);
    b->SetMaxValue(AMax);
    b->setAccessibleName(ASpoken);
    return b;
}

// Translates a list's items from the keys APrefix + index of ASection; a missing key keeps
// the item's own text.
void TranslateItems(const TSuMemIniFile &AIni, const QString &ASection, QComboBox *ACombo, const QString &APrefix)
{
    // The key is built from the index: with the prefix "CF" the third item is read from "CF2".
    // Reordering a list's items therefore needs the keys in the language files renumbered too.
    for (int i = 0; i < ACombo->count(); ++i)
        ACombo->setItemText(i, AIni.ReadString(ASection, APrefix + QString::number(i), ACombo->itemText(i)));
}

// Copies by position and stops at the shorter list, so no item is added and none is read past the
// end.
void CopyItems(const QComboBox *AFrom, QComboBox *ATo)
{
    for (int i = 0; i < std::min(AFrom->count(), ATo->count()); ++i)
        ATo->setItemText(i, AFrom->itemText(i));
}

// The position of a name is its value as TAJConditionField: the rule form casts the combo index to
// the enum and back, with indexes 0 to 10. It is also the number in the translation key, so a new
// field belongs at the end, together with a higher clamp limit in Button1Click.
const QStringList FieldNames = {QStringLiteral("Artist"),     QStringLiteral("Genre"),     QStringLiteral("Comment"),
                                QStringLiteral("File name"),  QStringLiteral("Year"),      QStringLiteral("BPM"),
                                QStringLiteral("Rating"),     QStringLiteral("Duration"),  QStringLiteral("Date added"),
                                QStringLiteral("Intro (sec)"), QStringLiteral("File path")};
// Positions stand for TAJConditionRule in the same way, 0 to 8. "In range", at index 6, is the one
// Button1Click compares with crRange before it asks for two bounds.
const QStringList RuleNames = {QStringLiteral("Starts with"), QStringLiteral("Ends with"), QStringLiteral("Contains"),
                               QStringLiteral("Not contains"), QStringLiteral("Equals"),   QStringLiteral("Not equals"),
                               QStringLiteral("In range"),     QStringLiteral("Less than"), QStringLiteral("More than")};
// Stored in the rule as the plain index: 0 for "All", 1 for "Any".
const QStringList TagTypes = {QStringLiteral("All"), QStringLiteral("Any")};

} // namespace

// ---- the rule list ------------------------------------------------------------------------

TAutoIntroFrm::TAutoIntroFrm(TProfile *AProfile, const QString &AProfileFile, QWidget *AParent)
    : TFormEx(AParent), FProfile(AProfile), FProfileFile(AProfileFile)
{
    setObjectName(QStringLiteral("AutoIntroFrm"));
    setWindowTitle(QStringLiteral("Auto Intro"));
    auto *root = new QVBoxLayout(this);
    chAutoIntroRules = Check(this, "chAutoIntroRules", QStringLiteral("Enable auto intro"));
    root->addWidget(chAutoIntroRules);
    auto *middle = new QHBoxLayout;
    lvRules = new QListWidget(this);
    lvRules->setObjectName(QStringLiteral("lvRules"));
    lvRules->setAccessibleName(QStringLiteral("Rules"));
    lvRules->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The callback gets only the target row; the row being moved is taken to be the current one at
    // that moment. MoveRule changes the rules and rebuilds the rows from them, so the widget's own
    // rows are not moved here.
    new vc::TReorderFilter(lvRules, [this](int ATarget) { MoveRule(lvRules->currentRow(), ATarget); });
    middle->addWidget(lvRules, 1);
    auto *side = new QVBoxLayout;
    btAdd = Button(this, "btAdd", QStringLiteral("+"), QStringLiteral("Add"));
    btDelete = Button(this, "btDelete", QStringLiteral("-"), QStringLiteral("Delete"));
    btEdit = Button(this, "btEdit", QStringLiteral("Edit..."), QStringLiteral("Edit"));
    btUp = Button(this, "btUp", QStringLiteral("\u2191"), QStringLiteral("Up"));
    btDown = Button(this, "btDown", QStringLiteral("\u2193"), QStringLiteral("Down"));
    btDuplicate = Button(this, "btDuplicate", QStringLiteral("Duplicate"), QStringLiteral("Duplicate"));
    for (QPushButton *b : {btAdd, btDelete, btEdit, btUp, btDown, btDuplicate})
        side->addWidget(b);
    side->addStretch(1);
    middle->addLayout(side);
    root->addLayout(middle, 1);
    auto *bottom = new QHBoxLayout;
    auto *orderLabel = vc::NamedLabel(this, "lbRuleCheckOrder", QStringLiteral("Check rules:"));
    cbRuleCheckOrder = Combo(this, "cbRuleCheckOrder", {QStringLiteral("Top to bottom"), QStringLiteral("Random")},
                             QStringLiteral("Check rules"));
    orderLabel->setBuddy(cbRuleCheckOrder);
    btHelp = Button(this, "btHelp", QStringLiteral("?"), QStringLiteral("Help"));
    btOK = vc::NamedButton(this, "btOK", QStringLiteral("OK"));
    btOK->setDefault(true);
    bottom->addWidget(orderLabel);
    bottom->addWidget(cbRuleCheckOrder);
    bottom->addStretch(1);
    bottom->addWidget(btHelp);
    bottom->addWidget(btOK);
    root->addLayout(bottom);
    resize(DPISize(420), DPISize(360));

    // itemChanged comes for other changes to an item too, not just for a click on its box, so
    // FUpdating filters out those that FillList causes. The row is checked against the rule count
    // before it is used as an index.
    connect(lvRules, &QListWidget::itemChanged, this, [this](QListWidgetItem *AItem) {
        TAutoJingles *rules = Rules();
        const int row = lvRules->row(AItem);
        if (FUpdating || !rules || row < 0 || row >= rules->Count())
            return;
        rules->Items(row)->Enabled = AItem->checkState() == Qt::Checked;
    });
    connect(lvRules, &QListWidget::itemDoubleClicked, this, &TAutoIntroFrm::btEditClick);
    connect(btAdd, &QPushButton::clicked, this, &TAutoIntroFrm::btAddClick);
    connect(btEdit, &QPushButton::clicked, this, &TAutoIntroFrm::btEditClick);
    connect(btDuplicate, &QPushButton::clicked, this, &TAutoIntroFrm::btDuplicateClick);
    connect(btDelete, &QPushButton::clicked, this, &TAutoIntroFrm::btDeleteClick);
    connect(btUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(btHelp, &QPushButton::clicked, this, [] { ShowHelpFile(GetHelpFileName() + HelpTopic); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Null without a profile. The callers test for this, so the form can open without one and then
// shows no rules.
TAutoJingles *TAutoIntroFrm::Rules() const
{
    return FProfile ? FProfile->AutoJingles : nullptr;
}

void TAutoIntroFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // Loading happens at the first show only; a later show event would put the profile's values
    // over choices made in the check box and the order list but not yet stored.
    if (FShown)
        return;
    FShown = true;
    const QString section = QStringLiteral("AutoIntro.Captions");
    TranslateForm(this, section, false);
    const TSuMemIniFile ini(GetLangFileName());
    TranslateItems(ini, section, cbRuleCheckOrder, QStringLiteral("c"));
    ApplyFormSettings(this);
    FillList();
    if (FProfile) {
        chAutoIntroRules->setChecked(FProfile->AutoJinglesEnabled);
        // A stored order outside the list is pulled to its nearest end: with two items, 7 becomes
        // 1 and -1 becomes 0.
        cbRuleCheckOrder->setCurrentIndex(std::clamp(FProfile->AutoJingleCheckOrder, 0, cbRuleCheckOrder->count() - 1));
    }
}

void TAutoIntroFrm::FillList()
{
    // An item created in the widget emits itemChanged as soon as its flags are set, while its box
    // still counts as unchecked. Without FUpdating the handler would then switch the rule off in
    // the profile before its Enabled value is read for the check state.
    FUpdating = true;
    lvRules->clear();
    if (TAutoJingles *rules = Rules())
        for (int i = 0; i < rules->Count(); ++i) {
            auto *item = new QListWidgetItem(rules->Items(i)->Name, lvRules);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
            item->setCheckState(rules->Items(i)->Enabled ? Qt::Checked : Qt::Unchecked);
        }
    FUpdating = false;
}

void TAutoIntroFrm::SelectRow(int ARow)
{
    // item() gives null for a row outside the list, so a caller may pass -1, as happens after the
    // last remaining rule is deleted.
    if (QListWidgetItem *item = lvRules->item(ARow)) {
        lvRules->setCurrentItem(item);
        lvRules->scrollToItem(item);
    }
}

void TAutoIntroFrm::btAddClick()
{
    // The index -1 asks for a new rule. The list is refilled even after a cancel, which simply
    // shows the same rows again.
    EditAutoIntroRule(this, FProfile, -1);
    FillList();
}

void TAutoIntroFrm::btEditClick()
{
    const int row = lvRules->currentRow();
    // A row can stay current after its selection is gone, so both are tested and Edit does not
    // open a row that is not highlighted.
    if (row < 0 || !lvRules->currentItem() || !lvRules->currentItem()->isSelected())
        return;
    EditAutoIntroRule(this, FProfile, row);
    FillList();
    // FillList clears the widget and with it the current row, so the row number taken before the
    // edit is used to select the rule again.
    SelectRow(row);
}

void TAutoIntroFrm::btDuplicateClick()
{
    TAutoJingles *rules = Rules();
    const int row = lvRules->currentRow();
    if (!rules || row < 0 || row >= rules->Count())
        return;
    // The copy is appended, so row still points at the source after Add(), and the last row is the
    // one to select.
    TAutoJingle *copy = rules->Add();
    copy->Assign(rules->Items(row));
    FillList();
    SelectRow(rules->Count() - 1);
}

void TAutoIntroFrm::btDeleteClick()
{
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Clear"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    TAutoJingles *rules = Rules();
    const int row = lvRules->currentRow();
    if (!rules || row < 0 || row >= rules->Count())
        return;
    rules->Delete(row);
    FillList();
    // The rule after the deleted one moves up into its row and is selected. Deleting the last of
    // three (row 2, two left) selects row 1; deleting the only rule gives -1, which selects
    // nothing.
    SelectRow(std::min(row, rules->Count() - 1));
}

void TAutoIntroFrm::MoveSelected(int ADelta)
{
    const int row = lvRules->currentRow();
    TAutoJingles *rules = Rules();
    // A step past either end does nothing: row 0 with -1 and the last row with 1 both return here.
    if (!rules || row < 0 || row + ADelta < 0 || row + ADelta >= rules->Count())
        return;
    MoveRule(row, row + ADelta);
}

// Shared by the arrow buttons and by dragging. ATo is the index the rule has after the move, so
// the same number selects it afterwards; a target outside the list is ignored.
void TAutoIntroFrm::MoveRule(int AFrom, int ATo)
{
    TAutoJingles *rules = Rules();
    if (!rules || AFrom < 0 || AFrom >= rules->Count() || ATo < 0 || ATo >= rules->Count())
        return;
    rules->Items(AFrom)->SetIndex(ATo);
    FillList();
    SelectRow(ATo);
}

// accept(), reject() and closing the window all end in done(), so the two settings are kept
// whichever way the form is left. FStored makes a second call write nothing. Changes to the rules
// themselves are already in the profile by then, and Save() writes them to the file along with the
// settings; with an empty file name everything stays in memory.
void TAutoIntroFrm::done(int AResult)
{
    if (!FStored && FProfile) {
        FStored = true;
        FProfile->AutoJinglesEnabled = chAutoIntroRules->isChecked();
        FProfile->AutoJingleCheckOrder = cbRuleCheckOrder->currentIndex();
        if (!FProfileFile.isEmpty())
            FProfile->Save(FProfileFile, true);
    }
    TFormEx::done(AResult);
}

// ---- one rule -------------------------------------------------------------------------------

TAutoIntroRuleFrm::TAutoIntroRuleFrm(TProfile *AProfile, QWidget *AParent) : TFormEx(AParent), FProfile(AProfile)
{
    setObjectName(QStringLiteral("AutoIntroRuleFrm"));
    setWindowTitle(QStringLiteral("Rule"));
    // A collection with a single scratch rule at index 0, owned by the form. The filters form
    // writes into it, and its values reach the real rule only in Button1Click.
    FTmp = new TAutoJingles(this);
    FTmp->Add();
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edName = vc::SettingsRow(form, "edName", QStringLiteral("Name:"), new QLineEdit(this));
    edPath = new QLineEdit(this);
    btPath = vc::NamedButton(this, "btPath", QStringLiteral("..."));
    btPath->setAccessibleName(QStringLiteral("Select source"));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(btPath);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setAccessibleName(QStringLiteral("Source"));
    auto *pathLabel = vc::NamedLabel(this, "lbPath", QStringLiteral("Source:"));
    pathLabel->setBuddy(edPath);
    form->addRow(pathLabel, pathRow);
    uProbability = IntBox(this, "uProbability", 0, 100, QStringLiteral("Probability"));
    uProbability->setSuffix(QStringLiteral(" %"));
    form->addRow(vc::NamedLabel(this, "lbProbability", QStringLiteral("Probability:")), uProbability);
    // The upper limit of 0 given here is replaced at once by setMaximum(), which lets the cooldown
    // go up to the largest int.
    nbCooldown = IntBox(this, "nbCooldown", 0, 0, QStringLiteral("Cooldown"));
    nbCooldown->setMaximum(std::numeric_limits<int>::max());
    nbCooldown->setSuffix(QStringLiteral(" sec"));
    form->addRow(vc::NamedLabel(this, "lbCooldown", QStringLiteral("Cooldown:")), nbCooldown);
    root->addLayout(form);

    auto *cond = new QGridLayout;
    chCondition = Check(this, "chCondition", QStringLiteral("Condition"));
    cbConditionField = Combo(this, "cbConditionField", FieldNames, QStringLiteral("Condition field"));
    cbConditionRule = Combo(this, "cbConditionRule", RuleNames, QStringLiteral("Condition rule"));
    edConditionText = new QLineEdit(this);
    edConditionText->setObjectName(QStringLiteral("edConditionText"));
    edConditionText->setAccessibleName(QStringLiteral("Condition value"));
    chCondition2 = Check(this, "chCondition2", QStringLiteral("Condition"));
    cbConditionField2 = Combo(this, "cbConditionField2", FieldNames, QStringLiteral("Second condition field"));
    cbConditionRule2 = Combo(this, "cbConditionRule2", RuleNames, QStringLiteral("Second condition rule"));
    edConditionText2 = new QLineEdit(this);
    edConditionText2->setObjectName(QStringLiteral("edConditionText2"));
    edConditionText2->setAccessibleName(QStringLiteral("Second condition value"));
    cond->addWidget(chCondition, 0, 0);
    cond->addWidget(cbConditionField, 0, 1);
    cond->addWidget(cbConditionRule, 0, 2);
    cond->addWidget(edConditionText, 0, 3);
    cond->addWidget(chCondition2, 1, 0);
    cond->addWidget(cbConditionField2, 1, 1);
    cond->addWidget(cbConditionRule2, 1, 2);
    cond->addWidget(edConditionText2, 1, 3);
    chTagsFilter = Check(this, "chTagsFilter", QStringLiteral("Must contain tags"));
    cbTagsType = Combo(this, "cbTagsType", TagTypes, QStringLiteral("Must contain tags: which"));
    TagsList1 = new TTagsList(this);
    TagsList1->setObjectName(QStringLiteral("TagsList1"));
    TagsList1->setAccessibleName(QStringLiteral("Tags the track must contain"));
    chNotTagsFilter = Check(this, "chNotTagsFilter", QStringLiteral("Must not contain tags"));
    cbNotTagsType = Combo(this, "cbNotTagsType", TagTypes, QStringLiteral("Must not contain tags: which"));
    TagsList2 = new TTagsList(this);
    TagsList2->setObjectName(QStringLiteral("TagsList2"));
    TagsList2->setAccessibleName(QStringLiteral("Tags the track must not contain"));
    cond->addWidget(chTagsFilter, 2, 0);
    cond->addWidget(cbTagsType, 2, 1);
    cond->addWidget(TagsList1, 2, 2, 1, 2);
    cond->addWidget(chNotTagsFilter, 3, 0);
    cond->addWidget(cbNotTagsType, 3, 1);
    cond->addWidget(TagsList2, 3, 2, 1, 2);
    root->addLayout(cond);

    chSkipFileTypes = Check(this, "chSkipFileTypes", QStringLiteral("Skip file types"));
    chSkipAfterFileTypes = Check(this, "chSkipAfterFileTypes", QStringLiteral("Skip after file types"));
    clFileTypes = new QListWidget(this);
    clFileTypes->setObjectName(QStringLiteral("clFileTypes"));
    clFileTypes->setAccessibleName(QStringLiteral("Skip after file types"));
    clFileTypes->setFlow(QListView::TopToBottom);
    clFileTypes->setWrapping(true);
    clFileTypes->setResizeMode(QListView::Adjust);
    clFileTypes->setMaximumHeight(DPISize(90));
    root->addWidget(chSkipFileTypes);
    root->addWidget(chSkipAfterFileTypes);
    root->addWidget(clFileTypes);

    auto *pos = new QHBoxLayout;
    auto *posLabel = vc::NamedLabel(this, "lbPosType", QStringLiteral("Position on track:"));
    cbPosType = Combo(this, "cbPosType", {QStringLiteral("Start at"), QStringLiteral("End at")},
                      QStringLiteral("Position on track"));
    posLabel->setBuddy(cbPosType);
    cbPos = Combo(this, "cbPos", {QStringLiteral("Intro"), QStringLiteral("Fade in")}, QStringLiteral("Position"));
    // Editable so that a position in seconds can be typed besides the two named ones. NoInsert
    // keeps Enter from adding the typed text as an item, so indexes 0 and 1 stay the only ones
    // Button1Click has to compare with.
    cbPos->setEditable(true);
    cbPos->setInsertPolicy(QComboBox::NoInsert);
    btFilters = vc::NamedButton(this, "btFilters", QStringLiteral("Filters..."));
    pos->addWidget(posLabel);
    pos->addWidget(cbPosType);
    pos->addWidget(cbPos);
    pos->addStretch(1);
    pos->addWidget(btFilters);
    root->addLayout(pos);

    auto *buttons = new QHBoxLayout;
    btHelp = Button(this, "btHelp", QStringLiteral("?"), QStringLiteral("Help"));
    buttons->addWidget(btHelp);
    root->addLayout(buttons);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, buttons, false);
    btOK = b.OK;
    btCancel = b.Cancel;

    // These boxes switch other controls on and off. chSkipFileTypes is not among them, because no
    // control depends on it.
    for (QCheckBox *c : {chCondition, chCondition2, chTagsFilter, chNotTagsFilter, chSkipAfterFileTypes})
        connect(c, &QCheckBox::toggled, this, &TAutoIntroRuleFrm::UpdateEnabledStates);
    connect(btPath, &QPushButton::clicked, this, &TAutoIntroRuleFrm::PopupSourceMenu);
    connect(btFilters, &QPushButton::clicked, this, [this] { EditIntroFilters(this, TmpRule()); });
    connect(btHelp, &QPushButton::clicked, this, [] { ShowHelpFile(GetHelpFileName() + HelpTopic); });
    // OK goes through Button1Click, which calls accept() only after its checks, so input that
    // fails them keeps the form open.
    connect(btOK, &QPushButton::clicked, this, &TAutoIntroRuleFrm::Button1Click);
}

TAutoIntroRuleFrm::~TAutoIntroRuleFrm() = default;

// Index 0 exists from the constructor on, which adds the one item.
TAutoJingle *TAutoIntroRuleFrm::TmpRule() const
{
    return FTmp->Items(0);
}

void TAutoIntroRuleFrm::TranslateLists()
{
    const QString section = QStringLiteral("AutoIntroRule.Captions");
    const TSuMemIniFile ini(GetLangFileName());
    TranslateItems(ini, section, cbConditionField, QStringLiteral("CF"));
    TranslateItems(ini, section, cbConditionRule, QStringLiteral("CR"));
    TranslateItems(ini, section, cbPosType, QStringLiteral("PR"));
    TranslateItems(ini, section, cbPos, QStringLiteral("PV"));
    TranslateItems(ini, section, cbTagsType, QStringLiteral("TagType"));
    // The second condition offers the same choices and has no keys of its own, so these copies
    // must come after the first condition's lists are translated.
    CopyItems(cbConditionField, cbConditionField2);
    CopyItems(cbConditionRule, cbConditionRule2);
}

void TAutoIntroRuleFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // InAJ is set after construction, so the controls are filled at the first show and not in the
    // constructor. A later show must not overwrite what the user has entered.
    if (FShown)
        return;
    FShown = true;
    TranslateForm(this, QStringLiteral("AutoIntroRule.Captions"), false);
    // Taken after TranslateForm(), so that both boxes carry the same translated caption.
    chCondition2->setText(chCondition->text());
    TranslateLists();
    ApplyDefaultFormFont(this);
    for (TTagsList *t : {TagsList1, TagsList2}) {
        try {
            t->SetTagsFN(GetTagsListFileName());
        } catch (const Exception &) {
            // No data folder: the lists keep the tags they are given.
        }
    }
    clFileTypes->clear();
    // The first two entries of the profile's file types are left out, so row 0 here is type 2.
    // Rows are matched with a rule's stored types by name and not by index, so this offset does
    // not reach the rule.
    if (FProfile)
        for (int i = 2; i < FProfile->FileTypes->Count(); ++i) {
            auto *item = new QListWidgetItem(FProfile->FileTypes->Items(i)->Name, clFileTypes);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    // Defaults for a new rule, set before any stored values: the first field and rule, "End at",
    // "Fade in" and "Any". They also remain where a stored value is not taken over, as with a
    // PosType other than the two tested below.
    cbConditionField->setCurrentIndex(0);
    cbConditionRule->setCurrentIndex(0);
    cbConditionField2->setCurrentIndex(0);
    cbConditionRule2->setCurrentIndex(0);
    cbPosType->setCurrentIndex(1);
    cbPos->setCurrentIndex(1);
    cbTagsType->setCurrentIndex(1);
    cbNotTagsType->setCurrentIndex(1);
    if (const TAutoJingle *r = InAJ) {
        edName->setText(r->Name);
        edPath->setText(r->Path);
        uProbability->SetValueInt(r->Probability);
        nbCooldown->SetValueInt(r->Cooldown);
        chCondition->setChecked(r->Condition);
        cbConditionField->setCurrentIndex(int(r->CondField));
        cbConditionRule->setCurrentIndex(int(r->CondRule));
        edConditionText->setText(r->CondText);
        chCondition2->setChecked(r->Condition2);
        cbConditionField2->setCurrentIndex(int(r->CondField2));
        cbConditionRule2->setCurrentIndex(int(r->CondRule2));
        edConditionText2->setText(r->CondText2);
        chTagsFilter->setChecked(r->TagsFilter);
        TagsList1->SetTagsString(r->TagsList);
        cbTagsType->setCurrentIndex(std::clamp(r->TagsType, 0, 1));
        chNotTagsFilter->setChecked(r->NotTagsFilter);
        TagsList2->SetTagsString(r->NotTagsList);
        cbNotTagsType->setCurrentIndex(std::clamp(r->NotTagsType, 0, 1));
        chSkipFileTypes->setChecked(r->SkipFileTypes);
        chSkipAfterFileTypes->setChecked(r->SkipAfterFileTypes);
        if (r->PosType == TAJPosType::ptStartAt || r->PosType == TAJPosType::ptEndAt)
            cbPosType->setCurrentIndex(int(r->PosType));
        if (r->PosSpecial == TAJPosSpecial::psIntro)
            cbPos->setCurrentIndex(0);
        else if (r->PosSpecial == TAJPosSpecial::psFadeIn)
            cbPos->setCurrentIndex(1);
        else {
            // A position in seconds selects no item, and its text goes in afterwards because
            // changing the index rewrites the edit field. A PosValue of 2500 shows as "2.5", or as
            // "2,5" under a comma locale, and AutoIntroPositionMs turns either back into 2500.
            cbPos->setCurrentIndex(-1);
            cbPos->setEditText(QLocale().toString(r->PosValue / 1000.0, 'f', 1));
        }
        // The rows were all created unchecked, so only the types named in the rule need a tick;
        // letter case does not matter for the match.
        for (int i = 0; i < clFileTypes->count(); ++i)
            if (r->SkipFTList.contains(clFileTypes->item(i)->text(), Qt::CaseInsensitive))
                clFileTypes->item(i)->setCheckState(Qt::Checked);
    } else {
        // With three rules in the profile the suggested name is "AutoJingle4"; without a profile
        // it is "AutoJingle1".
        edName->setText(QStringLiteral("AutoJingle%1").arg((FProfile ? FProfile->AutoJingles->Count() : 0) + 1));
        uProbability->SetValueInt(100);
    }
    // Called directly because toggled() comes only when a box changes: a box that stays unchecked
    // would leave its fields enabled.
    UpdateEnabledStates();
}

// Disabling a field keeps its content, so a condition switched off and on again has its old text
// back. Button1Click stores the values of disabled fields as well.
void TAutoIntroRuleFrm::UpdateEnabledStates()
{
    for (QWidget *w : {static_cast<QWidget *>(cbConditionField), static_cast<QWidget *>(cbConditionRule),
                       static_cast<QWidget *>(edConditionText)})
        w->setEnabled(chCondition->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(cbConditionField2), static_cast<QWidget *>(cbConditionRule2),
                       static_cast<QWidget *>(edConditionText2)})
        w->setEnabled(chCondition2->isChecked());
    TagsList1->setEnabled(chTagsFilter->isChecked());
    cbTagsType->setEnabled(chTagsFilter->isChecked());
    TagsList2->setEnabled(chNotTagsFilter->isChecked());
    cbNotTagsType->setEnabled(chNotTagsFilter->isChecked());
    clFileTypes->setEnabled(chSkipAfterFileTypes->isChecked());
}

void TAutoIntroRuleFrm::PopupSourceMenu()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmSource"));
    QAction *folder = menu.addAction(QStringLiteral("Select folder..."));
    QAction *playlist = menu.addAction(QStringLiteral("Select playlist..."));
    QAction *file = menu.addAction(QStringLiteral("Select file..."));
    QAction *chosen = nullptr;
    // The choice is read right after PopupMenuBelow() returns, so this relies on that call running
    // the menu to its end. A menu closed without a pick leaves chosen null; then no branch runs
    // and the path stays.
    connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction *A) { chosen = A; });
    PopupMenuBelow(btPath, &menu);
    const QString current = edPath->text();
    const QFileInfo info(current);
    QString picked;
    if (chosen == folder) {
        picked = QFileDialog::getExistingDirectory(this, QString(), current);
    } else if (chosen == playlist) {
        const QString ext = info.suffix().toLower();
        // With "music/a.M3U" in the field the dialog starts at that file; with "music/a.mp3" it
        // starts in the folder, since the playlist filter would not list the current file.
        const QString start = ext == QLatin1String("m3u") || ext == QLatin1String("m3u8") ? current : info.absolutePath();
        picked = QFileDialog::getOpenFileName(this, QString(), start, QStringLiteral("Playlist (*.m3u *.m3u8)"));
    } else if (chosen == file) {
        // An existing file opens at its folder with its name; other text is taken as a folder.
        picked = QFileDialog::getOpenFileName(this, QString(), current, GetAudioFileFilter());
    }
    // A cancelled file dialog gives an empty string, which must not wipe the path already entered.
    if (!picked.isEmpty())
        edPath->setText(picked);
}

// The checks come first and return with the form still open. A new rule is added to the profile
// only once they have passed, so a refused OK leaves no half-filled rule behind. From there on the
// values go straight into the live rule; the file is written later, when the list form closes.
void TAutoIntroRuleFrm::Button1Click()
{
    if (chCondition->isChecked() && edConditionText->text().trimmed().isEmpty()) {
        MyMessageBox(InterfaceString(50), QStringLiteral("Error"), MB_ICONWARNING);
        return;
    }
    // A range needs exactly one hyphen: "120-130" splits into two parts and passes, while "120"
    // gives one part and "120-130-140" three, and both are refused.
    if (chCondition->isChecked() && cbConditionRule->currentIndex() == int(TAJConditionRule::crRange)
        && edConditionText->text().split(u'-').size() != 2) {
        MyMessageBox(InterfaceString(64), QStringLiteral("Error"), MB_ICONWARNING);
        return;
    }
    if (!FProfile) {
        reject();
        return;
    }
    // With InAJ set, the existing rule is changed in place and keeps its position; otherwise a new
    // one is appended.
    TAutoJingle *r = InAJ ? InAJ : FProfile->AutoJingles->Add();
    // Brings over what the filters form left in the scratch rule. For an existing rule
    // EditAutoIntroRule has loaded the scratch rule beforehand, so filters that were never opened
    // come through unchanged.
    r->CopyFilterValues(TmpRule());
    r->Name = vc::AutoIntroRuleName(edName->text());
    r->Path = edPath->text();
    r->Probability = uProbability->ValueInt();
    r->Cooldown = nbCooldown->ValueInt();
    r->Condition = chCondition->isChecked();
    // A combo with nothing selected has the index -1. The clamp turns that into 0, the first
    // entry, so the cast gets only an index the list has.
    r->CondField = TAJConditionField(std::clamp(cbConditionField->currentIndex(), 0, 10));
    r->CondRule = TAJConditionRule(std::clamp(cbConditionRule->currentIndex(), 0, 8));
    r->CondText = edConditionText->text();
    r->Condition2 = chCondition2->isChecked();
    r->CondField2 = TAJConditionField(std::clamp(cbConditionField2->currentIndex(), 0, 10));
    r->CondRule2 = TAJConditionRule(std::clamp(cbConditionRule2->currentIndex(), 0, 8));
    r->CondText2 = edConditionText2->text();
    r->TagsFilter = chTagsFilter->isChecked();
    r->TagsList = TagsList1->TagsString();
    r->TagsType = cbTagsType->currentIndex();
    r->NotTagsFilter = chNotTagsFilter->isChecked();
    r->NotTagsList = TagsList2->TagsString();
    r->NotTagsType = cbNotTagsType->currentIndex();
    r->SkipFileTypes = chSkipFileTypes->isChecked();
    r->SkipAfterFileTypes = chSkipAfterFileTypes->isChecked();
    // Rebuilt from the ticked rows, so unticking a type removes it from the rule.
    r->SkipFTList.clear();
    for (int i = 0; i < clFileTypes->count(); ++i)
        if (clFileTypes->item(i)->checkState() == Qt::Checked)
            r->SkipFTList << clFileTypes->item(i)->text();
    r->PosType = cbPosType->currentIndex() == 0 ? TAJPosType::ptStartAt : TAJPosType::ptEndAt;
    // Compared by text, so typing a name exactly as listed counts as picking it. Other text is
    // read as seconds, "3.2" giving 3200; PosValue is written only in that case and otherwise
    // keeps its old value.
    const QString pos = cbPos->currentText();
    if (pos == cbPos->itemText(0)) {
        r->PosSpecial = TAJPosSpecial::psIntro;
    } else if (pos == cbPos->itemText(1)) {
        r->PosSpecial = TAJPosSpecial::psFadeIn;
    } else {
        r->PosSpecial = TAJPosSpecial::psNone;
        r->PosValue = vc::AutoIntroPositionMs(pos);
    }
    accept();
}

// ---- the intro track's filters ----------------------------------------------------------------

TAutoIntrofiltersFrm::TAutoIntrofiltersFrm(TAutoJingle *AAJ, QWidget *AParent) : TFormEx(AParent), AJ(AAJ)
{
    setObjectName(QStringLiteral("AutoIntrofiltersFrm"));
    setWindowTitle(QStringLiteral("Filter intro tracks"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    chMinDuration = Check(this, "chMinDuration", QStringLiteral("Minimum duration"));
    nbMinDuration = IntBox(this, "nbMinDuration", 0, 60000, QStringLiteral("Minimum duration"));
    chMaxDuration = Check(this, "chMaxDuration", QStringLiteral("Maximum duration"));
    nbMaxDuration = IntBox(this, "nbMaxDuration", 0, 60000, QStringLiteral("Maximum duration"));
    chPlayWithinMusic = Check(this, "chPlayWithinMusic", QStringLiteral("Intro track must play within music track"));
    grid->addWidget(chMinDuration, 0, 0);
    grid->addWidget(nbMinDuration, 0, 1);
    grid->addWidget(vc::NamedLabel(this, "lbMinSec", QStringLiteral("sec")), 0, 2);
    grid->addWidget(chMaxDuration, 1, 0);
    grid->addWidget(nbMaxDuration, 1, 1);
    grid->addWidget(vc::NamedLabel(this, "lbMaxSec", QStringLiteral("sec")), 1, 2);
    grid->addWidget(chPlayWithinMusic, 2, 0, 1, 3);
    root->addLayout(grid);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root, false);
    btOK = b.OK;
    btCancel = b.Cancel;
    // WriteBack() runs before accept(), so the caller finds the new values as soon as exec()
    // returns.
    connect(btOK, &QPushButton::clicked, this, [this] {
        WriteBack();
        accept();
    });
}

void TAutoIntrofiltersFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    TranslateForm(this, QStringLiteral("AutoIntroFilters.Captions"), false);
    // Read after the translation, so the box is named in the language shown. Removing the mnemonic
    // mark turns a caption such as "Mi&nimum duration" into plain "Minimum duration" for screen
    // readers.
    nbMinDuration->setAccessibleName(chMinDuration->text().remove(u'&'));
    nbMaxDuration->setAccessibleName(chMaxDuration->text().remove(u'&'));
    // Without a rule the form still opens, but it loads nothing and WriteBack() stores nothing.
    if (!AJ)
        return;
    chMinDuration->setChecked(AJ->IntroFilterMinDuration);
    nbMinDuration->SetValueInt(AJ->IntroFilterMinDurationValue);
    chMaxDuration->setChecked(AJ->IntroFilterMaxDuration);
    nbMaxDuration->SetValueInt(AJ->IntroFilterMaxDurationValue);
    chPlayWithinMusic->setChecked(AJ->IntroFilterFitMusic);
}

// The two limits are stored even while their boxes are unchecked, so a value is remembered when
// its filter is off.
void TAutoIntrofiltersFrm::WriteBack()
{
    if (!AJ)
        return;
    AJ->IntroFilterMinDuration = chMinDuration->isChecked();
    AJ->IntroFilterMinDurationValue = nbMinDuration->ValueInt();
    AJ->IntroFilterMaxDuration = chMaxDuration->isChecked();
    AJ->IntroFilterMaxDurationValue = nbMaxDuration->ValueInt();
    AJ->IntroFilterFitMusic = chPlayWithinMusic->isChecked();
}

// ---- entry points ---------------------------------------------------------------------------

void ShowAutoIntroDialog(QWidget *AParent, TProfile *AProfile, const QString &AProfileFile)
{
    // exec() returns only after done() has stored the settings, so the profile is up to date when
    // this function ends.
    TAutoIntroFrm f(AProfile, AProfileFile, AParent);
    f.exec();
}

// An index of -1, or one outside the list, does not set InAJ, and OK then adds a rule. For an
// existing rule InAJ points into the live collection, so that rule must not be deleted while the
// form is open. The result is true only when the form was accepted.
bool EditAutoIntroRule(QWidget *AOwner, TProfile *AProfile, int AIndex)
{
    TAutoIntroRuleFrm f(AProfile, AOwner);
    if (AIndex != -1 && AProfile && AIndex >= 0 && AIndex < AProfile->AutoJingles->Count()) {
        f.InAJ = AProfile->AutoJingles->Items(AIndex);
        // Must come before exec(), because the filters form reads and changes only the scratch
        // rule and OK copies all of its filter values back.
        f.TmpRule()->CopyFilterValues(f.InAJ);
    }
    return f.exec() == QDialog::Accepted;
}

// The rule passed in is changed only on OK and must stay alive during the call.
bool EditIntroFilters(QWidget *AOwner, TAutoJingle *AJ)
{
    TAutoIntrofiltersFrm f(AJ, AOwner);
    return f.exec() == QDialog::Accepted;
}
