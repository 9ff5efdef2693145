#pragma once
// The category editor's rule dialogs and pickers. Each rule dialog edits the rule in its
// field R, which the caller sets before showing it modally; only an accepted OK writes
// into R.
#include "controls/formbase.h"
#include "core/gensettings.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class TIntervalMenu;
class TSuButtonAcc;
class TSuNumberBox;
class TTagsList;

// A list file's lines as the value combos and pickers offer them (sorted, duplicates kept;
// none for a missing file; a read error is told).
QStringList ReadListLines(const QString &AFileName);

class TPriorityRuleFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TPriorityRuleFrm(QWidget *AParent = nullptr);
    TPriorityRule *R = nullptr;

    QRadioButton *rbConditional, *rbTags;
    QStackedWidget *Cards;
    QComboBox *cbCond, *cbCmp, *cbValue, *cbAction;
    QLabel *lbEquals, *lbDaysAgo;
    QCheckBox *chHasTags, *chDontHaveTags;
    TTagsList *tlHasTags, *tlDontHaveTags;
    QSpinBox *edAmount;
    TSuButtonAcc *btOK, *btCancel;

    void OkClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void ApplyCondition();
    void ShowKind();
    bool FShown = false;
};

class TTagRuleFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TTagRuleFrm(QWidget *AParent = nullptr);
    TTagRule *R = nullptr;

    QComboBox *cbKind;
    QLabel *lbAnyOf;
    TTagsList *tlTags;
    TSuButtonAcc *btOK, *btCancel;

    void OkClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

class TSeparationRuleFrm : public TFormEx
{
    Q_OBJECT
public:
    // AIntervalMenu: the main window's interval menu (not owned; null: no interval button).
    explicit TSeparationRuleFrm(TIntervalMenu *AIntervalMenu = nullptr, QWidget *AParent = nullptr);
    TSeparationRule *R = nullptr;

    QComboBox *cbField;
    QSpinBox *edPeriod;
    QLabel *lbMin, *lbMinutes;
    QToolButton *btInterval;
    TTagsList *tlTags;
    TSuButtonAcc *btOK, *btCancel;

    void OkClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void FieldChanged();
    TIntervalMenu *FIntervalMenu;
    bool FShown = false;
};

class TConstraintRuleFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TConstraintRuleFrm(QWidget *AParent = nullptr);
    TConstraintRule *R = nullptr;

    // One side of the rule: "After" (Prv) or "Do not select" (Cur).
    struct TSide
    {
        QComboBox *cbType, *cbCmp, *cbValue;
        QStackedWidget *Cards;
        QLabel *lbAnyOf;
        TTagsList *tlTags;
    };
    TSide Prv, Cur;
    QLabel *lbAfter, *lbDoNotSelect;
    TSuButtonAcc *btOK, *btCancel;

    void OkClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void MakeSide(TSide &ASide, const QString &AName, class QVBoxLayout *ALayout);
    void TypeChanged(TSide &ASide);
    void LoadSide(TSide &ASide, const TConstraintRuleSet &ASet);
    void StoreSide(const TSide &ASide, TConstraintRuleSet &ASet) const;
    bool FShown = false;
};

// The sub-category picker: the track categories of a preset, then of the global
// categories.
class TPartCatSelectFrm : public TFormEx
{
    Q_OBJECT
public:
    // APreset, AGlobal: where the categories come from (not owned; null lists none).
    TPartCatSelectFrm(const TGenSettings *APreset, const TGenSettings *AGlobal, QWidget *AParent = nullptr);
    QString FCatId;
    int FWeight = 1;
    QStringList FCatIdList;

    QTreeWidget *lvCats;
    TSuNumberBox *nbWeight;
    TSuButtonAcc *btOK, *btCancel;

    void OkClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    const TGenSettings *FPreset, *FGlobal;
    bool FShown = false;
};

// True and the choice in ACatId and AWeight after OK.
bool SelectPartCategory(QString &ACatId, int &AWeight, QWidget *AOwner, const TGenSettings *APreset,
                        const TGenSettings *AGlobal);

// The value list picker: the lines of a list file, several may be chosen.
class TGenreListFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TGenreListFrm(QWidget *AParent = nullptr);
    // AFN empty: the caller fills the list itself.
    void Init(const QString &AFN, const QString &ACaption);
    QStringList SelectedLines() const;

    QListWidget *lbItems;
    TSuButtonAcc *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    QString FN;
    bool FShown = false;
};
