#pragma once
// The advertisement scheduler's main window: the advertisement list, the schedule grid
// of the selected advertisement and the block panel. Its endpoint of class "TAdsMainFrm"
// is what a second start finds and asks to come to the front.
#include "platform/winapi/ipc_window.h"
#include "spotwright/ui/frm_adsexport.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class TAdTrackPar;
class TSpotwrightIni;
class TPresetManager;
class TSuVirtualTree;

namespace vc::sw {
class TAdsListModel;
class TScheduleGrid;
} // namespace vc::sw

namespace vc::sw {
// Legacy profiles listed each advertisement's own file: each becomes an advertisement of
// the collection with that file's audio as its first track.
void MigrateLegacyAds(TSpotwrightIni &ASettings);
} // namespace vc::sw

class TAdsMainFrm : public QMainWindow, public IAdsExportHost
{
    Q_OBJECT
public:
    explicit TAdsMainFrm(QWidget *AParent = nullptr);
    ~TAdsMainFrm() override;
    HWND Handle() const { return FWnd; }
    // Shows the window and puts it in front (the second start's request).
    void BringToFront();
    // The first show's start: legacy advertisements, the start permission, texts, place,
    // list layout, grid and list, the pre-listen engine, the clock. False when the user may
    // not run the program (the program then ends).
    bool Init();
    bool InitDone() const { return FInitDone; }
    // Tests run the window without sound.
    static bool CreateAudio;

    // An edit of the advertisements: the closing question will ask about an export.
    void Changed();
    // A completed export leaves nothing to ask about at close.
    void ResetChanged() override { FChangeFlag = false; }
    bool IsChanged() const { return FChangeFlag; }
    // The pre-listen engine's audio (none in tests without sound).
    class TAudio *Audio() const { return FAudio; }
    void SaveProfileSettings(bool AKeepFlag);
    void RefreshAll();
    void UpdateTitle();
    // The settings dialog on a page; after OK the grid follows the new block times.
    void ShowSettingsDialog(int APage);
    void RebuildAdList();
    void SelectAdByIndex(int AIndex);
    TAdTrackPar *CurrentAd() const;
    // Loads a profile by its file (empty: the default profile).
    void LoadProfile(const QString &AFileName);
    bool NewProfile(const QString &AName);
    // After the profile file AFileName was deleted.
    void ProfileDeleted(const QString &AFileName);

    void ScheduleBlockDisplay();
    void UpdateBlockDisplay();
    // "Test all blocks": with ALog the steps go to "Log/ads_test.log".
    void TestAllBlocks(bool ALog);
    void PrelistenBlock();
    void SetStyle(const QString &AName);
    void EnableGroup(const QString &AGroup, bool AActive);
    // Paths dropped from the shell: each supported file, folder or playlist a new ad.
    void AddDroppedPaths(const QStringList &APaths);
    void DeleteSelected();
    // "Add...": a new advertisement through the properties dialog.
    void AddTrack();
    // "Edit", Enter, double click: the dialog for one, the bulk edit for several.
    void EditSelected();
    void DuplicateCurrent();
    void SetGroupOfSelected(const QString &AGroup);
    void HeaderClicked(int AColumn);
    // The list's own drag dropped on ATarget: the list is rebuilt once the drop is over.
    void DropSelectionOn(const QModelIndex &ATarget);
    void ApplySearch(const QString &AText);
    // A grid preset's marks replace the current advertisement's.
    void LoadGridPreset(const QString &AFileName);

    vc::sw::TScheduleGrid *SG = nullptr;
    TSuVirtualTree *FLV = nullptr;
    vc::sw::TAdsListModel *FModel = nullptr;
    QTreeWidget *BLV = nullptr;
    QGroupBox *gbAds = nullptr, *gbGrid = nullptr, *gbBlock = nullptr;
    QLabel *lbTotal = nullptr, *lbWarning = nullptr, *lbCell = nullptr, *lbClock = nullptr;
    QLineEdit *edSearch = nullptr;
    QMenu *mnStyle = nullptr, *mnLoadProfile = nullptr, *mnDeleteProfile = nullptr, *mnFile = nullptr;
    QMenu *pmGrid = nullptr, *mnGridPreset = nullptr, *mnGridDelete = nullptr;

signals:
    // Init refused the start: the program ends.
    void ProgramEnd();

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;

private:
    void BuildMenus();
    void BuildControls();
    void SelectionChanged();
    void ListPopup(const QPoint &APos);
    QList<TAdTrackPar *> SelectedAds() const;
    void GridMenu();
    void SaveGridPreset();
    void ApplyStyle();
    void ExportNow();
    void UpdateClock();
    QString Text(const char *AName);

    HWND FWnd = 0;
    bool FChangeFlag = false;
    bool FUpdatingList = false;
    bool FIsDarkTheme = false;
    bool FClosing = false;
    bool FInitDone = false;
    bool FRefused = false; // the start was refused: nothing is saved at close
    QTimer tmrFirstLaunch;
    class TAudio *FAudio = nullptr;
    class TPlayback *FPlayback = nullptr;
    std::unique_ptr<class TProfileStd> FProfile;
    QTimer tmrUpdateBlockDisplay, tmrSaveAds, Timer1;
    int FSaving = 0; // the save timer's guard
    TPresetManager *FPresetManager = nullptr;
    TPresetManager *FGridPresetManager = nullptr;
};
