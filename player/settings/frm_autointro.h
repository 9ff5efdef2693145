#pragma once
// Automatic intros: the ordered rule list with its switches ("Auto Intro"), one rule
// ("Rule") and a rule's limits on the intro track ("Filter intro tracks"). Changes to the
// rules are made on the profile's objects at once; closing the list stores the two
// switches and writes the profile file.
#include "controls/formbase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TAutoJingle;
class TAutoJingles;
class TProfile;
class TSuNumberBox;
class TTagsList;

class TAutoIntroFrm : public TFormEx
{
    Q_OBJECT
public:
    // AProfileFile: where the close writes the profile.
    TAutoIntroFrm(TProfile *AProfile, const QString &AProfileFile, QWidget *AParent = nullptr);

    QListWidget *lvRules;
    QPushButton *btAdd, *btDelete, *btEdit, *btUp, *btDown, *btDuplicate, *btHelp, *btOK;
    QComboBox *cbRuleCheckOrder;
    QCheckBox *chAutoIntroRules;

    // One row per rule, in collection order, checked when the rule is on.
    void FillList();
    void btAddClick();
    void btEditClick();
    void btDuplicateClick();
    void btDeleteClick();
    // "Up" (-1) and "Down" (+1): the selected rule moves one place within the list.
    void MoveSelected(int ADelta);
    // A rule dragged onto another row takes that row's place.
    void MoveRule(int AFrom, int ATo);
    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TAutoJingles *Rules() const;
    void SelectRow(int ARow);
    TProfile *FProfile;
    QString FProfileFile;
    bool FUpdating = false;
    bool FShown = false;
    bool FStored = false;
};

class TAutoIntroRuleFrm : public TFormEx
{
    Q_OBJECT
public:
    TAutoIntroRuleFrm(TProfile *AProfile, QWidget *AParent = nullptr);
    ~TAutoIntroRuleFrm() override;

    QLineEdit *edName, *edPath, *edConditionText, *edConditionText2;
    QPushButton *btPath, *btFilters, *btHelp, *btOK, *btCancel;
    TSuNumberBox *uProbability, *nbCooldown;
    QCheckBox *chCondition, *chCondition2, *chTagsFilter, *chNotTagsFilter, *chSkipFileTypes, *chSkipAfterFileTypes;
    QComboBox *cbConditionField, *cbConditionRule, *cbConditionField2, *cbConditionRule2, *cbTagsType, *cbNotTagsType,
        *cbPosType, *cbPos;
    TTagsList *TagsList1, *TagsList2;
    QListWidget *clFileTypes;

    // The rule edited (null for a new one) and the one-rule collection whose rule holds the
    // filter values while the dialog is open.
    TAutoJingle *InAJ = nullptr;
    TAutoJingles *FTmp;
    TAutoJingle *TmpRule() const;

    void UpdateEnabledStates();
    // OK: checks the first condition, then writes the rule (a new one is added at the end).
    void Button1Click();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void TranslateLists();
    void PopupSourceMenu();
    TProfile *FProfile;
    bool FShown = false;
};

class TAutoIntrofiltersFrm : public TFormEx
{
    Q_OBJECT
public:
    TAutoIntrofiltersFrm(TAutoJingle *AJ, QWidget *AParent = nullptr);

    QCheckBox *chMinDuration, *chMaxDuration, *chPlayWithinMusic;
    TSuNumberBox *nbMinDuration, *nbMaxDuration;
    QPushButton *btOK, *btCancel;
    TAutoJingle *AJ;

    // OK: the five values into AJ.
    void WriteBack();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

namespace vc {

// A position typed in seconds, as milliseconds: read with the user's decimal separator,
// else with "."; 0 for text that is no number.
int AutoIntroPositionMs(const QString &AText);
// A rule name without commas (the scheduler's command lists names separated by them).
QString AutoIntroRuleName(const QString &AText);

} // namespace vc

// The list dialog over the profile, modal; closing it writes the profile to AProfileFile.
void ShowAutoIntroDialog(QWidget *AParent, TProfile *AProfile, const QString &AProfileFile);
// The rule dialog for rule AIndex of the profile, or for a new rule with -1; true on OK.
bool EditAutoIntroRule(QWidget *AOwner, TProfile *AProfile, int AIndex);
// The filters dialog on a rule; true on OK.
bool EditIntroFilters(QWidget *AOwner, TAutoJingle *AJ);
