#pragma once
// "Category": the modal editor of one generator category. It edits the category its
// caller hands it through working copies: nothing reaches the category before OK, and
// Cancel leaves it as it was.
#include "controls/formbase.h"
#include "core/gensettings.h"

#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TIntervalMenu;
class TSuButtonAcc;
class TSuConfirmCheckBox;
class TSuNumberBox;
class TTagColorDictionary;
class TdmSQLite;

// What the editor needs of the program around it.
struct TPartEditorContext
{
    TGenSettings *Preset = nullptr;    // the current preset (sub-categories, global box)
    TGenSettings *Global = nullptr;    // the global categories
    TComGenSettings *Com = nullptr;    // URL history and custom colours
    TIntervalMenu *IntervalMenu = nullptr; // the main window's; null: no interval buttons
    TdmSQLite *DB = nullptr;           // the libraries of the Library menu; null: none
    // The main window's repeat captions (artist, track, album, title) and its "min" word;
    // empty: the built-in texts.
    QStringList RepeatCaptions;
    QString MinCaption;
};

// ", " and each selected line (blank ones left out) appended to a filter text; a leading
// ", " is dropped.
QString AppendFilterValues(const QString &AText, const QStringList &ALines);

class TfrmPart : public TFormEx
{
    Q_OBJECT
public:
    explicit TfrmPart(const TPartEditorContext &AContext, QWidget *AParent = nullptr);
    ~TfrmPart() override;

    TCategory *Part = nullptr; // not owned; set before showing

    enum TRuleList { rlTags, rlPriority, rlSeparation, rlConstraints };

    // ---- controls -------------------------------------------------------------------------
    QTabWidget *Tabs;
    TSuButtonAcc *btOK, *btHelp, *btCancel;
    // General
    QLineEdit *edName;
    QRadioButton *rbTracks, *rbDuration, *rbAll;
    QSpinBox *edLength0, *edHours, *edMinutes;
    QLabel *lbTracks, *lbHours, *lbMinutes;
    QCheckBox *chDoNotLoop, *chOutro;
    QLabel *pnColor;
    QMenu *pmColor;
    TSuConfirmCheckBox *chGlobal;
    // Tracks
    QComboBox *cbSrcType, *cbSrcSelect;
    QStackedWidget *SrcCards;
    QListWidget *lbSources;
    TSuButtonAcc *btFolder, *btTrack, *btPlaylist, *btLibrary, *btMore, *btSrcDelete;
    QMenu *pmLibrary, *pmMore;
    QAction *miNetworkStream, *miTeaser, *miCommand, *miComment, *miEditItem;
    QCheckBox *chIncludeSubfolders, *chAutoAdvance;
    TSuNumberBox *nbStartPos;
    QTreeWidget *lvSubCats;
    TSuButtonAcc *btCatAdd, *btCatEdit, *btCatDelete;
    // Filters
    QLineEdit *edYearFrom, *edYearTo, *edBPMFrom, *edBPMTo, *edComment;
    QCheckBox *chYearExclude, *chBPMExclude, *chRatingExclude;
    QComboBox *cbRatingFrom, *cbRatingTo;
    TSuButtonAcc *btCommentHelp;
    QLabel *lbCommentHelp;
    QCheckBox *chDuration;
    QSpinBox *edFromMin, *edFromSec, *edToMin, *edToSec;
    QCheckBox *chGenre, *chGender, *chLanguage;
    QLineEdit *edGenre, *edGender, *edLanguage;
    TSuButtonAcc *btGenre, *btGender, *btLanguage;
    // Priority
    QCheckBox *chUsePriorityRating;
    QLineEdit *edRP[10];
    // Separation
    QCheckBox *chIgnoreRpt;
    QGroupBox *gbOverride;
    QLabel *lbAdditionalSep;
    struct TOverrideRow
    {
        QLabel *Caption, *Min, *Text;
        QComboBox *Combo;
        QSpinBox *Minutes;
        QToolButton *Interval;
    };
    TOverrideRow Overrides[4]; // artist, track, album, title
    // Constraints
    QCheckBox *chSkipConstraints;
    // The four rule lists and their buttons (Load and Save: null for the tag rules).
    QListWidget *lvRules[4];
    TSuButtonAcc *btRuleAdd[4], *btRuleEdit[4], *btRuleDelete[4], *btRuleClear[4], *btRuleLoad[4], *btRuleSave[4];

    // ---- what the buttons do ------------------------------------------------------------------
    void OkClick();
    void SetSelectionType(int AType);
    void AddSourceLines(const QStringList &ALines);
    void DeleteSelectedSources();
    void AddNetworkStream();
    void AddTeaser();
    void AddCommand();
    void AddComment();
    void EditItem();
    void UpdateLibraryMenu();
    void UpdateSrcCategoryList();
    void AddSubCategory();
    void EditSubCategory();
    void DeleteSubCategory();
    void PickFilterValues(int AFilter); // 0 genre, 1 gender, 2 language
    void AddRule(TRuleList AList);
    void EditRule(TRuleList AList);
    void DeleteRule(TRuleList AList); // asks first
    void ClearRules(TRuleList AList); // asks first
    // Appends the rules of a rule file; a file that cannot be read or parsed is told and
    // adds nothing. False then.
    bool LoadRules(TRuleList AList, const QString &AFileName);
    // Raises when the file cannot be written.
    void SaveRules(TRuleList AList, const QString &AFileName) const;
    void RefreshRuleList(TRuleList AList);
    int RuleCount(TRuleList AList) const;
    void ResetColors();

    // The working copies (written back on OK).
    TPriorityRules *WorkPriorityRules() const { return FPriorityRules; }
    TConstraintRules *WorkConstraintRules() const { return FConstraintRules; }
    TTagRules *WorkTagRules() const { return FTagRules; }
    TSeparationRules *WorkSeparationRules() const { return FSeparationRules; }
    TIntList *WorkSrcCategories() const { return FSrcCategories; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    void BuildGeneral(QWidget *APage);
    void BuildTracks(QWidget *APage);
    void BuildFilters(QWidget *APage);
    void BuildPriority(QWidget *APage);
    void BuildSeparation(QWidget *APage);
    void BuildConstraints(QWidget *APage);
    QWidget *BuildRuleList(TRuleList AList, QWidget *AParent, bool AFiles);
    void LoadControls();
    void Translate();
    void UpdateLengthInputs();
    void UpdateIgnoreRpt();
    void UpdateDurationFilter();
    void UpdateFilterEdits();
    void UpdateOverrideRow(int ARow);
    bool EditRuleDialog(TRuleList AList, int AIndex);
    TCollection *RuleCollection(TRuleList AList) const;
    void AskLoadRules(TRuleList AList);
    void AskSaveRules(TRuleList AList);
    void PickColor(bool ABackground);
    void ApplyScreenReaderMode();

    TPartEditorContext FContext;
    TPriorityRules *FPriorityRules;
    TConstraintRules *FConstraintRules;
    TTagRules *FTagRules;
    TSeparationRules *FSeparationRules;
    TIntList *FSrcCategories;
    std::unique_ptr<TTagColorDictionary> FTagColors;
    QString FLangFile;
    bool FShown = false;
};
