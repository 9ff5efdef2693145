#pragma once
// The library program's window: the tracks of one library of the track database in a
// virtual list with filter edits, the library and adding commands, the pre-listen window,
// the track editor's start and its requests, and the window messages to and from the player.
//
// Its message endpoint is class "TLibraryFrm", titled as the window ("Trackvault" or
// "Trackvault - <library>"). It answers the track editor's Next and Prev
// (core/trackfilehandover.h), passes
// 0x80E7 on to the player, and posts itself 0x8085 (the track editor ended) and 0x8164 (the
// stored style).
#include "core/services.h"
#include "data/db_sqlite.h"
#include "platform/winapi/ipc_window.h"
#include "trackvault/tv_model.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProcess;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeView;
class TAudio;
class TBaseIni;
class TPlayback;
class TProfileStd;
class TProgressFrm;
class TSuPosSave;
class TTagsList;

namespace vc::tv {

constexpr UINT WM_TV_CUEBENCH_ENDED = WM_APP + 0x85;
constexpr UINT WM_TV_PRELISTEN_MUTE = WM_APP + 0xE7;
constexpr UINT WM_TV_APPLY_STYLE = WM_APP + 0x164;

// What the command line gives: the player's window (0 when none or not a number) and the
// profile (empty when not given). The last of a repeated argument wins.
struct TLibraryCommandLine
{
    HWND PlayerWnd = 0;
    QString Profile;
};
TLibraryCommandLine ParseLibraryCommandLine(const QStringList &AArguments);

// The program-wide values.
HWND PlayerWindow();
void SetPlayerWindow(HWND AWnd);
QString ProfileText();
void SetProfileText(const QString &AProfile);

// The track editor beside the program ("Cuebench"); tests point it elsewhere.
QString CuebenchProgram();
void SetCuebenchProgram(const QString &AProgram);
// The arguments: the file, "--profile=P" and "--handle=-H".
QStringList CuebenchArguments(const QString &AFileName, const QString &AProfile, HWND AReportTo);
// Starts the track editor on AFileName; when it ends, AOnEnd runs on the main thread.
// False when it could not be started.
bool StartCuebench(const QString &AFileName, HWND AReportTo, QObject *AContext, std::function<void()> AOnEnd);

} // namespace vc::tv

class TLibraryFrm : public QMainWindow, public IPrelistenTrackEnum
{
    Q_OBJECT
public:
    explicit TLibraryFrm(QWidget *AParent = nullptr);
    ~TLibraryFrm() override;

    void DoInitSecondaryForm();

    // ---- the list ----
    // True when the list's query ran (and gave the total).
    bool RefreshList();
    void ReloadLibrary();
    void FilterChanged();
    void UpdateStatus();
    void UpdateSelectedTotals();
    void UpdateCaption();
    QString BuildSelectQuery();
    QString BuildOrderClause() const;
    // A left click on a header column: ascending, descending, unsorted.
    void SortClick(int AColumn);
    void SelectAll();
    void InvertSelection();
    void Prelisten();
    void ShowFocusedLyrics();
    // The paths of the selected rows (or of all rows), in list order; their records dropped.
    void EnumBatchTracks(QStringList &AList, bool ASelectedOnly);
    // The rows selected, in list order.
    QList<int> SelectedRows() const;
    int FocusedRow() const;
    void SelectRow(int ARow);

    // IPrelistenTrackEnum
    bool PrelistenGetNextTrack(int32_t &AIndex, bool AUp, QString &AFileName) override;
    int32_t PrelistenGetInitialIndex() override;

    // ---- libraries ----
    bool CheckLibraryOpen();
    void SelectLibrary(int32_t AId);
    void FillLibraryMenus();
    void NewLibrary();
    void RenameLibrary();
    void DeleteLibrary(int AIndex);
    void ClearLibrary();
    void CopySelectionToLibrary(int32_t ATargetId, bool AKeep);
    void ImportFromLibrary(int AIndex);

    // ---- adding tracks ----
    bool AddTrack(const QString &AFileName, int64_t ATrackId);
    void AddFiles(const QStringList &AFiles);
    void AddFolder(const QString &APath);
    void AddFileClick();
    void AddFolderClick();
    void ImportClick();
    void ImportPlaylistFile(const QString &AFileName);
    // Folders one by one, then the other paths in one run.
    void AddDroppedPaths(const QStringList &APaths);

    // ---- track commands (frm_library_commands.cpp) ----
    // True with rows selected; else "No items selected".
    bool CheckSelection();
    void RemoveFromLibrary();
    void DeleteFromDisk();
    void RenameFile();
    void MoveToFolder();
    void CopyToFolder();
    void OpenFileLocation();
    void AddRemoveTags(bool ARemove);
    // The tag editor on the selected rows.
    void TrackProperties();
    void EditTagsList();
    void SendToPlayer();
    void ExportClick(bool ASelectedOnly);
    void PrintClick();
    void RebuildTagCache();
    void CheckDatabase();
    void BackupDatabase();
    void SettingsClick();
    void CustomFieldsClick();
    void CleanupMetadataFilesClick();
    // The dialogs of these commands; tests answer them. A folder (true on OK, ADir the
    // start folder and the answer); a file to save (empty on Cancel); the tags dialog (the
    // chosen tags tab-separated, true on OK).
    std::function<bool(QString &ADir)> ChooseFolder;
    std::function<QString(const QString &ADefaultExt, const QString &AFilter)> ChooseSaveFile;
    std::function<bool(const QString &ACaption, QString &ATags)> ChooseTags;

    // ---- the track editor and the player ----
    void CuebenchClick();
    void TogglePlayerMute();
    void SetStyle(const QString &AName);

    // ---- what tests and the program look at ----
    HWND Handle() const { return FWnd; }
    QTreeView *List() const { return FLV; }
    vc::tv::TLibraryModel *Model() const { return FModel; }
    TBaseIni *BaseIni() const { return FBaseIni.get(); }
    const TLibraryListItem &CurLibrary() const { return FCurLibrary; }
    const QList<TLibraryListItem> &LibraryList() const { return FLibraryList; }
    QString StatusText() const;
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDescending; }
    bool InitDone() const { return FInitDone; }
    bool Terminating() const { return FTerminating; }
    bool PrelistenMute() const { return FPrelistenMute; }
    const QString &SelectQuery() const { return FSelectQuery; }
    QLineEdit *edArtist, *edTitle, *edAlbum, *edYear, *edGenre, *edComment, *edDuration, *edFilename;
    QCheckBox *chFilterEnabled;
    QPushButton *btReset;
    TTagsList *TagsList1;
    QMenu *Library1, *Open1, *Delete1, *ImportFromLibrary1, *Movetolibrary1, *Copytolibrary1, *pmToolbarOpen,
        *Style1, *pmList, *pmColumns, *Sort1;
    QAction *New1, *Rename1, *Clear1, *Exit1, *Addfile1, *Addfolder1, *Importfromplaylist1, *Cuebench1,
        *Prelisten1, *Selectall1, *InvertSelection1, *Columns1;

    // The dialogs the commands open; tests answer them.
    std::function<bool(const QString &ACaption, const QString &APrompt, QString &AValue)> InputQuery;
    std::function<QStringList()> ChooseFiles;
    std::function<QStringList()> ChooseFolders;
    std::function<QString()> ChooseImportFile;
    // Whether Init makes the pre-listen audio engine (tests of the list leave it out).
    static void SetCreateAudio(bool AValue);

signals:
    // The program ends: the window closed, or its start was refused.
    void ProgramEnd();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FormCreate();
    void FormShow();
    void Init();
    void TranslateWindow();
    void LoadLibraryProfile(bool AKeepVolume);
    void ApplyListColor();
    void ApplyStoredStyle();
    void BuildMenus();
    void BuildFilterRow();
    LRESULT WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    void TrackRequest(int AStep, HWND ACuebench);
    void CuebenchEnded(int64_t ATrackId);
    void RunImport(const QList<TLibraryTrack> &ATracks);
    // AStep for each of ACount items under the progress window, until it is closed; then
    // the list is read again.
    void RunWithProgress(int ACount, const std::function<void(TProgressFrm &, int)> &AStep);
    void ContextMenu(const QPoint &APos);
    void LoadShownRows();
    void ConnectTrackCommands();
    // Like RunWithProgress, without reading the list again.
    void RunSteps(int ACount, const std::function<void(TProgressFrm &, int)> &AStep);
    QString FLastCopyFolder; // "Copy to folder" of this run

    HWND FWnd = 0;
    QTreeView *FLV = nullptr;
    vc::tv::TLibraryModel *FModel = nullptr;
    QLabel *FStatusLeft = nullptr, *FStatusText = nullptr;
    QTimer *tmrSelChange = nullptr;
    std::unique_ptr<TBaseIni> FBaseIni;
    TSuPosSave *SuPosSave1 = nullptr;
    QStringList FStrings; // "Tracks", "Duration", "Selected", "(clear)"

    TLibraryListItem FCurLibrary;
    QList<TLibraryListItem> FLibraryList;
    int FTotalTracks = 0;
    int FRowHeight = 0; // of the last screen drawn
    int64_t FTotalDuration = 0;
    QString FSelectedTotals;
    QString FSelectQuery;
    bool FChangingSearch = false;
    TLibraryBuildQueryParams FQueryParams;
    bool FPrelistenMute = false;
    bool FFiltered = false;
    bool FInitDone = false;
    bool FNoCreatePrompt = false;
    bool FShown = false;
    bool FTerminating = false;
    int FSortColumn = -1;
    bool FSortDescending = false;

    std::unique_ptr<TProfileStd> FProfile;
    TAudio *FAudio = nullptr;
    TPlayback *FPlayback = nullptr;
};
