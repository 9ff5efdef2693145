#pragma once
// "Listsmith": the generator's window. The user picks or makes a preset, edits its
// categories, rotation and repeat protection, generates a playlist on a worker, reads the
// report, saves the playlist or hands it to the player.
//
// A generation and an estimate each run on their own copies of the preset, the global
// categories and the generator settings, so the window stays free to change them.
#include "core/gensettings.h"
#include "platform/winapi/ipc_window.h"

#include <QMainWindow>
#include <QSpinBox>
#include <QTreeWidget>
#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TGen;
class TIntervalMenu;
class TSuButtonAcc;
class TSuNumberBox;
class TSuPanel;

namespace vc::ls {

// A minutes or length box whose arrows (buttons, keys, wheel) are an edit of the preset;
// typing into it is not.
class TLsUpDown : public QSpinBox
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    std::function<void()> OnStep;
    void stepBy(int ASteps) override
    {
        QSpinBox::stepBy(ASteps);
        if (OnStep)
            OnStep();
    }
};

// A list of the structure page: drags within the window, a line above the first global
// category, and its keys handed to the window.
class TLsListView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TLsListView(QWidget *AParent = nullptr);
    int SeparatorRow = -1; // the row with the line along its top; -1 none
    std::function<void(TLsListView *ASource, int ARow)> OnDropAt; // ARow -1: below the rows
    std::function<bool(QKeyEvent *)> OnKey;                        // true: consumed

protected:
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void drawRow(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
};

// The four looks of the "Style" menu after "Windows", registered once.
void RegisterListsmithStyles();
const QStringList &ListsmithStyleNames();
// Estimates whose threads still run (each on its own copies of the settings).
int RunningEstimates();

} // namespace vc::ls

class TListsmithFrm : public QMainWindow
{
    Q_OBJECT
public:
    // AArguments: the program's arguments ("-plwnd=" is read on show).
    explicit TListsmithFrm(const QStringList &AArguments, QWidget *AParent = nullptr);
    ~TListsmithFrm() override;

    HWND PlayerHandle = 0;
    std::unique_ptr<TGen> FGen;
    // False once the rights check refused the start: the program ends.
    bool StartAllowed() const { return FStartAllowed; }
    bool Modified() const { return FModified; }
    void SetModified(bool AValue = true) { FModified = AValue; }
    bool Generating() const { return FGenCount->load() != 0; }
    bool EstimateRunning() const;
    HWND Handle() const { return FWnd; }
    // The file "Save playlist..." writes; empty: the file dialog asks (tests set their own).
    std::function<QString()> ChooseSaveFile;

    // ---- the preset ----------------------------------------------------------------------
    void LoadPreset(const QString &PN);
    void UpdateInterface();
    void UpdateParams();
    bool FrSavePreset();
    // Yes/No/Cancel when modified; false: the action stops.
    bool AskToSave();
    void NewPreset();
    void OpenPreset();
    void RenamePreset();
    void DeletePreset();
    QString ShownPresetName() const;

    // ---- generation and export ------------------------------------------------------------
    void Generate();
    void ExportToPlayer();
    void CreateEvent();
    void SavePlaylist();
    void GenerateMultiple();
    void ImportCategories();
    // What the engine's report and progress do on this window's thread.
    void ReportLine(const QString &S);
    void GenProgress(int AWParam, int ALParam);

    // ---- structure page -------------------------------------------------------------------
    void UpdateCategoryList();
    void UpdatePartList(bool AMoveSelection);
    void ResetRotationDuration();
    bool EditCategory(TCategory *ACat, bool IsNew);
    void AddCategoryClick();
    void EditCategoryClick();
    void DeleteCategoryClick();
    void MoveCategory(int AOffset);
    void AddToRotation();
    void RemoveFromRotation();
    void MovePart(int AOffset);
    void DropOnCategories(int ARow);
    void DropOnRotation(vc::ls::TLsListView *ASource, int ARow);
    void StartEstimate();
    void EstimateDone(int64_t ASeconds);

    // ---- look and place -------------------------------------------------------------------
    void SetStyle(const QString &AName);
    void SetPosition();
    void DoInitSecondaryForm();

    // ---- controls -------------------------------------------------------------------------
    QLabel *Label27;
    TSuPanel *Preset;
    QLabel *PresetText;
    QMenu *pmPreset;
    TSuButtonAcc *btNew, *btOpen, *btSave, *btDelete;
    TSuButtonAcc *btnGen, *btnExport, *btnSavePlaylist, *btStyle, *Button3, *btnExit, *Button10;
    QToolButton *btRunNowOpt;
    QMenu *pmGenerate, *pmStyle;
    QAction *Generatemultipleplaylists1, *Createevent1, *Showindexnumber1;
    QTabWidget *PageControl1;
    QPlainTextEdit *mReport;
    QLabel *txSavePreset;
    // structure
    vc::ls::TLsListView *ListView1, *ListView2;
    TSuButtonAcc *btAddCat, *btDelCat, *btEditCat, *btCatImport, *btRight, *btLeft, *BitBtn11, *BitBtn12, *BitBtn3,
        *BitBtn2;
    QLabel *Label16, *Image1, *ActivityIndicator1;
    QCheckBox *Label32;
    vc::ls::TLsUpDown *uLenD, *uLenH, *uLenM;
    // settings
    QCheckBox *cbNoRptArtist, *cbNoRptTrack, *chNoRptAlbum, *chNoRepeatAlbumSameArtist, *chNoRptTitle, *chRemoveRemix,
        *chUseLastPlayed, *chPlaylistWindow, *chEmptyOnError, *chFilterNonPlayable;
    vc::ls::TLsUpDown *uNoRptArt, *uNoRptTrack, *uNoRptAlbum, *uNoRptTitle;
    QLabel *lbNoRptArt, *lbNoRptTrack, *lbNoRptAlbum, *lbNoRptTitle;
    TSuButtonAcc *btPlaylistWindowOptions, *Button6, *Button8, *Button7;
    TSuNumberBox *uOverlapAmount;
    TIntervalMenu *IntervalMenu;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    void BuildWindow();
    QWidget *BuildStructurePage();
    QWidget *BuildSettingsPage();
    void FormShow();
    void ApplyEnabling();
    void DeleteTempPlaylist();
    void AddCategoryItem(QTreeWidgetItem *AItem, const TCategory *ACat, int ARotationRow);
    void SelectRow(QTreeWidget *AList, int ARow);
    int SelectedRow(const QTreeWidget *AList) const;
    void ApplyFrameColor();
    QString CleanName() const;

    QStringList FArguments;
    HWND FWnd = 0;
    bool FShown = false;
    bool FStartAllowed = true;
    bool FModified = false;
    bool FBusy = false;
    bool FLoadingInterface = false;
    bool FCloseWhenDone = false;
    std::shared_ptr<std::atomic<int>> FGenCount = std::make_shared<std::atomic<int>>(0);
    // The copies the last generation ran on; FGen points into them.
    std::unique_ptr<TGenSettings> FGenPreset, FGenGlobal;
    std::unique_ptr<TComGenSettings> FGenCom;
};
