#pragma once
// The search panel: a text box, a field and a source selector and a tag filter over a list
// of the matching tracks of one library, all libraries or a disk folder. Searches run in
// the track database (LibraryBuildQuery / LibrarySelect) with a row limit and a debounce;
// the list holds only (track id, file) per row and reads a row's information on a worker
// when the row is first shown. A folder source is walked by a worker ("SearchLoadDirThrd")
// into a temporary table, whose list comes back queued to the frame and is taken only
// from the read the frame still waits for.
//
// The frame's message endpoint answers the track editor's Next and Prev
// (core/trackfilehandover.h).
#include "core/playlistentry.h"
#include "core/services.h"
#include "core/signal.h"
#include "data/db_sqlite.h"
#include "platform/winapi/ipc_window.h"
#include "player/playout/vc_programsettings.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;
class TTagsList;
class TMyColumns;

namespace vc {

// The searched fields (FieldIdx), in their numbering.
enum TSearchField : int {
    sfTitle = 0, sfArtist = 1, sfAlbum = 2, sfYear = 3, sfGenre = 4, sfComment = 5, sfDuration = 6,
    sfFilename = 7, sfArtistTitle = 8, sfIntro = 9, sfBPM = 10, sfArtistTitleFilename = 11, sfLanguage = 12,
};
constexpr int SearchFieldCount = 13;
constexpr int SearchColumnCount = 17;
constexpr int SearchPrelistenColumn = 12;

// The column a field's choice sorts by.
int SearchFieldSortColumn(int AField);
// The parameter of AParams that receives the searched text for AField; null for none.
QString *SearchFieldParam(TLibraryBuildQueryParams &AParams, int AField);
// "ORDER BY <key> [COLLATE NOCASEACC ]ASC|DESC" for a sort column; empty for none or 12.
QString SearchOrderByClause(int AColumn, bool ADescending, bool ANoCaseAcc);
// Times of the list: "––:––" for 0 or less, else "mm:ss" or "h:mm:ss".
QString SearchTimeText(int64_t AMs);

// One result row.
struct TSearchRow
{
    int64_t TrackId = 0;
    QString FN;
    std::shared_ptr<const TPlaylistEntry> Entry; // null until read
    bool Requested = false;
};

class TSearchRowReader;

class TSearchModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TSearchModel(const IProgramSettings &ASettings, QObject *AParent = nullptr);
    ~TSearchModel() override;

    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &AIndexes) const override;

    void SetRows(const QList<TLibraryTrack> &ATracks);
    const TSearchRow &Row(int ARow) const { return FRows[size_t(ARow)]; }
    int Count() const { return int(FRows.size()); }
    void SetCaption(int AColumn, const QString &ACaption);
    // The text of a cell as the list shows it (the row's information read first when not yet).
    QString CellText(int ARow, int AColumn) const;
    // Tests: true once every requested row has its information.
    bool AllRequestedRead() const;

private:
    void RequestRow(int ARow) const;
    void RowRead(uint64_t AGeneration, int ARow, std::shared_ptr<const TPlaylistEntry> AEntry);

    const IProgramSettings &FSettings;
    std::vector<TSearchRow> FRows;
    QStringList FCaptions;
    uint64_t FGeneration = 0;
    std::shared_ptr<TSearchRowReader> FReader;
};

// The walk of a folder source: every supported file gets its track row, its tags and its
// length read once, so later searches over the temporary table are database queries.
class TSearchLoadFolderThrd
{
public:
    struct TState
    {
        QString Folder;
        std::atomic<bool> Terminated{false};
        std::atomic<int> Found{0};
        QList<TLibraryTrack> List;
    };
    using TDone = std::function<void(std::shared_ptr<TState>)>;
    // Starts the walk; ADone runs on the main thread when it ended without being
    // terminated.
    static std::shared_ptr<TState> Start(const QString &AFolder, TDone ADone);
    // The walk itself (on the caller's thread).
    static void ScanFolder(TState &AState, const QString &AFolder);
};

class TSearchFr : public QWidget, public IPrelistenTrackEnum
{
    Q_OBJECT
public:
    explicit TSearchFr(const IProgramSettings &ASettings, QWidget *AParent = nullptr);
    ~TSearchFr() override;

    void Init(bool ANoTr = false);
    void UpdateColors();
    void LeftAlignButtonCaptions();
    void ApplyListStyleSheet();
    void UpdateProfileSettings();
    void TranslateFrame();

    // ---- state the owner restores and saves ----
    QString Folder() const { return FFolder; }
    void SetFolder(const QString &AValue);
    int FieldIdx() const { return FCurField; }
    void SetFieldIdx(int AValue);
    int LibraryId() const { return FCurLibrary.Id; }
    void SetLibraryId(int AValue);
    int SearchSortDir() const { return FSearchSortDir; }
    void SetSearchSortDir(int AValue);
    void SaveColumns(TMyColumns &AColumns) const;
    void RestoreColumns(const TMyColumns &AColumns);

    static QList<TSearchFr *> Frames();
    static void ProcessAllFrames(const std::function<void(TSearchFr *)> &ACallback);
    static void SetItemHeight(int AHeight);

    // ---- commands ----
    void RestartSearchTimer();
    void RunSearch();
    void SelectLibrary(int AId, bool ANoSearch);
    void SelectAllLibraries();
    void BuildSourceMenu();
    void ChooseField(int AField);
    // A left click on a header column.
    void SortByColumn(int AColumn);
    void AddSelectedToPlaylist(int AMode, bool AFirstOnly);
    void PrelistenSelected();
    void CuebenchSelected();
    void StopClick();

    // IPrelistenTrackEnum
    bool PrelistenGetNextTrack(int32_t &AIndex, bool AUp, QString &AFileName) override;
    int32_t PrelistenGetInitialIndex() override;

    // ---- what tests and the owner look at ----
    QLineEdit *SearchBox() const { return edFindText; }
    QTreeView *List() const { return FLV; }
    TSearchModel *Model() const { return FModel; }
    TTagsList *TagFilter() const { return TagsList1; }
    QLabel *Status() const { return lbStatus; }
    QPushButton *FieldButton() const { return btField; }
    QPushButton *SourceButton() const { return btSource; }
    QMenu *SourceMenu() const { return pmSource; }
    const QString &SearchQuery() const { return FSearchQuery; }
    const TLibraryBuildQueryParams &QueryParams() const { return FQueryBuildParams; }
    const QString &TempTableName() const { return FTempTableName; }
    int TotalTracks() const { return FTotalTracks; }
    int SortColumn() const { return FSortColumn; }
    bool FolderReading() const { return bool(FFolderLoad); }
    bool FolderRead() const { return FFolderItems != nullptr; }
    int TempConnectId() const { return FTempConnectId; }
    HWND Handle() const { return FWnd; }
    // Ends a running wait of the debounce at once (tests, Enter).
    void FlushSearchTimer();

    vc::SignalOf<void()> OnSearched;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    const IProgramSettings &FSettings;
    bool PrepareFolderSource();
    void BuildSearchQuery();
    void StartFolderLoad();
    void StopFolderLoad();
    void ResetFolderSource(bool ARecreate);
    void FillTempTable();
    void FolderLoaded(const std::shared_ptr<TSearchLoadFolderThrd::TState> &AState);
    void FolderChanged();
    void SelectFolderSource();
    void UpdateSourceCaption();
    void UpdateFieldCaption();
    void UpdateStatusCount();
    void ApplySortIndicator();
    QStringList SelectedFiles(bool AFirstOnly) const;
    QList<int> SelectedRows() const;
    void SelectOnly(int ARow);
    void ListDoubleClick();
    void ShowListMenu(const QPoint &APos);
    LRESULT WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    void TrackFileRequest(int ADirection, HWND ARequester);

    int32_t FTempConnectId = -1;
    int32_t FSearchSortDir = 1;
    QString FFolder;
    QList<TLibraryListItem> FLibraryList;
    TLibraryListItem FCurLibrary{-1, {}};
    int32_t FTotalTracks = 0;
    QString FSearchQuery;
    int32_t FCurField = -1;
    std::shared_ptr<TSearchLoadFolderThrd::TState> FFolderLoad;
    std::unique_ptr<QList<TLibraryTrack>> FFolderItems;
    int32_t FLastInsertedCount = 0;
    QString FTempTableName;
    TLibraryBuildQueryParams FQueryBuildParams;
    bool FInitialized = false;
    bool FCurrentStyleSystem = true;
    int FSortColumn = -1;

    QLineEdit *edFindText = nullptr;
    QToolButton *btStop = nullptr;
    QColor FBaseColor;
    QColor FBorderColor;
    int FItemHeight = 0;
    QPushButton *btField = nullptr;
    QPushButton *btSource = nullptr;
    TTagsList *TagsList1 = nullptr;
    QLabel *lbStatus = nullptr;
    QLabel *StaticText1 = nullptr;
    QTreeView *FLV = nullptr;
    TSearchModel *FModel = nullptr;
    QMenu *pmField = nullptr;
    QMenu *pmSource = nullptr;
    QMenu *pmList = nullptr;
    QMenu *pmColumns = nullptr;
    QMenu *Sort1 = nullptr;
    QTimer tmrSearch;
    QTimer tmrFolderLoad;
    QFileSystemWatcher FWatcher;
    QStringList FFieldCaptions;
    QStringList FStrings; // s0-s6
    HWND FWnd = 0;
};

} // namespace vc
